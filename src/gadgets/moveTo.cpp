/*
 * Drives two timed actor movers from script messages: a handler switches a run on, update()
 * advances it by the animation's last step, and an event goes back to the actor when it ends. The
 * homing mover looks the hero up anew on every update, so it follows a hero that moves during the
 * flight. It works in world space and converts to the parent's space only when it stores the
 * result. The thrower computes its height from the start point and the elapsed time alone. In
 * both, a cleared active flag makes update() return at once.
 */
#include "gadgets/moveTo.h"

#include "core/Application.h"
#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Animate.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eMoveTo, 0x4de45edf, Gadget, &eMoveTo::handler)
E_REGISTER_CLASS(eGoUpAndDown, 0x4de45ee0, Gadget, &eGoUpAndDown::handler)

static GadgetMembers moveToMembers(&eMoveTo::_TypeInfo,
                                   {
                                       gadgetMember<&eMoveTo::initialVelocity>(eMoveTo::INITIAL_VELOCITY_KEY),
                                       gadgetMember<&eMoveTo::endVelocity>(eMoveTo::END_VELOCITY_KEY),
                                       gadgetMember<&eMoveTo::maxTime>(eMoveTo::MAX_TIME_KEY),
                                       gadgetMember<&eMoveTo::notifyDistance>(eMoveTo::NOTIFY_DISTANCE_KEY),
                                       gadgetMember<&eMoveTo::allowOscilation>(eMoveTo::ALLOW_OSCILATION_KEY),
                                       gadgetMember<&eMoveTo::useDistanceScale>(eMoveTo::USE_DISTANCE_SCALE_KEY),
                                       gadgetMember<&eMoveTo::zOffset>(eMoveTo::Z_OFFSET_KEY),
                                       gadgetMember<&eMoveTo::minDistScale>(eMoveTo::MIN_DIST_SCALE_KEY),
                                   });

// The keys tie each field to the property that handler() lists under the same key, so a new
// property needs an entry in both places.
static GadgetMembers goUpAndDownMembers(&eGoUpAndDown::_TypeInfo,
                                        {
                                            gadgetMember<&eGoUpAndDown::startVelocity>(
                                                eGoUpAndDown::START_VELOCITY_KEY),
                                            gadgetMember<&eGoUpAndDown::gravity>(eGoUpAndDown::GRAVITY_KEY),
                                            gadgetMember<&eGoUpAndDown::maxTime>(eGoUpAndDown::MAX_TIME_KEY),
                                        });

namespace {

// Null without an application, without a hero, or when the hero is not a transform; callers must
// test the result.
eTransform* currentHero()
{
    return dynamic_cast<eTransform*>(eApplication::_Current ? eApplication::_Current->getHero() : nullptr);
}

// elapsed / maxTime; a budget of no time counts as spent.
float runFraction(float elapsed, float maxTime)
{
    return maxTime > 0.0f ? elapsed / maxTime : 1.0f;
}

// Sends the actor a plain message of the event's name.
void raise(Gadget* gadget, Actor* actor, const char* event)
{
    // finish() passes its owner on untested, so a gadget without an actor ends its run silently.
    if (!actor)
        return;
    eMsg msg(event);
    gadget->send(actor, &msg);
}

} // namespace

eMoveTo::eMoveTo() = default;
eMoveTo::~eMoveTo() = default;

void eMoveTo::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eMoveTo::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void eMoveTo::restart()
{
    active = false;
    elapsed = 0.0f;
}

void eMoveTo::start()
{
    eTransform* hero = currentHero();
    Actor* a = owner;
    // Nothing is changed before this test, so a refused start leaves a run in progress as it was.
    if (!hero || !a)
        return;
    active = true;
    elapsed = 0.0f;
    // Measured to the hero's own position, without zOffset, and kept for the whole run as the
    // reference for shrinking by distance.
    initialDistance = (a->getWorldSRP().position - hero->getWorldSRP().position).length();
}

void eMoveTo::finish()
{
    // Cleared before the event goes out, so that a "start" sent in answer to it is not switched
    // off again.
    active = false;
    raise(this, owner, "targetReached");
}

