// The hero-facing gadgets that move nothing but the heading: eDirAttack's
// snap toward the hero (15 ticks out, 12 back, clamped to 80 degrees, the
// start rotation written back exactly) and the direction sensor "dirCtrl"
// (its zero planes, the OverDistant asymmetries, local and world placements,
// the view test, the camera's statuses and the hero in its place).
#include "ai/DirAttack.h"

#include "ai/directionCtrl.h"
#include "ai/pathCtrl.h"
#include "core/messages.h"
#include "enemyYard.h"
#include "render/Observer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace yard;
using testing::ExitedWithCode;

static bool operator==(const eQuat& a, const eQuat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

namespace {

// A tilted start: yaw 1000 and a little roll about x.
const eQuat kTilted = yaw(1000) * eQuat(ePoint3(1, 0, 0), 900, true);

} // namespace

TEST(EnemyCtrl, DirAttackTurnsOutOver15AndBackOver12ThenRestoresExactly)
{
    // The hero 45 degrees off to the left (+x side ahead): the bearing is
    // -8192 from facing -y; from a start yaw of 1000 that is d = -9192.
    Yard<eDirAttack> y({"....", "....", "...."});
    place(y.actor, ePoint3(90, 90, 0), kTilted);
    y.hero(ePoint3(190, -10, 0));
    y.ctrl->enter(nullptr);
    const int base = ePathCtrl::yawOf(kTilted);
    const float d = float(ePathCtrl::bearingOf(-100, 100) - base);
    EXPECT_FLOAT_EQ(y.ctrl->turnOutRate, d / 15.0f);
    EXPECT_FLOAT_EQ(y.ctrl->turnBackRate, d / 12.0f);

    for (int frame = 1; frame <= 15; ++frame) {
        y.step();
        EXPECT_NEAR(y.yawNow(), base + int(d * float(frame) / 15.0f), 2) << "out, frame " << frame;
        EXPECT_TRUE(y.ctrl->turningOut);
    }
    for (int frame = 1; frame <= 12; ++frame) {
        y.step();
        EXPECT_NEAR(y.yawNow(), base + int(d - d * float(frame) / 12.0f), 2) << "back, frame " << frame;
        EXPECT_TRUE(y.ctrl->turningBack);
    }
    // The 28th frame passes the turn-back time: the start, tilt and all.
    y.step();
    EXPECT_TRUE(y.actor->getLocalSRP().rotation == kTilted);
    EXPECT_FALSE(y.ctrl->turningOut || y.ctrl->turningBack);
    // Then it leaves the rotation alone.
    place(y.actor, ePoint3(90, 90, 0), yaw(5));
    y.step();
    EXPECT_TRUE(y.actor->getLocalSRP().rotation == yaw(5));
}

TEST(EnemyCtrl, DirAttackTurnIsClampedTo80Degrees)
{
    struct Case {
        const char* what;
        ePoint3 hero;
        int startYaw;
        float d;
    } cases[] = {
        {"hero ahead", ePoint3(90, -10, 0), 0, 0.0f},
        {"hero behind, a little to the right", ePoint3(80, 190, 0), 0, 14563.0f},
        {"hero behind, a little to the left", ePoint3(100, 190, 0), 0, -14563.0f},
        {"hero to the right, facing it already", ePoint3(-10, 90, 0), 16384, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard<eDirAttack> y({"....", "....", "...."});
        place(y.actor, ePoint3(90, 90, 0), yaw(c.startYaw));
        y.hero(c.hero);
        y.ctrl->enter(nullptr);
        EXPECT_NEAR(y.ctrl->turnOutRate * 15.0f, c.d, 2.0f);
        EXPECT_EQ(y.ctrl->maxTurn, 80.0f);
    }
}

TEST(EnemyCtrl, DirAttackWithoutAHeroKeepsItsHeadingAndHasNoVocabulary)
{
    Yard<eDirAttack> y({"....", "....", "...."});
    place(y.actor, ePoint3(90, 90, 0), kTilted);
    y.ctrl->enter(nullptr);
    EXPECT_EQ(y.ctrl->turnOutRate, 0.0f);
    for (int i = 0; i < 28; ++i)
        y.step();
    EXPECT_TRUE(y.actor->getLocalSRP().rotation == kTilted);

    EXPECT_TRUE(y.vocabulary().empty());
}

TEST(EnemyCtrl, DirAttackSecondEnterRestartsFromTheCurrentRotation)
{
    Yard<eDirAttack> y({"....", "....", "...."});
    y.hero(ePoint3(190, 90, 0));
    y.ctrl->enter(nullptr);
    for (int i = 0; i < 5; ++i)
        y.step();
    const eQuat now = y.actor->getWorldSRP().rotation;
    y.ctrl->enter(nullptr);
    EXPECT_TRUE(y.ctrl->startRotation == now);
    EXPECT_EQ(y.ctrl->phaseTime, 0.0f);
    EXPECT_TRUE(y.ctrl->turningOut);
}

namespace {

// A sensor on an actor at (90, 90, 0) facing -y (left is +x), the hero at
// the offset given from it.
struct Sensor : Yard<eDirectionCtrl> {
    Sensor() : Yard<eDirectionCtrl>({"....", "....", "...."}) {}
    bool ask(const char* name) { return status(name); }
    bool ask(const char* name, float d)
    {
        eRef<eFloat> f(new eFloat(d));
        return ctrl->getStatus(eString(name), f) != 0;
    }
    void heroAt(const ePoint3& offset) { hero(ePoint3(90, 90, 0) + offset); }
};

} // namespace

TEST(EnemyCtrl, SensorSidesAndTheirZeroPlanes)
{
    struct Case {
        const char* what;
        ePoint3 offset;
        bool left, right, front, back, top, bottom;
    } cases[] = {
        {"left", ePoint3(50, 0, 0), true, false, false, true, false, true},
        {"right", ePoint3(-50, 0, 0), false, true, false, true, false, true},
        {"ahead", ePoint3(0, -50, 0), true, false, true, false, false, true},
        {"behind", ePoint3(0, 50, 0), true, false, false, true, false, true},
        {"above", ePoint3(0, 0, 10), true, false, false, true, true, false},
        {"below, ahead, right", ePoint3(-1, -1, -10), false, true, true, false, false, true},
        // On all three planes: left, behind, below.
        {"in the actor", ePoint3(0, 0, 0), true, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sensor s;
        s.heroAt(c.offset);
        EXPECT_EQ(s.ask("isLeft"), c.left);
        EXPECT_EQ(s.ask("isRight"), c.right);
        EXPECT_EQ(s.ask("isFront"), c.front);
        EXPECT_EQ(s.ask("isBack"), c.back);
        EXPECT_EQ(s.ask("isTop"), c.top);
        EXPECT_EQ(s.ask("isBottom"), c.bottom);
        // Every side test writes the two signed distances.
        EXPECT_EQ(s.ctrl->frontDistance, c.offset.y);
        EXPECT_EQ(s.ctrl->heightDistance, c.offset.z);
    }
}

TEST(EnemyCtrl, SensorOverDistantComparesLeftRightBeyondTheRestWithin)
{
    struct Case {
        const char* status;
        ePoint3 offset;
        bool at100;
    } cases[] = {
        {"isLeftOverDistant", ePoint3(50, 0, 0), false},     {"isLeftOverDistant", ePoint3(150, 0, 0), true},
        {"isLeftOverDistant", ePoint3(-150, 0, 0), false},   {"isRightOverDistant", ePoint3(-50, 0, 0), false},
        {"isRightOverDistant", ePoint3(-150, 0, 0), true},   {"isFrontOverDistant", ePoint3(0, -50, 0), true},
        {"isFrontOverDistant", ePoint3(0, -150, 0), false},  {"isFrontOverDistant", ePoint3(0, 50, 0), false},
        {"isBackOverDistant", ePoint3(0, 50, 0), true},      {"isBackOverDistant", ePoint3(0, 150, 0), false},
        {"isTopOverDistant", ePoint3(0, 0, 50), true},       {"isTopOverDistant", ePoint3(0, 0, 150), false},
        {"isTopOverDistant", ePoint3(0, 0, -50), false},     {"isInDistant", ePoint3(60, 0, 79), true},
        {"isInDistant", ePoint3(60, 0, 81), false},          {"heroUnder", ePoint3(0, 0, 40), true},
        {"heroUnder", ePoint3(0, 0, 100), false},            {"heroUnder", ePoint3(0, 0, -500), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " at " + std::to_string(c.offset.x) + ", " +
                     std::to_string(c.offset.y) + ", " + std::to_string(c.offset.z));
        Sensor s;
        s.heroAt(c.offset);
        EXPECT_EQ(s.ask(c.status, 100.0f), c.at100);
    }
    Sensor s;
    s.heroAt(ePoint3(0, 0, 40));
    EXPECT_TRUE(s.ask("heroUnder", 50.0f));
}

TEST(EnemyCtrl, SensorViewAngleAcrossTheSeam)
{
    // Facing -x (yaw a quarter turn): the forward bearing is 180 degrees, so
    // a hero 20 degrees to either side has bearings of 160 and -160 (delta
    // 340 across the seam).
    for (float side : {20.0f, -20.0f}) {
        SCOPED_TRACE(side);
        Sensor s;
        place(s.actor, ePoint3(90, 90, 0), yaw(16384));
        const float a = (180.0f + side) / 57.29578f;
        s.heroAt(ePoint3(100 * std::cos(a), 100 * std::sin(a), 0));
        EXPECT_TRUE(s.ask("heroInsight", 30.0f));
        EXPECT_FALSE(s.ask("heroInsight", 15.0f));
    }
}

TEST(EnemyCtrl, SensorInWorldPlacementTakesLeftRightFromTheLocalPosition)
{
    // The actor's world placement faces +y at (1090, 90) (under a parent
    // turned a half turn); the hero stands at (1130, 90) in its parent and
    // at (1050, 600) in the world.
    Sensor s;
    s.heroAt(ePoint3(0, 0, 0));
    s.app.hero->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), ePoint3(1130, 90, 0), 1.0f));
    s.app.hero->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(1050, 600, 0), 1.0f));
    s.actor->setWorld(eSRP(yaw(32768), ePoint3(1090, 90, 0), 1.0f));

    // In local placements: 1040 to the left, level with the actor: behind.
    EXPECT_TRUE(s.ask("isLeft"));
    EXPECT_TRUE(s.ask("isBack"));
    // In the world: the side from the hero's local position (40 past the
    // actor in x, which is its right now), front and back from its world one.
    s.ctrl->useLocalSRP = false;
    EXPECT_TRUE(s.ask("isRight"));
    EXPECT_TRUE(s.ask("isFront"));
    EXPECT_EQ(s.ctrl->frontDistance, -510.0f);
}

