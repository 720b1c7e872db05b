/*
 * Keeps a camera's orientation as pitch and yaw and turns it, with position and lens settings,
 * into a view matrix, a perspective projection and eye-space culling planes. rotate, setDirUpRight
 * and setDir all end in setPitchYaw, which rewrites the axis vectors and local.rotation together.
 * update lets the attached controller move the camera; a later apply sends the result to GX and
 * the current draw context and rebuilds the planes. The billboard getters work from local.rotation
 * on demand, with their valid bits held in the node flags.
 */
#include "render/Observer.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "core/Logf.h"
#include "core/fileio.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "scene/Animate.h"

#include "gx/gx.h"
#include "mtx/mtx.h"

#include <cmath>

E_REGISTER_CLASS(eObserver, 0x5000, eTransform, &eGroup::handler)
E_REGISTER_ABSTRACT(eCameraCtrl, 0x202122, eRefCounter, &eObject::handler)

float _Projection[4][4];
float lastObserverTime = 0.0f;

namespace {

const float kPi = 3.14159265f;
const float kDegreesPerRadian = 57.29578f;
const int kQuarterTurn = 16384;

// Degrees to the engine's integer angle (1/65536 of a turn), truncated.
int toUnits(float degrees)
{
    // 65536 / 360 = 182.04445, so one degree is cut from 182.04 to 182.
    return (int)(degrees * 182.04445f);
}

ePoint4 plane(float x, float y, float z, float d)
{
    return ePoint4(x, y, z, d);
}

} // namespace

eObserver::eObserver() : eObserver("observer", ePoint3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f) {}

eObserver::eObserver(const eString&, const ePoint3& position, float p, float y) : eTransform("Observer", nullptr)
{
    local.position = position;
    setPitchYaw(p, y);
    flags |= NODE_NO_VFC | NODE_PASS3 | NODE_VISIBLE;
}

eObserver::eObserver(eObserver& source, eCloner& cloner)
    : eTransform(source, cloner), cameraCtrl(cloner.clone(source.cameraCtrl)), orbit(source.orbit), ortho(source.ortho),
      fov(source.fov), nearPlane(source.nearPlane), farPlane(source.farPlane), direction(source.direction),
      up(source.up), right(source.right), pitch(source.pitch), yaw(source.yaw)
{
    for (int i = 0; i < 4; ++i)
        orthoBox[i] = source.orthoBox[i];
    // The node part came with the source's cache bits; the caches did not.
    clearBillboardCaches();
}

eObserver::~eObserver()
{
    cameraCtrl = nullptr;
}

void eObserver::serialize(eArchive& ar)
{
    // The order of the transfers below is the record's layout for loading and saving alike, so a
    // new field needs its own version test where it is added.
    if (ar.version() >= 20 && !ar.dynamicOnly)
        eNode::serialize(ar);
    ar << local << world;
    if (ar.version() >= 66)
        serializeSRPCtrl(ar);
    ar.swap1(&ortho);
    for (float& f : orthoBox)
        ar.swap4(&f);
    ar.swap4(&fov);
    // Carried but not taken: the level loader sets the range.
    float n = nearPlane, f = farPlane;
    ar.swap4(&n);
    ar.swap4(&f);
    ar << direction << up << right;
    ar.swap4(&pitch);
    ar.swap4(&yaw);
    if (ar.version() >= 19)
        ar.swap1(&orbit);
    else if (ar.isLoading())
        orbit = false;
    if (ar.version() >= 24)
        ar << cameraCtrl;
    if (ar.isLoading())
        clearBillboardCaches();
}

void eObserver::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    // A null anim counts as running. The controller goes before the transform's update so that
    // what it writes to local is already in place there; while paused, lastObserverTime keeps its
    // old value.
    clearBillboardCaches();
    if (!anim || !anim->paused) {
        const u32 start = timerStart();
        evalFrame(dt, t);
        lastObserverTime = timerStop(start);
    }
    eTransform::update(anim, dt, t, parentWorld, parentMoved);
}

void eObserver::attachCtrl(eCameraCtrl* c)
{
    if (c)
        cameraCtrl = c;
}

void eObserver::detachCtrl()
{
    cameraCtrl = nullptr;
}

eCameraCtrl* eObserver::getCtrl()
{
    return cameraCtrl;
}

