/*
 * Moves the walking hero each step, either by the classic motion, driven by the animation's own
 * displacement or a set velocity, or by the trial motion, which smooths the stick and turns body
 * and movement separately. The pad response picks between them, and a navigation target forces the
 * classic one. Properties, status queries and messages let scripts tune and steer both, and
 * divisors are checked on entering a state because the motion divides by them. A second, simpler
 * gadget flies its actor about with the two sticks and turns it on messages. Forward is -y
 * throughout the walking code.
 */
#include "game/hero/walking.h"

#include "collision/ShapeNodes.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "gadgets/gotoNavi.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eWalkingPhysics, 0x2df02, ePhysics, &eWalkingPhysics::handler)
E_REGISTER_CLASS(SimpleWalk, 0x3acededf, Gadget, &SimpleWalk::handler)

float roll_slopeLimit = std::sin(60.0f * 3.14159265f / 180.0f);

using W = eWalkingPhysics;

// Ties the property ids to the members that hold them. The handler publishes the same ids with
// their names and defaults, so a new property needs an entry in both places.
static GadgetMembers walkingMembers(
    &eWalkingPhysics::_TypeInfo,
    {gadgetMember<&W::useDummy>(W::USE_DUMMY),
     gadgetMember<&W::useAnalog>(W::USE_ANALOG),
     gadgetMember<&W::doNotMove>(W::DO_NOT_MOVE),
     gadgetMember<&W::usePadRotation>(W::USE_PAD_ROTATION),
     gadgetMember<&W::toFullSpeedTime>(W::TO_FULL_SPEED_TIME),
     gadgetMember<&W::scaleAnimation>(W::SCALE_ANIMATION),
     gadgetMember<&W::moveInStandbyWorkaround>(W::MOVE_IN_STANDBY_WORKAROUND),
     gadgetMember<&W::velocity>(W::VELOCITY),
     gadgetMember<&W::speedOnButton>(W::SPEED_ON_BUTTON),
     gadgetMember<&W::pressureDump>(W::PRESSURE_DUMP),
     gadgetMember<&W::minPressureValue>(W::MIN_PRESSURE_VALUE),
     gadgetMember<&W::standV>(W::STAND_V),
     gadgetMember<&W::verySlowV>(W::VERY_SLOW_V),
     gadgetMember<&W::slowV>(W::SLOW_V),
     gadgetMember<&W::fastV>(W::FAST_V),
     gadgetMember<&W::scaleDelta>(W::SCALE_DELTA),
     gadgetMember<&W::maxRateInterpTime>(W::MAX_RATE_INTERP_TIME),
     gadgetMember<&W::enableAnimRateScaling>(W::ENABLE_ANIM_RATE_SCALING),
     gadgetMember<&W::enableFloating>(W::ENABLE_FLOATING),
     gadgetMember<&W::trialResponse>(W::TRIAL_RESPONSE),
     gadgetMember<&W::slowModeStickRange>(W::SLOW_MODE_STICK_RANGE),
     gadgetMember<&W::minSlowVelocity>(W::MIN_SLOW_VELOCITY),
     gadgetMember<&W::maxSlowVelocity>(W::MAX_SLOW_VELOCITY),
     gadgetMember<&W::minFastVelocity>(W::MIN_FAST_VELOCITY),
     gadgetMember<&W::maxFastVelocity>(W::MAX_FAST_VELOCITY),
     gadgetMember<&W::minSlowRate>(W::MIN_SLOW_RATE),
     gadgetMember<&W::maxSlowRate>(W::MAX_SLOW_RATE),
     gadgetMember<&W::minFastRate>(W::MIN_FAST_RATE),
     gadgetMember<&W::maxFastRate>(W::MAX_FAST_RATE),
     gadgetMember<&W::currVelocityRange>(W::CURR_VELOCITY_RANGE),
     gadgetMember<&W::dActorYawVelocity>(W::D_ACTOR_YAW_VELOCITY),
     gadgetMember<&W::actorYawMaxVelocity>(W::ACTOR_YAW_MAX_VELOCITY),
     gadgetMember<&W::dMaxVelocity>(W::D_MAX_VELOCITY),
     gadgetMember<&W::targetModeNotifyAngle>(W::TARGET_MODE_NOTIFY_ANGLE),
     gadgetMember<&W::easeMaxTime>(W::EASE_MAX_TIME),
     gadgetMember<&W::easeFrom>(W::EASE_FROM),
     gadgetMember<&W::dActorYawVelocityTM>(W::D_ACTOR_YAW_VELOCITY_TM),
     gadgetMember<&W::actorYawMaxVelocityTM>(W::ACTOR_YAW_MAX_VELOCITY_TM)});

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
const ePoint3 kZero(0.0f, 0.0f, 0.0f);
// A step this short moves nothing and tells no velocity.
constexpr float kStillStep = 1e-6f;
// Where the script values the motion divides by are held.
constexpr float kLeastRateInterpTime = 0.001f;
// The fast band of the trial motion divides by 1 minus this range, so at least about 0.001 has to
// remain.
constexpr float kMostSlowModeStickRange = 0.999f;
constexpr float kLeastNominalSpeed = 0.001f;

