// The bone-turning gadgets over a small rig (a scene, an actor with bones):
// the extra rotation's fixed-step easing and the rotation-only controller,
// the look-at wrappers shared, nested and given back, the neck's lift, and
// the pad look-at's four sources with their limits, timers and draws.
#include "core/Application.h"
#include "core/messages.h"
#include "core/random.h"
#include "gadgets/LookAtCtrl.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "gadgets/padLookAtCtrl.h"
#include "game/hero/padgadget.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// Compares exactly, so it suits values that come from whole-number sums a float holds without
// rounding, such as 12 + 15 = 27. Results of a rotation need a tolerance instead.
void expectPoint(const ePoint3& p, const ePoint3& want)
{
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
    EXPECT_EQ(p.z, want.z);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A change that flips the sign of a result fails here.
void expectQuat(const eQuat& a, const eQuat& b, float eps = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

// Stands in for a bone's animation. Both overloads return the same placement whatever the time, so
// a difference in a test's result comes from the controllers stacked on top.
class FixedPlacement : public eCtrl<eSRP> {
public:
    eSRP value;
    explicit FixedPlacement(const eSRP& v) : value(v) {}
    eSRP getValue(float) override { return value; }
    eSRP getValue(eAnimate*) override { return value; }
};

class FixedRotation : public eCtrl<eQuat> {
public:
    eQuat value;
    explicit FixedRotation(const eQuat& v) : value(v) {}
    eQuat getValue(float) override { return value; }
};

// Keeps the messages sent to it and what they carried.
class HeardActor : public Actor {
public:
    std::vector<std::string> heard;
    std::vector<eRefCounter*> carried;
    explicit HeardActor(const char* name) : Actor(eString(name)) {}
    // Records before the base handler runs. Both lists grow by one entry per message, with null
    // for a message that carries no reference, so the same index in each speaks of the same
    // message. The pointers hold no count and are good for comparing while the test keeps the
    // object alive.
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        carried.push_back(msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param.operator eRefCounter*()
                                                               : nullptr);
        return Actor::vhandler(msg);
    }
};

// The asking gadget finds whom to ask through getHero(). While hero is null, a request has no
// receiver.
struct HeroApp : eApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// A current scene stepping 1 unit, an actor at the origin in it.
struct LookRig {
    // Declared first, so the application exists before the scene and the actor are made and
    // outlives them both.
    HeroApp app;
    eRef<eScene> scene{new eScene};
    eRef<HeardActor> actor{new HeardActor("looker")};

    LookRig()
    {
        scene->setAsCurrent();
        // With a step of 1, timers count calls: a gadget timer at 4 stands at 5 after one
        // update().
        scene->lastStep = 1.0f;
        scene->attachChild(actor, -1);
        actor->lastStep = 1.0f;
    }
    // The members go in reverse order, actor first and application last. Clearing the pointer here
    // keeps getHero() from handing out a dead actor while the scene is torn down.
    ~LookRig() { app.hero = nullptr; }

    // Hangs the bone on the actor when no parent is given. The world position is set to `at` as it
    // stands, not composed with the parent's, so a test that needs true world places sets them
    // itself. The returned pointer is borrowed: the local reference ends on return and the parent
    // keeps the bone alive.
    eTransform* bone(const char* name, eGroup* parent = nullptr, const ePoint3& at = ePoint3(0, 0, 0))
    {
        eRef<eTransform> b(new eTransform);
        b->setName(name);
        b->local.position = at;
        b->world.position = at;
        (parent ? parent : static_cast<eGroup*>(actor))->attachChild(b, -1);
        return b;
    }
};

// The outermost controller on the bone, or null for a bare one. The tests compare it by address to
// see who is hooked in.
eCtrl<eSRP>* ctrlOf(eTransform* t)
{
    return t->ctrl.operator eCtrl<eSRP>*();
}

// ---- the extra rotations

TEST(ActorGadgetExtraRot, FixedStepsAreOwedPerTenthOfAUnitStrictlyAndAtMostForty)
{
    const eQuat target = axisRotation(2, 12000);
    // Starts from a fresh controller at the identity each time and plays one frame of the given
    // length. Returns the rotation reached and the time left over in the accumulator.
    const auto run = [&](float frame) {
        eRef<eExtraRotMultiCtrl> c(new eExtraRotMultiCtrl(eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f)));
        c->fixedStep = true;
        c->setRot(target);
        eAnimate anim;
        anim.lastStep = frame;
        c->getValue(&anim);
        return std::make_pair(c->current, c->stepAcc);
    };
    // The expected result worked out independently: n steps, each going 0.17 * 0.2 = 0.034 of the
    // way still left to the target. Zero steps give the identity.
    const auto stepped = [&](int n) {
        eQuat q = kIdentity;
        for (int k = 0; k < n; ++k)
            q.lerp(q, target, 0.17f * 0.2f);
        return q;
    };
    // 0.25 pays for two steps, 0.25 to 0.15 to 0.05, and the 0.05 left is carried to the next
    // frame.
    const auto [two, left] = run(0.25f);
    expectQuat(two, stepped(2));
    EXPECT_NEAR(left, 0.05f, 1e-6f);
    // Exactly one step's time is not more than a step: it waits.
    const auto [none, kept] = run(0.1f);
    expectQuat(none, kIdentity);
    EXPECT_EQ(kept, 0.1f);
    // Ten units owe no more than the four the accumulator holds.
    const auto [capped, rest] = run(10.0f);
    expectQuat(capped, run(4.0f).first);
    EXPECT_LE(rest, 0.1f + 1e-5f);
    // Taking 0.1 from 4.0 over and over rounds in float, so the last remainder may fall just above
    // or just below one step. Either 39 or 40 steps is therefore accepted, and the bound on the
    // rest has a little slack for the same reason.
    const float a40 = std::fabs(stepped(40).z - capped.z), a39 = std::fabs(stepped(39).z - capped.z);
    EXPECT_LT(std::min(a40, a39), 1e-6f);
}

