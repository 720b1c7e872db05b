// Strafing: the target gadget's facing (kept, acquired, or turned towards the
// centre at a limited rate, 180 not wrapped), the centre it is given by
// "strafe_center" (passed on, cleared by no object, a wrong object ignored,
// never left dangling), the ground mode's eight directions with sideways
// winning and its eased facing, the air mode's unsmoothed facing, and the
// fatal error of a mode without a target gadget.
#include "game/hero/strafePhysics.h"

#include "game/combat/flyingEgg.h"
#include "hangRig.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace physicstest;

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// The heading (degrees, 0 to 360) the forward axis of a rotation points at.
float headingOf(const eQuat& q)
{
    const ePoint3 f = forward(q);
    const float g = eStrafeTarget::headingOf(f.x, f.y);
    return g >= 359.99f ? g - 360.0f : g;
}

// The horizontal direction of a heading.
ePoint3 along(float degrees)
{
    const float r = degrees * 3.14159265f / 180.0f;
    return ePoint3(-std::sin(r), -std::cos(r), 0.0f);
}

void place(Actor* actor, const ePoint3& at, const eQuat& rotation)
{
    actor->local = eSRP(rotation, at, 1.0f);
    actor->setWorld(actor->local);
}

// An actor with an egg target, somewhere in the level.
struct EggActor {
    herotest::ScriptedHero h{"egg"};
    int target = -1;

    explicit EggActor(const ePoint3& at)
    {
        target = h.declare(h.ns, &eEggTarget::_TypeInfo, "target");
        h.start();
        place(h.actor, at, kIdentity);
    }
    eEggTarget* gadget() { return h.gadget<eEggTarget>(target); }
};

// A hero with a strafe target gadget (constrain off unless a test says so)
// and the strafe mode M, in a current scene stepping 1 time unit per update.
template <class M>
struct Strafer : hangtest::ModeRig<M> {
    int target = -1;

    explicit Strafer(bool constrain = false, bool withTarget = true) : hangtest::ModeRig<M>(std::is_base_of_v<eJumpPhysics, M>)
    {
        this->scene->setAsCurrent();
        this->scene->getAnimate()->lastStep = 1.0f;
        if (withTarget) {
            target = this->h.declare(this->h.ns, &eStrafeTarget::_TypeInfo, "strafeTarget");
            this->h.setProp(target, "constrain", constrain);
        }
    }
    eStrafeTarget* t() { return this->h.template gadget<eStrafeTarget>(target); }
    // The hero at the origin facing a heading.
    void face(float degrees) { place(this->h.actor, ePoint3(0, 0, 0), eStrafeTarget::headingRotation(degrees)); }
    // One whole update; the scene's placement of the hero follows.
    void frame()
    {
        this->update(1.0f);
        this->h.actor->setWorld(this->h.actor->local);
    }
    void stick(float x, float y)
    {
        this->padGadget()->_leftStick = ePoint3(x, y, 0);
        this->padGadget()->_leftLength = std::sqrt(x * x + y * y);
    }
};

using Ground = Strafer<eStrafePhysics>;
using Air = Strafer<eStrafeJumpPhysics>;

} // namespace

