/*
 * Implements the level camera node and the packet describing a trigger zone. The camera's handler
 * lets its own controller answer first, then redirects cut, blend and look-at requests to the
 * application's observer, and leaves the rest to the group handler. Each camera constructor raises
 * the instance count and the destructor lowers it. The packet reads a record whose length depends
 * on archive version and type, and getDirection turns its point into a world-space vector.
 */
#include "game/camera/camera.h"

#include "game/camera/PathCameraCtrl.h"

#include "core/Application.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Ctrl.h"
#include "scene/Group.h"

E_REGISTER_CLASS(eCamera, 0xca4e7a1, eObserver, &eCamera::handler)
E_REGISTER_CLASS(eCameraZonePacket, 0xca3e7a05, eRefCounter, &eObject::handler)

int eCamera::_InstanceCount = 0;

namespace {

// The cut and blend requests a level camera passes on naming itself.
constexpr const char* kCameraRequests[] = {
    "blend_to_camera",     "blend_to_camera_bidir_search", "blend_to_camera_fwd_search", "blend_to_camera_bkw_search",
    "cut_to_camera",       "cut_to_camera_bidir_search",   "cut_to_camera_fwd_search",   "cut_to_camera_bkw_search",
};
// The requests passed on as they are.
constexpr const char* kPlainRequests[] = {
    "cut_to_game_camera", "blend_to_game_camera", "look_at_pim", "look_at", "look_at_nothing",
};

template <size_t N>
bool isOneOf(const eString& name, const char* const (&names)[N])
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

eCamera::eCamera()
{
    ++_InstanceCount;
}

eCamera::eCamera(const eString& cameraName)
{
    name = cameraName;
    ++_InstanceCount;
}

eCamera::eCamera(eCamera& source, eCloner& cloner)
    : eObserver(source, cloner), followsTarget(source.followsTarget), lookAtTarget(cloner.clone(source.lookAtTarget)),
      floatTrack(cloner.clone(source.floatTrack)), storedValue1(source.storedValue1),
      optimalDistance(source.optimalDistance), storedValue2(source.storedValue2), pathSpeed(source.pathSpeed)
{
    // A path controller cloned with the observer base met this camera before
    // it was one (see ePathCamCtrl's cloning constructor).
    const ePathCamCtrl* sourcePath = asPathCamCtrl(source.cameraCtrl);
    // Rebinds only when the source's controller named the source camera itself; a path that named
    // another camera keeps the reference its own cloning gave it.
    if (ePathCamCtrl* path = asPathCamCtrl(cameraCtrl); path && sourcePath && sourcePath->camera.get() == &source)
        path->camera = this;
    ++_InstanceCount;
}

eCamera::~eCamera()
{
    // Dropping the references in the body releases them before the observer's destructor runs.
    floatTrack = nullptr;
    lookAtTarget = nullptr;
    cameraCtrl = nullptr;
    --_InstanceCount;
}

void eCamera::serialize(eArchive& ar)
{
    eObserver::serialize(ar);
    // This order is the record layout and differs from the declaration order; with no version test
    // here, reordering would misread existing archives.
    ar << lookAtTarget << floatTrack;
    ar.swap4(&optimalDistance);
    ar.swap4(&pathSpeed);
    ar.swap4(&storedValue1);
    ar.swap4(&storedValue2);
    ar.swap1(&followsTarget);
}

eObject* eCamera::clone(eCloner& cloner)
{
    return new eCamera(*this, cloner);
}

void eCamera::setLookAtTarget(ePivot* p)
{
    // Only the controller learns of p: lookAtTarget keeps its value, and without a controller the
    // call does nothing.
    if (cameraCtrl)
        cameraCtrl->setTarget(p);
}

int eCamera::evalFrame(float, float)
{
    return 0;
}

ePoint3 eCamera::dir(float t)
{
    if (lookAtTarget)
        errorf("< NOT implemented!!! >");
    // The controller is sampled at t; without one, t has no effect. An unturned camera at the
    // default distance gives (0, 0, -600).
    const eQuat rotation = ctrl ? ctrl->getValue(t).rotation : world.rotation;
    ePoint3 out;
    rotation.xform(out, ePoint3(0.0f, 0.0f, -optimalDistance));
    return out;
}

int eCamera::handler(eObject* self, eMsg* msg)
{
    const eString& n = msg->name;
    if (n == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const char* m : {"cut_to_game_camera", "blend_to_game_camera", "cut_to_camera_bidir_search",
                                  "blend_to_camera_bidir_search", "cut_to_camera_fwd_search",
                                  "blend_to_camera_fwd_search", "cut_to_camera_bkw_search",
                                  "blend_to_camera_bkw_search", "cut_to_camera", "blend_to_camera"})
                e->enumMsg(m, nullptr);
            e->enumMsg("setSideMoveLimits", &eFloatPair::_TypeInfo);
        }
        // The enumeration goes on to the group handler even after the names above were listed.
        return eGroup::handler(self, msg);
    }
    auto* camera = static_cast<eCamera*>(self);
    if (!camera)
        return eGroup::handler(self, msg);
    // The controller hears everything first: a path controller takes its
    // own messages, and one that answers keeps a request from the observer.
    if (eRef<eCameraCtrl> c = camera->cameraCtrl) {
        // The local reference keeps the controller alive even if the message replaces it on the
        // camera. Only -1 means unanswered; an answer of 0 also ends the handling here.
        const int answer = c->vhandler(msg);
        if (answer != -1)
            return answer;
    }
    eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    // Without an observer, or when this camera is the observer, requests fall through to the group
    // handler, so a camera never forwards one to itself.
    if (observer && observer != camera) {
        if (isOneOf(n, kCameraRequests)) {
            // The new message keeps the name but carries this camera as its reference; whatever
            // else the incoming message held is not passed on.
            eRefMsg request(n, camera);
            return camera->send(observer, &request);
        }
        if (isOneOf(n, kPlainRequests))
            return camera->send(observer, msg);
    }
    return eGroup::handler(self, msg);
}

