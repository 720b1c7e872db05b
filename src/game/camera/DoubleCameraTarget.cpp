/*
 * Lets one camera target stand in for another and, in the double form, draws the view towards a
 * second actor. Activation remembers the game camera's present target and takes its place; calls
 * forwarded by the proxy then reach the remembered target, while the look-at point is blended by
 * the eased ratio. Passivating, ending and destruction share one path back, guarded by the active
 * flag so that it runs once per activation. The link is weak, so forwarding tests it on each call
 * before using it.
 */
#include "game/camera/DoubleCameraTarget.h"

#include "core/Application.h"
#include "core/messages.h"
#include "game/camera/GameCamera.h"
#include "scene/Scene.h"
#include "script/Actor.h"

// The proxy has no handler of its own, so the base target's is registered for it; the double
// target below brings its own and ends in that same base handler.
E_REGISTER_CLASS(eCameraTargetProxy, 0xca3e7a14, eCameraTarget, &eCameraTarget::handler)
E_REGISTER_CLASS(eDoubleCameraTarget, 0xca3e7a12, eCameraTarget, &eDoubleCameraTarget::handler)

static eFloatValueMembers<&eDoubleCameraTarget::ratio> ratioMembers(&eDoubleCameraTarget::_TypeInfo,
                                                                    eDoubleCameraTarget::RATIO);

void eCameraTargetProxy::reset(eObserver* observer)
{
    if (eCameraTarget* t = proxied)
        t->reset(observer);
}

ePoint3 eCameraTargetProxy::getTargetPos()
{
    if (eCameraTarget* t = proxied)
        return t->getTargetPos();
    return ownerPosition();
}

eQuat eCameraTargetProxy::getTargetRot()
{
    if (eCameraTarget* t = proxied)
        return t->getTargetRot();
    return eCameraTarget::getTargetRot();
}

void eCameraTargetProxy::preUpdate()
{
    if (eCameraTarget* t = proxied)
        t->preUpdate();
}

void eCameraTargetProxy::preEval(float dt, float frac)
{
    if (eCameraTarget* t = proxied)
        t->preEval(dt, frac);
}

void eCameraTargetProxy::applyLookAtTarget(eObserver* observer, float h)
{
    // The qualified call in the fallback runs the base code on the proxy's own fields; an
    // unqualified one would re-enter this override without end.
    if (eCameraTarget* t = proxied)
        t->applyLookAtTarget(observer, h);
    else
        eCameraTarget::applyLookAtTarget(observer, h);
}

void eCameraTargetProxy::postUpdate()
{
    if (eCameraTarget* t = proxied)
        t->postUpdate();
}

bool eCameraTargetProxy::isTracePointUsed()
{
    if (eCameraTarget* t = proxied)
        return t->isTracePointUsed();
    return false;
}

float eCameraTargetProxy::getSphBoundRadius()
{
    if (eCameraTarget* t = proxied)
        return t->getSphBoundRadius();
    return -1.0f;
}

float eCameraTargetProxy::getSphBoundOffset()
{
    if (eCameraTarget* t = proxied)
        return t->getSphBoundOffset();
    return sphBoundOffset;
}

void eCameraTargetProxy::applyLookAtPoint(eObserver* observer, ePoint3 lookAt)
{
    if (eCameraTarget* t = proxied) {
        t->applyLookAtPoint(observer, lookAt);
        return;
    }
    // As the game camera turns a view that has no camera target.
    observer->setDir((lookAt - observer->local.position).normalize());
}

ePoint3 eCameraTargetProxy::getLookAtPt()
{
    if (eCameraTarget* t = proxied)
        return t->getLookAtPt();
    return ownerPosition() + ePoint3(0.0f, 0.0f, _lookAtH);
}

eString eCameraTargetProxy::getTargetName()
{
    eString name("CameraTargetProxy to ");
    if (eCameraTarget* t = proxied)
        name = name + t->getTargetName();
    return name;
}

void eCameraTargetProxy::restart()
{
    proxied = nullptr;
}

eGameCamera* eDoubleCameraTarget::gameCamera()
{
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    if (!observer || !observer->instanceOf(&eGameCamera::_TypeInfo))
        return nullptr;
    return static_cast<eGameCamera*>(observer);
}

ePoint3 eDoubleCameraTarget::getMiddlePt()
{
    // The share runs from the followed target (ratio 0) to this actor (ratio 1): with p.x = 100,
    // o.x = 300 and a ratio of 0.25, x is 150. With no proxied target both points are the owner's
    // position, so the ratio has no effect.
    const ePoint3 p = eCameraTargetProxy::getTargetPos();
    const ePoint3 o = ownerPosition();
    return p + (o - p) * ratio.computeValue();
}

ePoint3 eDoubleCameraTarget::getLookAtPt()
{
    eCameraTarget* t = proxied;
    return getMiddlePt() + ePoint3(0.0f, 0.0f, t ? t->_lookAtH : _lookAtH);
}

void eDoubleCameraTarget::restart()
{
    eCameraTargetProxy::restart();
    ratio.restart(eScene::current());
    active = false;
}

eDoubleCameraTarget::~eDoubleCameraTarget()
{
    passivate();
}

void eDoubleCameraTarget::end(Actor* actor, State* state)
{
    passivate();
    eCameraTargetProxy::end(actor, state);
}

void eDoubleCameraTarget::activate()
{
    eGameCamera* camera = gameCamera();
    if (active || !camera)
        return;
    // The old target must be read before this one is installed; the other way round the proxy
    // would remember itself and forward to itself endlessly.
    proxied = camera->getCameraTarget();
    camera->setCameraTarget(this);
    if (!proxied)
        error("something went wrong: gameCamera->getCameraTarget() is null.");
    active = true;
}

void eDoubleCameraTarget::passivate()
{
    if (!active)
        return;
    // Should the followed target have died meanwhile, the weak link reads null and the camera is
    // handed null instead of a dangling pointer.
    if (eGameCamera* camera = gameCamera())
        if (camera->getCameraTarget() == this)
            camera->setCameraTarget(proxied);
    active = false;
}

int eDoubleCameraTarget::handler(eObject* self, eMsg* msg)
{
    auto* target = static_cast<eDoubleCameraTarget*>(self);
    // The enum branch does not return: the ratio and the base handler must still add their own
    // entries. It does without an instance, which is why the later branches test target.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("passivate", nullptr);
            e->enumMsg("activate", nullptr);
        }
    } else if (target && msg->name == "activate") {
        target->activate();
        return 1;
    } else if (target && msg->name == "passivate") {
        target->passivate();
        return 1;
    }
    if (eFloatValue::handler(target ? &target->ratio : nullptr, RATIO, "ratio", msg, 0.0f) == 1)
        return 1;
    return eCameraTarget::handler(self, msg);
}
