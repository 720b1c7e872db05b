// The path controller base, through a small controller of its own: the
// "ctrl" vocabulary and its statuses (with and without a hero, a path finder
// or a map), the bounded turn toward a direction, the eased turn slowdown,
// floor following over a ground test or the map, the move tests, "rotate"
// and "restartPosition", the root-motion delta and the record.
#include "ai/pathCtrl.h"

#include "ai/enemyMap.h"
#include "ai/npcPath.h"
#include "ai/pathFinder.h"
#include "archiveBytes.h"
#include "core/Application.h"
#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "game/probeScene.h"
#include "script/Actor.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using testing::ExitedWithCode;

static bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

static bool operator==(const eQuat& a, const eQuat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

namespace {

// The base's services, open to the tests.
class TestCtrl : public ePathCtrl {
    E_TYPE(TestCtrl)
public:
    using ePathCtrl::calcRotation;
    using ePathCtrl::calcTurnSlowdown;
    using ePathCtrl::canEnter;
    using ePathCtrl::getDirVector;
    using ePathCtrl::getRelativeCtrlDelta;
    using ePathCtrl::setFloor;
};

class HeroApp : public eApplication {
public:
    eRef<Actor> hero;
    eNode* getHero() override { return hero; }
};

template <class T>
T* raw(const eRef<T>& r)
{
    return r;
}

eQuat yaw(int units)
{
    return eQuat(ePoint3(0, 0, 1), units, true);
}

int units(float degrees)
{
    return int(degrees * ePathCtrl::kUnitsPerDegree);
}

void place(Actor* a, const ePoint3& p, const eQuat& r = eQuat(0, 0, 0, 1))
{
    const eSRP srp(r, p, 1.0f);
    a->setLocalSRP(srp);
    a->setWorld(srp);
}

// A walk map of square cells from the origin, its box -100..100 in z (so a
// floor of height 0 lies at z 0), with a path finder bound to it and a
// controller begun on an actor standing in cell (0, 0). Rows from iy = 0:
// '.' cost 0, '#' a wall, a hex digit that cost (e is 14).
struct Court {
    eRef<eNPCMap> map{new eNPCMap};
    eRef<ePathFinder> finder{new ePathFinder};
    eRef<Actor> actor{new Actor("walker")};
    eRef<TestCtrl> ctrl{new TestCtrl};

    explicit Court(const std::vector<std::string>& rows = {"....", "....", "....", "...."}, float cell = 60.0f)
    {
        map->setName("court");
        map->width = int(rows[0].size());
        map->height = int(rows.size());
        map->cellSize = cell;
        map->cells.assign(size_t(map->width) * size_t(map->height), eNPCMapCell());
        map->box = eBox3(ePoint3(0, 0, -100), ePoint3(cell * float(map->width), cell * float(map->height), 100));
        for (int iy = 0; iy < map->height; ++iy)
            for (int ix = 0; ix < map->width; ++ix) {
                const char c = rows[size_t(iy)][size_t(ix)];
                map->getCell(ix, iy).setCost(c == '.' ? 0 : c == '#' ? 15 : std::stoi(std::string(1, c), nullptr, 16));
            }
        finder->setMap(map, false);
        ctrl->setName("ctrl");
        ctrl->begin(actor, nullptr);
        ctrl->pathFinder = finder;
        ctrl->useGravity = true;
        place(actor, ePoint3(cell / 2, cell / 2, 0));
        step(1.0f);
    }
    ~Court() { ctrl->end(actor, nullptr); }

    // An update of that frame step.
    void step(float s)
    {
        actor->lastStep = s;
        ctrl->update(actor);
    }
    int status(const char* name, float value)
    {
        eRef<eFloat> f(new eFloat(value));
        return ctrl->getStatus(name, f);
    }
    int status(const char* name) { return ctrl->getStatus(name, nullptr); }
    int send(const char* name, float value)
    {
        eRefMsg msg(name, new eFloat(value));
        return actor->send(ctrl, &msg);
    }
    // The actor's yaw read back from its world rotation, in units.
    int yawNow() const
    {
        const eQuat& q = actor->getWorldSRP().rotation;
        return int16_t(std::lround(2.0 * std::atan2(double(q.z), double(q.w)) * 32768.0 / M_PI));
    }
};

// The hero as a bare actor at p, facing by r.
struct Hero {
    HeroApp app;
    Hero(const ePoint3& p, const eQuat& r = eQuat(0, 0, 0, 1))
    {
        app.hero = new Actor("hero");
        place(app.hero, p, r);
    }
};

class Names : public eEnumMsg {
public:
    std::vector<std::string> names;
    void enumName(const char* n) override { names.push_back(std::string("name ") + n); }
    void enumStatus(const char* n, const eTypeInfo* t) override
    {
        names.push_back(std::string("status ") + n + (t ? " number" : ""));
    }
    void enumMsg(const char* n, const eTypeInfo* t) override
    {
        names.push_back(std::string("message ") + n + (t ? " number" : ""));
    }
    void enumAutoFProp3(const char* n, int key, float def) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "float %s %d %g", n, key, double(def));
        names.push_back(text);
    }
    void enumAutoBProp3(const char* n, int key, bool def) override
    {
        names.push_back("bool " + std::string(n) + " " + std::to_string(key) + (def ? " true" : " false"));
    }
};

} // namespace

