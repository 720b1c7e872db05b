/*
 * Takes the cross product of two edges from p1 as the normal and sets d so that p1 lies on the
 * plane; swapping p2 and p3 flips both.
 */
#include "collision/Plane.h"

#include <cmath>

ePlane::ePlane(const ePoint3& p1, const ePoint3& p2, const ePoint3& p3)
{
    n = (p2 - p1) ^ (p3 - p1);
    if (n * n != 0.0f)
        n = n / std::sqrt(n * n);
    d = -(n * p1);
}

bool ePlane_create(ePlane& plane, const ePoint3& p1, const ePoint3& p2, const ePoint3& p3)
{
    plane.n = (p2 - p1) ^ (p3 - p1);
    const float len = std::sqrt(plane.n * plane.n);
    if (len == 0.0f)
        return false;
    plane.n = plane.n * (1.0f / len);
    plane.d = -(plane.n * p1);
    return true;
}