int eObserver::evalFrame(float dt, float t)
{
    // Held for the call: the controller may detach itself.
    if (eRef<eCameraCtrl> c = cameraCtrl)
        c->eval(this, dt, t);
    return 0;
}

// The axis vectors are the unit axes put through one rotation, so they stay perpendicular; at
// pitch and yaw 0 they are (1, 0, 0), (0, 1, 0) and (0, 0, 1). Nothing is clamped here; rotate
// does that.
void eObserver::setPitchYaw(float p, float y)
{
    pitch = p;
    yaw = y;
    const eQuat P(ePoint3(1.0f, 0.0f, 0.0f), toUnits(p), false);
    const eQuat Y(ePoint3(0.0f, 0.0f, 1.0f), toUnits(y), false);
    const eQuat q = P * Y;
    q.xform(right, ePoint3(1.0f, 0.0f, 0.0f));
    q.xform(direction, ePoint3(0.0f, 1.0f, 0.0f));
    q.xform(up, ePoint3(0.0f, 0.0f, 1.0f));
    // Turns about the camera's own right axis, so right must already be computed.
    local.rotation = q * eQuat(right, -kQuarterTurn, false);
    clearBillboardCaches();
}

void eObserver::rotate(float dPitch, float dYaw)
{
    // From pitch 80, adding 20 gives 100, held at 90. Yaw 350 plus 20 wraps to 10, and -350 minus
    // 20 to -10.
    float p = pitch + dPitch;
    p = p < -90.0f ? -90.0f : p > 90.0f ? 90.0f : p;
    setPitchYaw(p, std::fmod(yaw + dYaw, 360.0f));
}

void eObserver::setDirUpRight(const ePoint3& dir, const ePoint3&, const ePoint3&)
{
    const float length = dir.length();
    if (length == 0.0f)
        return;
    // A dir of (1, 0, 0) gives yaw 90 and pitch 0; (0, 0, 1) gives pitch -90. Dividing z by the
    // length lets dir be other than a unit vector.
    const float y = std::atan2(dir.x, dir.y) * kDegreesPerRadian;
    const float p = -std::asin(dir.z / length) * kDegreesPerRadian;
    setPitchYaw(p, y);
}

void eObserver::setDir(const ePoint3& dir)
{
    if (dir.length() == 0.0f)
        return;
    // This call leaves a rotated unit axis in direction; the assignment after it puts back dir
    // with its own length, so it has to come last.
    setDirUpRight(dir, up, right);
    direction = dir;
}

void eObserver::setOrtho(float left, float rightEdge, float bottom, float top)
{
    ortho = true;
    orthoBox[0] = rightEdge;
    orthoBox[1] = left;
    orthoBox[2] = bottom;
    orthoBox[3] = top;
}

void eObserver::apply()
{
    // The distance from the origin is kept: with direction (0, 1, 0) and a position 100 away, the
    // camera goes to (0, -100, 0).
    if (orbit)
        local.position = -direction * local.position.length();
    if (!ortho) {
        C_MTXPerspective(_Projection, fov, 1.3333334f, nearPlane, farPlane);
        GXSetProjection(_Projection, GX_PERSPECTIVE);
    }
    ePoint3 eye = local.position;
    // Taken before the debug shift, so the shifted eye still looks at the same point; eye is a
    // copy, so local.position does not move.
    const ePoint3 target = eye + direction;
    // A view from behind, above and to the right, for looking at the camera.
    if (eisKeyToggled(73))
        eye = eye - direction * 200.0f + right * 100.0f + up * 100.0f;
    if (eDrawContext* dc = eDrawContext::_Current)
        dc->matrixStack.lookAt(eye, target, up);
    setupFrustumClipPlanes();
}

