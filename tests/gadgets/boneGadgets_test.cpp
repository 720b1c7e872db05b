// The bone gadgets over a small rig: an actor in a scene with the overlay,
// bones named as the gadgets look for them, and the hero (a transform the
// application names) or a watched transform placed by hand. Angles are read
// back from the controllers' target rotations.
#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "gadgets/NeckCtrl.h"
#include "gadgets/RealTimeClock.h"
#include "gadgets/eMultiLookAt.h"
#include "gadgets/ePadRot.h"
#include "gadgets/eSetRotation.h"
#include "gadgets/rollCtrl.h"
#include "game/hero/padgadget.h"
#include "scene/sceneActions.h"
#include "ui/hudScene.h"

#include <gtest/gtest.h>

#include <cmath>

using testing::ExitedWithCode;

namespace {

constexpr float kPi = 3.14159265f;

// The angle in degrees by which q turns about the unit axis, in (-180, 180].
float degreesAbout(const eQuat& q, const ePoint3& axis)
{
    // For a unit quaternion the vector part is the axis times the sine of half the angle, and w is
    // its cosine, so atan2 gives the signed half angle. A quarter turn has s = w = 0.7071: 45
    // degrees, doubled to 90. The axis must have length one.
    const float s = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    float a = 2.0f * std::atan2(s, q.w) * 57.29578f;
    // Doubling can leave the half-turn range, since q and -q are the same rotation. The negated
    // quarter turn gives -135, doubled to -270, and comes back here as 90.
    while (a > 180.0f)
        a -= 360.0f;
    while (a <= -180.0f)
        a += 360.0f;
    return a;
}

// No turn: the identity, or the full turn that 360 degrees truncate to.
bool isIdentity(const eQuat& q)
{
    // Either sign of w passes, because a full turn ends at w = -1. The vector tolerance leaves
    // room for an angle one 16-bit unit short: its half angle is about 0.00005 radians, under the
    // 0.0001 allowed.
    return std::fabs(q.x) < 1e-4f && std::fabs(q.y) < 1e-4f && std::fabs(q.z) < 1e-4f && std::fabs(std::fabs(q.w) - 1.0f) < 1e-6f;
}

// Compares exactly, so it suits values that come through without rounding; turned offsets are
// compared with EXPECT_NEAR instead.
void expectPoint(const ePoint3& p, const ePoint3& want)
{
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
    EXPECT_EQ(p.z, want.z);
}

eQuat aboutZ(float degrees)
{
    // Axis 2 is z. The conversion to units truncates, so the rotation may fall slightly short of
    // the angle asked for.
    return axisRotation(2, degreesToUnits(degrees));
}

// A placement controller that always answers the same placement.
class FixedPlacement : public eCtrl<eSRP> {
public:
    eSRP value;
    // The time is ignored in getValue, so a difference seen through a wrapping controller comes
    // from the wrapper alone.
    explicit FixedPlacement(const eSRP& v) : value(v) {}
    eSRP getValue(float) override { return value; }
};

// The application's hero is whatever the rig names.
struct HeroApp : eApplication {
    // A plain pointer that keeps nothing alive: the node must outlive its use here or be cleared
    // first.
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// The scene, its overlay and the sight's picture; an actor at the origin.
class BoneRig {
public:
    HeroApp app;
    HudScene h{{ePadRot::kSightBitmap}};
    // Read from h in its initialiser, so it must stay declared after h.
    Actor* actor = h.actor;

    // One update then spans one time unit, so a per-unit rate equals the change per update until a
    // test sets another step.
    BoneRig() { actor->lastStep = 1.0f; }
    // Members go in reverse order, the scene before the application. Clearing the hero first keeps
    // getHero from answering a node that has gone with the scene.
    ~BoneRig() { app.hero = nullptr; }

