// The ice sliding mode: the speed band on flat, downhill and uphill ice and
// on ICE_JUMP ground, the sub-steps, the wall throw-back and the wall
// response weight, "bounceNow" and its event (the bounce normal turned along
// the velocity, against a real wall), the parameter block's slope
// force, the spline path (where it is searched, its pull, its death), the
// start on deadly-water ice; and the faults held off: a still step keeps the
// velocity, a maxWallTime of 0 or less gives no throw-back, an iceBaseGround
// outside the surface table counts as NORMAL.
#include "game/hero/ice.h"

#include "game/hero/PhysicsParamBlock.h"
#include "hangRig.h"
#include "probeScene.h"
#include "scene/BezierSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace physicstest;
using probescene::P;
using testing::ExitedWithCode;

namespace {

constexpr int kIceJump = 11;

// The hero faces -y (the pad's wanted rotation is the identity) with the
// stick released, on scripted ground of the type and normal a test sets.
struct IceRig : hangtest::ModeRig<eIcePhysics> {
    explicit IceRig(const std::function<void(IceRig&, int mode)>& properties = {})
    {
        startMode([&](int i) {
            if (properties)
                properties(*this, i);
        });
        scriptedMode();
        script.groundType = kIce;
    }
    eIcePhysics* ice() { return m(); }
    ePoint3 velocity() { return hist()->velocity; }
    float planarSpeed()
    {
        const ePoint3 v = velocity();
        return std::sqrt(v.x * v.x + v.y * v.y);
    }
    void frames(int n, float step = 1.0f)
    {
        for (int i = 0; i < n; ++i)
            update(step);
    }
};

// A normal leaning by the slope's sine towards (x, y).
ePoint3 leaning(float x, float y, float sine)
{
    return P(x * sine, y * sine, std::sqrt(1.0f - sine * sine));
}

} // namespace