float sceneStep()
{
    // Without a scene the step is 0, which padResponse treats as a paused animation.
    eScene* scene = eScene::current();
    return scene ? scene->getAnimate()->lastStep : 0.0f;
}

float clampTo(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Into [-180, 180] for differences of yaws within a turn of each other.
float wrapDegrees(float a)
{
    // One turn is added or taken at most, so the argument has to lie within 540 degrees of 0: 350
    // becomes -10, but 700 would only become 340.
    if (a < -180.0f)
        a += 360.0f;
    if (a > 180.0f)
        a -= 360.0f;
    return a;
}

// The float parameter of a script message, when it has one.
bool floatParam(eMsg* msg, float& value)
{
    // On false the caller's value is left untouched.
    eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    if (!p || !p->instanceOf(&eFloat::_TypeInfo))
        return false;
    value = static_cast<eFloat*>(p)->value;
    return true;
}

} // namespace

eWalkingPhysics::eWalkingPhysics() = default;
eWalkingPhysics::~eWalkingPhysics() = default;

float eWalkingPhysics::yawDegreesOf(const eQuat& rotation)
{
    // The yaw is measured on the turned +y axis: an axis ending on +y gives 0, one ending on +x
    // gives 90. computeStickYaw uses the same measure, so the two can be subtracted.
    const ePoint3 v = rotation * ePoint3(0.0f, 1.0f, 0.0f);
    return std::atan2(v.x, v.y) * kDegreesPerRadian;
}

// ---- lifecycle

void eWalkingPhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    _speed = 0.0f;
    _animRateFactor = 1.0f;
    _padRotationEnabled = true;
    // Stays null when the actor has no such gadget; naviTarget then reports no target.
    _navi = static_cast<eGotoNavi*>(actor->findGadget(&eGotoNavi::_TypeInfo));
    _rateTimer = 0.0f;
    _lastVelocity = kZero;
}

void eWalkingPhysics::enter(State* state)
{
    // The check comes after the base's enter so that it also covers values set there.
    ePhysics::enter(state);
    checkDivisors();
}

void eWalkingPhysics::checkDivisors()
{
    const char* actor = owner ? *owner->getName() : "";
    // Written as a negated comparison so that a NaN is replaced too; the same holds for the stick
    // range below.
    if (!(maxRateInterpTime > 0.0f)) {
        warningf("eWalkingPhysics in actor '%s': maxRateInterpTime %g is not above 0; %g is used", actor,
                 double(maxRateInterpTime), double(kLeastRateInterpTime));
        maxRateInterpTime = kLeastRateInterpTime;
    }
    if (!(slowModeStickRange < 1.0f)) {
        warningf("eWalkingPhysics in actor '%s': slowModeStickRange %g is not below 1; %g is used", actor,
                 double(slowModeStickRange), double(kMostSlowModeStickRange));
        slowModeStickRange = kMostSlowModeStickRange;
    }
    // The scaled animation rate divides by the class's nominal speed.
    for (float* v : {&verySlowV, &fastV}) {
        // Only an exact 0 is replaced. slowV needs no check, as it is never the divisor of the
        // rate.
        if (*v == 0.0f) {
            warningf("eWalkingPhysics in actor '%s': %s 0 cannot scale the animation; %g is used", actor,
                     v == &verySlowV ? "verySlowV" : "fastV", double(kLeastNominalSpeed));
            *v = kLeastNominalSpeed;
        }
    }
}

void eWalkingPhysics::restart()
{
    eBasePhysics::restart();
    _padRotationEnabled = true;
    _pressure = minPressureValue;
    _rateTimer = 0.0f;
    _lastVelocity = kZero;
    // Both yaws start from the present heading; otherwise the trial motion would first turn the
    // actor from a stale one.
    _actorYaw = _moveYaw = owner ? yawDegreesOf(owner->local.rotation) : 0.0f;
    _yawVelocity = 0.0f;
    _targetMode = false;
    for (ePoint3& h : _stickHistory)
        h = kZero;
    _currentVelocity = 0.0f;
    _updateRotation = false;
    _easeTimer = 0.0f;
    _needDispatch = false;
    // True here but false in enterWalk, so only a walk begun there gets the shortened easing of
    // its first sharp turn.
    _firstTurnDone = true;
}

void eWalkingPhysics::enterWalk()
{
    _targetMode = false;
    _sharpTurn = false;
    _yawVelocity = 0.0f;
    const ePoint3 v = history ? history->velocity : kZero;
    // The horizontal speed of the previous mode is carried into the trial motion: a velocity of
    // (3, 4, 9) starts the walk at 5.
    _currentVelocity = std::sqrt(v.x * v.x + v.y * v.y);
    for (ePoint3& h : _stickHistory)
        h = kZero;
    _actorYaw = _moveYaw = owner ? yawDegreesOf(owner->local.rotation) : 0.0f;
    // Stays set until the script answers with "setDispatched"; meanwhile the status "needDispatch"
    // gives 1.
    _needDispatch = true;
    _firstTurnDone = false;
}

// ---- script interface

