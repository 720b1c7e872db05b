#include "game/camera/FollowCameraCtrl.h"

#include "core/Application.h"
#include "core/messages.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eFollowCameraCtrl, 0x12455672, eCameraTarget, &eFollowCameraCtrl::handler)

static GadgetMembers followCameraCtrlMembers(
    &eFollowCameraCtrl::_TypeInfo,
    {gadgetMember<&eFollowCameraCtrl::defaultOptimalR>(eFollowCameraCtrl::DEFAULT_OPTIMAL_R),
     gadgetMember<&eFollowCameraCtrl::defaultOptimalH>(eFollowCameraCtrl::DEFAULT_OPTIMAL_H)});

namespace {

// The eye is never nearer the look-at point than this.
constexpr float kMinOriginDist = 28.0f;

} // namespace

void eFollowCameraCtrl::restart()
{
    _currentR = defaultOptimalR;
    _currentH = defaultOptimalH;
    eCameraTarget::restart();
}

ePoint3 eFollowCameraCtrl::recomputeOptimalOrigin()
{
    const float up = _currentH - _lookAtH;
    const float pitch = std::atan2(up, _currentR);
    const float dist = std::max(std::sqrt(up * up + _currentR * _currentR), kMinOriginDist);
    // The rotation's y axis is the actor's back. The whole rotation, not
    // only its yaw: the hero tilts in some of his modes, and the demo pads
    // were steered behind a view that tilted with him.
    const ePoint3 offset(0.0f, dist * std::cos(pitch), _lookAtH + dist * std::sin(pitch));
    return getTargetPos() + getTargetRot() * offset;
}

void eFollowCameraCtrl::update(float dt)
{
    _dt = dt;
    _eye = recomputeOptimalOrigin();
}

void eFollowCameraCtrl::reset(eObserver*)
{
    _dt = 1.0f;
    eCameraTarget::reset(nullptr);
    eCameraTarget::resetTarget(nullptr);
    _currentR = defaultOptimalR;
    _currentH = defaultOptimalH;
    _eye = recomputeOptimalOrigin();
    _finalEye = _eye;
}

void eFollowCameraCtrl::blendTo(eObserver* observer)
{
    _dt = 1.0f;
    eCameraTarget::reset(observer);
    _currentR = defaultOptimalR;
    _currentH = defaultOptimalH;
    // The blend starts where the view is.
    _eye = observer ? observer->local.position : recomputeOptimalOrigin();
}

void eFollowCameraCtrl::eval(eObserver* observer, float dt, float)
{
    update(dt);
    // Not smoothed yet: the view turns with the actor at once, so that the
    // camera-relative stick means the same from frame to frame.
    _finalEye = _eye;
    // The observer evaluating this controller is the game camera that took it.
    if (observer)
        observer->local.position = _finalEye;
}

void eFollowCameraCtrl::setCameraZonePacket(eRefCounter*, eTransform*)
{
    // Zones do not move this camera yet.
}

eObject* eFollowCameraCtrl::queryInterface(const eTypeInfo* type)
{
    return type && getType()->isSpecializationOf(type) ? static_cast<eCameraTarget*>(this) : nullptr;
}

void eFollowCameraCtrl::makeCurrent(bool cut)
{
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    if (!observer || !observer->instanceOf(&eGameCamera::_TypeInfo))
        error("eGameCamera not found.");
    _gameCamera = static_cast<eGameCamera*>(observer);
    _gameCamera->setFollowCtrl(this, cut);
}

int eFollowCameraCtrl::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<eFollowCameraCtrl*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("makeCurrent", nullptr);
            e->enumMsg("scheduleCurrent", nullptr);
            e->enumAutoFProp3("defaultOptimalR", DEFAULT_OPTIMAL_R, 280.0f);
            e->enumAutoFProp3("defaultOptimalH", DEFAULT_OPTIMAL_H, 180.0f);
        }
    } else if (ctrl && msg->name == "makeCurrent") {
        ctrl->makeCurrent(true);
        return 1;
    } else if (ctrl && msg->name == "scheduleCurrent") {
        ctrl->makeCurrent(false);
        return 1;
    }
    return eCameraTarget::handler(self, msg);
}
