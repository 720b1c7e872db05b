// The root-motion controllers: eEmptyCtrl's move tests and what it tells the
// script (blocked by the map, no ground, an obstacle, tests off, a set speed
// through walls, the tested point's offset, the dummy's rotation left out),
// its properties read at enter from a script; the chestnut's capped turn
// toward the hero and its about-turn, never both in one frame; the turret's
// capped, half-way turn, its offset and pitch, and its own ignoreDummy.
#include "ai/empty.h"

#include "ai/targetingCtrl.h"
#include "archiveBytes.h"
#include "enemyYard.h"
#include "patroller.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace yard;

namespace {

const eSRP kStill(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);

eSRP forward(float d, const eQuat& turn = eQuat(0, 0, 0, 1))
{
    return eSRP(turn, ePoint3(0, -d, 0), 1.0f);
}

} // namespace

TEST(EnemyCtrl, EmptyCtrlMoveTests)
{
    // The actor stands in cell (1, 1) at (90, 90) facing -y, and its
    // animation steps `step` forward into row 0.
    struct Case {
        const char* what;
        const char* row0;
        bool useCollisions;
        float step, offset;
        bool obstacle, noGroundKind;
        bool moved, isCollision;
        const char* result;
    } cases[] = {
        {"free", "...", true, 60, 0, false, false, true, false, "ok"},
        {"into a wall", ".#.", true, 60, 0, false, false, false, true, "goalUnreachable"},
        {"into a wall with no ground", ".#.", true, 60, 0, false, true, false, true, "noGround"},
        {"into a wall, tests off", ".#.", false, 60, 0, false, false, true, true, "ok"},
        {"into an obstacle", "...", true, 60, 0, true, false, false, true, "goalUnreachable"},
        {"into an obstacle, tests off", "...", false, 60, 0, true, false, true, false, "ok"},
        {"short of the wall", ".#.", true, 20, 0, false, false, true, false, "ok"},
        {"short, the tested point ahead in it", ".#.", true, 20, -40, false, false, false, true, "goalUnreachable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard<eEmptyCtrl> y({c.row0, "...", "..."});
        if (c.noGroundKind)
            y.m.map->getCell(1, 0).setKind(eNPCMapCell::kNoGround);
        if (c.obstacle)
            y.m.map->addObstacle(ePoint4(90, 30, 0, 10));
        y.ctrl->useCollisions = c.useCollisions;
        y.ctrl->collisionOffset = c.offset;
        y.rootMotion(forward(c.step));
        y.step();
        EXPECT_EQ(y.at().y, c.moved ? 90 - c.step : 90);
        EXPECT_EQ(y.at().x, 90);
        EXPECT_EQ(y.status("isCollision"), c.isCollision);
        EXPECT_TRUE(y.status(c.result));
    }
}

TEST(EnemyCtrl, EmptyCtrlTakesTheDummysTurnUnlessIgnored)
{
    // Facing -x (a quarter turn), the animation steps 20 forward and turns a
    // further 1000 units.
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignoreDummy" : "whole root motion");
        Yard<eEmptyCtrl> y({"....", "....", "...."}, {1, 1});
        place(y.actor, ePoint3(90, 90, 0), yaw(16384));
        y.ctrl->ignoreDummy = ignore;
        y.rootMotion(forward(20, yaw(1000)));
        y.step();
        // The move starts from where the actor stands, either way.
        EXPECT_NEAR(y.at().x, 70, 1e-4);
        EXPECT_NEAR(y.at().y, 90, 1e-4);
        EXPECT_NEAR(y.yawNow(), ignore ? 16384 : 17384, 1);
        EXPECT_TRUE(y.status("ok"));
    }
}

TEST(EnemyCtrl, EmptyCtrlSpeedGoesThroughWalls)
{
    Yard<eEmptyCtrl> y({"###", "#.#", "###"});
    y.rootMotion(forward(60));
    y.ctrl->speed = 2.0f;
    y.ctrl->isCollision = true;
    y.ctrl->goalStatus = ePathCtrl::GOAL_UNREACHABLE;
    for (int i = 0; i < 50; ++i)
        y.step();
    // 100 ahead: through the wall and off the map, untested.
    EXPECT_EQ(y.at().y, -10);
    EXPECT_TRUE(y.status("isCollision"));
    EXPECT_TRUE(y.status("goalUnreachable"));
    y.step(0.5f);
    EXPECT_EQ(y.at().y, -11);
}

TEST(EnemyCtrl, EmptyCtrlWithoutMapOrWithOnlyAnimationStays)
{
    Yard<eEmptyCtrl> y({"...", "...", "..."});
    y.rootMotion(forward(30));
    y.ctrl->onlyAnimation = true;
    y.step();
    EXPECT_EQ(y.at().y, 90);
    y.ctrl->onlyAnimation = false;
    y.ctrl->pathFinder = nullptr;
    y.step();
    EXPECT_EQ(y.at().y, 90);
}