int eWalkingPhysics::getStatus(const eString& name, eObject* argument)
{
    if (name == "motionVerySlow")
        return _motion == MOTION_VERY_SLOW;
    if (name == "motionSlow")
        return _motion == MOTION_SLOW;
    if (name == "motionFast")
        return _motion == MOTION_FAST;
    if (name == "motionStand")
        return _motion == MOTION_STAND;
    if (name == "velocityRangeStand")
        return _velocityRange == 0;
    if (name == "velocityRangeSlow")
        return _velocityRange == 1;
    if (name == "velocityRangeFast")
        return _velocityRange == 2;
    if (name == "needDispatch")
        return _needDispatch;
    // Asks whether the stick now points far enough from the movement for a sharp turn. With a
    // movement yaw of 170 and a stick yaw of -170 the wrapped difference is 20, so the default of
    // 45 is not reached.
    if (name == "checkIfTargetingMode") {
        if (!pad || !pad->isOutSideDeadZone())
            return 0;
        // Passing false keeps the stick out of the history, so a query does not count as another
        // sample. It still refreshes _sharpTurn, which the next line reads, and can reset the yaw
        // velocity.
        _stickYaw = computeStickYaw(pad->getLeftStick(), false);
        return _sharpTurn && std::fabs(wrapDegrees(_stickYaw - _moveYaw)) > targetModeNotifyAngle;
    }
    return ePhysics::getStatus(name, argument);
}

int eWalkingPhysics::handler(eObject* self, eMsg* msg)
{
    // The names and ids are offered here, then the base handler is given the same message. This
    // needs no walking object, so it comes before the cast.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoBProp3("useDummy", USE_DUMMY, true);
            e->enumAutoBProp3("useAnalog", USE_ANALOG, true);
            e->enumAutoBProp3("doNotMove", DO_NOT_MOVE, false);
            e->enumAutoBProp3("usePadRotation", USE_PAD_ROTATION, false);
            e->enumAutoFProp3("toFullSpeedTime", TO_FULL_SPEED_TIME, 0.2f);
            e->enumAutoBProp3("scaleAnimation", SCALE_ANIMATION, false);
            // The negative default selects the animation's own displacement; a value of 0 or more
            // replaces it with a fixed forward speed.
            e->enumAutoFProp3("moveInStandbyWorkaround", MOVE_IN_STANDBY_WORKAROUND, -1.0f);
            e->enumAutoFProp3("velocity", VELOCITY, 15.0f);
            for (const char* s : {"motionVerySlow", "motionSlow", "motionFast", "motionStand", "velocityRangeStand",
                                  "velocityRangeSlow", "velocityRangeFast", "needDispatch"})
                e->enumStatus(s, nullptr);
            e->enumMsg("enablePadRotation", nullptr);
            e->enumMsg("disablePadRotation", nullptr);
            e->enumAutoBProp3("speedOnButton", SPEED_ON_BUTTON, false);
            e->enumAutoFProp3("pressureDump", PRESSURE_DUMP, 0.1f);
            e->enumAutoFProp3("minPressureValue", MIN_PRESSURE_VALUE, 0.0f);
            e->enumMsg("increasePressure", &eFloat::_TypeInfo);
            e->enumAutoFProp3("standV", STAND_V, 0.0f);
            e->enumAutoFProp3("verySlowV", VERY_SLOW_V, 2.815f);
            e->enumAutoFProp3("slowV", SLOW_V, 6.95f);
            e->enumAutoFProp3("fastV", FAST_V, 17.0f);
            e->enumAutoBProp3("scaleDelta", SCALE_DELTA, false);
            e->enumAutoFProp3("maxRateInterpTime", MAX_RATE_INTERP_TIME, 15.0f);
            e->enumAutoBProp3("enableAnimRateScaling", ENABLE_ANIM_RATE_SCALING, false);
            e->enumAutoBProp3("enableFloating", ENABLE_FLOATING, false);
            e->enumAutoBProp3("trialResponse", TRIAL_RESPONSE, false);
            e->enumAutoFProp3("slowModeStickRange", SLOW_MODE_STICK_RANGE, 0.95f);
            e->enumAutoFProp3("minSlowVelocity", MIN_SLOW_VELOCITY, 0.0f);
            e->enumAutoFProp3("maxSlowVelocity", MAX_SLOW_VELOCITY, 50.0f);
            e->enumAutoFProp3("minFastVelocity", MIN_FAST_VELOCITY, 50.0f);
            e->enumAutoFProp3("maxFastVelocity", MAX_FAST_VELOCITY, 100.0f);
            e->enumAutoFProp3("minSlowRate", MIN_SLOW_RATE, 0.2f);
            e->enumAutoFProp3("maxSlowRate", MAX_SLOW_RATE, 1.2f);
            e->enumAutoFProp3("minFastRate", MIN_FAST_RATE, 0.8f);
            e->enumAutoFProp3("maxFastRate", MAX_FAST_RATE, 1.0f);
            e->enumAutoIProp3("currVelocityRange", CURR_VELOCITY_RANGE, 0);
            // currVelocityRange is set from outside with these values; trialPadResponse tests it
            // for 2.
            e->enumIConst("MOTION_SLOW", 1);
            e->enumIConst("MOTION_FAST", 2);
            e->enumAutoFProp3("dActorYawVelocity", D_ACTOR_YAW_VELOCITY, 0.05f);
            e->enumAutoFProp3("actorYawMaxVelocity", ACTOR_YAW_MAX_VELOCITY, 0.5f);
            e->enumAutoFProp3("dMaxVelocity", D_MAX_VELOCITY, 0.2f);
            e->enumAutoFProp3("targetModeNotifyAngle", TARGET_MODE_NOTIFY_ANGLE, 45.0f);
            e->enumAutoFProp3("easeMaxTime", EASE_MAX_TIME, 100.0f);
            e->enumAutoFProp3("easeFrom", EASE_FROM, 0.7f);
            e->enumAutoFProp3("dActorYawVelocityTM", D_ACTOR_YAW_VELOCITY_TM, 3.0f);
            e->enumAutoFProp3("actorYawMaxVelocityTM", ACTOR_YAW_MAX_VELOCITY_TM, 25.0f);
            e->enumMsg("enterWalk", nullptr);
            e->enumMsg("updateRotation", nullptr);
            e->enumMsg("setDispatched", nullptr);
            e->enumStatus("checkIfTargetingMode", nullptr);
        }
        return eBasePhysics::handler(self, msg);
    }
    auto* walk = dynamic_cast<eWalkingPhysics*>(self);
    if (!walk)
        return eBasePhysics::handler(self, msg);
    const eString& name = msg->name;
    // Coming back from this view restarts the walk as "enterWalk" does, but returns -1 instead of
    // 1.
    if (name == "endSubjectiveView") {
        walk->enterWalk();
        return -1;
    }
    if (name == "setDispatched") {
        walk->_needDispatch = false;
        return 1;
    }
    if (name == "updateRotation") {
        walk->_updateRotation = true;
        return 1;
    }
    if (name == "enterWalk") {
        walk->enterWalk();
        return 1;
    }
    if (name == "increasePressure") {
        float v;
        // The amount is per unit of time: 0.2 with a step of 2 lifts a pressure of 0.5 to 0.9. A
        // message without a float changes nothing and still returns 1.
        if (floatParam(msg, v))
            walk->_pressure = clampTo(walk->_pressure + v * walk->frameStep, walk->minPressureValue, 1.0f);
        return 1;
    }
    if (name == "enablePadRotation") {
        walk->_padRotationEnabled = true;
        return 1;
    }
    if (name == "disablePadRotation") {
        walk->_padRotationEnabled = false;
        return 1;
    }
    if (name == "quickLoadNotification") {
        walk->enterWalk();
        return -1;
    }
    return eBasePhysics::handler(self, msg);
}

