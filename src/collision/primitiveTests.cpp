#include "collision/primitiveTests.h"

#include "collision/ShapeNodes.h"
#include "collision/Tracer.h"
#include "collision/isectAction.h"

#include <cmath>

namespace {

float horizontalDistance(const ePoint3& p, const ePoint3& q)
{
    const float dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A sphere (centre c, radius r) against the upright cylinder of radius R
// around the vertical line through axis, from bottom to top; touching counts.
// Comparisons are written so that a NaN (a frame of zero scale) meets
// nothing.
bool uprightMeetsSphere(float R, float bottom, float top, const ePoint3& axis, float r, const ePoint3& c)
{
    const float d = horizontalDistance(c, axis);
    if (c.z > top || c.z < bottom) {
        // Against the cap's plane: the sphere's cut there.
        const float dz = c.z > top ? c.z - top : bottom - c.z;
        if (!(dz <= r))
            return false;
        const float cut = std::sqrt(r * r - dz * dz);
        return d <= cut + R;
    }
    return d - r <= R;
}

} // namespace

bool sphere_sphere(eIsectAction& action, const float& r1, const ePoint3& c1, const float& r2, const ePoint3& c2)
{
    const ePoint3 v = c1 - c2;
    const float d = v.length();
    const ePoint3 u = d == 0.0f ? v : v / d;
    if (!(d < r1 + r2))
        return false;
    action.hit(c2 + u * r2);
    return true;
}

bool cylinder_sphere(eIsectAction& action, const float& R, const float& H, const ePoint3& C, const float& r,
                     const ePoint3& c)
{
    if (!uprightMeetsSphere(R, C.z - H / 2, C.z + H / 2, C, r, c))
        return false;
    action.hit(c);
    return true;
}

bool cylinder_cylinder(eIsectAction& action, const float& r1, const float& h1, const ePoint3& c1, const float& r2,
                       const float& h2, const ePoint3& c2)
{
    const eBox3 b1(ePoint3(c1.x - r1, c1.y - r1, c1.z - h1 / 2), ePoint3(c1.x + r1, c1.y + r1, c1.z + h1 / 2));
    const eBox3 b2(ePoint3(c2.x - r2, c2.y - r2, c2.z - h2 / 2), ePoint3(c2.x + r2, c2.y + r2, c2.z + h2 / 2));
    if (!b1.isect(b2))
        return false;
    if (!(horizontalDistance(c1, c2) < r1 + r2))
        return false;
    action.hit(c1);
    return true;
}

bool ocylinder_sphere(eIsectAction& action, const eSRP& placement, float R, float H, const ePoint3& c, float r)
{
    ePoint3 local;
    placement.inverse().toMatrix4().xform43(local, c);
    const float localRadius = r / std::fabs(placement.scale);
    if (!uprightMeetsSphere(R, 0.0f, H, ePoint3(0.0f, 0.0f, 0.0f), localRadius, local))
        return false;
    action.hit(c);
    return true;
}

bool ocylinder_ocylinder(eIsectAction& action, const eSRP& placement1, float r1, float h1, const eSRP& placement2,
                         float r2, float h2, eCylNode* node)
{
    const float s1 = placement1.scale, s2 = placement2.scale;
    const float R1 = r1 * s1, H1 = h1 * s1, R2 = r2 * s2, H2 = h2 * s2;
    const ePoint3 up(0.0f, 0.0f, 1.0f);
    const ePoint3 a1 = placement1.rotation * up, a2 = placement2.rotation * up;
    const ePoint3& p1 = placement1.position;
    const ePoint3& p2 = placement2.position;
    // The upright pair test places both cylinders above their base points
    // along world z: only right when both stand upright. Parallel cylinders
    // lying down or hanging take the side trace instead.
    if (std::fabs(a1 * a2) > 0.999f && a1.z > 0.999f && a2.z > 0.999f)
        return cylinder_cylinder(action, R1, H1, p1 + ePoint3(0.0f, 0.0f, H1 / 2), R2, H2,
                                 p2 + ePoint3(0.0f, 0.0f, H2 / 2));
    const ePoint3 w = p1 - p2;
    const ePoint3 v = w - a2 * (a2 * w);
    const float len = v.length();
    const ePoint3 e = len == 0.0f ? ePoint3(0.0f, 0.0f, 0.0f) : v / len;
    const float m = len < R2 ? len : R2;
    const ePoint3 A = p2 + a2 * H2 + e * m;
    const ePoint3 B = p2 + e * m;
    // The trace compares with coordinates of the first cylinder's own frame,
    // where its sizes are the unscaled ones.
    return traceCylinder(action, A, B, placement1, r1, h1, node);
}

bool traceCylinder(eIsectAction& action, const ePoint3& from, const ePoint3& to, const eSRP& placement, float R,
                   float H, eCylNode* node)
{
    eMatrix4 inverse;
    placement.toInverseMatrix4(inverse);
    ePoint3 S, E;
    inverse.xform43(S, from);
    inverse.xform43(E, to);
    eTraceCrossing out[4];
    const int n = segmentCylinder(S, E, R, H, out, false);
    for (int i = 0; i < n; ++i)
        if (action.hit(out[i].point, node, -1, out[i].plane))
            return true;
    return false;
}
