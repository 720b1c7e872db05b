// One sub-step of the follow camera's eye. The steps run in a fixed order
// and the order is the behaviour: each one reads what the ones before left
// in the line of sight and the distance model.
#include "game/camera/FollowCameraCtrl.h"

#include "collision/ALBox.h"
#include "core/cameraMath.h"
#include "game/camera/SecondCameraTarget.h"
#include "render/Observer.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
// An eye this far above the actor over no floor (or a precipice) stops
// following it.
constexpr float kFallFreezeHeight = 800.0f;
// The closest the wanted eye comes to the look-at point while the target
// approaches, and the highest it rises over it.
constexpr float kApproachDist = 60.0f;
constexpr float kApproachRise = 42.4264f;
// A pulled-in eye nearer than this share of the optimal distance for more
// than five updates asks for a swing.
constexpr float kSwingShare = 0.40678f;
constexpr int kSwingPullIns = 5;
// The zone pitch mode's marker value of rsYMaxPitch.
constexpr float kZonePitchMode = 20.0f;

// The second targets of the game camera, in list order, that have not died.
template <class F>
void forEachSecondTarget(eGameCamera* camera, F&& f)
{
    if (!camera)
        return;
    for (int i = 0; i < camera->secondTargets.count; ++i) {
        Gadget* g = camera->secondTargets[i];
        if (g && g->instanceOf(&eSecondCameraTarget::_TypeInfo))
            if (f(static_cast<eSecondCameraTarget*>(g)))
                return;
    }
}

// From the second target to the followed actor when the target acts on it
// (active and strictly within its range).
bool secondTargetReach(eSecondCameraTarget* st, const ePoint3& actor, ePoint3& d)
{
    if (!st->active)
        return false;
    d = actor - st->getPos(actor);
    const float len = d.length();
    return len > st->deadZone && len < st->maxRange;
}

// Into [-pi, pi] by one turn.
float wrapOnce(float d)
{
    if (std::fabs(d) > kPi)
        d += d > 0.0f ? -2.0f * kPi : 2.0f * kPi;
    return d;
}

} // namespace

float rotateLOS(ePoint3& los, float yaw, float maxStep)
{
    const float c = std::atan2(los.x, los.y);
    const float y = yaw > kPi ? yaw - 2.0f * kPi : yaw;
    float d = wrapOnce(y - c);
    if (d == 0.0f)
        return 0.0f;
    d = std::clamp(d, -maxStep, maxStep);
    rotateZ(los, los, d);
    return d;
}

void eFollowCameraCtrl::applyRotationLimits(ePoint3& v, const ePoint3& ref, float dt)
{
    const float limit = 0.0872665f * dt;
    const float a = computeAngle2D(v, ref);
    if (a > limit) {
        ePoint3 w = ref + (v - ref) * (limit / a);
        w.unify();
        v = w;
    }
}

void eFollowCameraCtrl::resizeALBox()
{
    eGameCamera* camera = _gameCamera;
    if (!camera || !owner)
        return;
    const ePoint3 a = owner->world.position;
    const float r = (_eye - a).length();
    const eBox3 cube(a - ePoint3(r, r, r), a + ePoint3(r, r, r));
    // The game camera gets its box on first use: it lists what lies between
    // the target and the eye.
    if (eALBox* box = camera->getALBox())
        box->set(cube);
    else
        new eALBox(camera, cube);
}

float eFollowCameraCtrl::chooseSwingSide(const ePoint3& los, const ePoint3& target, float a)
{
    eGameCamera* camera = _gameCamera;
    eALBox* box = camera ? camera->getALBox() : nullptr;
    float room[2];
    const float side[2] = {-a, a};
    for (int i = 0; i < 2; ++i) {
        ePoint3 v;
        rotateZ(v, los, side[i]);
        v.z = 0.0f;
        v.unify();
        v = v * getOptimalR();
        v.z = getOptimalH();
        const ePoint3 candidate = target + v;
        ecameraCDR::ResponseContext probe;
        ePoint3 answered;
        ecameraCDR::cameraCDR(answered, &probe, candidate, candidate, target, target, box, cdrOffset, true, skipWater,
                              1000.0f, false, 0.0f);
        room[i] = (target + ePoint3(0.0f, 0.0f, cdrOffset) - answered).length();
    }
    return room[0] > room[1] ? -a : a;
}