TEST(Ice, SpeedLimitOnIceFollowsTheSlope)
{
    // Facing -y; downhill the normal leans towards -y.
    const struct {
        const char* what;
        ePoint3 normal;
        float speedBefore, speedAfter;
    } rows[] = {
        {"flat, from the start", P(0, 0, 1), 20, 20},
        {"flat relaxes to the lower bound", P(0, 0, 1), 25, 20},
        {"downhill up to the upper bound", leaning(0, -1, 0.5f), 25, 30},
        {"uphill down to the lower bound", leaning(0, 1, 0.5f), 25, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        IceRig r;
        r.script.groundNormal = row.normal;
        r.ice()->_speed = row.speedBefore;
        // At rest the push is inertia along the facing, plus the slope's
        // from the second frame on (the first has met no ground yet).
        r.update();
        const ePoint3 first = r.velocity();
        expectNear(first, P(0, -1.1f, 0));
        r.update();
        expectNear(r.velocity() - first, P(0, -1.1f + 0.5f * row.normal.y, 0));
        for (int i = 0; i < 60; ++i) {
            r.update();
            ASSERT_GE(r.ice()->_speed, 20.0f) << i;
            ASSERT_LE(r.ice()->_speed, 30.0f) << i;
        }
        EXPECT_FLOAT_EQ(r.ice()->_speed, row.speedAfter);
        // The hero slides at its limit, along its facing.
        EXPECT_FLOAT_EQ(r.planarSpeed(), row.speedAfter);
        EXPECT_FLOAT_EQ(r.velocity().x, 0.0f);
        EXPECT_LT(r.h.actor->local.position.y, -500.0f);
    }
}

TEST(Ice, IceJumpRaisesTheLimitUntilBackOnIce)
{
    IceRig r;
    r.script.groundType = kIceJump;
    // The first frame is on the ice the state was entered on.
    r.update();
    for (int i = 1; i <= 30; ++i) {
        r.update();
        ASSERT_FLOAT_EQ(r.ice()->_speed, std::fmin(20.0f + 1.5f * float(i), 60.0f)) << i;
    }
    r.frames(30);
    EXPECT_FLOAT_EQ(r.planarSpeed(), 60.0f);
    // Back on ice, from the frame after the one that found it, the limit is
    // held to the ice's upper bound.
    r.script.groundType = kIce;
    r.update();
    EXPECT_FLOAT_EQ(r.ice()->_speed, 60.0f);
    r.update();
    EXPECT_FLOAT_EQ(r.ice()->_speed, 30.0f);
    EXPECT_FLOAT_EQ(r.planarSpeed(), 30.0f);
    // Other ground keeps the limit (from the frame after the one that found
    // it).
    r.script.groundType = kNormal;
    r.update();
    EXPECT_FLOAT_EQ(r.ice()->_speed, 29.5f);
    r.frames(5);
    EXPECT_FLOAT_EQ(r.ice()->_speed, 29.5f);
    // ICE_JUMP strips are walked through, not collided with; the ice mode
    // stands on slopes up to 70 degrees.
    EXPECT_TRUE(r.ice()->query.materials.flagsOf(kIceJump) & eMaterialService::NOT_CHECKED);
    EXPECT_NEAR(r.ice()->query.slopeLimit, std::cos(70.0f * 3.14159265f / 180.0f), 1e-6f);
}

TEST(Ice, SubSteps)
{
    // trunc(length / 10) held to 1 … 5.
    const struct {
        float length;
        int steps;
    } rows[] = {{0, 1}, {15, 1}, {19.9f, 1}, {20, 2}, {39, 3}, {55, 5}, {100, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        IceRig r;
        r.h.actor->local.position = P(1, 2, 3);
        r.respond(P(0, row.length, 0));
        ASSERT_EQ(int(r.script.positions.size()), row.steps);
        const float step = row.length / float(row.steps);
        for (int i = 0; i < row.steps; ++i)
            expectNear(r.script.positions[i], P(1, 2 + step * float(i + 1), 3));
        expectNear(r.ice()->targetSRP.position, P(1, 2 + row.length, 3));
    }
}

TEST(Ice, LockedStepsAreTakenBack)
{
    IceRig r;
    r.script.locked = r.script.acute = true;
    r.script.wall = P(5, 0, 0);
    r.respond(P(0, 30, 0));
    EXPECT_EQ(r.script.positions, (std::vector<ePoint3>{P(0, 10, 0), P(0, 10, 0), P(0, 10, 0)}));
    EXPECT_EQ(r.ice()->targetSRP.position, P(0, 0, 0));
    EXPECT_FALSE(r.ice()->moveOnTheWall);
}

TEST(Ice, BounceNowWithoutAWall)
{
    IceRig r;
    r.frames(3);
    const ePoint3 before = r.velocity();
    r.h.heard();
    EXPECT_EQ(r.h.send("bounceNow"), 1);
    r.update();
    EXPECT_NE(r.h.heard().find("bounce"), std::string::npos);
    EXPECT_FALSE(r.ice()->_bounceNow);
    EXPECT_EQ(r.ice()->_bounceNormal, P(0, 0, 0));
    EXPECT_FLOAT_EQ(r.ice()->_bounceTime, 15.0f);
    // Only the speed gain remains: the push is along the zero normal.
    expectNear(r.velocity(), before + P(0, -1.1f, 0));
    r.update();
    EXPECT_EQ(r.h.heard().find("bounce"), std::string::npos);
    EXPECT_FLOAT_EQ(r.ice()->_bounceTime, 14.0f);
    EXPECT_FLOAT_EQ(r.ice()->_speed, 20.5f);
}

TEST(Ice, BounceNormalIsTurnedAlongTheVelocity)
{
    // Against a wall across y = -40 on an ice floor, sliding into it or
    // already away from it: the bounce normal points along the velocity.
    for (float vy : {-20.0f, 20.0f}) {
        SCOPED_TRACE(vy);
        IceRig r([](IceRig& r, int) {
            auto* t = new eTransform("rink", r.scene);
            t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f));
            t->setNoCollisionFlags(0);
            probescene::boxAround(probescene::floorAt(t, 0, probescene::material(kIce), 90));
            probescene::boxAround(probescene::wallAt(t, -40, -10, 150, probescene::material(kNormal), 90));
        });
        r.ice()->query.script = nullptr;
        r.h.actor->local.position = P(0, -15, 0);
        r.hist()->velocity = P(0, vy, 0);
        r.h.send("bounceNow");
        r.respond(P(0, vy > 0 ? 1.0f : -5.0f, 0));
        EXPECT_TRUE(r.ice()->moveOnTheWall);
        EXPECT_FLOAT_EQ(r.ice()->_bounceTime, 15.0f);
        const ePoint3 n = r.ice()->_bounceNormal;
        EXPECT_GT(n.y * vy, 0.5f * std::fabs(vy));
        EXPECT_NEAR(n.x, 0.0f, 1e-4f);
        EXPECT_EQ(r.hist()->groundType, kIce);
    }
}

