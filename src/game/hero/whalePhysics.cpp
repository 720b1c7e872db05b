/*
 * Looks after the boat mode around its motion: it readies the fields on begin and restart, answers
 * script messages, and keeps the engine sound following the speed. begin() has to come first,
 * because it finds the gravity gadget that update() and driveEngine() use without a null check. In
 * a frame, update() reports changed contacts, lets the throttle decay, hands over to
 * ePhysics::update() and then sets the sound. Messages write the speed, throttle, impulse and gain
 * fields directly, and the frame code picks the new values up afterwards.
 */
#include "game/hero/whalePhysics.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/behaviour.h"
#include "game/hero/history.h"
#include "game/hero/waterphysics.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/sound.h"

#include <cmath>
#include <cstdio>

// The manager first: the boat finds it when it begins.
E_REGISTER_CLASS(eWhaleManager, 0x2DF22, Gadget, &eWhaleManager::handler)
E_REGISTER_CLASS(eWhalePhysics, 0x2DF21, ePhysics, &eWhalePhysics::handler)

using W = eWhalePhysics;

static GadgetMembers whaleMembers(
    &W::_TypeInfo,
    {gadgetMember<&W::_maxSpeed>(W::MAX_SPEED),
     gadgetMember<&W::dspeed>(W::D_SPEED),
     gadgetMember<&W::mdspeed>(W::MD_SPEED),
     gadgetMember<&W::minSpeed>(W::MIN_SPEED),
     gadgetMember<&W::dirInterpolation>(W::DIR_INTERPOLATION),
     gadgetMember<&W::inertia>(W::INERTIA),
     gadgetMember<&W::setOnGround>(W::SET_ON_GROUND),
     gadgetMember<&W::maxLeftXTime>(W::MAX_LEFT_X_TIME),
     gadgetMember<&W::actorYawStep>(W::ACTOR_YAW_STEP),
     gadgetMember<&W::useAnalog>(W::USE_ANALOG),
     gadgetMember<&W::prowUpMode>(W::PROW_UP_MODE),
     gadgetMember<&W::useDummy>(W::USE_DUMMY),
     gadgetMember<&W::forceFrontCollision>(W::FORCE_FRONT_COLLISION),
     gadgetMember<&W::actorRotationYawStep>(W::ACTOR_ROTATION_YAW_STEP),
     gadgetMember<&W::skipJumperCollisionCheck>(W::SKIP_JUMPER_COLLISION_CHECK),
     gadgetMember<&W::maxYawVelocity>(W::MAX_YAW_VELOCITY),
     gadgetMember<&W::yawVelocityDec>(W::YAW_VELOCITY_DEC),
     gadgetMember<&W::yawVelocityInc>(W::YAW_VELOCITY_INC),
     gadgetMember<&W::maxImpulseTime>(W::MAX_IMPULSE_TIME),
     gadgetMember<&W::pressureDecrease>(W::PRESSURE_DECREASE)});

const char* const eWhalePhysics::ENGINE_SAMPLE = "objects//motorowka//engine.wav";
const char* const eWhalePhysics::SPLASH_SAMPLE = "objects//motorowka//splash.wav";

namespace {

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The float a message carries (an eFloat reference), or 0.
float floatParam(eMsg* msg)
{
    // Both types are checked before their casts; a message of another kind, or one holding no
    // eFloat, counts as 0.
    eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    return p && p->instanceOf(&eFloat::_TypeInfo) ? static_cast<eFloat*>(p)->value : 0.0f;
}

} // namespace

eWhalePhysics::eWhalePhysics() = default;
eWhalePhysics::~eWhalePhysics() = default;

eQuat eWhalePhysics::yawQuat(float degrees)
{
    return eWaterPhysics::axisAngle(ePoint3(0.0f, 0.0f, 1.0f), degrees);
}

float eWhalePhysics::sceneStep()
{
    eScene* scene = eScene::current();
    return scene ? scene->getAnimate()->lastStep : 0.0f;
}

