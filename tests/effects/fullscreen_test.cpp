// The full-screen passes the game's frame draw and loading screen touch: the
// fader's colour and alpha vocabulary, when it draws, its post-anti-aliasing
// hook, the package registration, and the level-load calls of the effects
// that are not drawn yet.
#include "effects/FSMB.h"
#include "effects/FSSprite.h"
#include "effects/particle_pkg.h"
#include "effects/prtctrl.h"

#include "classRecord.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "scene/Group.h"
#include "scene/Scene.h"
#include "script/StaticPool.h"
#include "staticPoolScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <string>
#include <vector>

namespace {

// Hands a message straight to the pass and returns its answer, 1 for handled and -1 for unhandled.
// The local eRef holds the message during the call, so tests can write new in the argument and
// need not release it themselves.
int send(eFSOp& pass, eMsg* msg)
{
    eRef<eMsg> held = msg;
    return pass.vhandler(msg);
}

// Restores the fader's state the tests change.
class Fader : public ::testing::Test {
protected:
    // theFSSprite and _NoFSS are global, so a colour, fade or switch left behind would reach the
    // next test. White, alpha 0 and both switches off is the state the tests start from.
    void TearDown() override
    {
        theFSSprite.color = ePoint3(1.0f, 1.0f, 1.0f);
        theFSSprite.alpha.set(0.0f);
        theFSSprite.suppressed = false;
        eFSSprite::_NoFSS = false;
    }
};

} // namespace

TEST_F(Fader, SetColorTakesOnlyAFloatTriple)
{
    // Acting on "setColor" still answers unhandled.
    EXPECT_EQ(send(theFSSprite, new eRefMsg("setColor", new eFloatTriple(0.0f, 0.25f, 0.5f))), -1);
    // The three components differ, so a swapped pair would show.
    EXPECT_EQ(theFSSprite.color.x, 0.0f);
    EXPECT_EQ(theFSSprite.color.y, 0.25f);
    EXPECT_EQ(theFSSprite.color.z, 0.5f);
    // A payload of another type and a null one must both be ignored, which the unchanged 0.25
    // below confirms.
    send(theFSSprite, new eRefMsg("setColor", new eFloat(1.0f)));
    send(theFSSprite, new eRefMsg("setColor", nullptr));
    EXPECT_EQ(theFSSprite.color.y, 0.25f);
}

TEST_F(Fader, AlphaVocabularySetsTheAlpha)
{
    // Unlike "setColor", the alpha messages answer 1. "alpha.setDefault" carries no payload and
    // takes the alpha back to 0.
    EXPECT_EQ(send(theFSSprite, new eRefMsg("alpha.set", new eFloat(0.75f))), 1);
    EXPECT_EQ(theFSSprite.alpha.computeValue(), 0.75f);
    EXPECT_EQ(send(theFSSprite, new eMsg("alpha.setDefault")), 1);
    EXPECT_EQ(theFSSprite.alpha.computeValue(), 0.0f);
    // A restart clears a fade at once.
    theFSSprite.alpha.set(1.0f);
    theFSSprite.restart();
    EXPECT_EQ(theFSSprite.alpha.computeValue(), 0.0f);
}

// Every script that declares a pass is given these three properties.
TEST_F(Fader, AlphaSettingsAreMembersThatPropertiesWrite)
{
    const struct {
        int key;
        // A pointer to member lets the loop read back the very field that the property with this
        // key should have written.
        float eFloatValue::*field;
    } rows[] = {{0, &eFloatValue::blendTime}, {4, &eFloatValue::easeFrom}, {8, &eFloatValue::easeTo}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        // The lookup starts from the fader's own type, so the settings of its alpha have to be
        // found as members of eFSSprite.
        const GadgetMember* m = GadgetMembers::find(&eFSSprite::_TypeInfo, r.key);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, PROP_FLOAT);
        GadgetMemberValue v;
        v.f = 12.5f;
        // The write goes through the property table and the check below reads the field directly,
        // so a member bound to the wrong field fails.
        EXPECT_TRUE(m->set(&theFSSprite, v));
        EXPECT_EQ(theFSSprite.alpha.*r.field, 12.5f);
    }
    // TearDown calls just alpha.set, so the settings left at 12.5 are put back here by assigning a
    // fresh value.
    theFSSprite.alpha = eFloatValue();
}