TEST(Ice, WallPushes)
{
    // A wall met in the first frame; the push it gives in the second, seen
    // against a hero that met none.
    const struct {
        const char* what;
        bool bouncing;
        float bounceCoef;
        ePoint3 push;
    } rows[] = {
        {"thrown back, faded by one time unit", true, 0, P(0, 15.0f * 59.0f / 60.0f, 0)},
        {"no bouncing, no weight", false, 0, P(0, 0, 0)},
        {"no bouncing, the response's direction weighted", false, 2, P(0, 2, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto setUp = [&](IceRig& r, int i) {
            r.h.setProp(i, "wallBouncingEnabled", row.bouncing);
            r.h.setProp(i, "bounceCoef", row.bounceCoef);
        };
        IceRig r(setUp), plain(setUp);
        r.script.wall = P(0, 3, 0);
        r.update();
        plain.update();
        EXPECT_TRUE(r.ice()->moveOnTheWall);
        EXPECT_FALSE(plain.ice()->moveOnTheWall);
        EXPECT_FLOAT_EQ(r.ice()->_wallTime, 60.0f);
        EXPECT_EQ(r.ice()->_wallPush, P(0, 15, 0));
        r.script.wall = P(0, 0, 0);
        r.update();
        plain.update();
        expectNear(r.velocity() - plain.velocity(), row.push);
    }
}

TEST(Ice, WallThrowBackFadesOverMaxWallTime)
{
    IceRig r([](IceRig& r, int i) { r.h.setProp(i, "wallBouncingEnabled", true); });
    r.script.wall = P(0, 3, 0);
    r.update();
    r.script.wall = P(0, 0, 0);
    r.frames(59);
    EXPECT_FLOAT_EQ(r.ice()->_wallTime, 1.0f);
    r.update();
    EXPECT_FLOAT_EQ(r.ice()->_wallTime, 0.0f);
    r.update();
    EXPECT_FLOAT_EQ(r.ice()->_wallTime, 0.0f);
    // Facing where it slides.
    const ePoint3 v = r.velocity().normalize();
    expectNear(forward(r.h.actor->local.rotation), P(v.x, v.y, 0), 1e-3f);
}

TEST(Ice, NoThrowBackWithoutAPositiveWallTime)
{
    // The time changed to 0 or less while a throw-back runs: it ends, with
    // no division by it.
    for (float wallTime : {0.0f, -60.0f}) {
        SCOPED_TRACE(wallTime);
        auto setUp = [](IceRig& r, int i) { r.h.setProp(i, "wallBouncingEnabled", true); };
        IceRig r(setUp), plain(setUp);
        r.script.wall = P(0, 3, 0);
        r.update();
        plain.update();
        r.script.wall = P(0, 0, 0);
        r.ice()->maxWallTime = wallTime;
        r.frames(2);
        plain.frames(2);
        EXPECT_EQ(r.velocity(), plain.velocity());
        EXPECT_FLOAT_EQ(r.ice()->_wallTime, 0.0f);
    }
    // Set so in the script: a warning when the state is entered.
    testing::internal::CaptureStdout();
    IceRig r([](IceRig& r, int i) { r.h.setProp(i, "maxWallTime", 0.0f); });
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "WARNING: eIcePhysics in actor 'hero': maxWallTime 0 is not above 0"),
              std::string::npos);
}