TEST(ActorGadgetExtraRot, TheRotationOnlyControllerTurnsAfterWhatItWraps)
{
    const eQuat below = axisRotation(0, 9000);
    const eQuat extra = axisRotation(2, 7000);
    eRef<eExtraRotCtrl> c(new eExtraRotCtrl);
    EXPECT_EQ(eExtraRotCtrl_ClassID, 0xa001affcu);
    EXPECT_TRUE(c->isAnimated());
    c->extra = extra;
    // Nothing is wrapped yet, so the extra rotation comes out by itself.
    expectQuat(c->getValue(0.0f), extra);
    c->wrapped = new FixedRotation(below);
    // The order shows: these two turns do not commute.
    expectQuat(c->getValue(3.0f), below * extra);
    EXPECT_GT(std::fabs((below * extra).x - (extra * below).x) + std::fabs((below * extra).y - (extra * below).y), 1e-3f);
}

// ---- the look-at base

TEST(ActorGadgetLookAt, TwoGadgetsShareTheWrapperAndTheFirstEndGivesTheAnimationBack)
{
    LookRig rig;
    eTransform* head = rig.bone("Dummy01");
    eRef<FixedPlacement> anim(new FixedPlacement(eSRP(kIdentity, ePoint3(1, 2, 3), 1.0f)));
    head->ctrl = anim.operator FixedPlacement*();
    eRef<eLookAtCtrl> a(new eLookAtCtrl), b(new eLookAtCtrl);
    a->begin(rig.actor, nullptr);
    b->begin(rig.actor, nullptr);
    // The first begin() put a wrapper on the bone. The second finds it there and takes it over
    // instead of wrapping it again, so both gadgets steer one target and the animation lies
    // directly beneath.
    ASSERT_TRUE(ctrlOf(head)->instanceOf(&eExtraRotMultiCtrl::_TypeInfo));
    EXPECT_EQ(a->getController(), b->getController());
    EXPECT_EQ(b->getRotCtrl().operator eExtraRotMultiCtrl*(), a->getController());
    EXPECT_EQ(a->getController()->wrapped.operator eCtrl<eSRP>*(), anim.operator FixedPlacement*());

    a->end(rig.actor, nullptr);
    EXPECT_EQ(ctrlOf(head), anim.operator FixedPlacement*());
    // The second finds a controller that is not its own and leaves it.
    b->end(rig.actor, nullptr);
    EXPECT_EQ(ctrlOf(head), anim.operator FixedPlacement*());
}

