// The hero query's inner loop: one triangle against the vertical trace and
// the three slices of the hull (processTri, coneTri and the two cone
// quadratics), and the rules every contact goes through whatever it touched:
// the trace bands (checkTracedPoint), whether an edge blocks (processEdge),
// the hurt message, and the tangent edges of spheres and cylinders.
#include "collision/ABTree.h"
#include "collision/CylinderTri.h"
#include "collision/TriCorners.h"
#include "game/combat/combat.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"

#include <cmath>
#include <iostream>

namespace {

constexpr uint32_t kWater = 0x10000000u;
constexpr uint32_t kHurting = 0x20000000u;
constexpr uint32_t kHurtObject = 0x20000007u;

bool finite(const ePoint3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool sameWithin(const ePoint3& a, const ePoint3& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// The crossing of A -> B with the plane z = zc, exactly on it.
ePoint3 crossing(const ePoint3& a, const ePoint3& b, float zc)
{
    ePoint3 p = b + (a - b) * ((zc - b.z) / (a.z - b.z));
    p.z = zc;
    return p;
}

// A triangle's corners carried into world space by a mesh's matrix, and
// their plane; not usable when two corners coincide or one is not finite.
struct WorldTriangle {
    ePoint3 p[3];
    ePlane plane;
    bool usable;
};

eTriMemo<eMatrix4, WorldTriangle, 512> g_worldTriangles;

} // namespace

// ---- one triangle

int eMurokIA::processTri(eTriMesh* mesh, int first, int, int)
{
    const eGeoSet* set = mesh ? mesh->getGeoSet() : nullptr;
    if (!set)
        return 0;
    const eTriSource src = triSourceOf(*set);
    if (!src.positions || first < 0)
        return 0;
    // Mesh data is not trusted: corners outside the arrays skip the triangle.
    const unsigned code = unsigned(first) & ~kStripParity;
    if (code + 2ll >= src.cornerCount())
        return 0;
    int v[3];
    src.corners(unsigned(first), v);
    ePoint3 corner[3];
    for (int k = 0; k < 3; ++k) {
        if (v[k] < 0 || v[k] >= src.positionCount)
            return 0;
        corner[k] = src.positions[v[k]];
        if (!finite(corner[k]))
            return 0;
    }
    eBox3 box(corner[0], corner[0]);
    box.include(corner[1], corner[1]);
    box.include(corner[2], corner[2]);

    // The world corners and plane, worked out once for the queries of a
    // frame that meet the triangle again.
    bool found = false;
    WorldTriangle& world = g_worldTriangles.find(src.positions, v, corner, geometryMatrix, found).value;
    if (!found) {
        const ePoint3* q = world.p;
        for (int k = 0; k < 3; ++k)
            geometryMatrix.xform43(world.p[k], corner[k]);
        world.usable = !(sameWithin(q[0], q[1]) || sameWithin(q[1], q[2]) || sameWithin(q[2], q[0])) &&
                       finite(q[0]) && finite(q[1]) && finite(q[2]);
        if (world.usable)
            world.plane = ePlane(q[0], q[1], q[2]);
    }
    if (!world.usable)
        return 0;
    const ePoint3 p[3] = {world.p[0], world.p[1], world.p[2]};
    const ePlane plane = world.plane;
    const ePoint3& n = plane.n;

    const uint32_t flags = materials.flagsOf(int(currentType()));
    if (box.isect(localTraceBox) && traceEnabled && responsive && !(flags & eMaterialService::NOT_TRACED)) {
        const ePoint3 q0 = p[0] - position, q1 = p[1] - position, q2 = p[2] - position;
        // Where the vertical line meets the plane; the segment's ends act
        // only through the trace box.
        const ePoint3 at(0.0f, 0.0f, (n * q0) / n.z);
        if (point_on_triangle(at, q0, q1, q2, n))
            checkTracedPoint(mesh, at, plane);
    }
    // Flatter triangles are left to the trace.
    if (box.isect(localHullBox) && contactsEnabled && !(flags & eMaterialService::NOT_CHECKED) &&
        std::fabs(n.z) <= 0.95f) {
        for (int s = 2; s >= 0; --s) {
            currentSlice = s;
            slicePoolBase = 32 * s;
            slicePoolCount = sliceEdgeCount[s];
            coneTri(p[0], p[1], p[2], plane);
            sliceEdgeCount[s] = slicePoolCount;
        }
    }
    return 0;
}

void eMurokIA::coneTri(const ePoint3& p0, const ePoint3& p1, const ePoint3& p2, const ePlane& plane)
{
    const eHShape* h = hull.get();
    if (!h)
        return;
    const int s = currentSlice;
    const ePoint3 c = h->getIthSliceWorldCenter(s, position);
    const float H = h->getIthSliceH(s), R1 = h->getIthSliceR1(s), R2 = h->getIthSliceR2(s);
    const ePoint3 q[3] = {p0 - c, p1 - c, p2 - c};
    if ((q[0].z > H && q[1].z > H && q[2].z > H) || (q[0].z < 0.0f && q[1].z < 0.0f && q[2].z < 0.0f))
        return;

    // The triangle clipped to the slab 0 < z <= H of the slice.
    enum { BELOW, INSIDE, ABOVE };
    auto side = [H](const ePoint3& a) { return a.z > H ? ABOVE : a.z <= 0.0f ? BELOW : INSIDE; };
    auto planeOf = [H](int sd) { return sd == ABOVE ? H : 0.0f; };
    ePoint3 poly[7];
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        const ePoint3& a = q[k];
        const ePoint3& b = q[(k + 1) % 3];
        const int sa = side(a), sb = side(b);
        if (sa == INSIDE) {
            poly[n++] = a;
            if (sb != INSIDE)
                poly[n++] = crossing(a, b, planeOf(sb));
        } else if (sb == INSIDE) {
            poly[n++] = crossing(a, b, planeOf(sa));
        } else if (sa != sb) {
            poly[n++] = crossing(a, b, planeOf(sa));
            poly[n++] = crossing(a, b, planeOf(sb));
        }
    }
    if (n == 0)
        return;
    poly[n] = poly[0];

    for (int k = 0; k < n; ++k) {
        const ePoint3& P = poly[k];
        const ePoint3& Q = poly[k + 1];
        const ePoint3 d = P - Q;
        const float L = std::sqrt(d.x * d.x + d.y * d.y);
        if (std::fabs(d.z) >= 2.5f && flatEdgesOnly)
            continue;
        // Steeper than about 63.4 degrees; a level edge always passes.
        if (std::fabs(L / d.z) < 0.5f)
            continue;
        float radius = 0.0f;
        bool contact = false;
        if (s == 1) {
            contact = cylinderSliceContact(P, Q, R1);
            radius = R1;
        } else if (s == 0) {
            contact = edgeLowerCone(radius, P, Q, R2, H);
        } else {
            contact = edgeUpperCone(radius, P, Q, R1, H);
        }
        if (!contact)
            continue;
        hitFlag = true;
        eEdge edge;
        edge.p0 = P + c;
        edge.p1 = Q + c;
        edge.flags = eEdge::ACTIVE | (s == 0 ? eEdge::LOWER_CONE : s == 1 ? eEdge::CYLINDER : eEdge::UPPER_CONE);
        edge.radius = radius;
        edge.normal = plane.n;
        // The rest of a triangle that does not block is not tested: a
        // hurting wall sends one message per slice.
        if (!processEdge(edge))
            return;
        if (slicePoolCount < 32)
            _wallEdge[slicePoolBase + slicePoolCount++] = edge;
    }
}

bool eMurokIA::cylinderSliceContact(const ePoint3& P, const ePoint3& Q, float R1)
{
    const float dx = Q.x - P.x, dy = Q.y - P.y;
    if (std::fabs(dx) < 0.001f && std::fabs(dy) < 0.001f)
        return false;
    // |P + t (Q - P)| = R1 + 5 in x and y.
    const float rr = R1 + 5.0f;
    const float A = dx * dx + dy * dy;
    const float B = 2.0f * (P.x * dx + P.y * dy);
    const float C = P.x * P.x + P.y * P.y - rr * rr;
    const float D = B * B - 4.0f * A * C;
    if (!(D > 0.0f))
        return false;
    const float root = std::sqrt(D);
    const float t1 = (-B - root) / (2.0f * A), t2 = (-B + root) / (2.0f * A);
    if ((t1 >= 0.0f && t1 <= 1.0f) || (t2 >= 0.0f && t2 <= 1.0f))
        return true;
    // The whole edge lies inside the circle.
    return (t1 < 0.0f) != (t2 < 0.0f);
}

namespace {

// The cone x² + y² = k² w², w the height measured from the apex (z for the
// lower cone, H - z for the upper one, whose slope sign is sg = -1), against
// the segment P + t (Q - P). r is the cone radius at the contact.
bool edgeCone(float& r, const ePoint3& P, const ePoint3& Q, float R, float H, bool upper)
{
    const float k = R / H;
    const float dx = Q.x - P.x, dy = Q.y - P.y, dz = Q.z - P.z;
    // w(t) = w0 + dw t.
    const float w0 = upper ? H - P.z : P.z;
    const float dw = upper ? -dz : dz;
    const float wQ = upper ? H - Q.z : Q.z;
    const float A = dx * dx + dy * dy - k * k * dz * dz;
    const float B = 2.0f * (dx * P.x + dy * P.y) - 2.0f * k * k * dw * w0;
    const float C = P.x * P.x + P.y * P.y - k * k * w0 * w0;
    if (A == 0.0f) {
        if (B == 0.0f)
            return false;
        const float t = -C / B;
        r = k * (w0 + dw * t);
        return t >= 0.0f && t <= 1.0f;
    }
    const float D = B * B - 4.0f * A * C;
    if (D < 0.0f)
        return false;
    const float root = std::sqrt(D);
    const float t1 = (-B - root) / (2.0f * A), t2 = (-B + root) / (2.0f * A);
    const bool in1 = t1 >= 0.0f && t1 <= 1.0f, in2 = t2 >= 0.0f && t2 <= 1.0f;
    if (in1 && in2) {
        // At the edge point nearest the axis, or at the higher end of an
        // edge with no horizontal extent.
        const float h2 = dx * dx + dy * dy;
        float tau;
        if (h2 > 0.001f) {
            const float cross = P.x * dy - P.y * dx;
            const float e2 = cross * cross / h2;
            const float tau2 = (P.x * P.x + P.y * P.y - e2) / h2;
            tau = std::sqrt(std::fabs(tau2));
        } else {
            tau = P.z > Q.z ? 0.0f : 1.0f;
        }
        r = k * (w0 + dw * tau);
        return true;
    }
    if (in1 || in2) {
        r = P.x * P.x + P.y * P.y < Q.x * Q.x + Q.y * Q.y ? k * w0 : k * wQ;
        return true;
    }
    return false;
}

} // namespace

bool eMurokIA::edgeLowerCone(float& r, const ePoint3& P, const ePoint3& Q, const float& R, const float& H)
{
    return edgeCone(r, P, Q, R, H, false);
}

bool eMurokIA::edgeUpperCone(float& r, const ePoint3& P, const ePoint3& Q, const float& R, const float& H)
{
    return edgeCone(r, P, Q, R, H, true);
}

// ---- traced points and contact edges

void eMurokIA::checkTracedPoint(eGeometry* geometry, const ePoint3& rel, const ePlane& plane)
{
    const uint32_t w = currentType();
    const ePoint3& n = plane.n;
    if ((w & kWater) && waterBottom < rel.z && rel.z < waterTop) {
        hitFlag = true;
        waterPoint = rel;
    }
    if (rel.z >= CEIL_BAND) {
        // The lowest ceiling wins.
        if (ceilState && !(rel.z < tracedPoints[CEIL].z))
            return;
        tracedPoints[CEIL] = rel;
        ceilState = 1;
        ceilNormal = n;
        ceilType = int(w);
        return;
    }
    const int flatness = std::fabs(n.z) > slopeLimit ? 1 : 2;
    if (rel.z <= GROUND_BAND) {
        // The highest ground wins; an equal height replaces.
        if (groundState && rel.z < tracedPoints[GROUND].z)
            return;
        const bool hurting = (w & kHurting) != 0;
        // Plain water is never ground; killing water is unless water is skipped.
        if ((w & kWater) && (!hurting || skipWater))
            return;
        if (!hurting)
            groundOwner = geometry;
        tracedPoints[GROUND] = rel;
        groundNormal = n;
        groundType = int(w);
        groundProp = materials.getCurrentMaterial();
        groundState = flatness;
        return;
    }
    // The middle band: the last point visited wins, whatever its height.
    if (w & kWater)
        return;
    tracedPoints[MIDDLE] = rel;
    middleState = flatness;
    groundType = int(w);
    groundProp = materials.getCurrentMaterial();
}

eEdge eMurokIA::createEdge(const ePoint3& dir, const ePoint3& point, float offset, float radius)
{
    const ePoint3 u = dir.normalize();
    const ePoint3 base = point - u * offset;
    const ePoint3 across(u.y * 50.0f, -u.x * 50.0f, 0.0f);
    eEdge e;
    e.p0 = base + across;
    e.p1 = base - across;
    e.flags = eEdge::ACTIVE | eEdge::CYLINDER;
    e.radius = radius;
    e.normal = u;
    return e;
}

bool eMurokIA::processEdge(eEdge& edge)
{
    const uint32_t w = currentType();
    // Hurting and water surfaces let the hero in; the touched materials
    // tell the physics base what happened.
    bool passThrough = false;
    if (w & (kHurting | kWater)) {
        const bool blocksWater = skipWater && (w & kWater);
        const bool blocksHurt = enemyKiller && enemyKiller->isImmortal() && w == kHurtObject;
        passThrough = !(blocksWater || blocksHurt);
    }
    if (w & kHurting)
        notifyHurtDirection(edge);
    return !passThrough && responsive;
}

void eMurokIA::addEdge(eEdge& edge)
{
    if (actorEdgeCount < ACTOR_POOL) {
        _actorEdge[actorEdgeCount++] = edge;
        return;
    }
    std::cout << "overrun" << std::endl;
}

void eMurokIA::notifyHurtDirection(eEdge& edge)
{
    // The point of the edge's line nearest the hero, at the hero's height;
    // sent when the walk is over.
    edge.computeProjection(position);
    queueHurtMessage(ePoint3(edge.projX, edge.projY, position.z));
}
