// The full-screen passes the game's frame draw and loading screen touch: the
// fader's colour and alpha vocabulary, when it draws, its post-anti-aliasing
// hook, the package registration, and the level-load calls of the effects
// that are not drawn yet.
#include "effects/FSMB.h"
#include "effects/FSSprite.h"
#include "effects/WaterTexGen.h"
#include "effects/particle_pkg.h"
#include "effects/shadows.h"

#include "classRecord.h"
#include "core/CallLog.h"
#include "core/messages.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "scene/Group.h"
#include "script/StaticPool.h"
#include "staticPoolScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int send(eFSOp& pass, eMsg* msg)
{
    eRef<eMsg> held = msg;
    return pass.vhandler(msg);
}

// Restores the fader's state the tests change.
class Fader : public ::testing::Test {
protected:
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
    EXPECT_EQ(theFSSprite.color.x, 0.0f);
    EXPECT_EQ(theFSSprite.color.y, 0.25f);
    EXPECT_EQ(theFSSprite.color.z, 0.5f);
    send(theFSSprite, new eRefMsg("setColor", new eFloat(1.0f)));
    send(theFSSprite, new eRefMsg("setColor", nullptr));
    EXPECT_EQ(theFSSprite.color.y, 0.25f);
}

TEST_F(Fader, AlphaVocabularySetsTheAlpha)
{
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
        float eFloatValue::*field;
    } rows[] = {{0, &eFloatValue::blendTime}, {4, &eFloatValue::easeFrom}, {8, &eFloatValue::easeTo}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        const GadgetMember* m = GadgetMembers::find(&eFSSprite::_TypeInfo, r.key);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, PROP_FLOAT);
        GadgetMemberValue v;
        v.f = 12.5f;
        EXPECT_TRUE(m->set(&theFSSprite, v));
        EXPECT_EQ(theFSSprite.alpha.*r.field, 12.5f);
    }
    theFSSprite.alpha = eFloatValue();
}

TEST_F(Fader, DrawsOnlyWhenVisibleAndAllowed)
{
    struct Case {
        const char* name;
        float alpha;
        bool suppressed, noFSS;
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
        const int before = dc.materialRequests;
        theFSSprite.postDraw(&dc);
        EXPECT_EQ(dc.materialRequests - before, c.draws);
    }
}

TEST_F(Fader, NoFSSOptionIsClaimed)
{
    eRef<eRefMsg> option = new eRefMsg("parseOption", new eString2("-nofss"));
    EXPECT_EQ(eFSSprite::_TypeInfo.handler(nullptr, option), 1);
    EXPECT_TRUE(eFSSprite::_NoFSS);
    eRef<eRefMsg> other = new eRefMsg("parseOption", new eString2("-other"));
    EXPECT_EQ(eFSSprite::_TypeInfo.handler(nullptr, other), -1);
}

TEST_F(Fader, BeginInstallsThePostAntialiasHookAndEndRemovesIt)
{
    theFSSprite.begin(nullptr, nullptr);
    EXPECT_EQ(_PostAACallback, &eFSSprite::postAACallback);
    theFSSprite.end(nullptr, nullptr);
    EXPECT_EQ(_PostAACallback, nullptr);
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
    ASSERT_EQ(theStaticPool.getCount(), before + 2);
    EXPECT_EQ(theStaticPool.getGadget(before), &theFSSprite);
    EXPECT_EQ(theStaticPool.getGadget(before + 1), &theFSMB);
    EXPECT_EXIT(particleRegistration(), ::testing::ExitedWithCode(1), "");
}

TEST(EffectsLevelCalls, AreRecordedInOrder)
{
    clearRecordedCalls();
    eRef<eGroup> scene = new eGroup;
    scene->setName("level");
    attachWaterModifiers(scene);
    eShadowManager::postBegin();
    attachWaterModifiers(nullptr);
    const std::vector<std::string> expected = {"attachWaterModifiers(level)", "eShadowManager::postBegin",
                                               "attachWaterModifiers(null)"};
    EXPECT_EQ(recordedCalls(), expected);
}
