#include "game/camera/PathCameraCtrl.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"

E_REGISTER_CLASS(ePathCamCtrl, 0x12455671, eCameraCtrl, &ePathCamCtrl::handler)

ePathCamCtrl::ePathCamCtrl(ePathCamCtrl& source, eCloner& cloner)
    : eCameraCtrl(source, cloner), path(cloner.clone(source.path)),
      storedPosition(source.storedPosition), distanceMode(source.distanceMode),
      distanceWithHeight(source.distanceWithHeight), detachAtEnd(source.detachAtEnd),
      extendBeforeStart(source.extendBeforeStart), extendAfterEnd(source.extendAfterEnd), eyeMode(source.eyeMode),
      heightOffset(source.heightOffset), sideLimitMin(source.sideLimitMin), sideLimitMax(source.sideLimitMax),
      searchType(source.searchType)
{
    // The camera that carries this controller is still being built when its
    // observer base clones the controller, so it is not a camera yet: that
    // camera links itself once it is whole.
    eObject* c = cloner.cloneObject(source.camera.get());
    if (c && c->instanceOf(&eCamera::_TypeInfo))
        camera = static_cast<eCamera*>(c);
}

ePathCamCtrl::~ePathCamCtrl() = default;

void ePathCamCtrl::serialize(eArchive& ar)
{
    eSerializable* s = camera.get();
    ar.serializeEarlierObject(s);
    if (ar.isLoading()) {
        eObject* o = static_cast<eObject*>(s);
        if (o && !o->instanceOf(&eCamera::_TypeInfo))
            errorf("%s: ePathCamCtrl: the camera is a %s, not an eCamera.", ar.name(), o->getType()->getName());
        camera = static_cast<eCamera*>(o);
    }
    // A reference no longer used: written as null, skipped on load.
    eSerializable* dropped = nullptr;
    ar.serializeObject(dropped);
    ar.swap4(&parameter);
    ar.swap4(&eyeMode);
    ar << path;
    ar.swap4(&distanceMode);
    ar.swap1(&distanceWithHeight);
    ar.swap1(&detachAtEnd);
    ar << storedPosition;
    if (ar.version() >= 124) {
        ar.swap4(&heightOffset);
        ar.swap1(&extendBeforeStart);
        ar.swap1(&extendAfterEnd);
    } else if (ar.isLoading()) {
        heightOffset = kDefaultHeightOffset;
        extendBeforeStart = false;
        extendAfterEnd = false;
    }
}

eObject* ePathCamCtrl::clone(eCloner& cloner)
{
    return new ePathCamCtrl(*this, cloner);
}

void ePathCamCtrl::eval(eObserver* obs, float, float t)
{
    eCamera* c = camera;
    if (!obs || !c)
        return;
    // The game camera hangs in the scene root: its local placement is its
    // world placement.
    if (path && !cameraTarget) {
        obs->local.position = path->getWSPoint(t);
        obs->setDir(c->dir(t));
    } else if (path) {
        // The step towards the parameter that keeps the optimal distance to
        // the target is not built yet: the eye stays at the parameter's path
        // point, and the game camera aims it at the target.
        updateEyeOnPath(obs);
    } else {
        const eSRP& world = c->getWorldSRP();
        obs->local.position = world.position;
        ePoint3 view;
        if (eTransform* lookAt = c->getTarget())
            view = (lookAt->getWorldSRP().position - world.position).normalize();
        else
            world.rotation.xform(view, ePoint3(0.0f, 0.0f, -1.0f));
        obs->setDir(view);
    }
}

void ePathCamCtrl::setTarget(ePivot*)
{
    errorf("< NOT implemented!!! >");
}

void ePathCamCtrl::reset(eObserver* obs)
{
    reset2(obs, PATH_SEARCH_NONE);
}

void ePathCamCtrl::reset2(eObserver* obs, ePathSearchType type)
{
    if (!cameraTarget)
        return;
    if (path && type != PATH_SEARCH_NONE)
        searchType = type;
    // Until the first-solution search is built, every cut starts at the
    // path's start, where that search also leaves the eye when the target
    // is nowhere at the optimal distance.
    parameter = 0.0f;
    if (path && obs)
        updateEyeOnPath(obs);
}

bool ePathCamCtrl::canDetach() const
{
    const eCamera* c = camera;
    return c && c->ctrl && detachAtEnd && parameter > kDetachParameter;
}

void ePathCamCtrl::updateEyeOnPath(eObserver* obs)
{
    // Eye mode 0 for every mode: the side shift towards the target and the
    // height above it come with the search.
    obs->local.position = path->getWSPoint(parameter);
}

int ePathCamCtrl::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<ePathCamCtrl*>(self);
    if (!ctrl || msg->name != "setSideMoveLimits")
        return eObject::handler(self, msg);
    eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    if (!p || !p->instanceOf(&eFloatPair::_TypeInfo)) {
        warningf("setSideMoveLimits: the parameter must be an eFloatPair; ignored.");
        return 1;
    }
    const auto* limits = static_cast<eFloatPair*>(p);
    ctrl->sideLimitMin = limits->first;
    ctrl->sideLimitMax = limits->second;
    return 1;
}
