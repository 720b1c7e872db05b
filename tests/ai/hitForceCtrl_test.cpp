// The knock-back: the hop's offsets (32 a tick to 192, then 175) and sine
// height, the landing after tick 7 that ends it, a blocked cell stopping
// only the sideways part, a void holding the height, the bare curve without
// a path finder, dummy mode, the turn toward the hero, restart and a
// controller never started, and no hero.
#include "game/combat/eHitForceCtrl.h"

#include "ai/DirAttack.h"
#include "ai/directionCtrl.h"
#include "ai/pathCtrl.h"
#include "enemyYard.h"
#include "game/hero/GroundTest.h"
#include "game/probeScene.h"
#include "patroller.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yard;
using testing::ExitedWithCode;

static bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

namespace {

const float kPi = 3.1415927f;

// The hop's height at time t on its own.
float curve(float t)
{
    return 128.0f * std::sin(kPi * t / 7.0f);
}

// An enemy in cell (1, 1) at (90, 90, 0) of a row of cells, the hero west
// of it so that it is thrown along +x; the path finder probes a floor at
// height floorZ reaching floorHalf from the origin in x and y.
struct Knock : Yard<eHitForceCtrl> {
    eRef<TestScene> scene{new TestScene};

    explicit Knock(const char* row = "..........", float floorHalf = 1000.0f, float floorZ = 0.0f)
        : Yard<eHitForceCtrl>({"..........", row, ".........."})
    {
        scene->setNoCollisionFlags(0);
        probescene::boxAround(probescene::floorAt(scene, floorZ, nullptr, floorHalf));
        auto* gt = new eGroundTest("npc ground test", 2, 20);
        scene->attachChild(gt, -1);
        gt->init();
        finder->groundTest = gt;
        hero(ePoint3(-10, 90, 0));
    }
    void throwIt()
    {
        eMsg force("enableForce");
        EXPECT_EQ(actor->send(ctrl, &force), 1);
    }
    bool finished() { return status("isFinished"); }
};

} // namespace

TEST(EnemyCtrl, HitForceHopLandsAfterSeven)
{
    // Thrown from 40 above the floor: out 32 a tick to 192, back to 175 at
    // time 7, on the sine until the update at time 8 finds the curve below
    // the floor, stands the actor on it and ends the hop (time 11 + 1).
    Knock k("..........", 1000.0f, -40.0f);
    k.throwIt();
    const float x[] = {0, 32, 64, 96, 128, 160, 192, 175, 175};
    for (int t = 0; t < 9; ++t) {
        EXPECT_FALSE(k.finished()) << "before the update at " << t;
        k.step();
        EXPECT_EQ(k.at().x, 90 + x[t]) << "time " << t;
        EXPECT_EQ(k.at().y, 90) << "time " << t;
        EXPECT_NEAR(k.at().z, t < 8 ? curve(float(t)) : -40.0f, 1e-4) << "time " << t;
    }
    EXPECT_TRUE(k.finished());
    EXPECT_EQ(k.ctrl->time, 12.0f);
    k.step();
    EXPECT_EQ(k.at().x, 265);
}

TEST(EnemyCtrl, HitForceOnFlatGroundLandsWhereItsProbeFindsTheFloor)
{
    // The floor probe looks down from 32 above the curve. At a step of 0.5
    // the update at 7.5 (28.5 under the floor) finds it and lands.
    {
        Knock k;
        k.throwIt();
        for (int i = 0; i < 15; ++i)
            k.step(0.5f);
        EXPECT_FALSE(k.finished());
        k.step(0.5f);
        EXPECT_TRUE(k.finished());
        EXPECT_EQ(k.at().z, 0.0f);
        EXPECT_EQ(k.ctrl->time, 11.5f);
    }
    // At a step of 1 the curve at 8 is 55.5 under the floor, the probe too:
    // it finds nothing and the actor holds the floor's height until 10.5.
    Knock k;
    k.throwIt();
    for (int t = 0; t < 11; ++t) {
        k.step();
        EXPECT_NEAR(k.at().z, t < 7 ? curve(float(t)) : 0.0f, 1e-4) << "time " << t;
        EXPECT_FALSE(k.finished()) << "time " << t;
    }
    k.step();
    EXPECT_TRUE(k.finished());
}

TEST(EnemyCtrl, HitForceBlockedCellStopsOnlyTheSideways)
{
    // A wall in column 4 (x 240..300): from offset 160 (x 250) on, the
    // actor stays at the last offset, 128, while it rises and falls.
    Knock k("....#.....");
    k.throwIt();
    const float x[] = {0, 32, 64, 96, 128, 128, 128, 128};
    for (int t = 0; t < 8; ++t) {
        k.step();
        EXPECT_EQ(k.at().x, 90 + x[t]) << "time " << t;
        EXPECT_NEAR(k.at().z, t < 7 ? curve(float(t)) : 0.0f, 1e-4) << "time " << t;
    }
}

TEST(EnemyCtrl, HitForceOverAVoidHoldsItsHeight)
{
    // The floor ends at x 150: from x 154 on the height of time 1 stays, and
    // with no landing the hop runs out at 10.5.
    Knock k("..........", 150.0f);
    k.throwIt();
    k.step();
    k.step();
    const float held = curve(1.0f);
    EXPECT_NEAR(k.at().z, held, 1e-4);
    for (int t = 2; t < 11; ++t) {
        k.step();
        EXPECT_NEAR(k.at().z, held, 1e-4) << "time " << t;
    }
    k.step();
    EXPECT_TRUE(k.finished());
}

