// The camera collision query's gathering and pull-in: the clip volume, the
// clipping of mesh triangles into the polygon store, the push of collision
// spheres and cylinders, and the sphere swept from the target point toward the
// eye. The response choice and the rotations are in cameraCDRSolve.cpp.
#include "game/camera/cameraCDR.h"

#include "collision/ABTree.h"
#include "collision/ShapeNodes.h"
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/collision.h"

#include <algorithm>
#include <cmath>

ecameraCDR::CameraIsectAction ecameraCDR::cameraIsectAction;
const ePoint3 ecameraCDR::UP_VEC(0.0f, 0.0f, 1.0f);
bool ecameraCDR::CameraIsectAction::overflowReported = false;

namespace {

constexpr float kR = ecameraCDR::kRadius;
constexpr float kR2 = kR * kR; // 841
constexpr float kNone = ecameraCDR::kNoContact;
// Meshes and shape nodes carrying this no-collision bit are obstacles only
// close to the eye (meshes) or not at all (spheres and cylinders).
constexpr unsigned kNearOnlyBit = 0x10;
// Surface-type bit of the water kinds (KILL_WATER, GIRAFFE_WATER).
constexpr uint32_t kWaterSurface = 0x10000000u;
// How far in front of the back face a near-only mesh still counts.
constexpr float kNearSlab = 60.0f;

bool finite(const ePoint3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool finite(const eMatrix4& m)
{
    for (float v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool finite(const eSRP& p)
{
    return std::isfinite(p.rotation.x) && std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) &&
           std::isfinite(p.rotation.w) && finite(p.position) && std::isfinite(p.scale);
}

// A polygon's slots as the clipper and the solvers may read them.
bool sound(const ecameraCDR::PolyInfo& p)
{
    return p.first >= 0 && p.count >= 0 && p.count <= ecameraCDR::PolyInfo::kSlots - p.first;
}

// Spheres and cylinders with the near-only bit do not push, nor do those
// whose placement is not finite.
bool pushes(const eGeometry* node, const eSRP& placement)
{
    return !(node->noCollisionFlags & kNearOnlyBit) && finite(placement);
}

// A face of the volume through three points. A zero or vertical line of
// sight has no side direction and some faces cannot be built: such a face
// keeps every point out (rather than keeping the distance of an earlier
// query), so nothing is gathered.
void face(ePlane& plane, const ePoint3& a, const ePoint3& b, const ePoint3& c)
{
    if (!ePlane_create(plane, a, b, c))
        plane = ePlane(ePoint3(0.0f, 0.0f, 0.0f), -1.0f);
}

int clampCount(int count)
{
    return std::clamp(count, 0, ecameraCDR::kMaxPolys);
}

} // namespace

void ecameraCDR::clipMaskToString(char out[7], int mask)
{
    for (int k = 0; k < CLIP_PLANES; ++k)
        out[k] = (mask & (1 << k)) ? _NamesOfClipPlanes[k] : '_';
    out[CLIP_PLANES] = '\0';
}

// ---- clipping

void ecameraCDR::PolyInfo::clipTo(const ePlane& pl, int bit)
{
    // Each clip writes one slot lower: a polygon already at slot 0 (or one
    // whose slots are not sound) has no room left and is dropped.
    if (!sound(*this) || first < 1 || count < 3) {
        count = 0;
        return;
    }
    const int base = first - 1;
    int out = 0;
    PointInfo prev = points[first + count - 1];
    float dprev = pl.distance(prev.pos());
    for (int i = 0; i < count; ++i) {
        const PointInfo c = points[first + i];
        const float dc = pl.distance(c.pos());
        // NaN compares false: such a point is outside.
        const bool prevIn = dprev >= 0.0f;
        const bool cIn = dc >= 0.0f;
        // A write may land on the slot just read but never on one still to
        // be read; only a polygon that is not convex could get that far.
        if (prevIn) {
            if (out > i + 1) {
                count = 0;
                return;
            }
            points[base + out++] = prev;
        }
        if (prevIn != cIn) {
            if (out > i + 1) {
                count = 0;
                return;
            }
            const ePoint3 a = prev.pos(), b = c.pos();
            const ePoint3 x = dprev <= 0.0f ? a + (b - a) * dprev / (dprev - dc) : b + (a - b) * dc / (dc - dprev);
            points[base + out++].set(x, bit | (prev.clipMask & c.clipMask));
        }
        prev = c;
        dprev = dc;
    }
    first = base;
    count = out < 3 ? 0 : out;
}

void ecameraCDR::CameraIsectAction::clipPolySetToPlane(PolyInfo** list, int count, const ePlane& plane)
{
    count = clampCount(count);
    for (int i = 0; i < count; ++i)
        polyOf(list, i)->clipTo(plane, 0);
}

// ---- the volume

ecameraCDR::CameraIsectAction::CameraIsectAction()
{
    continueAfterHit = 1;
    setNoCollideMask(0x28);
}

void ecameraCDR::CameraIsectAction::beginQuery(ResponseContext* context, bool tuningOn, bool skipWaterOn,
                                               bool skipShapesOn, float step)
{
    _rc = context;
    tuning = tuningOn;
    skipWater = skipWaterOn;
    skipShapes = skipShapesOn;
    dt = step;
    polyCount = pointCount = clipMask = insideCount = 0;
    listACount = listBCount = 0;
    yawSide = 0;
    trianglesTested = 0;
}

void ecameraCDR::CameraIsectAction::gather(const ePoint3& e, const ePoint3& t, eALBox* box)
{
    recomputeClipPlanes(e, t);
    const float g = 2.0f * kR;
    worldBox = eBox3(ePoint3(std::min(e.x, t.x) - g, std::min(e.y, t.y) - g, std::min(e.z, t.z) - g),
                     ePoint3(std::max(e.x, t.x) + g, std::max(e.y, t.y) + g, std::max(e.z, t.z) + g));
    yawPush = pitchPush = 0.0f;
    iterateColliders(box);
}

void ecameraCDR::CameraIsectAction::recomputeClipPlanes(const ePoint3& e, const ePoint3& t)
{
    target = t;
    eye = e;
    lineOfSight = t - e;
    fwd = lineOfSight.normalize();
    side = (UP_VEC ^ fwd).normalize();
    up = (fwd ^ side).normalize();
    eyePlane = ePlane(fwd, -(fwd * e));
    eyeDistance = (e - t).length();

    splitPlane = ePlane(side, -(side * t));

    depthR = tuning ? 1.0f + 6.0f + kR : 1.0f + kR;
    const float h = kR;
    const float eps = 0.01f;
    const ePoint3 lower = UP_VEC * eps;
    const ePoint3 back = e - fwd * depthR;
    const ePoint3 backPP = back + side * h + up * h;
    const ePoint3 backPM = back + side * h - up * h;
    const ePoint3 backMP = back - side * h + up * h;
    const ePoint3 backMM = back - side * h - up * h;
    const ePoint3 tP = t + side * h, tM = t - side * h;
    const ePoint3 tPlow = tP - lower, tMlow = tM - lower;

    face(clipPlanes[PLANE_N], tPlow, backPM, tMlow);
    face(clipPlanes[PLANE_F], backPP, tP, tM);
    face(clipPlanes[PLANE_R], tP, backPP, tPlow);
    face(clipPlanes[PLANE_L], backMP, tM, tMlow);
    face(clipPlanes[PLANE_B], backPM, backPP, backMM);
    face(clipPlanes[PLANE_T], tP, tPlow, tMlow);

    nearSlabPlane = ePlane(-clipPlanes[PLANE_B].n, -clipPlanes[PLANE_B].d + kNearSlab);
}

// ---- visiting the colliders

int ecameraCDR::CameraIsectAction::isectMesh(eTriMesh* mesh)
{
    nearOnly = (mesh->noCollisionFlags & kNearOnlyBit) != 0;
    const int r = eIsectAction::isectMesh(mesh);
    nearOnly = false;
    return r;
}

int ecameraCDR::CameraIsectAction::processMesh(eTriMesh* mesh)
{
    if (const int r = eIsectAction::processMesh(mesh))
        return r;
    if (skipWater && mesh->material && (mesh->material->physicProp.surfaceType & kWaterSurface))
        return 1;
    const eTransform* frame = mesh->getParentTransform();
    if (frame)
        frame->getWorldSRP().toMatrix4(meshMatrix);
    else
        eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f).toMatrix4(meshMatrix);
    // A placement that is not finite would give triangles that are not.
    return finite(meshMatrix) ? 0 : 1;
}

void ecameraCDR::CameraIsectAction::localizeShapeBound()
{
    const float s = objectTransform.scale;
    if (s == 0.0f || !finite(objectTransform)) {
        // No inverse: the object meets nothing.
        const float inf = std::numeric_limits<float>::infinity();
        localBox = eBox3(ePoint3(inf, inf, inf), ePoint3(-inf, -inf, -inf));
        return;
    }
    const eMatrix4& inv = objectInverse().matrix;
    ePoint3 a, b;
    inv.xform43(a, eye);
    inv.xform43(b, nearOnly ? eye + fwd * kNearSlab : target);
    const float g = 2.0f * kR / std::fabs(s);
    localBox = eBox3(ePoint3(std::min(a.x, b.x) - g, std::min(a.y, b.y) - g, std::min(a.z, b.z) - g),
                     ePoint3(std::max(a.x, b.x) + g, std::max(a.y, b.y) + g, std::max(a.z, b.z) + g));
}

int ecameraCDR::CameraIsectAction::isectMeshChecker(eCollisionMesh* shape)
{
    // Only shapes the hero responds to hold the camera back.
    if (!shape->iSHeroResponsable())
        return 0;
    return eIsectAction::isectMeshChecker(shape);
}

int ecameraCDR::CameraIsectAction::processTri(eTriMesh* mesh, int t, int, int)
{
    ++trianglesTested;
    if (polyCount >= kMaxPolys) {
        if (!overflowReported) {
            overflowReported = true;
            warningf("eCameraIsectAction::processTri: overflow");
        }
        return 0;
    }
    const eGeoSet* set = mesh ? mesh->getGeoSet() : nullptr;
    if (!set || t < 0)
        return 0;
    const eTriSource src = triSourceOf(*set);
    if (!src.positions)
        return 0;
    // Mesh data is not trusted: corners outside the arrays skip the triangle.
    const unsigned code = unsigned(t) & ~kStripParity;
    if (code + 2ll >= src.cornerCount())
        return 0;
    int v[3];
    src.corners(unsigned(t), v);

    PolyInfo& poly = polys[polyCount];
    for (int k = 0; k < 3; ++k) {
        if (v[k] < 0 || v[k] >= src.positionCount)
            return 0;
        ePoint3 p;
        meshMatrix.xform43(p, src.positions[v[k]]);
        if (!finite(p))
            return 0;
        poly.points[PolyInfo::kFirstSlot + k].set(p, 0);
    }
    poly.first = PolyInfo::kFirstSlot;
    poly.count = 3;

    for (int k = 0; k < CLIP_PLANES; ++k) {
        poly.clipTo(clipPlanes[k], 1 << k);
        if (poly.count < 3)
            return 0;
    }
    // Near-only meshes hold the camera back just behind and in front of the
    // eye; collision-mesh gadgets are not entered through isectMesh, so the
    // mesh's own bit decides here.
    if (mesh->noCollisionFlags & kNearOnlyBit) {
        poly.clipTo(nearSlabPlane, 0);
        if (poly.count < 3)
            return 0;
    }
    if (!ePlane_create(poly.plane, poly.point(0).pos(), poly.point(1).pos(), poly.point(2).pos()))
        return 0;

    bool below = false, atOrAbove = false;
    int mask = 0;
    for (int i = 0; i < poly.count; ++i) {
        const PointInfo& p = poly.point(i);
        if (splitPlane.distance(p.pos()) < 0.0f)
            below = true;
        else
            atOrAbove = true;
        mask |= p.clipMask;
    }
    if (below)
        listA[listACount++] = &poly;
    if (atOrAbove)
        listB[listBCount++] = &poly;
    poly.clipMask = mask;
    ++polyCount;
    pointCount += poly.count;
    clipMask |= mask;
    if (mask == 0)
        ++insideCount;
    return 0;
}

// ---- spheres and cylinders

int ecameraCDR::CameraIsectAction::isectSphNode(eSphNode* node)
{
    if (const int r = processSphNode(node))
        return r;
    // processSphNode left the parent transform's world placement here.
    const eSRP& p = objectTransform;
    if (!pushes(node, p))
        return 0;
    responseSphere(p.position, std::fabs(p.scale) * node->radius);
    return 0;
}

int ecameraCDR::CameraIsectAction::isectCylNode(eCylNode* node)
{
    if (const int r = processCylNode(node))
        return r;
    const eSRP& p = objectTransform;
    if (!pushes(node, p))
        return 0;
    const ePoint3 b0 = p.position;
    const ePoint3 b1 = p * ePoint3(0.0f, 0.0f, node->height);
    const float r = std::fabs(p.scale) * node->radius;
    const float hc = std::fabs(p.scale) * node->height;
    ePoint3 x;
    if (!findClosestPointBetweenLinesOn1stLine(x, b0, b1, eye, target))
        return 0;
    const ePoint3 a = (b1 - b0).normalize();
    float t = a * (x - b0);
    // Past an end by less than the radius the end's sphere pushes.
    if (t <= -r || t >= hc + r)
        return 0;
    t = std::clamp(t, 0.0f, hc);
    responseSphere(b0 + a * t, r);
    return 0;
}

void ecameraCDR::CameraIsectAction::responseSphere(const ePoint3& c, float r)
{
    // Written so that a value that is not a number pushes nothing.
    const float s = eyePlane.distance(c);
    if (!(s < eyeDistance - kR && s >= 0.0f))
        return;
    const ePoint3 q3 = (c - eye) - fwd * s;
    const float q = q3 * q3;
    if (!(q <= r * r && q >= 0.000001f))
        return;
    const float k = 0.5f * (1.0f - s / eyeDistance);
    const ePoint3 push = q3 * r * std::sqrt(k) / q;
    yawPush += side * push;
    pitchPush += up * push;
}

// ---- pull-in

bool ecameraCDR::CameraIsectAction::radiusDecreasing(ePoint3& out, const ePoint3& e, const ePoint3& t,
                                                     PolyInfo** list, int count, bool allowClose, float maximum)
{
    lineOfSight = t - e;
    const ePoint3 u = (e - t).normalize();
    const float d0 = (e - t).length();

    float best = kNone;
    count = clampCount(count);
    for (int i = 0; i < count; ++i)
        responseSpherePoly(best, t, u, *polyOf(list, i));

    const float grow = std::min(4.0f * dt, 6.0f);
    if (!(best < kNone)) {
        if (maximum > 0.0f && d0 < maximum)
            out = t + u * std::min(d0 + grow, maximum);
        else
            out = e;
        return true;
    }
    if (!skipShapes && !allowClose && best <= 60.0f)
        return false;
    if (maximum == 0.0f && best >= d0) {
        out = e;
        return true;
    }
    if (maximum > 0.0f) {
        // The eye comes in by at most 30 a scene time unit.
        if (dt > 0.0f && best < d0 - 30.0f * dt)
            return false;
        best = std::min(std::min(best, d0 + grow), maximum);
    } else {
        best = std::min(best, d0);
    }
    out = t + u * best;
    return true;
}

void ecameraCDR::CameraIsectAction::responseSpherePoly(float& best, const ePoint3& o, const ePoint3& u,
                                                       const PolyInfo& polygon)
{
    const int n = polygon.count;
    // A line of sight of zero length sweeps nothing.
    if (n < 3 || !sound(polygon) || u * u == 0.0f)
        return;
    const ePoint3 pn = polygon.plane.n;
    const float sO = polygon.plane.distance(o);
    const bool behind = sO < 0.0f;
    auto p = [&](int i) { return polygon.point(i < 0 ? n - 1 : i).pos(); };

    // Signed distance of the line of motion from each edge's plane parallel
    // to it: all non-negative when the line passes through the outline.
    float d[PolyInfo::kSlots];
    for (int i = 0; i < n; ++i) {
        ePoint3 a = p(i - 1), b = p(i);
        if (behind)
            std::swap(a, b);
        const ePoint3 m = ((b - a) ^ u).normalize();
        d[i] = m * (o - a);
    }

    // Vertices: edges k - 1 and k meet at point k - 1. A vertex contact does
    // not end the polygon even with the line outside both edges: an edge
    // that runs from the vertex back toward the origin is met earlier, and
    // at an obtuse corner the vertex is not even the nearest point.
    for (int k = 0; k < n; ++k) {
        const int prev = k == 0 ? n - 1 : k - 1;
        if (std::fabs(d[prev]) < kR && std::fabs(d[k]) < kR) {
            const float t = solveRDVertexResponse(o, u, p(k - 1));
            if (t < kNone)
                best = std::min(best, t);
        }
    }

    // Edges: a contact beyond the edge decides the polygon.
    for (int k = 0; k < n; ++k) {
        if (!(d[k] < kR))
            continue;
        const ePoint3 a = p(k - 1), b = p(k);
        const float t = solveRDEdgeResponse(o, u, a, b);
        if (t < kNone) {
            best = std::min(best, t);
            const ePoint3 q = ((b - a) ^ pn).normalize();
            if (q * (o + u * t - a) > 0.0f)
                return;
        }
    }

    // Face: where the centre comes within the radius of the plane, if that
    // lies inside every edge.
    float sU = pn * u;
    if (std::fabs(sU) < 0.000001f)
        return;
    float s = sO;
    if (s < 0.0f) {
        s = -s;
        sU = -sU;
    }
    const float t = (kR - s) / sU;
    const ePoint3 c = o + u * t;
    for (int k = 0; k < n; ++k) {
        const ePoint3 a = p(k - 1), b = p(k);
        const ePoint3 q = ((b - a) ^ pn).normalize();
        if (q * (c - a) > 0.0f)
            return;
    }
    best = std::min(best, t);
}

float ecameraCDR::CameraIsectAction::solveRDVertexResponse(const ePoint3& o, const ePoint3& u, const ePoint3& pt)
{
    const ePoint3 op = o - pt;
    if (op * op <= kR2)
        return 0.0f;
    const float s = u * (pt - o);
    const ePoint3 h = pt - u * s - o;
    const float h2 = h * h;
    if (!(h2 < kR2))
        return kNone;
    return s - std::sqrt(kR2 - h2);
}

float ecameraCDR::CameraIsectAction::solveRDEdgeResponse(const ePoint3& o, const ePoint3& u, const ePoint3& a,
                                                         const ePoint3& b)
{
    const ePoint3 e = b - a;
    const ePoint3 m = (e ^ u).normalize();
    if (m * m < 0.5f)
        return kNone; // parallel to the motion
    const float d = m * (o - a);
    // Beyond the radius on either side the section is empty.
    const float rho2 = kR2 - d * d;
    if (!(d < kR) || !(rho2 >= 0.0f))
        return kNone;
    const float rho = std::sqrt(rho2);

    // The plane through the edge parallel to the motion: coordinates along u
    // and along w, the centre moving from (0, 0) along the first.
    const ePoint3 w = u ^ m;
    const ePoint3 ra = a - o, rb = b - o;
    const float aU = u * ra, aW = w * ra, bU = u * rb, bW = w * rb;
    const float len = std::sqrt((bU - aU) * (bU - aU) + (bW - aW) * (bW - aW));
    if (!(len > 0.001f))
        return kNone;
    float gU = (aW - bW) / len, gW = (bU - aU) / len;
    float c = -(gU * aU + gW * aW);
    if (std::fabs(gU) < 0.000001f)
        return kNone;
    if (c < 0.0f) {
        c = -c;
        gU = -gU;
        gW = -gW;
    }
    const float t = (rho - c) / gU;

    // The touching point must lie on the segment.
    const float sA = gW * aU - gU * aW;
    const float sB = gW * bU - gU * bW;
    const float sC = gW * t;
    if (std::fabs(sA - sC) <= std::fabs(sA - sB) && (sA - sC) * (sA - sB) >= 0.0f)
        return t;
    return kNone;
}
