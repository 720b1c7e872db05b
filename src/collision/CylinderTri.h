// The cylinder queries' test of one mesh triangle: corner, side and face
// contacts, each handed to the query's hit with the triangle's plane.
//
// Both variants work in a frame whose z axis is the cylinder's axis: the
// upright cylinder's frame is world space moved to its centre (it spans
// -height/2 to height/2), the oriented one's is its own placement (it spans
// 0 to height).
#pragma once

#include "core/Point.h"
#include "core/SRP.h"

class eIsectAction;
class eTriMesh;

// The upright cylinder of radius and height centred on centre (world space)
// against triangle code tri of the mesh placed at meshPlacement; the two
// further ints are not read. Points go to hit in world space, the plane with
// world axes and its distance relative to the centre. True when any contact
// was reported.
bool cylinder_vertices(eIsectAction& action, float radius, float height, const ePoint3& centre, eTriMesh* mesh,
                       const eSRP& meshPlacement, int tri, int, int);

// The cylinder x² + y² <= radius², 0 <= z <= height of cylinderPlacement's
// frame, likewise; points and plane go to hit in that frame.
bool ocylinder_vertices(eIsectAction& action, float radius, float height, const eSRP& cylinderPlacement,
                        eTriMesh* mesh, const eSRP& meshPlacement, int tri, int, int);

// Whether p lies inside the triangle abc or on its border seen along z, the
// winding taken from the sign of normal.z; false when |normal.z| < 1e-6.
bool point_on_triangle(const ePoint3& p, const ePoint3& a, const ePoint3& b, const ePoint3& c,
                       const ePoint3& normal);