TEST(ActorGadgetLookAt, ABareBoneKeepsItsPosePlusTheExtraRotationOnlyWhileEnabled)
{
    LookRig rig;
    eTransform* head = rig.bone("Dummy01", nullptr, ePoint3(4, 5, 6));
    head->local.rotation = axisRotation(0, 3000);
    eRef<eLookAtCtrl> g(new eLookAtCtrl);
    // At a factor of 1 a single getValue() takes the current rotation all the way to the target,
    // which lets the checks below compare without easing.
    g->interpolationFactor = 1.0f;
    g->begin(rig.actor, nullptr);
    g->enter(nullptr);
    eExtraRotMultiCtrl* c = g->getController();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->wrapped.operator eCtrl<eSRP>*(), nullptr);

    const eQuat turn = axisRotation(1, 8000);
    g->setRotation(turn); // disabled: nothing
    g->setAngle(8000);
    expectQuat(c->target, kIdentity);
    g->enabled = true;
    // No axis was set, so the angle turns about axis 1 and gives the same rotation as `turn`.
    g->setAngle(8000);
    expectQuat(c->target, turn);
    const eSRP p = c->getValue(static_cast<eAnimate*>(nullptr));
    // With nothing wrapped, the bone's own local pose is the base. The extra rotation stands on
    // the left of it, the other way round from the rotation-only controller's below * extra.
    expectQuat(p.rotation, turn * axisRotation(0, 3000));
    expectPoint(p.position, ePoint3(4, 5, 6));

    // Disabled again, the next update asks for the animated pose; restart
    // drops the extra rotation at once.
    g->enabled = false;
    // This moves the target alone. The current rotation stays where it was until getValue() eases
    // it back, whereas restart() resets it immediately.
    g->update(rig.actor);
    expectQuat(c->target, kIdentity);
    expectQuat(c->current, turn);
    g->restart();
    expectQuat(c->current, kIdentity);
    g->end(rig.actor, nullptr);
    EXPECT_EQ(ctrlOf(head), nullptr);
}

// ---- the neck's lift

TEST(ActorGadgetGiraffeNeck, TheLiftIsAddedInWorldAxesNeverBelowZeroAndGivenBack)
{
    // The animated and the bare bone both rest at height 12, so the same numbers must come out
    // whether the base is a wrapped controller or the local pose.
    for (bool bare : {false, true}) {
        SCOPED_TRACE(bare);
        LookRig rig;
        eTransform* chest = rig.bone("chest");
        chest->world.position = ePoint3(0, 0, 40);
        eTransform* neck = rig.bone("Dummy01", chest, ePoint3(0, 0, 12));
        eRef<FixedPlacement> anim(new FixedPlacement(eSRP(kIdentity, ePoint3(0, 0, 12), 1.0f)));
        if (!bare)
            neck->ctrl = anim.operator FixedPlacement*();
        eRef<eGiraffeNeck> g(new eGiraffeNeck);
        g->begin(rig.actor, nullptr);
        ASSERT_NE(g->neckCtrl.operator eExtraPosMultiCtrl*(), nullptr);
        EXPECT_EQ(ctrlOf(neck), static_cast<eCtrl<eSRP>*>(g->neckCtrl.operator eExtraPosMultiCtrl*()));
        EXPECT_FALSE(g->neckCtrl->scaleMode);
        EXPECT_EQ(g->neckCtrl->reference.get(), chest);

        // The lift is the water's height over the chest's world height: 55 - 40 = 15, which raises
        // the neck from 12 to 27. Water at 30 would give -10 and is held at 0, and passing false
        // clears the offset whatever the height.
        g->setWaterTop(55.0f, true);
        EXPECT_EQ(g->getOffset(), 15.0f);
        expectPoint(g->neckCtrl->getValue(static_cast<eAnimate*>(nullptr)).position, ePoint3(0, 0, 27));
        g->setWaterTop(30.0f, true);
        EXPECT_EQ(g->getOffset(), 0.0f);
        g->setWaterTop(55.0f, false);
        expectPoint(g->neckCtrl->offset, ePoint3(0, 0, 0));

        g->end(rig.actor, nullptr);
        EXPECT_EQ(ctrlOf(neck), bare ? nullptr : static_cast<eCtrl<eSRP>*>(anim.operator FixedPlacement*()));
    }
}