// ---- the classic motion

bool eWalkingPhysics::naviTarget(ePoint3& at) const
{
    // Leaves the output untouched when there is no gadget or no target.
    eGotoNavi* navi = _navi;
    eTransform* target = navi ? navi->getTarget() : nullptr;
    if (!target)
        return false;
    at = target->world.position;
    return true;
}

float eWalkingPhysics::slopeFactor() const
{
    // Only a value from 0 to 1, and only with slopeAgainst set, slows the walk; everything else
    // gives the full step. So 0.4 against the slope leaves 40% of the move.
    float s = history->getSlopeGroundTime();
    if (s > 1.0f || s < 0.0f)
        s = 1.0f;
    if (!history->slopeAgainst)
        s = 1.0f;
    return s;
}

ePoint3 eWalkingPhysics::padResponse()
{
    const float dt = frameStep;
    const float st = sceneStep();
    ePoint3 target;
    bool naviActive = naviTarget(target);
    // A paused animation (a step of 0) or a rate factor of 0 left by
    // "setAnimRate" 0 moves nothing and has no velocity of its own: the last
    // one stays for the modes that follow. The factor takes up the base rate
    // again, so that the walk goes on once the rate is back.
    const bool rateDivides = useDummy && !speedOnButton && !(trialResponse && !naviActive);
    // The negated comparisons also stop on a NaN. Past this point dt and st can be divided by, and
    // so can the rate factor in the branch that uses it.
    if (!(dt > kStillStep) || !(st > kStillStep) || (rateDivides && !(_animRateFactor > kStillStep))) {
        if (rateDivides && !(_animRateFactor > kStillStep))
            _animRateFactor = animRate;
        targetSRP.position = startSRP.position;
        targetSRP.rotation = startSRP.rotation;
        return kZero;
    }
    // Handed over only after the still-step test, because the trial motion divides by the scene
    // step. A navigation target keeps the classic motion, which alone knows how to walk to it.
    if (trialResponse && !naviActive)
        return trialPadResponse();

    // The pressure drains at each moving step, so "increasePressure" has to keep coming to hold
    // the speed up.
    _pressure = clampTo(_pressure - pressureDump * dt, minPressureValue, 1.0f);

    float len = pad->getLeftLength();
    ePoint3 stick = pad->getLeftStick();
    const bool outside = pad->isOutSideDeadZone();
    ePoint3 pos = startSRP.position;
    eQuat rot = startSRP.rotation;

    eQuat naviRot = rot;
    if (naviActive) {
        const float dx = target.x - pos.x;
        const float dy = target.y - pos.y;
        // Half a turn is added because forward is -y: a target straight along +y gives atan2 0 and
        // needs a rotation of π.
        const eQuat q = yawRotation(3.1415927f + std::atan2(dx, dy));
        eQuat far;
        // Beyond 450 units the actor turns only 40% of the way per step; nearer, it faces the
        // target at once so that it does not circle it.
        far.slerp(startSRP.rotation, q, 0.4f);
        const ePoint3 d(dx, dy, 0.0f);
        const float dist = d.length();
        const ePoint3 dir = dist != 0.0f ? d / dist : d;
        // A far target is always run to, whatever isRun says. The stick is replaced by the
        // direction to the target, so the code below needs no second way of moving.
        if (dist > 450.0f) {
            stick = dir;
            len = 1.0f;
            _velocityRange = 2;
            naviRot = far;
        } else if (dist > 10.0f * dt) {
            stick = dir;
            naviRot = q;
            if (_navi->isRun()) {
                _velocityRange = 2;
                len = 1.0f;
            } else {
                _velocityRange = 1;
                // Slows down on approach: 450 units give 1, 112.5 give 0.5, and from 72 down it
                // stays at 0.4 so that the target is still reached.
                len = clampTo(std::sqrt(dist / 450.0f), 0.4f, 1.0f);
            }
        } else {
            // The arrival distance is 10 times the step, so it grows with long steps. The rest of
            // this step follows the pad again, as stick and len were not replaced.
            _navi->notifyTargetReached();
            naviActive = false;
        }
    }

    ePoint3 delta;
    float prevRate = 1.0f;
    if (useDummy) {
        // With the button mode the pressure is the speed. Otherwise the speed climbs by
        // toFullSpeedTime per unit of time, at a factor of 1, up to the stick's length: from 0.5
        // with a step of 1 and 0.2 it reaches 0.7, or 0.6 if the stick is only pushed that far.
        // Releasing the stick drops it to 0 at once.
        if (speedOnButton)
            _speed = _pressure;
        else if (outside || naviActive)
            _speed = clampTo(_speed + toFullSpeedTime * dt / _animRateFactor, pad->getDeadZone(), len);
        else
            _speed = 0.0f;
        float t = useAnalog ? _speed : 1.0f;
        if (!speedOnButton) {
            // Kept before it is overwritten: the fixed-speed move and the velocity at the end need
            // the factor this step began with, not the one chosen for the next.
            prevRate = _animRateFactor;
            float lo = 0.0f, hi = 0.0f;
            // The stick's length picks the motion class, while t is the ramped speed rescaled to
            // that class: 0.2 to 0.65 becomes 0 to 1 for very slow, 0.2 to 1 becomes 0 to 1 for
            // fast.
            if (len <= 0.2f) {
                _motion = MOTION_STAND;
            } else if (len <= 0.65f) {
                _motion = MOTION_VERY_SLOW;
                t = (t - 0.2f) / 0.45f;
                hi = verySlowV;
                lo = 1.0f;
            } else {
                _motion = MOTION_FAST;
                t = (t - 0.2f) / 0.8f;
                hi = fastV;
                lo = slowV;
            }
            // The rate is the wanted speed over the class's nominal one. With the defaults a fast
            // t of 0.5 gives (6.95 + 0.5 * 10.05) / 17, about 0.70. Standing is tested first
            // because hi is still 0 there.
            _animRateFactor = _motion == MOTION_STAND || !scaleAnimation ? animRate : (lo + t * (hi - lo)) / hi;
            _rateTimer += st;
            float rateScale = 1.0f;
            // Builds the rate up while the stick is held: with a time of 15, a timer of 3 is
            // lifted to 0.3 and 7.5 gives 0.5. Releasing the stick starts it over.
            if (outside && enableAnimRateScaling)
                rateScale = clampTo(_rateTimer / maxRateInterpTime, 0.3f, 1.0f);
            else
                _rateTimer = 0.0f;
            // rateScale goes only to the actor; _animRateFactor stays without it, and so do the
            // divisions that use it.
            owner->setRate(rateScale * _animRateFactor, 0.0f);
        }
        if (moveInStandbyWorkaround < 0.0f) {
            const float f = speedOnButton ? t : (scaleDelta ? _speed : 1.0f);
            delta = ctrlDelta.position * ctrlDelta.scale * startSRP.scale * f;
            if (enableFloating) {
                const float length = delta.length();
                const float floor = _lastVelocity.length();
                // Keeps a slow patch of the animation from braking the walk: a displacement of 2
                // in a step of 1 after a speed of 5 is stretched to 5. A displacement of 0 has no
                // direction to stretch and stays.
                if (length / st < floor && length != 0.0f)
                    delta = delta / length * (floor * st);
            }
        } else {
            delta = ePoint3(
                0.0f, -moveInStandbyWorkaround * dt * ctrlDelta.scale * t * startSRP.scale / prevRate, 0.0f);
        }
    } else {
        delta = ePoint3(0.0f, -velocity * dt * len, 0.0f);
        prevRate = 1.0f;
    }

    const float s = slopeFactor();
    if (speedOnButton || (useAnalog && (outside || useDummy || naviActive))) {
        // A navigation target decides the facing first, then the pad unless its rotation is
        // disabled, and otherwise the actor keeps the one it had.
        rot = naviActive ? naviRot : (_padRotationEnabled ? pad->getInterpolatedRotation() : startSRP.rotation);
        if (outside || speedOnButton || naviActive) {
            // The steeper the ground, the shorter the step: on a 60 degree slope the normal's z is
            // 0.5, so a displacement of 10 moves 5.
            const float k = std::fabs(query.getGroundNormal().z);
            const float L = delta.length();
            const ePoint3 u = L != 0.0f ? delta / L : kZero;
            // With doNotMove the move follows the stick's own orientation while the body still
            // takes rot, so the two may differ.
            const eQuat R = doNotMove ? pad->getOrientation(stick) : rot;
            pos = pos + (R * u) * (s * L * k);
        }
    } else if (!useAnalog) {
        if (usePadRotation && _padRotationEnabled)
            rot = pad->getInterpolatedRotation();
        // A one-time request from the "updateRotation" message. It is used up even when the stick
        // is at rest, so it cannot turn the actor later.
        if (_updateRotation) {
            if (outside)
                rot = pad->getOrientation(pad->getLeftStick());
            _updateRotation = false;
        }
        // In this branch the displacement is applied as it is, without the slope factor, the
        // ground normal or a test of the stick.
        pos = pos + rot * delta;
    }

    targetSRP.rotation = rot;
    targetSRP.position = pos;
    const ePoint3 moved = pos - startSRP.position;
    // Two velocities are kept: the history's, corrected by the old rate factor for the modes that
    // follow, and the one per scene step, which the floating branch compares with next time.
    history->velocity = moved * prevRate / dt;
    _lastVelocity = moved / st;
    return moved;
}

