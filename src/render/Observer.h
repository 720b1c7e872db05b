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
    virtual void eval(eObserver* observer, float dt, float t) = 0;
    virtual void setTarget(ePivot* target) = 0;
    virtual void reset(eObserver* observer) = 0;
};

class eObserver : public eTransform {
    E_TYPE(eObserver)
public:
    // (x, y, z, d): a point p is inside when x·p + d >= 0. Bottom, top, left,
    // right, near, far.
    ePoint4 planes[6];
    // Bottom, top, left, right, wider than the side planes.
    ePoint4 guardPlanes[4];
    eRef<eCameraCtrl> ctrl;
    bool orbit = false;
    bool ortho = false;
    // Right, left, bottom, top.
    float orthoBox[4] = {200.0f, -200.0f, -200.0f, 200.0f};
    float fov = 75.0f;
    float nearPlane = 32.0f;
    float farPlane = 220000.0f;
    ePoint3 direction, up, right;
    float pitch = 0.0f, yaw = 0.0f;
    eQuat zBindBillboard, fullBillboard;

    eObserver();
    eObserver(const eString& name, const ePoint3& position, float pitch, float yaw);
    eObserver(eObserver& source, eCloner& cloner);
    ~eObserver() override;
};

// The perspective projection the observer last applied; the 2D mode
// restores it.
extern float _Projection[4][4];

extern unsigned eObserver_ClassID;
extern unsigned eCameraCtrl_ClassID;