TEST(EnemyCtrl, SensorCameraStatusesFallBackToTheHero)
{
    Sensor s;
    s.heroAt(ePoint3(50, 0, 0));
    EXPECT_TRUE(s.ask("isCameraOnLeft"));
    EXPECT_TRUE(s.ask("isCameraOnLeftOverDistant", 10.0f));

    eRef<eObserver> camera(new eObserver);
    place(camera, ePoint3(90, 90, 0) + ePoint3(-150, -20, 30));
    s.app.setObserver(camera);
    EXPECT_TRUE(s.ask("isCameraOnRight"));
    EXPECT_TRUE(s.ask("isCameraOnFront"));
    EXPECT_TRUE(s.ask("isCameraOnTop"));
    EXPECT_FALSE(s.ask("isCameraOnLeft") || s.ask("isCameraOnBack") || s.ask("isCameraOnBottom"));
    EXPECT_TRUE(s.ask("isCameraOnRightOverDistant", 100.0f));
    EXPECT_FALSE(s.ask("isCameraOnRightOverDistant", 200.0f));
    EXPECT_FALSE(s.ask("isCameraOnLeftOverDistant", 0.0f));
    // The hero's statuses still ask about the hero.
    EXPECT_TRUE(s.ask("isLeft"));

    // Without a hero every hero status is false; the camera still answers.
    s.app.hero = nullptr;
    for (const char* name : {"isLeft", "isRight", "isFront", "isBack", "isTop", "isBottom"})
        EXPECT_FALSE(s.ask(name)) << name;
    for (const char* name : {"isLeftOverDistant", "isRightOverDistant", "isFrontOverDistant", "isBackOverDistant",
                             "isTopOverDistant", "isInDistant", "heroUnder", "heroInsight"})
        EXPECT_FALSE(s.ask(name, 1e9f)) << name;
    EXPECT_TRUE(s.ask("isCameraOnRight"));
    s.app.setObserver(nullptr);
}

TEST(EnemyCtrl, SensorVocabularyAndBadQuestions)
{
    Sensor s;
    const std::vector<std::string> want = {
        "name dirCtrl",
        "bool useLocalSRP true",
        "status isLeft",
        "status isRight",
        "status isFront",
        "status isBack",
        "status isTop",
        "status isBottom",
        "status isLeftOverDistant number",
        "status isRightOverDistant number",
        "status isFrontOverDistant number",
        "status isBackOverDistant number",
        "status isTopOverDistant number",
        "status isInDistant number",
        "status heroUnder number",
        "status heroInsight number",
        "status isCameraOnLeft",
        "status isCameraOnRight",
        "status isCameraOnFront",
        "status isCameraOnBack",
        "status isCameraOnTop",
        "status isCameraOnBottom",
        "status isCameraOnLeftOverDistant number",
        "status isCameraOnRightOverDistant number",
    };
    EXPECT_EQ(s.vocabulary(), want);

    EXPECT_EXIT(s.ask("isBottomOverDistant", 1.0f), ExitedWithCode(1), "Undefined status isBottomOverDistant");
    EXPECT_EXIT(s.ask("isLeftOverDistant"), ExitedWithCode(1), "isLeftOverDistant\\\" is asked without a number");
}
