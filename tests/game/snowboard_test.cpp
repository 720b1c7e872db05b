// The board mode: the registration order of the board classes, begin's
// demands and settings, the hull, restart, the statuses and events, "go"
// and "setVelocityIfHigher"; the speed cap through boost, decay, brake and
// push; the slope's pull; wall hits (mirror, head-on tangent, side, speed
// floor); the sub-steps; the track under the board (40 below, ramps at any
// depth, non-swamp ground); and script divisors of 0 held with a warning.
#include "boardRig.h"

#include "core/Array.h"
#include "game/hero/SnowboardJump.h"
#include "effects/emiter.h"
#include "game/hero/nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace boardtest;
using physicstest::expectNear;
using probescene::P;
using testing::ExitedWithCode;

namespace {

using Board = BoardRig<eSnowboardPhysics>;

// Linear search of the registry by address. A type that was never registered gives -1, which the
// order test below turns into a failure.
int registrationIndex(const eTypeInfo* type)
{
    const eArray<eTypeInfo*>& all = *eTypeInfo::_RegisteredTypeInfos;
    for (int i = 0; i < all.count; ++i)
        if (all.data[i] == type)
            return i;
    return -1;
}

} // namespace

TEST(Snowboard, BoardClassesRegisterInOrderUnderTheirRecordedParents)
{
    const struct {
        const eTypeInfo* type;
        unsigned id;
        const eTypeInfo* parent;
        unsigned classId;
    } rows[] = {
        {&eSnowboardOrientation::_TypeInfo, 0x3B950C41, &eBasePhysics::_TypeInfo, eSnowboardOrientation_ClassID},
        {&eSnowboardPhysics::_TypeInfo, 0x3B950C40, &eBasePhysics::_TypeInfo, eSnowboardPhysics_ClassID},
        {&eSnowboardJumpPhysics::_TypeInfo, 0x3B950C42, &eJumpPhysics::_TypeInfo, eSnowboardJumpPhysics_ClassID},
        {&eSnowboardRampPhysics::_TypeInfo, 0x3B950C51, &eSnowboardPhysics::_TypeInfo, eSnowboardRampPhysics_ClassID},
    };
    // Starting at -1 makes an unregistered first type fail the strict comparison in the loop.
    // Strictly rising indexes together with a last-minus-first distance of 3 then prove that no
    // other type sits between the four.
    int previous = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type->getName());
        EXPECT_EQ(row.type->uid, row.id);
        EXPECT_EQ(row.classId, row.id);
        EXPECT_EQ(row.type->parent, row.parent);
        const int index = registrationIndex(row.type);
        EXPECT_GT(index, previous);
        previous = index;
    }
    // The four follow one another.
    EXPECT_EQ(previous - registrationIndex(rows[0].type), 3);
    EXPECT_EQ(heightCounter.x, 0.0f);
    EXPECT_EQ(heightCounter.y, 0.0f);
    EXPECT_EQ(heightCounter.z, 0.0f);
}

TEST(SnowboardDeathTest, BeginWithoutTheOrientationGadgetIsFatal)
{
    // Building the rig is enough to reach the fatal exit, so the whole construction stands inside
    // the death statement. The false leaves out the orientation gadget.
    EXPECT_EXIT(Board({}, false), ExitedWithCode(1), "eSnowboardOrientation is needed in actor 'hero'");
}

TEST(Snowboard, BeginSwitchesTheTrackOutOfTheQueryAndPropertiesWin)
{
    Board r;
    eSnowboardPhysics* b = r.m();
    EXPECT_EQ(static_cast<eSnowboardOrientation*>(b->_orientation), r.o());
    EXPECT_FALSE(b->query.traceEnabled);
    EXPECT_TRUE(b->query.flatEdgesOnly);
    const eMaterialService& m = b->query.materials;
    for (int type : {kSwampFloor, kSwampWall, kSwampRamp})
        EXPECT_TRUE(m.flagsOf(type) & eMaterialService::NOT_CHECKED) << std::hex << type;
    // All three swamp types are left out of the checks, but only floor and wall are also left out
    // of tracing. A ramp must stay traceable, so these flags can't be merged into the loop above.
    EXPECT_TRUE(m.flagsOf(kSwampFloor) & eMaterialService::NOT_TRACED);
    EXPECT_TRUE(m.flagsOf(kSwampWall) & eMaterialService::NOT_TRACED);
    EXPECT_FALSE(m.flagsOf(kSwampRamp) & eMaterialService::NOT_TRACED);
    // begin's 30 and 0 give way to the published defaults when the state is
    // entered.
    EXPECT_FLOAT_EQ(b->maxSpeedTime, 40.0f);
    EXPECT_FLOAT_EQ(b->maxSpeedPadForceScale, 16.0f);
    // restart: the cap at its lowest, the ground track before any trace.
    EXPECT_FLOAT_EQ(b->_maxVelocity, 80.0f);
    EXPECT_EQ(r.hist()->groundType, kSwampFloor);
}

