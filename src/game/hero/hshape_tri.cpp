#include "game/hero/hshape_tri.h"

#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/combat.h"
#include "game/hero/history.h"
#include "game/hero/hshape_cyl.h"
#include "game/hero/nodes.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

constexpr uint32_t kWater = 0x10000000u;
constexpr uint32_t kHurting = 0x20000000u;
constexpr uint32_t kHurtObject = 0x20000007u;

uint32_t surfaceTypeOf(const eMaterialService& materials)
{
    const ePhysicProp* m = materials.getCurrentMaterial();
    return m ? m->surfaceType : 0u;
}

} // namespace

ePoint3 eEdge::centerCompare{0, 0, 0};
eEdge eMurokIA::_wallEdge[WALL_POOL + ACTOR_POOL];
eEdge eMurokIA::_actorEdge[ACTOR_POOL];
int eMurokIA::actorEdgeCount = 0;
int eMurokIA::_InstanceCount = 0;

// ---- eEdge

void eEdge::computeProjection(const ePoint3& c)
{
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 0.001f) {
        projT = 0.0f;
        projInside = false;
        return;
    }
    projT = ((c.x - p0.x) * dx + (c.y - p0.y) * dy) / (len * len);
    projX = p0.x + projT * dx;
    projY = p0.y + projT * dy;
    projInside = projT >= 0.0f && projT <= 1.0f;
}

namespace {

// Horizontal distance from the sort centre to the edge's infinite line.
float lineDistance(const eEdge& e)
{
    const float dx = e.p1.x - e.p0.x, dy = e.p1.y - e.p0.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f)
        return 0.0f;
    const ePoint3& c = eEdge::centerCompare;
    return std::fabs((c.x - e.p0.x) * dy + (c.y - e.p0.y) * -dx) / len;
}

} // namespace

int eEdge::compare(const eEdge& a, const eEdge& b)
{
    const bool aActive = (a.flags & ACTIVE) != 0, bActive = (b.flags & ACTIVE) != 0;
    if (aActive != bActive)
        return aActive ? -1 : 1;
    if (!aActive)
        return 0;
    const float da = lineDistance(a), db = lineDistance(b);
    if (da == db)
        return 0;
    return da < db ? 1 : -1;
}

int eEdge::compare(const void* a, const void* b)
{
    return compare(*static_cast<const eEdge*>(a), *static_cast<const eEdge*>(b));
}

// ---- construction and set-up

eMurokIA::eMurokIA()
{
    ++_InstanceCount;
    setNoCollideMask(32);
}

eMurokIA::~eMurokIA()
{
    --_InstanceCount;
}

void eMurokIA::initialize(Actor* actor)
{
    enemyKiller = dynamic_cast<eEnemyKiller*>(actor->findGadget(&eEnemyKiller::_TypeInfo));
    hull = dynamic_cast<eHShape*>(actor->findNode(&eHShape::_TypeInfo));
    traceTop = ePoint3(0.0f, 0.0f, 200.0f);
    traceBottom = ePoint3(0.0f, 0.0f, -100.0f);
    setNotifier(actor);
    slopeLimit = std::cos(30.0f * 0.017453292f);
    groundNormal = ePoint3(0.0f, 0.0f, 1.0f);
    auto* history = dynamic_cast<eHistory*>(actor->findGadget(&eHistory::_TypeInfo));
    if (!history)
        errorf("Need eHistory in actor '%s' for the hero's collision query.\n", *actor->getName());
    skipWater = history->skipWater;
    if (history->skipHurtObject) {
        materials.setIfCheckMaterial(int(kHurtObject), false);
        materials.setIfTraceMaterial(int(kHurtObject), false);
    }
}

void eMurokIA::setWaterDetect(float bottom, float top)
{
    waterBottom = bottom;
    waterTop = top;
}

void eMurokIA::restart()
{
    wallResponse = ePoint3(0.0f, 0.0f, 0.0f);
}

void eMurokIA::setPosition(const ePoint3& p)
{
    position = p;
    eEdge::centerCompare = p;
}

eBox3 eMurokIA::hullLocalBox()
{
    eHShape* h = hull.get();
    if (!h)
        return eBox3(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f));
    if (h->flags & NODE_BOX_DIRTY) {
        h->recomputeBoxBound();
        h->flags &= ~NODE_BOX_DIRTY;
    }
    return h->getBoxBound();
}

