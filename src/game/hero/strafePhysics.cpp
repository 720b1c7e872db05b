/*
 * Moves a hero that keeps its facing on a point while it walks or jumps. In both modes padResponse
 * works out the step and asks the actor's eStrafeTarget for the facing, so that gadget must be
 * found when the mode begins. The ground mode eases towards the facing and turns its step by the
 * result; the air mode takes the base class's step and replaces the rotation afterwards. Messages
 * supply the facing's inputs: strafe_center sets or clears the point, and acquireRotation stores
 * the current facing.
 */
#include "game/hero/strafePhysics.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "script/Actor.h"

#include <cmath>

// eStrafeJumpPhysics declares no handler of its own, so it is registered with that of
// eJumpPhysics.
E_REGISTER_CLASS(eStrafePhysics, 0x2dff2, ePhysics, &eStrafePhysics::handler)
E_REGISTER_CLASS(eStrafeJumpPhysics, 0xa2dff2, eJumpPhysics, &eJumpPhysics::handler)
E_REGISTER_CLASS(eStrafeTarget, 0xba2dff2, Gadget, &eStrafeTarget::handler)

static GadgetMembers strafeTargetMembers(&eStrafeTarget::_TypeInfo,
                                         {gadgetMember<&eStrafeTarget::constrain>(eStrafeTarget::CONSTRAIN),
                                          gadgetMember<&eStrafeTarget::actorYawStep>(eStrafeTarget::ACTOR_YAW_STEP)});
// The ids tie each member to the property listed under the same id in handler, so the two lists
// must be kept in step.
static GadgetMembers strafeMembers(&eStrafePhysics::_TypeInfo,
                                   {gadgetMember<&eStrafePhysics::useDummy>(eStrafePhysics::USE_DUMMY),
                                    gadgetMember<&eStrafePhysics::velocity>(eStrafePhysics::VELOCITY),
                                    gadgetMember<&eStrafePhysics::floatVelocity>(eStrafePhysics::FLOAT_VELOCITY)});

namespace {

// Both strafe modes need the actor's target gadget.
eStrafeTarget* requireTarget(Gadget* mode, Actor* actor)
{
    auto* target = static_cast<eStrafeTarget*>(actor->findGadget(&eStrafeTarget::_TypeInfo));
    if (!target)
        mode->error("no eStrafeTarget found.");
    return target;
}

} // namespace

// ---- the facing

eStrafeTarget::eStrafeTarget() = default;
eStrafeTarget::~eStrafeTarget() = default;

float eStrafeTarget::headingOf(float x, float y)
{
    // atan2(x, y) measures from +y, and the added half turn moves the zero to -y: (1, 0) gives 90
    // + 180 = 270 and (-1, 0) gives 90. A zero vector, as for a centre straight overhead, gives
    // 180.
    return 57.295776f * std::atan2(x, y) + 180.0f;
}

eQuat eStrafeTarget::headingRotation(float degrees)
{
    // 65536 / 360 is about 182.04 steps per degree, so 90 degrees become 16384. The heading may
    // lie outside 0 to 360, as getStrafeRotation adds the turn without wrapping.
    return eQuat(ePoint3(0.0f, 0.0f, 1.0f), int(degrees * 182.04445f), true);
}

eEggTarget* eStrafeTarget::getCenter() const
{
    return _center;
}

eQuat eStrafeTarget::getStrafeRotation(float dt)
{
    Actor* actor = owner;
    if (!actor)
        return _rotation;
    // The constraint wins over a centre and leaves _rotation untouched.
    if (constrain)
        return actor->getInitialSRP().rotation;
    eEggTarget* center = _center;
    if (!center)
        return _rotation;
    const ePoint3 f = actor->world.rotation * ePoint3(0.0f, -1.0f, 0.0f);
    const ePoint3 c = center->getTargetPos();
    const ePoint3& at = actor->world.position;
    const float g1 = headingOf(f.x, f.y);
    const float g2 = headingOf(c.x - at.x, c.y - at.y);
    // The turn starts from the actor's actual heading, not from the last result. A step of 0.1 at
    // 90 degrees per time unit allows 9 degrees.
    _rotation = headingRotation(g1 + turnBetween(g1, g2, dt * actorYawStep));
    return _rotation;
}

float eStrafeTarget::turnBetween(float g1, float g2, float most)
{
    // Headings from 0 to 360 differ by at most 360, so one correction is enough: from 350 to 10
    // the difference -340 becomes 20, and a limit of 9 cuts it to 9. The limit must not be
    // negative.
    float delta = g2 - g1;
    if (delta > 180.0f)
        delta -= 360.0f;
    else if (delta < -180.0f)
        delta += 360.0f;
    if (delta > most)
        delta = most;
    if (delta < -most)
        delta = -most;
    return delta;
}

int eStrafeTarget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("acquireRotation", nullptr);
            e->enumAutoBProp3("constrain", CONSTRAIN, true);
            e->enumAutoFProp3("actorYawStep", ACTOR_YAW_STEP, 90.0f);
        }
        return eObject::handler(self, msg);
    }
    auto* t = dynamic_cast<eStrafeTarget*>(self);
    if (!t)
        return eObject::handler(self, msg);
    if (msg->name == "acquireRotation") {
        // With the constraint off and no centre, getStrafeRotation goes on returning this facing.
        if (Actor* actor = t->owner)
            t->_rotation = actor->world.rotation;
        return 1;
    }
    if (msg->name == "strafe_center") {
        // Not consumed: the actor's other receivers hear it too.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // A null reference, or a message that is not an eRefMsg, clears the centre; an object of
        // another type leaves the old one in place.
        if (!p || p->instanceOf(&eEggTarget::_TypeInfo))
            t->_center = static_cast<eEggTarget*>(p);
        else
            warningf("eStrafeTarget: \"strafe_center\" with an %s, not an eEggTarget, is ignored",
                     p->getType()->getName());
        return -1;
    }
    return eObject::handler(self, msg);
}