void eFollowCameraCtrl::takeCollisionAnswer(const ePoint3& answered, const ePoint3& target, bool pulledIn,
                                            bool steered)
{
    const float d0 = computeCurrentDist();
    const ePoint3 d = answered - target;
    _currentH = d.z;
    _currentR = length2D(d);
    float d1 = computeCurrentDist();
    if (d1 > d0) {
        // The query never lengthens the model distance. The capped distance
        // is d0 itself: recomputed from the scaled R and H it may land a
        // float step below and pass for a pull-in.
        const float s = d0 / d1;
        _currentR *= s;
        _currentH = (_currentH - _lookAtH) * s + _lookAtH;
        d1 = d0;
    }
    _cdrCount = pulledIn ? _cdrCount + 1 : 0;
    if (_cdrCount > kSwingPullIns && d1 < d0 && !steered && d1 < kSwingShare * getTargetDist())
        _autoYawRequest = true;
}

void eFollowCameraCtrl::update(float dt)
{
    eGameCamera* camera = _gameCamera;
    // 1. Start.
    _responseContext.start();
    _updated = true;
    const ePoint3 e0 = _eye;

    // 2. Fall freeze.
    if (e0.z > actorPos.z + kFallFreezeHeight && (floorSurface < 0 || std::fabs(floorNormal.z) < precipiceLimit)) {
        if (!_frozenHigh)
            _frozenTargetPos = getTargetPos();
        _frozenHigh = true;
        return;
    }
    _frozenHigh = false;

    // 3. Housekeeping.
    _dt = dt;
    updateCameraZoneInterpRatio();
    resizeALBox();
    svUpdate(true);

    // 4. Distance interpolation.
    if (_allowInterp || _autoYaw != 0.0f) {
        const float ro = getOptimalR();
        const float ho = getOptimalH();
        const float rs = rStep.computeValue() * _dt;
        const float hs = hStep.computeValue() * _dt;
        _currentR = ro > _currentR ? std::min(_currentR + rs, ro) : std::max(_currentR - rs, ro);
        _currentH = ho > _currentH ? std::min(_currentH + hs, ho) : std::max(_currentH - hs, ho);
        if (_currentR == ro && _currentH == ho)
            _allowInterp = false;
    }

    // 5. Snapping second target.
    bool collide = useCollision && _collisionsEnabled && !_noCollideZone;
    bool found = false;
    bool pitchBlocked = false;
    float forcedYaw = 0.0f;
    forEachSecondTarget(camera, [&](eSecondCameraTarget* st) {
        ePoint3 d;
        if (st->yawStep.computeValue() != 1.0f || !secondTargetReach(st, actorPos, d))
            return false;
        forcedYaw = std::atan2(d.x, d.y);
        found = true;
        if (!st->useCollision) {
            pitchBlocked = true;
            collide = false;
        }
        return true;
    });

    // 6. Steering rates and pitch limits.
    const float steerX = camera ? camera->steering[0] : 0.0f;
    const float steerY = camera ? camera->steering[1] : 0.0f;
    bool steered = false;
    float k = 1.0f;
    const bool subjective = isInSubjectiveView();
    if (subjective) {
        k = std::sin(_svFov * 0.5f * kDeg) / std::sin(37.5f * kDeg);
        steered = true;
    }
    const float sx = steerX * rsXDegsPerFrame * k;
    const float sy = steerY * rsYDegsPerFrame * k;
    float pmin = rsYMinPitch * kDeg;
    float pmax = rsYMaxPitch * kDeg;
    const bool zonePitchMode = rsYMaxPitch == kZonePitchMode;
    if (zonePitchMode) {
        pmax = 0.0f;
        if (hasDirectedPacket()) {
            const float a = std::atan2(_packet->H - _lookAtH, _packet->R);
            pmin = std::min(pmin, a);
            if (a > 0.0f)
                pmax = a;
        }
    }

    // 7. Pitch steering.
    if (rsActive && rsYActive && !pitchBlocked && sy != 0.0f && !_allowInterp && !subjective) {
        const float up = _currentH - _lookAtH;
        float p = std::atan2(up, _currentR);
        const float len = std::sqrt(_currentR * _currentR + up * up);
        const float s = sy * _dt * kDeg;
        if (p > pmin && sy < 0.0f)
            p = std::max(p + s, pmin);
        else if (p < pmax && sy > 0.0f)
            p = std::min(p + s, pmax);
        _currentR = len * std::cos(p);
        _currentH = len * std::sin(p) + _lookAtH;
        if (_currentH - _lookAtH != up)
            steered = true;
    }

    // 8. The subjective view's pitch input.
    _svPitch += sy * dt;

    // 9. Rising actor.
    const ePoint3 target = getTargetPos();
    const ePoint3 actor = owner ? owner->world.position : actorPos;
    {
        const ePoint3 d = actor + ePoint3(0.0f, 0.0f, _lookAtH) - e0;
        const float flat = length2D(d);
        if (flat != 0.0f && flat < kApproachDist && d.length() < kApproachDist) {
            const float rise = actor.z - _prevActorPos.z;
            if (rise > 0.0f) {
                _eye.z += rise;
                _currentH += rise;
            }
        }
        _prevActorPos = actor;
    }

    // 10. Line of sight.
    const ePoint3 eye = _eye;
    const ePoint3 moved = target - _prevTargetPos;
    const float m = moved * moved;
    ePoint3 los;
    if (keepDirection && !_secondTargetActive) {
        const float l = (eye - target).length();
        los = eye - _prevTargetPos;
        const float len = los.length();
        if (len < l && len != 0.0f)
            los = los * (l / len);
    } else {
        const ePoint3 u = (eye - _prevTargetPos).normalize();
        ePoint3 flat = eye - target;
        flat.z = 0.0f;
        flat.unify();
        const float across = std::sqrt(std::max(0.0f, 1.0f - u.z * u.z));
        los = ePoint3(flat.x * across, flat.y * across, u.z);
        applyRotationLimits(los, u, dt);
        los = los * (eye - target).length();
    }

    // 11. Back-propagation.
    if (backPropagation && !_allowInterp && (sy == 0.0f || !rsActive) && m != 0.0f) {
        const float a = length2D(eye - _prevTargetPos);
        const float b = length2D(los);
        const float g = b - a;
        const float ro = getOptimalR();
        if (g > 0.0f) {
            if (_currentR < ro)
                _currentR = std::min(_currentR + g, ro);
            const float ho = getOptimalH();
            _currentH = ho + a * (_currentH - ho) / b;
        } else if (_currentR > ro) {
            _currentR = std::max(_currentR + g, ro);
        }
    }

    // 12. Model check.
    if (std::fabs(los.z - _currentH) >= 0.0001f || std::fabs(length2D(los) - _currentR) >= 0.0001f) {
        ePoint2 flat(los.x, los.y);
        flat.unify();
        los = ePoint3(flat.x * _currentR, flat.y * _currentR, _currentH);
    }

    // 13. Yaw steering.
    if (sx != 0.0f && rsActive && rsXActive && !hasDirectedPacket()) {
        steered = true;
        rotateZ(los, los, sx * _dt * kDeg);
    }

    // 14. Automatic swing.
    if (_autoYaw == 0.0f) {
        const bool big = _currentH - _lookAtH > _currentR && allowAutoYR;
        if (big || _autoYawRequest) {
            const float a = big ? kPi * 0.5f : kPi * 0.25f;
            _autoYaw = chooseSwingSide(los, target, a);
            _autoYawTime = 0.0f;
            _autoYawDuration = big ? 15.0f : 5.0f;
            _optimalR = _optimalH = kUnset;
        }
    }
    if (_autoYaw != 0.0f) {
        const float s = _autoYaw * dt / _autoYawDuration;
        _autoYawTime += dt;
        if (_autoYawTime >= _autoYawDuration)
            _autoYaw = 0.0f;
        rotateZ(los, los, s);
        _responseContext._ctrlYaw += s;
    }

    // 15. Zone and second-target yaw.
    eCameraZonePacket* zone = _prevPacket ? static_cast<eCameraZonePacket*>(_prevPacket) : static_cast<eCameraZonePacket*>(_packet);
    eTransform* zoneXform = _prevPacket ? _prevPacketXform.get() : _packetXform.get();
    const float w = _prevPacket ? 1.0f - _zoneRatio : _zoneRatio;
    if (zone && zone->hasDirection() && zoneXform) {
        const ePoint3 dir = zone->getDirection(zoneXform, target);
        const float y = std::atan2(dir.x, dir.y);
        if (found) {
            const float d = wrapOnce(y - forcedYaw);
            _responseContext._ctrlYaw += rotateLOS(los, forcedYaw + d * w, 2.0f * kPi);
        } else {
            _responseContext._ctrlYaw += rotateLOS(los, y, 0.0698132f * _dt * w);
        }
    } else {
        _secondTargetActive = false;
        const float influence = secondTargetInfluence.computeValue();
        forEachSecondTarget(camera, [&](eSecondCameraTarget* st) {
            ePoint3 d;
            if (secondTargetReach(st, actorPos, d)) {
                _secondTargetActive = true;
                _responseContext._ctrlYaw +=
                    rotateLOS(los, std::atan2(d.x, d.y), kPi * dt * st->yawStep.computeValue() * influence);
            }
            return false;
        });
        if (!_secondTargetActive && yawStep > 0.0f) {
            const ePoint3 back = getTargetRot() * BACK_VEC;
            const float b = std::atan2(back.x, back.y);
            const float forced = forceViewYaw >= 0.0f ? forceViewYaw * kDeg : 0.0f;
            _responseContext._ctrlYaw += rotateLOS(los, b + forced, yawStep * kDeg * dt);
        }
    }

    // 16. Subclasses' limits.
    applyLimitToLOS(los);

    // 18. The wanted eye and the collision target point.
    ePoint3 wanted = target + los;
    _autoYawRequest = false;
    const ePoint3 pivot = getCDRTargetPt(target);

    // 19. Collision.
    ePoint3 answered = wanted;
    if (collide) {
        // a. Close approach.
        ePoint3 lookAt = getLookAtPt();
        lookAt.z = std::max(lookAt.z, actor.z + _lookAtH);
        ePoint3 v = lookAt - wanted;
        const float h = length2D(v);
        const ePoint3 viewDir = camera ? camera->direction : ePoint3(0.0f, 1.0f, 0.0f);
        if (moved * viewDir <= 0.0f && h != 0.0f) {
            if (h < kApproachDist) {
                const float e = zonePitchMode ? 0.0f : std::min(_approachTime, kApproachRise);
                if (v.z > 0.0f) {
                    v.z = -e;
                    wanted.z = lookAt.z + e;
                }
                const float len = v.length();
                if (len < kApproachDist)
                    wanted = lookAt - v * (kApproachDist / len);
                const ePoint3 d = wanted - target;
                _currentH = d.z;
                _currentR = length2D(d);
                _approachTime += dt;
            } else {
                _approachTime = 0.0f;
            }
        }
        // b. Deflectors.
        wanted = responseDeflector(pivot, cdrOffset, wanted, dt);
        // c. The responder.
        eALBox* box = camera ? camera->getALBox() : nullptr;
        _responder.process(box, dt, wanted, e0, pivot, _prevCdrTarget, cdrOffset);
        // d. The query.
        const bool pulledIn = ecameraCDR::cameraCDR(answered, &_responseContext, wanted, e0, pivot, _prevCdrTarget, box,
                                                    cdrOffset, steered, skipWater, getTargetDist(), subjective, dt);
        // e. The model follows the answer.
        if (_svRatio == 1.0f)
            takeCollisionAnswer(answered, target, pulledIn, steered);
    } else {
        _cdrCount = 0;
    }

    // 20. Carried to the next update.
    _prevCdrTarget = pivot;
    _prevTargetPos = target;
    setEye(answered);

    // 21. Field of view.
    if (isInSubjectiveView())
        updateSubjectiveFov();
}
