// eNPatchTess: the point of the smooth surface that a mesh triangle's vertex
// normals describe (the cubic Bezier triangle of the curved point-normal
// construction), for a point on or near that triangle. The snow camera hands
// it the ground point its trace found, so that its aim follows a smooth
// slope rather than the mesh's facets.
#pragma once

#include "core/Point.h"

class eTriMesh;

class eNPatchTess {
public:
    // Set once the warning for a mesh without normals has been printed: it
    // is printed once a run.
    static bool _noNormalsWarned;

    // tri: the triangle's first corner in the index list (or vertex list),
    // bit 30 set for a strip triangle whose last two corners are swapped.
    // p and the answer are in world space. A mesh without normals, a corner
    // outside its arrays or a degenerate triangle answers p.
    static ePoint3 eval(eTriMesh* mesh, int tri, const ePoint3& p);
};