TEST(Snowboard, HullIsResizedAndMovedLastEvenWhenOneExists)
{
    // Runs once with no hull on the actor and once with a hull of other sizes. Both must end with
    // the same slices, so nothing of the old shape may survive.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        eHShape* old = nullptr;
        Board r([&](Board& r, int) {
            if (!existing)
                return;
            old = new eHShape;
            old->beginEdit();
            old->setOffset(30.0f, 0.0f);
            old->setRH(0, 10.0f, 10.0f);
            old->setRH(1, 10.0f, 10.0f);
            old->setRH(2, 0.0f, 10.0f);
            old->endEdit();
            r.h.actor->attachChild(old, -1);
            // An empty group after the old hull means the hull is not the last child. The check on
            // the last child below then passes only if the hull has really been moved.
            r.h.actor->attachChild(new eGroup, -1);
        });
        auto* hull = static_cast<eHShape*>(r.h.actor->findNode(&eHShape::_TypeInfo));
        ASSERT_TRUE(hull);
        if (existing) {
            // The hull already on the actor must be reused, not replaced by a second one.
            EXPECT_EQ(hull, old);
        }
        const eGroup& actor = *r.h.actor;
        EXPECT_EQ(static_cast<eNode*>(actor.children[actor.children.count - 1]), hull);
        EXPECT_FLOAT_EQ(hull->totalH(), 116.0f);
        EXPECT_FLOAT_EQ(hull->getIthSliceH(0), 45.0f);
        EXPECT_FLOAT_EQ(hull->getIthSliceH(1), 55.0f);
        EXPECT_FLOAT_EQ(hull->getIthSliceH(2), 1.0f);
        EXPECT_FLOAT_EQ(hull->getIthSliceR2(1), 60.0f);
        EXPECT_FLOAT_EQ(hull->getIthSliceR2(2), 0.0f);
    }
}

TEST(Snowboard, SteeringStatusesAroundTheDeadZone)
{
    Board r;
    // The rows are built from the gadget's own dead zone, so they follow it if it changes. A
    // steering value of exactly d or -d still counts as straight; only a value beyond it is a
    // turn. Braking is one-sided: 0.1 counts, 0 and -0.1 do not.
    const float d = r.padGadget()->getDeadZone();
    const struct {
        float steering, braking;
        bool left, right, straight, braking_;
    } rows[] = {
        {0.0f, 0.0f, false, false, true, false},   {d, 0.1f, false, false, true, true},
        {-d, -0.1f, false, false, true, false},    {d + 0.01f, 0.0f, false, true, false, false},
        {-d - 0.01f, 0.0f, true, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.steering);
        r.m()->_steering = row.steering;
        r.m()->_braking = row.braking;
        EXPECT_EQ(r.m()->getStatus("turnLeft", nullptr), row.left);
        EXPECT_EQ(r.m()->getStatus("turnRight", nullptr), row.right);
        EXPECT_EQ(r.m()->getStatus("goStraight", nullptr), row.straight);
        EXPECT_EQ(r.m()->getStatus("isBreaking", nullptr), row.braking_);
    }
    r.o()->_relativeSteering = true;
    EXPECT_TRUE(r.m()->getStatus("isRelativeSteering", nullptr));
    r.m()->_onSpeedGround = true;
    EXPECT_TRUE(r.m()->getStatus("onSpeedGround", nullptr));
}

TEST(Snowboard, WallEventsLeftBeforeRightAndOnlyOnce)
{
    Board r;
    // Sends and discards whatever the setup left pending, so that the next heard() holds the wall
    // events alone.
    r.m()->sendEvents();
    r.h.heard();
    r.m()->_wallHitLeft = r.m()->_wallHitRight = true;
    r.m()->sendEvents();
    EXPECT_EQ(r.h.heard(), "wallHitLeft wallHitRight");
    // Sending has cleared both flags, so a second call without a new hit must stay silent.
    r.m()->sendEvents();
    EXPECT_EQ(r.h.heard(), "");
}

TEST(Snowboard, GoPushesTheCapAlongTheFacing)
{
    Board r;
    // Turned a quarter about +z, the hero faces +x.
    r.h.actor->world.rotation = eQuat(P(0, 0, 1), 16384, false);
    r.velocity() = P(1, 2, 3);
    EXPECT_EQ(r.h.send("go"), 1);
    // The push is added to the present velocity and does not replace it. Its length is the cap
    // right after restart, 80, along the hero's own -y. The quarter turn takes (0, -80, 0) to (80,
    // 0, 0), so (1, 2, 3) becomes (81, 2, 3).
    expectNear(r.velocity(), P(1, 2, 3) + r.h.actor->world.rotation * P(0, -80, 0));
}

