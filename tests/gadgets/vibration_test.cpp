// Rumble and the pad sequence: the left strength's clamp and truncation,
// the pack's steps compared with <= and its loop, the timed stops (a time of
// 0 never stops), "-novbr", the stop at the end; the button sequence walked
// to completion, '.', an empty sequence and a button number out of range.
#include "gadgets/StringParser.h"
#include "gadgets/vibration.h"

#include "actorGadgetRig.h"
#include "platform/pad_gcn.h"

#include <gtest/gtest.h>

using namespace actorgadget;

namespace {

// Begins one gadget on its own actor. The enabled flag, last request and motor status are static
// and outlive each fixture, so the constructor switches vibration on and the destructor does so
// again after a test that turned it off.
struct Rumble {
    eRef<NotedActor> actor{new NotedActor("gate")};
    eRef<eVibrate> g{withDefaults(new eVibrate)};
    Rumble()
    {
        eVibrate::_isVibrationEnabled = true;
        g->setName("rumble");
        g->begin(actor, nullptr);
    }
    ~Rumble() { eVibrate::_isVibrationEnabled = true; }
    // A value travels as an eFloat inside an eRefMsg; without one, a plain eMsg carries just the
    // name. The handler's result is passed back.
    int say(const char* name, float* value = nullptr)
    {
        if (value) {
            eRefMsg m(name, new eFloat(*value));
            return g->vhandler(&m);
        }
        eMsg m(name);
        return g->vhandler(&m);
    }
    void step(float s = 1.0f)
    {
        // The gadget takes its elapsed time from the actor, so this must be set before update.
        actor->lastStep = s;
        g->update(actor);
    }
    int last() const { return eVibrate::_LastRequest.value; }
};

TEST(ActorGadgetRumble, TheLeftStrengthIsHeldAndTruncated)
{
    // Strength is held to 0..1, scaled by 255 and cut to a whole number: 0.5 gives 127.5, sent as
    // 127. Strength 0 stops the motor, yet leftOn still becomes true.
    const struct {
        float strength;
        int value;
        int motor;
    } rows[] = {
        {2.0f, 255, eInputManager::kMotorStart},
        {-1.0f, 0, eInputManager::kMotorStop},
        {0.5f, 127, eInputManager::kMotorStart},
    };
    for (const auto& r : rows) {
        Rumble v;
        float s = r.strength;
        EXPECT_EQ(v.say("beginVibrateL", &s), 1);
        EXPECT_EQ(eVibrate::_LastRequest.channel, eVibrate::kLeft);
        EXPECT_EQ(v.last(), r.value);
        EXPECT_EQ(eInputManager::motorStatus, r.motor);
        EXPECT_TRUE(v.g->leftOn);
    }
    Rumble v;
    v.say("beginVibrateR");
    EXPECT_EQ(eVibrate::_LastRequest.channel, eVibrate::kRight);
    EXPECT_EQ(v.last(), 1);
}

TEST(ActorGadgetRumble, PackStepsAreChosenWithLessOrEqual)
{
    const struct {
        float timer;
        bool looped;
        int value; // -1: nothing is sent
    } rows[] = {
        {4.0f, false, 178},   // power0 0.7
        {4.01f, false, 127},  // power1 0.5
        {30.0f, false, -1},   // past the pack: the last request stays
        {30.0f, true, 127},   // wraps to 5
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.timer);
        Rumble v;
        v.g->packLooped = r.looped;
        float unused = 0;
        v.say("beginPack", &unused);
        // Set after beginPack, so the pack stands at the chosen time whatever its start did to the
        // timer.
        v.g->packTimer = r.timer;
        const unsigned before = eVibrate::_RequestCount;
        v.step(0.5f);
        if (r.value < 0) {
            EXPECT_EQ(eVibrate::_RequestCount, before);
        } else {
            EXPECT_EQ(v.last(), r.value);
            EXPECT_EQ(eVibrate::_LastRequest.channel, eVibrate::kLeft);
        }
        // The power is chosen before the timer advances: 4.0 still sends 0.7 * 255 = 178 and only
        // then becomes 4.5. When looped, 30 wraps to 5 first and ends at 5.5.
        EXPECT_FLOAT_EQ(v.g->packTimer, (r.looped ? 5.0f : r.timer) + 0.5f);
    }
    // A looped pack of no length does not divide by it.
    Rumble v;
    v.g->packLooped = true;
    v.g->packTime[3] = 0.0f;
    v.say("beginPack");
    v.g->packTimer = 30.0f;
    v.step();
    EXPECT_EQ(v.g->packTimer, 31.0f);
    v.say("endPack");
    EXPECT_FALSE(v.g->packRunning);
    EXPECT_EQ(v.last(), 0);
    EXPECT_EQ(eInputManager::motorStatus, eInputManager::kMotorStop);
}