// ---- the trial motion

float eWalkingPhysics::computeStickYaw(ePoint3 stick, bool push)
{
    // The six weights add up to 1. The first is for the present stick, the others for the five
    // samples before it, newest first; entry 0 of the history is not read.
    float weights[6] = {0.3f, 0.2f, 0.15f, 0.15f, 0.1f, 0.1f};
    const ePoint3 h = _stickHistory[1].normalize();
    const float dot = h * stick;
    // A stick more than 90 degrees off the last sample is a change of mind, not jitter: averaging
    // it with the old samples would point somewhere in between, so only the new stick counts.
    if (dot < 0.0f) {
        _yawVelocity = 0.0f;
        weights[0] = 1.0f;
        for (int i = 1; i < 6; i++)
            weights[i] = 0.0f;
    }
    // Held to the cosine's range: a rounding step past it is no angle at all.
    _sharpTurn = std::acos(clampTo(dot, -1.0f, 1.0f)) * kDegreesPerRadian > targetModeNotifyAngle ||
                 _stickHistory[1].length() < 0.001f;
    ePoint3 sum = stick * weights[0];
    for (int i = 1; i < 6; i++)
        sum = sum + _stickHistory[i] * weights[i];
    if (push) {
        // Runs from the oldest entry down so that no sample is overwritten before it has been
        // moved on.
        for (int i = 5; i > 1; i--)
            _stickHistory[i] = _stickHistory[i - 1];
        _stickHistory[1] = stick;
    }
    // The weighted sum needs no normalizing here, since only its direction is turned into an
    // orientation.
    eQuat q = pad->getOrientation(sum);
    q.unify();
    const ePoint3 v = q * ePoint3(0.0f, -1.0f, 0.0f);
    return std::atan2(-v.x, -v.y) * kDegreesPerRadian;
}

