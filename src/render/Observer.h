// eObserver: the view camera, a transform carrying the projection, the
// viewing direction, the eye-space frustum and guard planes for culling and
// the cached billboard rotations; eCameraCtrl: the base of camera
// controllers that move it.
#pragma once

#include "core/Quat.h"
#include "scene/Transform.h"

class eObserver;
class ePivot;

class eCameraCtrl : public eRefCounter {
    E_TYPE(eCameraCtrl)
public:
    eCameraCtrl() = default;
    // For the cloning constructors of the controllers.
    eCameraCtrl(eCameraCtrl& source, eCloner& cloner) : eRefCounter(source, cloner) {}

    virtual void eval(eObserver* observer, float dt, float t) = 0;
    virtual void setTarget(ePivot* target) = 0;
    virtual void reset(eObserver* observer) = 0;
};

// Node flag bits of the observer's billboard caches: set while the cached
// rotation is valid.
enum : unsigned {
    OBSERVER_ZBIND_CACHED = 0x10000,
    OBSERVER_FULL_CACHED = 0x20000,
};

class eObserver : public eTransform {
    E_TYPE(eObserver)
public:
    // (x, y, z, d): a point p is inside when x·p + d >= 0. Bottom, top, left,
    // right, near, far.
    ePoint4 planes[6] = {};
    // Bottom, top, left, right, wider than the side planes.
    ePoint4 guardPlanes[4] = {};
    // Not "ctrl": that is the transform's placement controller.
    eRef<eCameraCtrl> cameraCtrl;
    // While set, apply puts the observer on the line through the world
    // origin, facing it.
    bool orbit = false;
    bool ortho = false;
    // Right, left, bottom, top.
    float orthoBox[4] = {200.0f, -200.0f, -200.0f, 200.0f};
    // Vertical, in degrees.
    float fov = 75.0f;
    float nearPlane = 32.0f;
    float farPlane = 220000.0f;
    ePoint3 direction{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f}, right{1.0f, 0.0f, 0.0f};
    // Degrees.
    float pitch = 0.0f, yaw = 0.0f;
    eQuat zBindBillboard = eQuat::identityQuat, fullBillboard = eQuat::identityQuat;

    // The registry's: "observer" at the origin, pitch and yaw 0.
    eObserver();
    // The node is named "Observer" whatever the name given.
    eObserver(const eString& name, const ePoint3& position, float pitch, float yaw);
    // The controller goes through the cloner, so a shared one stays shared;
    // planes and billboard caches are not copied.
    eObserver(eObserver& source, eCloner& cloner);
    ~eObserver() override;

    void serialize(eArchive& ar) override;
    // Clears the billboard caches; unless anim is paused, lets the controller
    // move the observer (timed into lastObserverTime); then the transform's.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;

    // A null controller is ignored: the current one stays.
    virtual void attachCtrl(eCameraCtrl* c);
    virtual void detachCtrl();
    virtual eCameraCtrl* getCtrl();
    virtual void setLookAtTarget(ePivot*) {}
    // The attached controller's eval; 0.
    virtual int evalFrame(float dt, float t);

    void setPitchYaw(float pitch, float yaw);
    // Pitch is clamped to -90..90; yaw keeps the sign of the sum within -360..360.
    void rotate(float dPitch, float dYaw);
    // Pitch and yaw from dir; up and right are not used. A zero dir changes nothing.
    void setDirUpRight(const ePoint3& dir, const ePoint3& up, const ePoint3& right);
    // As setDirUpRight, then dir is kept as the direction as given.
    void setDir(const ePoint3& dir);

    void setRange(float nearZ, float farZ)
    {
        nearPlane = nearZ;
        farPlane = farZ;
    }
    void setOrtho(float left, float right, float bottom, float top);
    void setPersp(float fieldOfView)
    {
        ortho = false;
        fov = fieldOfView;
    }

    // Projection (perspective only) and the view onto the current draw
    // context's matrix stack, then the planes.
    void apply();
    void setupFrustumClipPlanes();

    // Cached until the orientation changes or the next update.
    const eQuat& getFullBillboard();
    const eQuat& getZBindBillboardRot();

    void drawStats(int, int) {}

    // The quick save: this observer's changing state in "observer.ar" under
    // the common path, as a version-20 archive.
    void quickSave();
    // Reads "observer.ar" back (versions 6 to 20; others are fatal); a
    // missing file changes nothing.
    void quickLoad();

private:
    void clearBillboardCaches() { flags &= ~(OBSERVER_ZBIND_CACHED | OBSERVER_FULL_CACHED); }
};

// The perspective projection the observer last applied; the 2D mode
// restores it.
extern float _Projection[4][4];
// Seconds the observer's controller took in the last update.
extern float lastObserverTime;

extern unsigned eObserver_ClassID;
extern unsigned eCameraCtrl_ClassID;
