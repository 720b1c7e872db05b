/*
 * Steers one actor a step per update by easing a stored unit heading toward the sum of a target
 * pull and the map's pulls. begin looks up the gadgets of the state, enter seeds the heading from
 * the actor's facing, and update then picks a target, eases the heading, tries the move and turns
 * the actor. Heading, target and leader persist between updates, so each step builds on the last.
 * The small helpers are shared with derived flocks, which can write their own update around
 * beginStep.
 */
#include "ai/flock.h"

#include "ai/enemyMap.h"
#include "ai/naviCtrl.h"
#include "ai/naviPoint.h"
#include "ai/pathFinder.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eFlock, 0xf001a029, ePathCtrl, &eFlock::handler)

static GadgetMembers flockMembers(&eFlock::_TypeInfo,
                                  {
                                      gadgetMember<&eFlock::neighbourhood>(eFlock::NEIGHBOURHOOD_KEY),
                                      gadgetMember<&eFlock::separation>(eFlock::SEPARATION_KEY),
                                      gadgetMember<&eFlock::forceField>(eFlock::FORCE_FIELD_KEY),
                                      gadgetMember<&eFlock::boundForceField>(eFlock::BOUND_FORCE_FIELD_KEY),
                                      gadgetMember<&eFlock::targetForce>(eFlock::TARGET_FORCE_KEY),
                                      gadgetMember<&eFlock::forcesInterpolation>(eFlock::FORCES_INTERPOLATION_KEY),
                                      gadgetMember<&eFlock::useNaviPoints>(eFlock::USE_NAVI_POINTS_KEY),
                                      gadgetMember<&eFlock::rotationInterpolation>(eFlock::ROTATION_INTERPOLATION_KEY),
                                      gadgetMember<&eFlock::disableSlowdown>(eFlock::DISABLE_SLOWDOWN_KEY),
                                      gadgetMember<&eFlock::disableDummyScaling>(eFlock::DISABLE_DUMMY_SCALING_KEY),
                                  });

namespace {

// Below this a length is not divided by: the map's steering takes 0.1
// instead, and so do the flocks.
constexpr float kShortest = 0.000001f;

} // namespace

eFlock::eFlock() = default;

eFlock::~eFlock()
{
    naviCtrl = nullptr;
}

// Works in x and y only and returns z as 0. A length under kShortest is replaced by 0.1, so a zero
// vector stays zero instead of becoming NaN when the actor stands exactly on its target.
ePoint3 eFlock::unitOrSelf(const ePoint3& d)
{
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    const float q = len < kShortest ? 0.1f : len;
    return ePoint3(d.x / q, d.y / q, 0.0f);
}

// The angle is measured from +y because atan2 gets x first. For heading (0, -1) it is pi, and with
// kHalfTurn added it comes to nearly a full turn, so the actor is left almost unrotated. That
// agrees with enter, which takes local -y as forward.
eQuat eFlock::headingRotation(const ePoint3& h, float halfTurn)
{
    const int a = toUnits(kUnitsPerRadian * (halfTurn + std::atan2(h.x, h.y)));
    return eQuat(ePoint3(0.0f, 0.0f, 1.0f), a, false);
}

void eFlock::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
    // The leader is a weak reference, so it passes through a plain pointer and is written back
    // only when loading. The base record must stay first, since the order of the calls is the
    // layout of the saved data.
    Actor* l = leader;
    ar.serializeObject(l);
    if (ar.isLoading())
        leader = l;
}

void eFlock::begin(Actor* a, State* st)
{
    // The navi controller is looked up only if useNaviPoints is already set at this moment.
    // Setting it later does not fetch one, and generateTarget then has no controller to ask.
    ePathCtrl::begin(a, st);
    pathFinder = static_cast<ePathFinder*>(findGadget(st, &ePathFinder::_TypeInfo));
    if (useNaviPoints)
        naviCtrl = static_cast<eNaviCtrl*>(findGadget(st, &eNaviCtrl::_TypeInfo));
    // The flock, not the pivot, applies the root motion.
    if (a)
        a->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
}

