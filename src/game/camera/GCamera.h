// The small camera gadgets scripts use on the game camera. For now the
// shaker: a gadget whose "shake" goes on to the application's observer,
// the game camera, so that an actor's script can shake the view without
// naming the camera. Also the search along closed paths with which the
// course cameras and the board modes follow where a point lies along a loop.
#pragma once

#include "core/Point.h"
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

class eCameraShaker : public Gadget {
    E_TYPE(eCameraShaker)
    E_HANDLER()
};

extern unsigned eCameraShaker_ClassID;
