#include "collision/CylinderTri.h"

#include "collision/ABTree.h"
#include "collision/Plane.h"
#include "collision/RollEdge.h"
#include "collision/TriCorners.h"
#include "collision/isectAction.h"
#include "render/TriMesh.h"

#include <cmath>

bool point_on_triangle(const ePoint3& p, const ePoint3& a, const ePoint3& b, const ePoint3& c, const ePoint3& normal)
{
    if (std::fabs(normal.z) < 1e-6f)
        return false;
    // Directed so that the inside lies to the right of every edge.
    const ePoint3* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    const ePoint3* upEdges[3][2] = {{&c, &b}, {&b, &a}, {&a, &c}};
    const auto& order = normal.z < 0.0f ? edges : upEdges;
    for (const auto& edge : order) {
        const ePoint3& u = *edge[0];
        const ePoint3& v = *edge[1];
        if (!((p.x - u.x) * (u.y - v.y) <= (p.y - u.y) * (u.x - v.x)))
            return false;
    }
    return true;
}

namespace {

// The triangle against the cylinder x² + y² <= radius², |z - mid| <= height/2
// of the test frame. Every contact goes to report(point) in this order:
// corners of the triangle cut to the height span, crossings of its edges
// with the side, and only when neither gave one, the face.
template <class Report>
bool cylinderTri(const ePoint3 corner[3], float radius, float height, float mid, ePlane& plane, Report report)
{
    const ePoint3& A = corner[0];
    const ePoint3& B = corner[1];
    const ePoint3& C = corner[2];
    if (triCoincident(A, B, C))
        return false;
    // Exactly collinear corners have no plane: a zero normal would reach hit
    // with every contact of the sliver.
    if (!ePlane_create(plane, A, B, C))
        return false;

    const float top = mid + height / 2;
    const float bottom = mid - height / 2;
    if ((A.z > top && B.z > top && C.z > top) || (A.z < bottom && B.z < bottom && C.z < bottom))
        return false;

    // Classified with a margin of 0.01, cut exactly at the top and bottom.
    const float above = top + 0.01f;
    const float below = bottom - 0.01f;
    enum Side { Inside, Above, Below, Neither };
    auto side = [&](const ePoint3& p) {
        if (below < p.z && p.z < above)
            return Inside;
        if (p.z >= above)
            return Above;
        if (p.z <= below)
            return Below;
        return Neither; // not a number
    };
    // The point of the edge q-r at height h. A corner kept inside by the
    // margin lies beyond h itself, so the line would reach h outside the
    // edge (far away on a shallow edge): the cut stays on the edge.
    auto cut = [](const ePoint3& q, const ePoint3& r, float h) {
        float k = (h - r.z) / (q.z - r.z);
        if (k < 0.0f)
            k = 0.0f;
        else if (k > 1.0f)
            k = 1.0f;
        return ePoint3(r.x + k * (q.x - r.x), r.y + k * (q.y - r.y), h);
    };
    ePoint3 poly[7];
    int n = 0;
    const ePoint3* loop[3][2] = {{&A, &C}, {&C, &B}, {&B, &A}};
    for (const auto& edge : loop) {
        const ePoint3& q = *edge[0];
        const ePoint3& r = *edge[1];
        const Side sq = side(q), sr = side(r);
        const float hq = sq == Above ? top : bottom;
        const float hr = sr == Above ? top : bottom;
        if (sq == Inside) {
            poly[n++] = q;
            if (sr == Above || sr == Below)
                poly[n++] = cut(q, r, hr);
        } else if (sr == Inside) {
            if (sq == Above || sq == Below)
                poly[n++] = cut(q, r, hq);
        } else if ((sq == Above && sr == Below) || (sq == Below && sr == Above)) {
            poly[n++] = cut(q, r, hq);
            poly[n++] = cut(q, r, hr);
        }
    }

    bool any = false;
    const float halfSpan = height / 2 + 0.01f;
    const float radial = radius * radius + 0.01f;
    for (int k = 0; k < n; ++k) {
        const ePoint3& v = poly[k];
        if (std::fabs(v.z - mid) < halfSpan && v.x * v.x + v.y * v.y < radial) {
            report(v);
            any = true;
        }
    }

    if (n > 0) {
        poly[n] = poly[0];
        for (int k = 0; k < n; ++k) {
            ePoint3 first, second;
            const int crossings = roll_edge_(first, second, poly[k], poly[k + 1], radius, height, mid);
            if (crossings >= 1)
                report(first);
            if (crossings == 2)
                report(second);
            any = any || crossings > 0;
        }
    }
    if (any)
        return true;

    // A nearly vertical triangle has no footprint to stand on; skipping it
    // here also keeps -d / nz finite.
    const ePoint3& nrm = plane.n;
    if (std::fabs(nrm.z) < 1e-6f)
        return false;
    const float s = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y);
    const float zc = -plane.d / nrm.z;
    // On a slope, the point at distance radius from the axis crossing along
    // the steepest way up.
    const ePoint3 P = s < 0.01f ? ePoint3(0.0f, 0.0f, zc)
                                : ePoint3(-nrm.x * nrm.z * radius / s, -nrm.y * nrm.z * radius / s, zc + radius * s);
    const float reach = radius + 0.01f;
    if (point_on_triangle(P, A, B, C, nrm) && std::fabs(P.z - mid) < height / 2 + 0.02f &&
        P.x * P.x + P.y * P.y <= reach * reach) {
        report(P);
        return true;
    }
    return false;
}

} // namespace

bool cylinder_vertices(eIsectAction& action, float radius, float height, const ePoint3& centre, eTriMesh* mesh,
                       const eSRP& meshPlacement, int tri, int, int)
{
    ePoint3 corner[3];
    triWorldCorners(mesh, meshPlacement, tri, corner);
    for (ePoint3& p : corner)
        p = p - centre;
    ePlane plane;
    const int code = int(unsigned(tri) & ~kStripParity);
    return cylinderTri(corner, radius, height, 0.0f, plane,
                       [&](const ePoint3& p) { action.hit(p + centre, mesh, code, plane); });
}

bool ocylinder_vertices(eIsectAction& action, float radius, float height, const eSRP& cylinderPlacement,
                        eTriMesh* mesh, const eSRP& meshPlacement, int tri, int, int)
{
    ePoint3 corner[3];
    triWorldCorners(mesh, meshPlacement, tri, corner);
    eMatrix4 inverse;
    cylinderPlacement.toInverseMatrix4(inverse);
    for (ePoint3& p : corner)
        inverse.xform43(p, ePoint3(p));
    ePlane plane;
    const int code = int(unsigned(tri) & ~kStripParity);
    return cylinderTri(corner, radius, height, height / 2, plane,
                       [&](const ePoint3& p) { action.hit(p, mesh, code, plane); });
}
