#include "collision/Tracer.h"

#include "collision/ABTree.h"
#include "collision/ShapeNodes.h"
#include "platform/debugHooks.h"
#include "render/TriMesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

float axisOf(const ePoint3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Bit 1 below min.x, 2 above max.x, then 4/8 for y and 16/32 for z; a point
// on a face is inside.
unsigned outcodeX(const ePoint3& p, const eBox3& b)
{
    return (p.x < b.min.x ? 1u : 0u) | (p.x > b.max.x ? 2u : 0u);
}
unsigned outcodeY(const ePoint3& p, const eBox3& b)
{
    return (p.y < b.min.y ? 4u : 0u) | (p.y > b.max.y ? 8u : 0u);
}
unsigned outcodeZ(const ePoint3& p, const eBox3& b)
{
    return (p.z < b.min.z ? 16u : 0u) | (p.z > b.max.z ? 32u : 0u);
}

// Moves p the fraction k of the way to q.
void moveBy(ePoint3& p, const ePoint3& q, float k)
{
    p = ePoint3(p.x + k * (q.x - p.x), p.y + k * (q.y - p.y), p.z + k * (q.z - p.z));
}

// Per axis, the smaller and the larger of the two points.
eBox3 boxOf(const ePoint3& a, const ePoint3& b)
{
    return eBox3(ePoint3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                 ePoint3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
}

// The plane (n, -n·p) through p.
ePlane planeAt(const ePoint3& n, const ePoint3& p)
{
    return ePlane(n, -(n * p));
}

} // namespace

bool eTracer::isectLineBox(ePoint3& entry, const ePoint3& from, const ePoint3& to, const eBox3& box)
{
    ePoint3 p = from;
    unsigned cp = outcodeX(p, box) | outcodeY(p, box) | outcodeZ(p, box);
    if (cp == 0) {
        entry = p;
        return true;
    }
    const unsigned cq = outcodeX(to, box) | outcodeY(to, box) | outcodeZ(to, box);
    // Each step moves p towards q, so the clip settles in a few steps; the
    // bound only guards against rounding that keeps stepping back over a face.
    // Stopping there is taken as a meeting, which never loses a crossing.
    for (int step = 0; step < 64; ++step) {
        if (cp & cq)
            return false;
        // Onto the face of the lowest bit.
        if (cp & 3u) {
            moveBy(p, to, ((cp & 1u ? box.min.x : box.max.x) - p.x) / (to.x - p.x));
            cp = outcodeY(p, box) | outcodeZ(p, box);
        } else if (cp & 12u) {
            moveBy(p, to, ((cp & 4u ? box.min.y : box.max.y) - p.y) / (to.y - p.y));
            cp = outcodeX(p, box) | outcodeZ(p, box);
        } else {
            const bool top = (cp & 16u) == 0;
            moveBy(p, to, ((top ? box.max.z : box.min.z) - p.z) / (to.z - p.z));
            if (top)
                p.z = box.max.z;
            cp = outcodeX(p, box) | outcodeY(p, box);
        }
        if (cp == 0)
            break;
    }
    entry = p;
    return true;
}

bool segmentTriangle(const ePoint3& s, const ePoint3& e, const ePoint3& p0, const ePoint3& p1, const ePoint3& p2,
                     ePoint3& point, ePlane& plane)
{
    if (!ePlane_create(plane, p0, p1, p2))
        return false;
    const float d0 = plane.distance(s), d1 = plane.distance(e);
    // An end on the plane does not cross; the two faces are alike.
    if (!(((d0 > 0.0f) & (d1 < 0.0f)) | ((d0 < 0.0f) & (d1 > 0.0f))))
        return false;
    const float t = d0 / (d0 - d1);
    const ePoint3 p = s + (e - s) * t;

    const float ax = std::fabs(plane.n.x), ay = std::fabs(plane.n.y), az = std::fabs(plane.n.z);
    const int k = (ax >= ay) & (ax >= az) ? 0 : (ay >= az) & (ay >= ax) ? 1 : 2;
    // Wound so that inside is the same side of every edge whichever way the
    // normal faces along the dropped axis.
    const bool up = axisOf(plane.n, k) >= 0.0f;
    const ePoint3& a = up ? p2 : p0;
    const ePoint3& c = up ? p0 : p2;
    bool inside;
    switch (k) {
    case 0:
        inside = insideEdges<planeid[0][0], planeid[0][1]>(p, a, p1, c);
        break;
    case 1:
        inside = insideEdges<planeid[1][0], planeid[1][1]>(p, a, p1, c);
        break;
    default:
        inside = insideEdges<planeid[2][0], planeid[2][1]>(p, a, p1, c);
        break;
    }
    if (!inside)
        return false;
    point = p;
    return true;
}

int segmentSphere(const ePoint3& s, const ePoint3& e, float r, eTraceCrossing out[2])
{
    const ePoint3 dir = e - s;
    const float a = dir * dir, b = 2.0f * (dir * s), c = s * s - r * r;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    // Exit first, then entry. A zero-length segment gives 0/0: no root passes.
    const float ts[2] = {(-b + root) / (2.0f * a), (-b - root) / (2.0f * a)};
    int n = 0;
    for (float t : ts) {
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        const ePoint3 p = s + dir * t;
        const float len2 = p * p;
        const ePoint3 normal = len2 == 0.0f ? p : p / std::sqrt(len2);
        out[n++] = {p, planeAt(normal, p)};
    }
    return n;
}

int segmentCylinder(const ePoint3& s, const ePoint3& e, float radius, float height, eTraceCrossing out[4],
                    bool axialBranch)
{
    const ePoint3 dir = e - s;
    int n = 0;

    // Side: the circle in x and y, exit root first.
    const float a = dir.x * dir.x + dir.y * dir.y;
    const float b = 2.0f * (dir.x * s.x + dir.y * s.y);
    const float c = s.x * s.x + s.y * s.y - radius * radius;
    float ts[2];
    int roots = 0;
    if (axialBranch && std::fabs(a) < 1e-6f) {
        // Nearly parallel to the axis: the linear term alone.
        if (std::fabs(b) > 1e-6f)
            ts[roots++] = -c / b;
    } else {
        const float disc = b * b - 4.0f * a * c;
        if (disc >= 0.0f) {
            const float root = std::sqrt(disc);
            ts[roots++] = (-b + root) / (2.0f * a);
            ts[roots++] = (-b - root) / (2.0f * a);
        }
    }
    for (int i = 0; i < roots; ++i) {
        const float t = ts[i];
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        const ePoint3 p = s + dir * t;
        if (!(p.z >= 0.0f && p.z <= height))
            continue;
        ePoint3 normal(p.x, p.y, 0.0f);
        const float len = std::sqrt(p.x * p.x + p.y * p.y);
        if (len != 0.0f)
            normal = normal / len;
        out[n++] = {p, planeAt(normal, p)};
    }

    // Caps, top first: the rim belongs to the side.
    const float len2 = dir * dir;
    const ePoint3 unit = len2 == 0.0f ? dir : dir / std::sqrt(len2);
    const ePlane caps[2] = {ePlane(ePoint3(0.0f, 0.0f, 1.0f), -height), ePlane(ePoint3(0.0f, 0.0f, -1.0f), 0.0f)};
    const float denominators[2] = {unit.z, -unit.z};
    for (int i = 0; i < 2; ++i) {
        const float den = denominators[i];
        if (!(std::fabs(den) > 1e-6f))
            continue;
        const float ds = caps[i].distance(s), de = caps[i].distance(e);
        if (!(ds * de <= 0.0f))
            continue;
        const ePoint3 p = s - unit * (ds / den);
        if (p.x * p.x + p.y * p.y < radius * radius)
            out[n++] = {p, caps[i]};
    }
    return n;
}

void eTracer::trace(eNode* node, ePoint3 from, ePoint3 to)
{
    start = from;
    end = to;
    node->isect(*this);
    ++numTraces;
}

int eTracer::action(eNode* node)
{
    if (node->getType()->uid == eTriMesh::_TypeInfo.uid && node->isCollide())
        return traceObject(static_cast<eTriMesh*>(node)) == 2 ? 2 : 0;
    return 0;
}

int eTracer::hit(const ePoint3&, eGeometry*, int, ePlane&)
{
    return 0;
}

int eTracer::reportShape(eGeometry* node, const eTraceCrossing* crossings, int count)
{
    for (int i = 0; i < count; ++i) {
        ePlane plane = crossings[i].plane;
        if (const int r = hit(crossings[i].point, node, -1, plane))
            return r;
    }
    return 0;
}

int eTracer::isectSphNode(eSphNode* node)
{
    if (const int r = processSphNode(node))
        return r;
    eTraceCrossing out[2];
    return noFrame ? 0 : reportShape(node, out, segmentSphere(localStart, localEnd, node->radius, out));
}

int eTracer::isectCylNode(eCylNode* node)
{
    if (const int r = processCylNode(node))
        return r;
    eTraceCrossing out[4];
    return noFrame ? 0 : reportShape(node, out, segmentCylinder(localStart, localEnd, node->radius, node->height, out));
}

eBox3 eTracer::getBox()
{
    return boxOf(start, end);
}

int eTracer::processTri(eTriMesh* mesh, int tri, int, int)
{
    if (noFrame)
        return 0;
    const eTriSource src = mesh == walkMesh ? *walkSource : triSourceOf(*mesh->getGeoSet());
    int v[3];
    src.corners(unsigned(tri), v);
    ePoint3 point;
    ePlane plane;
    if (!segmentTriangle(localStart, localEnd, src.positions[v[0]], src.positions[v[1]], src.positions[v[2]], point,
                         plane))
        return 0;
    return hit(point, mesh, int(unsigned(tri) & ~kStripParity), plane);
}

void eTracer::localizeShapeBound()
{
    // Built once per placement, not once per segment.
    const eFrameInverse& inverse = objectInverse();
    noFrame = !inverse.undoable;
    if (noFrame) {
        // Every box test fails against this box, so nothing is visited.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        localStart = localEnd = ePoint3(nan, nan, nan);
        localBox = eBox3(localStart, localEnd);
        return;
    }
    inverse.matrix.xform43(localStart, start);
    inverse.matrix.xform43(localEnd, end);
    localBox = boxOf(localStart, localEnd);
}

int eTracer::traceObject(eTriMesh* mesh)
{
    ++numObjects;
    return isectMesh(mesh);
}

void eTracer::resetStatistics()
{
    numTris = numTraces = numObjects = numABNodes = 0;
}

std::string eTracer::statisticsLine() const
{
    if (numTraces < 1)
        return "no traces";
    const float traces = float(numTraces);
    char line[256];
    std::snprintf(line, sizeof line, "%i traces, %i objects [%6.2f o/t], %i tris [%6.2f t/t], %i abb nodes [%6.2f n/t]",
                  numTraces, numObjects, double(float(numObjects) / traces), numTris, double(float(numTris) / traces),
                  numABNodes, double(float(numABNodes) / traces));
    return line;
}

void eTracer::drawStatistics(int x, int y)
{
    gleText(x, y, statisticsLine().c_str());
}

int eTracer::processTri(const ePoint3&, const ePoint3&, const ePoint3&)
{
    std::printf("WARNING : eTracer::processTri(ePoint3,ePoint3,ePoint3) - nie powiniens tu byc....\n");
    return 0;
}
