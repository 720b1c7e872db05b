// The small camera gadgets scripts use on the game camera: the spline-hint
// follow camera, which follows the point a spline mover has reached instead
// of the actor's own; the field-of-view gadget, which eases the game
// camera's field of view; and the shaker, whose "shake" goes on to the
// application's observer, the game camera, so that an actor's script can
// shake the view without naming the camera. Also the search along closed
// paths with which the course cameras and the board modes follow where a
// point lies along a loop. The gadgets live in GCameraGadgets.cpp.
#pragma once

#include "core/Point.h"
#include "gadgets/SplineBase.h"
#include "game/camera/FollowCameraCtrl.h"
#include "script/FloatValue.h"
#include "script/Gadget.h"

class eBezierSplineNode;
class eSpline3D;

// Moves t, in place, to a nearby zero of f along the node's first spline,
// the range 0 to 1 taken as a circle; f gets the parameter, ctx and the
// spline. A search that brackets no sign change or does not converge
// leaves t as it was.
void cyclicSplinePlaneIntegrateGeneric(float& t, eBezierSplineNode* node, const void* ctx,
                                       float (*f)(float, const void*, eSpline3D*), float tolerance);
// The search for the plane through p across the path: where p lies along it.
void cyclicSplinePlaneIntegrate(float& t, eBezierSplineNode* node, const ePoint3& p, float tolerance);
// How far the point *p (an ePoint3) lies ahead of the spline's point at t,
// along its unit tangent there; in the spline's own coordinates.
float planeDistFunc(float t, const void* p, eSpline3D* s);

// A follow camera whose target point is where a spline mover stands on its
// path, once a script has named the mover with "setSplineBase".
class eSplineHintFollowCameraCtrl : public eFollowCameraCtrl {
    E_TYPE(eSplineHintFollowCameraCtrl)
    E_HANDLER()
public:
    // Read through a weak link: the mover's actor may go first.
    eWeakRef<eSplineBase> splineBase;

    eSplineHintFollowCameraCtrl() = default;
    ~eSplineHintFollowCameraCtrl() override;

    // The base's restart; the mover is forgotten until named again.
    void restart() override;
    // The mover's point on its path; the target's own without one.
    ePoint3 getTargetPos() override;
};

// Drives the game camera's field of view, in degrees, by the eased value
// "fov" while its state is active.
class eCameraFOVCtrl : public Gadget {
    E_TYPE(eCameraFOVCtrl)
    E_HANDLER()
public:
    static constexpr float kDefaultFov = 75.0f;
    // Keys of the value's settings as properties write them.
    enum : int { FOV = 0 };

    eFloatValue fov;

    eCameraFOVCtrl();
    ~eCameraFOVCtrl() override;

    void update(eAnimate* animation) override;
    // The value on the scene's clock, and the view set to it at once.
    void restart() override;
};

class eCameraShaker : public Gadget {
    E_TYPE(eCameraShaker)
    E_HANDLER()
public:
    ~eCameraShaker() override;
};

extern unsigned eSplineHintFollowCameraCtrl_ClassID;
extern unsigned eCameraFOVCtrl_ClassID;
extern unsigned eCameraShaker_ClassID;

// ---- the motorboat cameras (GCameraMotorboat.cpp, GCameraCourse.cpp)