TEST(EnemyCtrl, HitForceWithoutAPathFinderFollowsTheBareCurve)
{
    Knock k;
    k.ctrl->pathFinder = nullptr;
    k.throwIt();
    for (int t = 0; t < 11; ++t) {
        k.step();
        EXPECT_NEAR(k.at().z, curve(float(t)), 1e-4) << "time " << t;
    }
    EXPECT_NEAR(k.at().z, -124.79f, 0.01f);
    EXPECT_FALSE(k.finished());
    k.step();
    EXPECT_TRUE(k.finished());
}

TEST(EnemyCtrl, HitForceFacesTheHeroBySlerp)
{
    // The hero west: the bearing is a quarter turn (16382 in a yaw
    // rotation); each update goes 0.15 of the way from the world rotation.
    Knock k;
    k.throwIt();
    k.step();
    EXPECT_NEAR(k.yawNow(), 0.15f * 16382, 2);
    k.step();
    EXPECT_NEAR(k.yawNow(), 16382 - 0.85f * 0.85f * 16382, 3);
}

TEST(EnemyCtrl, HitForceNotStartedOrRestartedStaysStill)
{
    // Never thrown: time 100 from construction ends the first update.
    Knock k;
    k.step();
    EXPECT_TRUE(k.finished());
    EXPECT_EQ(k.at(), centreOf(*k.m.map, {1, 1}));
    EXPECT_EQ(k.yawNow(), 0);

    k.throwIt();
    k.step();
    k.step();
    EXPECT_FALSE(k.finished());
    const ePoint3 was = k.at();
    k.ctrl->restart();
    EXPECT_EQ(k.ctrl->time, 100.0f);
    k.step();
    EXPECT_TRUE(k.finished());
    EXPECT_EQ(k.at(), was);
}

TEST(EnemyCtrl, HitForceWithoutAHeroHopsInPlace)
{
    Knock k;
    k.app.hero = nullptr;
    k.throwIt();
    for (int t = 0; t < 4; ++t)
        k.step();
    EXPECT_EQ(k.at().x, 90);
    EXPECT_EQ(k.at().y, 90);
    EXPECT_NEAR(k.at().z, curve(3.0f), 1e-4);
    EXPECT_EQ(k.yawNow(), 0);
}

TEST(EnemyCtrl, HitForceDummyModeMovesByTheAnimation)
{
    // The animation moves 40 a frame: the actor goes 40 along the throw,
    // onto the floor, finished from the first update; into a wall it stays
    // but still turns; without a map it does nothing at all.
    struct Case {
        const char* what;
        const char* row;
        bool withMap;
        float x;
        bool turns;
    } cases[] = {
        {"free", "..........", true, 130, true},
        {"into a wall", "..#.......", true, 90, true},
        {"no map", "..........", false, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Knock k(c.row);
        place(k.actor, ePoint3(90, 90, 30));
        k.ctrl->useDummy = true;
        k.rootMotion(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, -40, 0), 1.0f));
        k.throwIt();
        if (!c.withMap)
            k.finder->map = nullptr;
        testing::internal::CaptureStdout();
        k.step();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(k.finished());
        EXPECT_EQ(k.at().x, c.x);
        EXPECT_EQ(k.at().z, c.x == 90 ? 30.0f : 0.0f);
        EXPECT_EQ(k.yawNow() != 0, c.turns);
    }
}

TEST(EnemyCtrl, HitForceVocabulary)
{
    Knock k;
    const std::vector<std::string> want = {"message enableForce", "event finshed", "status isFinished",
                                           "bool useDummy false"};
    EXPECT_EQ(k.vocabulary(), want);
    EXPECT_EXIT(k.status("isFinshed"), ExitedWithCode(1), "Undefined status isFinshed");
}

TEST(EnemyCtrl, ScriptedHitStateWithSensorAndTurn)
{
    // The gadgets as an enemy script declares them: the knock-back finds
    // the state's path finder and is thrown at enter; the sensor's property
    // goes by its own section "dirCtrl"; the turn starts at enter.
    AsciiMap m = makeMap({"....", "...."});
    HeroApp app;
    app.hero = new Actor("hero");
    place(app.hero, ePoint3(200, 30, 0));
    eRef<Actor> a = beginPatroller(m.map, ePoint3(90, 30, 0),
                                   "        gadget eHitForceCtrl hit\n"
                                   "        prop hit.useDummy = true\n"
                                   "        gadget eDirectionCtrl dirCtrl\n"
                                   "        prop dirCtrl.useLocalSRP = false\n"
                                   "        gadget eDirAttack turn\n"
                                   "        enter hit.enableForce()\n"
                                   "        update if (hit.isFinished() && dirCtrl.isLeftOverDistant(10))\n"
                                   "            hit.enableForce()\n");
    ASSERT_NE(static_cast<Actor*>(a), nullptr);
    auto* hit = static_cast<eHitForceCtrl*>(a->findGadget(&eHitForceCtrl::_TypeInfo));
    auto* sensor = static_cast<eDirectionCtrl*>(a->findGadget(&eDirectionCtrl::_TypeInfo));
    auto* turn = static_cast<eDirAttack*>(a->findGadget(&eDirAttack::_TypeInfo));
    ASSERT_TRUE(hit && sensor && turn);
    EXPECT_EQ(static_cast<Gadget*>(static_cast<ePathFinder*>(hit->pathFinder)),
              a->findGadget(&ePathFinder::_TypeInfo));
    EXPECT_TRUE(hit->useDummy);
    EXPECT_EQ(hit->time, 0.0f) << "thrown at enter";
    EXPECT_FALSE(hit->finished);
    EXPECT_FALSE(sensor->useLocalSRP);
    EXPECT_EQ(turn->turnOutTime, 15.0f);
    EXPECT_TRUE(turn->turningOut);
}