E_REGISTER_CLASS(TestCtrl, 0x7e571020, ePathCtrl, &ePathCtrl::handler)

TEST(PathCtrl, RegisteredWithoutAFactory)
{
    EXPECT_EQ(ePathCtrl::_TypeInfo.uid, 0xf0010020u);
    EXPECT_EQ(eTypeInfo::getTypeInfoByName("ePathCtrl"), &ePathCtrl::_TypeInfo);
    EXPECT_EQ(ePathCtrl::newObject(), nullptr);
    TestCtrl c;
    EXPECT_STREQ(c.getGadgetName(), "ePathCtrl");
    EXPECT_STREQ(c.getGeneratorName(), "ePathCtrl");
    EXPECT_EQ(c.getMaxDeltaTime(), 30.0f);
    EXPECT_FALSE(c.useGravity);
    EXPECT_TRUE(c.onFloor);
}

TEST(PathCtrl, Vocabulary)
{
    Court court;
    Names names;
    EXPECT_EQ(court.actor->send(court.ctrl, &names), -1);
    const std::vector<std::string> want = {
        "name ctrl",
        "status straight",
        "status turningLeft",
        "status turningRight",
        "status ok",
        "status goalReached",
        "status goalOutOfRange",
        "status goalUnreachable",
        "status noGround",
        "status heroReachable",
        "status heroInside number",
        "status heroInsight number",
        "status meInsight number",
        "status heroAtHeight number",
        "status heroBelow number",
        "status canTraceHero",
        "status canTrace number",
        "float maxTurnAngle 1 32",
        "float turningSlowdown 2 0.9",
        "bool useGravity 3 true",
        "float zOffset 4 0",
        "float gravityFactor 5 100",
        "status isOnTheFloor",
        "status isHeroAtCellOfCostBelow number",
        "status canWalkLeft number",
        "status canWalkRight number",
        "message rotate number",
        "message restartPosition",
    };
    EXPECT_EQ(names.names, want);

    // Each property reaches its field.
    for (int key = ePathCtrl::MAX_TURN_ANGLE_KEY; key <= ePathCtrl::GRAVITY_FACTOR_KEY; ++key) {
        const GadgetMember* m = GadgetMembers::find(&TestCtrl::_TypeInfo, key);
        ASSERT_NE(m, nullptr) << key;
        GadgetMemberValue v;
        v.f = 7.5f;
        v.b = false;
        EXPECT_TRUE(m->set(court.ctrl, v));
    }
    EXPECT_EQ(court.ctrl->maxTurnAngle, 7.5f);
    EXPECT_EQ(court.ctrl->turningSlowdown, 7.5f);
    EXPECT_FALSE(court.ctrl->useGravity);
    EXPECT_EQ(court.ctrl->zOffset, 7.5f);
    EXPECT_EQ(court.ctrl->gravityFactor, 7.5f);
}