void eMoveTo::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!active || !a)
        return;
    const float dt = animation ? animation->lastStep : 0.0f;
    elapsed += dt;
    eTransform* hero = currentHero();
    // Without a hero there is nowhere to fly: the run ends.
    if (elapsed > maxTime || !hero) {
        finish();
        // Going on would read a hero that may be null.
        return;
    }
    // Linear over the time budget: from 100 to 0 with a maxTime of 50, the speed at 25 is 50. The
    // fraction cannot pass 1 here, as a later time has already ended the run.
    const float v = initialVelocity + runFraction(elapsed, maxTime) * (endVelocity - initialVelocity);
    const eSRP& heroWorld = hero->getWorldSRP();
    // The offset is turned with the hero but not scaled, so it tilts along when the hero does.
    const ePoint3 target = heroWorld.position + heroWorld.rotation * ePoint3(0, 0, zOffset);
    const eSRP world = a->getWorldSRP();
    const ePoint3 d = target - world.position;
    const float dist = d.length();
    // At distance zero d is already the zero vector and is used as it is, which avoids dividing by
    // zero.
    const ePoint3 dir = dist != 0.0f ? d / dist : d;
    if (dist < notifyDistance) {
        finish();
        return;
    }
    const ePoint3 s = dir * (v * dt);
    const float sl = s.length();
    // A step past the target ends the run without being made: with 60 to go and a step of 100, the
    // actor stays where it is and the event is raised.
    if (sl > dist) {
        finish();
        return;
    }

    // The share of its scale that the actor loses in this update. It applies to the present scale,
    // so it compounds: 0.5 in two updates running leaves a quarter.
    float w = 0.0f;
    if (useDistanceScale && initialDistance > 0.000001f) {
        // A positive minDistScale is the distance at which shrinking begins, a negative one
        // selects the distance at the start, and zero turns shrinking off in this mode. With a
        // range of 200 and 100 to go, k is 0.5 and w 0.25, so three quarters of the scale remain.
        const float range = minDistScale > 0.0f ? minDistScale : initialDistance;
        if (minDistScale != 0.0f && dist < range) {
            const float k = 1.0f - std::clamp(dist / range, 0.0f, 1.0f);
            w = k * k;
        }
    } else {
        w = runFraction(elapsed, maxTime);
    }

    // A step too short to show a way keeps the actor's rotation.
    eQuat q = world.rotation;
    if (sl > 0.001f) {
        // Angles are in units of 65536 to the turn, and 10430.378 converts radians to them. A
        // nearly vertical step has no usable heading, so heading then stays the identity.
        const float h = std::sqrt(s.x * s.x + s.y * s.y);
        eQuat heading(0, 0, 0, 1);
        if (h > 0.001f)
            heading = eQuat(ePoint3(0, 0, 1), wrapUnits(10430.378f * (3.14f + std::atan2(s.x, s.y))), false);
        // A level step gives a pitch of about zero, one straight up about a quarter turn.
        const eQuat pitch(ePoint3(1, 0, 0), wrapUnits(10430.378f * (1.57f + std::atan2(-h, s.z))), false);
        // Only a tenth of the remaining turn is made per update, whatever the step's length in
        // time, so the actor swings round gradually.
        q.slerp(world.rotation, pitch * heading, 0.1f);
    }

    const eSRP placed(q, world.position + s, (1.0f - w) * world.scale);
    eTransform* parent = a->getParentTransform();
    // Everything above is in world space; an actor that inherits its parent's placement needs it
    // relative to that parent.
    a->setLocalSRP((a->flags & PIVOT_SRP_INHERIT) && parent ? placed - parent->getWorldSRP() : placed);
    a->dirtySphBound();
}

int eMoveTo::handler(eObject* self, eMsg* msg)
{
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumMsg("start", nullptr);
        e->enumMsg("restart", nullptr);
        e->enumEvent("targetReached", nullptr);
        e->enumEvent("timeOut", nullptr);
        e->enumAutoFProp3("initialVelocity", INITIAL_VELOCITY_KEY, 100.0f);
        e->enumAutoFProp3("endVelocity", END_VELOCITY_KEY, 0.0f);
        e->enumAutoFProp3("maxTime", MAX_TIME_KEY, 50.0f);
        e->enumAutoFProp3("notifyDistance", NOTIFY_DISTANCE_KEY, 20.0f);
        e->enumAutoBProp3("allowOscilation", ALLOW_OSCILATION_KEY, true);
        e->enumAutoBProp3("useDistanceScale", USE_DISTANCE_SCALE_KEY, false);
        e->enumAutoFProp3("moveToZOffset", Z_OFFSET_KEY, 50.0f);
        e->enumAutoFProp3("minDistScale", MIN_DIST_SCALE_KEY, -1.0f);
        return eObject::handler(self, msg);
    }
    auto* m = dynamic_cast<eMoveTo*>(self);
    if (m && msg->name == "start") {
        m->start();
        return 1;
    }
    if (m && msg->name == "restart") {
        // Restarts the whole actor, not just this gadget.
        if (Actor* a = m->owner)
            a->restart(a->getAnimate());
        return 1;
    }
    return eObject::handler(self, msg);
}

eGoUpAndDown::eGoUpAndDown() = default;
eGoUpAndDown::~eGoUpAndDown() = default;

void eGoUpAndDown::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    active = false;
    elapsed = 0.0f;
}

void eGoUpAndDown::restart()
{
    active = false;
    elapsed = 0.0f;
    if (Actor* a = owner)
        startPoint = a->getWorldSRP().position;
}

void eGoUpAndDown::startActivity()
{
    active = true;
    elapsed = 0.0f;
    if (Actor* a = owner)
        startPoint = a->getWorldSRP().position;
}

void eGoUpAndDown::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!active || !a)
        return;
    elapsed += animation ? animation->lastStep : 0.0f;
    // The actor is not moved on this update and keeps the height it was last given.
    if (elapsed > maxTime) {
        active = false;
        raise(this, a, "stopped");
        return;
    }
    const float t = elapsed;
    // Computed from the start each time, so rounding does not build up and the frame rate does not
    // change the curve. With velocity 30 and gravity -1, the rise is 250 at time 10, peaks at 450
    // at time 30 and is back to 400 at time 40.
    a->local.position = ePoint3(startPoint.x, startPoint.y, startPoint.z + (startVelocity * t + (0.5f * gravity * t) * t));
    a->dirtySphBound();
}

int eGoUpAndDown::handler(eObject* self, eMsg* msg)
{
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumMsg("startActivity", nullptr);
        e->enumEvent("stopped", nullptr);
        e->enumAutoFProp3("startVelocity", START_VELOCITY_KEY, 30.0f);
        e->enumAutoFProp3("gravity", GRAVITY_KEY, -1.0f);
        e->enumAutoFProp3("maxTime", MAX_TIME_KEY, 40.0f);
        return eObject::handler(self, msg);
    }
    auto* g = dynamic_cast<eGoUpAndDown*>(self);
    if (g && msg->name == "startActivity") {
        g->startActivity();
        return 1;
    }
    return eObject::handler(self, msg);
}
