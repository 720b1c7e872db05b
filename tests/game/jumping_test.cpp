// The airborne mode's motion and script interface: air control (damping,
// cap, analog acceleration, entry speed), the time scale and its floor, the
// navigation jump from the parent listener to the arc and its outcome, the
// platform carry, the vertical-speed ring, the effect messages, and what
// bad values and a zero step do.
#include "game/hero/jumping.h"

#include "ai/naviPoint.h"
#include "gadgets/ParentListener.h"
#include "script/Anim.h"
#include "effectForTests.h"
#include "gadgets/eAddFX.h"
#include "game/hero/edge.h"
#include "hangRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

using namespace physicstest;

namespace {

const eQuat kIdentity(0, 0, 0, 1);

ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// A hero whose root declares gravity (off), the airborne mode and a parent
// listener, in a current scene stepping 1 time unit per update.
struct Air : hangtest::ModeRig<eJumpPhysics> {
    int listener = -1;

    Air() : ModeRig(true)
    {
        scene->setAsCurrent();
        scene->getAnimate()->lastStep = 1.0f;
        // The listener plays the rider's animations through his own.
        h.declare(h.ns, &Anim::_TypeInfo, "anim");
        listener = h.declare(h.ns, &eParentListener::_TypeInfo, "listener");
    }
    eGravity* g() { return h.gadget<eGravity>(gravity); }
    eParentListener* parentListener() { return h.gadget<eParentListener>(listener); }
    // One pad response from the origin, facing forward, with step dt.
    ePoint3 move(float dt = 1.0f)
    {
        m()->frameStep = dt;
        m()->startSRP = m()->targetSRP = eSRP(kIdentity, P(0, 0, 0), 1.0f);
        return m()->padResponse();
    }
    void stick(float length)
    {
        padGadget()->_leftStick = P(0, length, 0);
        padGadget()->_leftLength = length;
    }
};

float horizontal(const ePoint3& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// What the script sees of the mode, in the order it is published.
const char* const kJumpVocabulary =
    "event scaleTimeOut; prop scaling bool 0; prop timing bool 0; prop scaleTime float 13; "
    "prop edgeDetectorR float 0; prop edgeDetectorY float 0; prop edgeDetectorZ float 0; "
    "prop maxNaviTime float 20; prop setMaxVelocity float 15; prop rotInertia float 0.1; prop inertia float 5; "
    "prop useXYDummy bool 0; prop allowRotation bool 0; prop velocityDumping float 50; "
    "prop useCurrentVelocity bool 0; prop useAnalog bool 1; msg setDeltaScale eFloat; "
    "status overGroundHeightGT eFloat; status absLastGroundPointDiffGT eFloat; prop jumpToNavi bool 0; "
    "msg acquireNavi; prop maxPrecipiceFallingTime float 35; prop allowPrecipiceCheck bool 1; "
    "msg playFXAtGroundPoint; msg discardFX; msg playFX; msg playFXAt eTransform; msg setFX eAddFX; "
    "prop groundSnap float 0.1; msg disableRotation; msg enableRotation; status absAverageZVelocityLT eFloat; "
    "event naviReached; msg notifyTargetNaviReached; msg notifyTargetNaviDiscarded; "
    // The physics base's.
    "status moveOnTheWall; msg resetYaw; msg discardRollPitch; msg setAnimRate eFloat";

} // namespace

TEST(Jumping, VocabularyAndItsProperties)
{
    EXPECT_EQ(herotest::enumOf(&eJumpPhysics::_TypeInfo), kJumpVocabulary);
    EXPECT_EQ(herotest::enumOf(&eEdgePhysics::_TypeInfo),
              std::string("prop hanging bool 0; prop d float 0; prop H float 0; event breakEdge; ") + kJumpVocabulary);
    Air r;
    r.startMode([&](int i) {
        r.h.setProp(i, "setMaxVelocity", 7.0f);
        r.h.setProp(i, "velocityDumping", 3.0f);
        r.h.setProp(i, "jumpToNavi", true);
        r.h.setProp(i, "groundSnap", 0.5f);
        r.h.setProp(i, "allowPrecipiceCheck", false);
    });
    EXPECT_EQ(r.m()->setMaxVelocity, 7.0f);
    EXPECT_EQ(r.m()->velocityDumping, 3.0f);
    EXPECT_TRUE(r.m()->jumpToNavi);
    EXPECT_EQ(r.m()->groundSnap, 0.5f);
    EXPECT_FALSE(r.m()->allowPrecipiceCheck);
    EXPECT_EQ(r.m()->parentListener.get(), r.parentListener());
}

TEST(Jumping, TheLedgeModeIsFoundInAnyState)
{
    // The ledge mode lives in the hanging state, out of the jump state's
    // reach; the airborne mode still finds it.
    Air r;
    auto* hangState = new State("Hang", r.h.ns);
    hangState->setDepth(1);
    r.h.ns->addChild(hangState);
    r.h.declare(hangState, &eGravity::_TypeInfo, "hangGravity");
    const int hang = r.h.declare(hangState, &eEdgePhysics::_TypeInfo, "hang");
    r.startMode();
    ASSERT_NE(r.h.gadget<eEdgePhysics>(hang), nullptr);
    EXPECT_EQ(r.m()->edgePhysics.get(), r.h.gadget<eEdgePhysics>(hang));
}

TEST(Jumping, AirControl)
{
    // From a speed v0 along -y with the stick released (or held forward):
    // the horizontal speed after one step of 1.
    const struct {
        const char* what;
        float stick;
        float v0;
        float dumping;
        bool analog;
        float speed;
    } rows[] = {
        {"released: damped at once", 0.0f, 10.0f, 50.0f, true, 10.0f * std::exp(-50.0f)},
        {"released, no damping", 0.0f, 10.0f, 0.0f, true, 10.0f},
        {"not analog: full acceleration without the stick", 0.0f, 0.0f, 0.0f, false, 5.0f},
        {"capped", 0.0f, 30.0f, 0.0f, true, 15.0f},
        {"held: accelerated, not damped", 1.0f, 4.0f, 50.0f, true, 9.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        r.startMode([&](int i) {
            r.h.setProp(i, "velocityDumping", row.dumping);
            r.h.setProp(i, "useAnalog", row.analog);
        });
        // The facing stays forward, so the stick accelerates along -y.
        r.h.send("disableRotation");
        r.stick(row.stick);
        r.hist()->velocity = P(0, -row.v0, 0);
        const ePoint3 moved = r.move();
        EXPECT_NEAR(horizontal(moved), row.speed, 1e-5f);
        EXPECT_NEAR(horizontal(r.hist()->velocity), row.speed, 1e-5f);
    }
}

TEST(Jumping, EntrySpeedBecomesTheLimit)
{
    Air r;
    r.startMode([&](int i) { r.h.setProp(i, "useCurrentVelocity", true); });
    r.hist()->velocity = P(3, 4, -20);
    r.m()->enter(r.h.ns);
    EXPECT_EQ(r.m()->setMaxVelocity, 5.0f);
    // Standing still: the stick cannot move the hero in this jump.
    r.hist()->velocity = P(0, 0, 0);
    r.m()->enter(r.h.ns);
    r.stick(1.0f);
    EXPECT_EQ(horizontal(r.move()), 0.0f);
}

TEST(Jumping, StuckInACornerTheStickDoesNothing)
{
    Air r;
    r.startMode([&](int i) { r.h.setProp(i, "velocityDumping", 0.0f); });
    r.stick(1.0f);
    r.hist()->velocity = P(0, -8, 0);
    r.hist()->acuteEdge = true;
    EXPECT_EQ(horizontal(r.move()), 0.0f);
}

TEST(Jumping, RootMotionLeavesTheVerticalToGravity)
{
    Air r;
    r.startMode([&](int i) { r.h.setProp(i, "useXYDummy", true); });
    r.m()->ctrlDelta = eSRP(kIdentity, P(1, -5, 7), 1.0f);
    r.g()->gravity = 1.0f;
    r.g()->actDelta = -2.0f;
    expectNear(r.move(2.0f), P(1, -5, -2));
    expectNear(r.hist()->velocity, P(0.5f, -2.5f, -1));
    EXPECT_EQ(r.m()->ctrlDelta.position.z, 0.0f);
}

TEST(Jumping, TimeScaleStartsSlowAndNeverCollapses)
{
    // scaleTime 13; the motion's step is divided by the scale, which is
    // also the hero's animation rate. It used to reach 0 after 26 units and
    // go negative after.
    const struct {
        float scaledTime, scale, scaledTimeAfter;
    } rows[] = {
        {0.0f, 1.5f, 6.5f}, {6.5f, 1.5f, 6.5f}, {13.0f, 1.0f, 13.0f},
        {19.5f, 0.5f, 19.5f}, {26.0f, 0.25f, 26.0f}, {100.0f, 0.25f, 100.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scaledTime);
        Air r;
        r.startMode([&](int i) {
            r.h.setProp(i, "scaling", true);
            r.h.setProp(i, "velocityDumping", 0.0f);
        });
        r.m()->scaledTime = row.scaledTime;
        r.hist()->velocity = P(0, -3, 0);
        const ePoint3 moved = r.move();
        EXPECT_EQ(r.m()->timeScale, row.scale);
        EXPECT_EQ(r.m()->scaledTime, row.scaledTimeAfter);
        EXPECT_EQ(r.h.actor->computeRate(), row.scale);
        EXPECT_NEAR(horizontal(moved), 3.0f / row.scale, 1e-5f);
    }
}

TEST(Jumping, NavigationJumpFromTheParentToItsPoint)
{
    Air r;
    r.h.actor->setName("pim");
    r.startMode([&](int i) {
        r.h.setProp(i, "jumpToNavi", true);
        r.h.setProp(i, "maxNaviTime", 20.0f);
    });
    r.h.actor->local.position = P(0, 0, 100);
    r.h.actor->setWorld(r.h.actor->local);
    r.h.heard();
    {
        // A moving ledge that asks the hero over and is not to be collided
        // with on the way.
        herotest::ScriptedHero ledge("ledge");
        ledge.declare(ledge.ns, &Anim::_TypeInfo, "anim");
        const int parent = ledge.declare(ledge.ns, &eHeroParent::_TypeInfo, "parent");
        ledge.setProp(parent, "childName", "pim");
        ledge.setProp(parent, "linkBone", "");
        ledge.setProp(parent, "enableNoCollide", true);
        ledge.start();
        ledge.actor->local.position = P(200, 0, 300);
        ledge.actor->setWorld(ledge.actor->local);
        EXPECT_EQ(ledge.send("enableInNavi"), 1);
        EXPECT_EQ(r.h.heard(), "jumpToParentNavi");
        EXPECT_TRUE(r.parentListener()->getStatus("jumpToNavi", nullptr));

        EXPECT_EQ(r.h.send("acquireNavi"), 1);
        EXPECT_EQ(r.m()->naviTarget.get(), static_cast<Actor*>(ledge.actor));
        EXPECT_EQ(r.m()->naviPos, P(200, 0, 300));
        EXPECT_EQ(r.m()->naviStart, P(0, 0, 100));

        // Half-way: start + 100 + H / 4 high.
        r.m()->frameStep = 10.0f;
        r.m()->startSRP = r.m()->targetSRP = eSRP(kIdentity, P(0, 0, 100), 1.0f);
        r.m()->padResponse();
        expectNear(r.m()->targetSRP.position, P(100, 0, 100 + 100 + 200 / 4.0f));
        EXPECT_EQ(r.h.heard(), "");
        // Arrived, and told so every frame from then on.
        for (int frame = 0; frame < 2; ++frame) {
            r.m()->padResponse();
            EXPECT_EQ(r.m()->targetSRP.position, P(200, 0, 300));
            EXPECT_EQ(r.h.heard(), "naviReached");
        }
        EXPECT_EQ(r.h.send("notifyTargetNaviReached"), 1);
        EXPECT_EQ(ledge.heard(), "naviReached");
        EXPECT_EQ(r.m()->naviTarget.get(), nullptr);

        // Asked again, the ledge dies before the hero lands: the target is
        // gone, not dangling.
        r.h.send("acquireNavi");
        EXPECT_EQ(r.m()->naviTarget.get(), static_cast<Actor*>(ledge.actor));
    }
    EXPECT_EQ(r.m()->naviTarget.get(), nullptr);
    EXPECT_EQ(r.h.send("notifyTargetNaviDiscarded"), 1);
}

TEST(Jumping, NavigationJumpToTheParentsOwnPoint)
{
    Air r;
    r.h.actor->setName("pim");
    r.startMode([&](int i) { r.h.setProp(i, "jumpToNavi", true); });
    r.h.heard();
    for (bool withPoint : {false, true}) {
        SCOPED_TRACE(withPoint);
        herotest::ScriptedHero ledge("ledge");
        ledge.declare(ledge.ns, &Anim::_TypeInfo, "anim");
        const int parent = ledge.declare(ledge.ns, &eHeroParent::_TypeInfo, "parent");
        ledge.setProp(parent, "childName", "pim");
        ledge.setProp(parent, "linkBone", "");
        if (withPoint) {
            // Below a part of the ledge; its world position at begin counts.
            eRef<eTransform> part(new eTransform);
            eRef<eNaviPoint> point(new eNaviPoint);
            point->setWorld(eSRP(kIdentity, P(50, 60, 70), 1.0f));
            part->attachChild(point, -1);
            ledge.actor->attachChild(part, -1);
        }
        ledge.start();
        EXPECT_EQ(ledge.send("enableOutNavi"), 1);
        EXPECT_EQ(r.h.heard(), withPoint ? "jumpToParentNavi" : "");
        EXPECT_EQ(bool(r.parentListener()->getStatus("jumpToNavi", nullptr)), withPoint);
        if (withPoint) {
            EXPECT_EQ(r.parentListener()->naviTarget, P(50, 60, 70));
        }
    }
}

TEST(Jumping, NavigationWithoutAListenerForgetsTheTarget)
{
    // No "enableNoCollide": no target to skip; with jumpToNavi off the
    // request is refused and the old point stays.
    Air r;
    r.startMode([&](int i) { r.h.setProp(i, "jumpToNavi", true); });
    r.parentListener()->enableNavi(P(10, 20, 30), nullptr);
    r.h.send("acquireNavi");
    EXPECT_EQ(r.m()->naviTarget.get(), nullptr);
    EXPECT_EQ(r.m()->naviPos, P(10, 20, 30));
    r.m()->jumpToNavi = false;
    r.parentListener()->enableNavi(P(1, 2, 3), r.h.actor);
    r.h.send("acquireNavi");
    EXPECT_EQ(r.m()->naviTarget.get(), nullptr);
    EXPECT_EQ(r.m()->naviPos, P(10, 20, 30));
}

TEST(Jumping, NavigationFlightWithoutARequestStaysDefined)
{
    // Flying before any "acquireNavi": the arc starts and ends at defined
    // points instead of whatever the memory held.
    Air r;
    r.startMode([&](int i) { r.h.setProp(i, "jumpToNavi", true); });
    const ePoint3 moved = r.move(5.0f);
    EXPECT_EQ(r.m()->targetSRP.position, P(0, 0, 400 * 0.25f - 400 * 0.0625f));
    EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z));
}