TEST(Strafe, VocabularyAndRegistrationOrder)
{
    EXPECT_EQ(herotest::enumOf(&eStrafeTarget::_TypeInfo),
              "msg acquireRotation; prop constrain bool 1; prop actorYawStep float 90");
    EXPECT_EQ(herotest::enumOf(&eStrafePhysics::_TypeInfo),
              "prop useDummy bool 1; prop velocity float 15; prop floatVelocity float 2; status moveForward; "
              "status moveBackward; status moveLeft; status moveRight; status moveOnTheWall; msg resetYaw; "
              "msg discardRollPitch; msg setAnimRate eFloat");
    // The air mode answers as the airborne mode does.
    EXPECT_EQ(herotest::enumOf(&eStrafeJumpPhysics::_TypeInfo), herotest::enumOf(&eJumpPhysics::_TypeInfo));
    EXPECT_EQ(eStrafeJumpPhysics::_TypeInfo.parent, &eJumpPhysics::_TypeInfo);
    EXPECT_EQ(eStrafePhysics::_TypeInfo.parent, &ePhysics::_TypeInfo);
    EXPECT_EQ(eStrafeTarget::_TypeInfo.parent, &Gadget::_TypeInfo);
    // Registered one after the other: ground mode, air mode, target.
    eArray<eTypeInfo*>& all = *eTypeInfo::_RegisteredTypeInfos;
    int ground = -1;
    for (int i = 0; i < all.length(); ++i)
        if (all[i] == &eStrafePhysics::_TypeInfo)
            ground = i;
    ASSERT_GE(ground, 0);
    ASSERT_LT(ground + 2, all.length());
    EXPECT_EQ(all[ground + 1], &eStrafeJumpPhysics::_TypeInfo);
    EXPECT_EQ(all[ground + 2], &eStrafeTarget::_TypeInfo);

    Ground r(true);
    r.startMode([&](int i) {
        r.h.setProp(i, "useDummy", false);
        r.h.setProp(i, "velocity", 20.0f);
        r.h.setProp(i, "floatVelocity", 3.0f);
        r.h.setProp(r.target, "actorYawStep", 45.0f);
    });
    EXPECT_FALSE(r.m()->useDummy);
    EXPECT_EQ(r.m()->velocity, 20.0f);
    EXPECT_EQ(r.m()->floatVelocity, 3.0f);
    EXPECT_TRUE(r.t()->constrain);
    EXPECT_EQ(r.t()->actorYawStep, 45.0f);
    EXPECT_EQ(r.m()->getTarget(), r.t());
}

