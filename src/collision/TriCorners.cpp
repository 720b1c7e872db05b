/*
 * Decodes a triangle code into three vertex indices and transforms those positions by one matrix;
 * corner coincidence is a separate test.
 */
#include "collision/TriCorners.h"

#include "collision/ABTree.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"

#include <cmath>

void triWorldCorners(eTriMesh* mesh, const eSRP& placement, int tri, ePoint3 out[3])
{
    const eTriSource src = triSourceOf(*mesh->getGeoSet());
    int v[3];
    src.corners(unsigned(tri), v);
    eMatrix4 m;
    placement.toMatrix4(m);
    for (int k = 0; k < 3; ++k)
        m.xform43(out[k], src.positions[v[k]]);
}

namespace {

bool coincident(const ePoint3& a, const ePoint3& b)
{
    // A NaN coordinate fails its comparison, so that pair never counts as coincident.
    return std::fabs(a.x - b.x) <= kCoincident && std::fabs(a.y - b.y) <= kCoincident &&
           std::fabs(a.z - b.z) <= kCoincident;
}

} // namespace

bool triCoincident(const ePoint3& a, const ePoint3& b, const ePoint3& c)
{
    // Collinear but separate corners, such as x = 0, 1, 2, give false.
    return coincident(a, b) || coincident(b, c) || coincident(a, c);
}