TEST_F(Fader, DrawsOnlyWhenVisibleAndAllowed)
{
    struct Case {
        const char* name;
        float alpha;
        bool suppressed, noFSS;
        // Expected material requests, which stand for draws here. The two switched-off cases use
        // alpha 1, so that nothing but the switch can stop the draw.
        int draws;
    };
    const Case cases[] = {
        {"half", 0.5f, false, false, 1},
        {"zero", 0.0f, false, false, 0},
        {"below zero", -0.5f, false, false, 0},
        {"suppressed", 1.0f, true, false, 0},
        {"-nofss", 1.0f, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eDrawContext dc;
        theFSSprite.alpha.set(c.alpha);
        theFSSprite.suppressed = c.suppressed;
        eFSSprite::_NoFSS = c.noFSS;
        // The difference is taken around postDraw, so requests already counted in the context do
        // not matter.
        const int before = dc.materialRequests;
        theFSSprite.postDraw(&dc);
        EXPECT_EQ(dc.materialRequests - before, c.draws);
    }
}

TEST_F(Fader, NoFSSOptionIsClaimed)
{
    eRef<eRefMsg> option = new eRefMsg("parseOption", new eString2("-nofss"));
    // The handler is called on the type with no object, since the option sets a static switch.
    // TearDown turns it off again.
    EXPECT_EQ(eFSSprite::_TypeInfo.handler(nullptr, option), 1);
    EXPECT_TRUE(eFSSprite::_NoFSS);
    eRef<eRefMsg> other = new eRefMsg("parseOption", new eString2("-other"));
    // An option that is not the fader's must be answered -1, not claimed.
    EXPECT_EQ(eFSSprite::_TypeInfo.handler(nullptr, other), -1);
}

TEST_F(Fader, BeginInstallsThePostAntialiasHookAndEndRemovesIt)
{
    theFSSprite.begin(nullptr, nullptr);
    EXPECT_EQ(_PostAACallback, &eFSSprite::postAACallback);
    // end leaves the hook null; it has to be cleared, as it is a global pointer that would
    // otherwise outlast the pass's run.
    theFSSprite.end(nullptr, nullptr);
    EXPECT_EQ(_PostAACallback, nullptr);
}

namespace {

// A pass of another subsystem: the base's answer, so begin registers it.
class OverlayPass : public eFSOp {
};

} // namespace

TEST_F(Fader, BeginAndEndRegisterOnceAndSayWhenTheyCannot)
{
    // begin is given no application here, yet the pass ends up holding this one, so it has to
    // exist before the first begin.
    eApplication first;
    OverlayPass pass;
    // The fader answers false: its begin registers nothing.
    theFSSprite.begin(nullptr, nullptr);
    theFSSprite.end(nullptr, nullptr);
    EXPECT_EQ(first.postDrawCallbackCount(), 0);
    EXPECT_EQ(theFSSprite.application, nullptr);

    // The steps form one sequence and their order matters: each starts from the registration the
    // step before it left. A repeated begin or end changes nothing and prints a message.
    const struct {
        const char* step;
        bool begin;
        int count;
        const char* printed;
    } steps[] = {
        {"begin", true, 1, ""},
        {"begin again", true, 1, "eFSOp::begin() PostDrawCallback already registered.\n"},
        {"end", false, 0, ""},
        {"end again", false, 0, "eFSOp::end() PostDrawCallback already unregistered.\n"},
        {"begin after end", true, 1, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Capturing afresh for each step keeps an earlier message out of the comparison; the empty
        // strings require silence.
        testing::internal::CaptureStdout();
        if (s.begin)
            pass.begin(nullptr, nullptr);
        else
            pass.end(nullptr, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), s.printed);
        EXPECT_EQ(first.postDrawCallbackCount(), s.count);
        EXPECT_EQ(pass.application, s.begin ? &first : nullptr);
    }

    // Ended while another application is current: the first keeps it.
    {
        eApplication second;
        testing::internal::CaptureStdout();
        pass.end(nullptr, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "eFSOp::end() PostDrawCallback registered in other application.\n");
        // The pass forgets its application although the first still lists it: the counts stay at 1
        // and 0.
        EXPECT_EQ(pass.application, nullptr);
        EXPECT_EQ(first.postDrawCallbackCount(), 1);
        EXPECT_EQ(second.postDrawCallbackCount(), 0);
    }
    // pass.application is already null, so the callback is removed from the first application
    // directly. pass is destroyed before first, which must not be left holding a pointer to it.
    first.removePostDrawCallback(&pass);
}

TEST_F(Fader, RestartCutsARunningBlend)
{
    eRef<eScene> scene = new eScene;
    eScene* previous = eScene::current();
    // The blend follows the current scene's clock, so the test installs its own scene and puts the
    // previous one back at the end.
    eScene::currentScene = scene;
    theFSSprite.restart();
    EXPECT_EQ(send(theFSSprite, new eRefMsg("alpha.blend", new eFloatPair(1.0f, 30.0f))), 1);
    // The clock advances 15 against the blend's 30. The checks ask for a value strictly between 0
    // and 1, not for 0.5, so they do not depend on the blend's shape.
    scene->update(15.0f, 0.5f);
    const float midway = theFSSprite.alpha.computeValue();
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 1.0f);

    // restart has to end the blend as well as zero the value; otherwise the next update would
    // raise the alpha again.
    theFSSprite.restart();
    EXPECT_FALSE(theFSSprite.alpha.isBlending());
    EXPECT_EQ(theFSSprite.alpha.computeValue(), 0.0f);
    // The cut blend does not come back as the clock runs on.
    scene->update(30.0f, 1.5f);
    EXPECT_EQ(theFSSprite.alpha.computeValue(), 0.0f);
    eScene::currentScene = previous;
    theFSSprite.alpha.restart(nullptr);
}

