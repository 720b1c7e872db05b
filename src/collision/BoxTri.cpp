/*
 * Finds crossings in the box's own frame, where the box is centred on the origin with its faces
 * square to the axes, so containment is a comparison of absolute coordinates with the half
 * extents. box_tri moves the triangle there, edge_plane computes each crossing, and those that lie
 * within both shapes go to the action's hit at once. The box's edges come first, then the
 * triangle's; a nonzero answer from hit skips the rest.
 */
#include "collision/BoxTri.h"

#include "collision/ABTree.h"
#include "collision/CylinderTri.h"
#include "collision/Plane.h"
#include "collision/TriCorners.h"
#include "collision/isectAction.h"
#include "render/TriMesh.h"

#include <cmath>

ePoint3 ePoint3_xAxis;
ePoint3 ePoint3_yAxis;
ePoint3 ePoint3_zAxis;

namespace {

// Fills the axes during static initialisation. box_tri uses them as face normals, so it must not
// run from another file's static initialisers, which may come earlier.
struct AxesInit {
    AxesInit()
    {
        ePoint3_xAxis = ePoint3(1.0f, 0.0f, 0.0f);
        ePoint3_yAxis = ePoint3(0.0f, 1.0f, 0.0f);
        ePoint3_zAxis = ePoint3(0.0f, 0.0f, 1.0f);
    }
} axesInit;

// Corner k of the box of half extents h: bit 4 takes -x, bit 2 -y, bit 1 -z.
ePoint3 corner(const ePoint3& h, int k)
{
    return ePoint3(k & 4 ? -h.x : h.x, k & 2 ? -h.y : h.y, k & 1 ? -h.z : h.z);
}

// The box's edges in test order: two corners and the axis it runs along.
struct BoxEdge {
    int from, to, axis;
};
// Corners 0, 3, 5 and 6 differ pairwise in two bits, so no two share an edge, and the three edges
// from each make the twelve without repeats.
constexpr BoxEdge kBoxEdges[12] = {{0, 1, 2}, {0, 2, 1}, {0, 4, 0}, {3, 1, 1}, {3, 2, 2}, {3, 7, 0},
                                   {5, 1, 0}, {5, 4, 2}, {5, 7, 1}, {6, 2, 0}, {6, 4, 1}, {6, 7, 2}};

float component(const ePoint3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

} // namespace

ePoint3 boxHalfExtents(const eBox3& box)
{
    return ePoint3((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f);
}

bool edge_plane(ePoint3& out, const ePoint3& n, float d, const ePoint3& a, const ePoint3& b, float L)
{
    const float da = n * a + d, db = n * b + d;
    if (da * db > 0.0f)
        return false;
    // A box flat on one axis gives edges of length 0; returning here avoids dividing by L.
    if (L == 0.0f) {
        out = b;
        return true;
    }
    // L cancels out of the result, so the negative length of an inverted box gives the same point.
    // With a.z = 1, b.z = -1, L = 2 and the plane z = 0, un and da / un are -1 and out.z is 0.
    const ePoint3 u = (b - a) / L;
    const float un = u * n;
    if (un == 0.0f)
        return false;
    out = a - u * (da / un);
    return true;
}

int box_tri(eIsectAction& action, const eQuat& rotation, const ePoint3& position, const eBox3& box, eTriMesh* mesh,
            const eSRP& placement, int t, int, int)
{
    const ePoint3 h = boxHalfExtents(box);
    ePoint3 world[3];
    triWorldCorners(mesh, placement, t, world);
    const eQuat back(-rotation.x, -rotation.y, -rotation.z, rotation.w);
    ePoint3 T[3];
    for (int i = 0; i < 3; ++i)
        back.xform(T[i], world[i] - position);
    if (triCoincident(T[0], T[1], T[2]))
        return 0;
    // Three distinct but collinear corners have no plane: a zero normal
    // would reach the query's hit with every crossing of their edges.
    ePlane plane;
    if (!ePlane_create(plane, T[0], T[1], T[2]))
        return 0;
    const int code = int(unsigned(t) & ~kStripParity);
    // An inverted box has negative half extents, which no absolute coordinate could stay within.
    const ePoint3 size(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z));

    for (const BoxEdge& e : kBoxEdges) {
        ePoint3 p;
        if (!edge_plane(p, plane.n, plane.d, corner(h, e.from), corner(h, e.to), 2.0f * component(h, e.axis)))
            continue;
        if (!(std::fabs(p.x) <= size.x && std::fabs(p.y) <= size.y && std::fabs(p.z) <= size.z))
            continue;
        if (!point_on_triangle(p, T[0], T[1], T[2], plane.n))
            continue;
        if (const int r = action.hit(p, mesh, code, plane))
            return r;
    }

    const ePoint3* axes[3] = {&ePoint3_xAxis, &ePoint3_yAxis, &ePoint3_zAxis};
    const int segments[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // Side 1 with h.x = 2 is the plane x + 2 = 0, the face at x = -2; side -1 is the opposite
    // face.
    for (float side : {1.0f, -1.0f})
        for (const auto& s : segments) {
            const ePoint3& a = T[s[0]];
            const ePoint3& b = T[s[1]];
            const float length = (b - a).length();
            for (int axis = 0; axis < 3; ++axis) {
                ePoint3 p;
                if (!edge_plane(p, *axes[axis], side * component(h, axis), a, b, length))
                    continue;
                // On its own axis the point lies on the face by construction.
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                if (!(std::fabs(component(p, u)) <= component(size, u) &&
                      std::fabs(component(p, v)) <= component(size, v)))
                    continue;
                if (const int r = action.hit(p, mesh, code, plane))
                    return r;
            }
        }
    // A triangle wholly inside the box crosses nothing and also ends here.
    return 0;
}