// Calls setPosition alone on a fresh board for each row, so the cap's rules show without traces or
// wall checks. The ground type decides first: speed ground raises the cap and refills the boost
// time to 40; elsewhere a running boost decays, and only without one does the stick's target
// apply.
TEST(Snowboard, SpeedCap)
{
    // One time unit; the cap after one motion step from the cap before.
    const struct {
        const char* what;
        int ground;
        // Negative braking is a push. The target is 80 at rest or braking and rises towards 120
        // with the push, so -0.5 gives 80 + 0.5 × 40 = 100. The cap moves 1 a unit and stops at
        // the target: 99.5 ends at 100, not 100.5. While a boost runs it falls by 2 a unit, as
        // (200 - 120) / 40 gives, even below 80: 81 becomes 79.
        float braking, speedTime, cap, capAfter, speedTimeAfter;
    } rows[] = {
        {"speed ground raises by 20", kSwampWall, 0, 0, 120, 140, 40},
        {"up to maxOnSpeedVelocity", kSwampWall, 0, 5, 195, 200, 40},
        {"from a wall hit's cap, not held to minVelocity", kSwampWall, 0, 0, 5, 25, 40},
        {"the boost decays linearly", kSwampFloor, 0, 10, 200, 198, 9},
        {"and is not clamped while it runs", kSwampFloor, 0, 0.5f, 81, 79, -0.5f},
        {"released: towards minVelocity by 1", kSwampFloor, 0, 0, 100, 99, 0},
        {"braking: the same target", kSwampFloor, 1, 0, 80.5f, 80, 0},
        {"full push: towards maxVelocity", kSwampFloor, -1, 0, 100, 101, 0},
        {"half push: a target of 100", kSwampFloor, -0.5f, 0, 99.5f, 100, 0},
        {"full push at the top stays", kSwampFloor, -1, 0, 120, 120, 0},
        {"below minVelocity: clamped up", kSwampFloor, 0, 0, 5, 80, 0},
        {"above maxVelocity: clamped down", kSwampFloor, -1, 0, 150, 120, 0},
        {"in the air as on track", -1, -1, 0, 100, 101, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Board r;
        eSnowboardPhysics* b = r.m();
        // No frame runs here to set the step. With 1, a rate per time unit is simply the
        // difference between the cap before and after.
        b->frameStep = 1.0f;
        r.hist()->groundType = row.ground;
        b->_braking = row.braking;
        b->_speedTime = row.speedTime;
        b->_maxVelocity = row.cap;
        b->setPosition();
        EXPECT_FLOAT_EQ(b->_maxVelocity, row.capAfter);
        EXPECT_FLOAT_EQ(b->_speedTime, row.speedTimeAfter);
        // The flag comes from the ground type on each step, so it must also be false on the rows
        // that are off speed ground.
        EXPECT_EQ(b->_onSpeedGround, row.ground == kSwampWall);
    }
}

// The value is stored as given, even when it is below the present cap; only the next setPosition
// brings it back into range. The rows share one board, so each starts from the cap the last one
// left.
TEST(Snowboard, SetVelocityIfHigherMayLowerTheCap)
{
    Board r;
    eSnowboardPhysics* b = r.m();
    b->frameStep = 1.0f;
    r.hist()->groundType = kSwampFloor;
    const struct {
        // With no push the target is 80. 50 is clamped up to 80, 150 is clamped down to 120, and
        // 100 lies within the range and so eases by 1 to 99.
        float value, capAfterNextStep;
    } rows[] = {{50, 80}, {150, 120}, {100, 99}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(r.h.send("setVelocityIfHigher", new eFloat(row.value)), 1);
        EXPECT_FLOAT_EQ(b->_maxVelocity, row.value);
        b->setPosition();
        EXPECT_FLOAT_EQ(b->_maxVelocity, row.capAfterNextStep);
    }
    // A cap of 0 would divide the motion by 0.
    testing::internal::CaptureStdout();
    r.h.send("setVelocityIfHigher", new eFloat(0.0f));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: "), std::string::npos);
    EXPECT_NE(out.find("setVelocityIfHigher"), std::string::npos);
    // The message holds the cap at the smallest divisor and not at 0, so the full update that
    // follows can divide by it and keep the velocity finite.
    EXPECT_FLOAT_EQ(b->_maxVelocity, eSnowboardPhysics::MIN_DIVISOR);
    r.update();
    EXPECT_TRUE(std::isfinite(r.velocity().length()));
}

TEST(Snowboard, ScriptDivisorsOfZeroAreHeldWithAWarning)
{
    // Capturing starts before the rig is built, because the properties are set and the warnings
    // printed during its construction.
    testing::internal::CaptureStdout();
    Board r([](Board& r, int i) {
        for (const char* name : {"leftStickMaxTime", "speedLeftStickMaxTime", "maxPadForceScale",
                                  "maxSpeedPadForceScale", "maxSpeedTime"})
            r.h.setProp(i, name, 0.0f);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* name :
         {"leftStickMaxTime", "speedLeftStickMaxTime", "maxPadForceScale", "maxSpeedPadForceScale", "maxSpeedTime"})
        EXPECT_NE(out.find(std::string("WARNING: eSnowboardPhysics in actor 'hero': ") + name), std::string::npos)
            << name;
    eSnowboardPhysics* b = r.m();
    // The warning alone is not enough: the stored value must have been replaced too, since the
    // steps below divide by it.
    EXPECT_FLOAT_EQ(b->maxSpeedTime, eSnowboardPhysics::MIN_DIVISOR);
    // Steering through a boost on a slope stays finite.
    r.track(-10, kSwampWall);
    r.padGadget()->_leftStick = P(1, 0, 0);
    for (int i = 0; i < 5; ++i)
        r.update();
    r.track(-20, kSwampFloor);
    for (int i = 0; i < 5; ++i)
        r.update();
    EXPECT_TRUE(std::isfinite(r.velocity().length()));
    EXPECT_TRUE(std::isfinite(b->_maxVelocity));
}

TEST(Snowboard, SlopePullsAtAQuarterAcrossTheMotionAndFromStandstill)
{
    // A slope of sine 0.5 falling towards -y.
    const ePoint3 n = P(0, -0.5f, std::sqrt(0.75f));
    // Gravity without its part along the normal, times 15. For this slope it is (0, -6.495,
    // -3.75), whose length is 7.5 = 15 × 0.5, the sine of the slope.
    const ePoint3 G = (P(0, 0, -1) - n * (n * P(0, 0, -1))) * 15.0f;
    const struct {
        const char* what;
        ePoint3 v;
        // The part of the pull that reaches the velocity. Motion along the fall line, up or down,
        // gets all 7.5; motion across it, or none at all, gets a quarter, 1.875.
        float share;
    } rows[] = {
        {"standstill", P(0, 0, 0), 0.25f},
        {"across", P(10, 0, 0), 0.25f},
        {"downhill", G.normalize() * 10.0f, 1.0f},
        {"uphill", G.normalize() * -10.0f, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Board r;
        eSnowboardPhysics* b = r.m();
        b->frameStep = 1.0f;
        // Set by hand, because setPosition is called without the trace that would otherwise supply
        // the ground's normal.
        b->_groundNormal = n;
        b->_braking = 0.0f;
        r.velocity() = row.v;
        b->setPosition();
        // Drag along the motion: (1 + 4 × braking, or 1 heading up) × r².
        const float r2 = std::sqrt(row.v.x * row.v.x + row.v.y * row.v.y) / 80.0f;
        const ePoint3 drag = row.v.normalize() * -(r2 < 0.05f ? 0.0f : r2 * r2);
        expectNear(r.velocity() - row.v - drag, G * row.share);
        expectNear(b->targetSRP.position, b->startSRP.position + r.velocity());
    }
}

TEST(Snowboard, WallHits)
{
    // The hero faces -y, so its left is +x. The wall's normal points into it.
    const struct {
        const char* what;
        // Mirroring takes out twice the part along the normal: (6, -8) has 8 along (0, -1) and
        // becomes (6, 8). Head on, that would send the board straight back, so it is turned along
        // the wall at the same speed. For (1, -10) the mirror is (1, 10), which lies nearer +x, so
        // the result is (√101, 0).
        ePoint3 v, normal, vAfter;
        // Set only when the wall is to the hero's side. A wall in front, with its normal along the
        // facing, raises neither flag.
        bool left, right;
    } rows[] = {
        {"mirrored", P(6, -8, 0), P(0, -1, 0), P(6, 8, 0), false, false},
        {"head on: along the wall", P(0, -10, 0), P(0, -1, 0), P(-10, 0, 0), false, false},
        {"nearly head on: the side nearer the mirror", P(1, -10, 0), P(0, -1, 0), P(std::sqrt(101.0f), 0, 0), false,
         false},
        {"on the left", P(8, -6, 0), P(1, 0, 0), P(-8, -6, 0), true, false},
        {"on the right", P(-8, -6, 0), P(-1, 0, 0), P(8, -6, 0), false, true},
        {"slow: at least a sixth of minAfterCollisionVelocity", P(0.6f, -0.8f, 0), P(0, -1, 0), P(3, 4, 0), false,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Board r;
        eSnowboardPhysics* b = r.m();
        r.walls.wall = P(0, 3, 0);
        r.walls.normal = row.normal;
        r.velocity() = row.v;
        // Boost time, hold time and both leans start away from 0, so that the zeros checked below
        // can only come from the hit.
        b->_speedTime = 12.0f;
        b->_stickTime = 7.0f;
        a__yaw = a__pitch = 20.0f;
        // A motion of 30 would take three sub-steps, so a single recorded position shows that the
        // hit ended the loop.
        r.respond(P(0, -30, 0));
        // The first sub-step met the wall; the rest were skipped.
        ASSERT_EQ(r.walls.positions.size(), 1u);
        expectNear(b->targetSRP.position, P(0, 3, 0));
        expectNear(r.velocity(), row.vAfter);
        EXPECT_EQ(b->_wallHitLeft, row.left);
        EXPECT_EQ(b->_wallHitRight, row.right);
        // The cap falls to 30 / 6 = 5 after a hit, whatever speed the mirrored velocity keeps. The
        // same 5 is the speed floor: in the slow row the mirror (0.6, 0.8) has length 1 and is
        // stretched to (3, 4).
        EXPECT_FLOAT_EQ(b->_maxVelocity, 5.0f);
        EXPECT_EQ(b->_speedTime, 0.0f);
        EXPECT_EQ(b->_stickTime, 0.0f);
        EXPECT_EQ(a__yaw, 0.0f);
        EXPECT_EQ(a__pitch, 0.0f);
    }
}

TEST(Snowboard, SubSteps)
{
    // int(length / 10) held to 1 … 6.
    const struct {
        // The division is cut, not rounded: 59 gives 5 steps and 60 gives 6. A length of 0 still
        // gets one step, so the wall check runs for a board at rest. Beyond 60 the steps grow
        // longer instead of more numerous.
        float length;
        int steps;
    } rows[] = {{0, 1}, {9.9f, 1}, {19.9f, 1}, {20, 2}, {59, 5}, {60, 6}, {100, 6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        Board r;
        r.respond(P(row.length, 0, 0));
        // An assertion that stops the test, since the loop below indexes the recorded positions by
        // the expected count.
        ASSERT_EQ(int(r.walls.positions.size()), row.steps);
        for (int i = 0; i < row.steps; ++i)
            expectNear(r.walls.positions[i], P(row.length * float(i + 1) / float(row.steps), 0, 0));
    }
}

TEST(Snowboard, TrackUnderTheBoard)
{
    // The board stands at height 0; one surface below or above it.
    const struct {
        const char* what;
        float z;
        // A type of -1 means that no surface is built at all. It is also the ground type the
        // history must report when nothing is found.
        int type;
        int groundAfter;
        float zAfter;
    } rows[] = {
        {"track 40 below is taken", -40, kSwampFloor, kSwampFloor, -40},
        {"track 41 below is not", -41, kSwampFloor, -1, 0},
        {"a ramp far below is taken", -150, kSwampRamp, kSwampRamp, -150},
        {"speed ground", -5, kSwampWall, kSwampWall, -5},
        {"track above the board", 50, kSwampFloor, kSwampFloor, 50},
        {"other ground: its type, no snap", -10, 0, 0, 0},
        {"nothing", 0, -1, -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Board r;
        eTriMesh* mesh = row.type >= 0 ? r.track(row.z, row.type) : nullptr;
        // A step of 2 tells a velocity from a distance: a snap of -40 must show up as -20.
        r.m()->frameStep = 2.0f;
        r.respond(P(0, 0, 0));
        EXPECT_EQ(r.hist()->groundType, row.groundAfter);
        expectNear(r.m()->targetSRP.position, P(0, 0, row.zAfter));
        // The velocity takes in the snap.
        expectNear(r.velocity(), P(0, 0, row.zAfter / 2.0f));
        // A height other than 0 stands for a snap in these rows. Other ground passes on its type
        // but gives no parent, so the history must stay without one there.
        const bool snapped = row.zAfter != 0.0f;
        EXPECT_EQ(r.hist()->getGeoParent(), snapped ? static_cast<eGeometry*>(mesh) : nullptr);
        if (snapped) {
            expectNear(r.m()->_groundNormal, P(0, 0, 1));
            // The plane's constant is the negated height: track at -40 has the normal (0, 0, 1)
            // and d = 40.
            EXPECT_NEAR(r.o()->_groundPlane.d, -row.z, 1e-4f);
        }
    }
}

TEST(Snowboard, RidesDownhillUpToTheCap)
{
    Board r;
    // A tilted plane through (0, 0, -20), under the board.
    auto* t = new eTransform("slope", r.scene);
    // Angles are integers with 65536 to a full turn, so 182.04445 is the count for one degree.
    // 26.565 degrees is a slope of 1 in 2.
    t->local = t->setWorld(eSRP(eQuat(P(1, 0, 0), int(26.565f * 182.04445f), false), P(0, 0, -20), 1.0f));
    // Standing still: the board is not carried.
    t->previousWorld = t->world;
    t->setNoCollisionFlags(0);
    eTriMesh* slope = probescene::floorAt(t, 0, probescene::material(kSwampFloor), 5000);
    probescene::boxAround(slope);
    for (int i = 0; i < 40; ++i)
        r.update();
    EXPECT_EQ(r.hist()->groundType, kSwampFloor);
    EXPECT_EQ(r.hist()->getGeoParent(), slope);
    EXPECT_GT(std::fabs(r.h.actor->local.position.y), 1000.0f);
    // No stick is pushed, so the cap's target stays at 80 and the pull of the slope can't carry
    // the board past it for long. The margin of 2 leaves room for the balance of pull and drag.
    EXPECT_NEAR(r.velocity().length(), 80.0f, 2.0f);
}

TEST(Snowboard, ScriptInterfaces)
{
    const std::string board =
        "msg go; status turnLeft; status turnRight; status goStraight; status isBreaking; status onSpeedGround; "
        "status isRelativeSteering; prop maxVelocity float 120; prop minVelocity float 80; "
        "prop leftStickMaxTime float 30; prop leftStickIdleMaxTime float 10; prop maxPadForceScale float 15; "
        "prop maxGroundForceScale float 15; prop minAfterCollisionVelocity float 30; prop maxSpeedTime float 40; "
        "prop maxOnSpeedVelocity float 200; prop maxSpeedPadForceScale float 16; "
        "prop speedLeftStickMaxTime float 15; event wallHitLeft; event wallHitRight; msg setVelocityIfHigher eFloat; "
        "status moveOnTheWall; msg resetYaw";
    // Compares only the start of the listing, so entries added at the end do not break the test,
    // but a changed order, name, type or default within it does.
    EXPECT_EQ(herotest::enumOf(&eSnowboardPhysics::_TypeInfo).substr(0, board.size()), board);
    // The ramp's own first, then the board's.
    const std::string ramp = "msg getSpline; msg clearSpline; prop maxPathOffset float 23; "
                             "prop pathOffsetVelocity float 2; prop maxOffsetDumpTime float 5; msg go; ";
    // The trailing "msg go" is the first entry of the board's list and proves that the inherited
    // entries follow directly after the ramp's own.
    EXPECT_EQ(herotest::enumOf(&eSnowboardRampPhysics::_TypeInfo).substr(0, ramp.size()), ramp);
}

TEST(Snowboard, SteeringForceGrowsWithTheHoldTime)
{
    // Moving at half the cap of 80; one time unit.
    const struct {
        const char* what;
        float prevSteering, steering, stickTime, speedTime, nz;
        bool relative;
        // The hold time grows by the step before it is used: 10 becomes 11, and 15 × 11 / 30 × 0.5
        // = 2.75. A normal with z = 0.5 leaves a quarter of that, 0.6875. When the side changes or
        // the stick is released the hold falls to 0, and the force with it.
        float stickTimeAfter, forceScale;
    } rows[] = {
        {"held to the same side", 1, 1, 10, 0, 1, false, 11, 15 * (11 / 30.0f) * 0.5f},
        {"up to the hold limit", 1, 1, 29.5f, 0, 1, false, 30, 15 * 0.5f},
        {"weaker on a steep face", 1, 1, 10, 0, 0.5f, false, 11, 15 * (11 / 30.0f) * 0.5f * 0.25f},
        {"side changed: from 0", -1, 1, 10, 0, 1, false, 0, 0},
        {"released", 1, 0, 10, 0, 1, false, 0, 0},
        {"boost limits", 1, -1, 10, 5, 1, false, 0, 0},
        // The boost's decay has lowered the cap to 78 by then.
        {"boost limits, held", -1, -1, 10, 5, 1, false, 11, 16 * (11 / 15.0f) * -(40 / 78.0f)},
        {"relative: always the full hold, no face weakening", 0, 1, 0, 0, 0.5f, true, 30, 15 * 0.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Board r;
        eSnowboardPhysics* b = r.m();
        b->frameStep = 1.0f;
        // With the speed of 40 set below, a cap of 80 gives the factor of one half in the expected
        // forces.
        b->_maxVelocity = 80.0f;
        b->_prevSteering = row.prevSteering;
        b->_steering = row.steering;
        b->_stickTime = row.stickTime;
        b->_speedTime = row.speedTime;
        b->_groundNormal = P(std::sqrt(1.0f - row.nz * row.nz), 0, row.nz);
        // Relative steering skips the build-up: the hold jumps from 0 to the full 30 in one step,
        // and the steep face does not weaken the force.
        r.o()->_relativeSteering = row.relative;
        r.velocity() = P(0, -40, 0);
        b->setPosition();
        EXPECT_FLOAT_EQ(b->_stickTime, row.stickTimeAfter);
        EXPECT_NEAR(b->_padForceScale, row.forceScale, 1e-5f);
        // The step must remember its steering; otherwise the next one could not tell a held stick
        // from a change of side.
        EXPECT_EQ(b->_prevSteering, row.steering);
    }
}

TEST(Snowboard, RiderLean)
{
    const struct {
        const char* what;
        float yaw, braking, steering, speedTime;
        int frames;
        // Two pairs are checked: the lean that is shown and the linear accumulators behind it. One
        // unit accumulates 4, which the easing shows as 4 × 4 / 3 = 16 / 3; at the limit both
        // agree. Twenty frames would reach 80, so the limits are what end the growth. The braking
        // snap bypasses the accumulators and leaves them at 0.
        float yawAfter, pitchAfter, accumulatedYaw, accumulatedPitch;
    } rows[] = {
        {"hard braking snaps to the right", 0, 0.6f, 0, 0, 1, 60, 50, 0, 0},
        {"hard braking snaps to the left", -10, 0.6f, 0, 0, 1, -60, -50, 0, 0},
        {"already leaning further: unchanged", 50, 0.6f, 0, 0, 1, 50, 0, 0, 0},
        // Eased: the first half of the range at 4/3 the slope.
        {"4 a unit", 0, 0, 1, 0, 1, 16 / 3.0f, 16 / 3.0f, 4, 4},
        {"up to 45 and 25", 0, 0, 1, 0, 20, 45, 25, 45, 25},
        {"boosting: up to 65 and 45", 0, 0, 1, 5, 20, 65, 45, 65, 45},
        {"the other way", 0, 0, -1, 0, 20, -45, -25, -45, -25},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Board r;
        eSnowboardPhysics* b = r.m();
        b->frameStep = 1.0f;
        // The leans are globals and not part of the board, so a new rig does not reset them and
        // each row must set its own start.
        ___yaw = row.yaw;
        ___pitch = a__yaw = a__pitch = 0.0f;
        b->_braking = row.braking;
        b->_steering = row.steering;
        for (int i = 0; i < row.frames; ++i) {
            // Set again before each call, so that every frame sees the same boost time and
            // therefore the same limits.
            b->_speedTime = row.speedTime;
            b->rotate();
        }
        EXPECT_NEAR(___yaw, row.yawAfter, 1e-4f);
        EXPECT_NEAR(___pitch, row.pitchAfter, 1e-4f);
        EXPECT_NEAR(a__yaw, row.accumulatedYaw, 1e-4f);
        EXPECT_NEAR(a__pitch, row.accumulatedPitch, 1e-4f);
        // The yaw lean is kept as the rider's lean rotation.
        const eQuat expected(P(0, 0, 1), int(___yaw * 182.04445f), false);
        expectNear(r.o()->_leanRotation * P(1, 0, 0), expected * P(1, 0, 0));
    }
    // Crouching turns the rider by three tenths of the lean.
    Board r;
    r.o()->_crouching = true;
    r.m()->_braking = 0.6f;
    ___yaw = 0.0f;
    r.m()->rotate();
    // The braking snap leans by 60 degrees, and three tenths of that is 18.
    expectNear(r.o()->_leanRotation * P(1, 0, 0), eQuat(P(0, 0, 1), int(18.0f * 182.04445f), false) * P(1, 0, 0));
    // Clears the shared leans, so that tests run later in the same process do not start with this
    // one's.
    ___yaw = ___pitch = a__yaw = a__pitch = 0.0f;
}

TEST(Snowboard, SnowSprayFollowsTheSpeed)
{
    // Flat track, the cap at 80; the stick pulled back brakes.
    const struct {
        const char* what;
        ePoint3 v;
        // Blend and size both follow speed over cap, held to 1: 200 / 80 would be 2.5. At 40 the
        // drag takes (40 / 80)² = 0.25 first, leaving 39.75 / 80. Braking at a standstill raises
        // the size alone.
        float stickY, blend, size;
    } rows[] = {
        {"still", P(0, 0, 0), 0, 0, 0},
        {"still, braking: full size", P(0, 0, 0), 0.5f, 0, 1},
        {"at the cap", P(0, -200, 0), 0, 1, 1},
        {"half the cap, less the drag", P(0, -40, 0), 0, (40 - 0.25f) / 80, (40 - 0.25f) / 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        eParticleEmiter* emitter = nullptr;
        Board r([&](Board& r, int) {
            emitter = new eParticleEmiter;
            r.h.actor->attachChild(emitter, -1);
        });
        // The emitter was attached in the rig's callback, early enough for the orientation gadget
        // to find it. Without this link the values below would stay untouched and say nothing
        // about the board.
        ASSERT_EQ(static_cast<eParticleEmiter*>(r.o()->_emitter), emitter);
        eSnowboardPhysics* b = r.m();
        b->frameStep = 1.0f;
        // padResponse is called outside a frame, so its start and target are placed at the actor
        // by hand.
        b->startSRP = b->targetSRP = r.h.actor->local;
        r.velocity() = row.v;
        r.padGadget()->_leftStick = P(0, row.stickY, 0);
        b->padResponse();
        EXPECT_NEAR(emitter->globalCtrl.masterBlend, row.blend, 1e-4f);
        EXPECT_NEAR(emitter->globalCtrl.masterSize, row.size, 1e-4f);
    }
}

TEST(Snowboard, RelativeSteeringPullsTowardsTheCamera)
{
    // Still on flat track, the camera 100 ahead along +y: the pull is 2 a
    // unit towards it, and the stick's force loses what points at it.
    physicstest::ObserverApp app(P(0, 100, 0), P(0, -1, 0));
    Board r;
    eSnowboardPhysics* b = r.m();
    b->frameStep = 1.0f;
    b->startSRP = b->targetSRP = r.h.actor->local;
    r.o()->_relativeSteering = true;
    b->_steering = 0.0f;
    b->setPosition();
    // From a standstill there is neither drag nor steering, so the pull towards the camera is all
    // that remains.
    expectNear(r.velocity(), P(0, 2, 0));
    // Moving across the camera's line with the stick held: the steering
    // force along the board's x, scaled by 0.4; the pull stays along y.
    r.velocity() = P(-40, 0, 0);
    b->_steering = b->_prevSteering = 1.0f;
    b->setPosition();
    const float force = 15 * 1 * (40 / 80.0f);
    const ePoint3 steer = r.o()->_boardRotation * P(-force, 0, 0);
    // Steering adds to the drag: (40 / 80)² = 0.25 from the speed and 2 × 7.5 / 15 = 1 from the
    // force, together 1.25 against the motion, which runs along -x.
    const ePoint3 drag = P(1, 0, 0) * (0.25f + 2 * force / 15);
    // Only the x part of the steering force survives; its part along y, the camera's line, is
    // dropped and the pull of 2 takes its place.
    expectNear(r.velocity(), P(-40, 0, 0) + P(steer.x * 0.4f, 2, 0) + drag);
}

TEST(Snowboard, FrameStepIsHeldToThree)
{
    // In the air, gliding at 10 a unit: the step the whole frame sees, and a
    // still step that keeps the velocity.
    const struct {
        // Steps above 3 are cut to 3. Negative steps and a step that is not a number become 0; a
        // plain minimum and maximum can let the latter through, depending on the order of their
        // arguments.
        float step, held;
    } rows[] = {{2, 2}, {5, 3}, {0, 0}, {-1, 0}, {std::nanf(""), 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        Board r;
        r.velocity() = P(0, -10, 0);
        const ePoint3 p0 = r.h.actor->local.position;
        r.update(row.step);
        EXPECT_EQ(r.m()->frameStep, row.held);
        EXPECT_EQ(r.hist()->groundType, -1);
        EXPECT_TRUE(std::isfinite(r.velocity().length()));
        const ePoint3 moved = r.h.actor->local.position - p0;
        // Uses the velocity after the update, so the distance agrees with it even though drag has
        // changed it from 10.
        expectNear(moved, r.velocity() * row.held);
        if (row.held == 0)
            expectNear(r.velocity(), P(0, -10, 0));
    }
}

TEST(Snowboard, SpeedGroundPushesAlongTheStrip)
{
    // A strip turned a quarter about +z; from standstill its push of 100
    // along its own -y is held to the cap, raised to 100, without drag.
    Board r;
    auto* t = new eTransform("strip", r.scene);
    t->local = t->setWorld(eSRP(eQuat(P(0, 0, 1), 16384, false), P(0, 0, 0), 1.0f));
    t->previousWorld = t->world;
    eTriMesh* strip = probescene::floorAt(t, -5, probescene::material(kSwampWall), 100);
    // Ground type and parent are entered by hand, since no trace runs before setPosition. The
    // parent gives the direction of the push, through the strip's own rotation.
    r.hist()->setGroundType(kSwampWall);
    r.hist()->setParent(strip);
    eSnowboardPhysics* b = r.m();
    b->frameStep = 1.0f;
    b->setPosition();
    EXPECT_TRUE(b->_onSpeedGround);
    // One unit on speed ground lifts the cap from 80 to 100, just enough to let the push of 100
    // through whole.
    EXPECT_FLOAT_EQ(b->_maxVelocity, 100.0f);
    expectNear(r.velocity(), t->world.rotation * P(0, -100, 0));
    // The expected vector above uses the strip's rotation itself; this check makes sure that the
    // rotation has really turned the push to the x axis.
    EXPECT_GT(std::fabs(r.velocity().x), 99.0f);
}
