// The plane every triangle test hands to a query's hit: a normal and a
// distance, n·p + d = 0 on the plane, so that n·p + d is the signed distance
// of p for a unit normal, positive on the side the normal faces.
#pragma once

#include "core/Point.h"

#include <type_traits>

struct ePlane {
    ePoint3 n;
    float d;

    // Leaves the four values unset.
    ePlane() = default;
    ePlane(const ePoint3& normal, float distance) : n(normal), d(distance) {}
    // Through p1, p2, p3: the right-handed normal of the triangle at unit
    // length; exactly collinear or coincident points leave it (0, 0, 0) and
    // d 0.
    ePlane(const ePoint3& p1, const ePoint3& p2, const ePoint3& p3);

    float distance(const ePoint3& p) const { return n * p + d; }
};

static_assert(std::is_trivially_copyable_v<ePlane> && sizeof(ePlane) == 16);

// The plane of three points, for tests that skip degenerate triangles: false
// when the cross product has length exactly 0 (a zero-area triangle, or one
// whose cross product underflows); the plane then holds that unnormalised
// normal and keeps its d.
bool ePlane_create(ePlane& plane, const ePoint3& p1, const ePoint3& p2, const ePoint3& p3);
