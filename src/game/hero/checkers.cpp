#include "game/hero/checkers.h"
#include "game/hero/groundTilt.h"

#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "render/Geometry.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

#include <cmath>

const ePhysicProp* physicPropOf(const eGeometry* geometry)
{
    const eMaterial* material = geometry ? geometry->getMaterial() : nullptr;
    return material ? &material->physicProp : nullptr;
}

eQuat tiltToGround(const eQuat& turn, ePoint3 n)
{
    if (n.z < 0.0f)
        n = ePoint3(-n.x, -n.y, -n.z);
    auto units = [](const ePoint3& axis, float radians) {
        eQuat q(axis, int(radians * 10430.378f), true);
        q.unify();
        return q;
    };
    const eQuat qY = units(ePoint3(0.0f, 1.0f, 0.0f), -std::atan2(n.x, n.z));
    const eQuat qX = units(ePoint3(1.0f, 0.0f, 0.0f), std::atan2(n.y, std::fabs(n.z)));
    return turn * qY * qX;
}

bool hasSurfaceBits(const eGeometry* geometry, uint32_t bits)
{
    const ePhysicProp* prop = physicPropOf(geometry);
    return prop && (prop->surfaceType & bits);
}

ePoint3 worldPointOf(const eSRP& placement, const ePoint3& p)
{
    eMatrix4 m;
    placement.toMatrix4(m);
    ePoint3 w;
    m.xform43(w, p);
    return w;
}

bool faceRotation(ePoint3 n, const ePoint3& ray, float least, eQuat& rotation)
{
    if (n * ray > 0.0f) {
        n.x = -n.x;
        n.y = -n.y;
    }
    ePoint2 h(n.x, n.y);
    const float length = h.lengthUnify();
    if (length <= least)
        return false;
    const float degrees = std::atan2(h.x, h.y) * 57.2957763671875f;
    rotation = eQuat(ePoint3(0, 0, 1), int(degrees * 182.04444885253906f), true);
    return true;
}

namespace {

bool g_verticalShortcutOff = false;

// The tracer's triangle test, with the vertical shortcut in front.
int traceTriangle(eTracer& tracer, eTriMesh* mesh, int tri, int t1, int t2)
{
    const ePoint3& s = tracer.localStart;
    const ePoint3& e = tracer.localEnd;
    if (!g_verticalShortcutOff && s.x == e.x && s.y == e.y) {
        const eTriSource src = triSourceOf(*mesh->getGeoSet());
        int v[3];
        src.corners(unsigned(tri), v);
        if (verticalMisses(s, e, src.positions[v[0]], src.positions[v[1]], src.positions[v[2]]))
            return 0;
    }
    return tracer.eTracer::processTri(mesh, tri, t1, t2);
}

} // namespace

void setVerticalShortcut(bool on)
{
    g_verticalShortcutOff = !on;
}

bool verticalShortcut()
{
    return !g_verticalShortcutOff;
}

bool verticalMisses(const ePoint3& s, const ePoint3& e, const ePoint3& p0, const ePoint3& p1, const ePoint3& p2)
{
    // The crossing is s + (e - s) t with t finite wherever it is inside: its
    // x and y are exactly the segment's when those are finite and shared.
    if (!(s.x == e.x && s.y == e.y && std::isfinite(s.x) && std::isfinite(s.y)))
        return false;
    // The normal as ePlane_create makes it before the scaling to unit length.
    const ePoint3 c = (p1 - p0) ^ (p2 - p0);
    const float len2 = c * c;
    // A length far from zero and overflow scales every component with the
    // same relative rounding: a z a thousandth larger than x and y stays the
    // dominant axis, and its sign gives the winding.
    if (!(len2 >= 1e-30f && len2 <= 1e30f))
        return false;
    const float ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    if (!(az > 1.001f * ax && az > 1.001f * ay))
        return false;
    // segmentTriangle's inside test on x and y: outside any edge is a miss.
    const bool up = c.z > 0.0f;
    const ePoint3& q0 = up ? p2 : p0;
    const ePoint3& q2 = up ? p0 : p2;
    return !insideEdges<planeid[2][0], planeid[2][1]>(s, q0, p1, q2);
}

