// The baseball bar: where a stop grades (the band edges), the events of a
// run (the throw allowed once, the refill finished, the developer's stop),
// a restart or a new start in the middle of a run, the scores and their
// frame, and the frame's picture missing.
#include "gadgets/eBaseball.h"

#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "ui/TextField.h"
#include "ui/hudScene.h"
#include "ui/testFont.h"

#include <gtest/gtest.h>

#include <functional>

using testing::ExitedWithCode;

namespace {

const std::vector<const char*> kPictures = {"misc/powerBars/energy.tga", "misc/powerbars/powerBarRamka.tga",
                                            "misc/powerbars/beczka.tga", "misc/powerbars/ramka_srodkowa.tga"};

class MiniGameBaseball : public testing::Test {
protected:
    TestFontScope font;
    HudScene h{kPictures};

    eRef<eBaseball> make(const std::function<void(eBaseball&)>& configure = {})
    {
        eRef<eBaseball> bar(new eBaseball);
        bar->setName("baseball");
        if (configure)
            configure(*bar);
        bar->begin(h.actor, nullptr);
        bar->enter(nullptr);
        bar->restart();
        h.actor->lastStep = 1.0f;
        return bar;
    }
    static int send(eBaseball* bar, const char* name)
    {
        eMsg msg(name);
        return eBaseball::handler(bar, &msg);
    }
    void run(eBaseball* bar, int updates)
    {
        for (int i = 0; i < updates; ++i)
            bar->update(h.actor);
    }
    // The grades for which "getResult" holds, 0 to 5.
    static std::vector<int> results(eBaseball* bar)
    {
        std::vector<int> yes;
        for (int g = 0; g <= 5; ++g) {
            eRef<eFloat> n(new eFloat(float(g)));
            if (bar->getStatus(eString("getResult"), n))
                yes.push_back(g);
        }
        return yes;
    }
    int children(const char* name) const
    {
        int n = 0;
        for (int i = 0; i < h.overlay->getNumChildren(); ++i)
            n += h.overlay->getIthChild(i)->getName() == name;
        return n;
    }
};

TEST_F(MiniGameBaseball, AStopGradesByTheBandOfItsPhase)
{
    // Five phase units an update: the phase after n updates is 5n.
    const struct {
        int updates;
        float phase;
        int grade;
        bool finished;
    } cases[] = {
        {20, 100.0f, 0, false}, {30, 150.0f, 0, false}, {31, 155.0f, 1, false}, {32, 160.0f, 1, false},
        {33, 165.0f, 2, false}, {36, 180.0f, 3, false}, {38, 190.0f, 4, false}, {39, 195.0f, 5, false},
        {40, 200.0f, 5, false}, // full again, but not past it
        {41, 205.0f, 0, true},  // run out by itself
    };
    eRef<eBaseball> bar = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.updates);
        h.actor->heard.clear();
        EXPECT_EQ(send(bar, "startBaseball"), 1);
        run(bar, c.updates);
        EXPECT_EQ(send(bar, "stopBaseball"), 1);
        run(bar, 3); // stopped: nothing moves
        EXPECT_EQ(bar->phase, c.phase);
        EXPECT_EQ(results(bar), std::vector<int>{c.grade});
        EXPECT_EQ(h.actor->count("finishBar"), c.finished ? 1 : 0);
        EXPECT_EQ(h.actor->count("enableBallThrow"), 1);
        EXPECT_EQ(h.actor->count("fire"), 0);
    }
}

TEST_F(MiniGameBaseball, TheBarEmptiesThenRefillsAndTheThrowIsAllowedOnceARun)
{
    eRef<eBaseball> bar = make();
    send(bar, "startBaseball");
    // The bar shows the phase before each update's advance.
    const struct {
        int updates; // in all so far
        float value;
        int throws;
    } steps[] = {{1, 100.0f, 0}, {10, 55.0f, 0}, {19, 10.0f, 0}, {20, 5.0f, 1}, {21, 0.0f, 1}, {40, 95.0f, 1}};
    int done = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.updates);
        run(bar, s.updates - done);
        done = s.updates;
        EXPECT_EQ(bar->getValue(), s.value);
        EXPECT_EQ(h.actor->count("enableBallThrow"), s.throws);
    }
    EXPECT_EQ(bar->barModifier->step, 1000.0f);
    // A new start in the middle of a run starts over and allows one more throw.
    run(bar, 5);
    send(bar, "startBaseball");
    EXPECT_EQ(bar->phase, 0.0f);
    run(bar, 20);
    EXPECT_EQ(h.actor->count("enableBallThrow"), 2);
    // A step that jumps past 100 and 200 at once sends both.
    h.actor->heard.clear();
    send(bar, "startBaseball");
    h.actor->lastStep = 50.0f;
    run(bar, 1);
    EXPECT_EQ(h.actor->heard, (std::vector<std::string>{"enableBallThrow", "finishBar"}));
}

