// A straight path node from a to b, the parameter running evenly with
// length: the path the camera tests lay their cameras and riders along.
#pragma once

#include "scene/BezierSpline.h"

inline eBezierSplineNode* straightPath(const ePoint3& a, const ePoint3& b)
{
    auto* path = new eBezierSplineNode;
    auto* s = new eSpline3D;
    const ePoint3 third = (b - a) * (1.0f / 3.0f);
    s->addKnot(a, a, a + third);
    s->addKnot(b, b - third, b);
    s->length = (b - a).length();
    path->addSpline(s);
    return path;
}