TEST(ActorGadgetGiraffeNeck, OverALookAtEachEndUnhooksItsOwnLayer)
{
    LookRig rig;
    eTransform* neck = rig.bone("Dummy01");
    eRef<FixedPlacement> anim(new FixedPlacement(eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f)));
    neck->ctrl = anim.operator FixedPlacement*();
    eRef<eLookAtCtrl> look(new eLookAtCtrl);
    look->begin(rig.actor, nullptr);
    eRef<eGiraffeNeck> lift(new eGiraffeNeck);
    lift->begin(rig.actor, nullptr);
    // The stack is now lift over look-at over animation. The look-at ends first, from the middle,
    // so it has to unlink itself inside the lift's chain rather than write to the bone, or the
    // lift would be lost.
    EXPECT_EQ(lift->neckCtrl->wrapped.operator eCtrl<eSRP>*(), static_cast<eCtrl<eSRP>*>(look->getController()));
    look->end(rig.actor, nullptr);
    EXPECT_EQ(lift->neckCtrl->wrapped.operator eCtrl<eSRP>*(), anim.operator FixedPlacement*());
    lift->end(rig.actor, nullptr);
    EXPECT_EQ(ctrlOf(neck), anim.operator FixedPlacement*());
}

TEST(ActorGadgetGiraffeNeckDeath, AMissingBoneOrABrokenChainIsFatal)
{
    // Each statement runs in a child process that must exit with code 1, so the rig is built
    // inside it and nothing it does reaches the other tests.
    EXPECT_EXIT(
        {
            LookRig rig;
            eRef<eGiraffeNeck> g(new eGiraffeNeck);
            g->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), "no bone named: 'Dummy01'");
    EXPECT_EXIT(
        {
            LookRig rig;
            eTransform* neck = rig.bone("Dummy01");
            eRef<eGiraffeNeck> g(new eGiraffeNeck);
            g->begin(rig.actor, nullptr);
            neck->ctrl = new FixedPlacement(neck->local);
            g->end(rig.actor, nullptr);
        },
        ExitedWithCode(1), "problems");
}

// ---- the pad look-at

// A hero with a head 100 above his feet and the pad look-at on it, enabled,
// glances off unless a test sets them; a thing asking to be looked at.
struct PadLookRig : LookRig {
    // The base rig is complete before this initializer runs, so the bone hangs on the actor by the
    // time begin() searches for it.
    eTransform* head = bone("Dummy01", nullptr, ePoint3(0, 0, 100));
    eRef<ePadLookAtCtrl> look{new ePadLookAtCtrl};
    eRef<Actor> thing{new Actor(eString("sign"))};
    eRef<eLookAtMePim> asking{new eLookAtMePim};

    PadLookRig()
    {
        app.hero = actor;
        look->setName("look");
        look->axis = 2;
        look->secondAxis = 0;
        look->enabled = true;
        // At one unit per update this pause outlasts the tests, so no glance starts by chance and
        // the random draws can be counted exactly. Tests that want a glance set `glancing`
        // themselves.
        look->rndPauseTime = 1e9f;
        look->begin(actor, nullptr);
        // The base reads "axis" from a state; without one it is y.
        look->axis = 2;
        scene->attachChild(thing, -1);
        asking->begin(thing, nullptr);
    }
    // Sets local and world together, because no scene update runs here to carry one into the
    // other.
    void placeThing(const ePoint3& p)
    {
        thing->local.position = p;
        thing->world.position = p;
    }
    // Goes through the asking gadget, which sends the request on to the hero, where HeardActor
    // records it. The tests then call tell() to hand it to the head.
    int ask(const char* how)
    {
        eMsg msg(how);
        return asking->vhandler(&msg);
    }
    // The rotation asked for, not the eased one, so the checks don't depend on how far the
    // controller has come.
    eQuat target() const { return look->getController()->target; }
    // What the hero's routing hands the head: the asking gadget, or nothing.
    int tell(const char* name, bool withAsking = true)
    {
        if (!withAsking) {
            eMsg msg(name);
            return look->vhandler(&msg);
        }
        eRefMsg msg(name, asking);
        return look->vhandler(&msg);
    }
};