TEST_F(MiniGameBaseball, TheDeveloperFrameStopsTheBarAndFires)
{
    for (float step : {1.0f, 1.5f}) {
        SCOPED_TRACE(step);
        h.actor->heard.clear();
        eRef<eBaseball> bar = make([](eBaseball& b) { b.debugFrame = 170.0f; });
        h.actor->lastStep = step;
        send(bar, "startBaseball");
        run(bar, 60);
        EXPECT_EQ(h.actor->count("fire"), 1);
        EXPECT_EQ(h.actor->count("finishBar"), 0);
        // At exactly 170 the grade is 2; a step of 7.5 phase units stops at 172.5.
        EXPECT_EQ(results(bar), std::vector<int>{step == 1.0f ? 2 : 3});
        bar->end(h.actor, nullptr);
    }
}

TEST_F(MiniGameBaseball, ARestartInTheMiddleOfARunStopsItAndClearsTheScores)
{
    eRef<eBaseball> bar = make();
    send(bar, "incPimScore");
    send(bar, "incGnomScore");
    send(bar, "startBaseball");
    run(bar, 25);
    bar->restart();
    EXPECT_FALSE(bar->active);
    EXPECT_EQ(bar->phase, 0.0f);
    EXPECT_EQ(bar->getValue(), 0.0f);
    EXPECT_EQ(bar->heroScore, 0);
    EXPECT_EQ(bar->gnomeScore, 0);
    h.actor->heard.clear();
    run(bar, 30);
    EXPECT_TRUE(h.actor->heard.empty()) << testing::PrintToString(h.actor->heard);
    EXPECT_EQ(results(bar), std::vector<int>{0});
}

TEST_F(MiniGameBaseball, ScoresShowInTheirFrameWithTwoDigitsAtLeast)
{
    eRef<eBaseball> bar = make();
    ASSERT_EQ(children("RamkaSrodkowa"), 1);
    ASSERT_EQ(children("BasebalTextField"), 5);
    eTriMesh* frame = bar->frameMesh;
    const ePoint3 corners[4] = {ePoint3(213, 6, 0), ePoint3(393, 6, 0), ePoint3(213, 78, 0), ePoint3(393, 78, 0)};
    for (int i = 0; i < 4; ++i) {
        const ePoint3& p = frame->geoSet->positions[0]->data[i];
        EXPECT_TRUE(p.x == corners[i].x && p.y == corners[i].y && p.z == corners[i].z) << i;
    }
    EXPECT_EQ(bar->textFields[0]->x, 270.0f);
    EXPECT_EQ(bar->textFields[2]->x, 313.0f);
    EXPECT_EQ(bar->textFields[2]->y, 30.0f);

    for (int i = 0; i < 100; ++i)
        send(bar, "incPimScore");
    send(bar, "incGnomScore");
    EXPECT_EQ(bar->textFields[0]->letterCount, 3); // "100"
    EXPECT_EQ(bar->textFields[2]->letterCount, 2); // "01"
    EXPECT_TRUE(bar->textFields[0]->flags & NODE_ENABLED);
    const struct {
        const char* status;
        float n;
        bool holds;
    } statuses[] = {{"isPimScoreGE", 100.0f, true}, {"isPimScoreGE", 101.0f, false},
                    {"isGnomeScoreGE", 1.0f, true}, {"isGnomeScoreGE", 1.5f, false}};
    for (const auto& s : statuses) {
        eRef<eFloat> n(new eFloat(s.n));
        EXPECT_EQ(bar->getStatus(eString(s.status), n) != 0, s.holds) << s.status << " " << s.n;
    }

    // A second begin replaces the scoreboard; end takes it away.
    bar->begin(h.actor, nullptr);
    EXPECT_EQ(children("RamkaSrodkowa"), 1);
    EXPECT_EQ(children("BasebalTextField"), 5);
    bar->end(h.actor, nullptr);
    EXPECT_EQ(children("RamkaSrodkowa"), 0);
    EXPECT_EQ(children("BasebalTextField"), 0);
    EXPECT_FALSE(bar->frameMesh);
}

TEST(MiniGameBaseballDeathTest, AMissingFramePictureIsTheGadgetsErrorNamingTheFile)
{
    HudScene bare; // the bar's own pictures only, not the score's frame
    eRef<eBaseball> bar(new eBaseball);
    EXPECT_EXIT(bar->begin(bare.actor, nullptr), ExitedWithCode(1), "misc//powerbars//ramka_srodkowa.tga");
}

} // namespace
