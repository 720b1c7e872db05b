/*
 * Moves an actor along its path each frame, by the root motion of its animation or by a set speed,
 * and can keep it on the ground. update runs a fixed chain: advance changes t and yields a point,
 * the side offset shifts it, target prepares the offset for the next frame, t is clamped or
 * wrapped, events are raised, and then the owner is placed and turned. The tangent is taken before
 * the wrap, so the facing belongs to the point just reached. fallSpeed and sideOffset carry over
 * between frames; restart clears both.
 */
#include "gadgets/SplineWalk.h"

#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eSplineWalk, 0x3b93177b, eSplineBase, &eSplineWalk::handler)

static GadgetMembers splineWalkMembers(
    &eSplineWalk::_TypeInfo,
    {
        gadgetMember<&eSplineWalk::useDummy>(eSplineWalk::USE_DUMMY),
        gadgetMember<&eSplineWalk::useDummyZ>(eSplineWalk::USE_DUMMY_Z),
        gadgetMember<&eSplineWalk::follow>(eSplineWalk::FOLLOW),
        gadgetMember<&eSplineWalk::useGravity>(eSplineWalk::USE_GRAVITY),
        gadgetMember<&eSplineWalk::zOffset>(eSplineWalk::Z_OFFSET),
        gadgetMember<&eSplineWalk::gravityFactor>(eSplineWalk::GRAVITY_FACTOR),
        gadgetMember<&eSplineWalk::targetingRange>(eSplineWalk::TARGETING_RANGE),
        gadgetMember<&eSplineWalk::targetingSpeed>(eSplineWalk::TARGETING_SPEED),
        gadgetMember<&eSplineWalk::turningInterpolation>(eSplineWalk::TURNING_INTERPOLATION),
        gadgetMember<&eSplineWalk::splineIntegrationFactor>(eSplineWalk::SPLINE_INTEGRATION_FACTOR),
        gadgetMember<&eSplineWalk::isLooped>(eSplineWalk::IS_LOOPED),
        gadgetMember<&eSplineWalk::strafeMode>(eSplineWalk::STRAFE_MODE),
        gadgetMember<&eSplineWalk::useWorldSpace>(eSplineWalk::USE_WORLD_SPACE),
        gadgetMember<&eSplineWalk::ignoreAnimRate>(eSplineWalk::IGNORE_ANIM_RATE),
    });
static eFloatValueMembers<&eSplineWalk::speed> splineWalkSpeedMembers(&eSplineWalk::_TypeInfo, eSplineWalk::SPEED);

eSplineWalk::eSplineWalk() = default;
eSplineWalk::~eSplineWalk() = default;

void eSplineWalk::begin(Actor* actor, State* state)
{
    eSplineBase::begin(actor, state);
    t = 0.0f;
    if (!owner)
        return;
    // A ground test already below the owner is reused, so a later begin does not attach a second
    // one.
    groundTest = static_cast<eGroundTest*>(owner->findNode(&eGroundTest::_TypeInfo));
    const bool made = !groundTest;
    if (made)
        groundTest = new eGroundTest("npc ground test", 10.0f, 10.0f);
    groundTest->init();
    groundTest->setRH(64.0f, 100.0f);
    if (made)
        owner->attachChild(groundTest, -1);
    speedScale = 1.0f;
}

int eSplineWalk::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isOnTheFloor")
        return isOnTheFloor;
    return eSplineBase::getStatus(statusName, argument);
}

void eSplineWalk::enter(State* state)
{
    eSplineBase::enter(state);
    fallSpeed = 0.0f;
}

void eSplineWalk::restart()
{
    eSplineBase::restart();
    speedScale = 1.0f;
    fallSpeed = 0.0f;
    sideOffset = 0.0f;
    speed.restart(eScene::current());
    laps = 0;
}

ePoint3 eSplineWalk::tangent()
{
    return useWorldSpace ? spline->getWSDeriv(t) : spline->derivative(t);
}

void eSplineWalk::raise(const char* event)
{
    eMsg msg(event);
    if (owner)
        send(owner, &msg);
}