TEST(ActorGadgetRumble, TimedStops)
{
    Rumble v;
    float full = 1.0f, three = 3.0f, none = 0.0f;
    // Left and right count separately: the third step ends left, the fifth ends right.
    v.say("setLeftTime", &three);
    v.say("beginVibrateL", &full);
    v.say("beginVibrateR");
    v.step();
    v.step();
    EXPECT_TRUE(v.g->leftOn);
    v.step();
    EXPECT_FALSE(v.g->leftOn);
    EXPECT_TRUE(v.g->rightOn); // its own time is 5
    v.step();
    v.step();
    EXPECT_FALSE(v.g->rightOn);
    EXPECT_EQ(eVibrate::_LastRequest.channel, eVibrate::kRight);
    EXPECT_EQ(v.last(), 0);

    v.say("setLeftTime", &none);
    v.say("beginVibrateL", &full);
    for (int i = 0; i < 100; ++i)
        v.step();
    EXPECT_TRUE(v.g->leftOn);
    // The end stops what runs.
    v.g->end(v.actor, nullptr);
    EXPECT_FALSE(v.g->leftOn);
    EXPECT_EQ(v.last(), 0);
}

TEST(ActorGadgetRumble, TheOptionNovbrSilencesEveryRequest)
{
    Rumble v;
    eRefMsg nofss("parseOption", new eString2("-nofss"));
    // Options reach the class handler with no object, since the switch is static. One it does not
    // know returns -1 and changes nothing.
    EXPECT_EQ(eVibrate::_TypeInfo.handler(nullptr, &nofss), -1);
    EXPECT_TRUE(eVibrate::_isVibrationEnabled);
    eRefMsg novbr("parseOption", new eString2("-novbr"));
    EXPECT_EQ(eVibrate::_TypeInfo.handler(nullptr, &novbr), 1);
    EXPECT_FALSE(eVibrate::_isVibrationEnabled);
    // The count must hold through start, pack, step and stop. leftOn stays false too, so a
    // silenced start is not recorded as running.
    const unsigned before = eVibrate::_RequestCount;
    float full = 1.0f;
    v.say("beginVibrateL", &full);
    v.say("beginPack");
    v.step();
    v.say("endPack");
    EXPECT_EQ(eVibrate::_RequestCount, before);
    EXPECT_FALSE(v.g->leftOn);
}

// Letters replace the default sequence before begin; a null pointer keeps the default. Script
// events land in notes, where the tests read them with take.
struct Sequence {
    eRef<NotedActor> actor{new NotedActor("lock")};
    eRef<EventNotes> notes{new EventNotes};
    eRef<ePadSeqeunce> g{withDefaults(new ePadSeqeunce)};
    explicit Sequence(const char* letters = nullptr)
    {
        actor->notes = notes;
        if (letters)
            g->sequence = letters;
        g->setName("seq");
        g->begin(actor, nullptr);
    }
    bool eq(float button)
    {
        eRef<eFloat> f(new eFloat(button));
        return g->getStatus("eq", f) != 0;
    }
    void say(const char* name)
    {
        eMsg m(name);
        EXPECT_EQ(g->vhandler(&m), 1);
    }
};

TEST(ActorGadgetPadSequence, AWalkThroughXo)
{
    Sequence s("xo");
    EXPECT_TRUE(s.eq(1));  // cross
    EXPECT_FALSE(s.eq(3));
    s.say("getNext");
    EXPECT_EQ(s.g->position, 1u);
    EXPECT_TRUE(s.eq(3.7f)); // circle, truncated
    // On the last letter getNext reports completion and leaves the position at 1 instead of moving
    // past the end.
    s.say("getNext");
    EXPECT_EQ(s.notes->take(), "sequenceComplete");
    EXPECT_EQ(s.g->position, 1u);
    s.say("tryAgain");
    EXPECT_EQ(s.g->position, 0u);
    s.say("getNext");
    s.g->restart();
    EXPECT_EQ(s.g->position, 0u);
    EXPECT_EQ(s.notes->take(), "");
}

TEST(ActorGadgetPadSequence, TheDefaultDotAndAnEmptySequence)
{
    Sequence d;
    EXPECT_EQ(d.g->sequence, " xotq.");
    EXPECT_FALSE(d.eq(1)); // a blank first
    Sequence dot(".");
    EXPECT_TRUE(dot.eq(5));
    Sequence empty("");
    EXPECT_FALSE(empty.eq(1));
    empty.say("getNext");
    EXPECT_EQ(empty.notes->take(), "sequenceComplete");
}

TEST(ActorGadgetPadSequenceDeathTest, AButtonNumberOutOfRangeIsFatal)
{
    // Buttons 1 and 5 are accepted elsewhere, so 0 and 6 lie just outside the range. The exit
    // happens in the death test's child process, and the test program goes on.
    EXPECT_EXIT(Sequence(".").eq(6), testing::ExitedWithCode(1), "Undefined status eq");
    EXPECT_EXIT(Sequence(".").eq(0), testing::ExitedWithCode(1), "Undefined status eq");
}

} // namespace
