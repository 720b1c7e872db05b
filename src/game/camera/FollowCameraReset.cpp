// The follow camera put into a known state when the game camera switches to
// it: reset (a cut, then the collision query settling the eye), cut, the
// reset position, and the blend-in that starts where the view is.
#include "game/camera/FollowCameraCtrl.h"

#include "collision/ALBox.h"
#include "core/cameraMath.h"
#include "render/Observer.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The reset position is never nearer the look-at point than this, and with
// the target's pitch never farther than the cap.
constexpr float kMinOriginDist = 28.0f;
constexpr float kTargetPitchCap = 400.0f;

} // namespace

eQuat eFollowCameraCtrl::actorRotation() const
{
    return owner ? owner->world.rotation : eQuat::identityQuat;
}

// With inherit false, or without the inherit flag, the world placement is the local one alone,
// whatever the parent.
void eFollowCameraCtrl::refreshActorPlacement(bool inherit)
{
    if (!owner)
        return;
    eTransform* parent = inherit && (owner->flags & PIVOT_SRP_INHERIT) ? owner->getParentTransform() : nullptr;
    owner->setWorld(parent ? owner->local + parent->world : owner->local);
    if (eALBox* b = owner->getALBox())
        b->setPos(owner->world.position);
}

void eFollowCameraCtrl::reset(eObserver*)
{
    // This comes first because the rotation, the box and the previous actor position below all
    // read the actor's world placement.
    refreshActorPlacement(true);
    if (!isFrozen && !_frozen) {
        if (_zoneDuration < 0.0f) {
            // A fade out is cut short: the zone goes at once.
            _zoneTime = _zoneDuration = 0.0f;
            _packet = nullptr;
            _packetXform = nullptr;
        }
        cut();
        const bool collide = useCollision && _collisionsEnabled && !_noCollideZone;
        // The cube's half-size is the distance from the actor to _eye, so this must follow the
        // cut; it also creates the box on first use, before the query asks for it.
        resizeALBox();
        const ePoint3 target = getTargetPos();
        const ePoint3 pivot = getCDRTargetPt(target);
        _responseContext.restart();
        if (collide) {
            eGameCamera* camera = _gameCamera;
            eALBox* box = camera ? camera->getALBox() : nullptr;
            // Each pass starts from the last answer. Eye and pivot are passed as their own
            // previous values, so the query sees no motion.
            for (int pass = 0; pass < 3; ++pass) {
                ePoint3 out;
                const ePoint3 wanted = _eye;
                ecameraCDR::cameraCDR(out, &_responseContext, wanted, wanted, pivot, pivot, box, cdrOffset, pass == 0,
                                      skipWater, -1.0f, false, 0.0f);
                _eye = out;
            }
            // R and H are taken back from the settled eye; otherwise step 12 of update would
            // rebuild the line of sight at the uncollided distance.
            const ePoint3 d = _eye - target;
            _currentH = d.z;
            _currentR = length2D(d);
        }
        _prevCdrTarget = pivot;
    }
    // From here on a frozen camera is handled too: its eye stays, but the filter and responder
    // still drop their history.
    _finalEye = _eye;
    _viewerFilter.restart(_finalEye, getTargetPos() + ePoint3(0.0f, 0.0f, _lookAtH));
    _responder.restart();
    _frozenHigh = false;
    _approachTime = 0.0f;
    // A stale height here would count as a rise in step 9 of update and lift the eye.
    _prevActorPos = owner ? owner->world.position : ePoint3(0.0f, 0.0f, 0.0f);
}

void eFollowCameraCtrl::cut()
{
    _dt = 1.0f;
    eCameraTarget::reset(nullptr);
    eCameraTarget::resetTarget(nullptr);
    _zoneTime = _zoneDuration = 0.0f;
    // A packet still held applies in full at once, with no fade in.
    _zoneRatio = _packet ? 1.0f : 0.0f;
    _rotation = actorRotation();
    _prevTargetPos = getTargetPos();
    if (_packet)
        settleDistances(_packet->R, _packet->H, _packet->R, _packet->H);
    else
        settleDistances(defaultOptimalR, defaultOptimalH, kUnset, kUnset);
    // This must precede the reset position, which scales the distance by _svRatio and turns by
    // _svTime.
    endSubjectiveViewAtOnce();
    resetCameraPosition();
}