TEST(Jumping, FreshFieldsAreDefinedWhateverTheMemoryHeld)
{
    // The internal fields no script sets start at their restart values, not
    // at what the memory held before.
    alignas(eJumpPhysics) static unsigned char memory[sizeof(eJumpPhysics)];
    std::memset(memory, 0xAB, sizeof memory);
    auto* m = new (memory) eJumpPhysics;
    EXPECT_EQ(m->naviStart, P(0, 0, 0));
    EXPECT_EQ(m->naviDelta, P(0, 0, 0));
    EXPECT_EQ(m->naviPos, P(0, 0, 0));
    EXPECT_EQ(m->naviTime, 0.0f);
    EXPECT_EQ(m->scaledTime, 0.0f);
    EXPECT_EQ(m->timeScale, 1.0f);
    EXPECT_EQ(m->overGroundHeight, eJumpPhysics::kNoGroundHeight);
    EXPECT_EQ(m->precipiceCheckTime, 0.0f);
    EXPECT_EQ(m->zVelocityCount, 0);
    m->~eJumpPhysics();
}

TEST(Jumping, PlatformCarryOnlyAlongTheMotion)
{
    const struct {
        const char* what;
        ePoint3 platform;
        ePoint3 returned;
    } rows[] = {
        {"along", P(2, 0, 0), P(7, 0, 0)},
        {"against", P(-2, 0, 0), P(5, 0, 0)},
        {"across", P(0, 2, 0), P(5, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        r.startMode([&](int i) { r.h.setProp(i, "velocityDumping", 0.0f); });
        r.hist()->velocity = P(5, 0, 0);
        r.hist()->platformVelocity = row.platform;
        expectNear(r.move(), row.returned);
        // Neither the new position nor the velocity carries it.
        expectNear(r.m()->targetSRP.position, P(5, 0, 0));
        expectNear(r.hist()->velocity, P(5, 0, 0));
    }
}

TEST(Jumping, AZeroStepMovesNothing)
{
    // The velocity is per step: a step of 0 (an animation rate of 0) used
    // to make it, and the hero's position, NaN.
    Air r;
    r.startMode();
    r.stick(1.0f);
    r.hist()->velocity = P(5, 0, -3);
    EXPECT_EQ(r.move(0.0f), P(0, 0, 0));
    EXPECT_EQ(r.m()->targetSRP.position, P(0, 0, 0));
    EXPECT_EQ(r.hist()->velocity, P(5, 0, -3));
}

TEST(Jumping, DivisorsAtOrBelowZeroAreRaisedWithAWarning)
{
    const struct {
        const char* property;
        float value;
    } rows[] = {{"maxNaviTime", 0.0f}, {"maxNaviTime", -4.0f}, {"scaleTime", 0.0f}, {"scaleTime", -1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.property) + " " + std::to_string(row.value));
        Air r;
        testing::internal::CaptureStdout();
        r.startMode([&](int i) {
            r.h.setProp(i, row.property, row.value);
            r.h.setProp(i, "jumpToNavi", true);
            r.h.setProp(i, "scaling", true);
        });
        const ePoint3 moved = r.move();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("WARNING: eJumpPhysics: ") + row.property), std::string::npos) << out;
        EXPECT_EQ(std::string(row.property) == "maxNaviTime" ? r.m()->maxNaviTime : r.m()->scaleTime,
                  eJumpPhysics::kMinTimeSetting);
        EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z));
        EXPECT_TRUE(std::isfinite(r.m()->timeScale) && r.m()->timeScale > 0.0f);
    }
}