TEST(Strafe, TheTurnIsTheShorterWayRoundAndLimited)
{
    // From heading g1 towards g2 with at most `most` degrees.
    const struct {
        float g1, g2, most, turn;
    } rows[] = {
        {0, 120, 90, 90},    {0, 30, 90, 30},     {120, 0, 90, -90},  {350, 20, 90, 30},  {20, 350, 90, -30},
        {0, 180, 90, 90},    {180, 0, 90, -90},   {90, 270, 45, 45},  {0, 181, 90, -90},  {181, 0, 90, 90},
        {10, 200, 500, -170}, {0, 90, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(eStrafeTarget::turnBetween(row.g1, row.g2, row.most), row.turn) << row.g1 << " to " << row.g2;
}

TEST(Strafe, TheFacingTurnsTowardsTheCentreAtALimitedRate)
{
    // The hero faces a heading; the centre lies at a heading offset from it.
    // After one call with dt the facing's heading is as given: the turn is at
    // most dt × actorYawStep.
    const struct {
        float hero, offset, dt, step, heading;
    } rows[] = {
        {90, 120, 1, 90, 180},  {90, -120, 1, 90, 0}, {90, 30, 0.5f, 90, 120}, {90, 60, 0.5f, 90, 135},
        {90, 170, 1, 45, 135},  {90, -60, 0, 90, 90}, {10, -30, 1, 90, 340},   {350, 30, 1, 90, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.hero) + " + " + std::to_string(row.offset) + " dt " + std::to_string(row.dt));
        Ground r;
        r.startMode();
        r.t()->actorYawStep = row.step;
        EggActor egg(along(row.hero + row.offset) * 300.0f);
        r.face(row.hero);
        r.t()->setCenter(egg.gadget());
        EXPECT_NEAR(headingOf(r.t()->getStrafeRotation(row.dt)), row.heading, 0.01f);
        EXPECT_NEAR(headingOf(r.t()->_rotation), row.heading, 0.01f);
    }
}

TEST(Strafe, WithoutACentreTheFacingIsKeptOrAcquired)
{
    const eQuat initial = eStrafeTarget::headingRotation(45);
    EggActor egg(ePoint3(0, 500, 0));

    // Constrained: the initial placement's facing, whatever the centre.
    Ground constrained(true);
    constrained.startMode();
    constrained.h.actor->setInitialSRP(eSRP(initial, ePoint3(0, 0, 0), 1.0f));
    constrained.face(200);
    constrained.t()->setCenter(egg.gadget());
    EXPECT_NEAR(headingOf(constrained.t()->getStrafeRotation(1)), 45, 0.01f);
    EXPECT_NEAR(headingOf(constrained.t()->_rotation), 0, 0.01f);

    // No centre: the identity until a rotation is acquired, then that one.
    Ground free;
    free.startMode();
    free.face(200);
    EXPECT_NEAR(headingOf(free.t()->getStrafeRotation(1)), 0, 0.01f);
    EXPECT_EQ(free.h.send("acquireRotation"), 1);
    EXPECT_NEAR(headingOf(free.t()->getStrafeRotation(1)), 200, 0.01f);
    free.face(10);
    EXPECT_NEAR(headingOf(free.t()->getStrafeRotation(1)), 200, 0.01f);
}

TEST(Strafe, TheCentreComesByMessageAndIsPassedOn)
{
    Ground r;
    r.startMode();
    EggActor egg(ePoint3(0, 500, 0));
    r.h.heard();
    // Every other receiver of the actor hears it too.
    EXPECT_EQ(r.h.send("strafe_center", egg.gadget()), -1);
    EXPECT_EQ(r.t()->getCenter(), egg.gadget());
    EXPECT_EQ(r.h.heard(), "strafe_center");

    // An object that is not an egg target is ignored with a warning; the
    // centre stays.
    eRef<eStrafeTarget> stranger(new eStrafeTarget);
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.h.send("strafe_center", stranger), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
    EXPECT_NE(out.find("not an eEggTarget"), std::string::npos) << out;
    EXPECT_EQ(r.t()->getCenter(), egg.gadget());
    EXPECT_EQ(r.h.heard(), "strafe_center");

    // No object clears it.
    EXPECT_EQ(r.h.send("strafe_center"), -1);
    EXPECT_EQ(r.t()->getCenter(), nullptr);
    EXPECT_EQ(r.h.heard(), "strafe_center");
}

TEST(Strafe, ACentreThatDiesIsForgotten)
{
    Ground r;
    r.startMode();
    r.face(0);
    auto egg = std::make_unique<EggActor>(along(90) * 300.0f);
    r.h.send("strafe_center", egg->gadget());
    EXPECT_NEAR(headingOf(r.t()->getStrafeRotation(1)), 90, 0.01f);
    egg.reset();
    ASSERT_EQ(r.t()->getCenter(), nullptr);
    // The last facing computed stays.
    EXPECT_NEAR(headingOf(r.t()->getStrafeRotation(1)), 90, 0.01f);
}

TEST(Strafe, OnTheGroundTheStickMovesInEightDirectionsSidewaysWinning)
{
    // Stick (x right, y towards the player), dead zone 0.1, velocity 15,
    // floatVelocity 2, facing the identity: the statuses and the move.
    const float d = 15.0f / std::sqrt(2.0f);
    const struct {
        const char* what;
        float x, y, dt;
        unsigned flags;
        ePoint3 moved;
    } rows[] = {
        {"released", 0, 0, 1, 0, {0, 0, 0}},
        {"right", 1, 0, 1, eStrafePhysics::MOVE_RIGHT, {-15, 0, 0}},
        {"just outside the dead zone", 0.11f, 0, 1, eStrafePhysics::MOVE_RIGHT, {-15, 0, 0}},
        {"left", -0.5f, 0, 1, eStrafePhysics::MOVE_LEFT, {15, 0, 0}},
        {"forward", 0, -1, 1, eStrafePhysics::MOVE_FORWARD, {0, -15, 0}},
        {"backward, step 2", 0, 0.5f, 2, eStrafePhysics::MOVE_BACKWARD, {0, 30, 0}},
        {"forward-right", 0.7f, -0.7f, 1, eStrafePhysics::MOVE_RIGHT, {-d, -d - 1.4f, 0}},
        {"backward-left", -0.5f, 0.5f, 1, eStrafePhysics::MOVE_LEFT, {d, d + 1.0f, 0}},
        // Sideways within the dead zone: no sideways status, but the move
        // still goes diagonally.
        {"forward, a little right", 0.05f, -0.5f, 1, eStrafePhysics::MOVE_FORWARD, {-d, -d, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Ground r(true);
        r.startMode([&](int i) { r.h.setProp(i, "useDummy", false); });
        r.stick(row.x, row.y);
        r.m()->frameStep = row.dt;
        r.m()->startSRP = r.m()->targetSRP = eSRP(kIdentity, ePoint3(1, 2, 3), 1.0f);
        const ePoint3 moved = r.m()->padResponse();
        expectNear(moved, row.moved);
        expectNear(r.m()->targetSRP.position, ePoint3(1, 2, 3) + row.moved);
        EXPECT_EQ(r.m()->_moveFlags, row.flags);
        const char* const names[] = {"moveForward", "moveBackward", "moveLeft", "moveRight"};
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ(r.m()->getStatus(names[bit], nullptr) != 0, (row.flags >> bit) & 1) << names[bit];
        expectNear(r.hist()->velocity, row.moved / row.dt);
    }
}

TEST(Strafe, OnTheGroundRootMotionAndAZeroStep)
{
    Ground r(true);
    r.startMode();
    r.m()->ctrlDelta = eSRP(kIdentity, ePoint3(0, -3, 1), 1.0f);
    r.m()->frameStep = 1.0f;
    r.m()->startSRP = eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f);
    r.m()->targetSRP = eSRP(kIdentity, ePoint3(0, 0, 0), 2.0f);
    expectNear(r.m()->padResponse(), ePoint3(0, -6, 2));

    // A step of 0 moves nothing and leaves the velocity.
    r.m()->useDummy = false;
    r.stick(1, 0);
    r.hist()->velocity = ePoint3(4, 5, 6);
    r.m()->frameStep = 0.0f;
    r.m()->startSRP = r.m()->targetSRP = eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f);
    EXPECT_EQ(r.m()->padResponse(), ePoint3(0, 0, 0));
    EXPECT_EQ(r.hist()->velocity, ePoint3(4, 5, 6));
}

namespace {

// The hero's headings after each of three frames with a centre at a heading
// offset from its own (0), actorYawStep 90 and a step of 1.
template <class Rig>
std::vector<float> headingsTowards(float offset)
{
    Rig r;
    r.startMode([&](int i) { r.h.setProp(i, "useDummy", false); });
    EXPECT_EQ(r.m()->getTarget(), r.t());
    EggActor egg(along(offset) * 300.0f);
    r.face(0);
    r.h.send("strafe_center", egg.gadget());
    std::vector<float> headings;
    for (int frame = 0; frame < 3; ++frame) {
        r.frame();
        headings.push_back(headingOf(r.h.actor->local.rotation));
    }
    return headings;
}

void expectHeadings(const std::vector<float>& got, const std::vector<float>& want, float tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "frame " << i + 1;
}

} // namespace

TEST(Strafe, TheAirModeTakesTheFacingAndTheGroundModeEasesTowardsIt)
{
    // In the air a centre 120 to the side is faced after two frames: 90, then
    // 30. On the ground each frame's facing moves a tenth of the way to where
    // the target gadget would turn the facing the hero has.
    expectHeadings(headingsTowards<Air>(120), {90, 120, 120}, 0.01f);
    expectHeadings(headingsTowards<Ground>(90), {9, 17.1f, 24.39f}, 0.05f);
}

TEST(Strafe, OnTheGroundTheCommonResponseKeepsTheHeroOnTheFloor)
{
    // Stick right over a floor 5 below the hero: 15 a frame to his right
    // (-x), put down onto the floor by the common ground response.
    Ground r(true);
    eTriMesh* floor = probescene::floorAt(r.scene, -5.0f, probescene::material(0), 200.0f);
    probescene::boxAround(floor);
    r.startMode([&](int i) { r.h.setProp(i, "useDummy", false); });
    r.stick(1, 0);
    for (int frame = 1; frame <= 3; ++frame) {
        r.frame();
        SCOPED_TRACE(frame);
        expectNear(r.h.actor->local.position, ePoint3(-15.0f * float(frame), 0, -5), 1e-3f);
        EXPECT_TRUE(r.m()->getStatus("moveRight", nullptr));
    }
}

TEST(StrafeDeathTest, AModeWithoutATargetGadgetIsFatal)
{
    EXPECT_EXIT(
        {
            Ground r(false, false);
            r.startMode();
        },
        testing::ExitedWithCode(1), "no eStrafeTarget found.");
    EXPECT_EXIT(
        {
            Air r(false, false);
            r.startMode();
        },
        testing::ExitedWithCode(1), "no eStrafeTarget found.");
}