TEST(ActorGadgetPadLookAt, TargetAnglesStraightAheadPoliteLimitAndInsistentClamp)
{
    PadLookRig r;
    // The head lies along +y from the point: no turn at all.
    r.placeThing(ePoint3(0, -300, 100));
    EXPECT_EQ(r.ask("lookAtMePlease"), 1);
    ASSERT_EQ(r.actor->heard.back(), "lookAtMePlease");
    EXPECT_EQ(r.actor->carried.back(), static_cast<eRefCounter*>(r.asking.operator eLookAtMePim*()));
    r.tell("lookAtMePlease");
    r.look->update(r.actor);
    expectQuat(r.target(), kIdentity);

    // 80 degrees off: the polite one is not looked at, the insistent one at
    // the limit, on the side it lies.
    const float a = 80.0f * 3.14159265f / 180.0f;
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        // Keeps the thing 300 from the head and level with it, so the angle is purely sideways and
        // the pitch stays 0.
        r.placeThing(ePoint3(-side * 300.0f * std::sin(a), -300.0f * std::cos(a), 100));
        r.tell("lookAtMePlease");
        int yaw = 0, pitch = 0;
        // True says there is a target to measure, not that the head will turn: a polite one beyond
        // the limit still answers true, with both the yaw and the resulting turn at zero.
        ASSERT_TRUE(r.look->targetAngles(yaw, pitch));
        EXPECT_EQ(yaw, 0);
        r.look->update(r.actor);
        expectQuat(r.target(), kIdentity);
        r.tell("lookAtMe");
        ASSERT_TRUE(r.look->targetAngles(yaw, pitch));
        // A full turn is 65536 units, so 80 degrees would be about 14564. The insistent look stops
        // at 12743, which is 70 degrees.
        EXPECT_EQ(yaw, side > 0 ? 12743 : -12743);
        r.look->update(r.actor);
        expectQuat(r.target(), axisRotation(2, yaw));
        EXPECT_EQ(r.look->getController()->factor, 0.1f);
    }
    // A request of another class changes nothing; "stopLooking" lets go.
    eMsg bare("lookAtMe");
    // The earlier "lookAtMe" left this set. It is cleared by hand so that a bare message wrongly
    // taken as a request would show.
    r.look->insistent = false;
    EXPECT_EQ(r.look->vhandler(&bare), 1);
    EXPECT_FALSE(r.look->insistent);
    EXPECT_EQ(r.tell("stopLooking", false), 1);
    EXPECT_EQ(r.look->lookTarget.operator eLookAtMePim*(), nullptr);
}

TEST(ActorGadgetPadLookAt, APoliteTargetIsLookedAtThenPausedThenTakenUpByChance)
{
    PadLookRig r;
    r.placeThing(ePoint3(0, -300, 100));
    r.tell("lookAtMePlease");
    // A seed whose next draw is not below 0.03: the look waits a frame or more.
    eRnd::randomSeed = 12345;
    // The look lasts 30 units, so 29 updates leave it running and the thirtieth ends it.
    for (int f = 1; f < 30; ++f)
        r.look->update(r.actor);
    EXPECT_TRUE(r.look->lookingAtTarget);
    r.look->update(r.actor); // 30: the look is over
    EXPECT_FALSE(r.look->lookingAtTarget);
    // The pause (30) passes without a draw; after it one draw a frame until
    // one falls below 0.03.
    uint32_t seed = eRnd::randomSeed;
    EXPECT_EQ(seed, 12345u);
    for (int f = 1; f <= 30; ++f)
        r.look->update(r.actor);
    EXPECT_EQ(eRnd::randomSeed, seed);
    int frames = 0;
    for (; frames < 1000 && !r.look->lookingAtTarget; ++frames) {
        r.look->update(r.actor);
        // The generator's step, repeated here to follow its draws. From 12345 it gives 2644521496,
        // and divided by 2^32 that is about 0.616, not below 0.03. The first draw therefore fails
        // and the loop takes more than one frame.
        seed = seed * 214013u + 2531011u;
        ASSERT_EQ(eRnd::randomSeed, seed);
        EXPECT_EQ(r.look->lookingAtTarget, float(seed) * 0x1p-32f < 0.03f);
    }
    EXPECT_GT(frames, 1);
    // The timer starts over when the look is taken up again, so the new look gets its full length.
    EXPECT_EQ(r.look->targetTimer, 0.0f);
}

