// The swimmer's rotations, collision and water limits: the bone lean and its
// bounds (the pitch bound near a limit never wears maxPitch away), the actor
// pitch table (the 0..360 storage, the water bound, the push away from the
// vertical, the contact turns), the 15-bit half angle, the collision
// sub-steps and contact bits, walls of the scene pushing the sphere, the
// materials that never push, the water-top probe with its factor, and a
// dive with the stick pushed away and the rise under the top pulled back.
#include "game/hero/waterphysics.h"

#include "gadgets/LookAtCtrl.h"
#include "game/combat/flyingEgg.h"

#include "game/hero/history.h"
#include "swimRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace physicstest;
using namespace swimtest;

namespace {

// A throw target standing still at a point.
struct FixedTarget : eEggTarget {
    ePoint3 at{0, 0, 0};
    ePoint3 getTargetPos() override { return at; }
};

// Whether two rotations turn points alike.
void expectSameRotation(const eQuat& a, const eQuat& b)
{
    for (const ePoint3& v : {P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)})
        expectNear(a * v, b * v, 1e-5f);
}

} // namespace

TEST(SwimRotation, HalfAngleIsMaskedTo15Bits)
{
    const ePoint3 z(0, 0, 1);
    // 360 apart: the same quaternion; negative: the same rotation.
    const eQuat a = eWaterPhysics::axisAngle(z, 30.0f), b = eWaterPhysics::axisAngle(z, 390.0f);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
    expectSameRotation(eWaterPhysics::axisAngle(z, -30.0f), eWaterPhysics::axisAngle(z, 330.0f));
    EXPECT_GE(eWaterPhysics::axisAngle(z, -30.0f).w, -1.0f);
    // A yaw run far past the 32-bit angle still gives its rotation.
    expectSameRotation(eWaterPhysics::axisAngle(z, 14400030.0f), a);
    const eQuat nan = eWaterPhysics::axisAngle(z, NAN);
    EXPECT_TRUE(std::isfinite(nan.w));
}