TEST(PathCtrlDeathTest, UnknownStatusesAndMissingNumbers)
{
    Court court;
    EXPECT_EXIT(court.status("flying"), ExitedWithCode(1), "Undefined status flying");
    EXPECT_EXIT(court.status("canTrace"), ExitedWithCode(1), "status \"canTrace\" is asked without a number");
}

TEST(PathCtrl, GoalAndTurnStatuses)
{
    Court court;
    const char* goals[] = {"ok", "goalReached", "goalOutOfRange", "goalUnreachable", "noGround"};
    for (int g = 0; g < 5; ++g) {
        court.ctrl->goalStatus = g;
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(court.status(goals[n]), n == g) << goals[n] << " with goal " << g;
    }
    const char* turns[] = {"straight", "turningRight", "turningLeft"};
    for (int t = 0; t < 3; ++t) {
        court.ctrl->turnState = t;
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(court.status(turns[n]), n == t) << turns[n] << " with turn " << t;
    }
    court.ctrl->onFloor = false;
    EXPECT_FALSE(court.status("isOnTheFloor"));
}

// Facing 179 degrees (yaw 91) and the hero at -179 degrees: 358 apart, which
// lies within 10 of the seam.
TEST(PathCtrl, SightAcrossTheSeam)
{
    Court court({"........", "........", "........", "........"});
    place(court.actor, ePoint3(240, 120, 0), yaw(units(91.0f)));
    const float a = -179.0f * float(M_PI) / 180.0f;
    Hero hero(ePoint3(240 + 100 * std::cos(a), 120 + 100 * std::sin(a), 0));
    EXPECT_TRUE(court.status("heroInsight", 10.0f));
    EXPECT_FALSE(court.status("heroInsight", 1.0f));
    // From the hero, facing -90 degrees, the actor lies at 1: 91 apart;
    // facing 179, 178 apart.
    EXPECT_FALSE(court.status("meInsight", 10.0f));
    place(hero.app.hero, hero.app.hero->getLocalSRP().position, yaw(units(91.0f)));
    EXPECT_TRUE(court.status("meInsight", 180.0f));
    EXPECT_FALSE(court.status("meInsight", 170.0f));
}