    // Without a parent the bone hangs under the actor. The result is a borrowed pointer: the local
    // reference ends on return, and from then on the parent keeps the node alive.
    eTransform* bone(const char* name, eGroup* parent = nullptr)
    {
        eRef<eTransform> b(new eTransform);
        b->setName(name);
        (parent ? parent : static_cast<eGroup*>(actor))->attachChild(b, -1);
        return b;
    }
    // A transform at p in world and local terms, outside the actor.
    eTransform* placed(const char* name, const ePoint3& p)
    {
        eTransform* t = bone(name, h.scene);
        // No scene update runs to derive one placement from the other, so both are written. Tests
        // that later move such a node by only one of them depend on which one the gadget reads.
        t->local.position = p;
        t->world.position = p;
        return t;
    }
};

// ---- the position extra controller

TEST(BoneGadgetPosCtrl, ScalesOrAddsTheTurnedOffsetAndNothingElse)
{
    const eQuat turned = aboutZ(90.0f);
    const eSRP animated(turned, ePoint3(3, 4, 5), 1.0f);
    eRef<FixedPlacement> below(new FixedPlacement(animated));
    eRef<eTransform> reference(new eTransform);

    eRef<eExtraPosMultiCtrl> scale(new eExtraPosMultiCtrl(below));
    scale->setPosScale(ePoint3(1, 2, 1));
    // The cast picks the overload taking an animation, the one that applies the scale: (3, 4, 5)
    // times (1, 2, 1) is (3, 8, 5). The overload taking a time, checked below, passes the wrapped
    // placement through unchanged.
    const eSRP s = scale->getValue(static_cast<eAnimate*>(nullptr));
    expectPoint(s.position, ePoint3(3, 8, 5));
    EXPECT_EQ(s.rotation.z, turned.z);
    expectPoint(scale->getValue(0.0f).position, ePoint3(3, 4, 5));

    // In offset mode the offset is taken into the reference's frame before it is added: divided by
    // the reference's scale and turned by the inverse of its rotation. An offset of 2 under scale
    // 2 adds 1, so z goes from 5 to 6.
    const struct {
        const char* what;
        eSRP reference;
        ePoint3 offset, added;
    } cases[] = {
        {"scale 2 halves it", eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 2.0f), ePoint3(0, 0, 2), ePoint3(0, 0, 1)},
        {"the position does not count", eSRP(eQuat(0, 0, 0, 1), ePoint3(50, -7, 9), 2.0f), ePoint3(0, 0, 2),
         ePoint3(0, 0, 1)},
        // A quarter turn about z takes +x to -y: undone, the world x offset
        // lies along the reference's +y.
        {"a turned reference turns it", eSRP(turned, ePoint3(0, 0, 0), 1.0f), ePoint3(2, 0, 0), ePoint3(0, 2, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reference->world = c.reference;
        // A new controller for each case, so only the shared reference transform carries over, and
        // its placement has just been rewritten.
        eRef<eExtraPosMultiCtrl> off(new eExtraPosMultiCtrl(below));
        off->scaleMode = false;
        off->offset = c.offset;
        off->reference = reference.operator eTransform*();
        const ePoint3 p = off->getValue(static_cast<eAnimate*>(nullptr)).position;
        // A quarter turn of 16-bit units is a hair short of 90 degrees.
        EXPECT_NEAR(p.x, 3 + c.added.x, 1e-3f);
        EXPECT_NEAR(p.y, 4 + c.added.y, 1e-3f);
        EXPECT_NEAR(p.z, 5 + c.added.z, 1e-3f);
    }
}

// With nothing to wrap, both getValue overloads and getDelta must answer the unit rotation, zero
// position and scale 1 rather than reach through a null controller.
TEST(BoneGadgetPosCtrl, WithoutAWrappedControllerItAnswersTheIdentity)
{
    eRef<eExtraPosMultiCtrl> bare(new eExtraPosMultiCtrl);
    const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    EXPECT_EQ(bare->getValue(static_cast<eAnimate*>(nullptr)), identity);
    EXPECT_EQ(bare->getValue(3.0f), identity);
    EXPECT_EQ(bare->getDelta(static_cast<eAnimate*>(nullptr)), identity);
}

// ---- the look-at base

TEST(BoneGadgetLookAt, EndGivesTheBoneBackWhatTheControllerWrapped)
{
    BoneRig rig;
    eTransform* bone = rig.bone("Dummy01");
    eRef<FixedPlacement> anim(new FixedPlacement(eSRP(eQuat(0, 0, 0, 1), ePoint3(1, 2, 3), 1.0f)));
    bone->ctrl = anim.operator FixedPlacement*();
    eRef<eSetRotation> g(new eSetRotation);
    g->setName("swing");
    // begin finds the bone by the gadget's default name, Dummy01, and puts an extra rotation
    // controller over the one the bone already has.
    g->begin(rig.actor, nullptr);
    ASSERT_TRUE(bone->ctrl->instanceOf(&eExtraRotMultiCtrl::_TypeInfo));
    EXPECT_EQ(g->getController(), bone->ctrl.operator eCtrl<eSRP>*());

    // A position controller put over ours is unlinked from it instead.
    eRef<eExtraPosMultiCtrl> pos(new eExtraPosMultiCtrl(bone->ctrl));
    // The chain is now bone, position controller, our rotation controller, animation. end has to
    // take its own link out of the middle, leaving the position controller on the bone and
    // wrapping the animation directly.
    bone->ctrl = pos.operator eExtraPosMultiCtrl*();
    g->end(rig.actor, nullptr);
    EXPECT_EQ(bone->ctrl.operator eCtrl<eSRP>*(), pos.operator eExtraPosMultiCtrl*());
    EXPECT_EQ(pos->wrapped.operator eCtrl<eSRP>*(), anim.operator FixedPlacement*());

    // The plain case: back to the bare animation, with our controller on top when end runs, so the
    // bone gets the animation itself back.
    bone->ctrl = anim.operator FixedPlacement*();
    g->begin(rig.actor, nullptr);
    g->end(rig.actor, nullptr);
    EXPECT_EQ(bone->ctrl.operator eCtrl<eSRP>*(), anim.operator FixedPlacement*());
    // The gadget lets go of its controller at end, so begin must run again before getController
    // has anything to give.
    EXPECT_EQ(g->getController(), nullptr);
}

// Each EXPECT_EXIT body runs in a child process and must end it with code 1 and a matching message
// on stderr. The rig is built inside the body, so nothing the child does reaches the other tests.
TEST(BoneGadgetLookAtDeath, MissingBonesForeignControllersAndBadAxes)
{
    EXPECT_EXIT(
        {
            BoneRig rig;
            eRef<eSetRotation> g(new eSetRotation);
            g->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), "no bone named : 'Dummy01' in actor : 'barActor'");
    // Here the position controller wraps a foreign placement instead of ours, so end cannot find
    // its own controller on the bone and gives up. Compare the previous test, where the same kind
    // of controller wraps ours.
    EXPECT_EXIT(
        {
            BoneRig rig;
            eTransform* bone = rig.bone("Dummy01");
            eRef<eSetRotation> g(new eSetRotation);
            g->begin(rig.actor, nullptr);
            bone->ctrl = new eExtraPosMultiCtrl(new FixedPlacement(bone->local));
            g->end(rig.actor, nullptr);
        },
        ExitedWithCode(1), "problems");
    // Bone axes are 0 to 2, and 3 is the first value past them. The controller is supplied by hand
    // and begin is skipped, so no bone or pad lookup can fail before the axis does.
    EXPECT_EXIT(
        {
            BoneRig rig;
            rig.bone("Dummy01");
            eRef<ePadRot> g(new ePadRot);
            g->controller = new eExtraRotMultiCtrl;
            g->enabled = true;
            g->secondAxis = 3;
            g->update(rig.actor);
        },
        ExitedWithCode(1), "secondAxis 3 is not a bone axis");
    // The other end of the range: -1 lies just below the first axis. The transform is handed over
    // directly instead of by message.
    EXPECT_EXIT(
        {
            BoneRig rig;
            eTransform* hull = rig.bone("hull");
            eRef<eRollCtrl> g(new eRollCtrl);
            g->setTransform(hull);
            g->maxRoll = g->rollFactor = 1.0f;
            g->axsis = -1;
            g->update(rig.actor);
        },
        ExitedWithCode(1), "axsis -1 is not a bone axis");
}

TEST(BoneGadgetLookAt, InWorldSpaceTheExtraRotationTurnsAboutWorldAxes)
{
    // Post-rotated, the bone's world rotation becomes its animated one
    // followed by the extra rotation in world axes, however its parent turns.
    const eQuat animated = axisRotation(0, degreesToUnits(30.0f));
    const eQuat parent = aboutZ(90.0f);
    const eQuat extra = axisRotation(1, degreesToUnits(45.0f));
    eRef<eTransform> reference(new eTransform);
    // The reference plays the bone's parent; its world rotation is what the controller must allow
    // for.
    reference->world.rotation = parent;
    eRef<eExtraRotMultiCtrl> c(new eExtraRotMultiCtrl(new FixedPlacement(eSRP(animated, ePoint3(0, 0, 0), 1.0f))));
    c->postRotation = true;
    c->worldSpace = true;
    c->reference = reference.operator eTransform*();
    c->factor = 1.0f;
    c->setRot(extra);
    // In these products the left factor applies first, so a local rotation times its parent's is
    // the world rotation. The controller must therefore answer animated * parent * extra *
    // inverse(parent): multiplying by parent cancels the last factor and leaves the wanted
    // product.
    const eQuat world = c->getValue(static_cast<eAnimate*>(nullptr)).rotation * parent;
    const eQuat want = animated * parent * extra;
    EXPECT_NEAR(world.x, want.x, 1e-5f);
    EXPECT_NEAR(world.y, want.y, 1e-5f);
    EXPECT_NEAR(world.z, want.z, 1e-5f);
    EXPECT_NEAR(world.w, want.w, 1e-5f);
}

TEST(BoneGadgetLookAt, AScriptsStatePropertiesReachBeginAndEnter)
{
    BoneRig rig;
    // The text is the script itself. Its property names differ from some fields they reach:
    // pitchAxis lands in axis, and enablePitch in pitchSwitch.
    eRef<Actor> actor = Actor::load("?actor Watcher {\n"
                                    "    gadget eSetRotation swing\n"
                                    "    prop swing.boneName = \"gate\"\n"
                                    "    prop swing.axis = 2\n"
                                    "    gadget eNeckCtrl neck\n"
                                    "    prop neck.boneName = \"head\"\n"
                                    "    prop neck.pitchAxis = 0\n"
                                    "    prop neck.yawAxis = 2\n"
                                    "    prop neck.pitchMult = 2\n"
                                    "    prop neck.enablePitch = true\n"
                                    "    default state Idle { }\n"
                                    "}\n");
    ASSERT_NE(actor, nullptr);
    rig.h.scene->attachChild(actor, -1);
    // The bones must exist before begin, which exits the program when a named bone is missing.
    // Neither has the default name, so a begin that ran before the script's names arrived would
    // fail.
    for (const char* name : {"gate", "head"})
        rig.bone(name, actor);
    actor->resume();
    actor->begin();
    actor->restart(actor->getAnimate());
    // The cast is made before the null checks below; casting a null pointer leaves it null, so the
    // assertions still catch a gadget that was not found.
    auto* swing = static_cast<eSetRotation*>(actor->findGadget(&eSetRotation::_TypeInfo));
    auto* neck = static_cast<eNeckCtrl*>(actor->findGadget(&eNeckCtrl::_TypeInfo));
    ASSERT_NE(swing, nullptr);
    ASSERT_NE(neck, nullptr);
    EXPECT_EQ(swing->getBone()->getName(), eString("gate"));
    EXPECT_EQ(swing->axis, 2);
    EXPECT_EQ(neck->getBone()->getName(), eString("head"));
    // This actor has no CIPA bone, unlike the neck fixture's, and neckBone is the head itself.
    EXPECT_EQ(neck->neckBone->getName(), eString("head"));
    EXPECT_EQ(neck->axis, 0);
    EXPECT_EQ(neck->yawAxis, 2);
    EXPECT_EQ(neck->pitchMult, 2.0f);
    EXPECT_TRUE(neck->pitchSwitch);
}

// ---- the neck

class BoneGadgetNeck : public testing::Test {
protected:
    // The rig comes first because the two bones below are attached to its actor by their own
    // initialisers. They are therefore in place when SetUp calls begin, which looks them up.
    BoneRig rig;
    eTransform* head = rig.bone("Dummy01");
    eTransform* neckBone = rig.bone("CIPA");
    eRef<eNeckCtrl> neck{new eNeckCtrl};

    void SetUp() override
    {
        neck->setName("neck");
        neck->begin(rig.actor, nullptr);
        neck->restart();
        neck->enabled = true;
    }
    // The pitch the neck asks for, in degrees about its pitch axis (Y).
    float pitchAfterUpdate()
    {
        neck->update(rig.actor);
        return degreesAbout(neck->getController()->target, ePoint3(0, 1, 0));
    }
};

TEST_F(BoneGadgetNeck, PitchWrapsPastHalfATurnThenTruncatesTheMultiplierAndClamps)
{
    // The actor faces 170 degrees; the target lies at heading -170: the
    // difference of -340 wraps to +20.
    rig.actor->world.rotation = aboutZ(170.0f);
    // Heading 0 lies along -y here. For -170 degrees the position comes to about (17.4, 98.5, 0),
    // a hundred units from the actor at the origin.
    const float h = -170.0f * kPi / 180.0f;
    eTransform* watched = rig.placed("watched", ePoint3(-100.0f * std::sin(h), -100.0f * std::cos(h), 0.0f));
    eRefMsg set("setTarget", watched);
    // The handler is called directly, without the actor's routing. It takes the target and still
    // returns -1, which leaves the message unanswered.
    EXPECT_EQ(neck->getType()->handler(neck, &set), -1);
    neck->pitchSwitch = true;
    // The multiplier loses its fraction before it is applied: 1.5 counts as 1 and keeps 20
    // degrees, 0.5 counts as 0. The product is then held within 45 either way, so 3 times 20 stops
    // at 45. The value 1e30 is far beyond any int and must still end at the limit.
    const struct {
        float mult, degrees;
    } cases[] = {{1.0f, 20.0f}, {1.5f, 20.0f}, {0.5f, 0.0f}, {3.0f, 45.0f}, {-3.0f, -45.0f}, {1e30f, 45.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mult);
        neck->pitchMult = c.mult;
        EXPECT_NEAR(pitchAfterUpdate(), c.degrees, 0.05f);
    }
    // "disablePitch" stops the channel; what it set stays.
    eMsg off("disablePitch");
    EXPECT_EQ(neck->getType()->handler(neck, &off), 1);
    // A running channel would now give 20 degrees; the 45 left by the last case shows that the
    // pitch is no longer computed.
    neck->pitchMult = 1.0f;
    EXPECT_NEAR(pitchAfterUpdate(), 45.0f, 0.05f);
}

TEST_F(BoneGadgetNeck, ASmallLocalOffsetIsIgnoredAndALargerOneMovesTheTarget)
{
    eTransform* hero = rig.placed("$hero", ePoint3(0, -300, 0));
    rig.app.hero = hero;
    neck->yawSwitch = true;
    neck->yawAxis = 0;
    // The target is reset to the identity before each update, so a reading cannot be left over
    // from the call before. Yaw is put on axis 0, hence the read-back about X.
    const auto yawWith = [&](const ePoint3& offset) {
        neck->localTargetOffset = offset;
        neck->getController()->target = eQuat(0, 0, 0, 1);
        neck->update(rig.actor);
        return degreesAbout(neck->getController()->target, ePoint3(1, 0, 0));
    };
    const float plain = yawWith(ePoint3(0, 0, 0));
    // Level with the reference, the elevation counts the target 100 higher.
    EXPECT_NEAR(plain, std::atan2(-100.0f, 300.0f) * 57.29578f, 0.05f);
    // An offset of 0.3 must change nothing at all, so the comparison is exact; 50 is large enough
    // to count.
    EXPECT_EQ(yawWith(ePoint3(0, 0, 0.3f)), plain);
    EXPECT_NE(yawWith(ePoint3(0, 0, 50.0f)), plain);
    // Applied only while the hero moves: standing, it is dropped.
    neck->targetOffsetApliedOnTargetMove = true;
    // Equal previous and current placements are what make the hero stand still. The same offset of
    // 50 that moved the target above must now leave the plain angle.
    hero->previousWorld = hero->world;
    EXPECT_EQ(yawWith(ePoint3(0, 0, 50.0f)), plain);
}

// The query answers whether the hero lies within the given angle of the bone's facing. The
// difference has to be wrapped first: 170 against -170 is 340 apart as numbers but only 20 as
// directions, inside the 30 allowed.
TEST_F(BoneGadgetNeck, HeroInsightAcrossTheHalfTurnCut)
{
    const struct {
        float facing, hero;
        bool seen;
    } cases[] = {
        {-90.0f, -70.0f, true},   // 20 degrees off
        {-90.0f, 0.0f, false},    // 90 degrees off
        {170.0f, -170.0f, true},  // 340 apart, the far side of the cut
    };
    eTransform* hero = rig.placed("$hero", ePoint3(0, 0, 0));
    eFloat thirty(30.0f);
    EXPECT_FALSE(neck->getStatus("heroInsight", &thirty)); // no hero yet
    rig.app.hero = hero;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hero);
        // The bone faces (0, -1, 0) turned; each degree about z turns it clockwise.
        neckBone->world.rotation = aboutZ(-90.0f - c.facing);
        const float a = c.hero * kPi / 180.0f;
        // Only the local position moves; the world one stays at the origin where placed() left it,
        // so the expected answers depend on the local one being used.
        hero->local.position = ePoint3(100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f);
        EXPECT_EQ(neck->getStatus("heroInsight", &thirty) != 0, c.seen);
    }
}

TEST_F(BoneGadgetNeck, DeactivateSendsTheBoneBackAndAWatchedTargetCannotDangle)
{
    // Kept out of the scene on purpose: apart from the message below, this reference is all that
    // holds it, so the test can destroy it later.
    eRef<eTransform> watched(new eTransform);
    watched->world.position = ePoint3(100, 0, 0);
    eRefMsg set("setTarget", watched);
    neck->getType()->handler(neck, &set);
    neck->pitchSwitch = true;
    pitchAfterUpdate();
    EXPECT_FALSE(isIdentity(neck->getController()->target));
    eMsg off("deactivate");
    EXPECT_EQ(neck->getType()->handler(neck, &off), -1);
    // Read without another update: the message itself sends the target back to the identity.
    EXPECT_TRUE(isIdentity(neck->getController()->target));

    eMsg on("activate");
    // Switched on again so that the update below is skipped for want of a target, not because the
    // gadget is inactive.
    neck->getType()->handler(neck, &on);
    // The message holds a reference of its own. Unless it is dropped too, clearing watched would
    // not destroy the transform and the neck would still have its target.
    set.param = nullptr;
    watched = nullptr;
    // The target is gone and there is no hero: the frame is skipped.
    pitchAfterUpdate();
    EXPECT_EQ(neck->target.get(), nullptr);
    EXPECT_TRUE(isIdentity(neck->getController()->target));
}

// ---- aiming with the stick

TEST(BoneGadgetPad, TheStickTurnsWithinLimitsAndSpeedDoubles)
{
    BoneRig rig;
    eRef<ePadGadget> pad(new ePadGadget);
    eRef<ePadRot> aim(new ePadRot);
    // Controller and pad gadget are set by hand in place of begin, which would need a bone and a
    // pad gadget on the actor.
    aim->controller = new eExtraRotMultiCtrl;
    aim->padGadget = pad.operator ePadGadget*();
    aim->enabled = true;
    aim->allowPadManipulation = true;
    // A full push turns 10 degrees per unit, so 3 units give 30. Doubled that is 60, cut to the
    // yaw limit of 45. Pitch runs against the stick's y: 0.5 for one unit gives -5, and a full
    // push for 3 units would give -30 but stops at -15.
    const struct {
        const char* what;
        ePoint3 stick;
        bool speed;
        float dt, yaw, pitch;
    } cases[] = {
        {"30 in 3 units", ePoint3(1, 0, 0), false, 3.0f, 30.0f, 0.0f},
        {"doubled", ePoint3(1, 0, 0), true, 3.0f, 45.0f, 0.0f},
        {"y lowers the pitch", ePoint3(0, 0.5f, 0), false, 1.0f, 0.0f, -5.0f},
        {"pitch limit", ePoint3(-1, 1, 0), false, 3.0f, -30.0f, -15.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The angles accumulate from one update to the next, so each case starts again from zero.
        aim->yaw = aim->pitch = 0.0f;
        aim->speed = c.speed;
        pad->_leftStick = c.stick;
        rig.actor->lastStep = c.dt;
        aim->update(rig.actor);
        EXPECT_FLOAT_EQ(aim->yaw, c.yaw);
        EXPECT_FLOAT_EQ(aim->pitch, c.pitch);
    }
    // Pitch about X on the left of the yaw about Y.
    const eQuat want = axisRotation(0, degreesToUnits(-15.0f)) * axisRotation(1, degreesToUnits(-30.0f));
    EXPECT_EQ(aim->getController()->target.y, want.y);
    EXPECT_EQ(aim->getController()->target.x, want.x);
    // Key 92 toggled twice (or 15 times) graphs the aim (the stick still
    // pushes left, to the limit).
    esetKeyToggleCount(92, 15);
    // The stick and step of the last case still apply: yaw goes from -30 towards -60 and stops at
    // -45, while pitch is already at -15.
    aim->update(rig.actor);
    // The toggle count is shared state outside the rig, so it is put back for the tests that
    // follow.
    esetKeyToggleCount(92, 0);
    EXPECT_STREQ(userPName, "_yaw");
    EXPECT_EQ(userPData, -45.0f);
    EXPECT_STREQ(userBName, "_pitch");
    EXPECT_EQ(userBData, -15.0f);
    eMsg zero("setAnglesToZero");
    EXPECT_EQ(aim->getType()->handler(aim, &zero), 1);
    // With the stick still pushed, an update would turn the aim away from zero again, so
    // manipulation is switched off before the result is read.
    aim->allowPadManipulation = false;
    aim->update(rig.actor);
    EXPECT_TRUE(isIdentity(aim->getController()->target));
}

TEST(BoneGadgetPad, AimingGadgetsShareOneSightThatStartsHidden)
{
    BoneRig rig;
    eRef<ePadRot> first(new ePadRot), second(new ePadRot);
    // The first call builds the sight under the overlay. The second gadget's call finds that node
    // and must not add another.
    first->findOrBuildSight();
    eTransform* sight = first->sight;
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->getParent(), static_cast<eGroup*>(rig.h.overlay));
    EXPECT_EQ(sight->getName(), eString(ePadRot::kSightRootName));
    expectPoint(sight->local.position, ePoint3(320, 240, 0));
    EXPECT_EQ(sight->flags & NODE_VISIBLE, 0u);
    ASSERT_NE(findNode(sight, eString(ePadRot::kSightMeshName)), nullptr);
    second->findOrBuildSight();
    EXPECT_EQ(second->sight.operator eTransform*(), sight);
    eMsg show("showSight");
    // Shown through the second gadget but read through the first one's pointer, so the flag has to
    // be on the one shared node.
    EXPECT_EQ(second->getType()->handler(second, &show), 1);
    EXPECT_NE(sight->flags & NODE_VISIBLE, 0u);
    // The first one's end takes the sight out of the overlay for both.
    first->end(rig.actor, nullptr);
    EXPECT_EQ(sight->getParent(), nullptr);
}

// The bone is supplied so that the missing pad gadget is the only thing begin can complain about.
TEST(BoneGadgetPadDeath, AnActorWithoutAPadGadgetCannotAim)
{
    EXPECT_EXIT(
        {
            BoneRig rig;
            rig.bone("Dummy01");
            eRef<ePadRot> aim(new ePadRot);
            aim->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), " ePadGadget is nedeed.");
}

// ---- the timed swing

TEST(BoneGadgetSetRotation, SwingsLinearlyFromTheAngleReached)
{
    BoneRig rig;
    rig.bone("Dummy01");
    eRef<eSetRotation> g(new eSetRotation);
    g->setName("swing");
    g->begin(rig.actor, nullptr);
    g->enabled = true;
    const auto at = [&](float dt) {
        rig.actor->lastStep = dt;
        g->update(rig.actor);
        return g->currentAngle;
    };
    // A new request starts from the angle reached so far and restarts the time. The message takes
    // hold of the new eFloat.
    const auto ask = [&](float degrees) {
        eRefMsg m("setRotation", new eFloat(degrees));
        EXPECT_EQ(g->getType()->handler(g, &m), 1);
    };
    // After begin a finished swing of span 0 counts as a full turn.
    EXPECT_FLOAT_EQ(at(1.0f), 360.0f);
    EXPECT_TRUE(isIdentity(g->getController()->target));
    ask(90.0f);
    // The swing takes 10 units. From 360 down to 90 is -270, so 5 units reach 360 - 135 = 225 and
    // the next 5 finish it.
    EXPECT_FLOAT_EQ(at(5.0f), 225.0f);
    EXPECT_FLOAT_EQ(at(5.0f), 90.0f);
    EXPECT_NEAR(degreesAbout(g->getController()->target, ePoint3(0, 1, 0)), 90.0f, 0.02f);

    // restart puts the angle back to 0, so half the time now gives 45, not a value on the way from
    // 90.
    g->restart();
    ask(90.0f);
    EXPECT_FLOAT_EQ(at(5.0f), 45.0f);
    ask(-90.0f); // from 45, the negative way
    // From 45 to -90 is -135, half of which is -67.5: 45 - 67.5 = -22.5. The 50 units that follow
    // overrun the duration and must stop at -90.
    EXPECT_FLOAT_EQ(at(5.0f), -22.5f);
    EXPECT_FLOAT_EQ(at(50.0f), -90.0f);
    // Asking for the angle already held swings on to 270, the same direction one turn further:
    // after 5 units -90 + 180 = 90. Asked again from 270, the swing goes the 360 back.
    ask(-90.0f); // redundant: a full turn
    EXPECT_FLOAT_EQ(at(5.0f), 90.0f);
    EXPECT_FLOAT_EQ(at(5.0f), 270.0f);
    ask(-90.0f); // and a full turn back
    EXPECT_FLOAT_EQ(at(10.0f), -90.0f);
    // No duration: the swing is over at once, never divided by it.
    g->maxTime = 0.0f;
    ask(30.0f);
    EXPECT_FLOAT_EQ(at(0.0f), 30.0f);
    g->maxTime = -4.0f;
    ask(60.0f);
    EXPECT_FLOAT_EQ(at(1.0f), 60.0f);
}

// ---- the multi look-at

class BoneGadgetMultiLookAt : public testing::Test {
protected:
    BoneRig rig;
    eRef<eMultiLookAt> master{new eMultiLookAt};
    // The application's hero stays null in this fixture, so the master can only know the hero as
    // this node in the scene. The initialiser puts it there before SetUp calls begin.
    eTransform* hero = rig.placed("$hero", ePoint3(0, 0, 0));

