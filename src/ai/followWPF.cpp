/*
 * Steers an actor after a weakly held target, one step per update. begin looks up the path finder,
 * enter resets the target, the aim and the options, and update then moves the aim, turns the actor
 * toward it, adjusts speedFactor and tries the step. speedFactor feeds back: the turn made in one
 * update sets the length of that step and the turn limit of the next.
 */
#include "ai/followWPF.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>
#include <cstdint>

E_REGISTER_CLASS(eFollowWPF, 0xf0c1a029, ePathCtrl, &eFollowWPF::handler)

eFollowWPF::eFollowWPF() = default;
eFollowWPF::~eFollowWPF() = default;

void eFollowWPF::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
    // The weak reference passes through a raw pointer that is written back only on load. The order
    // of the fields is the stored layout, so loading and saving must keep it.
    eTransform* t = target;
    ar.serializeObject(t);
    if (ar.isLoading())
        target = t;
    ar.swap4(&aimPoint.x);
    ar.swap4(&aimPoint.y);
    ar.swap4(&aimPoint.z);
    ar.swap4(&inertia);
}

void eFollowWPF::begin(Actor* a, State* s)
{
    ePathCtrl::begin(a, s);
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
}

int eFollowWPF::getStatus(const eString& name, eObject* argument)
{
    if (name == "collide")
        return collide;
    return ePathCtrl::getStatus(name, argument);
}

void eFollowWPF::enter(State* s)
{
    ePathCtrl::enter(s);
    // The follower, not the animation, places the actor.
    if (Actor* a = actor)
        a->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
    // Each activation follows the hero again, whatever a script named before.
    eTransform* hero = heroNode();
    // Without a hero the target becomes null, and update then stops after the base class's part.
    // With one, the aim starts on it, so the blend does not glide in from an old point.
    target = hero;
    if (hero)
        aimPoint = hero->getLocalSRP().position;
    inertia = s ? s->getFloatProp("ctrl.inertia", 0.5f) : 0.5f;
    useCollisions = s ? s->getBoolProp("ctrl.useCollisions", true) : true;
}

void eFollowWPF::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
    Actor* a = actor;
    eTransform* followed = target;
    eNPCMap* map = getMap();
    if (!a || !followed || !map)
        return;

    const eSRP& world = a->getWorldSRP();
    const ePoint3 force = map->getForceFieldVector(world.position, kForceFieldRadius, true);
    // The aim trails the target, kept off the walls; blended once an update.
    aimPoint = (followed->getWorldSRP().position - force * kForcePush) * inertia + aimPoint * (1.0f - inertia);

    // Only the length of the root motion counts; the direction of the step comes from the actor's
    // new heading.
    const ePoint3 delta = getRelativeCtrlDelta().position;
    const float length = delta.length();

    const int target16 = bearingOf(world.position.x - aimPoint.x, world.position.y - aimPoint.y);
    const int current = yawOf(world.rotation);
    // A slowed follower turns faster.
    const int nominal = int16_t(uint16_t(unsigned(toUnits(kUnitsPerDegree * maxTurnAngle * frameStep))));
    // At speedFactor 0.5 the limit is 1.5 times nominal, at 1 it is nominal itself.
    const int largest = int16_t(uint16_t(unsigned(toUnits(float(nominal) * (2.0f - speedFactor)))));
    const int turn = cappedTurn(target16, current, largest);
    const eQuat rotation = yawQuat(current + turn);
    a->local.rotation = rotation;
    a->dirtySphBound();
    const ePoint3 d = rotation * ePoint3(0.0f, -1.0f, 0.0f);

    // Hard turns slow the walk; going straight speeds it up again.
    if (std::fabs(float(turn) * 360.0f / 65536.0f) > 0.25f * maxTurnAngle * frameStep)
        speedFactor -= kSpeedFactorStep * frameStep;
    else
        speedFactor += kSpeedFactorStep * frameStep;
    if (speedFactor < turningSlowdown)
        speedFactor = turningSlowdown;
    if (speedFactor > 1.0f)
        speedFactor = 1.0f;

    // A root motion of 10 units at speedFactor 0.8 moves the actor 8 units.
    const ePoint3 p = world.position + d * length * speedFactor;
    if (!useCollisions) {
        a->local.position = p;
        a->dirtySphBound();
        collide = false;
        return;
    }
    // The new rotation is already applied here, so a refused actor still turns and may find a free
    // step in a later update.
    collide = !canEnter(p);
    if (!collide)
        setFloor(p, p.z, zOffset);
}

int eFollowWPF::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumMsg("setTarget", &eTransform::_TypeInfo);
            e->enumStatus("collide", nullptr);
            e->enumProperty("ctrl.inertia", nullptr, false);
            e->enumProperty("ctrl.useCollisions", nullptr, false);
        }
    } else if (msg->name == "setTarget") {
        // Only a node can be followed: anything else is not acted on.
        auto* follower = dynamic_cast<eFollowWPF*>(self);
        eTransform* node = refParam<eTransform>(msg);
        if (follower && node) {
            follower->target = node;
            // Restarting the aim at the new node keeps the former target out of the blend.
            follower->aimPoint = node->getLocalSRP().position;
            return 1;
        }
    }
    return ePathCtrl::handler(self, msg);
}