ePoint3 eSplineWalk::advance(eAnimate* animation, float step, float v)
{
    ePoint3 P;
    if (useDummy) {
        const eSRP delta = getRelativeCtrlDelta();
        // Only the horizontal part counts as distance: a delta of (3, 4, 10) walks 5 units. Its z
        // is left to useDummyZ.
        const ePoint3 d(delta.position.x, delta.position.y, 0.0f);
        float dist = d.length();
        if (strafeMode && owner) {
            // Sideways root motion walks backward when it points against the
            // path.
            ePoint3 r;
            owner->world.rotation.xform(r, d);
            if (tangent() * r < 0.0f)
                dist = -dist;
        }
        if (std::fabs(dist) > 0.0001f)
            t = spline->integrate(t, dist, P, splineIntegrationFactor);
        else
            P = spline->getValue(t);
    } else if (std::fabs(v) > 0.0f) {
        float L = speedScale * (v * step);
        if (ignoreAnimRate && animation && animation->states.head) {
            // The distance is divided by the animation rate: speed 2, step 3 and rate 1.5 walk 6 /
            // 1.5 = 4 units at a speedScale of 1. A rate of 0 or less keeps the actor in place
            // rather than dividing.
            const float rate = animation->computeRate();
            if (rate > 0.0f) {
                L = L / rate;
                t = spline->integrate(t, L, P, splineIntegrationFactor);
            } else {
                P = spline->getValue(t);
            }
        } else {
            t = spline->integrate(t, L, P, splineIntegrationFactor);
        }
    } else {
        P = spline->getValue(t);
    }
    if (useWorldSpace)
        P = spline->getWSPoint(t);
    return P;
}

// P already holds an offset above 0.1, so s * (T - P) is the sideways distance still to go, and s
// points right of the path: for D along +Y it is +X. With the hero 100 to the right,
// targetingSpeed 10 and step 2, the offset grows by 100 * 10 * 0.001 * 2 = 2, within the limit of
// 20.
void eSplineWalk::target(const ePoint3& P, const ePoint3& D, float step)
{
    ePoint3 T;
    if (!heroPosition(T))
        T = spline->getValue(t);
    const ePoint3 n = D.normalize();
    const ePoint3 s = ePoint3(n.y, -n.x, 0.0f).normalize();
    float change = (s * (T - P)) * targetingSpeed * 0.001f * step;
    // Written out rather than std::clamp: a negative gain swaps the bounds.
    const float limit = 2.0f * targetingSpeed;
    if (change < -limit)
        change = -limit;
    if (change > limit)
        change = limit;
    sideOffset += change;
    if (sideOffset < -targetingRange)
        sideOffset = -targetingRange;
    if (sideOffset > targetingRange)
        sideOffset = targetingRange;
}

void eSplineWalk::fall(ePoint3& Q)
{
    groundTest->setPos(Q + ePoint3(0.0f, 0.0f, 32.0f));
    float f = 0.0f;
    // Without a floor below, the height, the fall speed and isOnTheFloor stay as they were.
    if (!groundTest->floor(f))
        return;
    const float ownStep = owner->lastStep;
    const float rest = f + zOffset;
    // The drop uses the speed from before this step. Starting at rest with gravityFactor 100 and
    // steps of 0.5, the first step drops 0 and leaves speed 50, the second drops 25.
    if (rest < Q.z)
        Q.z -= fallSpeed * ownStep;
    fallSpeed += gravityFactor * ownStep;
    if (Q.z <= rest) {
        Q.z = rest;
        fallSpeed = 0.0f;
        isOnTheFloor = true;
    } else {
        isOnTheFloor = false;
    }
}