void eWalkingPhysics::computeRotation(eQuat& actorRot, eQuat& moveRot)
{
    // With the stick at rest the samples are forgotten, so the next push is not averaged with an
    // old direction. The body keeps its rotation and the movement is lined up with it again.
    if (!pad->isOutSideDeadZone()) {
        for (ePoint3& h : _stickHistory)
            h = kZero;
        actorRot = moveRot = startSRP.rotation;
        _moveYaw = _actorYaw;
        _targetMode = false;
        _yawVelocity = 0.0f;
        return;
    }
    const float st = sceneStep();
    // fmod keeps the sign, so the actor's yaw ends within 360 degrees of 0. The stick's yaw is
    // within 180, so their difference stays inside what wrapDegrees can bring back.
    _actorYaw = std::fmod(_actorYaw, 360.0f);
    _moveYaw = std::fmod(_moveYaw, 360.0f);
    _stickYaw = std::fmod(computeStickYaw(pad->getLeftStick(), true), 360.0f);

    // The turning speed builds up from 0 to a ceiling. With the defaults it gains 0.05 per unit of
    // time up to 0.5 normally, but 3 per unit up to 25 in target mode, where the body has to catch
    // up with the movement.
    if (_targetMode)
        _yawVelocity = clampTo(_yawVelocity + dActorYawVelocityTM * st, 0.0f, actorYawMaxVelocityTM);
    else
        _yawVelocity = clampTo(_yawVelocity + dActorYawVelocity * st, 0.0f, actorYawMaxVelocity);
    float diff = _stickYaw - _actorYaw;
    if (std::fabs(diff) < 1.0f)
        _yawVelocity = 0.0f;
    // Wrapping takes the shorter way round: from 170 to -170 the turn is +20, not -340. The limit
    // then makes it at most the turning speed.
    diff = clampTo(wrapDegrees(diff), -_yawVelocity, _yawVelocity);
    _actorYaw += diff * st;
    actorRot = padYawRotation(_actorYaw);

    if (!_targetMode) {
        const float m = wrapDegrees(_stickYaw - _moveYaw);
        // A sharp turn lets the movement jump to the stick's direction with its speed back at 0,
        // and the body follows at the faster target mode rates. Gentler turns move the actor
        // wherever the body points.
        if (_sharpTurn && std::fabs(m) > targetModeNotifyAngle) {
            _currentVelocity = 0.0f;
            _targetMode = true;
            _yawVelocity = 0.0f;
            _easeTimer = 0.0f;
            _moveYaw = _stickYaw;
        } else {
            _moveYaw = _actorYaw;
        }
    } else {
        _moveYaw = _stickYaw;
        // Target mode lasts until body and movement agree to a tenth of a degree; until then the
        // movement follows the stick directly.
        if (std::fabs(wrapDegrees(_actorYaw - _moveYaw)) < 0.1f) {
            _firstTurnDone = true;
            _targetMode = false;
            _yawVelocity = 0.0f;
        }
    }
    moveRot = padYawRotation(_moveYaw);
}

