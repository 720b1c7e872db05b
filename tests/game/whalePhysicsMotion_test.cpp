// The motorboat's motion and collision over small levels built here: the
// stick time, the travel direction following the steering, the sweep's
// sub-steps and the front sphere (and none when reversing), side pushes
// against front contacts, the height bounds that water does not set, the
// contact events one frame late, riding off a ramp, and the ramp's
// collision switched off and on again through a jumper that cannot dangle.
#include "game/hero/whalePhysics.h"

#include "boatRig.h"
#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "game/hero/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace physicstest;
using namespace boattest;

namespace {

constexpr int kSwampFloor = 0x40000004, kIceJump = 11, kEarwalk = 3;

// A ramp: a node with an axis-list box whose meshes the boat rides, noting
// the messages sent to it.
struct Ramp : eTransform {
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return 1;
    }
};

// The radius the collision tests use: the front sphere's centre is 300
// ahead and 60 up.
void smallSphere(BoatRig& r, int)
{
    r.h.setProp(r.manager, "collisionRadius", 50.0f);
}

// How many collider runs one collision response makes.
unsigned runsOf(BoatRig& r, const ePoint3& d)
{
    const unsigned before = eIsectAction_iterateColliders;
    r.respond(d);
    return eIsectAction_iterateColliders - before;
}

} // namespace

TEST(BoatMotion, StickTimeIsHeldAndRunsBackToZero)
{
    BoatRig r;
    eWhalePhysics& w = *r.w();
    const struct {
        float x;
        int frames;
        float time;
    } rows[] = {{1, 20, 15}, {0, 1, 14}, {0, 13, 1}, {0, 1, 0}, {0, 5, 0}, {-1, 3, -3}, {0, 10, 0}};
    for (const auto& row : rows) {
        r.stick(row.x, 0);
        r.frames(row.frames);
        EXPECT_FLOAT_EQ(w._leftXTime, row.time) << row.x << " for " << row.frames;
    }
}