TEST(SwimRotation, BoneLeanApproachesByRateAndStaysWithinItsLimit)
{
    const struct {
        const char* what;
        float stickX, stickY, rate;
        float pitch, yaw, roll; // after 3 frames
    } rows[] = {
        {"right, rate 1", 1, 0, 1, 0, -3, 3},
        {"pulled, rate 1", 0, 1, 1, 3, 0, 0},
        {"right, rate 20: up to the limit", 1, 0, 20, 0, -45, 45},
        {"right, negative rate: the other way", 1, 0, -1, 0, 3, -3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SwimRig r([&](SwimRig& r, int i) {
            new eTransform("rot_root", r.h.actor);
            r.h.setProp(i, "yawName", "rot_root");
            for (const char* rate : {"maxPitchStep", "maxYawStep", "maxRollStep"})
                r.h.setProp(i, rate, row.rate);
        });
        r.stick(row.stickX, row.stickY);
        r.frames(3);
        EXPECT_FLOAT_EQ(r.w()->_bonePitch, row.pitch);
        EXPECT_FLOAT_EQ(r.w()->_boneYaw, row.yaw);
        EXPECT_FLOAT_EQ(r.w()->_boneRoll, row.roll);
        // The controller gets pitch x yaw x roll.
        const eQuat want = r.w()->_bonePitchRot * r.w()->_boneYawRot * r.w()->_boneRollRot;
        EXPECT_EQ(r.w()->_boneCtrl->target.w, want.w);
        EXPECT_EQ(r.w()->_boneCtrl->target.z, want.z);
    }
}

TEST(SwimRotation, BonePitchNearALimitNarrowsForTheFrameOnly)
{
    SwimRig r;
    eWaterPhysics* w = r.w();
    w->_nearWaterTop = true;
    w->_limitFactor = 0.5f;
    w->maxPitchStep = 100.0f;
    w->frameStep = 1.0f;
    w->_leftY = -1.0f;
    for (int i = 0; i < 10; ++i)
        w->computePitch();
    EXPECT_FLOAT_EQ(w->_bonePitch, -22.5f);
    EXPECT_FLOAT_EQ(w->maxPitch, 45.0f);
    w->_nearWaterTop = false;
    w->computePitch();
    EXPECT_FLOAT_EQ(w->_bonePitch, -45.0f);
}

TEST(SwimRotation, ActorPitchTable)
{
    // Not turning in yaw (the stick in the dead zone), full horizontal time.
    const auto pushOffVertical = [](eWaterPhysics& w) {
        w.applyPitchConstrains = false;
        w.dumpPitchWhileYawing = true;
        w.dumpPitchInterval = 10;
        w.dumpPitchStep = 2;
        w._leftXTime = w.maxLeftXTime;
    };
    const struct {
        const char* what;
        float pitchBefore;
        std::function<void(eWaterPhysics&)> set;
        float pitchAfter;
    } rows[] = {
        {"-10 is stored as 350", -10, {}, 350},
        {"350 maps back to -10 before the bounds", 350, {}, 350},
        {"bounded by maxActorPitch", 100, {}, 80},
        {"near the top: 0.25 of the limit upwards", 70,
         [](eWaterPhysics& w) {
             w._nearWaterTop = true;
             w._limitFactor = 0.25f;
         },
         20},
        {"near the top: down to the whole limit", -79,
         [](eWaterPhysics& w) {
             w._nearWaterTop = true;
             w._limitFactor = 0.25f;
         },
         281},
        {"pitch steering off: level", 40, [](eWaterPhysics& w) { w._pitchSteering = false; }, 0},
        {"pushed off straight up from below", 85, pushOffVertical, 83},
        {"pushed off straight up from above", 95, pushOffVertical, 97},
        {"a contact below raises the nose", 10, [](eWaterPhysics& w) { w._contactFlags = 0x4 | 0x8; }, 13},
        {"a contact above lowers it", 10, [](eWaterPhysics& w) { w._contactFlags = 0x8; }, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SwimRig r;
        eWaterPhysics& w = *r.w();
        w.frameStep = 1.0f;
        w._actorPitch = row.pitchBefore;
        if (row.set)
            row.set(w);
        w.computeActorRotation(P(0, 0, 0));
        EXPECT_FLOAT_EQ(w._actorPitch, row.pitchAfter);
        expectSameRotation(w.targetSRP.rotation, eWaterPhysics::axisAngle(P(1, 0, 0), w._actorPitch) *
                                                     eWaterPhysics::axisAngle(P(0, 0, 1), w._actorYaw));
    }
}

TEST(SwimRotation, YawFollowsStickTimeAndContacts)
{
    SwimRig r;
    eWaterPhysics& w = *r.w();
    w.frameStep = 1.0f;
    // Full deflection, full time: actorYawStep per unit; the sign is the
    // stick time's.
    w._leftX = 1.0f;
    w._leftXTime = -w.maxLeftXTime;
    w.computeActorRotation(P(0, 0, 0));
    EXPECT_FLOAT_EQ(w._actorYaw, -1.0f);
    // Released: kx is 0 and the yaw stops, whatever the time.
    w._leftX = 0.0f;
    w.computeActorRotation(P(0, 0, 0));
    EXPECT_FLOAT_EQ(w._actorYaw, -1.0f);
    // Both yaw contact bits: only 0x1 turns.
    w._contactFlags = 0x1 | 0x2;
    w.computeActorRotation(P(0, 0, 0));
    EXPECT_FLOAT_EQ(w._actorYaw, 2.0f);
    // A growing yaw turns the actor's travel axis (-y) to its right (-x).
    w._contactFlags = 0;
    w._actorYaw = 10.0f;
    w._actorPitch = 0.0f;
    w.computeActorRotation(P(0, 0, 0));
    EXPECT_NEAR((w.targetSRP.rotation * P(0, -1, 0)).x, -std::sin(10.0f * 3.14159265f / 180.0f), 1e-4f);
}

TEST(SwimRotation, StrafeFacesTheTargetWithinThePitchLimit)
{
    SwimRig r;
    eWaterPhysics& w = *r.w();
    eRef<FixedTarget> target(new FixedTarget);
    target->at = P(0, 0, 500);
    w._strafeCenter = target.operator->();
    w.alignToStrafeCenter = true;
    w.targetSRP.position = P(0, 0, 0);
    w.alignToTarget();
    // Straight above gives 90, held to maxActorPitch.
    EXPECT_FLOAT_EQ(w._actorPitch, 80.0f);
    // Level with the target, behind the swimmer's back axis.
    target->at = P(0, -100, 0);
    w.alignToTarget();
    EXPECT_NEAR(w._actorPitch, 0.0f, 1e-4f);
    EXPECT_NEAR(w._actorYaw, 360.0f, 1e-3f);
}

TEST(SwimCollision, SubStepsAndContactBits)
{
    for (const auto& [length, steps] : {std::pair{0.0f, 1}, {25.0f, 3}, {80.0f, 5}, {50.0f, 5}, {10.0f, 1}})
        EXPECT_EQ(eWaterPhysics::collisionSubSteps(P(0, length, 0)), steps) << length;

    // An actor at rest: A = -x (its right), B = +z.
    const ePoint3 A(-1, 0, 0), B(0, 0, 1);
    const struct {
        const char* what;
        ePoint3 n;
        int bits;
    } rows[] = {
        {"pushed along +x", P(1, 0, 0), 0x2 | 0x8},
        {"pushed along -x", P(-1, 0, 0), 0x1 | 0x8},
        {"head-on", P(0, 1, 0), 0x1 | 0x8 | 0x10},
        {"pushed up", P(0, 0, 1), 0x1 | 0x4},
        {"just off head-on", P(0.2f, 0.98f, 0), 0x2 | 0x8},
    };
    for (const auto& row : rows)
        EXPECT_EQ(eWaterPhysics::contactBits(row.n, A, B, 0.1f), row.bits) << row.what;
}

TEST(SwimCollision, AWallPushesTheSphereOutAndTurnsTheSwimmer)
{
    SwimRig r([](SwimRig& r, int) {
        probescene::boxAround(probescene::wallAt(r.level(), -100, -300, 300, probescene::material(0), 300));
    });
    r.bigBox();
    // The wall faces -y. 60 of radius, centre 50 from the wall, moving into
    // it: pushed back to touch, head-on.
    r.h.actor->local.position = P(0, -160, 0);
    r.respond(P(0, 10, 0));
    eWaterPhysics& w = *r.w();
    EXPECT_TRUE(w.moveOnTheWall);
    EXPECT_NEAR(w.targetSRP.position.y, -160.0f, 1e-3f);
    expectNear(w._contactNormal, P(0, -1, 0));
    EXPECT_NEAR(w._contactDepth, 10.0f, 1e-3f);
    EXPECT_EQ(w._contactFlags, 0x1 | 0x8 | 0x10);
    EXPECT_TRUE(w.getStatus("perpendicularContact", nullptr));
    // A resting swimmer inside the wall is still pushed out.
    r.h.actor->local.position = P(0, -140, 0);
    r.respond(P(0, 0, 0));
    EXPECT_NEAR(w.targetSRP.position.y, -160.0f, 1e-3f);
    // Free of it: no contact left over.
    r.h.actor->local.position = P(0, -300, 0);
    r.respond(P(0, 0, 0));
    EXPECT_FALSE(w.moveOnTheWall);
    EXPECT_EQ(w._contactFlags, 0);
}

TEST(SwimCollision, WaterNeverPushesAndAnUnknownSkipKindSkipsNothing)
{
    const struct {
        const char* what;
        int wallType, skip;
        bool pushed;
    } rows[] = {
        {"KILL_WATER, nothing skipped", 0x30000009, -1, false},
        {"KILL_WATER, another kind skipped", 0x30000009, 0x4000000C, false},
        {"SWAMP_SLOW skipped", 0x4000000C, 0x4000000C, false},
        {"normal wall, kind 40 named", 0, 40, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStdout();
        SwimRig r([&](SwimRig& r, int i) {
            r.h.setProp(i, "skipMaterial", row.skip);
            probescene::boxAround(
                probescene::wallAt(r.level(), -100, -300, 300, probescene::material(uint32_t(row.wallType)), 300));
        });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("skipMaterial 0x28 names no surface kind") != std::string::npos, row.skip == 40);
        r.bigBox();
        r.h.actor->local.position = P(0, -160, 0);
        r.respond(P(0, 10, 0));
        EXPECT_EQ(r.w()->moveOnTheWall, row.pushed);
    }
}

TEST(SwimCollision, HurtingSurfacesRaiseOneEnvironmentFlag)
{
    SwimRig r([](SwimRig& r, int) {
        eTransform* t = r.level();
        probescene::boxAround(probescene::wallAt(t, -100, -300, 300, probescene::material(0x2000000E), 300));
        probescene::boxAround(probescene::wallAt(t, -101, -300, 300, probescene::material(0x2000000D), 300));
    });
    r.bigBox();
    r.h.actor->local.position = P(0, -160, 0);
    r.respond(P(0, 10, 0));
    EXPECT_TRUE(r.hist()->flags & eHistory::ENV_KILL_OBJECT);
    EXPECT_FALSE(r.hist()->flags & eHistory::ENV_HURT_LAVA);
}

TEST(SwimLimits, WaterTopFactorAndTheLimitMeshes)
{
    const struct {
        const char* what;
        bool limitMeshes, between;
        int topType, bottomType;
        float z;
        bool nearTop, nearBottom;
        float factor;
    } rows[] = {
        {"350 below a KILL_WATER top", false, false, 0x30000009, 0, -350, true, false, 0.5f},
        {"within 100 of the top", false, false, 0x30000009, 0, -50, true, false, 0.0f},
        {"far below", false, false, 0x30000009, 0, -700, false, false, 0.0f},
        {"a top of another type", false, false, 0, 0, -350, false, false, 0.0f},
        {"a KILL_WATER bottom is skipped as ground", false, false, 0x30000009, 0x30000009, -950, false, false,
         0.0f},
        {"limit meshes: a SWAMP_SLOW bottom", true, false, 0x4000000C, 0x4000000C, -650, false, true, 0.5f},
        {"limit meshes: nothing between hides the top", true, true, 0x4000000C, 0x4000000C, -350, true, false,
         0.5f},
        {"no limit meshes: a ceiling between hides the top", false, true, 0x30000009, 0, -350, false, false, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SwimRig r([&](SwimRig& r, int i) {
            eTransform* t = r.level();
            eTriMesh* top = probescene::floorAt(t, 0, probescene::material(uint32_t(row.topType)), 500);
            eTriMesh* bottom = probescene::floorAt(t, -1000, probescene::material(uint32_t(row.bottomType)), 500);
            top->setName("waterTop");
            bottom->setName("waterBottom");
            probescene::boxAround(top);
            probescene::boxAround(bottom);
            if (row.between)
                probescene::boxAround(probescene::floorAt(t, -200, probescene::material(0), 500));
            if (row.limitMeshes) {
                r.h.setProp(i, "topPlaneName", "waterTop");
                r.h.setProp(i, "btmPlaneName", "waterBottom");
                r.h.setProp(i, "waterLimitMtlType", 0x4000000C);
            }
        });
        r.bigBox();
        eWaterPhysics& w = *r.w();
        w.targetSRP.position = P(0, 0, row.z);
        w.checkWaterTop();
        EXPECT_EQ(w._nearWaterTop, row.nearTop);
        EXPECT_EQ(w._nearWaterBottom, row.nearBottom);
        if (row.nearTop || row.nearBottom) {
            EXPECT_FLOAT_EQ(w._limitFactor, row.factor);
        }
    }
}

TEST(SwimLimits, RisingIsDampedNearTheTopAndSinkingNearTheBottom)
{
    const struct {
        bool top;
        float dz, want;
    } rows[] = {{true, 4, 2}, {true, -4, -4}, {false, -4, -2}, {false, 4, 4}};
    for (const auto& row : rows) {
        SwimRig r;
        eWaterPhysics& w = *r.w();
        (row.top ? w._nearWaterTop : w._nearWaterBottom) = true;
        w._limitFactor = 0.5f;
        ePoint3 m(0, 0, row.dz);
        w.dampAtLimits(m);
        EXPECT_FLOAT_EQ(m.z, row.want);
    }
}

TEST(SwimLimits, ALimitTypeBeyondTheSurfaceTableMatchesOnlyItself)
{
    for (int type : {40, 0x30000009}) {
        SCOPED_TRACE(type);
        SwimRig r([&](SwimRig& r, int i) {
            r.h.setProp(i, "waterLimitMtlType", 40);
            probescene::boxAround(probescene::floorAt(r.level(), 0, probescene::material(uint32_t(type)), 500));
        });
        r.bigBox();
        eWaterPhysics& w = *r.w();
        w.targetSRP.position = P(0, 0, -350);
        w.checkWaterTop();
        EXPECT_EQ(w._nearWaterTop, type == 40);
        EXPECT_FLOAT_EQ(w._limitFactor, type == 40 ? 0.5f : 0.0f);
        // A sweep near it marks nothing past the table.
        r.h.actor->local.position = P(0, 0, -30);
        r.respond(P(0, 0, 0));
    }
}

TEST(SwimLimits, PulledBackAfterADiveHeSinksOnThenRisesAndLevelsUnderTheTop)
{
    // A KILL_WATER top at z = 0 over a wide pool, full pressure, a slow top
    // speed; the swimmer starts level, 700 down, out of the top's reach.
    SwimRig r([](SwimRig& r, int i) {
        probescene::boxAround(probescene::floorAt(r.level(), 0, probescene::material(0x30000009), 3000));
        r.h.setProp(i, "minPressureValue", 1.0f);
        r.h.setProp(i, "maxSpeed", 2.0f);
        r.h.setProp(i, "maxWaterTopDistance", 200.0f);
    });
    r.bigBox();
    r.h.actor->local.position = P(0, 0, -700);
    eWaterPhysics& w = *r.w();
    const auto z = [&] { return r.h.actor->local.position.z; };
    // The mode swims along the actor's world rotation, which the scene's
    // update would take from the placement the mode wrote.
    const auto swim = [&](int n) {
        for (int i = 0; i < n; ++i) {
            r.frames(1);
            r.h.actor->world = r.h.actor->local;
        }
    };

    // Pushed away: the nose goes down and he sinks.
    r.stick(0, -1);
    swim(30);
    EXPECT_FLOAT_EQ(w._leftYTime, -30.0f);
    const float afterDive = z();
    EXPECT_LT(afterDive, -700.0f);

    // Pulled back: the turn keeps the sign of the time held, so he dives on
    // until the time pushed away has run out...
    r.stick(0, 1);
    swim(30);
    EXPECT_NEAR(w._leftYTime, 0.0f, 1e-4f);
    EXPECT_GT(w._actorPitch, 180.0f);
    EXPECT_LT(z(), afterDive - 10.0f);

    // ...then the nose comes up, he rises, and the top's damping levels him
    // off 100 below it.
    float lowest = z();
    for (int i = 0; i < 120; ++i) {
        swim(1);
        lowest = std::fmin(lowest, z());
    }
    EXPECT_GT(w._actorPitch, 0.0f);
    EXPECT_LE(w._actorPitch, 80.0f);
    EXPECT_GT(z(), lowest + 10.0f);
    // Risen into the top's reach, he is slowed ever more and never passes
    // 100 below it.
    float highest = z();
    for (int i = 0; i < 600; ++i) {
        swim(1);
        highest = std::fmax(highest, z());
    }
    EXPECT_LE(highest, -100.0f);
    EXPECT_GT(z(), -140.0f);
    EXPECT_TRUE(w._nearWaterTop);
    EXPECT_LT(w._limitFactor, 0.2f);
}
