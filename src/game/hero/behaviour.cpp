/*
 * Computes a fall in closed form: height is a function of the time since the fall began, and a
 * step yields the difference between two such heights. Parameters arrive through setParams or as
 * script properties, enter decides whether the clock starts again, and update advances it and
 * leaves the displacement in actDelta. Status queries read that value, so they answer from the
 * last update or reset.
 */
#include "game/hero/behaviour.h"

#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/history.h"

E_REGISTER_CLASS(eGravity, 0xaaaabbbd, Gadget, &eGravity::handler)

static GadgetMembers gravityMembers(&eGravity::_TypeInfo,
                                    {gadgetMember<&eGravity::gravity>(eGravity::GRAVITY),
                                     gadgetMember<&eGravity::initialVelocity>(eGravity::INITIAL_VELOCITY),
                                     gadgetMember<&eGravity::continueZMovement>(eGravity::CONTINUE_Z_MOVEMENT)});

eGravity::eGravity() = default;
eGravity::~eGravity() = default;

void eGravity::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    history = static_cast<eHistory*>(findGadget(state, &eHistory::_TypeInfo));
    limit = 100.0f;
    // With 0 here, the first enter that has gravity restarts the fall.
    gravityAtEnter = 0.0f;
}

float eGravity::position(float t) const
{
    // At the start of a fall the cap's test would divide by zero; the
    // position is 0 whichever branch holds.
    if (t == 0.0f)
        return 0.0f;
    const float v = -(gravity * t + initialVelocity);
    // For t above 0 this is v < limit, rearranged. With gravity 1, initialVelocity 0 and limit
    // 100, t = 3 gives v = -3 and position -9.
    if (-gravity < (limit + initialVelocity) / t)
        return t * v;
    return limit * t;
}

void eGravity::update(float dt)
{
    if (frozen)
        return;
    // With gravity 1 and no initial velocity, going from time 2 to 3 gives -9 - (-4) = -5.
    const float before = position(time);
    time += dt;
    actDelta = position(time) - before;
    if (egetKeyToggleCount('\\') % 13 == 2) {
        userYName = "_actDelta/deltaTime";
        userYData = dt != 0.0f ? actDelta / dt : 0.0f;
    }
}

void eGravity::start(bool keepVelocity)
{
    time = 0.0f;
    actDelta = 0.0f;
    if (!keepVelocity)
        initialVelocity = 0.0f;
}

void eGravity::setParams(float v0, float g, float cap)
{
    initialVelocity = v0;
    gravity = g;
    limit = cap;
    time = 0.0f;
    frozen = false;
}

void eGravity::enter(State*)
{
    // A nonzero initialVelocity restarts the fall on every enter with gravity; without it or
    // continueZMovement, a fall already under gravity keeps its clock, even if gravity changed.
    if (gravity != 0.0f && (gravityAtEnter == 0.0f || continueZMovement || initialVelocity != 0.0f)) {
        // Negated because initialVelocity counts downward and velocity.z upward.
        if (continueZMovement && history)
            initialVelocity = -history->velocity.z;
        time = 0.0f;
        actDelta = 0.0f;
    }
    gravityAtEnter = gravity;
}

void eGravity::restart()
{
    time = 0.0f;
    actDelta = 0.0f;
}

int eGravity::getStatus(const eString& statusName, eObject* argument)
{
    const bool lt = statusName == "velocityLT";
    if (!lt && !(statusName == "velocityGT"))
        return Gadget::getStatus(statusName, argument);
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        error("eGravity.%s: argument of class %s, not eFloat.", *statusName,
              argument ? argument->getType()->getName() : "<none>");
    const float x = static_cast<eFloat*>(argument)->value;
    // The displacement is not divided by the frame step, and falling is negative: -5 is below a
    // threshold of -4.
    return lt ? actDelta < x : actDelta > x;
}

int eGravity::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("gravity", GRAVITY, 0.0f);
            e->enumAutoFProp3("initialVelocity", INITIAL_VELOCITY, 0.0f);
            e->enumAutoBProp3("continueZMovement", CONTINUE_Z_MOVEMENT, false);
            e->enumStatus("velocityLT", &eFloat::_TypeInfo);
            e->enumStatus("velocityGT", &eFloat::_TypeInfo);
            e->enumMsg("discard", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    // "reset_gravity" is not published: the same as "discard".
    auto* g = static_cast<eGravity*>(self);
    // Gravity and initialVelocity survive, so the same fall begins again.
    if (g && (msg->name == "discard" || msg->name == "reset_gravity")) {
        g->time = 0.0f;
        g->actDelta = 0.0f;
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
