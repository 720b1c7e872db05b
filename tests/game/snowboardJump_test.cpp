// The board jump: the orientation gadget it needs, the jump scaled by the
// crouch, the flight to a navigation point, the direction path, the rider
// bone turned sideways; and its collision response: the sub-steps, the
// landing within reach of the board's trace, the ground kinds' velocities,
// the ramp box and its delay, a rising frame, and an acute corner.
#include "game/hero/SnowboardJump.h"

#include "game/hero/SnowboardOrientation.h"
#include "hangRig.h"
#include "probeScene.h"
#include "scene/BezierSpline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physicstest;
using probescene::P;

namespace {

const eQuat kIdentity(0, 0, 0, 1);
constexpr int kTrack = 0x40000004, kRamp = 0x40000008;

// The board rider in the air: the orientation gadget, the gravity and the
// board jump, its query answering from the script.
struct BoardAir : hangtest::ModeRig<eSnowboardJumpPhysics> {
    int orientation = -1;
    // The gadget is declared in the constructor because the jump looks for it when the mode starts
    // and exits the process if it is absent.
    BoardAir() : ModeRig(true) { orientation = h.declare(h.ns, &eSnowboardOrientation::_TypeInfo, "orientation"); }
    // Properties are set through the callback while the mode is being started. The scripted query
    // and the plain starting state come after that: at the origin, unturned, with no ground. With
    // a frame step of 1, a velocity and the move of one frame are the same numbers, so the tests
    // compare both with one expected vector.
    void go(const std::function<void(int mode)>& properties = {})
    {
        startMode(properties);
        scriptedMode();
        m()->frameStep = 1.0f;
        h.actor->local.position = P(0, 0, 0);
        h.actor->local.rotation = kIdentity;
        script.groundType = kNone;
    }
    eSnowboardOrientation* o() { return h.gadget<eSnowboardOrientation>(orientation); }
    eGravity* grav() { return h.gadget<eGravity>(gravity); }
    // The pad response from where the hero stands.
    ePoint3 pad()
    {
        // Start and target are set equal, so no move from an earlier call is carried into the pad
        // response. Calling this twice gives two independent steps from the same place.
        m()->startSRP = m()->targetSRP = h.actor->local;
        return m()->padResponse();
    }
    // A flight to a navigation point, the gravity at rest and no root motion.
    void flyTo(const ePoint3& point)
    {
        // Resting gravity is also the condition under which the crouch scales the take-off, so a
        // caller that wants an unscaled step has to set a full crouch time as well. Changes to the
        // gravity or to the root motion belong after this call, which overwrites both.
        grav()->gravity = 0.0f;
        m()->ctrlDelta = eSRP(kIdentity, P(0, 0, 0), 1);
        o()->_naviAcquired = true;
        o()->_naviStarted = false;
        o()->_naviPoint = point;
    }
};

} // namespace

TEST(SnowboardJumpDeathTest, ItNeedsTheOrientationGadget)
{
    // The plain rig is used here instead of BoardAir, whose constructor would declare the gadget.
    // The exit happens in a child process, so the rig is built inside the statement.
    EXPECT_EXIT(
        {
            hangtest::ModeRig<eSnowboardJumpPhysics> r(true);
            r.startMode();
        },
        testing::ExitedWithCode(1), "eSnowboardOrientation is needed in actor 'hero'");
}