    void SetUp() override
    {
        master->setName("look");
        master->begin(rig.actor, nullptr);
    }
    // A target on an actor of its own at the yaw given.
    eRef<eMultiLookAtTarget> target(float yaw)
    {
        eRef<Actor> a(new Actor(eString("post")));
        rig.h.scene->attachChild(a, -1);
        eRef<eMultiLookAtTarget> t(new eMultiLookAtTarget);
        // The name of the rig's actor; begin exits the program when the scene has no actor of the
        // name given.
        t->masterName = "barActor";
        t->begin(a, nullptr);
        // The master is not among the rig actor's gadgets, so nothing sent to that actor reaches
        // it. The test hands it the registration itself.
        EXPECT_EQ(tell("register_target", t), 1);
        // Written last, so the chosen yaw stands whatever begin and the registration left there.
        t->yaw = yaw;
        return t;
    }
    int tell(const char* name, eRefCounter* param)
    {
        eRefMsg m(name, param);
        return master->getType()->handler(master, &m);
    }
    // Puts the hero exactly at that direction from the master: straight
    // along -y, whose direction is the offset alone.
    void heroAt(float yaw)
    {
        master->yawOffset = yaw;
        hero->world.position = ePoint3(0, -10, 0);
    }
    // Counts what the rig's actor received, since the master reports to the actor it was begun
    // with.
    int reachedEvents() const { return rig.h.actor->count("targetReached"); }
};

TEST_F(BoneGadgetMultiLookAt, DirectionsAndTheNearestTargetWithTiesKeptByOrder)
{
    // The direction runs anticlockwise from -y with yawOffset added. The offset is still at its
    // default, which gives 90 for -y itself, 180 for +x and 270 for +y.
    const struct {
        ePoint3 at;
        float yaw;
    } directions[] = {{ePoint3(10, 0, 0), 180.0f}, {ePoint3(0, -10, 0), 90.0f}, {ePoint3(0, 10, 0), 270.0f}};
    for (const auto& d : directions)
        EXPECT_NEAR(master->directionTo(d.at), d.yaw, 1e-4f);

    // Both targets lie 15 degrees from the hero's 5, the first one across zero, so the earlier
    // registration decides.
    eRef<eMultiLookAtTarget> a = target(350.0f), b = target(20.0f);
    heroAt(5.0f);
    master->update(rig.actor);
    EXPECT_EQ(master->currentIndex, 0);
    // Leaving and registering again moves the first target to the end of the list, so the same tie
    // now goes to the other one.
    tell("unregister_target", a);
    tell("register_target", a);
    a->yaw = 350.0f;
    master->update(rig.actor);
    EXPECT_EQ(master->targets[size_t(master->currentIndex)].get(), b.operator eMultiLookAtTarget*());
    // Twice registered is once; an absent one unregisters to no effect.
    tell("register_target", b);
    EXPECT_EQ(master->targets.size(), 2u);
    eRef<eMultiLookAtTarget> stray(new eMultiLookAtTarget);
    tell("unregister_target", stray);
    EXPECT_EQ(master->targets.size(), 2u);
    // Another class in the message is not a target.
    EXPECT_EQ(tell("register_target", hero), -1);
    EXPECT_EQ(master->targets.size(), 2u);
}

TEST_F(BoneGadgetMultiLookAt, TurnsTheShortWayLimitedPerUnitAndReachesOnce)
{
    eRef<eMultiLookAtTarget> t = target(10.0f);
    heroAt(10.0f);
    master->yaw = 350.0f;
    master->maxYawStep = 1.0f;
    master->update(rig.actor);
    EXPECT_FLOAT_EQ(master->yaw, 351.0f); // through 360, not back through 180
    EXPECT_EQ(reachedEvents(), 0);
    master->maxYawStep = 30.0f;
    master->update(rig.actor);
    // The yaw is not brought back under 360. From 351 the remaining 19 degrees fit within the step
    // of 30, and the master ends at 370, the same direction as the target's 10.
    EXPECT_FLOAT_EQ(master->yaw, 370.0f);
    EXPECT_EQ(reachedEvents(), 1);
    master->update(rig.actor);
    EXPECT_EQ(reachedEvents(), 1);
    // The target is already in the list, so this adds no second entry, but it does let the event
    // be sent once more.
    tell("register_target", t); // a registration change allows it again
    master->update(rig.actor);
    EXPECT_EQ(reachedEvents(), 2);

    // The gap is limited first and multiplied by the time step afterwards. A gap of 0.5 is under
    // the limit of 1, so half a unit of time covers 0.25, not the whole gap.
    const struct {
        float dt, yaw;
    } steps[] = {{1.0f, 10.5f}, {0.5f, 10.25f}};
    for (const auto& s : steps) {
        t->yaw = 10.5f;
        master->yaw = 10.0f;
        master->maxYawStep = 1.0f;
        rig.actor->lastStep = s.dt;
        master->update(rig.actor);
        EXPECT_FLOAT_EQ(master->yaw, s.yaw);
    }
}

TEST_F(BoneGadgetMultiLookAt, ATurnedMasterKeepsItsFacingAndDeadTargetsDropOut)
{
    rig.actor->world.rotation = aboutZ(30.0f);
    // Begun again so that the master takes its facing from the turned actor. Only the world
    // rotation was set, and a yaw step of 0 allows no turning, so the 30 degrees found in the
    // local rotation come from the facing it kept.
    master->begin(rig.actor, nullptr);
    eRef<eMultiLookAtTarget> t = target(200.0f);
    heroAt(200.0f);
    master->maxYawStep = 0.0f;
    master->update(rig.actor);
    EXPECT_NEAR(degreesAbout(rig.actor->local.rotation, ePoint3(0, 0, 1)), 30.0f, 0.05f);

    // A registered target tells its master when it ends.
    t->tellMaster("register_target");
    t->end(nullptr, nullptr);
    EXPECT_EQ(rig.h.actor->count("unregister_target"), 1);
    tell("unregister_target", t);
    // One destroyed unregistered cannot dangle in the list.
    eRef<eMultiLookAtTarget> u = target(100.0f);
    // Drops the only reference the test holds, without unregistering. The master's entry must not
    // keep the target alive, and the next update removes the empty entry.
    u = nullptr;
    master->update(rig.actor);
    EXPECT_TRUE(master->targets.empty());
}

TEST(BoneGadgetMultiLookAtDeath, AMasterMissingFromTheSceneIsFatal)
{
    EXPECT_EXIT(
        {
            BoneRig rig;
            eRef<eMultiLookAtTarget> t(new eMultiLookAtTarget);
            t->masterName = "Nobody";
            t->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), "could not find : 'Nobody'");
}

// ---- the clock

TEST(BoneGadgetClock, HandAnglesAndTheMirroredHands)
{
    // Whole degrees, cut down. 882 seconds are 14:42: 42 * 6 = 252, 14 * 6 = 84, and the hour hand
    // moves one degree per 120 seconds, 882 / 120 = 7. The minute hand jumps by 6 with each full
    // minute, as 882 and 883 show.
    const struct {
        int64_t s;
        int seconds, minutes, hours;
    } cases[] = {{882, 252, 84, 7}, {883, 258, 84, 7}, {3599, 354, 354, 29}, {3600, 0, 0, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        int a[3];
        eRealTimeClock::handAngles(c.s, a);
        EXPECT_EQ(a[0], c.seconds);
        EXPECT_EQ(a[1], c.minutes);
        EXPECT_EQ(a[2], c.hours);
    }

    BoneRig rig;
    // The first three are the plain hands in the order of handAngles' results; the mirrored ones
    // follow in the same order, so i + 3 is the partner of i.
    const char* names[] = {"+Sekundy", "+Minuty", "+Godziny", "+SekundyLustro", "+MinutyLustro", "+GodzinyLustro"};
    eTransform* hands[6];
    for (int i = 0; i < 6; ++i)
        hands[i] = rig.bone(names[i]);
    eRef<eRealTimeClock> clock(new eRealTimeClock);
    clock->begin(rig.actor, nullptr);
    clock->restart();
    rig.actor->lastStep = 30.0f; // one second past 14:42
    clock->update(rig.actor);
    // degreesAbout answers within half a turn, so 258 is expected as -102; its mirrored partner
    // then reads 102.
    const float want[3] = {258.0f - 360.0f, 84.0f, 7.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(degreesAbout(hands[i]->local.rotation, ePoint3(1, 0, 0)), want[i], 0.02f);
        EXPECT_NEAR(degreesAbout(hands[i + 3]->local.rotation, ePoint3(1, 0, 0)), -want[i], 0.02f);
    }
}

TEST(BoneGadgetClockDeath, AMissingMirroredHandNamesItsBone)
{
    // The three plain hands are present, so the first mirrored one is what begin misses. The
    // expected text is a regular expression, which is why the plus sign is escaped.
    EXPECT_EXIT(
        {
            BoneRig rig;
            for (const char* n : {"+Sekundy", "+Minuty", "+Godziny"})
                rig.bone(n);
            eRef<eRealTimeClock> clock(new eRealTimeClock);
            clock->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), "Brak kosci do wskazowki sekundyLustro. Kosc musi sie nazywac \\+SekundyLustro: Actor: barActor");
}

// ---- the roll

TEST(BoneGadgetRoll, RollsWithTheTurnWithinTheLimit)
{
    BoneRig rig;
    eTransform* hull = rig.bone("hull");
    // A position away from zero, so that the origin expected below cannot be just the transform's
    // own placement.
    hull->local.position = ePoint3(4, 5, 6);
    eRef<eRollCtrl> roll(new eRollCtrl);
    roll->begin(rig.actor, nullptr);
    eRefMsg take("setTransform", hull);
    EXPECT_EQ(roll->getType()->handler(roll, &take), -1);
    // Without a controller the transform gets an empty combination under
    // the extra rotation: it stands at its parent's origin.
    ASSERT_TRUE(hull->ctrl->instanceOf(&eExtraRotMultiCtrl::_TypeInfo));
    auto* extra = static_cast<eExtraRotMultiCtrl*>(hull->ctrl.operator eCtrl<eSRP>*());
    ASSERT_TRUE(extra->wrapped && extra->wrapped->instanceOf(&eSRPCombineCtrl::_TypeInfo));
    expectPoint(hull->ctrl->getValue(0.0f).position, ePoint3(0, 0, 0));

    roll->maxRoll = 30.0f;
    roll->rollFactor = 1.0f;
    // Below the limit the roll in radians is 10 times the sine of the turn between two updates:
    // one degree gives about 0.17. Ninety degrees would give 10 and is cut to maxRoll, 30 degrees.
    // With a pad the stick's deflection scales the roll, so half a push gives half and a centred
    // stick none.
    const struct {
        const char* what;
        float turn, stick;
        bool pad;
        float radians;
    } cases[] = {
        {"no turn", 0.0f, 0.0f, false, 0.0f},
        {"a sharp turn stops at the limit", 90.0f, 0.0f, false, 30.0f * 0.017444444f},
        {"a small turn", 1.0f, 0.0f, false, 10.0f * std::sin(1.0f * kPi / 180.0f)},
        {"a centred stick", 90.0f, 0.0f, true, 0.0f},
        {"half the stick", 1.0f, -0.5f, true, 5.0f * std::sin(1.0f * kPi / 180.0f)},
    };
    eRef<ePadGadget> pad(new ePadGadget);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pad->_leftStick = ePoint3(c.stick, 0, 0);
        // A null parameter takes the pad away again, so the cases without one do not inherit it
        // from the case before.
        eRefMsg setPad("setPadGadget", c.pad ? pad.operator ePadGadget*() : nullptr);
        roll->getType()->handler(roll, &setPad);
        rig.actor->world.rotation = eQuat(0, 0, 0, 1);
        // The first update records the unturned facing; the second, after the turn, sees the
        // difference. Without the first, the turn would be measured from the previous case.
        roll->update(rig.actor);
        rig.actor->world.rotation = aboutZ(-c.turn);
        roll->update(rig.actor);
        // The sign is dropped, so only the size of the roll is compared here, not its side.
        EXPECT_NEAR(std::fabs(degreesAbout(extra->target, ePoint3(0, 1, 0))) * kPi / 180.0f, c.radians, 5e-4f);
    }
    // Deactivated, the target returns to the identity.
    eMsg off("deactivate");
    EXPECT_EQ(roll->getType()->handler(roll, &off), 1);
    // The target is read after a further update, unlike the neck's, which is back at the identity
    // as soon as the message is handled.
    roll->update(rig.actor);
    EXPECT_TRUE(isIdentity(extra->target));
    // A later transform keeps the controller it finds; a wrong object is ignored.
    eRefMsg wrong("setTransform", new eFloat(1.0f));
    roll->getType()->handler(roll, &wrong);
    EXPECT_EQ(roll->transform.operator eTransform*(), hull);
    // The same transform is given again. It already has the extra rotation controller, which must
    // be reused and not wrapped in a second one.
    roll->getType()->handler(roll, &take);
    EXPECT_EQ(hull->ctrl.operator eCtrl<eSRP>*(), static_cast<eCtrl<eSRP>*>(extra));
}

} // namespace