// Key 0x5C's count at 1 modulo 13 plots the fade on the user curve, drawn or
// not; other counts, or a fader switched off, leave the curve alone.
TEST_F(Fader, DeveloperCurvePlotsTheFade)
{
    // The toggle count is global, so it is saved here and restored after the cases.
    const unsigned char savedCount = egetKeyToggleCount(0x5C);
    const struct {
        int count;
        float alpha;
        bool noFSS;
        bool plotted;
    } cases[] = {
        {1, 0.5f, false, true}, {14, 1.0f, false, true}, {1, 0.0f, false, true},
        {2, 0.5f, false, false}, {0, 0.5f, false, false}, {1, 0.5f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        esetKeyToggleCount(0x5C, static_cast<unsigned char>(c.count));
        // These markers tell an untouched curve from a plotted one: the cases plot 10, 35 or 60,
        // never -1.
        userRName = "untouched";
        userRData = -1.0f;
        theFSSprite.alpha.set(c.alpha);
        eFSSprite::_NoFSS = c.noFSS;
        eDrawContext dc;
        theFSSprite.postDraw(&dc);
        if (c.plotted) {
            EXPECT_STREQ(userRName, "alpha * 50.f + 10.f");
            // Alpha 0.5 gives 0.5 × 50 + 10 = 35, and alpha 0 gives 10.
            EXPECT_EQ(userRData, c.alpha * 50.0f + 10.0f);
        } else {
            EXPECT_STREQ(userRName, "untouched");
            EXPECT_EQ(userRData, -1.0f);
        }
    }
    esetKeyToggleCount(0x5C, savedCount);
    userRName = nullptr;
    userRData = 0.0f;
}

TEST(FullScreenPasses, RegisteredUnderTheirIdsAndParents)
{
    for (const ClassRecord& c : {ClassRecord{"eFSOp", 0xff777789, "Gadget"},
                                 ClassRecord{"eFSSprite", 0xff777790, "eFSOp"},
                                 ClassRecord{"eFSMB", 0xff777791, "eFSOp"}})
        expectClassRecord(c);
    EXPECT_EQ(theFSSprite.getName(), eString("fsSprite"));
    EXPECT_EQ(theFSMB.getName(), eString("fsmb"));
}

TEST(EffectsPackage, RegistersBothPassesInThePoolOnce)
{
    StaticPoolScope pool;
    const int before = theStaticPool.getCount();
    particleRegistration();
    // Fatal on a mismatch, because the two new slots are read by index next. The fader must come
    // before theFSMB.
    ASSERT_EQ(theStaticPool.getCount(), before + 2);
    EXPECT_EQ(theStaticPool.getGadget(before), &theFSSprite);
    EXPECT_EQ(theStaticPool.getGadget(before + 1), &theFSMB);
    // The second registration ends the process with code 1, so it runs in a child process; the
    // empty pattern accepts whatever it prints.
    EXPECT_EXIT(particleRegistration(), ::testing::ExitedWithCode(1), "");
}

// The package's answer is the 32-bit sum of its thirty classes' ids, written
// out here in the package's order so that a class left out or listed twice
// shows; its sine table is filled to 449.9 degrees and no further.
TEST(EffectRegistration, SumsTheThirtyClassIdsAndFillsTheSineTable)
{
    // The two passes are in the list, but the id of their base eFSOp, 0xff777789, is not.
    const uint32_t ids[] = {
        0x12abf012, 0x1e000,    0x1e001,    0x1e002,    0x1e003,    0x1e004,    0x0f0f120a, 0x0f0f122d,
        0x0f0f125b, 0x0f0f123c, 0x0f0f12ed, 0x333a7f7,  0x323a7f7,  0x323a7f9,  0x333a7fd,  0x301021,
        0x3b3e6951, 0x3b3e6952, 0x323a7f8,  0x3bebd8fa, 0xee223344, 0x323a7e7,  0x323a7e8,  0x3b3e6942,
        0x301022,   0xffeef789, 0xff777790, 0xff777791, 0x54ad0300, 0x54ad0307,
    };
    // Unsigned, so the sum wraps modulo 2 to the 32nd by definition; the package's answer is cast
    // to match.
    uint32_t sum = 0;
    for (uint32_t id : ids)
        sum += id;
    StaticPoolScope pool;
    EXPECT_EQ(uint32_t(particleRegistration()), sum);
    EXPECT_EQ(ePrtLookUp::sinfTbl[0], 0.0f);
    // Entries are a tenth of a degree apart, so index 900 is 90 degrees and 4499 is 449.9.
    EXPECT_EQ(ePrtLookUp::sinfTbl[900], 1.0f);
    EXPECT_NEAR(ePrtLookUp::sinfTbl[1800], 0.0f, 1e-6f);
    EXPECT_NEAR(ePrtLookUp::sinfTbl[4499], std::sin(449.9 * 0.017453292), 1e-6);
    // The sine of 450 degrees is 1, so a 0 here shows that the fill stopped one entry earlier.
    EXPECT_EQ(ePrtLookUp::sinfTbl[4500], 0.0f);
}