void eSplineWalk::update(eAnimate* animation)
{
    eSplineBase::update(animation);
    if (!spline)
        error("Spline not set !!! ");
    const float step = animation ? animation->lastStep : 0.0f;
    const float v = speed.computeValue();

    ePoint3 P = advance(animation, step, v);
    // Clamped before the tangent is taken, so that it is not asked for beyond the last knot.
    if (t > 1.0f && !isLooped)
        t = 1.0f;

    ePoint3 D = tangent();
    if (v < 0.0f)
        D = -D;
    if (std::fabs(sideOffset) > 0.1f) {
        const ePoint3 n = D.normalize();
        P = P + ePoint3(n.y, -n.x, 0.0f) * sideOffset;
    }
    // Called after P is shifted, so the new offset shows from the next update.
    if (targetingRange > 1.0f)
        target(P, D, step);

    if (isLooped) {
        // At t = 1 a lap is counted and t becomes 0; going backward, -0.02 becomes 0.98.
        if (t >= 1.0f)
            ++laps;
        // What the step had left beyond the end is lost.
        t = std::fmod(t, 1.0f);
        if (t < 0.0f)
            t += 1.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    } else if (t < 0.0f) {
        t = 0.0f;
    }

    // Without a loop the event repeats in each update that ends at t 0 or 1, not just on arrival.
    // On a loop a t lower than prevT stands for the wrap, as from 0.98 to 0.01.
    if (!isLooped) {
        if (t == 1.0f)
            raise("reachedEnd");
        else if (t == 0.0f)
            raise("reachedBegin");
    } else if (prevT > t) {
        raise("reachedEnd");
    }
    if (!owner)
        return;

    if (useGravity) {
        // The height comes from the owner, not the path, and fall then works it toward the ground.
        ePoint3 Q(P.x, P.y, owner->world.position.z);
        if (groundTest)
            fall(Q);
        // Added after fall, so that landing cannot cancel it in the same update.
        if (useDummyZ)
            Q.z += owner->world.scale * getRelativeCtrlDelta().position.z;
        placeOwner(Q);
    } else {
        placeOwner(ePoint3(P.x, P.y, P.z + zOffset));
    }

    // Strafing sets the front a quarter turn from the path instead of along it.
    const float a = std::atan2(D.x, D.y);
    eQuat R = yawRotation(strafeMode ? a - 1.5707964f : a + 3.14159f);
    if (follow) {
        const float hl = ePoint3(D.x, D.y, 0.0f).length();
        if (hl > 0.0001f)
            R = pitchRotation(R, std::atan2(-hl, D.z));
    }
    eQuat turned;
    // The factor is the share of the remaining turn done per update: at 0.2, 90 degrees shrink to
    // 72, then to 57.6.
    turned.slerp(owner->world.rotation, R, turningInterpolation);
    turnOwner(turned);
}

int eSplineWalk::handler(eObject* self, eMsg* msg)
{
    auto* walk = static_cast<eSplineWalk*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("useDummy", USE_DUMMY, true);
            e->enumAutoBProp3("useDummyZ", USE_DUMMY_Z, false);
            e->enumAutoBProp3("follow", FOLLOW, false);
            e->enumAutoBProp3("useGravity", USE_GRAVITY, true);
            e->enumAutoFProp3("zOffset", Z_OFFSET, 0.0f);
            e->enumAutoFProp3("gravityFactor", GRAVITY_FACTOR, 100.0f);
            e->enumAutoFProp3("targetingRange", TARGETING_RANGE, 0.0f);
            e->enumAutoFProp3("targetingSpeed", TARGETING_SPEED, 0.0f);
            e->enumAutoFProp3("turningInterpolation", TURNING_INTERPOLATION, 0.2f);
            e->enumAutoFProp3("splineIntegrationFactor", SPLINE_INTEGRATION_FACTOR, 0.1f);
            e->enumAutoBProp3("isLooped", IS_LOOPED, true);
            e->enumAutoBProp3("strafeMode", STRAFE_MODE, false);
            e->enumAutoBProp3("useWorldSpace", USE_WORLD_SPACE, false);
            e->enumAutoBProp3("ignoreAnimRate", IGNORE_ANIM_RATE, false);
            e->enumStatus("isOnTheFloor", nullptr);
            e->enumEvent("reachedBegin", nullptr);
            e->enumEvent("reachedEnd", nullptr);
            e->enumMsg("setAtBegin", nullptr);
        }
    } else if (walk && msg->name == "setAtBegin") {
        // The owner is moved but not turned here; the next update starts turning it.
        walk->t = 0.0f;
        walk->prevT = 0.0f;
        if (walk->spline)
            walk->placeOwner(walk->spline->getValue(0.0f));
        return 1;
    }
    // An enum query may come without an object, yet speed must still be published, so a null value
    // is passed then.
    if ((walk || msg->name == "enum") &&
        eFloatValue::handler(walk ? &walk->speed : nullptr, SPEED, "speed", msg, kDefaultSpeed) == 1)
        return 1;
    return eSplineBase::handler(self, msg);
}