TEST(ActorGadgetPadLookAt, AGlanceEasesOutInThirdsAndEnds)
{
    PadLookRig r;
    r.look->glancing = true;
    r.look->glanceAngle1 = 1000;
    r.look->glanceAngle2 = -600;
    // The glance lasts 30 units, 10 to each third. One update brings the timer to 5, and half of
    // 1000 and of -600 gives 500 and -300.
    r.look->rndTimer = 4.0f;
    r.look->update(r.actor); // t = 5: half-way through the first third
    EXPECT_EQ(r.look->currentAngle1, 500);
    EXPECT_EQ(r.look->currentAngle2, -300);
    // The glance computes its own easing, so the controller follows at full factor. A look at a
    // target leaves the easing to the controller, at 0.1.
    EXPECT_EQ(r.look->getController()->factor, 1.0f);
    expectQuat(r.target(), axisRotation(0, -300) * axisRotation(2, 500));
    for (int t = 6; t <= 20; ++t)
        r.look->update(r.actor);
    // The middle third holds what the first third's last step (t = 9) gave.
    EXPECT_EQ(r.look->currentAngle1, 980);
    for (int t = 21; t < 30; ++t)
        r.look->update(r.actor);
    EXPECT_TRUE(r.look->glancing);
    r.look->update(r.actor); // t = 30
    EXPECT_FALSE(r.look->glancing);
    EXPECT_EQ(r.look->rndTimer, 0.0f);
}

TEST(ActorGadgetPadLookAt, APoliteTargetArrivingDuringAGlanceFreezesTheHead)
{
    PadLookRig r;
    r.look->glancing = true;
    r.look->glanceAngle1 = 1000;
    r.look->rndTimer = 12.0f;
    r.look->update(r.actor);
    const eQuat held = r.target();
    r.placeThing(ePoint3(0, -300, 100));
    r.tell("lookAtMePlease");
    const uint32_t seed = eRnd::randomSeed;
    // A hundred updates is longer than a whole look, pause or glance, so a timer that still ran,
    // or a draw still taken, would show in the checks below.
    for (int f = 0; f < 100; ++f)
        r.look->update(r.actor);
    EXPECT_EQ(r.look->rndTimer, 13.0f);
    EXPECT_EQ(r.look->targetTimer, 0.0f);
    EXPECT_EQ(eRnd::randomSeed, seed);
    expectQuat(r.target(), held);
    r.tell("stopLooking", false);
    r.look->update(r.actor);
    // Once the target is let go, the glance goes on from 13 where it stopped rather than starting
    // anew.
    EXPECT_EQ(r.look->rndTimer, 14.0f);
}

TEST(ActorGadgetPadLookAt, ThePadTurnsTheHeadOutsideTheDeadZoneWithinAQuarterTurn)
{
    PadLookRig r;
    eRef<ePadGadget> pad(new ePadGadget);
    // begin() has already run, so the pad is put in directly. With usePadGadget set, begin() would
    // look for one in the actor and exit on finding none.
    r.look->padGadget = pad.operator ePadGadget*();
    const struct {
        float length;
        int16_t change;
        int expected;
    } cases[] = {
        {0.0f, 5000, 0},        // inside the dead zone: the animated pose
        {1.0f, 5000, 5000},
        {1.0f, 20000, 16384},   // held to 90 degrees
        {1.0f, -20000, -16384},
    };
    for (const auto& c : cases) {
        // With no target and no glance the stick decides. Each update replaces the target rotation
        // outright, so the rows don't depend on one another.
        pad->_leftLength = c.length;
        pad->_angleChange = c.change;
        r.look->update(r.actor);
        expectQuat(r.target(), axisRotation(2, c.expected));
    }
}