ePoint3 eWalkingPhysics::trialPadResponse()
{
    eQuat actorRot = startSRP.rotation;
    eQuat moveRot = startSRP.rotation;
    computeRotation(actorRot, moveRot);
    // If the first step led to no sharp turn there is no first turn to shorten, so the flag is
    // settled here.
    if (!_firstTurnDone && !_targetMode)
        _firstTurnDone = true;
    const float st = sceneStep();
    float scale = applyDeadZone(pad->getLeftLength(), pad->getDeadZone());
    const bool outside = pad->isOutSideDeadZone();
    float distance, rate;
    float targetVelocity = 0.0f;
    if (!outside) {
        _currentVelocity = 0.0f;
        distance = 0.0f;
        rate = animRate;
        _velocityRange = 0;
        _easeTimer = 0.0f;
        _yawVelocity = 0.0f;
    } else {
        // With the fast range reported the border drops by 5%, with the defaults from 0.95 to
        // 0.9025, so a stick trembling near it does not flip between the ranges.
        float split = slowModeStickRange;
        if (currVelocityRange == 2)
            split *= 0.95f;
        float e = 1.0f;
        const bool easing = _targetMode && easeMaxTime > 0.0f;
        if (easing) {
            _easeTimer += st;
            // During a sharp turn the easing factor scales both the stick and the distance. The
            // first turn after enterWalk takes half the time, 50 instead of 100 with the defaults.
            float T = easeMaxTime;
            if (!_firstTurnDone)
                T *= 0.5f;
            e = ease(clampTo(_easeTimer / T, 0.0f, 1.0f), easeFrom, 0.0f);
            scale *= e;
        }
        float f;
        if (scale < split) {
            _velocityRange = 1;
            // A stick of 0.475 with a range of 0.95 gives f 0.5, so with the defaults a velocity
            // of 25 and a rate of 0.7.
            f = scale / slowModeStickRange;
            targetVelocity = minSlowVelocity + f * (maxSlowVelocity - minSlowVelocity);
            rate = minSlowRate + f * (maxSlowRate - minSlowRate);
        } else {
            _velocityRange = 2;
            // A stick of 0.975 gives f 0.5, velocity 75 and rate 0.9 with the defaults. Between
            // the lowered border and the full range f would be negative and is held at 0, the
            // lowest fast speed.
            f = (scale - slowModeStickRange) / (1.0f - slowModeStickRange);
            if (f < 0.0f)
                f = 0.0f;
            targetVelocity = minFastVelocity + f * (maxFastVelocity - minFastVelocity);
            rate = minFastRate + f * (maxFastRate - minFastRate);
        }
        // The speed changes by at most this much either way and stops exactly at the target. At
        // the default 0.2 it takes 250 units of time to get from 0 to 50.
        const float most = dMaxVelocity * st;
        if (_currentVelocity < targetVelocity)
            _currentVelocity = std::fmin(_currentVelocity + most, targetVelocity);
        else
            _currentVelocity = std::fmax(_currentVelocity - most, targetVelocity);
        distance = _currentVelocity * st;
        if (easing)
            distance *= e;
    }
    const float s = slopeFactor();
    const float k = std::fabs(query.getGroundNormal().z);
    // Unlike the classic motion, this one sets the rate straight from the stick's bands and leaves
    // _animRateFactor alone.
    owner->setRate(rate, 0.0f);
    targetSRP.rotation = actorRot;
    // The move follows the movement yaw while the body took the actor yaw above; they differ only
    // in target mode. Slope and ground normal shorten it as in the classic motion.
    const ePoint3 d = moveRot * ePoint3(0.0f, -(s * k * distance), 0.0f);
    targetSRP.position = startSRP.position + d;
    history->velocity = (targetSRP.position - startSRP.position) / st;

    // Debug output, shown when the key's toggle count leaves 2 on division by 13, such as 2 or 15.
    if (egetKeyToggleCount(92) % 13 == 2) {
        if (outside) {
            userYName = "20.f*velocity/_maxFastVelocity";
            userYData = 20.0f * targetVelocity / maxFastVelocity;
            userRName = "20.f*distance/(dt*_maxFastVelocity)";
            userRData = 20.0f * distance / (frameStep * maxFastVelocity);
            userGName = "20.f*stickScale";
            userGData = 20.0f * scale;
        }
        userBName = "50.f+fabsf(fmodf( _moveYaw, 360.f ))/7.2f";
        // Dividing by 7.2 maps a full turn to 50, so the yaws are plotted from 50 up to 100, above
        // the other curves' scale: 180 degrees lands on 75.
        userBData = 50.0f + std::fabs(std::fmod(_moveYaw, 360.0f)) / 7.2f;
        userPName = "50.f+fabsf(fmodf( _actorYaw,360.f ))/7.2f";
        userPData = 50.0f + std::fabs(std::fmod(_actorYaw, 360.0f)) / 7.2f;
    }
    return d;
}