void eWhalePhysics::checkSettings()
{
    const char* actor = owner ? *owner->getName() : "";
    struct {
        const char* name;
        float* value;
    } divisors[] = {{"maxSpeed", &_maxSpeed}, {"maxLeftXTime", &maxLeftXTime}};
    for (auto& d : divisors) {
        // Asked as "above 0" so that a NaN, which fails the comparison, is replaced too.
        if (*d.value > 0.0f)
            continue;
        warningf("eWhalePhysics in actor '%s': %s %g is not above 0; %g is used", actor, d.name, double(*d.value),
                 double(MIN_DIVISOR));
        *d.value = MIN_DIVISOR;
    }
}

eWhaleManager& eWhalePhysics::manager()
{
    // The reference is weak, so it is tested at each call and not just in begin(), where
    // findGadget() may have found nothing.
    eWhaleManager* m = _manager;
    // The radius, the wake and the ramp bookkeeping all live there.
    if (!m)
        error("eWhalePhysics in actor '%s' needs eWhaleManager", owner ? *owner->getName() : "");
    return *m;
}

// ---- lifecycle

void eWhalePhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    _killWaterNode = actor->findNode(eString("+killwasser"));
    if (!_killWaterNode)
        error("no +killwasser");
    _manager = static_cast<eWhaleManager*>(actor->findGadget(&eWhaleManager::_TypeInfo));
    actor->flags |= 0x10000;
    _gravity = static_cast<eGravity*>(findGadget(state, &eGravity::_TypeInfo));
    if (!_gravity)
        error("no gravity.");
    // With old and new flags equal, the first update() sends no contact events.
    _newLeftContact = _leftContact = _newRightContact = _rightContact = false;
    _sphereQuery.materials.setIfCheckMaterial(ICE_JUMP, false);
    _sphereQuery.setNoCollideMask(0x20);
    eScene* scene = eScene::current();
    // Without a scene or a real eSndEmiter this stays null, and driveEngine() then has nothing to
    // start the engine on.
    eNode* ambient = scene ? getSceneGlobalAmbSoundEmiter(scene) : nullptr;
    _ambientEmitter = ambient && ambient->instanceOf(&eSndEmiter::_TypeInfo) ? static_cast<eSndEmiter*>(ambient)
                                                                             : nullptr;
    createSmpl(eString(ENGINE_SAMPLE), false, false);
    createSmpl(eString(SPLASH_SAMPLE), false, false);
    _travelRot = actor->world.rotation;
    _prevEarwalkHit = _earwalkHit = false;
    checkSettings();
}

void eWhalePhysics::enter(State* state)
{
    ePhysics::enter(state);
    // Scripts can write the properties after begin(), so the divisors are checked again on entry.
    checkSettings();
}

void eWhalePhysics::leave(State* state)
{
    ePhysics::leave(state);
}

void eWhalePhysics::restart()
{
    Actor* actor = owner;
    _currMaxSpeed = minSpeed;
    _leftX = _leftY = 0.0f;
    history->velocity = actor->world.rotation * ePoint3(0.0f, -_maxSpeed, 0.0f);
    const ePoint3 f = actor->local.rotation * ePoint3(0.0f, 1.0f, 0.0f);
    // The yaw is read from the turned local +y axis: unrotated it is (0, 1, 0), which gives 0
    // degrees, and (1, 0, 0) gives 90. The factor is 180 / pi.
    dirYaw = _actorRotationYaw = std::atan2(f.x, f.y) * 57.2957763671875f;
    _newLeftContact = _leftContact = _newRightContact = _rightContact = false;
    _engineSound = nullptr;
    _enginePitchTarget = _enginePitch = 0.8f;
    _engineVolumeTarget = _engineVolume = 0.2f;
    _loudEngine = false;
    history->putMeOnTracePoint();
    // Lifts the silence that "stopEngine" leaves behind.
    _engineGain = 1.0f;
    _travelRot = actor->world.rotation;
    _prevEarwalkHit = _earwalkHit = false;
    _yawVelocity = 0.0f;
    _turnDir = 0.0f;
    frameStep = 0.5f;
    _pressure = 0.0f;
    _impulseTime = -1.0f;
}

