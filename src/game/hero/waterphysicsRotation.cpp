// The swimmer's rotations: the root bone's lean (yaw, pitch and roll offsets
// following the stick's deflection) and the whole actor's yaw and pitch
// (turning at a rate set by how long the stick has been held).
#include "core/Application.h"
#include "core/debugKeys.h"
#include "game/combat/flyingEgg.h"
#include "game/hero/padgadget.h"
#include "game/hero/waterphysics.h"

#include <cmath>

namespace {

const float kDegreesPerRadian = 180.0f / 3.14159265f;
const ePoint3 kAxisX(1.0f, 0.0f, 0.0f);
const ePoint3 kAxisZ(0.0f, 0.0f, 1.0f);
const ePoint3 kAxisMinusY(0.0f, -1.0f, 0.0f);

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// One bone offset moved towards target * limit by at most rate * dt, within
// -lo … hi; a negative rate inverts the stick.
void leanBone(float u, float rate, float lo, float hi, float targetSign, float dt, float& angle, eQuat& rotation,
              const ePoint3& axis)
{
    if (rate < 0.0f) {
        u = -u;
        rate = -rate;
    }
    const float target = targetSign * hi * u;
    const float delta = clampf(target - angle, -rate * dt, rate * dt);
    angle = clampf(angle + delta, lo, hi);
    rotation = eWaterPhysics::axisAngle(axis, angle);
}

// The share of a stick axis beyond the dead zone.
float beyondDeadZone(float v, float deadZone)
{
    const float a = std::fabs(v);
    return a > deadZone ? (a - deadZone) / (1.0f - deadZone) : 0.0f;
}

} // namespace

eQuat eWaterPhysics::axisAngle(const ePoint3& axis, float degrees)
{
    float a = degrees * 182.04444885253906f;
    // An unwrapped yaw far beyond the 32-bit angle (or a NaN) is brought
    // back to a turn first: the same rotation, no undefined conversion.
    if (!(std::fabs(a) < 2.0e9f))
        a = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) * 182.04444885253906f : 0.0f;
    const int k = int(a);
    const float half = float((unsigned(k) >> 1) & 0x7FFFu) * 9.58738019107841e-05f;
    const float s = std::sin(half);
    return eQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

void eWaterPhysics::computePitch()
{
    // Near a water limit the lower bound narrows for this frame only; the
    // property itself is never rewritten, so the limit does not wear away.
    const float lo = _nearWaterTop || _nearWaterBottom ? -maxPitch * _limitFactor : -maxPitch;
    leanBone(_leftY, maxPitchStep, lo, maxPitch, 1.0f, frameStep, _bonePitch, _bonePitchRot, kAxisX);
}

void eWaterPhysics::computeYaw()
{
    leanBone(_leftX, maxYawStep, -maxYaw, maxYaw, -1.0f, frameStep, _boneYaw, _boneYawRot, kAxisZ);
}

void eWaterPhysics::computeRoll()
{
    leanBone(_leftX, maxRollStep, -maxRoll, maxRoll, 1.0f, frameStep, _boneRoll, _boneRollRot, kAxisMinusY);
}

void eWaterPhysics::computeActorRotation(ePoint3 dir)
{
    const float dt = frameStep;
    const float d = pad ? pad->getDeadZone() : 0.0f;
    const float ky = beyondDeadZone(_leftY, d);
    const float kx = beyondDeadZone(_leftX, d);
    const float pitchStep = ky * ky * actorPitchStep * dt * _leftYTime / maxLeftYTime;
    float yawStep = kx * kx * actorYawStep * dt * _leftXTime / maxLeftXTime;

    if (onPath()) {
        if (dir.length() > 0.0001f)
            _actorYaw = std::atan2(-dir.x, -dir.y) * kDegreesPerRadian;
        yawStep = 0.0f;
    } else {
        _actorYaw += yawStep;
    }
    _actorPitch += pitchStep;

    float hi = maxActorPitch, lo = -maxActorPitch;
    if (_nearWaterTop)
        hi = maxActorPitch * _limitFactor;
    if (_nearWaterBottom)
        lo = -maxActorPitch * _limitFactor;
    if (applyPitchConstrains) {
        if (_actorPitch > 180.0f)
            _actorPitch -= 360.0f;
        _actorPitch = clampf(_actorPitch, lo, hi);
    }
    if (!_pitchSteering)
        _actorPitch = 0.0f;
    if (_actorPitch < 0.0f)
        _actorPitch += 360.0f;
    _actorPitch = std::fmod(_actorPitch, 360.0f);

    if (egetKeyToggleCount(92) % 13 == 2) {
        userPName = "fmodf(90.f + _actorPitch,360.f)/3.6f";
        userPData = std::fmod(90.0f + _actorPitch, 360.0f) / 3.6f;
        userBName = "fmodf(_actorYaw, 360.0f)/3.6f";
        userBData = std::fmod(_actorYaw, 360.0f) / 3.6f;
    }

    if (dumpPitchWhileYawing && std::fabs(yawStep) < 0.0001f) {
        const float amount = dumpPitchStep * std::fabs(_leftXTime / maxLeftXTime);
        if (std::fabs(_actorPitch - 90.0f) <= dumpPitchInterval)
            _actorPitch += _actorPitch > 90.0f ? amount : -amount;
        else if (std::fabs(_actorPitch - 270.0f) <= dumpPitchInterval)
            _actorPitch += _actorPitch > 270.0f ? amount : -amount;
    }

    if (_contactFlags & CONTACT_YAW_UP)
        _actorYaw += maxCollisionYawResponse * dt;
    else if (_contactFlags & CONTACT_YAW_DOWN)
        _actorYaw -= maxCollisionYawResponse * dt;
    if (_contactFlags & CONTACT_PITCH_UP)
        _actorPitch += maxCollisionPitchResponse * dt;
    else if (_contactFlags & CONTACT_PITCH_DOWN)
        _actorPitch -= maxCollisionPitchResponse * dt;

    targetSRP.rotation = axisAngle(kAxisX, _actorPitch) * axisAngle(kAxisZ, _actorYaw);
}

void eWaterPhysics::alignToTarget()
{
    eEggTarget* center = _strafeCenter;
    if (alignToStrafeCenter && center) {
        const ePoint3 D = center->getTargetPos() - targetSRP.position;
        const float h = std::sqrt(D.x * D.x + D.y * D.y);
        _actorYaw = std::atan2(D.x, D.y) * kDegreesPerRadian + 180.0f;
        _actorPitch = std::atan2(h, -D.z) * kDegreesPerRadian - 90.0f;
    }
    if (applyPitchConstrains) {
        if (_actorPitch > 180.0f)
            _actorPitch -= 360.0f;
        _actorPitch = clampf(_actorPitch, -maxActorPitch, maxActorPitch);
    }
    targetSRP.rotation = axisAngle(kAxisX, _actorPitch) * axisAngle(kAxisZ, _actorYaw);
}
