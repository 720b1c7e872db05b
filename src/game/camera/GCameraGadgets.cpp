// The small camera gadgets: the spline-hint follow camera, the field-of-view
// gadget and the shaker.
#include "game/camera/GCamera.h"

#include "core/Application.h"
#include "core/messages.h"
#include "render/Observer.h"
#include "scene/Scene.h"

E_REGISTER_CLASS(eSplineHintFollowCameraCtrl, 0x123400cd, eFollowCameraCtrl, &eSplineHintFollowCameraCtrl::handler)
E_REGISTER_CLASS(eCameraFOVCtrl, 0xca3e7a0f, Gadget, &eCameraFOVCtrl::handler)
E_REGISTER_CLASS(eCameraShaker, 0xca3e7a11, Gadget, &eCameraShaker::handler)

// "fov.blendTime", "fov.easeFrom" and "fov.easeTo" as properties.
static eFloatValueMembers<&eCameraFOVCtrl::fov> cameraFovMembers(&eCameraFOVCtrl::_TypeInfo, eCameraFOVCtrl::FOV);

namespace {

eObserver* applicationObserver()
{
    eApplication* app = eApplication::_Current;
    return app ? app->getObserver() : nullptr;
}

} // namespace

// ---- the spline-hint follow camera

eSplineHintFollowCameraCtrl::~eSplineHintFollowCameraCtrl() = default;

void eSplineHintFollowCameraCtrl::restart()
{
    eFollowCameraCtrl::restart();
    splineBase = nullptr;
}

ePoint3 eSplineHintFollowCameraCtrl::getTargetPos()
{
    if (eSplineBase* s = splineBase)
        return s->getPosOnSpline();
    return eCameraTarget::getTargetPos();
}

int eSplineHintFollowCameraCtrl::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<eSplineHintFollowCameraCtrl*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumMsg("setSplineBase", &eSplineBase::_TypeInfo);
    } else if (ctrl && msg->name == "setSplineBase") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // The mover is read every frame: anything else would be read as one.
        if (!p || !p->instanceOf(&eSplineBase::_TypeInfo))
            ctrl->error("setSplineBase: the parameter is a %s, not an eSplineBase.",
                        p ? p->getType()->getName() : "null");
        ctrl->splineBase = static_cast<eSplineBase*>(p);
        return 1;
    }
    return eFollowCameraCtrl::handler(self, msg);
}

// ---- the field-of-view gadget

eCameraFOVCtrl::eCameraFOVCtrl()
{
    fov.set(kDefaultFov);
}

eCameraFOVCtrl::~eCameraFOVCtrl() = default;

void eCameraFOVCtrl::update(eAnimate*)
{
    if (eObserver* observer = applicationObserver())
        observer->setPersp(fov.computeValue());
}

void eCameraFOVCtrl::restart()
{
    fov.restart(eScene::current());
    if (eObserver* observer = applicationObserver())
        observer->setPersp(fov.computeValue());
}

int eCameraFOVCtrl::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<eCameraFOVCtrl*>(self);
    if ((ctrl || msg->name == "enum") &&
        eFloatValue::handler(ctrl ? &ctrl->fov : nullptr, FOV, "fov", msg, kDefaultFov) == 1)
        return 1;
    return eObject::handler(self, msg);
}

// ---- the shaker

eCameraShaker::~eCameraShaker() = default;

// "shake" goes on as it came, with any parameter it carries; the answer is
// the observer's (-1 without one). The rest is the gadget's.
int eCameraShaker::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumMsg("shake", nullptr);
        return Gadget::_TypeInfo.handler(self, msg);
    }
    if (msg->name == "shake") {
        eObserver* observer = applicationObserver();
        return observer && self ? self->send(observer, msg) : -1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