void eWhalePhysics::update(eAnimate* animation)
{
    eGravity* gravity = _gravity;
    if (!gravity->isZero())
        gravity->update(animation ? animation->lastStep : 0.0f);

    // The new flags are the last collision response's: events follow a
    // contact by one frame.
    auto event = [this](const char* name) {
        eMsg msg(name);
        send(owner, &msg);
    };
    // The old flag is what the new one was a collision earlier, so a difference marks a change:
    // new without old starts a contact, old without new ends it. A contact that is held has both
    // set and sends nothing.
    if (_newLeftContact && !_leftContact)
        event("leftContact");
    if (_newRightContact && !_rightContact)
        event("rightContact");
    if (!_newLeftContact && _leftContact)
        event("leftContactOff");
    if (!_newRightContact && _rightContact)
        event("rightContactOff");

    _pressure = clampf(_pressure - pressureDecrease * frameStep, 0.0f, 1.0f);
    ePhysics::update(animation);
    driveEngine();
}

void eWhalePhysics::driveEngine()
{
    eSndEmiter* emitter = _ambientEmitter;
    if (!_engineSound && emitter)
        _engineSound = emitter->play(createSmpl(eString(ENGINE_SAMPLE), false, false), 0.0f, 1.0f, 0.0f);

    // At speed 40, s is 0.4 and the targets are volume 0.64 and pitch 1.02; at 80 they are 0.88
    // and 1.34. The volume cap of 0.9 is reached at a speed of about 83.
    const float s = _currMaxSpeed / 100.0f;
    _engineVolumeTarget = clampf(0.4f + 0.6f * s, 0.4f, 0.9f);
    _enginePitchTarget = clampf(0.7f + 0.8f * s, 0.7f, 1.8f);
    if (useDummy) {
        _engineVolumeTarget = 0.3f;
        _enginePitchTarget = 0.7f;
    }
    // Zero gravity means the boat is down. _wasAirborne is cleared on the first such frame, so one
    // landing plays one splash.
    if (_gravity->isZero()) {
        if (_wasAirborne) {
            _loudEngine = _wasAirborne = false;
            if (emitter)
                emitter->play(createSmpl(eString(SPLASH_SAMPLE), false, false), 0.7f, 1.0f, 0.0f);
        }
    } else {
        _wasAirborne = _loudEngine = true;
    }
    // Tested last, so flight overrides the dummy's quiet values as well.
    if (_loudEngine) {
        _engineVolumeTarget = 0.8f;
        _enginePitchTarget = 2.0f;
    }
    // Each call closes a tenth of the gap to the target, whatever the time step: after restart()
    // at minSpeed 40 the volume goes from 0.2 to 0.9 * 0.2 + 0.1 * 0.64 = 0.244.
    _enginePitch = 0.9f * _enginePitch + 0.1f * _enginePitchTarget;
    _engineVolume = 0.9f * _engineVolume + 0.1f * _engineVolumeTarget;
    if (eSound* engine = _engineSound) {
        // The gain is a separate factor, so after "stopEngine" the smoothed volume runs on while
        // the output stays 0.
        engine->setGlobalVolume(0.15f * _engineVolume * _engineGain);
        engine->setGlobalPitch(_enginePitch);
    }
}

void eWhalePhysics::sendEvents()
{
    eBasePhysics::sendEvents();
}

int eWhalePhysics::getStatus(const eString& name, eObject* argument)
{
    // collisionResponse() copies the new flags here at its start, so after a frame's collision
    // these agree with the events update() has just sent.
    if (name == "rightContact")
        return _rightContact;
    if (name == "leftContact")
        return _leftContact;
    if (name == "prowCollision" || name == "onSpline")
        return 0;
    if (name == "frontCollision")
        return _frontCollision;
    return ePhysics::getStatus(name, argument);
}

// ---- script interface