void eFlock::enter(State* st)
{
    ePathCtrl::enter(st);
    // A hero node that is not an Actor gives a null leader, and the heading and the target are
    // then left as they were.
    leader = dynamic_cast<Actor*>(heroNode());
    Actor* a = actor;
    if (leader && a) {
        // Starting from the actor's own facing lets the first steps continue the way it already
        // looks instead of jumping to the steering sum.
        heading = a->getWorldSRP().rotation * ePoint3(0.0f, -1.0f, 0.0f);
        const float len = std::sqrt(heading.x * heading.x + heading.y * heading.y + heading.z * heading.z);
        if (len != 0.0f)
            heading = ePoint3(heading.x / len, heading.y / len, heading.z / len);
        // Makes the next update ask for a fresh navigation point rather than resume the one chosen
        // before this entry.
        targetValid = false;
    }
}

ePoint3 eFlock::generateTarget(eQuat& rotation)
{
    return eNaviCtrl::nextTarget(*this, naviCtrl, actor, rotation);
}

eFlock::MapPulls eFlock::mapPulls(eNPCMap* map, const ePoint3& at, int radius)
{
    return MapPulls{map->getSeparationVector(actor, nullptr, neighbourhood), map->getForceFieldVector(at, radius, true),
                    map->getBoundForceVector(at)};
}

// The target term comes in already weighted; only the map's pulls are scaled here. With default
// weights, a target x of 4, a separation x of 0.5 and a force field x of -0.01 give 4 + 2 - 5.12 =
// 0.88. Zero z keeps the steering flat.
ePoint3 eFlock::steeringSum(const ePoint3& t, const MapPulls& m) const
{
    return ePoint3(t.x + separation * m.separation.x + forceField * m.forceField.x + boundForceField * m.bound.x,
                   t.y + separation * m.separation.y + forceField * m.forceField.y + boundForceField * m.bound.y, 0.0f);
}

void eFlock::easeHeading(const ePoint3& g)
{
    const float keep = 1.0f - forcesInterpolation;
    const float take = forcesInterpolation * frameStep;
    heading = ePoint3(keep * heading.x + take * g.x, keep * heading.y + take * g.y, keep * heading.z + take * g.z);
    const float len = std::sqrt(heading.x * heading.x + heading.y * heading.y + heading.z * heading.z);
    if (len != 0.0f)
        heading = ePoint3(heading.x / len, heading.y / len, heading.z / len);
}

// Covers a fixed share of the remaining turn per call, whatever the frame step: at 0.5 an angle of
// 90 degrees goes to 45, then 22.5.
void eFlock::turnToward(const eQuat& r)
{
    Actor* a = actor;
    eQuat q;
    q.slerp(a->getWorldSRP().rotation, r, rotationInterpolation);
    a->local.rotation = q;
    a->dirtySphBound();
}

// The base update runs even when the result is false. The two positions are filled in only on
// success, so a caller must not read them after false.
bool eFlock::beginStep(eAnimate* animation, Step& step)
{
    ePathCtrl::update(animation);
    Actor* l = leader;
    step.actor = actor;
    step.map = getMap();
    if (!step.actor || !l || !step.map)
        return false;
    step.at = step.actor->getWorldSRP().position;
    step.leaderAt = l->getWorldSRP().position;
    return true;
}

