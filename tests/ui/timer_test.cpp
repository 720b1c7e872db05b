// The clock and the score counter of the overlay: the time text, the
// count-down and its event, pause, best times and scores, the best score
// kept in a persistent float through the save record, and lines that hold
// their longest text.
#include "ui/timerGadget.h"

#include "core/theLang.h"
#include "game/LevelList.h"
#include "game/SaveGame.h"
#include "hudScene.h"
#include "testFont.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <functional>

using testing::ExitedWithCode;

namespace {

// Runs the clock, the score counter and the position display against a scene clock that the tests
// move by hand. The helpers configure a gadget, begin it, send it messages through its class
// handler and update it directly, without a scene update. Times are in units of 1/30 second. The
// best score travels from the counter's end into a slot of theGame, through a save record and back
// at the next begin; theGame is global, so the persistent floats are saved before each test and
// restored after it.
class TimerTest : public testing::Test {
protected:
    HudScene h;
    TestFontScope font;
    // Holds the game's values while a test writes its own. Without it a best score left in a slot
    // would make a later counter start with a record.
    float savedFloats[E_MAX_PERSISTENT_FLOATS];

    void SetUp() override
    {
        std::copy(std::begin(theGame.persistentFloats), std::end(theGame.persistentFloats), savedFloats);
        if (!theLang.hasTag("strzelnica_rekord"))
            theLang.table.add(eString("strzelnica_rekord"), eStringW("Record of the range"));
        // Gadgets take their start time from this clock, so each test begins at a known zero.
        h.scene->clock = 0.0f;
    }
    void TearDown() override
    {
        std::copy(std::begin(savedFloats), std::end(savedFloats), theGame.persistentFloats);
    }