TEST(EnemyCtrl, ScriptedControllersReadTheirPropertiesAtEnter)
{
    AsciiMap m = makeMap({"....", "...."});
    eRef<Actor> chestnut = beginPatroller(m.map, ePoint3(90, 30, 0),
                                          "        gadget eKasztanCtrl ctrl\n"
                                          "        prop ctrl.onlyAnimation = true\n"
                                          "        prop ctrl.useCollisions = false\n"
                                          "        prop ctrl.ignoreDummy = true\n"
                                          "        prop ctrl.collisionOffset = 12\n"
                                          "        prop ctrl.targetingMaxAngle = 3\n"
                                          "        prop ctrl.enableResponse = true\n"
                                          "        prop ctrl.speed = 2\n");
    ASSERT_NE(static_cast<Actor*>(chestnut), nullptr);
    auto* k = static_cast<eKasztanCtrl*>(chestnut->findGadget(&eKasztanCtrl::_TypeInfo));
    ASSERT_NE(k, nullptr);
    EXPECT_NE(static_cast<ePathFinder*>(k->pathFinder), nullptr);
    EXPECT_TRUE(k->onlyAnimation);
    EXPECT_FALSE(k->useCollisions);
    EXPECT_TRUE(k->ignoreDummy);
    EXPECT_EQ(k->collisionOffset, 12.0f);
    EXPECT_EQ(k->targetingMaxAngle, 3.0f);
    EXPECT_TRUE(k->enableResponse);
    EXPECT_EQ(k->speed, 2.0f);
    EXPECT_NE(chestnut->flags & PIVOT_CTRL_APPLIED, 0u);

    // Defaults, and the animation's own placement handed back.
    eRef<Actor> plain = beginPatroller(m.map, ePoint3(30, 30, 0), "        gadget eEmptyCtrl ctrl\n");
    ASSERT_NE(static_cast<Actor*>(plain), nullptr);
    auto* e = static_cast<eEmptyCtrl*>(plain->findGadget(&eEmptyCtrl::_TypeInfo));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->onlyAnimation);
    EXPECT_TRUE(e->useCollisions);
    EXPECT_FALSE(e->ignoreDummy);
    EXPECT_EQ(e->speed, 0.0f);
    EXPECT_EQ(plain->flags & PIVOT_CTRL_APPLIED, 0u);

    // The turret's own switch defaults to true, eEmptyCtrl's to false.
    eRef<Actor> turret = beginPatroller(m.map, ePoint3(150, 30, 0), "        gadget eTargeting ctrl\n");
    ASSERT_NE(static_cast<Actor*>(turret), nullptr);
    auto* t = static_cast<eTargeting*>(turret->findGadget(&eTargeting::_TypeInfo));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->ignoreDummy);
    EXPECT_FALSE(t->eEmptyCtrl::ignoreDummy);
    eRef<Actor> walkingTurret = beginPatroller(m.map, ePoint3(210, 30, 0),
                                               "        gadget eTargeting ctrl\n"
                                               "        prop ctrl.ignoreDummy = false\n"
                                               "        prop ctrl.angleOffset = 90\n");
    ASSERT_NE(static_cast<Actor*>(walkingTurret), nullptr);
    t = static_cast<eTargeting*>(walkingTurret->findGadget(&eTargeting::_TypeInfo));
    EXPECT_FALSE(t->ignoreDummy);
    EXPECT_EQ(t->angleOffset, 90.0f);
}