TEST(Jumping, VerticalSpeedRing)
{
    // Ten samples before the average is asked; gravity at rest clears them.
    Air r;
    r.startMode();
    r.scriptedMode();
    eRef<eFloat> any(new eFloat(1e9f));
    r.g()->gravity = 1.0f;
    for (int frame = 1; frame <= 10; ++frame) {
        r.update();
        EXPECT_EQ(r.m()->getStatus("absAverageZVelocityLT", any) != 0, frame == 10) << frame;
    }
    // The mean of exactly the last ten samples: the hero falls faster and
    // faster, so it lies between the first and the last of them.
    float first = r.m()->zVelocities[0], last = r.m()->zVelocities[9];
    ASSERT_LT(last, first);
    eRef<eFloat> mean(new eFloat(std::fabs(last)));
    EXPECT_TRUE(r.m()->getStatus("absAverageZVelocityLT", mean));
    mean->value = std::fabs(first);
    EXPECT_FALSE(r.m()->getStatus("absAverageZVelocityLT", mean));
    r.g()->setZero();
    r.update();
    EXPECT_FALSE(r.m()->getStatus("absAverageZVelocityLT", any));
    EXPECT_EQ(r.m()->zVelocityCount, 0);
}

TEST(Jumping, OverGroundStatuses)
{
    Air r;
    r.startMode();
    eRef<eFloat> v(new eFloat(999.0f));
    // No ground found below: 1,000 high.
    EXPECT_TRUE(r.m()->getStatus("overGroundHeightGT", v));
    r.m()->overGroundHeight = 20.0f;
    EXPECT_FALSE(r.m()->getStatus("overGroundHeightGT", v));
    r.m()->steepGroundBelow = true;
    EXPECT_TRUE(r.m()->getStatus("overGroundHeightGT", v)) << "steep ground below: whatever the height";
    r.hist()->lastGroundPos = P(0, 0, -50);
    r.m()->startSRP.position = P(0, 0, 10);
    v->value = 59.0f;
    EXPECT_TRUE(r.m()->getStatus("absLastGroundPointDiffGT", v));
    v->value = 60.0f;
    EXPECT_FALSE(r.m()->getStatus("absLastGroundPointDiffGT", v));
}

