/*
 * Registers the four board classes and gives the snowboard mode its set-up, tuning values, status
 * answers and script messages. begin finds the actor's orientation gadget and sets the collision
 * query to leave the track to the board's own trace; enter then raises unusable divisors before
 * the mode runs. _maxVelocity is the current cap: restart sets it to minVelocity,
 * "setVelocityIfHigher" replaces it, and "go" adds a push of that size to the velocity in history.
 * Wall hits are held in two flags until sendEvents turns them into messages.
 */
#include "game/hero/SnowboardPhysics.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/SnowboardJump.h"
#include "game/hero/SnowboardOrientation.h"
#include "game/hero/history.h"
#include "game/hero/materialService.h"
#include "game/hero/nodes.h"
#include "game/hero/padgadget.h"
#include "script/Actor.h"

#include <cmath>

// The board classes register in this fixed order; the jump's height counter
// is zeroed between the jump and the ramp.
E_REGISTER_CLASS(eSnowboardOrientation, 0x3B950C41, eBasePhysics, &eSnowboardOrientation::handler)
E_REGISTER_CLASS(eSnowboardPhysics, 0x3B950C40, eBasePhysics, &eSnowboardPhysics::handler)
E_REGISTER_CLASS(eSnowboardJumpPhysics, 0x3B950C42, eJumpPhysics, &eSnowboardJumpPhysics::handler)
ePoint3 heightCounter;
// Initialisers in one source file run from top to bottom, so the place of this line is what puts
// the zeroing between the two registrations. The flag itself is not read; it exists to make the
// assignment run.
[[maybe_unused]] static const bool heightCounterZeroed = (heightCounter = ePoint3(0.0f, 0.0f, 0.0f), true);
E_REGISTER_CLASS(eSnowboardRampPhysics, 0x3B950C51, eSnowboardPhysics, &eSnowboardRampPhysics::handler)

static GadgetMembers snowboardMembers(
    &eSnowboardPhysics::_TypeInfo,
    {gadgetMember<&eSnowboardPhysics::_maxSpeed>(eSnowboardPhysics::MAX_VELOCITY),
     gadgetMember<&eSnowboardPhysics::minVelocity>(eSnowboardPhysics::MIN_VELOCITY),
     gadgetMember<&eSnowboardPhysics::leftStickMaxTime>(eSnowboardPhysics::LEFT_STICK_MAX_TIME),
     gadgetMember<&eSnowboardPhysics::leftStickIdleMaxTime>(eSnowboardPhysics::LEFT_STICK_IDLE_MAX_TIME),
     gadgetMember<&eSnowboardPhysics::maxPadForceScale>(eSnowboardPhysics::MAX_PAD_FORCE_SCALE),
     gadgetMember<&eSnowboardPhysics::maxGroundForceScale>(eSnowboardPhysics::MAX_GROUND_FORCE_SCALE),
     gadgetMember<&eSnowboardPhysics::minAfterCollisionVelocity>(eSnowboardPhysics::MIN_AFTER_COLLISION_VELOCITY),
     gadgetMember<&eSnowboardPhysics::maxSpeedTime>(eSnowboardPhysics::MAX_SPEED_TIME),
     gadgetMember<&eSnowboardPhysics::_maxOnSpeedVelocity>(eSnowboardPhysics::MAX_ON_SPEED_VELOCITY),
     gadgetMember<&eSnowboardPhysics::maxSpeedPadForceScale>(eSnowboardPhysics::MAX_SPEED_PAD_FORCE_SCALE),
     gadgetMember<&eSnowboardPhysics::speedLeftStickMaxTime>(eSnowboardPhysics::SPEED_LEFT_STICK_MAX_TIME)});

eSnowboardPhysics::eSnowboardPhysics() = default;

eSnowboardPhysics::~eSnowboardPhysics()
{
    _orientation = nullptr;
}

// ---- lifecycle

void eSnowboardPhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    // Looked up by the orientation's own record and cast checked: the
    // registry files it under the physics base, which it is not.
    auto* orientation = dynamic_cast<eSnowboardOrientation*>(actor->findGadget(&eSnowboardOrientation::_TypeInfo));
    if (!orientation)
        errorf("eSnowboardOrientation is needed in actor '%s'", *actor->getName());
    _orientation = orientation;
    moveOnTheWall = false;
    _wallHitLeft = _wallHitRight = false;
    _padForceScale = _prevSteering = _stickTime = 0.0f;
    // A value written before begin is lost here. Unless a new one is written before enter,
    // checkDivisors finds 0 and raises it to MIN_DIVISOR.
    maxSpeedPadForceScale = 0.0f;
    // The board finds its track with its own trace; the query only meets
    // walls.
    query.traceEnabled = false;
    query.flatEdgesOnly = true;
    // Swamp floor and wall are taken out of both the check and the trace. For the ramp only the
    // check is switched off; its trace setting is left as it was.
    eMaterialService& m = query.materials;
    m.setIfCheckMaterial(SWAMP_FLOOR, false);
    m.setIfTraceMaterial(SWAMP_FLOOR, false);
    m.setIfCheckMaterial(SWAMP_WALL, false);
    m.setIfTraceMaterial(SWAMP_WALL, false);
    m.setIfCheckMaterial(SWAMP_RAMP, false);
    _onSpeedGround = false;
    maxSpeedTime = 30.0f;
    _speedTime = 0.0f;
}

void eSnowboardPhysics::restart()
{
    _stickTime = 0.0f;
    _groundNormal = ePoint3(0.0f, 0.0f, 1.0f);
    _padForceScale = _prevSteering = _steering = 0.0f;
    // The cap falls back to the minimum, so a cap set by "setVelocityIfHigher" does not outlive a
    // restart.
    _maxVelocity = minVelocity;
    if (history)
        history->setGroundType(SWAMP_FLOOR);
    _onSpeedGround = false;
    _speedTime = 0.0f;
    _wallHitLeft = _wallHitRight = false;
}

void eSnowboardPhysics::enter(State* state)
{
    ePhysics::enter(state);
    // Runs on each entry, so settings written since the last one are checked before the mode uses
    // them.
    checkDivisors();
}

void eSnowboardPhysics::leave(State* state)
{
    ePhysics::leave(state);
}

void eSnowboardPhysics::checkDivisors()
{
    struct {
        const char* name;
        float* value;
    } divisors[] = {
        {"leftStickMaxTime", &leftStickMaxTime},
        {"speedLeftStickMaxTime", &speedLeftStickMaxTime},
        {"maxPadForceScale", &maxPadForceScale},
        {"maxSpeedPadForceScale", &maxSpeedPadForceScale},
        {"maxSpeedTime", &maxSpeedTime},
    };
    // The table holds pointers, so a raised value is written back into the member itself.
    for (auto& d : divisors)
        holdDivisor(d.name, *d.value);
}

void eSnowboardPhysics::holdDivisor(const char* name, float& value)
{
    // NaN fails this test too and is replaced like zero or a negative value.
    if (value > 0.0f)
        return;
    warningf("%s in actor '%s': %s %g is not above 0; %g is used", getType()->getName(), owner ? *owner->getName() : "",
             name, double(value), double(MIN_DIVISOR));
    value = MIN_DIVISOR;
}

void eSnowboardPhysics::setVelocityCap(float v)
{
    holdDivisor("setVelocityIfHigher", v);
    // The new cap replaces the old one whether it is larger or smaller. v is a local copy, so the
    // raise above does not reach the caller's value.
    _maxVelocity = v;
}

void eSnowboardPhysics::update(eAnimate* animation)
{
    ePhysics::update(animation);
    graphSpeed();
}

void eSnowboardPhysics::graphSpeed() const
{
    if (egetKeyToggleCount(92) % 13 != 2)
        return;
    const ePoint3& v = history->velocity;
    userGName = "100*xyMotion.length()/_maxSpeed";
    // Horizontal speed as a percentage of _maxSpeed: 60 against 120 plots 50. Vertical motion is
    // left out.
    userGData = 100.0f * std::sqrt(v.x * v.x + v.y * v.y) / _maxSpeed;
}

int eSnowboardPhysics::getStatus(const eString& name, eObject* argument)
{
    // The dead zone splits steering into three answers: with 0.2, a steering of -0.3 is
    // "turnLeft", 0.1 is "goStraight" and 0.3 is "turnRight". The limits themselves count as
    // straight. Without a pad the zone is 0, so only exactly 0 is straight.
    const float d = pad ? pad->getDeadZone() : 0.0f;
    if (name == "turnLeft")
        return _steering < -d;
    if (name == "turnRight")
        return _steering > d;
    if (name == "goStraight")
        return -d <= _steering && _steering <= d;
    if (name == "isBreaking")
        return _braking > 0.0f;
    if (name == "onSpeedGround")
        return _onSpeedGround;
    if (name == "isRelativeSteering")
        return _orientation && _orientation->_relativeSteering;
    return ePhysics::getStatus(name, argument);
}

