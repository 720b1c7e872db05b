/*
 * Turns the flight from the leader into one step per update. beginStep supplies the actor, its
 * position, the leader's and the map; the flight direction and the map's pulls are summed into the
 * heading, along which the root motion's length is laid off. The other methods hand straight on to
 * eFlock.
 */
#include "ai/eFlockAway.h"

#include "ai/enemyMap.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eFlockAway, 0x3ce70e18, eFlock, &eFlockAway::handler)

eFlockAway::eFlockAway() = default;
eFlockAway::~eFlockAway() = default;

void eFlockAway::serialize(eArchive& ar)
{
    eFlock::serialize(ar);
}

void eFlockAway::begin(Actor* a, State* st)
{
    eFlock::begin(a, st);
}

void eFlockAway::enter(State* st)
{
    eFlock::enter(st);
}

void eFlockAway::update(eAnimate* animation)
{
    Step step;
    if (!beginStep(animation, step))
        return;
    Actor* a = step.actor;
    const ePoint3 o = step.at;
    const ePoint3 from = step.leaderAt;
    // The way away from the leader.
    const ePoint3 u = unitOrSelf(ePoint3(o.x - from.x, o.y - from.y, 0.0f));
    const MapPulls pulls = mapPulls(step.map, o, kForceFieldRadius);
    easeHeading(steeringSum(ePoint3(targetForce * u.x, targetForce * u.y, 0.0f), pulls));

    const float len = rootMotionStep();
    const ePoint3 p = o + ePoint3(heading.x * len * kDummyScale, heading.y * len * kDummyScale,
                                  heading.z * len * kDummyScale);
    // Only where the move ends is tested.
    if (canEnter(p))
        setFloor(p, p.z, zOffset);

    // It faces its heading at once.
    a->local.rotation = headingRotation(heading, kHalfTurn);
    // The rotation is set even when the step was refused, so a blocked member still turns and may
    // find a free way on a later update.
    a->dirtySphBound();
}

int eFlockAway::handler(eObject* self, eMsg* msg)
{
    return eFlock::handler(self, msg);
}