TEST(Jumping, ALedgeInMidAirRestartsTheFall)
{
    Air r;
    r.startMode();
    r.scriptedMode();
    r.g()->gravity = 1.0f;
    r.g()->initialVelocity = 3.0f;
    r.update();
    ASSERT_GT(r.g()->time, 0.0f);
    // The flag rises during the next update's response.
    r.script.perStep = [&](ScriptedQuery&, int) { r.hist()->toggleEnvFlagOn(eHistory::ENV_EDGE); };
    r.update();
    EXPECT_EQ(r.g()->time, 0.0f);
    EXPECT_EQ(r.g()->initialVelocity, 0.0f);
}

TEST(Jumping, EffectMessages)
{
    Air r;
    r.startMode();
    eRef<eAddFX> fx(new eAddFX);
    eRef<eFloat> notAnEffect(new eFloat(1.0f));
    eRef<eTransform> at(new eTransform("at", nullptr));
    at->setWorld(eSRP(kIdentity, P(1, 2, 3), 2.0f));

    // Without an effect nothing plays and nothing is remembered.
    r.h.send("playFXAtGroundPoint");
    EXPECT_FALSE(r.m()->fxAtGround);

    // An object of another class is refused, with a warning.
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.h.send("setFX", notAnEffect), 1);
    EXPECT_EQ(r.h.send("playFXAt", notAnEffect), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eJumpPhysics: \"setFX\" with an eFloat, not an eAddFX, is ignored"), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING: eJumpPhysics: \"playFXAt\" with an eFloat, not an eTransform, is ignored"), std::string::npos) << out;
    EXPECT_EQ(r.m()->fx.get(), nullptr);

    // A gadget without a loaded effect plays nothing.
    r.h.send("setFX", fx);
    EXPECT_EQ(r.m()->fx.get(), static_cast<eAddFX*>(fx));
    r.h.send("playFX");
    // With one, the effect is enabled and played from the start where asked.
    fx->fx = effectForTests();
    r.h.send("playFX");
    EXPECT_TRUE(fx->fx->flags & NODE_ENABLED);
    EXPECT_FALSE(fx->fx->paused);
    ASSERT_NE(fx->fx->states.head, nullptr);
    EXPECT_EQ(fx->fx->states.head->value->time, 0.0f);
    EXPECT_EQ(fx->fx->getWorldSRP().position, P(0, 0, 0));
    fx->fx->flags &= ~NODE_ENABLED;
    r.h.send("playFXAt", at);
    EXPECT_TRUE(fx->fx->flags & NODE_ENABLED);
    EXPECT_EQ(fx->fx->getLocalSRP().position, P(1, 2, 3));
    EXPECT_EQ(fx->fx->getWorldSRP().position, P(1, 2, 3));
    EXPECT_EQ(fx->fx->getWorldSRP().scale, 2.0f);
    r.h.send("playFXAtGroundPoint");
    EXPECT_TRUE(r.m()->fxAtGround);
    r.h.send("discardFX");
    EXPECT_FALSE(r.m()->fxAtGround);
    r.m()->restart();
    EXPECT_EQ(r.m()->fx.get(), nullptr);
}