TEST(PathCtrl, HeroDistances)
{
    Court court;
    place(court.actor, ePoint3(30, 30, 10));
    Hero hero(ePoint3(30, 90, 40));
    struct Case {
        const char* name;
        float value;
        bool want;
    } cases[] = {
        {"heroInside", 67.1f, true}, // 60 across, 30 up: 67.08
        {"heroInside", 67.0f, false},
        {"heroAtHeight", 30.0f, false},   // 30 apart: not less than 30
        {"heroAtHeight", 30.5f, true},
        {"heroBelow", 30.0f, false},      // the hero is 30 above
        {"heroBelow", 31.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(court.status(c.name, c.value), c.want) << c.name << " " << c.value;
}

TEST(PathCtrl, HeroOnTheMap)
{
    // The hero's cell: (1, 1) a wall next to open cells, (4, 4) a wall
    // among walls and the grid's edge, (1, 3) cost 5.
    Court court({"....##", ".#..##", "....##", ".5.###", "...###"});
    struct Case {
        ePoint3 hero;
        bool reachable;
        bool costBelow6, costBelow5;
    } cases[] = {
        {ePoint3(90, 90, 0), true, false, false},
        {ePoint3(270, 270, 0), false, false, false},
        {ePoint3(90, 210, 0), true, true, false},
        {ePoint3(30, 30, 0), true, true, true},
        {ePoint3(-10, 30, 0), false, false, false}, // off the map
    };
    for (const Case& c : cases) {
        Hero hero(c.hero);
        SCOPED_TRACE(testing::Message() << c.hero.x << ", " << c.hero.y);
        EXPECT_EQ(court.status("heroReachable"), c.reachable);
        EXPECT_EQ(court.status("isHeroAtCellOfCostBelow", 6.0f), c.costBelow6);
        EXPECT_EQ(court.status("isHeroAtCellOfCostBelow", 5.0f), c.costBelow5);
    }
}

TEST(PathCtrl, TracesAlongTheActorsAxes)
{
    // The actor in cell (2, 2) facing -y, so its left is +x, where a cell
    // of cost 14 lies.
    Court court({".....", ".....", "...e.", ".....", "....."});
    place(court.actor, ePoint3(150, 150, 0));
    EXPECT_TRUE(court.status("canWalkLeft", 60.0f));
    EXPECT_TRUE(court.status("canWalkRight", 60.0f));
    EXPECT_TRUE(court.status("canTrace", 120.0f));
    court.map->getCell(2, 0).setCost(15);
    EXPECT_FALSE(court.status("canTrace", 120.0f));
    EXPECT_TRUE(court.status("canTrace", 50.0f));
    court.map->getCell(2, 0).setCost(0);
    // Turned half a circle: the same cell lies to the right, and blocks.
    place(court.actor, ePoint3(150, 150, 0), yaw(32768));
    EXPECT_FALSE(court.status("canWalkRight", 60.0f));
    EXPECT_TRUE(court.status("canWalkLeft", 60.0f));

    Hero hero(ePoint3(150, 30, 0));
    EXPECT_TRUE(court.status("canTraceHero"));
    court.map->getCell(2, 1).setCost(15);
    EXPECT_FALSE(court.status("canTraceHero"));
}

// Without a hero every hero status is false; without a path finder or a map
// so is every map status.
TEST(PathCtrl, NoHeroNoFinderNoMap)
{
    const char* heroStatuses[] = {"heroReachable", "heroInside", "heroInsight", "meInsight", "heroAtHeight",
                                  "heroBelow",     "canTraceHero", "isHeroAtCellOfCostBelow"};
    const char* mapStatuses[] = {"heroReachable", "isHeroAtCellOfCostBelow", "canTraceHero",
                                 "canTrace",      "canWalkLeft",             "canWalkRight"};
    {
        Court court;
        HeroApp noHero;
        for (const char* n : heroStatuses)
            EXPECT_FALSE(court.status(n, 1e6f)) << n;
    }
    for (bool finder : {false, true}) {
        Court court;
        Hero hero(ePoint3(30, 30, 0));
        if (finder)
            court.finder->setMap(nullptr, false);
        else
            court.ctrl->pathFinder = nullptr;
        testing::internal::CaptureStdout();
        for (const char* n : mapStatuses)
            EXPECT_FALSE(court.status(n, 1e6f)) << n << (finder ? " without a map" : " without a path finder");
        ePoint3 d(10, 0, 0);
        EXPECT_FALSE(court.ctrl->canEnter(ePoint3(30, 30, 0)));
        EXPECT_FALSE(court.ctrl->canEnter(ePoint3(30, 30, 0), d));
        testing::internal::GetCapturedStdout();
    }
}

TEST(PathCtrl, TurnTowardADirection)
{
    // Directions whose bearing is exactly k (364 units, 2 degrees at step 1)
    // or one unit more, either way.
    auto bearing = [](float u) {
        const float a = (u + 0.5f * (u < 0 ? -1.0f : 1.0f)) / ePathCtrl::kUnitsPerRadian;
        return ePoint3(std::sin(a), std::cos(a), 0);
    };
    struct Case {
        const char* what;
        eQuat from;
        ePoint3 d;
        float maxTurn, step;
        int yaw;  // after the turn, in units
        int turn; // 0 straight, 1 right, 2 left
    } cases[] = {
        {"exactly k stays straight", eQuat(0, 0, 0, 1), bearing(364), 32, 1, 364, 0},
        {"k + 1 turns left", eQuat(0, 0, 0, 1), bearing(365), 32, 1, 365, 2},
        {"-k stays straight", eQuat(0, 0, 0, 1), bearing(-364), 32, 1, -364, 0},
        {"-k - 1 turns right", eQuat(0, 0, 0, 1), bearing(-365), 32, 1, -365, 1},
        // From 150 degrees toward -90: 120 the short way, left across 180,
        // capped at 5825 units.
        {"left across the seam", yaw(27306), ePoint3(-1, 0, 0), 32, 1, 27306 + 5825 - 65536, 2},
        {"right across the seam", yaw(-27306), ePoint3(1, 0, 0), 32, 1, -27306 - 5825 + 65536, 1},
        {"half a step halves the cap", eQuat(0, 0, 0, 1), ePoint3(1, 0, 0), 32, 0.5f, 2912, 2},
        {"within the cap it arrives", yaw(16000), ePoint3(1, 0, 0), 32, 1, 16384, 2},
        // Pitch and roll go; the yaw (0) stays.
        // A pitch of 30 degrees reads back as a yaw of 30 (5460 units),
        // which turns right to 0.
        {"pitch dropped", eQuat(0.2588190f, 0, 0, 0.9659258f), ePoint3(0, 1, 0), 32, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Court court;
        place(court.actor, ePoint3(30, 30, 0), c.from);
        court.ctrl->maxTurnAngle = c.maxTurn;
        court.step(c.step);
        court.ctrl->turnState = 99;
        court.ctrl->calcRotation(c.d);
        EXPECT_EQ(court.ctrl->turnState, c.turn);
        // The local rotation takes the new yaw; copy it to the world's as the
        // scene's update would.
        const eQuat r = court.actor->getLocalSRP().rotation;
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.y, 0.0f);
        place(court.actor, ePoint3(30, 30, 0), r);
        EXPECT_NEAR(court.yawNow(), c.yaw, 4); // the read-back yaw loses its low bits
    }
}

TEST(PathCtrl, TurnSlowdownEases)
{
    struct Case {
        const char* what;
        float from, target, floor, step;
        std::vector<float> want;
    } cases[] = {
        {"down to the floor", 1.0f, 0.5f, 0.9f, 1, {0.96f, 0.92f, 0.9f, 0.9f}},
        {"up, passing the target", 0.9f, 0.94f, 0.9f, 1, {0.925f, 0.95f, 0.91f, 0.935f}},
        {"never above 1", 0.99f, 2.0f, 0.5f, 1, {1.0f, 1.0f}},
        {"by the step", 1.0f, 0.0f, 0.5f, 2, {0.92f, 0.84f}},
        {"equal: unchanged", 0.93f, 0.93f, 0.9f, 1, {0.93f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Court court;
        court.step(c.step);
        court.ctrl->turnSlowdown = c.from;
        court.ctrl->turningSlowdown = c.floor;
        for (float w : c.want) {
            const float got = court.ctrl->calcTurnSlowdown(c.target);
            EXPECT_FLOAT_EQ(got, w);
            EXPECT_EQ(court.ctrl->turnSlowdown, got);
        }
    }
}

// A ground test over a square floor at z -20 (x and y -50..50), hung in a
// test scene, given to the path finder.
struct GroundedCourt : Court {
    eRef<TestScene> scene{new TestScene};
    GroundedCourt() : Court({"..", ".."}, 60.0f)
    {
        scene->setNoCollisionFlags(0);
        probescene::boxAround(probescene::floorAt(scene, -20, nullptr, 50));
        auto* gt = new eGroundTest("npc ground test", 2, 20);
        scene->attachChild(gt, -1);
        gt->init();
        finder->groundTest = gt;
    }
};

TEST(PathCtrl, FloorUnderAGroundTest)
{
    // p, the probe base, the offset, the fall speed before; what follows.
    struct Case {
        const char* what;
        ePoint3 p;
        float base, offset, speedBefore;
        float z, speedAfter;
        bool onFloor;
    } cases[] = {
        {"below the floor: lifted at once", ePoint3(10, 10, -40), -40, 5, 30, -15, 0, true},
        {"above: falls by the old speed", ePoint3(10, 10, 100), 100, 0, 30, 70, 130, false},
        {"reaching it: lands", ePoint3(10, 10, 0), 0, 0, 30, -20, 0, true},
        {"over a gap: keeps the height", ePoint3(80, 80, 100), 100, 0, 30, 100, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroundedCourt court;
        court.ctrl->fallSpeed = c.speedBefore;
        court.ctrl->setFloor(c.p, c.base, c.offset);
        const ePoint3& at = court.actor->getLocalSRP().position;
        EXPECT_EQ(at.x, c.p.x);
        EXPECT_EQ(at.y, c.p.y);
        EXPECT_FLOAT_EQ(at.z, c.z);
        EXPECT_FLOAT_EQ(court.ctrl->fallSpeed, c.speedAfter);
        EXPECT_EQ(court.ctrl->onFloor, c.onFloor);
    }
}

TEST(PathCtrl, FloorFromTheMap)
{
    // Cell (0, 0) stores height 40 (20 units of 2 above the middle, 0);
    // cell (1, 0) is a wall.
    Court court({".#", ".."});
    court.map->getCell(0, 0).floorHeight = 20;

    // Below the floor eased from base 10 less offset 2 toward 40
    // (0.9 x 8 + 0.1 x 40 = 11.2): lifted to it plus the offset.
    court.ctrl->setFloor(ePoint3(30, 30, 0), 10, 2);
    EXPECT_FLOAT_EQ(court.actor->getLocalSRP().position.z, 13.2f);
    EXPECT_TRUE(court.ctrl->onFloor);

    // A wall cell finds no floor: the height given stays.
    court.ctrl->setFloor(ePoint3(90, 30, 77), 10, 2);
    EXPECT_EQ(court.actor->getLocalSRP().position, ePoint3(90, 30, 77));

    // Off the map the actor does not move at all.
    court.ctrl->setFloor(ePoint3(-30, 30, 5), 10, 2);
    EXPECT_EQ(court.actor->getLocalSRP().position, ePoint3(90, 30, 77));

    // Without gravity the height is the actor's own, wherever p is.
    court.ctrl->useGravity = false;
    court.ctrl->setFloor(ePoint3(-30, 30, 5), 10, 2);
    EXPECT_EQ(court.actor->getLocalSRP().position, ePoint3(-30, 30, 77));
}

TEST(PathCtrl, EnteringAStateRestartsTheWalk)
{
    GroundedCourt court;
    court.ctrl->setFloor(ePoint3(10, 10, 100), 100, 0);
    court.ctrl->setFloor(ePoint3(10, 10, 100), 100, 0);
    ASSERT_FALSE(court.ctrl->onFloor);
    ASSERT_GT(court.ctrl->fallSpeed, 0.0f);
    court.ctrl->goalStatus = ePathCtrl::GOAL_REACHED;
    court.ctrl->turnState = ePathCtrl::TURN_LEFT;
    court.ctrl->turnSlowdown = 0.9f;
    court.ctrl->path = new eNPCPath;
    court.ctrl->nextPath = new eNPCPath;
    eRef<State> walk(new State("Walk", nullptr));
    court.ctrl->enter(walk);
    EXPECT_EQ(court.ctrl->state.get(), static_cast<State*>(walk));
    EXPECT_EQ(court.ctrl->goalStatus, 0);
    EXPECT_EQ(court.ctrl->turnState, 0);
    EXPECT_EQ(court.ctrl->turnSlowdown, 1.0f);
    EXPECT_EQ(raw(court.ctrl->path), nullptr);
    EXPECT_EQ(raw(court.ctrl->nextPath), nullptr);
    EXPECT_EQ(court.ctrl->fallSpeed, 0.0f);
    EXPECT_FALSE(court.ctrl->onFloor);
    // The fall starts again from rest.
    court.ctrl->setFloor(ePoint3(10, 10, 100), 100, 0);
    EXPECT_EQ(court.actor->getLocalSRP().position.z, 100.0f);
    court.ctrl->end(court.actor, nullptr);
    EXPECT_EQ(raw(court.ctrl->pathFinder), nullptr);
    EXPECT_EQ(court.ctrl->actor.get(), static_cast<Actor*>(court.actor));
}

TEST(PathCtrl, MoveTestsSampleEvery24)
{
    // Cells of 12 from the start cell 0 along +x: a move of 23 tests only
    // its end (cell 2), one of 48 the points 24 (cell 2) and 48 (cell 4).
    struct Case {
        int wall;
        float length;
        bool want;
    } cases[] = {
        {-1, 23, true}, {1, 23, true}, {2, 23, false}, {0, 23, true}, {-1, 48, true}, {2, 48, false},
        {3, 48, true},  {4, 48, false}, {0, 48, true}, {1, 48, true}, {6, 48, true}, {5, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wall " << c.wall << ", length " << c.length);
        Court court({"........"}, 12.0f);
        if (c.wall >= 0)
            court.map->getCell(c.wall, 0).setCost(15);
        ePoint3 d(c.length, 0, 0);
        EXPECT_EQ(court.ctrl->canEnter(ePoint3(6, 6, 0), d), c.want);
        EXPECT_EQ(d, ePoint3(c.length, 0, 0));
    }
    Court court({"........"}, 12.0f);
    ePoint3 off(200, 0, 0), nan(NAN, 0, 0);
    EXPECT_FALSE(court.ctrl->canEnter(ePoint3(6, 6, 0), off));
    EXPECT_FALSE(court.ctrl->canEnter(ePoint3(6, 6, 0), nan));
    EXPECT_TRUE(court.ctrl->canEnter(ePoint3(95, 6, 0)));
    EXPECT_FALSE(court.ctrl->canEnter(ePoint3(97, 6, 0)));
}

TEST(PathCtrl, RotateAndRestartPosition)
{
    Court court;
    auto rotated = [&](float degrees) {
        place(court.actor, ePoint3(30, 30, 0), yaw(1000));
        EXPECT_EQ(court.send("rotate", degrees), -1);
        EXPECT_EQ(court.actor->getWorldSRP().rotation, court.actor->getLocalSRP().rotation);
        return court.actor->getLocalSRP().rotation;
    };
    const eQuat start = yaw(1000);
    EXPECT_EQ(rotated(-90.0f), rotated(270.0f));
    EXPECT_EQ(rotated(0.0f), start);
    EXPECT_EQ(rotated(360.0f), start);
    const eQuat quarter = rotated(90.0f);
    EXPECT_NEAR(quarter.z, std::sin((1000 + 16384) * M_PI / 65536), 1e-5);
    // No number: nothing turns, and the message goes on.
    place(court.actor, ePoint3(30, 30, 0), start);
    eMsg bare("rotate");
    EXPECT_EQ(court.actor->send(court.ctrl, &bare), -1);
    EXPECT_EQ(court.actor->getLocalSRP().rotation, start);

    court.actor->setInitialSRP(eSRP(yaw(5000), ePoint3(1, 2, 3), 2.0f));
    court.actor->setLocalSRP(eSRP(yaw(9), ePoint3(7, 8, 9), 3.0f));
    eMsg restart("restartPosition");
    EXPECT_EQ(court.actor->send(court.ctrl, &restart), -1);
    EXPECT_EQ(court.actor->getLocalSRP(), eSRP(yaw(5000), ePoint3(1, 2, 3), 3.0f));
}

TEST(PathCtrl, DirectionAndRootMotion)
{
    Court court;
    place(court.actor, ePoint3(30, 30, 0), yaw(16384));
    const ePoint3 d = court.ctrl->getDirVector();
    EXPECT_NEAR(d.x, -1.0f, 1e-6);
    EXPECT_NEAR(d.y, 0.0f, 1e-6);

    const eSRP none(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    const eSRP motion(yaw(100), ePoint3(0, -4, 0), 1.0f);
    EXPECT_EQ(court.ctrl->getRelativeCtrlDelta(), none);
    court.actor->ctrl = new ConstSRPCtrl(motion);
    court.actor->flags &= ~PIVOT_CTRL_MOTION;
    EXPECT_EQ(court.ctrl->getRelativeCtrlDelta(), none);
    court.actor->flags |= PIVOT_CTRL_MOTION;
    EXPECT_EQ(court.ctrl->getRelativeCtrlDelta(), motion);
}

TEST(PathCtrlRecord, RoundTrip)
{
    eRef<TestCtrl> c(new TestCtrl);
    eRef<Actor> a(new Actor("walker"));
    eRef<State> s(new State("Walk", nullptr));
    c->setName("ctrl");
    c->pathFinder = new ePathFinder;
    c->goalStatus = 3;
    c->turnState = 2;
    c->turnSlowdown = 0.95f;
    c->path = new eNPCPath;
    c->state = s;
    c->actor = a;
    c->maxTurnAngle = 12.5f;
    c->turningSlowdown = 0.7f;
    c->frameStep = 1.5f;
    c->useGravity = true;
    c->zOffset = 4;
    c->fallSpeed = 9;
    c->gravityFactor = 50;
    c->onFloor = false;
    const fixture::Bytes bytes = saveBytes(c);
    eRef<TestCtrl> back = loadAs<TestCtrl>(bytes);
    ASSERT_NE(raw(back), nullptr);
    EXPECT_EQ(back->getName(), eString("ctrl"));
    ASSERT_NE(raw(back->pathFinder), nullptr);
    EXPECT_EQ(back->goalStatus, 3);
    EXPECT_EQ(back->turnState, 2);
    EXPECT_EQ(back->turnSlowdown, 0.95f);
    EXPECT_NE(raw(back->path), nullptr);
    EXPECT_EQ(raw(back->nextPath), nullptr);
    // In a level the scene owns the actor and the script its states; here
    // the test does.
    const eRef<State> ownedState(back->state.get());
    const eRef<Actor> ownedActor(back->actor.get());
    ASSERT_NE(back->state.get(), nullptr);
    EXPECT_EQ(back->state->getName(), eString("Walk"));
    ASSERT_NE(back->actor.get(), nullptr);
    EXPECT_EQ(back->actor->getName(), eString("walker"));
    EXPECT_EQ(back->maxTurnAngle, 12.5f);
    EXPECT_EQ(back->turningSlowdown, 0.7f);
    EXPECT_EQ(back->frameStep, 1.5f);
    EXPECT_TRUE(back->useGravity);
    // Not in the record: as constructed.
    EXPECT_EQ(back->zOffset, 0.0f);
    EXPECT_EQ(back->fallSpeed, 0.0f);
    EXPECT_TRUE(back->onFloor);
}

TEST(PathCtrlRecordDeathTest, TheActorMustBeAnActor)
{
    eRef<TestCtrl> c(new TestCtrl);
    eRef<Actor> a(new Actor("walker"));
    c->actor = a;
    fixture::Bytes bytes = saveBytes(c);
    const std::vector<size_t> at = wordsAt(bytes, Actor_ClassID);
    ASSERT_EQ(at.size(), 1u);
    fixture::set32(bytes, at[0], eGroup_ClassID);
    EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), "Actor");
}

// A controller kept past its actor (a shared gadget, a record) never reaches
// the dead actor: the services do nothing and the statuses are false.
TEST(PathCtrl, OutlivingItsActor)
{
    Court court;
    Hero hero(ePoint3(30, 30, 0));
    eRef<TestCtrl> ctrl = court.ctrl;
    ctrl->end(court.actor, nullptr);
    court.actor = nullptr;
    EXPECT_EQ(ctrl->actor.get(), nullptr);
    ctrl->calcRotation(ePoint3(1, 0, 0));
    ctrl->setFloor(ePoint3(30, 30, 0), 0, 0);
    EXPECT_EQ(ctrl->getDirVector(), ePoint3(0, -1, 0));
    EXPECT_EQ(ctrl->getRelativeCtrlDelta(), eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f));
    EXPECT_FALSE(court.status("heroInside", 1e6f));
    eRefMsg rotate("rotate", new eFloat(90));
    EXPECT_EQ(ctrl->vhandler(&rotate), -1);
}