TEST(ActorGadgetPadLookAt, DisabledItDropsFarTargetsAndADeadTargetIsLetGo)
{
    PadLookRig r;
    r.look->enabled = false;
    r.placeThing(ePoint3(0, 4000, 0));
    // A disabled look-at still accepts the request. Its update then keeps or drops the target by
    // distance, with the limit somewhere between the 4000 and 6000 tried here.
    r.tell("lookAtMe");
    r.look->update(r.actor);
    EXPECT_NE(r.look->lookTarget.operator eLookAtMePim*(), nullptr) << "4000 away is kept for later";
    r.placeThing(ePoint3(0, 6000, 0));
    r.look->update(r.actor);
    EXPECT_EQ(r.look->lookTarget.operator eLookAtMePim*(), nullptr);
    EXPECT_FALSE(r.look->insistent);

    // The asking gadget ends (its actor leaves): the head lets go of it
    // rather than read its bone.
    r.look->enabled = true;
    r.placeThing(ePoint3(0, -300, 100));
    r.tell("lookAtMe");
    // The rig still holds the gadget, so the object itself lives on. What ends is its tie to the
    // actor, and the look-at has to notice that on its next update.
    r.asking->end(r.thing, nullptr);
    r.look->update(r.actor);
    EXPECT_EQ(r.look->lookTarget.operator eLookAtMePim*(), nullptr);
    EXPECT_FALSE(r.look->insistent);
}

TEST(ActorGadgetPadLookAt, WithoutAHeroTheRequestIsAnsweredAndGoesNowhere)
{
    PadLookRig r;
    r.app.hero = nullptr;
    const size_t before = r.actor->heard.size();
    EXPECT_EQ(r.ask("lookAtMe"), 1);
    EXPECT_EQ(r.actor->heard.size(), before);
    // The look point: the bone's place plus the offset it turns.
    eRef<eLookAtMePim> offset(new eLookAtMePim);
    // A quarter turn about z carries the offset (10, 0, 0) onto the y axis, so x stays 1 and y
    // moves by 10. The absolute value leaves the direction of the turn open.
    offset->x = 10.0f;
    r.thing->world.rotation = axisRotation(2, 16384);
    r.placeThing(ePoint3(1, 2, 3));
    offset->begin(r.thing, nullptr);
    const ePoint3 p = offset->lookPoint();
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(p.y - 2.0f), 10.0f, 1e-3f);
    EXPECT_EQ(p.z, 3.0f);
}

TEST(ActorGadgetPadLookAtDeath, BadAxisMissingPadOrBone)
{
    // The bone is present in this case and the next, so the exit comes from the axis or the
    // missing pad and not from the search for the head. Bone axes run from 0 to 2.
    EXPECT_EXIT(
        {
            LookRig rig;
            rig.bone("Dummy01");
            eRef<ePadLookAtCtrl> g(new ePadLookAtCtrl);
            g->secondAxis = 3;
            g->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), "secondAxis 3 is not a bone axis");
    EXPECT_EXIT(
        {
            LookRig rig;
            rig.bone("Dummy01");
            eRef<ePadLookAtCtrl> g(new ePadLookAtCtrl);
            g->usePadGadget = true;
            g->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), "no ePagGadget found in actor 'looker'. Referenced from eLookAtCtrl.");
    EXPECT_EXIT(
        {
            LookRig rig;
            eRef<eLookAtMePim> g(new eLookAtMePim);
            g->boneName = "eye";
            g->begin(rig.actor, nullptr);
        },
        ExitedWithCode(1), "no bone named : 'eye'");
}

} // namespace