// ---- one query

void eMurokIA::beginIsect()
{
    insideActor = false;
    if (enemyKiller)
        enemyKiller->clearEnemies();
    ceilState = middleState = groundState = 0;
    acuteSet = acuteLowerCone = acuteUpperCone = locked = false;
    groundOwner = nullptr;
    groundProp = nullptr;
    materials.clearMaterials();
    groundType = ceilType = TYPE_NONE;
    sliceEdgeCount[0] = sliceEdgeCount[1] = sliceEdgeCount[2] = 0;
    actorEdgeCount = 0;
    for (eEdge& e : _wallEdge)
        e.flags &= ~eEdge::ACTIVE;
    for (eEdge& e : _actorEdge)
        e.flags &= ~eEdge::ACTIVE;
    queryBox = getBox();
    const ePoint3& p = position;
    worldTraceBox = eBox3(ePoint3(p.x - 0.1f, p.y - 0.1f, p.z + traceBottom.z),
                          ePoint3(p.x + 0.1f, p.y + 0.1f, p.z + traceTop.z));
    const eBox3 local = hullLocalBox();
    worldHullBox = eBox3(local.min + p, local.max + p);
    responsive = true;
}

eBox3 eMurokIA::getBox()
{
    const eBox3 local = hullLocalBox();
    eBox3 box(local.min + position, local.max + position);
    const float bottom = position.z + traceBottom.z, top = position.z + traceTop.z;
    if (bottom < box.min.z)
        box.min.z = bottom;
    if (top > box.max.z)
        box.max.z = top;
    return box;
}

void eMurokIA::localizeShapeBound()
{
    eMatrix4 m;
    objectTransform.toInverseMatrix4(m);
    m.xform43(localBox, queryBox);
    m.xform43(localHullBox, worldHullBox);
    m.xform43(localTraceBox, worldTraceBox);
}

bool eMurokIA::iterateColliders(eALBox* box)
{
    ++eMurokIA_iterateColliders;
    if (script) {
        script->collide(*this);
        return resultFlag;
    }
    return eIsectAction::iterateColliders(box);
}

void eMurokIA::closeIsect(int)
{
    if (traceEnabled) {
        const int states[3] = {ceilState, middleState, groundState};
        for (int i = 0; i < 3; ++i)
            if (states[i] != 0)
                tracedPoints[i] = tracedPoints[i] + position;
    }
    wallResponse = ePoint3(0.0f, 0.0f, 0.0f);
    eEdge merged[WALL_POOL + ACTOR_POOL];
    int n = 0;
    for (int i = 0; i < WALL_POOL; ++i) {
        if (i < ACTOR_POOL && (_actorEdge[i].flags & eEdge::ACTIVE))
            merged[n++] = _actorEdge[i];
        if (_wallEdge[i].flags & eEdge::ACTIVE)
            merged[n++] = _wallEdge[i];
    }
    std::qsort(merged, size_t(n), sizeof(eEdge), static_cast<int (*)(const void*, const void*)>(&eEdge::compare));
    for (int i = 0; i < n; ++i)
        _wallEdge[i] = merged[i];
    edgeCount = n;
}

// ---- visits

int eMurokIA::processTri(eTriMesh*, int, int, int)
{
    // Meshes are only traced for now (isectMesh); no triangle is tested.
    return 0;
}

int eMurokIA::isectMesh(eTriMesh* mesh)
{
    if (const int r = processMesh(mesh))
        return r;
    if (actorsOnly && !insideActor)
        return 0;
    materials.setCurrentMaterial(mesh->getMaterial());
    const uint32_t excluded = eMaterialService::NOT_TRACED | eMaterialService::NOT_CHECKED;
    if ((materials.flagsOf(int(surfaceTypeOf(materials))) & excluded) == excluded)
        return 0;
    ++eMurokIA_isectMesh;
    if (traceEnabled && responsive &&
        !(materials.flagsOf(int(surfaceTypeOf(materials))) & eMaterialService::NOT_TRACED)) {
        // The vertical segment through the position, as for cylinder nodes.
        eMIACyilinderTrace trace;
        trace.owner = this;
        trace.queryPosition = position;
        trace.continueAfterHit = 1;
        trace.noCollideMask = noCollideMask;
        trace.excludedNode = excludedNode;
        trace.start = position + traceBottom;
        trace.end = position + traceTop;
        trace.isectABNodesOfMesh(mesh);
    }
    if (hitFlag)
        materials.enableCurrMatFlag(1);
    responsive = true;
    notify(mesh);
    return 0;
}

