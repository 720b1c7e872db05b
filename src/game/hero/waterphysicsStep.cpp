// The swimmer's frame step: the stick and its held times, the handover from
// another swimming mode, the rotations, and the move of this frame (free,
// strafing, or along a path).
#include "core/Application.h"
#include "core/debugKeys.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "game/hero/waterphysics.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/BezierSpline.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>

namespace {

const ePoint3 kZero(0.0f, 0.0f, 0.0f);

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

// The sign of the held time is the side the stick was pushed to, and its size grows by the
// deflection times dt: time 3 with the stick at 0.5 and dt 1 gives 3.5. The released flag is
// written only inside the ±0.2 band, so the caller has to clear it beforehand.
float eWaterPhysics::stickTime(float value, float prevValue, float time, float lo, float hi, float dt,
                               bool& released)
{
    if (value < -0.2f)
        return clampf(time - std::fabs(value) * dt, lo, hi);
    if (value > 0.2f)
        return clampf(time + std::fabs(value) * dt, lo, hi);
    // Released: back towards 0 by one unit per time unit; reaching or
    // crossing 0 ends there when the stick was released a frame ago too.
    const float s = time > 0.0f ? -1.0f : 1.0f;
    released = std::fabs(prevValue) < 0.2f;
    const float next = clampf(time + s * dt, lo, hi);
    // Time 0.4 with dt 1 steps to -0.6; the signs differ, so a stick already released last frame
    // gets 0 instead of swinging around it. A time of exactly 0 also gives product 0 and stays
    // there.
    return released && next * time <= 0.0f ? 0.0f : next;
}

// Fixes the frame's step first, then the stick times, the handover, the rotation and the move,
// since each of these reads what the one before it left in the members.
ePoint3 eWaterPhysics::padResponse()
{
    const float step = sceneStep();
    // A NaN step fails the first comparison and counts as 0, so it takes the stopped-scene exit
    // below.
    const float dt = step > 0.0f ? (step < MAX_STEP ? step : MAX_STEP) : 0.0f;
    frameStep = dt;
    // A stopped scene moves nothing: every rate below is per time unit and
    // the velocity divides by the step. The last velocity stays.
    if (!(dt > 0.0f)) {
        targetSRP.position = startSRP.position;
        return kZero;
    }

    _prevLeftX = _leftX;
    _prevLeftY = _leftY;
    const ePoint3 stick = pad->getLeftStick();
    _leftX = stick.x;
    _leftY = stick.y;
    _leftXReleased = _leftYReleased = false;
    _leftXTime = stickTime(_leftX, _prevLeftX, _leftXTime, -maxLeftXTime, maxLeftXTime, dt, _leftXReleased);
    float lo = -maxLeftYTime, hi = maxLeftYTime;
    // A bound of 0 on the far side drops the opposite time at once: time 12 with the stick at -0.5
    // and dt 1 would be 11.5, but hi = 0 makes it 0.
    if (zeroYTimeIfOpposite) {
        if (_leftY < -0.2f)
            hi = 0.0f;
        else if (_leftY > 0.2f)
            lo = 0.0f;
    }
    _leftYTime = stickTime(_leftY, _prevLeftY, _leftYTime, lo, hi, dt, _leftYReleased);

    // The handover overwrites the times just computed from the stick, so it has to follow them and
    // come before the rotations that read these four values.
    if (eWaterPhysics* previous = _prevDynamics) {
        _actorYaw = previous->_actorYaw;
        _actorPitch = previous->_actorPitch;
        _leftXTime = previous->_leftXTime;
        _leftYTime = previous->_leftYTime;
    }
    _prevDynamics = nullptr;

    if (egetKeyToggleCount(92) % 13 == 2) {
        userRName = "50.f + 50.f*_leftYTime/_maxLeftYTime";
        userRData = 50.0f + 50.0f * _leftYTime / maxLeftYTime;
    }

    eExtraRotMultiCtrl* bone = _boneCtrl;
    // On a path the move comes first because it returns the direction that sets the yaw. In the
    // other two modes the rotation comes first: computePosition reads targetSRP.rotation with
    // useDummy and _actorPitch while strafing.
    if (onPath()) {
        const ePoint3 d = computeSplinePadResponse();
        computeActorRotation(d);
    } else if (!_strafeMode) {
        if (bone) {
            computePitch();
            computeYaw();
            computeRoll();
            bone->setRot(_bonePitchRot * _boneYawRot * _boneRollRot);
        }
        computeActorRotation(kZero);
        computePosition();
    } else {
        if (bone)
            bone->setRot(eQuat(0.0f, 0.0f, 0.0f, 1.0f));
        alignToTarget();
        computePosition();
    }

    const ePoint3 moved = targetSRP.position - startSRP.position;
    // Replaces the velocity computePosition may have stored, so that the limits and the path pull
    // are included. The division relies on the early return for a zero step.
    history->velocity = moved / dt;
    // Pressure 0 still plays at 0.2 of the rate, 0.5 at 0.6 and 1 at the full rate.
    owner->setRate(scaleAnimRate ? 0.8f * _pressure + 0.2f : 1.0f, 0.0f);
    return moved;
}

bool eWaterPhysics::onPath() const
{
    return splineMode && _spline.get();
}

eQuat eWaterPhysics::directionRotation() const
{
    eTransform* node = _directionNode;
    return node ? node->world.rotation : owner->world.rotation;
}

// Uses _speed as it stands at the call, so callers set it first, and needs frameStep above 0. With
// _speed 10 and dt 2, a move of 50 becomes 20, while one of 12 stays 12.
void eWaterPhysics::limitStep(ePoint3& m) const
{
    const float dt = frameStep;
    const float len = m.length();
    if (len != 0.0f)
        m = m / len;
    const float l = len / dt < _speed ? len / dt : _speed;
    m = m * (l * dt);
}

void eWaterPhysics::dampAtLimits(ePoint3& m) const
{
    if (_nearWaterTop && m.z > 0.0f)
        m.z *= _limitFactor;
    if (_nearWaterBottom && m.z < 0.0f)
        m.z *= _limitFactor;
}

// The change is per call and not scaled by dt: from 0 with maxSpeed 30 and dSpeed 2 it takes 15
// calls. A lowered maxSpeed is approached at the same rate.
void eWaterPhysics::rampBaseSpeed()
{
    _baseSpeed += clampf(maxSpeed - _baseSpeed, -dSpeed, dSpeed);
}

void eWaterPhysics::computePosition()
{
    const float dt = frameStep;
    const ePoint3 p0 = startSRP.position;
    // Here the move is the controller's own delta turned by the new rotation; speed, path pull and
    // water limits play no part.
    if (useDummy) {
        targetSRP.position = p0 + targetSRP.rotation * ctrlDelta.position;
        return;
    }
    rampBaseSpeed();
    ePoint3 m = kZero;
    const eQuat R = directionRotation();
    if (!_strafeMode) {
        _speed = _pressure * _baseSpeed;
        // An inertia above 1 doesn't lengthen a plain swim, as limitStep cuts the move back to
        // _speed * dt. It only gives the forward part more weight against a strafe remainder added
        // below.
        const ePoint3 f = R * ePoint3(0.0f, -inertia, 0.0f);
        history->velocity = f * _speed;
        m = f * (_speed * dt);
    } else {
        // Vertical strafing weakens as the pitch nears its limit: pitch 40 of 80 gives 0.5. When
        // the held time has the opposite sign to the pitch, full strength is kept.
        float k = 1.0f - std::fabs(_actorPitch / maxActorPitch);
        if ((_actorPitch > 0.0f && _leftYTime < 0.0f) || (_actorPitch < 0.0f && _leftYTime > 0.0f))
            k = 1.0f;
        _speed = _baseSpeed;
        const ePoint3 forward = R * ePoint3(0.0f, -1.0f, 0.0f);
        const ePoint3 up = R * ePoint3(0.0f, 0.0f, k);
        const ePoint3 right = R * ePoint3(1.0f, 0.0f, 0.0f);
        _strafeVelocity = (_strafePlane == 0 ? up : forward) * (_speed * _leftYTime / maxLeftYTime);
        _strafeVelocity = _strafeVelocity + right * (_speed * _leftXTime / maxLeftXTime);
        m = m + _strafeVelocity * dt;
    }
    // What is left of the last strafe is mixed in before the cut, and the cap rises to _baseSpeed
    // so that low pressure doesn't swallow it.
    if (!_strafeMode && _strafeInfluence > 0.0f) {
        _speed = _baseSpeed;
        m = m + _strafeVelocity * (_strafeInfluence / maxStrafeInfluence * dt);
    }
    limitStep(m);

    const float step = sceneStep();
    bool pulled = false;
    eBezierSplineNode* path = _spline;
    if (_continuousSwim && path) {
        // The pull builds up with time: 15 of 30 gives half of pathForce. The influence time
        // counts the unclamped scene step, while the move itself uses the clamped dt.
        _pathInfluenceTime = std::fmin(_pathInfluenceTime + step, maxPathInfluenceTime);
        const float w = _pathInfluenceTime / maxPathInfluenceTime;
        ePoint3 t = path->getWSDeriv(_pathParam);
        const float tl = t.length();
        if (tl != 0.0f)
            t = t / tl;
        _prevPathParam = _pathParam;
        _pathParam = path->findNearestPoint(targetSRP.position, 10.0f, true);
        m = m + t * (w * pathForce * dt);
        // Raising _speed lets the second limitStep pass a longer move; otherwise the pull could
        // only bend the swim, not speed it up.
        _speed += pathVelocityIncrease;
        _pathTangent = t;
        pulled = true;
    } else if (_pathInfluenceTime > 0.0f) {
        _pathInfluenceTime = std::fmax(_pathInfluenceTime - step, 0.0f);
        m = m + _pathTangent * (_pathInfluenceTime / maxPathInfluenceTime * pathForce * dt);
        _speed += pathVelocityIncrease;
        pulled = true;
    }
    if (pulled)
        limitStep(m);
    // Damping comes last so that it also covers the vertical part of the path pull.
    dampAtLimits(m);
    targetSRP.position = p0 + m;
}

// Only the length of the horizontal move is used, as a distance along the path; the path then
// decides where it leads. Needs a live _spline, which onPath has checked.
ePoint3 eWaterPhysics::computeSplinePadResponse()
{
    eBezierSplineNode* path = _spline;
    const float dt = frameStep;
    _prevPathParam = _pathParam;
    if (useLeftXForSign) {
        // Between -0.1 and 0.1 the last direction is kept, so letting go of the stick doesn't turn
        // the swimmer round.
        if (_leftXTime < -0.1f)
            _pathDirection = -1.0f;
        else if (_leftXTime > 0.1f)
            _pathDirection = 1.0f;
    } else {
        _pathDirection = 1.0f;
    }
    rampBaseSpeed();
    _speed = _pressure * _baseSpeed;
    ePoint3 m = directionRotation() * ePoint3(0.0f, -inertia, 0.0f) * (_speed * dt);
    limitStep(m);
    dampAtLimits(m);
    // A move of (3, 4, 2) gives 5 along the path, negative when swimming backwards; the 2 goes to
    // the height below.
    const float s = _pathDirection * std::sqrt(m.x * m.x + m.y * m.y);
    ePoint3 P;
    if (std::fabs(s) > 0.0001f)
        _pathParam = path->integrate(_pathParam, s, P, 0.1f);
    else
        P = path->getValue(_pathParam);
    // Forwards the path is a loop; backwards the swimmer stops at its start.
    if (_pathParam >= 1.0f) {
        _pathParam = 0.0f;
    } else if (_pathParam < 0.0f) {
        _pathParam = 0.0f;
        P = path->getValue(0.0f);
    }
    // The path binds x and y only. The height runs on from the frame's start, whatever height the
    // path has there.
    targetSRP.position = ePoint3(P.x, P.y, startSRP.position.z + m.z);
    // The sign makes computeActorRotation face the way of travel, also when swimming backwards.
    return path->getWSDeriv(_pathParam) * _pathDirection;
}
