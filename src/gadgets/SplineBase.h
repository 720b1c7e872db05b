// eSplineBase: the gadget that ties its actor to a path node and keeps the
// actor's place on it as one parameter from 0 to 1. The movers built on it
// advance the parameter; the spline-hint follow camera reads the point it
// has reached. For now it holds the path and the parameter only.
#pragma once

#include "core/Point.h"
#include "scene/BezierSpline.h"
#include "script/Gadget.h"

class eSplineBase : public Gadget {
    E_TYPE(eSplineBase)
public:
    eRef<eBezierSplineNode> spline;
    bool useDefaultSpline = true;
    float t = 0.0f;
    float prevT = 0.0f;
    bool takeSplineFromCtrl = false;

    eSplineBase() = default;
    ~eSplineBase() override;

    // The path's point at t in the path node's own space; the origin
    // without a path.
    ePoint3 getPosOnSpline() const;
};

extern unsigned eSplineBase_ClassID;
