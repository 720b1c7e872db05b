// The segment trace: the crossings of a straight segment with mesh triangles,
// collision spheres and collision cylinders, each test in the frame of the
// object under test. The tracer keeps no crossing; every one goes to hit, in
// the order fixed below, and derived probes choose among them.
#pragma once

#include "collision/Plane.h"
#include "core/Point.h"

// One crossing: the point and the plane handed to hit.
struct eTraceCrossing {
    ePoint3 point;
    ePlane plane;
};

// By the dominant axis of a triangle's normal (0 x, 1 y, 2 z): the two axes
// of the plane that drops it, in cyclic order.
extern const int planeid[3][2];

// The first point of the segment inside the box (faces count as inside): a
// clip of the start point towards the end, face by face; false when the
// segment misses the box.
bool isectLineBox(ePoint3& entry, const ePoint3& from, const ePoint3& to, const eBox3& box);

// The crossing of the segment s-e with the triangle p0 p1 p2: the ends
// strictly on opposite sides of its plane (either way round) and the point
// inside the triangle or on its boundary. False for a degenerate triangle.
bool segmentTriangle(const ePoint3& s, const ePoint3& e, const ePoint3& p0, const ePoint3& p1, const ePoint3& p2,
                     ePoint3& point, ePlane& plane);

// The crossings of the segment s-e with the sphere of radius r about the
// origin, outward normals: the exit, then the entry. Returns how many.
int segmentSphere(const ePoint3& s, const ePoint3& e, float r, eTraceCrossing out[2]);

// The crossings of the segment s-e with the solid x² + y² <= radius²,
// 0 <= z <= height: the side's exit and entry (rim included), then the top
// and the bottom cap (rim excluded). Returns how many.
int segmentCylinder(const ePoint3& s, const ePoint3& e, float radius, float height, eTraceCrossing out[4]);