// ---- eFreeDirTrace

void eFreeDirTrace::reset()
{
    ceilingType = groundType = -1;
    ceilingTriangle = groundTriangle = -1;
    ceilingGeometry = groundGeometry = nullptr;
    groundSoundMaterial = 0;
}

int eFreeDirTrace::hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane)
{
    const ePoint3 w = worldPointOf(objectTransform, point);
    const ePhysicProp* prop = physicPropOf(geometry);
    const uint32_t type = prop ? prop->surfaceType : 0;
    auto keep = [&](ePoint3& at, ePoint3& normal, eGeometry*& geo, int& tri, int& kind) {
        at = w;
        normal = objectTransform.rotation * plane.n;
        geo = geometry;
        tri = triangle;
        kind = int(type);
    };
    if (w.z > ceilingThreshold) {
        // The lowest ceiling; of equal heights the first stays.
        if (ceilingType != -1 && w.z >= ceilingPoint.z)
            return 0;
        keep(ceilingPoint, ceilingNormal, ceilingGeometry, ceilingTriangle, ceilingType);
    } else if (w.z < groundThreshold) {
        // The highest ground; of equal heights the first stays.
        if (groundType != -1 && w.z <= groundPoint.z)
            return 0;
        // A skipped surface does not hide what lies under it.
        if ((skipWater && (type & SURFACE_WATER)) || (skipHurting && (type & SURFACE_HURTING)))
            return 0;
        keep(groundPoint, groundNormal, groundGeometry, groundTriangle, groundType);
        groundSoundMaterial = prop ? prop->soundMaterial : 0;
    }
    return 0;
}

bool eFreeDirTrace::mayHoldRecord(eIsectAction& query, eNode* collider)
{
    const auto& t = static_cast<const eFreeDirTrace&>(query);
    const eALBox* box = collider->getALBox();
    // Nothing to prune by.
    if (!box)
        return true;
    const float zmin = box->edges[2].min.coord, zmax = box->edges[2].max.coord;
    const bool ground = zmin < t.groundThreshold || (t.groundType != -1 && zmax > t.groundPoint.z);
    const bool ceiling = zmax > t.ceilingThreshold || (t.ceilingType != -1 && zmin < t.ceilingPoint.z);
    return ground || ceiling;
}

bool eFreeDirTrace::iterateColliders(eALBox* box)
{
    return visitColliders(box, &mayHoldRecord);
}

int eFreeDirTrace::processTri(eTriMesh* mesh, int tri, int t1, int t2)
{
    return traceTriangle(*this, mesh, tri, t1, t2);
}

// ---- eVerticalTrace

const eSRP eVerticalTrace::identityPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

int eVerticalTrace::isectABNodesOfMesh(eTriMesh* mesh)
{
    // Outside any transform a mesh is in world space too.
    const eTransform* t = mesh->getParentTransform();
    identity = !t || t->getWorldSRP() == identityPlacement;
    return eFreeDirTrace::isectABNodesOfMesh(mesh);
}

// ---- eHeroVerticalTrace

int eHeroVerticalTrace::isectMeshChecker(eCollisionMesh* shape)
{
    return eIsectAction::isectMeshChecker(shape);
}

// ---- eCheckGround

int eCheckGround::hit(const ePoint3& p, eGeometry* geometry, int, ePlane& plane)
{
    const ePhysicProp* prop = physicPropOf(geometry);
    if (prop && (prop->surfaceType & SURFACE_WATER))
        return 0;
    const ePoint3 w = worldPointOf(objectTransform, p);
    if (found && !(w.z > point.z))
        return 0;
    point = w;
    normal = objectTransform.rotation * plane.n;
    found = true;
    return 0;
}

int eCheckGround::processTri(eTriMesh* mesh, int tri, int t1, int t2)
{
    return traceTriangle(*this, mesh, tri, t1, t2);
}
