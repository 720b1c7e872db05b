// The ground movers: the follower's aim (inertia and force field), its turn
// step widened by the speed factor, which falls in hard turns, rises going
// straight and survives a new activation, its refused moves that still turn,
// "setTarget" and the hero at enter, and a followed node that dies; the
// strafer's clearance in quarters tested 64 beyond each quarter point, its
// frame-window and root-motion slides, its side statuses and "setRotation";
// the bee's dash spread over its animation, capped, turned, blocked, over a
// track of no length, and without a hero.
#include "ai/BeeAttack.h"
#include "ai/StrafeCtrl.h"
#include "ai/followWPF.h"
#include "moverYard.h"
#include "scene/Animate.h"
#include "script/Anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace mover;
using testing::ExitedWithCode;

namespace {

bool same(const eQuat& a, const eQuat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A 9 x 9 field of free cells of 60; the actor at its centre facing -y.
const std::vector<std::string> kOpen(9, ".........");
const ePoint3 kCentre(270, 270, 0);

} // namespace

// ---- eFollowWPF

TEST(MoverFollow, AimBlendsTheTargetPushedOffTheWalls)
{
    // Walls all round: the force field at the actor is not zero.
    const std::vector<std::string> walled = {"#####", "#...#", "#...#", "#...#", "#####"};
    struct Case {
        float inertia, frameStep;
    } cases[] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inertia " << c.inertia << ", step " << c.frameStep);
        Ground<eFollowWPF> g(walled, ePoint3(90, 90, 0));
        const ePoint3 h(200, 170, 0);
        g.hero(h);
        g.start();
        EXPECT_EQ(g.ctrl->aimPoint.x, h.x) << "the hero's position at enter";
        g.ctrl->inertia = c.inertia;
        const ePoint3 f = g.m.map->getForceFieldVector(g.actor->getWorldSRP().position, 2, true);
        ASSERT_NE(f.length(), 0.0f);
        g.step(c.frameStep);
        // The blend is one per update, whatever its step.
        const float x = (h.x - 64.0f * f.x) * c.inertia + h.x * (1.0f - c.inertia);
        const float y = (h.y - 64.0f * f.y) * c.inertia + h.y * (1.0f - c.inertia);
        EXPECT_EQ(g.ctrl->aimPoint.x, x);
        EXPECT_EQ(g.ctrl->aimPoint.y, y);
    }
}

TEST(MoverFollow, TurnStepWidensAsTheSpeedFactorFalls)
{
    // The hero almost straight behind: every update turns by the largest step.
    struct Case {
        float speedFactor;
        int turn;
        float factorAfter;
    } cases[] = {
        {1.0f, -5825, 0.95f},
        {0.9f, -6407, 0.9f}, // int(5825 x 1.1); the factor is kept at "turningSlowdown"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedFactor);
        Ground<eFollowWPF> g(kOpen, kCentre);
        g.hero(kCentre + ePoint3(30, 300, 0));
        g.start();
        g.ctrl->speedFactor = c.speedFactor;
        g.step();
        EXPECT_TRUE(same(g.rotation(), ePathCtrl::yawQuat(c.turn)));
        EXPECT_FLOAT_EQ(g.ctrl->speedFactor, c.factorAfter);
    }
}

TEST(MoverFollow, SpeedFactorRisesStraightAndOutlivesTheActivation)
{
    Ground<eFollowWPF> g(kOpen, kCentre);
    g.hero(kCentre + ePoint3(0, -200, 0));
    g.start();
    g.rootMotion(ePoint3(0, -10, 0));
    g.ctrl->speedFactor = 0.9f;
    g.step();
    EXPECT_FLOAT_EQ(g.ctrl->speedFactor, 0.95f);
    // The walk is the root motion's length times the factor.
    EXPECT_FLOAT_EQ(g.at().y, kCentre.y - 9.5f);
    g.ctrl->enter(nullptr);
    EXPECT_FLOAT_EQ(g.ctrl->speedFactor, 0.95f);
    g.step(2.0f);
    EXPECT_FLOAT_EQ(g.ctrl->speedFactor, 1.0f);
}