TEST(Ice, FrameSteps)
{
    IceRig still, longStep, three;
    for (IceRig* r : {&still, &longStep, &three})
        r->frames(4);
    const ePoint3 v = still.velocity();
    const ePoint3 at = still.h.actor->local.position;
    // A still step (or one that is not a number) moves nothing and keeps
    // the velocity.
    for (float step : {0.0f, NAN}) {
        still.update(step);
        EXPECT_EQ(still.velocity(), v);
        EXPECT_EQ(still.h.actor->local.position, at);
        EXPECT_FLOAT_EQ(still.ice()->_speed, 20.0f);
        EXPECT_EQ(still.ice()->frameStep, 0.0f);
    }
    // A step above 3 counts as 3.
    longStep.update(5.0f);
    three.update(3.0f);
    EXPECT_FLOAT_EQ(longStep.ice()->frameStep, 3.0f);
    EXPECT_EQ(longStep.velocity(), three.velocity());
    EXPECT_EQ(longStep.h.actor->local.position, three.h.actor->local.position);
}

TEST(Ice, IceBaseGroundOutsideTheTableIsNormal)
{
    const struct {
        int word;
        int groundAtEnter;
        bool warned;
    } rows[] = {{kIce, kIce, false}, {0x30000009, 0x30000009, false}, {17, kNormal, true}, {0x40000011, kNormal, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        testing::internal::CaptureStdout();
        IceRig r([&](IceRig& r, int i) { r.h.setProp(i, "iceBaseGround", row.word); });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("WARNING: eIcePhysics in actor 'hero': iceBaseGround") != std::string::npos, row.warned)
            << out;
        EXPECT_EQ(r.hist()->groundType, row.groundAtEnter);
        // On the ground that counts as ice the limit relaxes.
        r.script.groundType = row.groundAtEnter;
        r.ice()->_speed = 25.0f;
        r.update();
        EXPECT_FLOAT_EQ(r.ice()->_speed, 24.5f);
    }
}

TEST(Ice, ParameterBlockSetsTheSlopeForce)
{
    auto withBlock = [](IceRig& r, int) { r.h.declare(r.h.ns, &ePhysicsParamBlock::_TypeInfo, "block"); };
    IceRig without;
    without.update();
    EXPECT_FLOAT_EQ(without.ice()->slopeForce, 0.5f);

    IceRig r(withBlock);
    auto* block = static_cast<ePhysicsParamBlock*>(r.h.actor->findGadget(&ePhysicsParamBlock::_TypeInfo));
    ASSERT_NE(block, nullptr);
    eRef<eFloat> value(new eFloat(2.0f));
    eRefMsg begin("beginNoUpGoing", value);
    r.h.actor->send(block, &begin);
    r.update();
    EXPECT_FLOAT_EQ(r.ice()->slopeForce, 2.0f);
    // The value stays once the setting goes off.
    eMsg end("endNoUpGoing");
    r.h.actor->send(block, &end);
    r.ice()->slopeForce = 0.5f;
    block->_noUpGoingValue = 3.0f;
    r.update();
    EXPECT_FLOAT_EQ(r.ice()->slopeForce, 0.5f);
}

namespace {

// A path along +x from -100 to 100.
eBezierSplineNode* pathAlongX(eGroup* parent)
{
    auto* node = new eBezierSplineNode;
    auto* path = new eSpline3D;
    path->addKnot(P(-100, 0, 0), P(-150, 0, 0), P(-50, 0, 0));
    path->addKnot(P(100, 0, 0), P(50, 0, 0), P(150, 0, 0));
    node->addSpline(path);
    parent->attachChild(node, -1);
    return node;
}

// The hero under a group of its own below the scene, with a path where the
// test puts one (made names it).
struct SplineRig : IceRig {
    SplineRig(const std::function<eGroup*(eScene*, eGroup* heroGroup)>& place, eBezierSplineNode*& made)
        : IceRig([&](IceRig& r, int i) {
              eRef<Actor> hero = r.h.actor;
              r.scene->detachChild(hero);
              auto* group = new eGroup;
              r.scene->attachChild(group, -1);
              group->attachChild(hero, -1);
              made = pathAlongX(place(r.scene, group));
              r.h.setProp(i, "useSpline", true);
          })
    {
    }
};

} // namespace