void eObserver::setupFrustumClipPlanes()
{
    // The eye looks down -z. With the near plane at 32, a point at z = -100 gives 100 - 32 = 68,
    // inside; one at z = -10 gives -22, outside.
    planes[4] = plane(0.0f, 0.0f, -1.0f, -nearPlane);
    planes[5] = plane(0.0f, 0.0f, 1.0f, farPlane);
    if (ortho) {
        // Only the top edge of the box is read: it serves as half the height, and times the
        // window's aspect as half the width.
        const float T = orthoBox[3];
        const float a = gleWindowAspect();
        planes[0] = plane(0.0f, 1.0f, 0.0f, T);
        planes[1] = plane(0.0f, -1.0f, 0.0f, T);
        planes[2] = plane(1.0f, 0.0f, 0.0f, T * a);
        planes[3] = plane(-1.0f, 0.0f, 0.0f, T * a);
        const float gy = 2040.0f * T / 224.0f;
        const float gx = 2040.0f * T * a / 320.0f;
        guardPlanes[0] = plane(0.0f, 1.0f, 0.0f, gy);
        guardPlanes[1] = plane(0.0f, -1.0f, 0.0f, gy);
        guardPlanes[2] = plane(1.0f, 0.0f, 0.0f, gx);
        guardPlanes[3] = plane(-1.0f, 0.0f, 0.0f, gx);
        return;
    }
    // Vertical and horizontal half-angles, then those of the guard band.
    const float h = 0.5f * fov * kPi / 180.0f;
    // The width follows through tangents, not angles: at a fov of 90, h is 45 degrees and w is
    // atan(1.3333) = 53.1 degrees.
    const float w = std::atan(1.3333334f * std::tan(h));
    const float H = 0.5f * (float)gleWindowHeight();
    const float gv = std::atan(2040.0f * std::tan(h) / H);
    const float gw = std::atan(2040.0f * std::tan(w) / 320.0f);
    // The side planes pass through the eye, hence d = 0. At h = 45 degrees the first is (0, 0.707,
    // -0.707), so (0, -10, -10) gives 0 and lies just on the bottom edge.
    planes[0] = plane(0.0f, std::cos(h), -std::sin(h), 0.0f);
    planes[1] = plane(0.0f, -std::cos(h), -std::sin(h), 0.0f);
    planes[2] = plane(std::cos(w), 0.0f, -std::sin(w), 0.0f);
    planes[3] = plane(-std::cos(w), 0.0f, -std::sin(w), 0.0f);
    guardPlanes[0] = plane(0.0f, std::cos(gv), -std::sin(gv), 0.0f);
    guardPlanes[1] = plane(0.0f, -std::cos(gv), -std::sin(gv), 0.0f);
    guardPlanes[2] = plane(std::cos(gw), 0.0f, -std::sin(gw), 0.0f);
    guardPlanes[3] = plane(-std::cos(gw), 0.0f, -std::sin(gw), 0.0f);
}

const eQuat& eObserver::getFullBillboard()
{
    if (!(flags & OBSERVER_FULL_CACHED)) {
        fullBillboard = eQuat(ePoint3(1.0f, 0.0f, 0.0f), kQuarterTurn, false) * local.rotation;
        flags |= OBSERVER_FULL_CACHED;
    }
    return fullBillboard;
}

const eQuat& eObserver::getZBindBillboardRot()
{
    if (!(flags & OBSERVER_ZBIND_CACHED)) {
        ePoint3 v;
        local.rotation.xform(v, ePoint3(1.0f, 0.0f, 0.0f));
        // 10430.378 is 65536 / (2 * pi), units per radian. If the turned x axis is (0, 1, 0),
        // atan2 gives 0 and the result is a quarter turn about z.
        const int units = (int)(10430.378f * std::atan2(v.x, v.y)) + kQuarterTurn;
        zBindBillboard = eQuat(ePoint3(0.0f, 0.0f, 1.0f), units, false);
        flags |= OBSERVER_ZBIND_CACHED;
    }
    return zBindBillboard;
}

// The disc layer puts the common path in front of the name, so the quick
// save lands where the quick load looks.
static const char kQuickSaveName[] = "observer.ar";

void eObserver::quickSave()
{
    eArchive ar;
    // At version 20 serialize includes the orbit flag but not the camera controller, which starts
    // at 24, so a quick load leaves the attached one alone.
    ar.saveBegin(20, true);
    serialize(ar);
    ar.saveClose();
    ar.save(kQuickSaveName);
    dprintf("archive '%s' saved.\n", kQuickSaveName);
}

void eObserver::quickLoad()
{
    if (!eFS::fileExists(kQuickSaveName))
        return;
    eArchive ar;
    if (!ar.load(kQuickSaveName))
        return;
    ar.loadBegin(6, 20, true);
    // For versions below 19 this sets orbit to false, and the flag read after it then decides.
    serialize(ar);
    // Older quick saves carry the orbit flag once more after the record.
    if (ar.version() < 20)
        ar.swap1(&orbit);
    ar.loadClose();
    dprintf("archive '%s' loaded.\n", kQuickSaveName);
}
