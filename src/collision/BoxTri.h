// The box query's test of one mesh triangle: where an oriented box and the
// triangle cut each other. Crossings only: each of the box's 12 edges against
// the triangle, then each of the triangle's 3 edges against the box's 6 face
// planes, every crossing handed to the query's hit in the box's own frame.
// The query's hit decides whether to go on after a crossing.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"

class eIsectAction;
class eTriMesh;

// The unit axes, as plane normals of the box's faces.
extern ePoint3 ePoint3_xAxis;
extern ePoint3 ePoint3_yAxis;
extern ePoint3 ePoint3_zAxis;

// Half the box's size on each axis (negative for an inverted box): only the
// size counts, the box is tested centred on its position.
ePoint3 boxHalfExtents(const eBox3& box);

// Where the segment a-b of length L crosses the plane n·p + d = 0; an end on
// the plane counts. False when both ends lie strictly on one side or the
// segment lies in the plane.
bool edge_plane(ePoint3& out, const ePoint3& n, float d, const ePoint3& a, const ePoint3& b, float L);

// The box of box's size centred on position and turned by rotation against
// triangle code t of the mesh placed at placement; the two further ints are
// not read. Each crossing goes to the four-argument hit (point and the
// triangle's plane in the box frame, code without the parity flag); returns
// the first nonzero answer, else 0.
int box_tri(eIsectAction& action, const eQuat& rotation, const ePoint3& position, const eBox3& box, eTriMesh* mesh,
            const eSRP& placement, int t, int, int);