TEST(Ice, SplineIsSearchedUpTheAncestors)
{
    eBezierSplineNode *spline = nullptr, *far = nullptr;
    SplineRig beside([](eScene*, eGroup* g) { return g; }, spline);
    EXPECT_EQ(beside.ice()->_spline.get(), spline);
    // The nearest ancestor holding a path wins.
    SplineRig nearest(
        [&](eScene* s, eGroup* g) {
            auto* outer = new eGroup;
            eRef<eGroup> keep(g);
            s->detachChild(g);
            s->attachChild(outer, -1);
            outer->attachChild(g, -1);
            far = pathAlongX(outer);
            return g;
        },
        spline);
    EXPECT_EQ(nearest.ice()->_spline.get(), spline);
    EXPECT_NE(far, spline);
}

TEST(IceDeathTest, SplineUnderTheSceneRootAloneIsNotFound)
{
    eBezierSplineNode* spline = nullptr;
    EXPECT_EXIT(SplineRig([](eScene* s, eGroup*) { return s; }, spline), ExitedWithCode(1),
                "Link me to spline, pleeeeaze. \\[ or change script property \\]");
}

TEST(Ice, SplinePullsAlongItsTangentUntilItGoes)
{
    eBezierSplineNode* spline = nullptr;
    SplineRig r([](eScene*, eGroup* g) { return g; }, spline);
    r.update();
    expectNear(r.velocity(), P(15, -1.1f, 0));
    spline->getParent()->detachChild(spline);
    EXPECT_EQ(r.ice()->_spline.get(), nullptr);
    r.update();
    expectNear(r.velocity(), P(15, -2.2f, 0));
}

TEST(Ice, DeadlyWaterIceStartsOnItsSurface)
{
    // Deadly water 20 below the hero; the sub-steps start on it only when it
    // is the ice.
    for (int word : {0x30000009, kIce}) {
        SCOPED_TRACE(word);
        IceRig r([&](IceRig& r, int i) {
            r.h.setProp(i, "iceBaseGround", word);
            r.h.setProp(r.history, "skipWater", false);
            auto* t = new eTransform("water", r.scene);
            t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f));
            t->setNoCollisionFlags(0);
            probescene::boxAround(probescene::floorAt(t, -20, probescene::material(0x30000009), 100));
        });
        // Above the water (the restart put the hero on it).
        r.h.actor->local.position = P(0, 0, 0);
        r.respond(P(0, 5, 0));
        ASSERT_EQ(r.script.positions.size(), 1u);
        EXPECT_EQ(r.script.positions[0], P(0, 5, word == kIce ? 0 : -20));
    }
}

TEST(Ice, ScriptInterface)
{
    const std::string mine =
        "prop inertia float 1.1; prop maxVelocity float 30; prop minVelocity float 20; prop mediumVelocity float 10; "
        "prop velocityIncrese float 0.5; prop slopeForce float 0.5; prop maxSpeedIceJump float 60; "
        "prop bounceCoef float 0; prop maxBounceTime float 15; prop splineCoeff float 15; prop useSpline bool 0; "
        "prop velocityIncreseIceJump float 1.5; prop wallBouncingEnabled bool 0; prop wallCoef float 5; "
        "prop maxWallTime float 60; prop iceBaseGround int 1; event bounce; msg bounceNow; ";
    // Then the physics base's.
    EXPECT_EQ(herotest::enumOf(&eIcePhysics::_TypeInfo).substr(0, mine.size()), mine);
}
