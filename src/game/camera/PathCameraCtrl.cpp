#include "game/camera/PathCameraCtrl.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "render/Observer.h"

#include <cmath>

E_REGISTER_CLASS(ePathCamCtrl, 0x12455671, eCameraCtrl, &ePathCamCtrl::handler)

int ePathCamCtrl::_RecursionDepth = 0;
bool ePathCamCtrl::_RecursionWarned = false;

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

void ePathCamCtrl::swapState(eArchive& ar)
{
    ar.swap4(&parameter);
    if (ar.isLoading() && !std::isfinite(parameter)) {
        warningf("ePathCamCtrl: the saved parameter is not a number; using 0.");
        parameter = 0.0f;
    }
}

namespace {

// The world's up axis.
const ePoint3 kUp(0.0f, 0.0f, 1.0f);

// The unit view from `from` to the camera's look-at target; zero when they
// coincide.
ePoint3 towardsLookAt(eTransform* lookAt, const ePoint3& from)
{
    return (lookAt->getWorldSRP().position - from).normalize();
}

} // namespace

void ePathCamCtrl::eval(eObserver* obs, float dt, float t)
{
    eCamera* c = camera;
    if (!obs || !c)
        return;
    // The game camera hangs in the scene root: its local placement is its
    // world placement.
    if (hasPath() && !cameraTarget) {
        obs->local.position = path->getWSPoint(t);
        // The camera's own view is not defined with a look-at target: such a
        // camera looks at it from the path, as it does without a path.
        if (eTransform* lookAt = c->getTarget())
            obs->setDir(towardsLookAt(lookAt, obs->local.position));
        else
            obs->setDir(c->dir(t));
    } else if (hasPath()) {
        // The direction is the game camera's: it aims at the target.
        parameter = findNextOptimal(obs, dt);
        updateEyeOnPath(obs);
    } else {
        const eSRP& world = c->getWorldSRP();
        obs->local.position = world.position;
        ePoint3 view;
        if (eTransform* lookAt = c->getTarget())
            view = towardsLookAt(lookAt, world.position);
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
    if (hasPath() && type != PATH_SEARCH_NONE) {
        searchType = type;
        // About seven samples a knot span.
        const int knots = path->getPath()->knots.count;
        const float step = 1.0f / float((knots - 1) * 7 + 1);
        const float r = findFirstOptimalInRange(obs, 0.0f, 1.0f, step);
        if (r < 0.0f) {
            warningf("ePathCameraCtrl::findFirstOptimal(): no solution, using time = 0.");
            parameter = 0.0f;
        } else {
            parameter = r;
        }
    } else {
        parameter = 0.0f;
    }
    if (hasPath() && obs)
        updateEyeOnPath(obs);
}

bool ePathCamCtrl::canDetach() const
{
    const eCamera* c = camera;
    return c && c->ctrl && detachAtEnd && parameter > kDetachParameter;
}

ePoint3 ePathCamCtrl::getCurrentDir()
{
    if (!hasPath())
        return ePoint3(0.0f, 0.0f, 0.0f);
    return path->getWSDeriv(parameter).normalize();
}

bool ePathCamCtrl::hasPath() const
{
    const eSpline3D* s = path ? path->getPath() : nullptr;
    return s && s->knots.count > 0;
}

ePoint3 ePathCamCtrl::targetPos()
{
    eCameraTarget* target = cameraTarget;
    return target ? target->getTargetPos() : ePoint3(0.0f, 0.0f, 0.0f);
}

void ePathCamCtrl::updateEyeOnPath(eObserver* obs)
{
    if (!obs || !hasPath())
        return;
    ePoint3 eye = path->getWSPoint(parameter);
    if (eyeMode != 0) {
        const ePoint3 target = targetPos();
        if (eyeMode != 1) {
            // Sideways across the path, towards the target, within limits.
            ePoint3 side = path->getWSDeriv(parameter).normalize() ^ kUp;
            side.lengthUnify();
            float s = (target - eye) * side;
            if (s < sideLimitMin)
                s = sideLimitMin;
            else if (s > sideLimitMax)
                s = sideLimitMax;
            eye = eye + side * s;
        }
        if (eyeMode != 3)
            eye.z = target.z + heightOffset;
    }
    obs->local.position = eye;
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