    // configure runs before begin, because begin already uses the settings: the start time, for
    // one, and floatID, which it refuses when out of range.
    template <class G>
    eRef<G> make(const std::function<void(G&)>& configure = {})
    {
        eRef<G> g(new G);
        g->setName("clock");
        if (configure)
            configure(*g);
        g->begin(h.actor, nullptr);
        return g;
    }
    template <class G>
    static int send(G* g, const char* name)
    {
        // The result is 1 for a message used up here and -1 for one passed on to the actor.
        eMsg msg(name);
        return G::handler(g, &msg);
    }
    // Scene time runs on by units, one update a unit.
    void run(Gadget* g, int units)
    {
        for (int i = 0; i < units; ++i) {
            // The clock moves first: the gadget works from the scene's clock, so an update before
            // it would see no time pass.
            h.scene->clock += 1.0f;
            g->update(h.actor);
        }
    }
};

TEST(TimeText, MinutesSecondsAndHundredthsWithoutHours)
{
    // 30 units are a second and the last pair is hundredths: 15 units are 0.50 s. 111705 units are
    // 3723.5 s, that is 1 h 2 min 3.5 s, shown without the hour as 02:03:50. A full hour, 108000,
    // reads as zero.
    const struct {
        float units;
        const char* text;
    } cases[] = {
        {0.0f, "00:00:00"},   {15.0f, "00:00:50"},    {300.0f, "00:10:00"},
        {1830.0f, "01:01:00"}, {111705.0f, "02:03:50"}, {108000.0f, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(*eTimerGadget::getTimeString(c.units), c.text) << c.units;
}

TEST_F(TimerTest, ACountDownShowsItsStartStopsAtZeroAndRaisesLimitHitOnce)
{
    eRef<eTimerGadget> timer = make<eTimerGadget>([](eTimerGadget& t) {
        t.initialTimeSec = 10.0f;
        t.inverse = true;
    });
    EXPECT_EQ(send(timer.operator eTimerGadget*(), "setVisible"), 1);
    // Not started yet: the clock has to show its full 10 s, not zero.
    run(timer, 1);
    EXPECT_STREQ(*eTimerGadget::getTimeString(timer->current), "00:10:00");
    EXPECT_TRUE(timer->fields[0]->flags & NODE_VISIBLE);
    EXPECT_EQ(timer->fields[0]->letterCount, 8);
    // Passed on, so the actor's own handlers see them too.
    EXPECT_EQ(send(timer.operator eTimerGadget*(), "startTiming"), -1);
    run(timer, 150);
    // 150 of the 300 units are gone, which leaves 5 s.
    EXPECT_STREQ(*eTimerGadget::getTimeString(timer->current), "00:05:00");
    // A paused scene holds the clock.
    h.scene->paused = 1;
    timer->update(h.actor);
    EXPECT_EQ(timer->current, 150.0f);
    h.scene->paused = 0;
    run(timer, 150);
    EXPECT_STREQ(*eTimerGadget::getTimeString(timer->current), "00:00:00");
    // Zero itself is not the limit. The event comes with the next unit, which would go below zero:
    // current is held at 0 and the clock stops.
    EXPECT_EQ(h.actor->count("limitHit"), 0);
    run(timer, 1);
    EXPECT_EQ(timer->current, 0.0f);
    EXPECT_FALSE(timer->running);
    // The clock is stopped now, so a second of updates must not raise the event again.
    run(timer, 30);
    EXPECT_EQ(h.actor->count("limitHit"), 1);

    EXPECT_EQ(send(timer.operator eTimerGadget*(), "setInvisible"), 1);
    run(timer, 1);
    EXPECT_FALSE(timer->fields[0]->flags & (NODE_VISIBLE | NODE_ENABLED));
    timer->restart();
    // Back to the start value in units: 10 s * 30.
    EXPECT_EQ(timer->current, 300.0f);
}

TEST_F(TimerTest, StopFreezesTheCountUp)
{
    eRef<eTimerGadget> timer = make<eTimerGadget>();
    // A start away from zero shows that time is counted from startTiming: at clock 145 the gadget
    // reads 45, not 145.
    h.scene->clock = 100.0f;
    send(timer.operator eTimerGadget*(), "startTiming");
    run(timer, 45);
    EXPECT_EQ(timer->current, 45.0f);
    EXPECT_EQ(send(timer.operator eTimerGadget*(), "stopTiming"), -1);
    run(timer, 10);
    EXPECT_EQ(timer->current, 45.0f);
}

// The best line "best : mm:ss:hh" is 13 letters; the lines were made for 10.
TEST_F(TimerTest, BestTimeKeepsTheBetterAndItsLineIsWhole)
{
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "count-down" : "count-up");
        eRef<eTimerGadget> timer = make<eTimerGadget>([&](eTimerGadget& t) {
            t.inverse = inverse;
            t.initialTimeSec = 100.0f;
        });
        const struct {
            float current;
            float best;
            bool broken;
        } steps[] = {
            {600.0f, 600.0f, false}, // the first: no record broken
            {900.0f, inverse ? 900.0f : 600.0f, inverse},
            {300.0f, inverse ? 900.0f : 300.0f, !inverse},
        };
        for (const auto& s : steps) {
            // Reset by hand, so that a flag raised by the row before cannot pass for this one's.
            timer->recordBroken = false;
            timer->current = s.current;
            EXPECT_EQ(send(timer.operator eTimerGadget*(), "checkRecord"), 1);
            EXPECT_EQ(timer->best, s.best);
            EXPECT_EQ(timer->getStatus(eString("recordBroken"), nullptr) != 0, s.broken);
        }
        send(timer.operator eTimerGadget*(), "setVisible");
        timer->update(h.actor);
        // 900 units are 30 s and 300 units are 10 s.
        EXPECT_STREQ(*timer->bestText, inverse ? "best : 00:30:00" : "best : 00:10:00");
        EXPECT_EQ(timer->fields[1]->letterCount, 13);
        EXPECT_TRUE(timer->fields[1]->flags & NODE_VISIBLE);
        EXPECT_EQ(timer->fields[1]->x, 50.0f);
        EXPECT_EQ(timer->fields[1]->y, 330.0f);
        EXPECT_EQ(timer->fields[1]->getParent(), h.overlay.operator eOrtho2D*());
    }
}

TEST_F(TimerTest, LinesAreTheOverlaysFirstChildrenAndEndTakesThemOut)
{
    const int before = h.overlay->getNumChildren();
    eRef<eTimerGadget> timer = make<eTimerGadget>();
    EXPECT_EQ(h.overlay->getNumChildren(), before + 2);
    // Each line goes in as first child, so the second one made stands at index 0.
    EXPECT_EQ(h.overlay->getIthChild(0), timer->fields[1].operator eTextField*());
    EXPECT_STREQ(*timer->fields[1]->getName(), "clock_textField1");
    timer->end(h.actor, nullptr);
    EXPECT_EQ(h.overlay->getNumChildren(), before);
}

TEST_F(TimerTest, ACounterCountsAndItsBestSurvivesThroughTheSaveRecord)
{
    // A stored 0 counts as no record. Slot 1 is the one the counter uses when floatID is not set.
    theGame.setPersistentFloat(1, 0.0f);
    eRef<eScreenCounter> counter = make<eScreenCounter>();
    EXPECT_FALSE(counter->hasRecord);
    send(counter.operator eScreenCounter*(), "setVisible");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(counter.operator eScreenCounter*(), "inc"), 1);
    send(counter.operator eScreenCounter*(), "checkRecord");
    // Unlike the clock, the counter takes its first best as a broken record.
    EXPECT_TRUE(counter->getStatus(eString("recordBroken"), nullptr));
    counter->update(h.actor);
    const eStringW expected = eStringW(theLang.convert(eString("strzelnica_rekord"))) + eStringW(": 3");
    EXPECT_EQ(counter->bestText.length(), expected.length());
    EXPECT_EQ(wcsncmpstr(*counter->bestText, "Record of the range: 3", 100), 0);
    // The localised line is longer than 10 letters and is shown whole.
    EXPECT_EQ(counter->fields[1]->letterCount, 18);
    EXPECT_EQ(counter->fields[0]->letterCount, 1);
    // end writes the best into the persistent slot, so the value is read from the game after it.
    counter->end(h.actor, nullptr);
    EXPECT_EQ(theGame.getPersistentFloat(1), 3.0f);