// ---- on the ground

eStrafePhysics::eStrafePhysics() = default;
eStrafePhysics::~eStrafePhysics() = default;

void eStrafePhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    _target = requireTarget(this, actor);
    // Until the first pad response getStatus must not report directions from an earlier run.
    _moveFlags = 0;
}

int eStrafePhysics::getStatus(const eString& name, eObject* argument)
{
    // The flags are read as padResponse left them, so a stick held right and forwards reports
    // moveRight alone.
    if (name == "moveForward")
        return (_moveFlags & MOVE_FORWARD) != 0;
    if (name == "moveBackward")
        return (_moveFlags & MOVE_BACKWARD) != 0;
    if (name == "moveLeft")
        return (_moveFlags & MOVE_LEFT) != 0;
    if (name == "moveRight")
        return (_moveFlags & MOVE_RIGHT) != 0;
    return ePhysics::getStatus(name, argument);
}

ePoint3 eStrafePhysics::padResponse()
{
    const ePoint3 s = pad->getLeftStick();
    const float dz = pad->getDeadZone();
    const float dt = frameStep;
    ePoint3 m(0.0f, 0.0f, 0.0f);
    _moveFlags = 0;
    if (pad->isOutSideDeadZone()) {
        // Each axis is tested by itself: with a dead zone of 0.2, a stick at (0.8, 0.1) counts as
        // right only.
        if (s.x > dz)
            _moveFlags |= MOVE_RIGHT;
        if (s.x < -dz)
            _moveFlags |= MOVE_LEFT;
        if (s.y < -dz)
            _moveFlags |= MOVE_FORWARD;
        if (s.y > dz)
            _moveFlags |= MOVE_BACKWARD;
    }
    // Sideways wins; the stick's forward component only drifts.
    float drift = 0.0f;
    if ((_moveFlags & (MOVE_LEFT | MOVE_RIGHT)) && (_moveFlags & (MOVE_FORWARD | MOVE_BACKWARD))) {
        _moveFlags &= ~(MOVE_FORWARD | MOVE_BACKWARD);
        // A stick at (0.8, -0.6) keeps MOVE_RIGHT, and its forward part lives on as a drift of
        // -0.6.
        drift = s.y;
    }
    if (useDummy) {
        m = ctrlDelta.position * targetSRP.scale;
    } else {
        // One of eight directions of the hero's own frame, at a fixed speed
        // whatever the stick's deflection.
        m.x = s.x > 0.0f ? -velocity : s.x < 0.0f ? velocity : 0.0f;
        m.y = s.y > 0.0f ? velocity : s.y < 0.0f ? -velocity : 0.0f;
        // Both axes together give 1.414 times velocity, and the cap below brings that back: at 15
        // a diagonal moves at 15, about 10.6 on each axis. The test against 0 avoids a division by
        // zero with the stick centred.
        const float length = m.length();
        if (length != 0.0f)
            m = m / length;
        m = m * ((length < velocity ? length : velocity) * dt);
    }
    // Added after the cap, and to root motion too: a drift of -0.6 with floatVelocity 2 adds 1.2
    // units per time unit forwards.
    m.y += drift * floatVelocity * dt;

    const ePoint3 p0 = startSRP.position;
    // The rotation must be settled before the step is turned by it, because m is in the hero's own
    // frame. Each call goes a tenth of the way to the target's facing.
    if (eStrafeTarget* target = _target)
        targetSRP.rotation.slerp(startSRP.rotation, target->getStrafeRotation(dt), 0.1f);
    const ePoint3 moved = targetSRP.rotation * m;
    targetSRP.position = p0 + moved;
    // A step of 0 has no velocity of its own: the last one stays.
    if (dt > 0.0f)
        history->velocity = moved / dt;
    return moved;
}

int eStrafePhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoBProp3("useDummy", USE_DUMMY, true);
            e->enumAutoFProp3("velocity", VELOCITY, 15.0f);
            e->enumAutoFProp3("floatVelocity", FLOAT_VELOCITY, 2.0f);
            e->enumName("ctrl");
            e->enumStatus("moveForward", nullptr);
            e->enumStatus("moveBackward", nullptr);
            e->enumStatus("moveLeft", nullptr);
            e->enumStatus("moveRight", nullptr);
        }
    }
    // Other messages need nothing from this class, and enum goes on as well so that the base can
    // add its own entries.
    return eBasePhysics::handler(self, msg);
}

// ---- in the air

eStrafeJumpPhysics::eStrafeJumpPhysics() = default;
eStrafeJumpPhysics::~eStrafeJumpPhysics() = default;

void eStrafeJumpPhysics::begin(Actor* actor, State* state)
{
    eJumpPhysics::begin(actor, state);
    _target = requireTarget(this, actor);
}

ePoint3 eStrafeJumpPhysics::padResponse()
{
    // The base response runs first, so that the target's facing is the last rotation written.
    // Without a target the rotation it left stays.
    const ePoint3 m = eJumpPhysics::padResponse();
    if (eStrafeTarget* target = _target)
        targetSRP.rotation = target->getStrafeRotation(frameStep);
    return m;
}
