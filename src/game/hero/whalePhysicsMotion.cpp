// The boat's frame step: the stick and its held time, the turning speed, the
// throttle and the speed, the move along the travel direction (with the
// wake, the propeller, the fall and a bump from another boat), and the
// steering that the travel direction follows at a per-frame rate.
#include "effects/emiter.h"
#include "game/hero/behaviour.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "game/hero/whalePhysics.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <cmath>

namespace {

const ePoint3 kZero(0.0f, 0.0f, 0.0f);

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

ePoint3 eWhalePhysics::padResponse()
{
    // Every rate below is per time unit and the velocity divides by the
    // step: a stopped scene (or a NaN step) moves nothing and the last
    // velocity stays.
    const float dt = frameStep = std::fmin(std::fmax(sceneStep(), 0.0f), MAX_STEP);
    targetSRP.position = startSRP.position;
    if (dt == 0.0f)
        return kZero;
    manager();

    _prevLeftX = _leftX;
    _prevLeftY = _leftY;
    const ePoint3 stick = pad->getLeftStick();
    _leftX = stick.x;
    _leftY = stick.y;

    _leftXReleased = false;
    if (_leftX < -0.2f) {
        _turnDir = -1.0f;
        _leftXTime = clampf(_leftXTime - dt, -maxLeftXTime, maxLeftXTime);
    } else if (_leftX > 0.2f) {
        _leftXTime = clampf(_leftXTime + dt, -maxLeftXTime, maxLeftXTime);
        _turnDir = 1.0f;
    } else {
        // Back towards 0, stopping there rather than crossing it.
        const float k = _leftXTime > 0.0f ? -1.0f : 1.0f;
        _leftXReleased = std::fabs(_prevLeftX) < 0.2f;
        const float old = _leftXTime;
        _leftXTime = clampf(old + k * dt, -maxLeftXTime, maxLeftXTime);
        if (_leftXReleased && _leftXTime * old <= 0.0f)
            _leftXTime = 0.0f;
    }

    if (std::fabs(_leftX) > 0.2f)
        _yawVelocity = std::fmin(_yawVelocity + yawVelocityInc * dt, maxYawVelocity);
    else
        _yawVelocity = std::fmax(_yawVelocity - yawVelocityDec * dt, 0.0f);

    float t = useAnalog ? _pressure : 1.0f;
    // Steering alone keeps a little throttle.
    if (t < 0.1f && std::fabs(_leftXTime) > 0.1f)
        t = 0.1f * std::fabs(_leftXTime) / maxLeftXTime;
    const float target = minSpeed + t * (_maxSpeed - minSpeed);
    const float change = clampf(target - _currMaxSpeed, -mdspeed, dspeed);
    _currMaxSpeed = clampf(_currMaxSpeed + change * dt, minSpeed, _maxSpeed);

    // The animation moved the local position; that move becomes the
    // controller delta and the boat starts from where it was.
    Actor* actor = owner;
    const ePoint3 previous = actor->previousWorld.position;
    ctrlDelta.position = actor->local.position - previous;
    actor->local.position = previous;
    actor->dirtySphBound();
    startSRP.position = previous;

    const ePoint3 d = computePosition();
    computeRotation();
    return d;
}

ePoint3 eWhalePhysics::computePosition()
{
    const float dt = frameStep;
    const ePoint3 old = startSRP.position;
    const ePoint3 delta = ctrlDelta.position;
    const ePoint3 step = useDummy ? kZero : _travelRot * ePoint3(0.0f, -_currMaxSpeed * dt, 0.0f);
    ePoint3 p(old.x + step.x + delta.x, old.y + step.y + delta.y, old.z + step.z);

    float r = _currMaxSpeed / _maxSpeed;
    if (useDummy)
        r = std::sqrt(delta.x * delta.x + delta.y * delta.y) / dt / _maxSpeed;
    r = clampf(r, 0.0f, 1.0f);

    eWhaleManager& m = manager();
    for (eParticleEmiter* emitter : {m._emiter01.get(), m._emiter02.get()})
        if (emitter)
            if (eGlobalCtrl* g = emitter->getGlobalCtrl())
                g->setMasterBlend(r);
    if (ePivot* propeller = m._propeller)
        propeller->setRate(5.0f * r, 0.0f);

    const eGravity* gravity = _gravity;
    p.z += gravity->isZero() ? delta.z : gravity->getActDelta();

    // A bump from another boat fades out over maxImpulseTime.
    _impulseTime -= sceneStep();
    if (_impulseTime >= 0.0f)
        p = p + _impulseDir * (25.0f * _impulseTime / maxImpulseTime);

    ePoint3& v = history->velocity;
    v.x = (p.x - old.x) / dt;
    v.y = (p.y - old.y) / dt;
    targetSRP.position = p;
    return p - old;
}

void eWhalePhysics::computeRotation()
{
    const float dt = frameStep;
    const float most = _yawVelocity * dt;
    // The boat keeps turning to the last side while the turning speed runs
    // down.
    const float turn = std::fabs(_leftX) > 0.2f ? _leftX * most : _turnDir * most;
    dirYaw += clampf(turn, -most, most);
    targetSRP.rotation = yawQuat(dirYaw);

    float a = std::fmod(dirYaw, 360.0f);
    float b = std::fmod(_actorRotationYaw, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    if (b < 0.0f)
        b += 360.0f;
    float diff = a - b;
    if (diff < -180.0f)
        diff += 360.0f;
    else if (diff > 180.0f)
        diff -= 360.0f;
    if (std::fabs(diff) >= 45.0f) {
        _actorRotationYaw += diff > 0.0f ? 45.0f : -45.0f;
    } else {
        // Per frame, not per time unit: slower to follow at speed.
        const float q = _currMaxSpeed / _maxSpeed;
        const float step = actorYawStep * (actorRotationYawStep + (1.0f - actorRotationYawStep) * (1.0f - q));
        _actorRotationYaw += clampf(diff, -step, step);
    }
    _travelRot = yawQuat(_actorRotationYaw);
}