TEST(EnemyCtrl, ChestnutTurnsTowardTheHeroTheShortWayAtItsRate)
{
    // int(182.04445 x 3) = 546 units a frame at a frame step of 1 (read
    // back within 2: a yaw rotation keeps only even units).
    struct Case {
        const char* what;
        ePoint3 hero;
        int startYaw;
        std::vector<int> yaws;
    } cases[] = {
        {"hero on the left (+x): turning negative", ePoint3(190, 90, 0), 0, {-546, -1092, -1638}},
        {"hero on the right (-x)", ePoint3(-10, 90, 0), 0, {546, 1092}},
        {"across the seam", ePoint3(100, 190, 0), 32000, {32546, -32444}},
        {"the last step lands on the bearing", ePoint3(190, 90, 0), -16000, {-16384, -16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard<eKasztanCtrl> y({"....", "....", "...."});
        place(y.actor, ePoint3(90, 90, 0), yaw(c.startYaw));
        y.ctrl->targetingMaxAngle = 3.0f;
        y.hero(c.hero);
        y.rootMotion(kStill);
        for (int want : c.yaws) {
            y.step();
            EXPECT_NEAR(y.yawNow(), int16_t(want), 2);
        }
    }
}

TEST(EnemyCtrl, ChestnutNeverTurnsAboutAndTowardTheHeroInOneFrame)
{
    // Walking into the wall row ahead: the about-turn (3.1396754 radians,
    // 32748 units) alone; then, facing away, the capped turn toward the hero.
    Yard<eKasztanCtrl> y({"#####", ".....", "....."}, {2, 1});
    y.ctrl->targetingMaxAngle = 3.0f;
    y.ctrl->enableResponse = true;
    y.hero(ePoint3(290, 90, 0));
    y.rootMotion(forward(40));

    const eQuat before = y.actor->getWorldSRP().rotation;
    y.step();
    EXPECT_TRUE(y.status("goalUnreachable"));
    EXPECT_EQ(y.at().y, 90);
    const eQuat& turned = y.actor->getWorldSRP().rotation;
    EXPECT_NEAR(turned.z, std::sin(1.5698377f), 1e-6);
    EXPECT_NEAR(turned.w, std::cos(1.5698377f), 1e-6);
    EXPECT_EQ(before.w, 1.0f);

    // A long run: every frame either turns about, or turns at most 546
    // (and the even-unit rounding).
    int aboutTurns = 0, heroTurns = 0;
    for (int i = 0; i < 60; ++i) {
        const int was = y.yawNow();
        y.step();
        const int turn = turnOf(was, y.yawNow());
        if (y.status("goalUnreachable")) {
            EXPECT_NEAR(turn, 32748, 2) << "frame " << i;
            ++aboutTurns;
        } else {
            EXPECT_LE(std::abs(turn), 546 + 2) << "frame " << i;
            heroTurns += turn != 0;
        }
    }
    EXPECT_GT(aboutTurns, 0);
    EXPECT_GT(heroTurns, 0);
}

TEST(EnemyCtrl, ChestnutTurnsTowardTheHeroWhenNotAboutTurning)
{
    struct Case {
        const char* what;
        bool noGround, enableResponse;
    } cases[] = {
        {"no ground", true, true},
        {"blocked without the response", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard<eKasztanCtrl> y({".#..", "....", "...."});
        if (c.noGround)
            y.m.map->getCell(1, 0).setKind(eNPCMapCell::kNoGround);
        y.ctrl->targetingMaxAngle = 3.0f;
        y.ctrl->enableResponse = c.enableResponse;
        y.hero(ePoint3(190, 90, 0));
        y.rootMotion(forward(60));
        y.step();
        EXPECT_FALSE(y.status("ok"));
        EXPECT_NEAR(y.yawNow(), -546, 1);
    }
}

TEST(EnemyCtrl, ChestnutWithoutAHeroKeepsItsHeading)
{
    Yard<eKasztanCtrl> y({"....", "....", "...."});
    y.ctrl->targetingMaxAngle = 3.0f;
    y.rootMotion(forward(10));
    y.step();
    EXPECT_EQ(y.yawNow(), 0);
    EXPECT_EQ(y.at().y, 80);
}

TEST(EnemyCtrl, TurretTurnsHalfWayToItsCappedStep)
{
    // maxTurnAngle 32: at most int(182.04445 x 32) = 5825 units a frame, and
    // the rotation written lies half-way: 2912 from the start.
    Yard<eTargeting> y({"....", "....", "...."});
    y.hero(ePoint3(190, 90, 0));
    y.rootMotion(forward(20));
    y.step();
    EXPECT_NEAR(y.yawNow(), -5825 / 2, 1);
    // Its own ignoreDummy is on: no root motion.
    EXPECT_EQ(y.at().y, 90);

    // It keeps closing in on the bearing.
    for (int i = 0; i < 40; ++i)
        y.step();
    EXPECT_NEAR(y.yawNow(), -16384, 2);

    // With the switch off it walks by the animation too.
    y.ctrl->ignoreDummy = false;
    y.step();
    EXPECT_NEAR(y.at().x, 110, 0.01);
}

TEST(EnemyCtrl, TurretKeepsItsAngleOffset)
{
    // The hero behind (+y): bearing 32767; 90 degrees on: 16384 more.
    Yard<eTargeting> y({"....", "....", "...."});
    y.hero(ePoint3(90, 190, 0));
    y.ctrl->angleOffset = 90.0f;
    for (int i = 0; i < 40; ++i)
        y.step();
    EXPECT_NEAR(y.yawNow(), -16385, 2);
}

TEST(EnemyCtrl, TurretPitchesTowardTheHeroByItsShare)
{
    // The hero ahead, 100 away and 100 up: the forward axis rises toward it
    // (45 degrees) by the share of the pitch; straight above there is no
    // pitch at all.
    auto rise = [](const ePoint3& hero, float share) {
        Yard<eTargeting> y({"....", "....", "...."});
        y.hero(hero);
        y.ctrl->pitchInterpolationFactor = share;
        for (int i = 0; i < 30; ++i)
            y.step();
        const ePoint3 f = y.actor->getWorldSRP().rotation * ePoint3(0, -1, 0);
        return std::atan2(f.z, std::sqrt(f.x * f.x + f.y * f.y)) * 57.29578f;
    };
    EXPECT_NEAR(rise(ePoint3(90, -10, 100), 0.0f), 0.0f, 1e-4);
    const float whole = rise(ePoint3(90, -10, 100), 1.0f);
    EXPECT_NEAR(whole, 45.0f, 0.5f);
    EXPECT_NEAR(rise(ePoint3(90, -10, 100), 0.5f), whole / 2, 0.5f);
    EXPECT_NEAR(rise(ePoint3(90, 90, 100), 1.0f), 0.0f, 1e-4);
}

TEST(EnemyCtrl, TurretWithoutAHeroIsLeftAlone)
{
    Yard<eTargeting> y({"....", "....", "...."});
    y.ctrl->ignoreDummy = false;
    y.rootMotion(forward(20));
    y.step();
    EXPECT_EQ(y.at().y, 90);
    EXPECT_EQ(y.yawNow(), 0);
}

TEST(EnemyCtrl, RootMotionVocabularies)
{
    // Each class names the gadget "ctrl" and lists its own entries, then
    // eEmptyCtrl's; the path controller's follow.
    const std::vector<std::string> empty = {
        "name ctrl",          "prop ctrl.useCollisions",      "prop ctrl.onlyAnimation", "prop ctrl.ignoreDummy",
        "prop ctrl.collisionOffset", "float speed 0.000000", "status isCollision",
    };
    auto startOf = [](std::vector<std::string> v) {
        v.resize(std::find(v.begin(), v.end(), "status straight") - v.begin() - 1);
        return v;
    };
    auto with = [&](std::vector<std::string> own) {
        own.insert(own.end(), empty.begin(), empty.end());
        return own;
    };
    EXPECT_EQ(startOf(Yard<eEmptyCtrl>({"."}, {0, 0}).vocabulary()), empty);
    EXPECT_EQ(startOf(Yard<eKasztanCtrl>({"."}, {0, 0}).vocabulary()),
              with({"name ctrl", "prop ctrl.targetingMaxAngle", "prop ctrl.enableResponse"}));
    EXPECT_EQ(startOf(Yard<eTargeting>({"."}, {0, 0}).vocabulary()),
              with({"name ctrl", "prop ctrl.ignoreDummy", "float pitchInterpolationFactor 0.000000",
                    "float angleOffset 0.000000"}));
}

TEST(EnemyCtrl, RootMotionRecords)
{
    // eEmptyCtrl archives useCollisions and onlyAnimation after the path
    // controller's record, the chestnut targetingMaxAngle too, the turret
    // nothing of its own; the rest comes from the state at enter.
    auto fill = [](eEmptyCtrl* c) {
        c->setName("ctrl");
        c->useCollisions = false;
        c->onlyAnimation = true;
        c->ignoreDummy = true;
        c->collisionOffset = 5;
        c->speed = 3;
        return c;
    };
    auto check = [](eEmptyCtrl* back) {
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->useCollisions);
        EXPECT_TRUE(back->onlyAnimation);
        EXPECT_FALSE(back->ignoreDummy);
        EXPECT_EQ(back->collisionOffset, 0.0f);
        EXPECT_EQ(back->speed, 0.0f);
    };
    eRef<eEmptyCtrl> e(fill(new eEmptyCtrl));
    check(loadAs<eEmptyCtrl>(saveBytes(e)));

    eRef<eKasztanCtrl> k(new eKasztanCtrl);
    fill(k);
    k->targetingMaxAngle = 3.5f;
    k->enableResponse = true;
    const fixture::Bytes kb = saveBytes(k);
    eRef<eKasztanCtrl> kBack = loadAs<eKasztanCtrl>(kb);
    check(kBack);
    EXPECT_EQ(kBack->targetingMaxAngle, 3.5f);
    EXPECT_FALSE(kBack->enableResponse);

    eRef<eTargeting> t(new eTargeting);
    fill(t);
    t->pitchInterpolationFactor = 0.5f;
    t->angleOffset = 90;
    t->ignoreDummy = false;
    const fixture::Bytes tb = saveBytes(t);
    eRef<eTargeting> tBack = loadAs<eTargeting>(tb);
    check(tBack);
    EXPECT_EQ(tBack->pitchInterpolationFactor, 0.0f);
    EXPECT_EQ(tBack->angleOffset, 0.0f);
    EXPECT_TRUE(tBack->ignoreDummy);
    // The same base record: the chestnut's is one float longer.
    EXPECT_EQ(kb.size(), saveBytes(e).size() + 4);
    EXPECT_EQ(tb.size(), saveBytes(e).size());
}