TEST(SnowboardJump, TheFlightToTheNavigationPoint)
{
    // The step is the distance divided by a flight time of 50. Without useZinDir only the
    // horizontal part counts: (500, 0, -300) gives 500 / 50 = 10 along x. With it, (300, 0, 400)
    // is 500 long, so the speed is again 10, shared out as 6 and 8. A point straight above has no
    // horizontal part, and the step has to be zero and not the result of a division by zero.
    const struct {
        const char* what;
        ePoint3 point;
        bool useZinDir;
        ePoint3 step;
    } rows[] = {
        {"500 across in 50 units, whatever the height", P(500, 0, -300), false, P(10, 0, 0)},
        {"the same straight up and down", P(0, -500, 4000), false, P(0, -10, 0)},
        {"aimed in three dimensions", P(300, 0, 400), true, P(6, 0, 8)},
        {"straight above: no direction", P(0, 0, 100), false, P(0, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BoardAir r;
        r.go([&](int i) { r.h.setProp(i, "useZinDir", row.useZinDir); });
        r.flyTo(row.point);
        r.o()->_crouchTime = 40.0f; // full size: no scaling
        const ePoint3 m = r.pad();
        expectNear(m, row.step, 1e-3f);
        EXPECT_TRUE(r.o()->_naviStarted);
        // The direction and speed are kept for the rest of the flight.
        r.o()->_naviPoint = P(-1000, 0, 0);
        // Worked out afresh, the step to the new point would be 1000 / 50 = 20 along -x, so an
        // unchanged result shows that the started flight no longer reads the point.
        expectNear(r.pad(), row.step, 1e-3f);
        expectNear(r.hist()->velocity, row.step, 1e-3f);
    }
}

TEST(SnowboardJump, TheCrouchScalesTheTakeOffWhileGravityRests)
{
    // The scale is the crouch time over 40, but not less than 0.45. A root motion of 10 becomes 5
    // at crouch 20, and 4.5 at crouch 10, where 10 / 40 = 0.25 is raised to 0.45. In the last row
    // gravity is working, and the same short crouch leaves the full 10.
    const struct {
        float crouch;
        float gravity;
        float z;
    } rows[] = {{20, 0, 5.0f}, {10, 0, 4.5f}, {40, 0, 10.0f}, {10, 1, 10.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "crouch " << row.crouch << " gravity " << row.gravity);
        BoardAir r;
        r.go();
        r.flyTo(P(0, -500, 0));
        // Set after flyTo, which clears the root motion. The navigation point lies at height 0, so
        // the flight itself adds nothing to z and the result shows the scaled root motion alone.
        r.m()->ctrlDelta.position = P(0, 0, 10);
        r.grav()->gravity = row.gravity;
        r.grav()->actDelta = 10.0f;
        r.o()->_crouchTime = row.crouch;
        EXPECT_NEAR(r.pad().z, row.z, 1e-4f);
    }
}

TEST(SnowboardJump, TheDirectionPathTakesOutOnlyTheBackwardMotion)
{
    // The path runs along +x and the flight makes 10 a frame. Towards -x the whole step is against
    // the path and is removed, across it there is no part along the path to remove, and towards +x
    // the step stays whole.
    const struct {
        const char* what;
        ePoint3 point;
        ePoint3 m;
    } rows[] = {
        {"backwards along the path", P(-500, 0, 0), P(0, 0, 0)},
        {"across the path", P(0, 500, 0), P(0, 10, 0)},
        {"forwards", P(500, 0, 0), P(10, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BoardAir r;
        r.go();
        // This reference keeps the path alive for the pad response, since the gadget's own pointer
        // does not hold it.
        eRef<eBezierSplineNode> path(new eBezierSplineNode);
        eRef<eSpline3D> s(new eSpline3D);
        // Knots and handles all lie on the x axis, so the tangent points along +x wherever on the
        // path the board is. The length is filled in by hand as the distance between the two ends.
        s->addKnot(P(-1000, 0, 0), P(-1000, 0, 0), P(-500, 0, 0));
        s->addKnot(P(1000, 0, 0), P(500, 0, 0), P(1000, 0, 0));
        s->length = 2000.0f;
        path->addSpline(s);
        r.h.send("setDirectionSpline", path);
        r.o()->_crouchTime = 40.0f;
        r.flyTo(row.point);
        expectNear(r.pad(), row.m, 1e-3f);
    }
}

TEST(SnowboardJump, TheBoardTurnsTowardsTheFlightOrTheRiderSideways)
{
    // With rotate90 the board keeps its exact rotation and the quarter turn goes into the lean,
    // whose z is sin(45 degrees) = 0.7071. Otherwise the board itself turns and the lean stays at
    // zero.
    for (bool sideways : {false, true}) {
        SCOPED_TRACE(sideways);
        BoardAir r;
        r.go([&](int i) { r.h.setProp(i, "rotate90", sideways); });
        r.flyTo(P(500, 0, 0));
        r.o()->_crouchTime = 40.0f;
        r.pad();
        const eQuat q = r.m()->targetSRP.rotation;
        if (sideways) {
            EXPECT_EQ(q.z, 0.0f);
            EXPECT_FLOAT_EQ(r.o()->_leanRotation.z, 0.70710677f);
        } else {
            EXPECT_NE(q.z, 0.0f);
            EXPECT_EQ(r.o()->_leanRotation.z, 0.0f);
        }
    }
}

TEST(SnowboardJump, SubStepsOfTheMove)
{
    // The rows fit one sub-step for every 10 units of the move, rounded up, with at least one and
    // at most six. A move of 25 makes three steps of 8.33, while 100 is held to six of about 16.7,
    // so long moves are sampled more coarsely.
    const struct {
        ePoint3 move;
        int steps;
    } rows[] = {{P(25, 0, 0), 3}, {P(100, 0, 0), 6}, {P(0, 0, 0), 1}, {P(9, 0, 0), 1}, {P(0, 60, 0), 6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.move));
        BoardAir r;
        r.go();
        r.respond(row.move);
        // An assertion, because the next line reads the first recorded position.
        ASSERT_EQ(int(r.script.positions.size()), row.steps);
        expectNear(r.script.positions[0], row.move / float(row.steps), 1e-3f);
        expectNear(r.m()->targetSRP.position, row.move, 1e-3f);
    }
}

TEST(SnowboardJump, TheLandingIsWithinReachOfTheBoard)
{
    // The board first moves down to -1, so a floor at -21 is exactly 20 below it and one at -22 is
    // just out of reach. Landing on track drops only the vertical part of (3, 4, -7), flat NORMAL
    // ground clears all of it, and a miss leaves it as it was.
    const struct {
        const char* what;
        bool withMaterial;
        int type;
        float floorZ;
        bool taken;
        ePoint3 velocity;
    } rows[] = {
        {"track 20 below the board", true, kTrack, -21, true, P(3, 4, 0)},
        {"track 21 below the board", true, kTrack, -22, false, P(3, 4, -7)},
        {"flat NORMAL ground stops the board", false, 0, -21, true, P(0, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BoardAir r;
        eTriMesh* floor =
            probescene::floorAt(r.scene, row.floorZ, row.withMaterial ? probescene::material(row.type) : nullptr, 300);
        probescene::boxAround(floor);
        r.go();
        // Set by hand, with no flight begun, so that the response alone decides whether the point
        // survives: a landing drops it, a miss keeps it.
        r.o()->_naviAcquired = true;
        r.hist()->velocity = P(3, 4, -7);
        r.respond(P(0, 0, -1));
        if (row.taken) {
            expectNear(r.m()->targetSRP.position, P(0, 0, row.floorZ), 1e-3f);
            EXPECT_EQ(r.hist()->groundType, row.withMaterial ? row.type : 0);
            EXPECT_FALSE(r.o()->_naviAcquired);
        } else {
            expectNear(r.m()->targetSRP.position, P(0, 0, -1), 1e-3f);
            EXPECT_EQ(r.hist()->groundType, kNone);
            EXPECT_TRUE(r.o()->_naviAcquired);
        }
        expectNear(r.hist()->velocity, row.velocity, 1e-4f);
    }
}

TEST(SnowboardJump, SlopedNormalGroundSendsTheBoardDownhill)
{
    BoardAir r;
    // The floor tilted about x by a sixteenth of a turn.
    auto* tilt = probescene::transform(r.scene, eSRP(eQuat(P(1, 0, 0), 4096, true), P(0, 0, -15), 1));
    probescene::boxAround(probescene::floorAt(tilt, 0, nullptr, 300));
    r.go();
    r.respond(P(0, 0, -1));
    ASSERT_EQ(r.hist()->groundType, 0);
    ePoint3 n = r.o()->_traceNormal;
    const float h = std::sqrt(n.x * n.x + n.y * n.y);
    // The expected velocity divides by h, so a normal that came out level has to stop the test
    // here.
    ASSERT_GT(h, 0.001f);
    expectNear(r.hist()->velocity, P(n.z * n.x / h, n.z * n.y / h, h) * 20.0f, 1e-3f);
}

TEST(SnowboardJump, TheRampBoxWaitsForItsDelay)
{
    // The ramp is 23 below the moved board, beyond the trace's 20, so only the box can report it.
    // A box hit sets the ground type without pulling the board down, which is why the position is
    // -1 in both cases. A delay still running suppresses the box.
    for (float delay : {0.0f, 25.0f}) {
        SCOPED_TRACE(delay);
        BoardAir r;
        probescene::boxAround(probescene::floorAt(r.scene, -24, probescene::material(kRamp), 300));
        r.go();
        r.o()->_rampCheckDelay = delay;
        r.respond(P(0, 0, -1));
        // The box finds the ramp 23 below; the trace does not reach it.
        EXPECT_EQ(r.hist()->groundType, delay > 0 ? kNone : kRamp);
        expectNear(r.m()->targetSRP.position, P(0, 0, -1), 1e-3f);
    }
}

TEST(SnowboardJump, ARisingFrameLooksForNoGround)
{
    // After rising to 8 the board is 13 above the track, well within the trace's reach, so the
    // upward move is the only thing that keeps it from landing.
    BoardAir r;
    probescene::boxAround(probescene::floorAt(r.scene, -5, probescene::material(kTrack), 300));
    r.go();
    r.o()->_naviAcquired = true;
    r.respond(P(0, 0, 8));
    EXPECT_EQ(r.hist()->groundType, kNone);
    EXPECT_TRUE(r.o()->_naviAcquired);
    expectNear(r.m()->targetSRP.position, P(0, 0, 8), 1e-3f);
}

TEST(SnowboardJump, AnAcuteCornerOutsideARampSendsTheBoardBack)
{
    // The message is printed in both cases, but touching a ramp material lets the move finish.
    // Elsewhere the board is put back, flagged with ENV_KILL_OBJECT and sent the other way at half
    // speed, from 8 to -4. The move of 30 makes three sub-steps, and the two after the wedged one
    // must not carry the board on.
    for (bool onRamp : {false, true}) {
        SCOPED_TRACE(onRamp);
        BoardAir r;
        r.go();
        eRef<eMaterial> ramp(probescene::material(kRamp));
        if (onRamp)
            r.script.touched = {ramp};
        // Wedged in the first sub-step only.
        r.script.perStep = [](ScriptedQuery& q, int i) { q.acute = i == 0; };
        r.hist()->velocity = P(8, 0, 0);
        testing::internal::CaptureStdout();
        r.respond(P(30, 0, 0));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("eSnowboardJumpPhysics::collisionResponse() oooopss!"), std::string::npos);
        const bool killed = r.hist()->flags & eHistory::ENV_KILL_OBJECT;
        EXPECT_EQ(killed, !onRamp);
        if (onRamp) {
            expectNear(r.m()->targetSRP.position, P(30, 0, 0), 1e-3f);
        } else {
            // Back where the first sub-step began, and no further.
            ASSERT_EQ(r.script.positions.size(), 3u);
            expectNear(r.script.positions[2], P(0, 0, 0), 1e-3f);
            expectNear(r.m()->targetSRP.position, P(0, 0, 0), 1e-3f);
            expectNear(r.hist()->velocity, P(-4, 0, 0), 1e-4f);
        }
    }
}

TEST(SnowboardJump, RestartLevelsTheAlignmentNormal)
{
    BoardAir r;
    r.go();
    // A tilted unit vector (0.36 + 0.64 = 1), so a restart that left it alone would show.
    r.m()->_alignNormal = P(0.6f, 0, 0.8f);
    r.m()->restart();
    EXPECT_EQ(r.m()->_alignNormal, P(0, 0, 1));
}