TEST(MoverFollow, RefusedMoveStillTurnsAndRaisesCollide)
{
    // Row 0 is a wall; the actor in cell (1, 1) faces it, the hero beyond it
    // a little to the left.
    struct Case {
        const char* what;
        bool useCollisions;
        float pace;
        bool moved, collide;
    } cases[] = {
        {"into the wall", true, 60, false, true},
        {"into the wall, tests off", false, 60, true, false},
        {"no root motion", true, 0, false, false},
        {"short of the wall", true, 20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ground<eFollowWPF> g({"#####", ".....", "....."}, ePoint3(90, 90, 0));
        g.hero(ePoint3(150, -300, 0));
        g.start();
        g.ctrl->useCollisions = c.useCollisions;
        g.rootMotion(ePoint3(0, -c.pace, 0));
        g.step();
        EXPECT_FALSE(same(g.rotation(), eQuat(0, 0, 0, 1))) << "turned toward the hero";
        EXPECT_EQ(g.at().x != 90 || g.at().y != 90, c.moved);
        EXPECT_EQ(g.ctrl->getStatus(eString("collide"), nullptr) != 0, c.collide);
    }
}

TEST(MoverFollow, SetTargetUntilTheNextEnterAndNoDanglingTarget)
{
    Ground<eFollowWPF> g(kOpen, kCentre);
    g.start();
    // No hero at enter: no target, and the update leaves the actor alone.
    g.rootMotion(ePoint3(0, -10, 0));
    g.step();
    EXPECT_EQ(g.at().y, kCentre.y);

    eTransform* hero = g.hero(ePoint3(100, 100, 0));
    g.ctrl->enter(nullptr);
    EXPECT_EQ(g.ctrl->target.get(), hero);

    eRef<eTransform> node(new eTransform(eString("bait"), nullptr));
    yard::place(node, ePoint3(400, 300, 0));
    EXPECT_EQ(g.send("setTarget", node), 1);
    EXPECT_EQ(g.ctrl->target.get(), static_cast<eTransform*>(node));
    EXPECT_EQ(g.ctrl->aimPoint.x, 400);
    EXPECT_EQ(g.ctrl->aimPoint.y, 300);

    // Something that is not a node is not followed.
    eRef<eFloat> number(new eFloat(3.0f));
    g.send("setTarget", number);
    EXPECT_EQ(g.ctrl->target.get(), static_cast<eTransform*>(node));

    g.ctrl->enter(nullptr);
    EXPECT_EQ(g.ctrl->target.get(), hero) << "the hero again at enter";

    // A followed node that dies stops the follower where it stands.
    g.send("setTarget", node);
    node = nullptr;
    EXPECT_EQ(g.ctrl->target.get(), nullptr);
    const ePoint3 before = g.at();
    g.step();
    EXPECT_EQ(g.at().x, before.x);
    EXPECT_EQ(g.at().y, before.y);
}

// ---- eStrafeCtrl

namespace {

// A strip of cells of 10, 40 long; the actor facing -y, its left +x.
struct StrafeField {
    Ground<eStrafeCtrl> g;
    // A wall begins `wall` units to the actor's left (or ends that far to its
    // right); 0 for none.
    StrafeField(float maxDistant, int wall, const ePoint3& at = ePoint3(100, 15, 0))
        : g(wall == 0      ? rowsWithWall(40, 3, 0, 0)
            : maxDistant > 0 ? rowsWithWall(40, 3, (int(at.x) + wall) / 10, 40)
                             : rowsWithWall(40, 3, 0, (int(at.x) - wall) / 10),
            at, 10.0f)
    {
        g.ctrl->maxDistant = maxDistant;
    }
};

} // namespace

TEST(MoverStrafe, ClearanceInQuartersEachTested64Beyond)
{
    // The tested ends lie 114, 164, 214 and 264 units to the side (sampled at
    // half a cell, so a wall a few units beyond an end stays clear).
    struct Case {
        float maxDistant;
        int wall;
        float free;
    } cases[] = {
        {200, 0, 1.0f},    {200, 110, 0.0f},   {200, 120, 0.25f}, {200, 170, 0.5f},
        {200, 180, 0.5f},  {200, 220, 0.75f},  {200, 260, 0.75f}, {200, 270, 1.0f},
        {-200, 110, 0.0f}, {-200, 180, 0.5f},  {-200, 270, 1.0f}, {0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "maxDistant " << c.maxDistant << ", wall at " << c.wall);
        StrafeField f(c.maxDistant, c.wall, ePoint3(c.maxDistant < 0 ? 300 : 100, 15, 0));
        f.g.start();
        EXPECT_EQ(f.g.ctrl->freeFraction, c.free);
    }
}

TEST(MoverStrafe, FrameWindowSlidesEvenlyAsFarAsIsClear)
{
    struct Case {
        float maxDistant;
        int wall;
        float start, end;
        float perFrame;
    } cases[] = {
        {100, 0, 10, 20, 10},  // ten frames of 10
        {200, 180, 10, 20, 10}, // half clear: 100 in all
        {-100, 0, 10, 20, -10},
        {100, 0, 15, 15, 0}, // an empty window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "maxDistant " << c.maxDistant << ", wall at " << c.wall);
        StrafeField f(c.maxDistant, c.wall, ePoint3(c.maxDistant < 0 ? 300 : 100, 15, 0));
        f.g.ctrl->startFrame = c.start;
        f.g.ctrl->endFrame = c.end;
        f.g.actor->addTrack(new eTrack(eString("side"), 0, 30, LOOP_REPEAT));
        f.g.actor->play(0, 0.0f, 0.0f);
        f.g.start();
        EXPECT_NE(f.g.actor->flags & PIVOT_CTRL_APPLIED, 0u) << "the pivot places the actor";
        // Frames past the track's end wrap into it.
        for (int frame = 0; frame <= 45; ++frame) {
            SCOPED_TRACE(frame);
            f.g.actor->headState()->time = float(frame);
            const float x = f.g.at().x;
            f.g.step();
            const int inTrack = frame % 30;
            const bool inWindow = c.start < float(inTrack) && float(inTrack) <= c.end;
            EXPECT_FLOAT_EQ(f.g.at().x - x, inWindow ? c.perFrame : 0.0f);
            EXPECT_EQ(f.g.at().y, 15);
        }
    }
}

TEST(MoverStrafe, RootMotionSlidesByItsLengthWhateverItsDirection)
{
    // Three quarters clear; the root motion steps 3 units to the right.
    for (float maxDistant : {200.0f, -200.0f}) {
        SCOPED_TRACE(maxDistant);
        StrafeField f(maxDistant, 220, ePoint3(maxDistant < 0 ? 300 : 100, 15, 0));
        f.g.ctrl->useDummy = true;
        f.g.rootMotion(ePoint3(-3, 0, 0));
        f.g.start();
        EXPECT_EQ(f.g.actor->flags & PIVOT_CTRL_APPLIED, 0u) << "the controller places the actor";
        ASSERT_EQ(f.g.ctrl->freeFraction, 0.75f);
        const float x = f.g.at().x;
        f.g.step();
        EXPECT_FLOAT_EQ(f.g.at().x - x, maxDistant > 0 ? 2.25f : -2.25f);
        EXPECT_EQ(f.g.at().y, 15);
    }
}

TEST(MoverStrafe, SideStatusesIgnoreMaxDistant)
{
    // A wall 50 units to the left.
    for (float maxDistant : {200.0f, -200.0f, 0.0f}) {
        SCOPED_TRACE(maxDistant);
        Ground<eStrafeCtrl> g(rowsWithWall(40, 3, 15, 40), ePoint3(100, 15, 0), 10.0f);
        g.ctrl->maxDistant = maxDistant;
        g.start();
        auto can = [&](const char* side, float d) {
            eRef<eFloat> distance(new eFloat(d));
            return g.ctrl->getStatus(eString(side), distance) != 0;
        };
        EXPECT_TRUE(can("canStrifeL", 40));
        EXPECT_FALSE(can("canStrifeL", 80));
        EXPECT_TRUE(can("canStrifeR", 80));
    }
    EXPECT_EQ(sign(-0.5f), -1.0f);
    EXPECT_EQ(sign(0.0f), 1.0f);
    EXPECT_EQ(sign(2.0f), 1.0f);
}

TEST(MoverStrafe, SetRotationTurnsTheSidesUnlessTheActorsOwnIsTaken)
{
    for (bool useRotAtEnter : {false, true}) {
        SCOPED_TRACE(useRotAtEnter ? "useRotAtEnter" : "strafe rotation kept");
        Ground<eStrafeCtrl> g(kOpen, kCentre);
        g.ctrl->useRotAtEnter = useRotAtEnter;
        g.start();
        EXPECT_NEAR(g.ctrl->leftDirection().x, 1.0f, 1e-6f) << "from the initial placement";
        // A node turned a quarter: its left is -y.
        eRef<eTransform> node(new eTransform(eString("wall"), nullptr));
        yard::place(node, ePoint3(0, 0, 0), yard::yaw(16384));
        g.send("setRotation", node);
        eRef<eFloat> number(new eFloat(1.0f));
        g.send("setRotation", number);
        EXPECT_NEAR(g.ctrl->leftDirection().y, -1.0f, 1e-6f);
        g.ctrl->enter(nullptr);
        EXPECT_NEAR(g.ctrl->leftDirection().y, useRotAtEnter ? 0.0f : -1.0f, 1e-6f);
    }
}

// ---- eBeeAttack

namespace {

// A bee made from script text, its state "Dash" playing the track "dash"
// when the actor has one, on a field of 40 x 40 cells of 60.
struct BeeField {
    yard::HeroApp app;
    AsciiMap m;
    eRef<Actor> bee;
    eBeeAttack* ctrl = nullptr;

    BeeField(const ePoint3* hero, const std::string& lines, float trackLength,
             const std::vector<std::string>& rows = std::vector<std::string>(40, std::string(40, '.')))
        : m(makeMap(rows))
    {
        if (hero) {
            app.hero = new Actor("hero");
            yard::place(app.hero, *hero);
        }
        bee = Actor::load(("?actor bee\n{\n    default state Dash (\"dash\")\n    {\n"
                           "        gadget ePathFinder pf\n"
                           "        gadget eBeeAttack ctrl\n" +
                           lines + "    }\n}\n")
                              .c_str());
        if (!bee)
            return;
        if (trackLength > 0)
            bee->addTrack(new eTrack(eString("dash"), 0, trackLength, LOOP_SINGLE));
        m.map->attachChild(bee, -1);
        yard::place(bee, ePoint3(600, 1200, 0));
        // Restart puts the actor back at its initial placement.
        bee->setInitialSRP(bee->getLocalSRP());
        bee->resume();
        bee->begin();
        bee->restart(bee->getAnimate());
        ctrl = static_cast<eBeeAttack*>(bee->findGadget(&eBeeAttack::_TypeInfo));
    }
    void step(float s = 1.0f)
    {
        bee->lastStep = s;
        ctrl->update(bee);
        yard::settle(bee);
    }
    const ePoint3& at() const { return bee->getLocalSRP().position; }
};

} // namespace

TEST(MoverBee, DashSpreadsTheCappedDistanceOverTheAnimation)
{
    struct Case {
        const char* what;
        ePoint3 hero;
        const char* lines;
        float track;
        float distance, perTick;
    } cases[] = {
        {"300 ahead, 500 above", {600, 900, 500}, "", 30, 300, 10},
        {"2000 away, the default cap", {600, -800, 0}, "", 32, 1024, 32},
        {"a cap of its own", {800, 1200, 0}, "        prop ctrl.maxAttackDistant = 50\n", 10, 50, 5},
        {"a cap of 0", {600, 900, 0}, "        prop ctrl.maxAttackDistant = 0\n", 30, 0, 0},
        {"no track: no time to dash in", {600, 900, 0}, "", 0, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeeField f(&c.hero, c.lines, c.track);
        ASSERT_NE(f.ctrl, nullptr);
        EXPECT_EQ(f.ctrl->attackDistance, c.distance);
        EXPECT_EQ(f.ctrl->animationLength, c.track);
        EXPECT_EQ(f.ctrl->dashVelocity.y, -c.perTick);
        EXPECT_EQ(f.bee->flags & PIVOT_CTRL_APPLIED, 0u);
        for (int i = 0; i < 3; ++i)
            f.step();
        EXPECT_EQ(f.at().x, 600);
        EXPECT_FLOAT_EQ(f.at().y, 1200 - 3 * c.perTick) << "straight ahead, whatever the bearing";
    }
}

TEST(MoverBee, WholeDashInTheAnimationsLength)
{
    const ePoint3 hero(600, 900, 0);
    BeeField f(&hero, "", 30);
    for (int i = 0; i < 30; ++i)
        f.step();
    EXPECT_EQ(f.at().y, 900);
}

TEST(MoverBee, TurnedOrBlockedOnTheWay)
{
    // A wall row 60 units ahead of the bee (row 18 holds y 1080..1140).
    std::vector<std::string> rows(40, std::string(40, '.'));
    rows[18] = std::string(40, '#');
    const ePoint3 hero(600, 900, 0);

    BeeField blocked(&hero, "", 30, rows);
    for (int i = 0; i < 10; ++i)
        blocked.step();
    EXPECT_EQ(blocked.at().y, 1140) << "stops at the wall while the animation goes on";

    // Turned a quarter by another gadget: on along its new forward axis, -x.
    BeeField turned(&hero, "", 30);
    turned.bee->local.rotation = yard::yaw(16384);
    yard::settle(turned.bee);
    turned.step();
    EXPECT_NEAR(turned.at().x, 590.0f, 1e-3f);
    EXPECT_NEAR(turned.at().y, 1200.0f, 1e-3f);
}

TEST(MoverBee, WithoutAHeroNothingAtAll)
{
    BeeField f(nullptr, "", 30);
    ASSERT_NE(f.ctrl, nullptr);
    EXPECT_EQ(f.ctrl->maxAttackDistant, 0.0f);
    EXPECT_EQ(f.ctrl->dashVelocity.y, 0.0f);
    EXPECT_NE(f.bee->flags & PIVOT_CTRL_APPLIED, 0u) << "not even the path controller's entry";
    f.step();
    EXPECT_EQ(f.at().y, 1200);
}

TEST(MoverBeeDeathTest, NoAnimGadget)
{
    auto begin = [] {
        Ground<eBeeAttack> g(kOpen, kCentre);
        g.start();
    };
    EXPECT_EXIT(begin(), ExitedWithCode(1), "cannot find anim gadget !");
}
