/*
 * Steers an actor relative to its leader with extra forces: a sideways wave, a pull to a
 * navigation point named by script, and a repulsion when targetForce is negative. Its update
 * replaces the parent's but reuses beginStep, the map pulls, the heading easing and the turn, and
 * it heads for the leader even if useNaviPoints is set. A slowdown factor kept between updates
 * falls while the map's force field acts on the actor and recovers outside it. Scripts can also
 * ask whether the actor is near a named point.
 */
#include "ai/flockEx.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eFlockEx, 0xf001a030, eFlock, &eFlockEx::handler)

static GadgetMembers flockExMembers(
    &eFlockEx::_TypeInfo,
    {
        gadgetMember<&eFlockEx::sinPathModyfierForce>(eFlockEx::SIN_PATH_MODYFIER_FORCE_KEY),
        gadgetMember<&eFlockEx::forceSpeed>(eFlockEx::FORCE_SPEED_KEY),
        gadgetMember<&eFlockEx::naviPointForce>(eFlockEx::NAVI_POINT_FORCE_KEY),
        gadgetMember<&eFlockEx::enableSetPosDuringNaviCheck>(eFlockEx::ENABLE_SET_POS_DURING_NAVI_CHECK_KEY),
    });

namespace {

// Degrees to radians, as the wave converts them.
constexpr float kRadiansPerDegree = 0.017453292f;
// The strength of the push away from the leader at unit distance.
constexpr float kRepulsion = 1000.0f;

} // namespace

eFlockEx::eFlockEx() = default;
eFlockEx::~eFlockEx() = default;

// Resets the radius of the "isNearNavi" test, so a "naviNeigbourhood" value sent before begin is
// lost. Unlike the forced point, the radius and the slowdown survive a new enter.
void eFlockEx::begin(Actor* a, State* st)
{
    eFlock::begin(a, st);
    naviNeigbourhood = kNaviNeigbourhood;
    slowdown = 1.0f;
    forcedNaviPoint = nullptr;
}

void eFlockEx::enter(State* st)
{
    eFlock::enter(st);
    // A forced point is named again after every entry.
    forcedNaviPoint = nullptr;
}

// Null stands for a missing map as well, so callers need a single test.
eNaviPoint* eFlockEx::findNaviPoint(const eString& name)
{
    eNPCMap* map = getMap();
    return map ? map->getNaviPoint(name) : nullptr;
}

int eFlockEx::getStatus(const eString& name, eObject* argument)
{
    if (name != "isNearNavi")
        return ePathCtrl::getStatus(name, argument);
    Actor* a = actor;
    if (!a || !argument || !argument->instanceOf(&eString2::_TypeInfo))
        return 0;
    eNaviPoint* point = findNaviPoint(static_cast<eString2*>(argument)->text);
    if (!point)
        return 0;
    const ePoint3 p = point->getWorldSRP().position;
    const ePoint3 o = a->getWorldSRP().position;
    const float dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
    // The distance includes height, so a point on another floor can be out of reach. Written as a
    // negation, the test also turns a NaN distance into "not near".
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < naviNeigbourhood))
        return 0;
    // The query can move the actor: with this property on, a positive answer puts it on the
    // point's x and y and keeps its height. Turn the property off where a script only wants to
    // ask.
    if (enableSetPosDuringNaviCheck) {
        a->local.position = ePoint3(p.x, p.y, o.z);
        a->dirtySphBound();
    }
    return 1;
}

// For a negative targetForce the result is 1000 * d / |d|^2, which weakens with distance. At d =
// (50, 0) it is 20, and update multiplies it by a targetForce of -4 to get -80, away from the
// leader. Squared distances under 1 are replaced by 0.1, so the division never meets zero.
// Otherwise the pull is the plain unit direction.
ePoint3 eFlockEx::targetPull(const ePoint3& d) const
{
    if (!(targetForce < 0.0f))
        return unitOrSelf(d);
    const float d2 = d.x * d.x + d.y * d.y;
    const float q = d2 >= 1.0f ? d2 : 0.1f;
    return ePoint3(kRepulsion * d.x / q, kRepulsion * d.y / q, 0.0f);
}

// A field length of 0.02 at frameStep 1 takes the factor from 1 to 0.98; recovery needs a length
// of exactly 0. The clamps keep it between kSlowdownFloor and 1. Disabling writes 1 back, so a
// later enabling starts from full speed.
void eFlockEx::updateSlowdown(float fieldLength)
{
    if (disableSlowdown) {
        slowdown = 1.0f;
        return;
    }
    if (fieldLength > 0.0f)
        slowdown -= fieldLength * frameStep;
    else if (fieldLength == 0.0f)
        slowdown += kSlowdownRecovery * frameStep;
    if (slowdown < kSlowdownFloor)
        slowdown = kSlowdownFloor;
    if (slowdown > 1.0f)
        slowdown = 1.0f;
}

