// The swamp ride: the state's values read at enter, the steering lock and its
// one event, the smoothed slope and its push, the speed limit and the wall
// blend, the collision sub-steps with their ground snap and wall push, the
// hull made only when missing, and a zero step.
#include "game/hero/swampride.h"

#include "game/hero/nodes.h"
#include "hangRig.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace physicstest;

namespace {

constexpr int kSwampFloor = eSwampRidePhysics::SWAMP_FLOOR;
constexpr int kSwampWall = 0x40000005;

// The scripted query with a ground point under every tested position, at a
// fixed height.
struct GroundAt : ScriptedQuery {
    float groundZ = 0.0f;
    void collide(eMurokIA& q) override
    {
        ScriptedQuery::collide(q);
        q.tracedPoints[eMurokIA::GROUND] = ePoint3(q.position.x, q.position.y, groundZ);
    }
};

struct Swamp : hangtest::ModeRig<eSwampRidePhysics> {
    GroundAt query;

    void start(const std::function<void(int)>& properties = {})
    {
        startMode(properties);
        m()->query.script = &query;
    }
    // One pad response from the origin with the hero's facing and velocity
    // as given.
    ePoint3 move(const ePoint3& velocity, const eQuat& facing = eQuat(0, 0, 0, 1), float dt = 1.0f)
    {
        hist()->velocity = velocity;
        m()->frameStep = dt;
        m()->startSRP = m()->targetSRP = eSRP(facing, ePoint3(0, 0, 0), 1.0f);
        return m()->padResponse();
    }
    void respondFrom(const ePoint3& start, const ePoint3& d)
    {
        m()->startSRP = m()->targetSRP = eSRP(eQuat(0, 0, 0, 1), start, 1.0f);
        m()->displacement = d;
        m()->collisionResponse();
    }
    // How many "steeringOK" the actor heard since the last call.
    int steeringEvents()
    {
        const std::string heard = " " + h.heard() + " ";
        int n = 0;
        for (size_t at = heard.find(" steeringOK "); at != std::string::npos; at = heard.find(" steeringOK ", at + 1))
            ++n;
        return n;
    }
    void ground(int type, const ePoint3& normal)
    {
        query.groundType = type;
        query.groundNormal = normal;
    }
    void stickRight()
    {
        padGadget()->_leftStick = ePoint3(1, 0, 0);
        padGadget()->_leftLength = 1.0f;
    }
};

// The facing that turns the forward axis along +x.
eQuat facingPlusX()
{
    return eQuat(ePoint3(0, 0, 1), int(-90.0f * 182.04445f), true);
}

} // namespace

TEST(SwampRide, VocabularyAndTheStateValuesReadAtEveryEnter)
{
    EXPECT_EQ(herotest::enumOf(&eSwampRidePhysics::_TypeInfo),
              "stext ctrl.turningInertia; stext ctrl.forwardInertia; stext ctrl.floorInertia; "
              "stext ctrl.wallInertia; stext ctrl.maximumV; stext ctrl.minimumV; stext ctrl.noSteeringTime; "
              "status steeringOK; status moveOnTheWall; msg resetYaw; msg discardRollPitch; msg setAnimRate eFloat");
    Swamp r;
    r.h.setString("ctrl", "turningInertia", "4");
    r.h.setString("ctrl", "maximumV", "120");
    r.start();
    eSwampRidePhysics& m = *r.m();
    EXPECT_EQ(m._turningInertia, 4.0f);
    EXPECT_EQ(m._maximumV, 120.0f);
    // The rest keep their defaults.
    EXPECT_EQ(m._forwardInertia, 1.0f);
    EXPECT_EQ(m._floorInertia, 2.0f);
    EXPECT_EQ(m._wallInertia, 3.0f);
    EXPECT_EQ(m._minimumV, 30.0f);
    EXPECT_EQ(m._noSteeringTime, 0.0f);
    // A value changed in the state counts from the next enter.
    r.h.setString("ctrl", "wallInertia", "5");
    EXPECT_EQ(m._wallInertia, 3.0f);
    m.enter(r.h.ns);
    EXPECT_EQ(m._wallInertia, 5.0f);
}