int eMurokIA::isectMeshChecker(eCollisionMesh* shape)
{
    responsive = shape->iSHeroResponsable();
    eTriMesh* mesh = shape->getMesh();
    const int r = mesh ? isectMesh(mesh) : 0;
    responsive = true;
    if (hitFlag)
        shape->setIsHeroCollision(1);
    return r;
}

int eMurokIA::isectActor(Actor* actor)
{
    insideActor = true;
    const int r = eIsectAction::isectActor(actor);
    insideActor = false;
    return r;
}

int eMurokIA::processActor(Actor* actor)
{
    if (const int r = eIsectAction::processActor(actor))
        return r;
    if (enemyKiller)
        enemyKiller->addEnemy(actor);
    return 0;
}

// ---- traced points and contact edges

void eMurokIA::checkTracedPoint(eGeometry* geometry, const ePoint3& rel, const ePlane& plane)
{
    const uint32_t w = surfaceTypeOf(materials);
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
    const uint32_t w = surfaceTypeOf(materials);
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
    if (!notifier)
        return;
    edge.computeProjection(position);
    eRefMsg msg("decrease_energy_position", new eFloatTriple(edge.projX, edge.projY, position.z));
    notifier->send(notifier, &msg);
}

// ---- responses

void eMurokIA::computeWallResponse(const ePoint3&, ePoint3 start)
{
    if (script) {
        script->wallResponse(*this);
        return;
    }
    // Each edge pushes the hull out along its normal, on the side the
    // centre lies, until the centre is the contact radius from its line.
    wallResponse = ePoint3(start.x, start.y, 0.0f);
    for (int i = 0; i < edgeCount; ++i) {
        const eEdge& e = _wallEdge[i];
        if (!(e.flags & eEdge::ACTIVE))
            continue;
        ePoint3 n(e.normal.x, e.normal.y, 0.0f);
        n = n.normalize();
        const ePoint3 pc = position + wallResponse;
        float s = (pc.x - e.p0.x) * n.x + (pc.y - e.p0.y) * n.y;
        if (s < 0.0f) {
            n = -n;
            s = -s;
        }
        const float depth = e.radius - s;
        if (depth > 0.0f)
            wallResponse = wallResponse + n * depth;
    }
}

void eMurokIA::computeGroundResponse(const ePoint3& p, const float&, int, float)
{
    if (script) {
        script->groundResponse(*this);
        return;
    }
    groundResponse = ePoint3(0.0f, 0.0f, 0.0f);
    if (groundState == 1)
        groundResponse = ePoint3(0.0f, 0.0f, tracedPoints[GROUND].z - p.z);
    else if (groundState == 2)
        groundType = TYPE_SLOPE;
    else
        groundType = TYPE_NONE;
}

void eMurokIA::computeCeilResponse(const ePoint3& p, float h)
{
    if (script) {
        script->ceilResponse(*this);
        return;
    }
    ceilResponse = ePoint3(0.0f, 0.0f, 0.0f);
    if (middleState == 1 && tracedPoints[MIDDLE].z - p.z > CEIL_BAND) {
        ceilResponse = ePoint3(0.0f, 0.0f, tracedPoints[MIDDLE].z - (p.z + h));
        return;
    }
    if (ceilState == 1) {
        if (tracedPoints[CEIL].z - p.z <= h)
            ceilResponse = ePoint3(0.0f, 0.0f, tracedPoints[CEIL].z - (p.z + h));
        else
            ceilType = TYPE_NONE;
        return;
    }
    ceilType = TYPE_NONE;
}

void eMurokIA::computeCeilResponse(const ePoint3& p)
{
    const eHShape* h = hull.get();
    computeCeilResponse(p, h ? h->totalH() : 0.0f);
}

bool eMurokIA::getGroundPoint(ePoint3& out) const
{
    out = tracedPoints[GROUND];
    return groundType >= 0;
}

bool eMurokIA::getCeilPoint(ePoint3& out) const
{
    out = tracedPoints[CEIL];
    return ceilType >= 0;
}

eGeometry* eMurokIA::getGroundOwner() const
{
    return groundType == TYPE_NONE ? nullptr : groundOwner.get();
}