void eFollowCameraCtrl::resetCameraPosition()
{
    const float r = getOptimalR();
    const float up = getOptimalH() - _lookAtH;
    // Pitch and distance are measured from the look-at height: R 280, H 180 and _lookAtH 100 give
    // up 80, about 15.9 degrees and 291.2.
    _optimalPitch = std::atan2(up, r);
    _optimalDist = std::sqrt(up * up + r * r);
    _originDistLimit = _optimalDist;
    _dt = 1.0f;
    _rotation = actorRotation();
    _eye = recomputeOptimalOrigin();
}

// Relies on _optimalPitch being set by the caller, but rewrites _optimalDist, and _rotation when a
// yaw is forced.
ePoint3 eFollowCameraCtrl::recomputeOptimalOrigin()
{
    // Zero is a valid forced yaw; only negative values turn it off. The factor is 65536 / 360.
    if (forceViewYaw >= 0.0f)
        _rotation = actorRotation() * yawQuat16(int(182.04444f * forceViewYaw));
    const float r = getOptimalR();
    const float up = getOptimalH() - _lookAtH;
    const float d = std::max(std::sqrt(up * up + r * r), kMinOriginDist);
    float dist;
    if (useTargetPitch)
        dist = std::min(d, kTargetPitchCap);
    else
        dist = _svTime == 0.0f ? std::min(d, _originDistLimit) : d;
    // At ratio 0 the offset shrinks to the look-at height alone.
    _optimalDist = _svRatio * dist;
    const ePoint3 offset(0.0f, _optimalDist * std::cos(_optimalPitch), _lookAtH + _optimalDist * std::sin(_optimalPitch));
    eQuat q = _rotation;
    if (_svTime > 0.0f)
        q.slerp(_rotation, actorRotation(), _svTime / svTotal());
    // Only the heading is kept, so a tilted actor does not tilt the offset. The factor is 32768 /
    // pi.
    if (!useTargetPitch) {
        const ePoint3 f = q * ePoint3(1.0f, 0.0f, 0.0f);
        const float yaw = std::atan2(-f.y, f.x);
        q = yawQuat16(int(10430.378f * yaw));
    }
    return getTargetPos() + q * offset;
}

void eFollowCameraCtrl::blendTo(eObserver* observer)
{
    _dt = 1.0f;
    if (isFrozen || _frozen)
        return;
    refreshActorPlacement(false);
    _zoneTime = _zoneDuration = 0.0f;
    _zoneRatio = _packet ? 1.0f : 0.0f;
    _rotation = actorRotation();
    endSubjectiveViewAtOnce();
    eCameraTarget::reset(observer);
    const ePoint3 target = getTargetPos();
    // Previous and current points start equal, so the first update sees no jump.
    _prevTargetPos = target;
    _prevCdrTarget = getCDRTargetPt(target);
    ePoint3 origin = observer ? observer->local.position : _eye;
    _rotation = actorRotation();
    _optimalPitch = observer ? -computePitch(observer->direction) : _optimalPitch;
    // Measured before the one-time height override below, which therefore does not change this
    // limit.
    _optimalDist = (origin - target).length();
    _originDistLimit = _optimalDist;
    if (_disableZBlendOnce) {
        const float h = _packet ? _packet->H : defaultOptimalH;
        std::printf("%s%g\n", _packet ? "_disableZBlendOnce/CHP.h = " : "_disableZBlendOnce/DO.h = ", h);
        origin.z = target.z + h;
        _disableZBlendOnce = false;
    }
    ePoint3 d = origin - target;
    const float ro = getOptimalR();
    const float ho = getOptimalH();
    const float m = std::sqrt(ro * ro + ho * ho);
    const float len = d.length();
    // Only the model is shortened: with optimal 280 and 180 the cap is about 332.9, while _eye
    // keeps the observer's full distance.
    if (len > m)
        d = d * (m / len);
    _currentH = d.z;
    _currentR = length2D(d);
    _eye = origin;
}