// ---- SimpleWalk

SimpleWalk::SimpleWalk() = default;
SimpleWalk::~SimpleWalk() = default;

void SimpleWalk::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    _pos = _startPos = actor->world.position;
    _rot = _startRot = actor->world.rotation;
    _pad = static_cast<ePadGadget*>(actor->findGadget(&ePadGadget::_TypeInfo));
    if (!_pad)
        error("no pad");
    _rotSign = 1.0f;
    // Stands in until the first update, so a rotation message arriving earlier turns by one
    // degree.
    _dt = 1.0f;
    if (!actor->getALBox())
        error("no albox");
}

void SimpleWalk::restart()
{
    // Returns to the pose taken in begin; a sign flipped by "invert" stays flipped.
    _pos = _startPos;
    _rot = _startRot;
}

void SimpleWalk::rotateXYZ(const ePoint3& axis)
{
    // A signed 16-bit angle; the quaternion halves it as every yaw does.
    const float units = _rotSign * _dt * 182.04445f;
    // 182.04445 is 65536 / 360, so one message turns by as many degrees as the step is long. fmod
    // keeps the cast to int in range, and the 16-bit casts wrap the angle: 270 degrees is 49152,
    // which becomes -16384, a quarter turn the other way.
    const int angle = int(int16_t(uint16_t(std::isfinite(units) ? int(std::fmod(units, 65536.0f)) : 0)));
    const eQuat q(axis, angle, false);
    // Multiplied from the left, so the turn is about the fixed axes and not the actor's own.
    // Normalizing keeps rounding from building up over many messages.
    _rot = q * _rot;
    _rot.unify();
}

void SimpleWalk::update(eAnimate* animation)
{
    // Without an animation the step is 0: nothing moves, and rotation messages turn by nothing
    // until the next real step.
    _dt = animation ? animation->lastStep : 0.0f;
    ePadGadget* pad = _pad;
    if (pad) {
        // The left stick moves in the plane and the right stick's y changes the height. The
        // position is kept here and written over the actor's local one, so changes made to the
        // actor elsewhere do not last.
        _pos = _pos + pad->getLeftStick() * _dt;
        _pos.z += pad->getRightStick().y * _dt;
    }
    owner->local.position = _pos;
    owner->dirtySphBound();
    owner->local.rotation = _rot;
    owner->dirtySphBound();
    performCollisionCheck();
}

void SimpleWalk::performCollisionCheck()
{
    eNode* cylinder = findNodeByNameStartsWith(owner, "CCylinder01", &eCylNode::_TypeInfo);
    eScene* scene = eScene::current();
    eNode* mesh = scene ? findNodeByNameStartsWith(scene, "+Msh01", &eTriMesh::_TypeInfo) : nullptr;
    if (!cylinder || !mesh) {
        // The scene is written to the log before the error, so that the names it does hold can be
        // compared with the two looked for.
        if (scene)
            scene->dump(logStream(), 0);
        error("no valid nodes...");
    }
    mesh->setNoCollisionFlags(0);
}

int SimpleWalk::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            for (const char* n : {"xRot", "yRot", "zRot", "invert", "setZero"})
                e->enumMsg(n, nullptr);
        return eObject::handler(self, msg);
    }
    auto* walk = dynamic_cast<SimpleWalk*>(self);
    if (!walk)
        return eObject::handler(self, msg);
    const eString& name = msg->name;
    if (name == "xRot") {
        walk->rotateXYZ(ePoint3(1.0f, 0.0f, 0.0f));
        return 1;
    }
    if (name == "yRot") {
        walk->rotateXYZ(ePoint3(0.0f, 1.0f, 0.0f));
        return 1;
    }
    if (name == "zRot") {
        walk->rotateXYZ(ePoint3(0.0f, 0.0f, 1.0f));
        return 1;
    }
    if (name == "invert") {
        // Only later rotation messages turn the other way; the present rotation is untouched.
        walk->_rotSign = -walk->_rotSign;
        return 1;
    }
    if (name == "setZero") {
        walk->_rot = eQuat(0.0f, 0.0f, 0.0f, 1.0f);
        walk->_pos = ePoint3(0.0f, 0.0f, 0.0f);
        // Written to the actor at once instead of at the next update. The start pose is not
        // changed, so restart still goes back to where begin found the actor.
        if (Actor* actor = walk->owner) {
            actor->local.position = walk->_pos;
            actor->dirtySphBound();
            actor->local.rotation = walk->_rot;
            actor->dirtySphBound();
        }
        return 1;
    }
    return eObject::handler(self, msg);
}