// ---- camera-zone packets

eCameraZonePacket::eCameraZonePacket(eCameraZonePacket& source, eCloner& cloner)
    : eRefCounter(source, cloner), type(source.type), H(source.H), R(source.R), point(source.point)
{
}

void eCameraZonePacket::serialize(eArchive& ar)
{
    ar.swap4(&H);
    ar.swap4(&R);
    // Older records end after R, so reading further would eat into the next record.
    if (ar.version() < kTypeVersion) {
        if (ar.isLoading())
            type = DISTANCES_ONLY;
        return;
    }
    ar.swap4(&type);
    if (type != DISTANCES_ONLY) {
        ar.swap4(&point.x);
        ar.swap4(&point.y);
        ar.swap4(&point.z);
    }
    // The point words of an unknown type are read all the same, so the
    // records after this one stay in step.
    if (ar.isLoading() && (type < DISTANCES_ONLY || type > ZONE_DIRECTION)) {
        // A type of 7, for instance, has already consumed its three point words and now becomes 0,
        // so hasDirection answers false.
        warningf("eCameraZonePacket: unknown type %d read as 0.", type);
        type = DISTANCES_ONLY;
    }
}

eObject* eCameraZonePacket::clone(eCloner& cloner)
{
    return new eCameraZonePacket(*this, cloner);
}

ePoint3 eCameraZonePacket::getDirection(eTransform* zone, const ePoint3& targetPos) const
{
    ePoint3 p = point;
    ePoint3 origin(0.0f, 0.0f, 0.0f);
    if (zone) {
        const eSRP& world = zone->getWorldSRP();
        world.toMatrix4().xform43(p, point);
        origin = world.position;
    }
    switch (type) {
    case ZONE_DIRECTION:
        // Subtracting the origin cancels the zone's position and leaves the point turned and
        // scaled. An unturned zone of scale 1 at (100, 0, 0) with point (0, 5, 0) gives (0, 5, 0),
        // whatever the target position.
        return p - origin;
    case AWAY_FROM_POINT:
        return targetPos - p;
    default:
        // DISTANCES_ONLY also lands here and still yields a vector, so hasDirection has to be
        // asked separately. The result is not normalized.
        return p - targetPos;
    }
}