TEST(SwampRide, TheSteeringLockEndsWithOneEvent)
{
    // The frames (1-based) in which "steeringOK" arrives, for a no-steering
    // time and a frame step; the default 0 gives it after the first frame.
    const struct {
        const char* time;
        float dt;
        int frame;
    } rows[] = {{nullptr, 1.0f, 1}, {"0", 1.0f, 1}, {"2", 1.0f, 3}, {"1.5", 1.0f, 2}, {"2", 0.5f, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.time ? row.time : "default") + " at step " + std::to_string(row.dt));
        Swamp r;
        if (row.time)
            r.h.setString("ctrl", "noSteeringTime", row.time);
        r.start();
        r.stickRight();
        r.h.heard();
        for (int frame = 1; frame <= 8; ++frame) {
            r.update(row.dt);
            EXPECT_EQ(r.steeringEvents(), frame == row.frame ? 1 : 0) << "frame " << frame;
            EXPECT_EQ(r.m()->getStatus("steeringOK", nullptr) != 0, frame >= row.frame) << "frame " << frame;
        }
    }
}

TEST(SwampRide, TheStickSteersOnlyOnceTheLockHasEnded)
{
    // The camera looks along -y, so the stick held right asks for +x or -x.
    ObserverApp camera(ePoint3(0, 300, 100), ePoint3(0, -1, 0));
    Swamp r;
    r.h.setString("ctrl", "noSteeringTime", "1");
    r.start();
    r.stickRight();
    // Locked: the wanted facing is the current one, so the ride goes on
    // straight ahead (-y) however the stick is held.
    const ePoint3 locked = r.move(ePoint3(0, -10, 0));
    EXPECT_EQ(locked.x, 0.0f);
    r.m()->_steeringOK = true;
    const ePoint3 free = r.move(ePoint3(0, -10, 0));
    EXPECT_NE(free.x, 0.0f);
    // A fresh enter with a positive time locks the stick again.
    r.m()->enter(r.h.ns);
    EXPECT_FALSE(r.m()->_steeringOK);
}

