// The sphere query's test of one mesh triangle: at most one contact, a point
// and the triangle's world plane, handed to the query's hit.
#pragma once

#include "core/Point.h"
#include "core/SRP.h"

class eIsectAction;
class eTriMesh;

// Added to every query radius: contacts are found within radius + 0.01.
constexpr float kContactSkin = 0.01f;

// The sphere of radius about centre (world space) against triangle code t of
// the mesh placed at placement; the two further ints are not read. Reports at
// most one contact through the four-argument hit (code without the parity
// flag) and returns whether it did.
bool sphere_vertices(eIsectAction& action, float radius, const ePoint3& centre, eTriMesh* mesh, const eSRP& placement,
                     int t, int, int);

// Where the line from a through b first meets the sphere of radius r about c;
// b lies inside the sphere.
ePoint3 sphere_edge(const ePoint3& c, float r, const ePoint3& a, const ePoint3& b);

// The foot of the perpendicular from p onto the segment a-b, written to out
// when it lies within the segment (ends included); false leaves out alone.
bool circle_edge(ePoint3& out, const ePoint3& p, const ePoint3& a, const ePoint3& b);