int eWhalePhysics::handler(eObject* self, eMsg* msg)
{
    // Handled before self is cast, since listing the properties needs no boat. The defaults given
    // repeat the header's initialisers and have to change with them.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoFProp3("maxSpeed", MAX_SPEED, 80.0f);
            e->enumAutoFProp3("dspeed", D_SPEED, 1.0f);
            e->enumAutoFProp3("mdspeed", MD_SPEED, 0.1f);
            e->enumAutoFProp3("minSpeed", MIN_SPEED, 40.0f);
            e->enumAutoFProp3("dirInterpolation", DIR_INTERPOLATION, 0.03f);
            e->enumAutoFProp3("inertia", INERTIA, 20.0f);
            e->enumAutoBProp3("setOnGround", SET_ON_GROUND, false);
            e->enumAutoFProp3("maxLeftXTime", MAX_LEFT_X_TIME, 15.0f);
            e->enumAutoFProp3("actorYawStep", ACTOR_YAW_STEP, 3.0f);
            e->enumAutoBProp3("useAnalog", USE_ANALOG, true);
            e->enumAutoBProp3("prowUpMode", PROW_UP_MODE, false);
            e->enumAutoBProp3("useDummy", USE_DUMMY, false);
            e->enumAutoBProp3("forceFrontCollision", FORCE_FRONT_COLLISION, false);
            e->enumAutoFProp3("actorRotationYawStep", ACTOR_ROTATION_YAW_STEP, 0.3f);
            e->enumAutoBProp3("skipJumperCollisionCheck", SKIP_JUMPER_COLLISION_CHECK, false);
            e->enumAutoFProp3("maxYawVelocity", MAX_YAW_VELOCITY, 4.0f);
            e->enumAutoFProp3("yawVelocityDec", YAW_VELOCITY_DEC, 1.0f);
            e->enumAutoFProp3("yawVelocityInc", YAW_VELOCITY_INC, 1.0f);
            e->enumAutoFProp3("maxImpulseTime", MAX_IMPULSE_TIME, 60.0f);
            e->enumMsg("clearJumper", nullptr);
            e->enumMsg("decreaseVelocity", &eFloat::_TypeInfo);
            e->enumMsg("increasePressure", &eFloat::_TypeInfo);
            e->enumStatus("rightContact", nullptr);
            e->enumStatus("leftContact", nullptr);
            e->enumEvent("rightContact", nullptr);
            e->enumEvent("leftContact", nullptr);
            e->enumEvent("rightContactOff", nullptr);
            e->enumEvent("leftContactOff", nullptr);
            e->enumEvent("endSpline", nullptr);
            e->enumStatus("prowCollision", nullptr);
            e->enumStatus("frontCollision", nullptr);
            e->enumAutoFProp3("pressureDecrease", PRESSURE_DECREASE, 0.05f);
            e->enumMsg("stopEngine", nullptr);
        }
        return eBasePhysics::handler(self, msg);
    }
    auto* w = dynamic_cast<eWhalePhysics*>(self);
    if (!w)
        return eBasePhysics::handler(self, msg);
    const eString& name = msg->name;
    if (name == "otherMotorBoatCollision") {
        eObject* sender = msg->sender;
        if (sender && sender->instanceOf(&Actor::_TypeInfo) && w->owner) {
            w->_impulseTime = w->maxImpulseTime;
            // Points from the other boat to this one: with this one at (30, 40, 0) and the other
            // at the origin, the length is 50 and the direction (0.6, 0.8, 0). Two boats at the
            // same spot give a zero vector instead of a division by 0.
            const ePoint3 d = w->owner->world.position - static_cast<Actor*>(sender)->world.position;
            const float len = d.length();
            w->_impulseDir = len > 0.0f ? d / len : ePoint3(0.0f, 0.0f, 0.0f);
        }
        return 1;
    }
    if (name == "clearJumper") {
        // The manager's own _jumper is left alone, so the ramp can still get its
        // "activateCollision" from collisionResponse().
        w->_jumper = nullptr;
        return 1;
    }
    if (name == "stopEngine") {
        std::printf("stopEnginestopEngine stopEngine stopEngine stopEngine stopEngine stopEngine\n");
        // Stays 0 until restart(); the direct call below silences the sound at once, without
        // waiting for driveEngine().
        w->_engineGain = 0.0f;
        if (eSound* engine = w->_engineSound)
            engine->setGlobalVolume(0.0f);
        return 1;
    }
    if (name == "decreaseVelocity") {
        // A loss of 30 at speed 60 with minSpeed 40 gives 40, not 30. A negative amount speeds the
        // boat up, as far as _maxSpeed.
        float v = w->_currMaxSpeed - floatParam(msg);
        if (v < w->minSpeed)
            v = w->minSpeed;
        else if (v > w->_maxSpeed)
            v = w->_maxSpeed;
        w->_currMaxSpeed = v;
        w->_pressure = 0.0f;
        return 1;
    }
    if (name == "increasePressure") {
        w->_pressure = clampf(w->_pressure + floatParam(msg), 0.0f, 1.0f);
        return 1;
    }
    return eBasePhysics::handler(self, msg);
}
