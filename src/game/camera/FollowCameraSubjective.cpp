// The follow camera's first-person view: one clock, _svTime, and its eased
// image _svRatio (1 the follow view, 0 the look-at point itself). Holding
// button 5 runs the clock up, releasing it runs it back; the actor hides
// and the binoculars show on the way in, and the actor comes back turned to
// where the player looked.
#include "game/camera/FollowCameraCtrl.h"

#include "core/cameraMath.h"
#include "game/camera/Binoculars.h"
#include "platform/pad_gcn.h"
#include "render/Observer.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

namespace {

// The logical button that holds the view.
constexpr int kSubjectiveButton = 5;
// Below these clock values on the way out the binoculars go and the actor
// comes back.
constexpr float kHideBinocularsBelow = 20.0f;
constexpr float kShowActorBelow = 3.0f;
// The zoom's range, degrees.
constexpr float kMinFov = 5.0f;
constexpr float kMaxFov = 75.0f;
// The subjective pitch is atan2(_svPitch, kPitchBase).
constexpr float kPitchBase = 200.0f;

} // namespace

void eFollowCameraCtrl::svUpdate(bool allowEnter)
{
    if (_dt == 0.0f)
        return;
    eGameCamera* camera = _gameCamera;
    eBinoculars* binoculars = getBinoculars();
    const bool hold = allowEnter && eInputManager::isDown(kSubjectiveButton) && _svEnabled && !_secondTargetActive &&
                      !(camera && camera->getSlaveCamera());
    if (hold) {
        if (_svTime == 0.0f) {
            _svPitch = 0.0f;
            _svFov = _defaultFov;
            sendActorEvent("beginSubjectiveView");
        }
        _svTime = std::min(_svTime + _dt, svTotal());
        if (_svTime > svToggleTime) {
            if (_actorShown) {
                _actorShown = false;
                setActorShown(false);
            }
            if (!_binocularsShown) {
                _binocularsShown = true;
                if (binoculars)
                    binoculars->show();
            }
        }
    } else if (_svTime > 0.0f) {
        _svTime = std::max(_svTime - _dt, 0.0f);
        if (_svTime == 0.0f) {
            sendActorEvent("endSubjectiveView");
            if (camera)
                camera->setPersp(_defaultFov);
            if (binoculars)
                binoculars->disable();
        }
        if (_svTime < kHideBinocularsBelow && _binocularsShown) {
            _binocularsShown = false;
            if (binoculars)
                binoculars->hide();
        }
        if (_svTime < kShowActorBelow && !_actorShown) {
            _actorShown = true;
            setActorShown(true);
            const ePoint3 v = camera ? camera->direction : ePoint3(0.0f, 0.0f, 1.0f);
            if (owner && std::fabs(std::fabs(v.z) - 1.0f) > 0.001f) {
                // The actor faces the way the player looked.
                const float yaw = std::atan2(-v.x, -v.y);
                const eQuat q = yawQuat16(int(10430.378f * yaw));
                owner->local.rotation = q;
                eSRP world = owner->world;
                world.rotation = q;
                owner->setWorld(world);
                owner->dirtySphBound();
            }
        }
    }
    _svRatio = 1.0f - ease(_svTime / svTotal(), 0.2f * svEaseFrom, 0.2f * svEaseTo);
}

void eFollowCameraCtrl::applyLookAtPoint(eObserver* observer, ePoint3 point)
{
    if (_frozenHigh) {
        point.x = _frozenTargetPos.x;
        point.y = _frozenTargetPos.y;
    }
    if (!_updated)
        svUpdate(false);
    eCameraTarget::applyLookAtPoint(observer, point);
    if (_svTime > 0.0f && observer) {
        const float u = std::min(_svTime / svTotal(), 1.0f);
        const float dist = (point - _eye).length();
        ePoint3 dir = observer->direction.normalize();
        const float pitch = easeInterpf(std::asin(std::clamp(dir.z, -1.0f, 1.0f)), std::atan2(_svPitch, kPitchBase), u);
        setPitchToVec(dir, pitch);
        observer->setDir(dir);
        observer->local.position = point - dir * (dist * _svRatio);
    }
    _updated = false;
}

void eFollowCameraCtrl::endSubjectiveViewAtOnce()
{
    if (_svTime != 0.0f)
        sendActorEvent("endSubjectiveView");
    if (!_actorShown)
        setActorShown(true);
    if (_binocularsShown)
        if (eBinoculars* binoculars = getBinoculars())
            binoculars->disable();
    if (eGameCamera* camera = _gameCamera)
        camera->setPersp(_defaultFov);
    _svTime = 0.0f;
    _actorShown = true;
    _binocularsShown = false;
    _svRatio = 1.0f;
}

void eFollowCameraCtrl::updateSubjectiveFov()
{
    eGameCamera* camera = _gameCamera;
    if (_svRatio == 0.0f && camera)
        _svFov = std::clamp(_svFov - 0.5f * camera->steering[2], kMinFov, kMaxFov);
    if (camera)
        camera->setPersp(_svRatio * (_defaultFov - _svFov) + _svFov);
}