void eSnowboardPhysics::attachHShape()
{
    Actor* actor = owner;
    // A counted reference, because the hull is detached from its parent below before the actor
    // takes it; without it the hull could die in between.
    eRef<eHShape> hull(static_cast<eHShape*>(actor->findNode(&eHShape::_TypeInfo)));
    if (!hull)
        hull = new eHShape;
    hull->beginEdit();
    hull->setOffset(15.0f, 0.0f);
    hull->setRH(0, 60.0f, 45.0f);
    hull->setRH(1, 60.0f, 55.0f);
    hull->setRH(2, 0.0f, 1.0f);
    hull->endEdit();
    // Last child of the actor, wherever it hung before.
    if (hull->getParent())
        hull->detach();
    actor->attachChild(hull, -1);
}

void eSnowboardPhysics::sendEvents()
{
    eBasePhysics::sendEvents();
    if (_wallHitLeft) {
        eMsg msg("wallHitLeft");
        send(owner, &msg);
        // Cleared only after sending, so each raised flag gives one message, and a flag raised
        // again during the send is cleared with it.
        _wallHitLeft = false;
    }
    if (_wallHitRight) {
        eMsg msg("wallHitRight");
        send(owner, &msg);
        _wallHitRight = false;
    }
}

int eSnowboardPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumMsg("go", nullptr);
            e->enumName("ctrl");
            for (const char* status :
                 {"turnLeft", "turnRight", "goStraight", "isBreaking", "onSpeedGround", "isRelativeSteering"})
                e->enumStatus(status, nullptr);
            e->enumAutoFProp3("maxVelocity", MAX_VELOCITY, 120.0f);
            e->enumAutoFProp3("minVelocity", MIN_VELOCITY, 80.0f);
            e->enumAutoFProp3("leftStickMaxTime", LEFT_STICK_MAX_TIME, 30.0f);
            e->enumAutoFProp3("leftStickIdleMaxTime", LEFT_STICK_IDLE_MAX_TIME, 10.0f);
            e->enumAutoFProp3("maxPadForceScale", MAX_PAD_FORCE_SCALE, 15.0f);
            e->enumAutoFProp3("maxGroundForceScale", MAX_GROUND_FORCE_SCALE, 15.0f);
            e->enumAutoFProp3("minAfterCollisionVelocity", MIN_AFTER_COLLISION_VELOCITY, 30.0f);
            e->enumAutoFProp3("maxSpeedTime", MAX_SPEED_TIME, 40.0f);
            e->enumAutoFProp3("maxOnSpeedVelocity", MAX_ON_SPEED_VELOCITY, 200.0f);
            e->enumAutoFProp3("maxSpeedPadForceScale", MAX_SPEED_PAD_FORCE_SCALE, 16.0f);
            e->enumAutoFProp3("speedLeftStickMaxTime", SPEED_LEFT_STICK_MAX_TIME, 15.0f);
            e->enumName("ctrl");
            e->enumEvent("wallHitLeft", nullptr);
            e->enumEvent("wallHitRight", nullptr);
            e->enumMsg("setVelocityIfHigher", &eFloat::_TypeInfo);
        }
        return eBasePhysics::handler(self, msg);
    }
    auto* board = dynamic_cast<eSnowboardPhysics*>(self);
    if (board && msg->name == "setVelocityIfHigher") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // Anything but a float leaves the cap alone, yet the message still counts as handled.
        if (p && p->instanceOf(&eFloat::_TypeInfo))
            board->setVelocityCap(static_cast<eFloat*>(p)->value);
        return 1;
    }
    // The push is added to the velocity, not put in its place: with a cap of 80 and no rotation, a
    // board at rest gets (0, -80, 0), and a second "go" makes it (0, -160, 0). Without an owner or
    // history the message passes to the base handler.
    if (board && board->owner && board->history && msg->name == "go") {
        // A push of the current cap along the hero's facing (its local -y).
        board->history->velocity =
            board->history->velocity + board->owner->world.rotation * ePoint3(0.0f, -board->_maxVelocity, 0.0f);
        return 1;
    }
    return eBasePhysics::handler(self, msg);
}