void eFlock::update(eAnimate* animation)
{
    Step step;
    if (!beginStep(animation, step))
        return;
    Actor* a = step.actor;
    const ePoint3 o = step.at;

    // A navigation point is kept until arrival clears targetValid, while the leader's position is
    // read afresh each update. A leader is still required in navigation mode, because beginStep
    // fails without one.
    if (useNaviPoints) {
        if (!targetValid) {
            target = generateTarget(targetRotation);
            targetValid = true;
        }
    } else {
        target = step.leaderAt;
    }
    const ePoint3 d(target.x - o.x, target.y - o.y, 0.0f);
    const float d2 = d.x * d.x + d.y * d.y;

    const ePoint3 u = unitOrSelf(d);
    const MapPulls pulls = mapPulls(step.map, o, kForceFieldRadius);
    easeHeading(steeringSum(ePoint3(targetForce * u.x, targetForce * u.y, 0.0f), pulls));

    const float k = disableDummyScaling ? a->getWorldSRP().scale : kDummyScale;
    const float len = rootMotionStep();
    ePoint3 m(heading.x * len * k, heading.y * len * k, heading.z * len * k);
    // A refused move leaves the position alone, but the heading has already been eased and the
    // turn below still happens, so the actor can steer itself free on a later update.
    if (canEnter(o, m)) {
        ePoint3 p = o + m;
        // The distance is the one from before the move. An offset of (12, 16) is exactly 20 and
        // does not count; (12, 15) is about 19.2 and does. Arrival replaces x and y with the
        // point's own, and it needs a move that canEnter allows.
        if (useNaviPoints && std::sqrt(d2) < kArrival) {
            goalStatus = GOAL_REACHED;
            p.x = target.x;
            p.y = target.y;
            targetValid = false;
        }
        setFloor(p, p.z, zOffset);
    }

    turnToward(headingRotation(heading, kHalfTurn));
    // After the first arrival the actor always ends facing the point's way.
    if (goalStatus == GOAL_REACHED && useNaviPoints) {
        // Replaces the slerp outright. Once the next update has chosen a new point, targetRotation
        // is already that point's, so the actor takes its facing while still walking there.
        a->local.rotation = targetRotation;
        a->dirtySphBound();
    }
}

int eFlock::handler(eObject* self, eMsg* msg)
{
    // The defaults listed here repeat the member initialisers in the class, and the keys are those
    // of the member table above; change them together. The message goes on to the base so that its
    // entries are listed too.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("setLeader", &Actor::_TypeInfo);
            e->enumAutoFProp3("neighbourhood", NEIGHBOURHOOD_KEY, 256.0f);
            e->enumAutoFProp3("separation", SEPARATION_KEY, 4.0f);
            e->enumAutoFProp3("forceField", FORCE_FIELD_KEY, 512.0f);
            e->enumAutoFProp3("boundForceField", BOUND_FORCE_FIELD_KEY, 128.0f);
            e->enumAutoFProp3("targetForce", TARGET_FORCE_KEY, 4.0f);
            e->enumAutoFProp3("forcesInterpolation", FORCES_INTERPOLATION_KEY, 0.05f);
            e->enumAutoBProp3("useNaviPoints", USE_NAVI_POINTS_KEY, false);
            e->enumAutoFProp3("rotationInterpolation", ROTATION_INTERPOLATION_KEY, 0.5f);
            e->enumAutoBProp3("disableSlowdown", DISABLE_SLOWDOWN_KEY, false);
            e->enumAutoBProp3("disableDummyScaling", DISABLE_DUMMY_SCALING_KEY, false);
        }
        return ePathCtrl::handler(self, msg);
    }
    auto* flock = dynamic_cast<eFlock*>(self);
    if (flock && msg->name == "setLeader" && msg->instanceOf(&eRefMsg::_TypeInfo)) {
        // Null is accepted and clears the leader, which makes beginStep fail and stops the flock's
        // steering. Any other object that is not an Actor falls through to the base handler, and
        // the static_cast relies on that test.
        eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
        // A reference to anything but an actor is not a leader.
        if (!p || p->instanceOf(&Actor::_TypeInfo)) {
            flock->leader = static_cast<Actor*>(p);
            return 1;
        }
    }
    return ePathCtrl::handler(self, msg);
}