void eFlockEx::update(eAnimate* animation)
{
    Step step;
    if (!beginStep(animation, step))
        return;
    Actor* a = step.actor;
    const ePoint3 o = step.at;
    const ePoint3 to = step.leaderAt;
    const ePoint3 d(to.x - o.x, to.y - o.y, 0.0f);
    const MapPulls pulls = mapPulls(step.map, o, kForceFieldRadius);

    // The side-wave swings with the animation's clock, 2 degrees a tick.
    ePoint3 w(0.0f, 0.0f, 0.0f);
    // (v.y, -v.x) is the leader direction turned a quarter, so the wave pushes sideways only. At
    // clock 45 the sine is 1, and with the leader at +y the push is +x; a full swing takes 180
    // ticks. Without an animation the time is 0 and there is no push.
    if (sinPathModyfierForce != 0.0f) {
        const ePoint3 v = unitOrSelf(d);
        const float t = animation ? animation->clock : 0.0f;
        const float s = std::sin(2.0f * t * kRadiansPerDegree);
        w = ePoint3(v.y * s * sinPathModyfierForce, -v.x * s * sinPathModyfierForce, 0.0f);
    }
    ePoint3 n(0.0f, 0.0f, 0.0f);
    eNaviPoint* point = forcedNaviPoint;
    if (point && naviPointForce != 0.0f) {
        const ePoint3 p = point->getWorldSRP().position;
        const ePoint3 e = unitOrSelf(ePoint3(p.x - o.x, p.y - o.y, 0.0f));
        n = ePoint3(e.x * naviPointForce, e.y * naviPointForce, 0.0f);
    }
    const ePoint3 t = targetPull(d);
    const ePoint3& f = pulls.forceField;
    // Must come before the move below, which already uses the new factor in this frame.
    updateSlowdown(std::sqrt(f.x * f.x + f.y * f.y));

    const ePoint3 g = steeringSum(ePoint3(targetForce * t.x, targetForce * t.y, 0.0f), pulls);
    // The wave and the point's pull carry their own strengths, so they join after the weighted
    // sum. All of them bend the heading only; its length is made 1 again.
    easeHeading(ePoint3(g.x + w.x + n.x, g.y + w.y + n.y, 0.0f));

    ePoint3 m;
    // Zero counts as a forced speed: the actor stays in place but still turns. A negative value,
    // such as the listed default of -1, hands the step length to the root motion.
    if (forceSpeed >= 0.0f) {
        m = ePoint3(heading.x * forceSpeed * frameStep * slowdown, heading.y * forceSpeed * frameStep * slowdown,
                    heading.z * forceSpeed * frameStep * slowdown);
    } else {
        const float len = rootMotionStep();
        // The slowdown does not slow a move scaled by the actor itself.
        if (disableDummyScaling) {
            const float k = a->getWorldSRP().scale;
            m = ePoint3(heading.x * len * k, heading.y * len * k, heading.z * len * k);
        } else {
            m = ePoint3(heading.x * len * kDummyScale * slowdown, heading.y * len * kDummyScale * slowdown,
                        heading.z * len * kDummyScale * slowdown);
        }
    }
    if (canEnter(o, m)) {
        const ePoint3 p = o + m;
        setFloor(p, p.z, zOffset);
    }
    turnToward(headingRotation(heading, eFlock::kHalfTurn));
}

int eFlockEx::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumStatus("isNearNavi", &eString2::_TypeInfo);
            e->enumMsg("naviNeigbourhood", &eFloat::_TypeInfo);
            e->enumMsg("setForceNaviPoint", &eString2::_TypeInfo);
            e->enumAutoFProp3("sinPathModyfierForce", SIN_PATH_MODYFIER_FORCE_KEY, 0.0f);
            e->enumAutoFProp3("forceSpeed", FORCE_SPEED_KEY, -1.0f);
            e->enumAutoFProp3("naviPointForce", NAVI_POINT_FORCE_KEY, 0.0f);
            e->enumAutoBProp3("enableSetPosDuringNaviCheck", ENABLE_SET_POS_DURING_NAVI_CHECK_KEY, true);
        }
        return eFlock::handler(self, msg);
    }
    auto* flock = dynamic_cast<eFlockEx*>(self);
    // The message counts as handled even when its parameter is not a string, and the old point
    // then stays. An unknown name is reported through error; if that returns, null is stored and
    // the pull ends.
    if (flock && msg->name == "setForceNaviPoint") {
        if (auto* name = refParam<eString2>(msg)) {
            eNaviPoint* point = flock->findNaviPoint(name->text);
            if (!point) {
                Actor* a = flock->actor;
                flock->error("Navi point %s in actor %s in gadget eFlockEx not found !", *name->text,
                             a ? *a->getName() : "");
            }
            flock->forcedNaviPoint = point;
        }
        return 1;
    }
    // A parameter that cannot be read as a float leaves the radius unchanged, yet the message is
    // still taken and not passed to the parent.
    if (flock && msg->name == "naviNeigbourhood") {
        float value = 0.0f;
        if (getFloatParam(msg, value))
            flock->naviNeigbourhood = value;
        return 1;
    }
    return eFlock::handler(self, msg);
}
