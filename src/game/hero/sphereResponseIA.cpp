#include "game/hero/sphereResponseIA.h"

#include "collision/ABTree.h"
#include "collision/ShapeNodes.h"
#include "collision/TriCorners.h"
#include "core/debugKeys.h"
#include "render/Geometry.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The key toggle that switches the response off for debugging.
constexpr int kNoResponseKey = 93;
// Surface-type bit of the hurting and killing kinds; in a flag word, the
// kind is excluded from contact tests.
constexpr uint32_t kNoContact = 0x20000000u;
// A push within this of the touching distance is not worth making.
constexpr float kDeadBand = 0.01f;
constexpr float kOnSegment = 0.0001f;

const ePoint3 kZero(0.0f, 0.0f, 0.0f);

bool isZero(const ePoint3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool finite(const ePlane& p)
{
    return std::isfinite(p.n.x) && std::isfinite(p.n.y) && std::isfinite(p.n.z) && std::isfinite(p.d);
}

// A square root of a distance the caller found smaller than r; rounding may
// take the difference just below 0.
float rootOf(float v)
{
    return std::sqrt(v > 0.0f ? v : 0.0f);
}

// A transform's own world placement; any other node sits at the origin of
// its nearest transform.
eSRP worldPlacement(eNode* node)
{
    if (node && node->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(node)->getWorldSRP();
    if (eTransform* t = node ? node->getParentTransform() : nullptr)
        return t->getWorldSRP();
    return eSRP(eQuat(0.0f, 0.0f, 0.0f, 1.0f), kZero, 1.0f);
}

} // namespace

void ePlane_create(ePlane& plane, const ePoint3& normal, const ePoint3& point)
{
    plane.n = normal;
    plane.d = -(normal * point);
}

// ---- items

eResponseItem::eResponseItem()
{
    for (ePlane& p : edgePlanes)
        p = ePlane(kZero, 0.0f);
    for (ePoint3& v : vertices)
        v = kZero;
}

int eResponseItem::compare(const eResponseItem& a, const eResponseItem& b)
{
    if (a.planeDist > b.planeDist)
        return -1;
    if (a.planeDist < b.planeDist)
        return 1;
    return 0;
}

int eResponseItem::compare(const void* a, const void* b)
{
    return compare(*static_cast<const eResponseItem*>(a), *static_cast<const eResponseItem*>(b));
}

// ---- cycle

void eSphereResponseIA::initialize(float r, ePoint3 c)
{
    materials.clearMaterials();
    radius = r;
    centre = c;
    itemCount = 0;
    response = kZero;
    collecting = true;
    continueAfterHit = 1;
}

ePoint3 eSphereResponseIA::getResponse()
{
    return eisKeyToggled(kNoResponseKey) ? kZero : response;
}

void eSphereResponseIA::computeResponse()
{
    if (itemCount == 0)
        return;
    std::qsort(items, size_t(itemCount), sizeof(eResponseItem), &eResponseItem::compare);
    response = kZero;
    computeResponsePass(RI_NONE);
}

void eSphereResponseIA::computeResponsePass(eRIType type)
{
    for (int i = 0; i < itemCount; ++i) {
        eResponseItem& item = items[i];
        if (type != RI_NONE && item.type != type)
            continue;
        const ePoint3 p = centre + response;
        if (item.type != RI_CYLINDER && item.type != RI_SPHERE) {
            if (item.plane.distance(p) > radius)
                continue;
            if (!processResponseItem(p, item))
                continue;
        }
        const float dist = item.plane.distance(p);
        ePoint3 push = kZero;
        if (std::fabs(dist) < item.touchDist - kDeadBand)
            push = item.plane.n * (item.touchDist - dist);
        if (!isZero(response) && !isZero(push) && push.normalize() * response.normalize() < 0.0f) {
            // Never undo what an earlier, deeper contact pushed.
            const ePoint3 u = response.normalize();
            push = push - u * (u * push);
        }
        response = response + push;
    }
}

void eSphereResponseIA::append()
{
    if (collecting && itemCount < MaxItems)
        ++itemCount;
}

// ---- triangle classification

bool eSphereResponseIA::processResponseItem(ePoint3 p, eResponseItem& item)
{
    item.planeDist = item.plane.distance(p);
    const ePoint3 q = p - item.plane.n * item.planeDist;
    float e[3];
    int inside = 0, on = 0;
    for (int i = 0; i < 3; ++i) {
        e[i] = item.edgePlanes[i].distance(q);
        inside += e[i] < 0.0f;
        on += e[i] == 0.0f;
    }
    if (inside == 3) {
        item.type = RI_FACE;
        item.touchDist = radius;
        return true;
    }
    if (inside == 2 || (inside == 1 && on == 1)) {
        int i = 0;
        while (e[i] < 0.0f)
            ++i;
        if (projectionCutsEdge(item, e[i], q, p, i))
            return true;
    }
    // The corners' distances only where a face or edge contact did not
    // settle it.
    for (int k = 0; k < 3; ++k) {
        if (eSphereResponse_nearer(p, item.vertices[k], radius)) {
            vertexInsideSphere(item, k, q);
            return true;
        }
    }
    return false;
}

bool eSphereResponseIA::projectionCutsEdge(eResponseItem& item, const float& e, const ePoint3&, const ePoint3& p,
                                           int edge)
{
    item.type = RI_EDGE;
    if (radius <= std::fabs(e))
        return false;
    static const int kEnds[3][2] = {{0, 1}, {2, 0}, {2, 1}};
    const ePoint3& a = item.vertices[kEnds[edge][0]];
    const ePoint3& b = item.vertices[kEnds[edge][1]];
    int m = edgeSphere(a, b, p);
    if (m == 1) {
        // One end inside: still an edge contact when the perpendicular from
        // the centre falls on the segment.
        const ePoint3 u = (b - a).normalize();
        if (std::fabs(std::fabs((p - b) * u) + std::fabs((p - a) * u) - (b - a).length()) <= kOnSegment)
            m = 2;
    }
    if (m != 2)
        return false;
    item.touchDist = rootOf(radius * radius - e * e);
    return true;
}

void eSphereResponseIA::vertexInsideSphere(eResponseItem& item, int corner, const ePoint3& q)
{
    item.type = RI_VERTEX;
    const ePoint3 n = item.plane.n;
    ePoint3 w = item.vertices[corner] - q;
    w = w - n * (w * n);
    item.touchDist = rootOf(radius * radius - w * w);
}

int eSphereResponseIA::edgeSphere(const ePoint3& a, const ePoint3& b, const ePoint3& p)
{
    const ePoint3 ab = b - a;
    const float A = ab * ab;
    if (A == 0.0f)
        return 0;
    const float B = (a - p) * ab;
    const float K = (a - p) * (a - p) - radius * radius;
    const float disc = B * B - A * K;
    if (disc < 0.0f)
        return 0;
    if (disc == 0.0f) {
        const float t = -B / A;
        return t >= 0.0f && t <= 1.0f ? 1 : 0;
    }
    const float root = std::sqrt(disc);
    const float t1 = (-B - root) / A;
    const float t2 = (-B + root) / A;
    if (t1 > 1.0f || t2 < 0.0f)
        return 0;
    if (t1 >= 0.0f)
        return t2 > 1.0f ? 1 : 2;
    return t2 <= 1.0f ? 1 : 0;
}

// ---- triangles

void eSphereResponseIA::localizeShapeBound()
{
    // Consecutive objects mostly share a frame (a level's meshes all lie in
    // world space), and the sub-steps of a move often keep the sphere: the
    // same inputs give the same local sphere and box.
    const eSRP& t = objectTransform;
    if (localized && triMemoEnabled() && std::memcmp(&localizedBy, &t, sizeof t) == 0 &&
        std::memcmp(&localizedCentre, &centre, sizeof centre) == 0 &&
        std::memcmp(&localizedRadius, &radius, sizeof radius) == 0) {
        localBox = localizedBox;
        localCentre = localizedLocalCentre;
        localRadius = localizedLocalRadius;
        return;
    }
    ePoint3 turned;
    localizeSphere(turned);
    const float s = std::fabs(t.scale);
    if (s == 0.0f || !std::isfinite(s)) {
        // The base left an empty box: no triangle reaches processTri.
        localRadius = 0.0f;
    } else {
        localCentre = turned / s;
        localRadius = radius / s;
    }
    localized = true;
    localizedBy = t;
    localizedCentre = centre;
    localizedRadius = radius;
    localizedBox = localBox;
    localizedLocalCentre = localCentre;
    localizedLocalRadius = localRadius;
}

namespace {

// A triangle's planes for the sphere: its own in the space of its corners,
// and, once a sphere came near enough to need them, its corners, plane and
// edge planes in world space.
struct TrianglePlanes {
    ePlane local;
    bool localMade;
    bool worldMade;
    bool worldOk;
    ePoint3 vertices[3];
    ePlane plane;
    ePlane edgePlanes[3];
};

eTriMemo<eSRP, TrianglePlanes, 1024> g_trianglePlanes;

} // namespace

int eSphereResponseIA::processTri(eTriMesh* mesh, int t, int, int)
{
    // The mesh walk's reading of the corners, when it is the caller: this
    // test changes no geometry, so the walk's view is still the mesh's own.
    const int* walked = leafCorners(mesh, t);
    eTriSource own;
    int v[3];
    if (walked) {
        v[0] = walked[0], v[1] = walked[1], v[2] = walked[2];
    } else {
        own = triSourceOf(*mesh->getGeoSet());
        own.corners(unsigned(t), v);
    }
    const eTriSource& src = walked ? *leafSource() : own;
    const ePoint3 local[3] = {src.positions[v[0]], src.positions[v[1]], src.positions[v[2]]};
    bool found = false;
    auto& entry = g_trianglePlanes.find(src.positions, v, local, objectTransform, found);
    TrianglePlanes& planes = entry.value;
    if (!found) {
        planes.localMade = ePlane_create(planes.local, local[0], local[1], local[2]) && finite(planes.local);
        planes.worldMade = false;
    }
    if (!planes.localMade)
        return 0;
    if (std::fabs(planes.local.distance(localCentre)) > localRadius)
        return 0;

    eResponseItem& item = items[itemCount];
    item.type = RI_NONE;
    if (!planes.worldMade) {
        eMatrix4 m;
        objectTransform.toMatrix4(m);
        for (int k = 0; k < 3; ++k)
            m.xform43(planes.vertices[k], local[k]);
        const ePoint3* T = planes.vertices;
        planes.worldOk = ePlane_create(planes.plane, T[0], T[1], T[2]) && finite(planes.plane);
        planes.worldMade = true;
        if (planes.worldOk) {
            if (objectTransform.scale < 0.0f) {
                planes.plane.n = -planes.plane.n;
                planes.plane.d = -planes.plane.d;
            }
            const ePoint3 n = planes.plane.n;
            ePlane_create(planes.edgePlanes[0], n ^ (T[0] - T[1]).normalize(), T[0]);
            ePlane_create(planes.edgePlanes[1], n ^ (T[2] - T[0]).normalize(), T[0]);
            ePlane_create(planes.edgePlanes[2], n ^ (T[1] - T[2]).normalize(), T[1]);
        }
    }
    for (int k = 0; k < 3; ++k)
        item.vertices[k] = planes.vertices[k];
    if (!planes.worldOk) {
        // What the failed plane left in the work slot, as it left it.
        ePlane_create(item.plane, item.vertices[0], item.vertices[1], item.vertices[2]);
        return 0;
    }
    item.plane = planes.plane;
    for (int k = 0; k < 3; ++k)
        item.edgePlanes[k] = planes.edgePlanes[k];
    if (processResponseItem(centre, item)) {
        append();
        hitFlag = true;
    }
    return 0;
}

// ---- spheres and cylinders

bool eSphereResponseIA::isectSphere(ePoint3 s, float r)
{
    const ePoint3 D = centre - s;
    const float len = D.length();
    const ePoint3 u = len != 0.0f ? D / len : kZero;
    const float gap = len - r;
    if (!(gap <= radius))
        return false;
    if (u.length() < 0.5f) {
        // Coincident centres: no direction to push along.
        hitFlag = true;
        return true;
    }
    eResponseItem& item = items[itemCount];
    item.type = RI_SPHERE;
    ePlane_create(item.plane, u, s + u * r);
    item.touchDist = radius;
    item.planeDist = gap;
    append();
    hitFlag = true;
    return true;
}

bool eSphereResponseIA::isectCylinder(ePoint3, float h, float r)
{
    const eSRP& t = objectTransform;
    if (t.scale == 0.0f || !std::isfinite(t.scale))
        return false;
    const ePoint3 c = t.inverse() * centre;
    const float hd = std::sqrt(c.x * c.x + c.y * c.y);
    const float k = radius / t.scale;
    ePoint3 normal, point;
    float planeDist, touchDist = radius;
    if (c.z > h || c.z < 0.0f) {
        const bool above = c.z > h;
        planeDist = above ? c.z - h : -c.z;
        if (planeDist > k || hd > r + k)
            return false;
        normal = ePoint3(0.0f, 0.0f, above ? 1.0f : -1.0f);
        point = ePoint3(0.0f, 0.0f, above ? h : 0.0f);
        const float out = hd - r;
        // Over the cap, or at the rim; beyond reach of the rim only a scale
        // below 1 lets it get here, and such an item never pushes.
        if (out >= radius)
            touchDist = 0.0f;
        else if (out >= 0.0f)
            touchDist = rootOf(radius * radius - out * out);
    } else {
        normal = hd != 0.0f ? ePoint3(c.x / hd, c.y / hd, 0.0f) : kZero;
        planeDist = hd - r;
        if (planeDist > k)
            return false;
        point = normal * r;
    }
    // The scaled rotation carries the normal; a mirrored frame turns it over.
    ePoint3 worldNormal;
    t.rotation.xform(worldNormal, normal * t.scale);
    worldNormal = worldNormal.normalize();
    eResponseItem& item = items[itemCount];
    item.type = RI_CYLINDER;
    ePlane_create(item.plane, worldNormal, t * point);
    item.touchDist = touchDist;
    item.planeDist = planeDist;
    append();
    hitFlag = true;
    return true;
}

// ---- visits

template <class Test> int eSphereResponseIA::gated(eMaterial* material, Test&& test)
{
    materials.setCurrentMaterial(material);
    const ePhysicProp* current = materials.getCurrentMaterial();
    const uint32_t type = current ? current->surfaceType : 0u;
    if (materials.flagsOf(int(type)) & kNoContact)
        return 0;
    // Hurting and killing surfaces are felt but never push the sphere back.
    if (type & kNoContact)
        collecting = false;
    const int r = test();
    collecting = true;
    if (hitFlag)
        materials.enableCurrMatFlag(1);
    return r;
}

int eSphereResponseIA::isectMesh(eTriMesh* mesh)
{
    return gated(mesh->getMaterial(), [&] { return eIsectAction::isectMesh(mesh); });
}

int eSphereResponseIA::isectSphNode(eSphNode* node)
{
    if (const int r = processSphNode(node))
        return r;
    ++eMurokIA_isectSphNode;
    gated(node->getMaterial(), [&] {
        isectSphere(objectTransform.position, node->radius * objectTransform.scale);
        return 0;
    });
    notify(node);
    return 0;
}

int eSphereResponseIA::isectCylNode(eCylNode* node)
{
    if (const int r = processCylNode(node))
        return r;
    gated(node->getMaterial(), [&] {
        isectCylinder(objectTransform.position, node->height, node->radius);
        return 0;
    });
    notify(node);
    return 0;
}

int eSphereResponseIA::isectSphereChecker(eCollisionSphere* shape)
{
    ++eMurokIA_isectSphNode;
    collecting = shape->iSHeroResponsable();
    const bool met = isectSphere(shape->getWorldPos(), shape->getRadius());
    collecting = true;
    if (met)
        shape->setIsHeroCollision(1);
    return 0;
}

int eSphereResponseIA::isectCylinderChecker(eCollisionCylinder* shape)
{
    const Actor* owner = shape->getOwner();
    if (owner && !(owner->flags & NODE_ENABLED))
        std::printf("isecting disabled actor\n");
    const eSRP saved = objectTransform;
    setObjectTransform(worldPlacement(shape->getFollowed()));
    collecting = shape->iSHeroResponsable();
    const bool met = isectCylinder(shape->getWorldPos(), shape->getHeight(), shape->getRadius());
    collecting = true;
    setObjectTransform(saved);
    if (met)
        shape->setIsHeroCollision(1);
    return 0;
}

int eSphereResponseIA::isectMeshChecker(eCollisionMesh* shape)
{
    collecting = shape->iSHeroResponsable();
    eTriMesh* mesh = shape->getMesh();
    const int r = mesh ? isectMesh(mesh) : 0;
    if (hitFlag)
        shape->setIsHeroCollision(1);
    collecting = true;
    return r;
}