    // Through the save record into a fresh list, and back into a counter.
    eSaveGame record;
    record.beginSave();
    ASSERT_TRUE(theGame.serialize(record));
    record.endSave();
    // Emptied between saving and loading, so that the 3 found below can come only from the record.
    // serialize works in both directions: beginSave or beginLoad decides which.
    theGame.setPersistentFloat(1, 0.0f);
    ASSERT_TRUE(record.beginLoad(record.dataSize()));
    ASSERT_TRUE(theGame.serialize(record));
    record.endLoad();
    eRef<eScreenCounter> next = make<eScreenCounter>();
    EXPECT_TRUE(next->hasRecord);
    EXPECT_EQ(next->best, 3);
    // Not beaten: nothing changes.
    send(next.operator eScreenCounter*(), "inc");
    send(next.operator eScreenCounter*(), "checkRecord");
    EXPECT_FALSE(next->recordBroken);
    EXPECT_EQ(next->best, 3);
    next->restart();
    EXPECT_EQ(next->count, 0);
}

TEST_F(TimerTest, AFirstCheckWithoutAStoredBestAlwaysBreaksTheRecord)
{
    theGame.setPersistentFloat(4, 0.0f);
    eRef<eScreenCounter> counter = make<eScreenCounter>([](eScreenCounter& c) { c.floatID = 4; });
    send(counter.operator eScreenCounter*(), "checkRecord");
    // With no stored best, even a count of 0 breaks the record, and the best stays 0.
    // startCounting then clears the flag for the new round.
    EXPECT_TRUE(counter->recordBroken);
    EXPECT_EQ(counter->best, 0);
    send(counter.operator eScreenCounter*(), "startCounting");
    EXPECT_FALSE(counter->recordBroken);
}

TEST_F(TimerTest, AFloatIdOutsideThePersistentFloatsIsRefusedAtBegin)
{
    for (int id : {-1, 32, 1000}) {
        SCOPED_TRACE(id);
        // The slot is read at begin and written at end, so a bad id has to be stopped here, before
        // it reaches the array.
        EXPECT_EXIT(make<eScreenCounter>([&](eScreenCounter& c) { c.floatID = id; }), ExitedWithCode(1),
                    "floatID " + std::to_string(id) + " out of range");
    }
}

TEST_F(TimerTest, ShowPositionMakesTwoLongEmptyLines)
{
    h.scene->clock = 42.0f;
    eRef<eShowPosition> show = make<eShowPosition>();
    EXPECT_EQ(show->fields[0]->maxLetters, 40);
    EXPECT_EQ(show->fields[1]->letterCount, 0);
    // The clock was set to 42 before begin, which notes it as the start time.
    EXPECT_EQ(show->startTimes[1], 42.0f);
}

TEST_F(TimerTest, WithoutTheOverlayBeginStops)
{
    h.scene->detachChild(h.overlay);
    // The message names the node looked for, which is what a level without an overlay lacks.
    EXPECT_EXIT(make<eTimerGadget>(), ExitedWithCode(1), "Cannot find ortho node \"OrthoNode\"");
}

} // namespace
