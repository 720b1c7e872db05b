#include "game/hero/hshape_tri.h"

#include "core/messages.h"
#include "game/combat/combat.h"
#include "game/hero/nodes.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

#include <cmath>
#include <iostream>

namespace {

constexpr uint32_t kWater = 0x10000000u;
constexpr uint32_t kHurting = 0x20000000u;
constexpr uint32_t kHurtObject = 0x20000007u;

} // namespace

int eMurokIA::processTri(eTriMesh*, int, int, int)
{
    // Meshes are only traced for now (isectMesh); no triangle is tested.
    return 0;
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
    if (w & kWater)
        return;
    tracedPoints[MIDDLE] = rel;
    middleState = flatness;
    groundType = int(w);
    groundProp = materials.getCurrentMaterial();
}

eEdge eMurokIA::createEdge(const ePoint3& normal, const ePoint3& point, float offset, float radius)
{
    const ePoint3 u = normal.normalize();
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
    edge.computeProjection(position);
    queueHurtMessage(ePoint3(edge.projX, edge.projY, position.z));
}

