#include "collision/SphereTri.h"

#include "collision/ABTree.h"
#include "collision/Plane.h"
#include "collision/TriCorners.h"
#include "collision/isectAction.h"
#include "render/TriMesh.h"

#include <cmath>

ePoint3 sphere_edge(const ePoint3& c, float r, const ePoint3& a, const ePoint3& b)
{
    const ePoint3 u = (b - a).normalize();
    const ePoint3 ca = c - a;
    const float t = ca * u;
    float q = r * r - (ca * ca - t * t);
    // b lies inside, so q >= 0 in exact arithmetic; rounding on a nearly
    // tangent line can take it just below, and its root would be NaN.
    if (q < 0.0f)
        q = 0.0f;
    return a + u * (t - std::sqrt(q));
}

bool circle_edge(ePoint3& out, const ePoint3& p, const ePoint3& a, const ePoint3& b)
{
    const ePoint3 ab = b - a;
    const float len = ab.length();
    const ePoint3 u = len != 0.0f ? ab / len : ab;
    const float ta = (p - a) * u;
    const float tb = (p - b) * u;
    if (std::fabs(ta + tb) > len)
        return false;
    out = a + u * ta;
    return true;
}

namespace {

ePoint3 mid(const ePoint3& a, const ePoint3& b)
{
    return (a + b) * 0.5f;
}

// An edge (a, b) of the region stage with its opposite corner o and
// reference corner r: h is the signed distance of q from the edge line within
// the plane, and q lies beyond the edge when h and the opposite corner's
// distance differ in sign, whatever the winding.
struct RegionEdge {
    float h;
    bool out;

    RegionEdge(const ePoint3& a, const ePoint3& b, const ePoint3& o, const ePoint3& r, const ePoint3& n,
               const ePoint3& q)
    {
        const ePoint3 m = ((a - b) ^ n).normalize();
        h = m * (q - r);
        out = h * (m * (o - r)) < 0.0f;
    }
};

// The contact of a sphere that holds no corner: face, edge or corner region
// of the projected centre q, the skin sphere cutting the plane in a circle of
// radius rho.
bool regionContact(ePoint3& contact, const ePoint3 p[3], const ePoint3& n, const ePoint3& q, float rho)
{
    const RegionEdge e01(p[0], p[1], p[2], p[0], n, q);
    const RegionEdge e20(p[2], p[0], p[1], p[0], n, q);
    const RegionEdge e12(p[1], p[2], p[0], p[1], n, q);
    // Beyond both edges at a corner (an obtuse one, or past its apex): only
    // the corner itself can be touched.
    auto corner = [&](const ePoint3& v) {
        if ((v - q).length() >= rho)
            return false;
        contact = v;
        return true;
    };
    auto edge = [&](const RegionEdge& e, const ePoint3& a, const ePoint3& b) {
        return std::fabs(e.h) < rho && circle_edge(contact, q, a, b);
    };
    if (e01.out && e20.out)
        return corner(p[0]);
    if (e01.out && e12.out)
        return corner(p[1]);
    if (e01.out)
        return edge(e01, p[0], p[1]);
    if (!e12.out && !e20.out) {
        contact = q;
        return true;
    }
    if (!e20.out)
        return edge(e12, p[1], p[2]);
    if (e12.out)
        return corner(p[2]);
    return edge(e20, p[2], p[0]);
}

} // namespace

bool sphere_vertices(eIsectAction& action, float radius, const ePoint3& centre, eTriMesh* mesh, const eSRP& placement,
                     int t, int, int)
{
    ePoint3 p[3];
    triWorldCorners(mesh, placement, t, p);
    if (triCoincident(p[0], p[1], p[2]))
        return false;
    // Exactly collinear corners have no plane: its zero normal would pass
    // every test and reach hit as a face contact that cannot be normalised.
    ePlane plane;
    if (!ePlane_create(plane, p[0], p[1], p[2]))
        return false;

    const float R = radius + kContactSkin;
    const ePoint3& n = plane.n;
    const float s = n * centre - n * p[0];
    if (std::fabs(s) > R)
        return false;

    const bool in0 = (p[0] - centre).length() < R;
    const bool in1 = (p[1] - centre).length() < R;
    const bool in2 = (p[2] - centre).length() < R;
    ePoint3 contact;
    // From the outside part of the triangle towards the inside part, where
    // the line enters the skin sphere.
    if (in0 && in1 && in2)
        contact = centre;
    else if (in0 && in1)
        contact = sphere_edge(centre, R, p[2], mid(p[0], p[1]));
    else if (in0 && in2)
        contact = sphere_edge(centre, R, p[1], mid(p[0], p[2]));
    else if (in0)
        contact = sphere_edge(centre, R, mid(p[1], p[2]), p[0]);
    else if (in1 && in2)
        contact = sphere_edge(centre, R, p[0], mid(p[1], p[2]));
    else if (in1)
        contact = sphere_edge(centre, R, mid(p[0], p[2]), p[1]);
    else if (in2)
        contact = sphere_edge(centre, R, mid(p[0], p[1]), p[2]);
    else if (!regionContact(contact, p, n, centre - n * s, std::sqrt(R * R - s * s)))
        return false;

    action.hit(contact, mesh, int(unsigned(t) & ~kStripParity), plane);
    return true;
}