TEST(BoatMotion, TravelDirectionFollowsTheSteeringPerFrame)
{
    BoatRig r;
    eWhalePhysics& w = *r.w();
    const struct {
        const char* what;
        float speed, dirYaw, step;
        float travel; // _actorRotationYaw after, from 0
    } rows[] = {
        {"at rest", 0.0f, 10.0f, 1.0f, 3.0f},
        {"at full speed", 80.0f, 10.0f, 1.0f, 0.9f},
        {"the step is not scaled by dt", 80.0f, 10.0f, 3.0f, 0.9f},
        {"the other way", 80.0f, -10.0f, 1.0f, -0.9f},
        {"the short way round", 80.0f, 350.0f, 1.0f, -0.9f},
        {"cruising", 40.0f, 10.0f, 1.0f, 1.95f},
        {"within a step", 0.0f, 2.0f, 1.0f, 2.0f},
        {"45 or more: a jump", 40.0f, 60.0f, 1.0f, 45.0f},
        {"a jump the other way", 80.0f, -100.0f, 1.0f, -45.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        w._currMaxSpeed = row.speed;
        w.dirYaw = row.dirYaw;
        w._actorRotationYaw = 0.0f;
        w._yawVelocity = 0.0f;
        w.frameStep = row.step;
        w.computeRotation();
        EXPECT_NEAR(w._actorRotationYaw, row.travel, 1e-4f);
        expectNear(forward(w._travelRot), forward(eWhalePhysics::yawQuat(row.travel)), 1e-6f);
        expectNear(forward(w.targetSRP.rotation), forward(eWhalePhysics::yawQuat(row.dirYaw)), 1e-6f);
    }
}

TEST(BoatMotion, TheBoatMovesAlongItsTravelDirection)
{
    BoatRig r;
    eWhalePhysics& w = *r.w();
    w._actorRotationYaw = w.dirYaw = 90.0f;
    w._travelRot = eWhalePhysics::yawQuat(90.0f);
    r.frames(1);
    // 40 per time unit along local -y turned by 90 degrees: -x.
    expectNear(r.h.actor->local.position, P(-40, 0, 0), 1e-3f);
    expectNear(r.hist()->velocity, P(-40, 0, 0), 1e-3f);
}

TEST(BoatCollision, SubStepsFrontSphereAndReversing)
{
    BoatRig r(smallSphere);
    r.bigBox();
    const unsigned still = runsOf(r, P(0, 0, 0));
    const struct {
        const char* what;
        ePoint3 d;
        bool force;
        int more; // collider runs beyond those of a boat at rest
    } rows[] = {
        {"35 ahead: 4 sub-steps", P(0, -35, 0), false, 3},
        {"80 ahead: 5", P(0, -80, 0), false, 4},
        {"far ahead: still 5", P(0, -800, 0), false, 4},
        {"reversing 35: no centre test", P(0, 35, 0), false, 2},
        {"reversing, forced to the front", P(0, 35, 0), true, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        r.w()->forceFrontCollision = row.force;
        EXPECT_EQ(runsOf(r, row.d), still + row.more);
    }
}

TEST(BoatCollision, SidePushesAgainstFrontContacts)
{
    const struct {
        const char* what;
        float yaw, y0; // the wall: plane y = y0 turned by yaw
        ePoint3 d;
        bool right, left, front;
        ePoint3 push;
    } rows[] = {
        {"a wall on the right", -90.0f, 40.0f, P(0, -1, 0), true, false, false, P(10, 0, 0)},
        {"a wall on the left", 90.0f, 40.0f, P(0, -1, 0), false, true, false, P(-10, 0, 0)},
        {"a wall ahead", 180.0f, 340.0f, P(0, -1, 0), false, false, true, P(0, 11, 0)},
        // Backwards the sphere sits at the origin: the wall ahead is far.
        {"reversing from a wall ahead", 180.0f, 340.0f, P(0, 1, 0), false, false, false, P(0, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BoatRig r([&](BoatRig& r, int i) {
            smallSphere(r, i);
            probescene::boxAround(
                probescene::wallAt(r.level(row.yaw), row.y0, -300, 300, probescene::material(0), 1000));
        });
        r.bigBox();
        r.respond(row.d);
        eWhalePhysics& w = *r.w();
        if (row.front) {
            // Head-on, the side is a rounding's choice; but one of them.
            EXPECT_NE(w._newRightContact, w._newLeftContact);
        } else {
            EXPECT_EQ(w._newRightContact, row.right);
            EXPECT_EQ(w._newLeftContact, row.left);
        }
        EXPECT_EQ(w._frontCollision, row.front);
        EXPECT_EQ(w.moveOnTheWall, row.right || row.left || row.front);
        expectNear(w.targetSRP.position - row.d, row.push, 1e-3f);
    }
}

TEST(BoatCollision, APushWithin45DegreesOfTheSideAxisIsASideContactOnly)
{
    // A wall 40 from the front sphere's centre, pushing it by 10 along a
    // horizontal direction at angle from +x (the boat faces -y, its right is
    // -x: a push along +x comes from the right).
    const struct {
        float angle;
        bool right, front;
    } rows[] = {{0, true, false}, {30, true, false}, {60, true, true},
                {120, false, true}, {150, false, false}, {180, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        const float a = row.angle * 3.14159265f / 180.0f;
        const ePoint3 n(std::cos(a), std::sin(a), 0), t(-n.y, n.x, 0);
        const ePoint3 q = P(0, -301, 60) - n * 40.0f;
        BoatRig r([&](BoatRig& r, int i) {
            smallSphere(r, i);
            const ePoint3 lo(0, 0, -300), hi(0, 0, 300);
            const ePoint3 a0 = q - t * 1000.0f, a1 = q + t * 1000.0f;
            probescene::boxAround(probescene::mesh(
                r.level(), tracescene::geoSet({a0 + lo, a1 + lo, a1 + hi, a0 + lo, a1 + hi, a0 + hi}),
                probescene::material(0)));
        });
        r.bigBox();
        r.respond(P(0, -1, 0));
        eWhalePhysics& w = *r.w();
        EXPECT_EQ(w._newRightContact, row.right);
        EXPECT_EQ(w._newLeftContact, !row.right);
        EXPECT_EQ(w._frontCollision, row.front);
        expectNear(w.targetSRP.position - P(0, -1, 0), n * 10.0f, 1e-3f);
    }
}

TEST(BoatCollision, OnlyTheHorizontalPushIsUsed)
{
    // A shelf under the front sphere pushes it up: the boat keeps its height.
    BoatRig r([](BoatRig& r, int i) {
        smallSphere(r, i);
        eTransform* ahead = probescene::transform(r.level(), eSRP(eQuat(0, 0, 0, 1), P(0, -300, 0), 1.0f));
        probescene::boxAround(probescene::floorAt(ahead, 30, probescene::material(0), 100));
    });
    r.bigBox();
    r.respond(P(0, -1, 0));
    eWhalePhysics& w = *r.w();
    EXPECT_FALSE(w.moveOnTheWall);
    expectNear(w.targetSRP.position, P(0, -1, 0));
}

TEST(BoatCollision, HeightBoundsIgnoreWater)
{
    const struct {
        const char* what;
        int type;
        float z, dz, want;
    } rows[] = {
        {"sinking onto ground", kNormal, -20, -50, -20},
        {"sinking through water", kKillWater, -20, -50, -50},
        {"sinking through giraffe water", kGiraffeWater, -20, -50, -50},
        {"sinking, the ground below the step", kNormal, -80, -50, -50},
        {"rising under a ceiling: the boat is 80 high", kNormal, 100, 50, 20},
        {"rising under water", kKillWater, 100, 50, 50},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BoatRig r([&](BoatRig& r, int i) {
            smallSphere(r, i);
            probescene::boxAround(
                probescene::floorAt(r.level(), row.z, probescene::material(uint32_t(row.type)), 1000));
        });
        r.bigBox();
        // Not on the ground the restart put it on.
        r.placeAt(P(0, 0, 0));
        r.respond(P(0, 0, row.dz));
        EXPECT_NEAR(r.w()->displacement.z, row.want, 1e-3f);
    }
}

TEST(BoatCollision, ContactEventsFollowOneFrameLate)
{
    BoatRig r([](BoatRig& r, int i) {
        smallSphere(r, i);
        probescene::boxAround(probescene::wallAt(r.level(-90), 40, -300, 300, probescene::material(0), 1000));
    });
    r.bigBox();
    auto frame = [&] {
        r.placeAt(P(0, 0, 0));
        r.h.heard();
        r.frames(1);
        return r.h.heard();
    };
    auto has = [](const std::string& heard, const char* event) {
        return (" " + heard + " ").find(std::string(" ") + event + " ") != std::string::npos;
    };
    std::string heard = frame();
    EXPECT_TRUE(r.w()->_newRightContact);
    EXPECT_FALSE(has(heard, "rightContact"));
    EXPECT_FALSE(r.w()->getStatus("rightContact", nullptr));
    heard = frame();
    EXPECT_TRUE(has(heard, "rightContact"));
    EXPECT_TRUE(r.w()->getStatus("rightContact", nullptr));
    heard = frame();
    EXPECT_FALSE(has(heard, "rightContact"));
    // Away from the wall: the contact ends, heard a frame later.
    r.placeAt(P(2000, 0, 0));
    r.h.heard();
    r.frames(1);
    EXPECT_FALSE(has(r.h.heard(), "rightContactOff"));
    r.frames(1);
    heard = r.h.heard();
    EXPECT_TRUE(has(heard, "rightContactOff"));
    EXPECT_FALSE(has(heard, "leftContact") || has(heard, "leftContactOff"));
}

TEST(BoatCollision, LeavingARampKeepsItsClimbForAFrame)
{
    const struct {
        const char* what;
        int before;
        float vz;
        float z, stored;
    } rows[] = {
        {"off a ramp into the air", kIceJump, 5.0f, 5.0f, 5.0f},
        {"from the water into the air", kSwampFloor, 5.0f, 0.0f, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BoatRig r(smallSphere);
        eWhalePhysics& w = *r.w();
        r.hist()->setGroundType(row.before);
        r.hist()->velocity.z = row.vz;
        w.frameStep = 1.0f;
        r.respond(P(0, 0, 0));
        EXPECT_EQ(r.hist()->groundType, -1);
        EXPECT_NEAR(w.targetSRP.position.z, row.z, 1e-5f);
        EXPECT_NEAR(r.hist()->velocity.z, row.stored, 1e-5f);
    }
}

TEST(BoatCollision, ARampIsSwitchedOffWhileRiddenAndTheJumperCannotDangle)
{
    eRef<Ramp> ramp(new Ramp);
    BoatRig r([&](BoatRig& r, int i) {
        smallSphere(r, i);
        probescene::boxAround(probescene::floorAt(r.level(), 0, probescene::material(kSwampFloor), 3000));
        ramp->setNoCollisionFlags(0);
        r.scene->attachChild(ramp, -1);
        probescene::floorAt(ramp, -10, probescene::material(kEarwalk), 100);
        new eALBox(ramp, eBox3(P(-100, -100, -20), P(100, 100, 0)));
    });
    r.bigBox();
    eWhalePhysics& w = *r.w();
    eWhaleManager& m = *r.mgr();
    eNode* wake = r.h.actor->findNode(eString("+killwasser"));

    r.frames(2);
    EXPECT_EQ(ramp->heard, std::vector<std::string>{"deactivateCollision"});
    EXPECT_EQ(w._jumper.get(), static_cast<eNode*>(static_cast<Ramp*>(ramp)));
    EXPECT_EQ(m._jumper.get(), w._jumper.get());
    EXPECT_EQ(r.hist()->groundType, kSwampFloor);
    EXPECT_NEAR(wake->alpha, 0.5f, 1e-5f);

    // Off the ramp's triangle: its collision comes back once.
    r.placeAt(P(1000, 0, 0));
    r.frames(2);
    EXPECT_EQ(ramp->heard, (std::vector<std::string>{"deactivateCollision", "activateCollision"}));
    EXPECT_EQ(m._jumper.get(), nullptr);
    EXPECT_NE(w._jumper.get(), nullptr);
    r.handle("clearJumper");
    EXPECT_EQ(w._jumper.get(), nullptr);

    // Back onto it, then the ramp dies while ridden.
    r.placeAt(P(0, 0, 0));
    r.frames(1);
    ASSERT_NE(w._jumper.get(), nullptr);
    ramp->detach();
    ramp = nullptr;
    EXPECT_EQ(w._jumper.get(), nullptr);
    EXPECT_EQ(m._jumper.get(), nullptr);
    r.frames(2);
}
