// The board's surface queries and the board orientation gadget: the nearest
// track crossing whatever the visit order, the kinds the trace passes over,
// the ramp box; the heading's limited turn the short way round and the tilt
// onto the ground; the trace's normal and kinds; the crouch timer and the
// jump scale; the ramp-check delay; the navigation point from a box zone;
// the direction path, its commit and restart; the rider bone's controllers;
// the snow mark; and the script values that would divide by zero.
#include "game/hero/SnowboardOrientation.h"

#include "core/messages.h"
#include "effects/emiter.h"
#include "effects/mark.h"
#include "gadgets/LookAtCtrl.h"
#include "game/hero/springtrunk.h"
#include "hangRig.h"
#include "probeScene.h"
#include "scene/BezierSpline.h"
#include "scene/Ctrl.h"
#include "scene/Zone.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physicstest;
using probescene::P;

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// A rider carrying only the orientation gadget (beside the history and pad
// of every test hero), in a scene of its own.
struct Rider : hangtest::ModeRig<eSnowboardOrientation> {
    // The orientation gadget is itself the rig's mode here, so properties reach it directly and
    // o() is simply the mode. Tests that need bones, marks or an emitter add them before this
    // call, because the gadget looks them up when it starts.
    void go(const std::function<void(int)>& properties = {}) { startMode(properties); }
    eSnowboardOrientation* o() { return m(); }
};

// The heading in degrees, on the compass the gadget keeps its yaw on.
float headingOf(const ePoint3& d)
{
    // The arguments of atan2 are x before y, so the compass is measured from the y axis and
    // shifted by 180: -x is 90, +y is 180, +x is 270, and the board's forward axis, -y, falls on
    // the seam between 0 and 360.
    return 57.295776f * std::atan2(d.x, d.y) + 180.0f;
}

ePoint3 headingDirection(float degrees)
{
    // The inverse of headingOf: 90 becomes -90 degrees before the sine and cosine, which gives
    // (-1, 0, 0).
    const float r = (degrees - 180.0f) * 0.017453292f;
    return P(std::sin(r), std::cos(r), 0);
}

// Yaw difference reduced to (-180, 180].
float yawDifference(float a, float b)
{
    // fmod keeps the sign of its first argument, so both ends need correcting: 8 - 358 = -350
    // becomes 10, and 358 - 8 = 350 becomes -10.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d <= -180.0f)
        d += 360.0f;
    return d;
}

} // namespace

// ---- the surface queries

TEST(SwampTracer, KeepsTheNearestCrossingWhateverTheOrder)
{
    // The floors are attached in both orders, so keeping the first or the last crossing would fail
    // one of the passes. The distance of 110 is the 100 handed to the trace plus the 10 from the
    // point down to the near floor; the far floor would give 170.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near floor visited first" : "far floor visited first");
        Rider r;
        const float heights[2] = {nearFirst ? 0.0f : -60.0f, nearFirst ? -60.0f : 0.0f};
        for (float z : heights)
            probescene::boxAround(probescene::floorAt(r.scene, z, probescene::material(0x40000001), 100));
        r.go();
        r.o()->trace(P(0, 0, 10), kIdentity, 100, 250);
        EXPECT_EQ(r.o()->_traceType, 0x40000001);
        expectNear(r.o()->_tracePoint, P(0, 0, 0));
        EXPECT_NEAR(r.o()->_tracer._hitDistance, 110.0f, 1e-3f);
        EXPECT_NE(r.o()->_traceGeometry, nullptr);
    }
}