TEST(SwampRide, TheSlopeIsSmoothedAndSnapsUpOnGentleGround)
{
    // Ground normals met in successive frames and the slope after each.
    const ePoint3 steep(0.6f, 0.0f, 0.8f);
    const struct {
        const char* what;
        std::vector<ePoint3> normals;
        ePoint3 slope;
    } rows[] = {
        {"flat", {{0, 0, 1}}, {0, 0, 1}},
        {"gentle, n.z 0.9", {{0.43588989f, 0, 0.9f}}, {0, 0, 1}},
        {"steep once", {steep}, {0.03f, 0, 0.99f}},
        {"steep, given upside down", {-steep}, {0.03f, 0, 0.99f}},
        {"steep twice", {steep, steep}, {0.0585f, 0, 0.9805f}},
        {"steep, then gentle", {steep, steep, {0.3f, 0, 0.95393920f}}, {0, 0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Swamp r;
        r.start();
        for (const ePoint3& n : row.normals) {
            r.query.groundNormal = n;
            r.move(ePoint3(0, 0, 0));
        }
        expectNear(r.m()->_slope, row.slope, 1e-6f);
        EXPECT_LE(r.m()->_slope.length(), 1.0f + 1e-6f);
    }
}

TEST(SwampRide, TheSlopePushesAndOffTheFloorTheStickCannotSteerAlongIt)
{
    // From rest, facing +x (the slope's horizontal direction), one step of 1:
    // the move is the facing weighted by the turning inertia (2.8) plus the
    // slope (0.03, 0, 0.99) weighted by the floor (2) or wall (3) inertia.
    // Off the floor the facing's component along the slope is taken away first.
    // On flat ground the slope is straight up and only the facing counts.
    const struct {
        const char* what;
        int type;
        ePoint3 normal;
        ePoint3 moved;
    } rows[] = {
        {"swamp floor slope", kSwampFloor, {0.6f, 0, 0.8f}, {2.8f + 0.06f, 0, 0}},
        {"swamp wall slope", kSwampWall, {0.6f, 0, 0.8f}, {0.09f, 0, 0}},
        {"no ground", kNone, {0.6f, 0, 0.8f}, {0.09f, 0, 0}},
        {"flat swamp floor", kSwampFloor, {0, 0, 1}, {2.8f, 0, 0}},
        {"flat other ground", kNormal, {0, 0, 1}, {2.8f, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Swamp r;
        r.start();
        r.ground(row.type, row.normal);
        expectNear(r.move(ePoint3(0, 0, 0), facingPlusX()), row.moved);
    }
}

TEST(SwampRide, SpeedLimitAndWallBlend)
{
    // One frame of step 1 from a velocity, on a ground normal: the speed
    // limit (from 80) and the wall blend after it.
    const ePoint3 intoWall = ePoint3(1, -1, 0).normalize() * 10.0f;
    const struct {
        const char* what;
        int type;
        ePoint3 normal;
        ePoint3 velocity;
        float speed, wallBlend;
    } rows[] = {
        {"flat", kNormal, {0, 0, 1}, {0, -10, 0}, 82.0f, 0.0f},
        {"downhill", kNormal, {0, -0.6f, 0.8f}, {0, -10, 0}, 82.5f, 0.0f},
        {"up a wall", kSwampWall, {0, 0.6f, 0.8f}, intoWall, 78.75f, 0.01f},
        {"up the swamp floor", kSwampFloor, {0, 0.6f, 0.8f}, intoWall, 80.0f, 0.0f},
        // A face with n.z near 0 takes the limit at once to its bounds.
        {"steep, not into it", kNormal, {1, 0, 0.001f}, {0, -10, 0}, 100.0f, 0.0f},
        {"steep, into it", kNormal, {-1, 0, 0.001f}, {10, 0, 0}, 30.0f, 0.01f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Swamp r;
        r.start();
        r.ground(row.type, row.normal);
        r.move(row.velocity);
        EXPECT_NEAR(r.m()->_speed, row.speed, 1e-4f);
        EXPECT_NEAR(r.m()->_wallBlend, row.wallBlend, 1e-7f);
    }

    // Riding up a wall the blend grows 0.01 per time unit and turns a growing
    // share of the motion along the wall (+x), while the limit drops.
    Swamp r;
    r.start();
    r.ground(kSwampWall, ePoint3(0, 0.6f, 0.8f));
    float along = 0.0f;
    for (int frame = 1; frame <= 3; ++frame) {
        const ePoint3 moved = r.move(intoWall, eQuat(0, 0, 0, 1), 2.0f);
        EXPECT_NEAR(r.m()->_wallBlend, 0.02f * float(frame), 1e-6f);
        EXPECT_GT(moved.x / -moved.y, along);
        along = moved.x / -moved.y;
    }
    EXPECT_NEAR(r.m()->_speed, 80.0f - 3 * 1.25f, 1e-4f);
    // Leaving the wall resets the blend.
    r.query.groundNormal = ePoint3(0, 0, 1);
    r.move(intoWall);
    EXPECT_EQ(r.m()->_wallBlend, 0.0f);
}

TEST(SwampRide, TheMoveIsHeldToTheSpeedLimit)
{
    Swamp r;
    r.start();
    r.query.groundType = kSwampFloor;
    // 500 units per time unit asked for; the limit is 82 after this frame.
    const ePoint3 moved = r.move(ePoint3(0, -500, 0));
    EXPECT_NEAR(moved.length(), 82.0f, 1e-3f);
    EXPECT_EQ(moved.z, 0.0f);
    expectNear(r.hist()->velocity, moved, 1e-3f);
}

TEST(SwampRide, SubStepsSnapToGroundAndPushOutOfWalls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        ePoint3 d;
        int steps;
    } counts[] = {{{0, 0, 0}, 1}, {{4.9f, 0, 0}, 1}, {{5, 0, 0}, 1},  {{0, 10, 0}, 2},  {{3, 4, 0}, 1},
                  {{29.9f, 0, 0}, 5}, {{30, 0, 0}, 6}, {{0, 0, 30}, 6}, {{500, 0, 0}, 6}, {{nan, 0, 0}, 1}};
    for (const auto& c : counts)
        EXPECT_EQ(eSwampRidePhysics::subStepCount(c.d), c.steps) << c.d.x << " " << c.d.y << " " << c.d.z;

    // A 5-unit and a 30-unit move over ground 7 high with a wall pushing
    // +1 in x at every step: each step is tested from the last one's ground
    // height and pushed out.
    const struct {
        float length;
        int steps;
    } moves[] = {{5.0f, 1}, {30.0f, 6}};
    for (const auto& mv : moves) {
        SCOPED_TRACE(mv.length);
        Swamp r;
        r.start();
        r.query.groundZ = 7.0f;
        r.query.groundType = kSwampFloor;
        r.query.wall = ePoint3(1, 0, 0);
        r.respondFrom(ePoint3(0, 0, 3), ePoint3(0, mv.length, 0));
        const float step = mv.length / float(mv.steps);
        ASSERT_EQ(r.query.positions.size(), size_t(mv.steps));
        for (int i = 0; i < mv.steps; ++i)
            expectNear(r.query.positions[size_t(i)], ePoint3(float(i), step * float(i + 1), i == 0 ? 3.0f : 7.0f));
        expectNear(r.m()->targetSRP.position, ePoint3(float(mv.steps), mv.length, 7.0f));
        expectNear(r.hist()->getCameraPivotPoint(), r.m()->targetSRP.position);
        EXPECT_EQ(r.hist()->groundType, kSwampFloor);
    }

    // No ground: the height stays and the ground type is none.
    Swamp r;
    r.start();
    r.query.groundType = kNone;
    r.respondFrom(ePoint3(0, 0, 3), ePoint3(0, 10, 0));
    expectNear(r.m()->targetSRP.position, ePoint3(0, 10, 3));
    EXPECT_EQ(r.hist()->groundType, kNone);
}

TEST(SwampRide, TheHullIsMadeOnlyWhenMissing)
{
    Swamp fresh;
    fresh.start();
    auto* hull = static_cast<eHShape*>(fresh.h.actor->findNode(&eHShape::_TypeInfo));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->totalH(), 135.0f);
    EXPECT_EQ(hull->getIthSliceR1(0), 0.0f);
    EXPECT_EQ(hull->getIthSliceR2(0), 50.0f);
    EXPECT_EQ(hull->getIthSliceR2(1), 50.0f);
    EXPECT_EQ(hull->getIthSliceR2(2), 0.0f);

    // The walking hull of a hero that had one stays as it was.
    Swamp walker;
    auto* own = new eHShape;
    own->beginEdit();
    own->setOffset(15.0f, 0.0f);
    own->setRH(0, 30.0f, 25.0f);
    own->setRH(1, 30.0f, 55.0f);
    own->setRH(2, 0.0f, 20.0f);
    own->endEdit();
    walker.h.actor->attachChild(own, -1);
    walker.start();
    int hulls = 0;
    for (int i = 0; i < walker.h.actor->getNumChildren(); ++i)
        hulls += walker.h.actor->getIthChild(i)->instanceOf(&eHShape::_TypeInfo);
    EXPECT_EQ(hulls, 1);
    EXPECT_EQ(walker.h.actor->findNode(&eHShape::_TypeInfo), own);
    EXPECT_EQ(own->totalH(), 115.0f);
}

TEST(SwampRide, AZeroStepMovesNothingAndKeepsTheVelocity)
{
    Swamp r;
    r.start();
    r.query.groundType = kSwampFloor;
    const ePoint3 moved = r.move(ePoint3(0, -10, 0), eQuat(0, 0, 0, 1), 0.0f);
    EXPECT_EQ(moved, ePoint3(0, 0, 0));
    EXPECT_EQ(r.hist()->velocity, ePoint3(0, -10, 0));
    // A negative step counts as 0 too.
    r.move(ePoint3(0, -10, 0), eQuat(0, 0, 0, 1), -1.0f);
    EXPECT_EQ(r.hist()->velocity, ePoint3(0, -10, 0));
}

TEST(SwampRide, OverASwampSlopeTheHeroSlidesDownhillOnItsSurface)
{
    // A SWAMP_FLOOR plane falling towards +x at 28 degrees (gentle enough to
    // stand on for the hero's query, steep enough to push): from rest, facing
    // -y with the stick released, the hero slides ever faster downhill and
    // along his facing, and each frame ends on the plane.
    Swamp r;
    const float k = std::tan(28.0f * 3.14159265f / 180.0f), half = 400.0f;
    auto z = [&](float x) { return -k * x; };
    eTriMesh* plane = probescene::mesh(
        r.scene,
        tracescene::geoSet({ePoint3(-half, -half, z(-half)), ePoint3(half, -half, z(half)), ePoint3(half, half, z(half)),
                            ePoint3(-half, -half, z(-half)), ePoint3(half, half, z(half)),
                            ePoint3(-half, half, z(-half))}),
        probescene::material(uint32_t(kSwampFloor)));
    probescene::boxAround(plane);
    r.startMode();
    float lastX = 0.0f, lastStep = 0.0f;
    for (int frame = 1; frame <= 6; ++frame) {
        r.update(1.0f);
        r.h.actor->setWorld(r.h.actor->local);
        const ePoint3 at = r.h.actor->local.position;
        SCOPED_TRACE(testing::Message() << "frame " << frame << " at " << at.x << " " << at.y << " " << at.z);
        EXPECT_EQ(r.hist()->groundType, kSwampFloor);
        EXPECT_GT(at.x, lastX);
        EXPECT_GT(at.x - lastX, lastStep);
        EXPECT_LT(at.y, 0.0f);
        EXPECT_NEAR(at.z, z(at.x), 0.01f);
        lastStep = at.x - lastX;
        lastX = at.x;
    }
    EXPECT_NEAR(r.m()->_slope.length(), 1.0f, 0.05f);
    EXPECT_GT(r.m()->_slope.x, 0.0f);
}