TEST(SwampTracer, KindsItReportsAndPassesOver)
{
    // A second floor of kind 5 lies at -80 under each surface. A result of 5 at -80 therefore
    // means the upper surface was passed over and the trace went on. The destroyable surface
    // behaves differently: the result is -1, so the floor beneath it is not reported either.
    const struct {
        const char* what;
        bool withMaterial;
        int type;
        int expected;
        float expectedZ;
    } rows[] = {
        {"geometry without material is NORMAL", false, 0, 0, 0},
        {"track", true, 0x40000004, 0x40000004, 0},
        {"hurting objects are not track", true, 0x20000007, 5, -80},
        {"kill water is not track", true, 0x30000009, 5, -80},
        {"a destroyable surface is no ground", true, int(0x80000003), -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Rider r;
        probescene::boxAround(probescene::floorAt(r.scene, 0, row.withMaterial ? probescene::material(row.type) : nullptr, 100));
        probescene::boxAround(probescene::floorAt(r.scene, -80, probescene::material(5), 100));
        r.go();
        r.o()->trace(P(0, 0, 10), kIdentity, 100, 250);
        EXPECT_EQ(r.o()->_traceType, row.expected);
        // With no ground reported there is no crossing whose height could be compared.
        if (row.expected != -1) {
            EXPECT_NEAR(r.o()->_tracePoint.z, row.expectedZ, 1e-3f);
        }
    }
}

TEST(SwampTracer, AMissLeavesNoGroundAndARiderWithoutABoxTracesNothing)
{
    Rider far;
    far.go();
    far.o()->trace(P(0, 0, 10), kIdentity, 100, 250);
    EXPECT_EQ(far.o()->_traceType, -1);
    EXPECT_EQ(far.o()->_traceGeometry, nullptr);

    // The floor here lies only 10 below the traced point, so finding nothing is due to the absent
    // box and not to an empty scene. The restart at the end has to get through without a box as
    // well.
    PhysicsRig boxless(false);
    const int i = boxless.h.declare(boxless.h.ns, &eSnowboardOrientation::_TypeInfo, "orientation");
    boxless.h.start();
    probescene::floorAt(boxless.scene, 0, nullptr, 100);
    ASSERT_EQ(boxless.h.actor->getALBox(), nullptr);
    auto* o = boxless.h.gadget<eSnowboardOrientation>(i);
    o->trace(P(0, 0, 10), kIdentity, 100, 250);
    EXPECT_EQ(o->_traceType, -1);
    EXPECT_EQ(o->_traceGeometry, nullptr);
    o->restart();
}

TEST(SwampTracer, ACollisionMeshThatIgnoresTheHeroEndsTheActorsVisit)
{
    // A return of 1 ends the visit to this actor and 0 lets it go on. The same shape is asked
    // twice with only heroResponse changed, so nothing else can account for the difference.
    eSwampTracer tracer;
    eRef<eCollisionMesh> shape(new eCollisionMesh);
    shape->heroResponse = false;
    EXPECT_EQ(tracer.isectMeshChecker(shape), 1);
    shape->heroResponse = true;
    EXPECT_EQ(tracer.isectMeshChecker(shape), 0);
}

TEST(SwampTracer, TheNormalIsTurnedToTheBoardsUpSide)
{
    // A ceiling crossed from below hands a downward normal.
    Rider r;
    // The corners are wound clockwise as seen from above, so the cross product of the edges points
    // along -z.
    probescene::boxAround(probescene::mesh(
        r.scene,
        tracescene::geoSet({P(-100, -100, 50), P(-100, 100, 50), P(100, 100, 50)}), nullptr));
    r.go();
    // The triangle covers only the half where y is at least x. The point is moved to y = 50 to
    // cross its inside and not the diagonal edge, which runs over the origin.
    r.o()->trace(P(0, 50, 0), kIdentity, 100, 100);
    ASSERT_EQ(r.o()->_traceType, 0);
    EXPECT_GT(r.o()->_traceNormal.z, 0.0f);
    // Upside down, the board's up side is -z.
    r.o()->trace(P(0, 50, 0), eQuat(1, 0, 0, 0), 100, 100);
    ASSERT_EQ(r.o()->_traceType, 0);
    EXPECT_LT(r.o()->_traceNormal.z, 0.0f);
}

TEST(SwampBoxIsectAction, SeesRampsOnlyAndNotShapeNodes)
{
    Rider r;
    probescene::boxAround(probescene::floorAt(r.scene, -20, probescene::material(0x40000001), 100));
    r.go();
    // Each run starts from an empty result, so whatever geometry is found afterwards comes from
    // this pass over the colliders.
    auto run = [&](eSwampBoxIsectAction& box) {
        box._geometry = nullptr;
        box._distance = -999.0f;
        box.continueAfterHit = 1;
        box.iterateColliders(r.h.actor->getALBox());
    };
    // Placed at z = -20, the board's box reaches from -25 to -15 and cuts both the track at -20
    // and the ramp at -22. The kind of surface alone decides which one is reported, and the
    // point's height of -22 confirms it was the ramp.
    const eBox3 board(P(-80, -30, -5), P(80, 30, 5));
    // Track is not a ramp.
    eSwampBoxIsectAction onTrack(board, P(0, 0, -20), kIdentity);
    run(onTrack);
    EXPECT_FALSE(onTrack.isCollision());
    eTriMesh* ramp = probescene::floorAt(r.scene, -22, probescene::material(0x40000008), 100);
    probescene::boxAround(ramp);
    eSwampBoxIsectAction found(board, P(0, 0, -20), kIdentity);
    run(found);
    EXPECT_TRUE(found.isCollision());
    EXPECT_EQ(found._geometry, ramp);
    EXPECT_NEAR(found._point.z, -22.0f, 1e-3f);

    // A collision sphere or cylinder reports a negative triangle.
    eSwampBoxIsectAction box(board, P(0, 0, 0), kIdentity);
    ePlane plane(P(0, 0, 1), 0);
    // The ramp is handed over on purpose: its kind would be accepted, so only the negative
    // triangle number can be the reason for the refusal, which leaves the flag and the geometry
    // untouched.
    EXPECT_EQ(box.hit(P(0, 0, 0), ramp, -1, plane), 0);
    EXPECT_FALSE(box.hitFlag);
    EXPECT_EQ(box._geometry, nullptr);
}

// ---- heading and tilt

TEST(SnowboardOrientation, TheHeadingTurnsAtMostFiveDegreesTheShortWay)
{
    // One call turns the yaw by at most 5 degrees, along the shorter arc. From 8 to 358 the plain
    // difference is 350, but the short way is 10 down, so the yaw becomes 3. From 100 to 290 it is
    // 190 up or 170 down, so it goes down to 95. A difference of 3 is taken whole, and 358 + 5 =
    // 363 wraps to 3.
    const struct {
        const char* what;
        float yaw;
        float heading;
        float expected;
    } rows[] = {
        {"10 below across 0 (delta 350)", 8, 358, 3},
        {"10 below", 100, 90, 95},
        {"3 above: all of it", 100, 103, 103},
        {"170 above", 100, 270, 105},
        {"190 above: the other way", 100, 290, 95},
        {"across 360 upwards", 358, 8, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Rider r;
        r.go();
        eSnowboardOrientation* o = r.o();
        o->_yaw = row.yaw;
        // Yaw and both rotations are set to the same heading, so that the call starts from one
        // consistent state.
        o->_yawRotation = o->_boardRotation = eSnowboardOrientation::yawRotationOf(row.yaw);
        // The direction is 30 long, so the limit on the turn must not depend on its length.
        o->computeOrientation(headingDirection(row.heading) * 30.0f, P(0, 0, 1), false);
        EXPECT_NEAR(o->_yaw, row.expected, 1e-3f);
        EXPECT_GE(o->_yaw, 0.0f);
        EXPECT_LE(o->_yaw, 360.0f);
    }
}

TEST(SnowboardOrientation, TheBoardEndsUpFacingTheTravelOnTheGround)
{
    Rider r;
    r.go();
    eSnowboardOrientation* o = r.o();
    const ePoint3 travel = P(3, -1, 0);
    // The squared length of (0.3, 0.1, 1) is 1.1, so the factor makes it a unit normal, as the
    // comparison with the board's up axis needs.
    const ePoint3 slope = ePoint3(0.3f, 0.1f, 1.0f) * (1.0f / std::sqrt(1.1f));
    eQuat q = kIdentity;
    // At 5 degrees a call, 36 calls cover the longest possible turn of 180. The remaining ones
    // leave time for the tilt to settle on the slope.
    for (int i = 0; i < 80; ++i)
        q = o->computeOrientation(travel, slope, true);
    // The forward axis (local -y) goes with the travel across the ground ...
    const ePoint3 f = q * P(0, -1, 0);
    EXPECT_NEAR(yawDifference(headingOf(f), headingOf(travel)), 0.0f, 3.0f);
    // ... and the up axis stands on the ground's normal.
    expectNear(q * P(0, 0, 1), slope, 0.02f);

    // Without the normal the board is the pure heading.
    const eQuat flat = o->computeOrientation(travel, slope, false);
    expectNear(flat * P(0, 0, 1), P(0, 0, 1), 1e-5f);

    // A zero direction keeps the heading.
    const float yaw = o->_yaw;
    o->computeOrientation(P(0, 0, 0), P(0, 0, 1), true);
    EXPECT_EQ(o->_yaw, yaw);
}

TEST(SnowboardOrientation, YawReadFromARotation)
{
    // Values at and near the seam are included because a yaw of 0 may be read back as just under
    // 360. The wrapped difference accepts that, while the two quantisations of about 0.011 each
    // stay below the 0.025 allowed.
    for (float yaw : {0.0f, 30.0f, 135.0f, 200.0f, 359.0f}) {
        SCOPED_TRACE(yaw);
        const float read = eSnowboardOrientation::yawOf(eSnowboardOrientation::yawRotationOf(yaw));
        // Two 16-bit quantisations, each within 360 / 32768.
        EXPECT_NEAR(yawDifference(read, yaw), 0.0f, 0.025f);
    }
}

// ---- the crouch, the ramp check and the navigation point

TEST(SnowboardOrientation, TheCrouchSizesTheJump)
{
    // The scale is the crouch time over a maxJumpTime of 40, raised to 0.45 where it falls below:
    // 20 / 40 = 0.5, while 10 / 40 = 0.25 and 0 / 40 both give 0.45. Even a jump without a crouch
    // therefore has some strength.
    const struct {
        float crouch;
        float scale;
    } rows[] = {{20, 0.5f}, {10, 0.45f}, {0, 0.45f}, {40, 1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.crouch);
        Rider r;
        r.go();
        r.o()->_crouchTime = row.crouch;
        EXPECT_FLOAT_EQ(r.o()->jumpScale(), row.scale);
    }
    // The timer runs while crouching, from 0 again at each start, and stops
    // at maxJumpTime.
    Rider r;
    r.go();
    // The timer grows by the actor's last step: 15 after one update. Four more would bring it to
    // 75, but it is held at 40, which keeps the jump scale from passing 1.
    r.h.actor->lastStep = 15.0f;
    r.h.send("startCrouch");
    r.o()->update(r.h.actor->getAnimate());
    EXPECT_FLOAT_EQ(r.o()->_crouchTime, 15.0f);
    for (int i = 0; i < 4; ++i)
        r.o()->update(r.h.actor->getAnimate());
    EXPECT_FLOAT_EQ(r.o()->_crouchTime, 40.0f);
    r.h.send("endCrouch");
    r.h.send("startCrouch");
    EXPECT_FLOAT_EQ(r.o()->_crouchTime, 0.0f);
    r.h.send("endCrouch");
    // With the crouch ended, an update must not add its 15 to the timer.
    r.o()->update(r.h.actor->getAnimate());
    EXPECT_FLOAT_EQ(r.o()->_crouchTime, 0.0f);
}

TEST(SnowboardOrientation, TheRampCheckDelayReachesTheOtherReceiversToo)
{
    Rider r;
    r.go();
    r.h.heard();
    eMsg msg("disbaleExtraRampCheck");
    // The handler acts on the message but returns -1, which leaves it to the other receivers; the
    // message sent through the rig below is indeed heard. The odd spelling is the message's actual
    // name and has to match on both sides.
    EXPECT_EQ(eSnowboardOrientation::handler(r.o(), &msg), -1);
    EXPECT_FLOAT_EQ(r.o()->_rampCheckDelay, 25.0f);
    r.h.send("disbaleExtraRampCheck");
    EXPECT_EQ(r.h.heard(), "disbaleExtraRampCheck");
    // Steps of 12.5 use up the delay of 25 in exactly two updates: 12.5 is left after the first
    // and nothing after the second.
    r.h.actor->lastStep = 12.5f;
    r.o()->update(r.h.actor->getAnimate());
    EXPECT_GT(r.o()->_rampCheckDelay, 0.0f);
    r.o()->update(r.h.actor->getAnimate());
    EXPECT_LE(r.o()->_rampCheckDelay, 0.0f);
}

TEST(SnowboardOrientation, TheNavigationPointComesFromTheZonesGroup)
{
    Rider r;
    r.go();
    // The gadget goes from the sending zone up to its group and looks there for the node named
    // '+navi'. It takes that node's world position, so the zone's own place does not matter.
    auto* group = new eTransform("jumpGroup", r.scene);
    auto* zone = new eBoxZone(eBox3(P(-10, -10, -10), P(10, 10, 10)));
    zone->setName("zone");
    group->attachChild(zone, -1);
    auto* navi = new eTransform("+navi", group);
    navi->setWorld(eSRP(kIdentity, P(500, 40, -300), 1));

    EXPECT_FALSE(r.o()->getStatus("isNaviAcquired", nullptr));
    eMsg msg("acquireNaviPoint");
    msg.sender = zone;
    EXPECT_EQ(eSnowboardOrientation::handler(r.o(), &msg), 1);
    EXPECT_TRUE(r.o()->getStatus("isNaviAcquired", nullptr));
    EXPECT_EQ(r.o()->_naviPoint, P(500, 40, -300));
    // A newly acquired point is not yet started, which makes the jump work out a direction and
    // speed for it on its next pad response.
    EXPECT_FALSE(r.o()->_naviStarted);

    // A sender without a group is passed over with a warning.
    Rider lone;
    lone.go();
    // Held by a reference because no parent owns it. Having no parent also means there is no group
    // to search: the message still counts as handled, with a return of 1, but no point is
    // acquired. A null sender ends the same way.
    eRef<eBoxZone> orphan(new eBoxZone(eBox3(P(0, 0, 0), P(1, 1, 1))));
    eMsg again("acquireNaviPoint");
    again.sender = orphan;
    testing::internal::CaptureStdout();
    EXPECT_EQ(eSnowboardOrientation::handler(lone.o(), &again), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    EXPECT_FALSE(lone.o()->_naviAcquired);
    again.sender = nullptr;
    EXPECT_EQ(eSnowboardOrientation::handler(lone.o(), &again), 1);
    EXPECT_FALSE(lone.o()->_naviAcquired);
}

TEST(SnowboardOrientationDeathTest, AZoneGroupWithoutANavigationPointIsFatal)
{
    // Unlike a zone without a group, a group that lacks the '+navi' node stops the program. The
    // message names the zone, hence its distinct name here, and the plus sign is escaped because
    // the expected text is a regular expression.
    EXPECT_EXIT(
        {
            Rider r;
            r.go();
            auto* group = new eTransform("jumpGroup", r.scene);
            auto* zone = new eBoxZone(eBox3(P(-10, -10, -10), P(10, 10, 10)));
            zone->setName("rampZone");
            group->attachChild(zone, -1);
            eMsg msg("acquireNaviPoint");
            msg.sender = zone;
            eSnowboardOrientation::handler(r.o(), &msg);
        },
        testing::ExitedWithCode(1), "there shuld be naviPoint named '\\+navi' linked to boxZone : 'rampZone'");
}

TEST(SnowboardOrientationDeathTest, AnUnknownStatusIsFatal)
{
    // The name differs from the valid isNaviAcquired by one missing letter. Such a slip has to end
    // the program and not read as false.
    EXPECT_EXIT(
        {
            Rider r;
            r.go();
            r.o()->getStatus("isNaviAquired", nullptr);
        },
        testing::ExitedWithCode(1), "Undefined status isNaviAquired");
}

// ---- the direction path: commit and restart

TEST(SnowboardOrientation, RestartResumesAtTheCommittedPathParameter)
{
    // A restart drops the path and any acquired point, and sets the path parameter back to its
    // last committed value. Without a commit that value is the 0 from the start.
    Rider r;
    r.go();
    eSnowboardOrientation* o = r.o();
    eRef<eBezierSplineNode> path(new eBezierSplineNode);
    r.h.send("setDirectionSpline", path);
    EXPECT_EQ(o->_directionPath.get(), static_cast<eBezierSplineNode*>(path));

    // Nothing committed since begin: back to 0.
    o->_directionPathT = 0.4f;
    o->restart();
    EXPECT_EQ(o->_directionPath.get(), nullptr);
    EXPECT_EQ(o->_directionPathT, 0.0f);

    o->_directionPathT = 0.3f;
    // The scene reaches the gadget through its list of commitables and has it store 0.3. The 0.7
    // written afterwards is never committed, so the restart discards it.
    r.scene->commit();
    o->_directionPathT = 0.7f;
    o->_naviAcquired = true;
    o->restart();
    EXPECT_EQ(o->_directionPathT, 0.3f);
    EXPECT_FALSE(o->_naviAcquired);

    // Once the gadget has ended, the scene commits without it.
    r.h.actor->end();
    // The gadget must take itself off the list when it ends, or a later commit would reach it
    // after its end.
    EXPECT_EQ(r.scene->commitables.count, 0);
}

TEST(SnowboardOrientation, TheDirectionPathNeitherTakesOtherNodesNorDangles)
{
    Rider r;
    r.go();
    // A plain transform is refused with a warning, and the path stays null instead of holding a
    // node of the wrong type.
    eRef<eTransform> notAPath(new eTransform);
    testing::internal::CaptureStdout();
    r.h.send("setDirectionSpline", notAPath);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    EXPECT_EQ(r.o()->_directionPath.get(), nullptr);

    eRef<eBezierSplineNode> path(new eBezierSplineNode);
    r.h.send("setDirectionSpline", path);
    ASSERT_NE(r.o()->_directionPath.get(), nullptr);
    // This was the last reference, so the path dies here and the gadget's pointer turns null by
    // itself. The tangent is then zero, and advancing along the path has to return without
    // touching the dead node.
    path = nullptr;
    EXPECT_EQ(r.o()->_directionPath.get(), nullptr);
    EXPECT_EQ(r.o()->directionTangent(), P(0, 0, 0));
    r.o()->advanceDirectionPath(P(1, 2, 3));
}

namespace {

// An application whose hero is a given node.
struct HeroApp : eApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

} // namespace

TEST(SnowboardOrientation, RestartPutsTheRiderAtTheHerosStartOnTheTrack)
{
    for (bool track : {true, false}) {
        SCOPED_TRACE(track ? "over the track" : "over nothing");
        // Declared before the rider, so the application outlives it. The hero can be filled in
        // only after the rider exists, and it must be set before the restart, which finds the
        // start position through it.
        HeroApp app;
        Rider r;
        if (track)
            probescene::boxAround(probescene::floorAt(r.scene, 0, probescene::material(0x40000004), 400));
        r.go();
        const eQuat heading = eSnowboardOrientation::yawRotationOf(90.0f);
        // Near enough that the rider's box reaches the track.
        r.h.actor->setInitialSRP(eSRP(heading, P(50, 60, 150), 1));
        app.hero = r.h.actor;
        // Moved well away from the start, so that a restart which left the rider in place would
        // fail every position check.
        r.h.actor->local.position = P(-300, -300, 900);
        r.o()->restart();
        // Over the track the rider is set down from 150 to the surface at 0; with nothing beneath,
        // the start height is kept. The local position, the world position and the box all have to
        // agree after the jump back.
        const ePoint3 expected = track ? P(50, 60, 0) : P(50, 60, 150);
        expectNear(r.h.actor->local.position, expected, 1e-3f);
        expectNear(r.h.actor->world.position, expected, 1e-3f);
        EXPECT_NEAR(r.o()->_yaw, 90.0f, 0.02f);
        expectNear(forward(r.h.actor->local.rotation), forward(heading), 1e-4f);
        // The broad-phase box went along.
        const eALBox* box = r.h.actor->getALBox();
        expectNear((box->getMin() + box->getMax()) * 0.5f, expected, 1e-3f);
    }
}

TEST(SnowboardOrientation, AGadgetThatDiesFirstLeavesTheScenesCommitables)
{
    eRef<eScene> scene(new eScene);
    // The gadget registers itself with the current scene in begin, so the scene has to be made
    // current first.
    scene->setAsCurrent();
    eRef<Actor> actor(new Actor("rider"));
    eRef<eSnowboardOrientation> o(new eSnowboardOrientation);
    o->begin(actor, nullptr);
    EXPECT_EQ(scene->commitables.count, 1);
    // The gadget is released without having been ended, so its destruction has to remove the
    // entry. The commit that follows would otherwise call into a freed object.
    o = nullptr;
    EXPECT_EQ(scene->commitables.count, 0);
    scene->commit();
}

// ---- the rider bone

TEST(SnowboardOrientation, TheRiderBoneGetsAControllerTheBoardCanTurn)
{
    // NONE has no rider bone, EXTRA a bone whose controller can already take the extra turn, OTHER
    // a bone with some other controller, and BARE a bone with no controller.
    enum Case { NONE, EXTRA, OTHER, BARE };
    for (Case c : {NONE, EXTRA, OTHER, BARE}) {
        SCOPED_TRACE(int(c));
        Rider r;
        eRef<eCtrl<eSRP>> before;
        eTransform* bone = nullptr;
        if (c != NONE) {
            bone = new eTransform("+pim", r.h.actor);
            if (c == EXTRA)
                before = new eExtraRotMultiCtrl;
            else if (c == OTHER)
                before = new eSRPCombineCtrl;
            // The controller is put on the bone before the start, because that is when the gadget
            // picks, wraps or creates one.
            bone->ctrl = before;
        }
        r.go();
        eSnowboardOrientation* o = r.o();
        switch (c) {
        case NONE:
            EXPECT_EQ(o->_extraRotCtrl.get(), nullptr);
            EXPECT_EQ(o->_exactRotCtrl.get(), nullptr);
            break;
        case EXTRA:
            // A suitable controller is used as it is, and the bone keeps it.
            EXPECT_EQ(o->_extraRotCtrl.get(), static_cast<eCtrl<eSRP>*>(before));
            EXPECT_EQ(static_cast<eCtrl<eSRP>*>(bone->ctrl), static_cast<eCtrl<eSRP>*>(before));
            break;
        case OTHER: {
            // Any other controller is wrapped, not replaced, so its motion is still there beneath
            // the added turn.
            ASSERT_NE(o->_extraRotCtrl.get(), nullptr);
            EXPECT_EQ(static_cast<eCtrl<eSRP>*>(bone->ctrl), static_cast<eCtrl<eSRP>*>(o->_extraRotCtrl.get()));
            EXPECT_EQ(static_cast<eCtrl<eSRP>*>(o->_extraRotCtrl->wrapped), static_cast<eCtrl<eSRP>*>(before));
            EXPECT_FLOAT_EQ(o->_extraRotCtrl->factor, 0.2f);
            break;
        }
        case BARE: {
            ASSERT_NE(o->_exactRotCtrl.get(), nullptr);
            // A bare bone gets a combining controller with only its rotation part filled. The
            // position part stays null.
            auto* combine = dynamic_cast<eSRPCombineCtrl*>(static_cast<eCtrl<eSRP>*>(bone->ctrl));
            ASSERT_NE(combine, nullptr);
            EXPECT_EQ(combine->getRotCtrl(), static_cast<eCtrl<eQuat>*>(o->_exactRotCtrl.get()));
            EXPECT_EQ(combine->getPosCtrl(), nullptr);
            break;
        }
        }
        // The lean goes to whichever controller there is, and is kept.
        const eQuat a(0, 0, 0.70710677f, 0.70710677f), b(0.1f, 0, 0, 0.99498744f);
        o->applyLean(a, b);
        EXPECT_EQ(o->_leanRotation.z, a.z);
        if (c == BARE) {
            const eQuat v = o->_exactRotCtrl->_value, ba = b * a;
            EXPECT_EQ(v.x, ba.x);
            EXPECT_EQ(v.w, ba.w);
        }
        if (c == EXTRA || c == OTHER) {
            EXPECT_TRUE(o->_extraRotCtrl->postRotation);
            const eQuat t = o->_extraRotCtrl->target, ba = b * a;
            EXPECT_EQ(t.x, ba.x);
            EXPECT_EQ(t.z, ba.z);
        }
    }
}

// ---- the snow mark and the emitter

TEST(SnowboardOrientation, TheMarkLiesAroundTheRiderAndWithoutMarksNothingHappens)
{
    Rider bare;
    bare.go();
    bare.o()->computeMark(P(0, 0, 0), P(0, -10, 0), false);

    Rider r;
    // The marks and the emitter are put in place before the start so that the gadget can find
    // them. The rider above has neither, and computing a mark for it must simply return.
    const int marks = r.h.declare(r.h.ns, &eMarks::_TypeInfo, "marks");
    auto* emitterGroup = new eTransform("spray", r.h.actor);
    auto* emitter = new eParticleEmiter;
    emitterGroup->attachChild(emitter, -1);
    r.go();
    eSnowboardOrientation* o = r.o();
    EXPECT_EQ(o->_emitter.get(), emitter);
    ASSERT_EQ(o->_marks.get(), r.h.gadget<eMarks>(marks));
    // The blend is set through the gadget's pointer and read from the emitter itself, which shows
    // that both reach the same control block.
    o->_emitter->getGlobalCtrl()->setMasterBlend(0.25f);
    EXPECT_EQ(emitter->globalCtrl.masterBlend, 0.25f);

    r.h.actor->world.position = P(100, 200, 50);
    // The mark is centred 12 above the rider: 50 + 12 = 62.
    const ePoint3 base = P(100, 200, 62);
    // Braking: the two ends mirror each other about the rider.
    o->computeMark(P(0, 0, 0), P(0, -10, 0), true);
    eMarks* m = r.h.gadget<eMarks>(marks);
    expectNear(m->markPos1 - base, (m->markPos2 - base) * -1.0f, 1e-3f);
    // Riding straight along the board: the ends sit to either side, 25
    // across, level with the rider.
    o->computeMark(P(0, 0, 0), P(0, -10, 0), false);
    // Twice 25 makes 50, shortened by the factor 1 - 0.3213 = 0.6787, so the ends are about 33.9
    // apart.
    EXPECT_NEAR((m->markPos1 - m->markPos2).length(), 50.0f * (1.0f - std::fabs(std::sin(0.32707f))), 0.05f);
    EXPECT_NEAR(m->markPos1.z, 62.0f, 1e-3f);
}

// ---- script values that divide

TEST(SnowboardOrientation, ZeroTimesFromScriptsAreRaisedWithAWarning)
{
    Rider r;
    r.go([&](int i) {
        r.h.setProp(i, "maxJumpTime", 0.0f);
        r.h.setProp(i, "naviFlyTime", 0.0f);
    });
    // The zero from the script is still in place after the start. It is raised only when a method
    // is about to use it, so the two calls below have to fall within the captured output.
    ASSERT_EQ(r.o()->maxJumpTime, 0.0f);
    testing::internal::CaptureStdout();
    const float scale = r.o()->jumpScale();
    const float fly = r.o()->flyTime();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eSnowboardOrientation: maxJumpTime"), std::string::npos);
    EXPECT_NE(out.find("WARNING: eSnowboardOrientation: naviFlyTime"), std::string::npos);
    // With a crouch time of 0, an unraised maxJumpTime would give 0 / 0, which is not a finite
    // number. The fly time must be above zero because the distance to the navigation point is
    // divided by it.
    EXPECT_TRUE(std::isfinite(scale));
    EXPECT_GT(fly, 0.0f);
}
