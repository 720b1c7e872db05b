/*
 * Runs one hero collision query from set-up to stored results, and handles its mesh and actor
 * visits. After initialize and setPosition, beginIsect clears the last query's state and builds
 * the boxes, the walk over the colliders gathers edges and traced points, and closeIsect merges
 * the active edges into a sorted list before the hurt messages go out. The wall, ground and
 * ceiling responses then read that list and those points. The edge pools and the sort centre are
 * static, so all queries share them and the edges last only until another query begins.
 */
#include "game/hero/hshape_tri.h"

#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/combat.h"
#include "game/hero/history.h"
#include "game/hero/nodes.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kHurtObject = 0x20000007u;
constexpr uint32_t kDestroyable = 0x80000000u;

} // namespace

ePoint3 eEdge::centerCompare{0, 0, 0};
eEdge eMurokIA::_wallEdge[MERGED_POOL];
eEdge eMurokIA::_actorEdge[ACTOR_POOL];
int eMurokIA::_InstanceCount = 0;
// About -0.866: computeResponse takes a push as opposed when it points more than 150 degrees away
// from the response so far.
const float eMurokIA::LOCK_ANGLE_THRESHOLD = -std::cos(30.0f * 0.017453292f);

// ---- eEdge

void eEdge::computeProjection(const ePoint3& c)
{
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Too short to divide by. projX and projY keep their earlier values.
    if (len < 0.001f) {
        projT = 0.0f;
        projInside = false;
        return;
    }
    // Fraction along the edge, seen from above. From (0, 0) to (10, 0), c = (4, 3) gives 0.4,
    // inside; c = (12, 3) gives 1.2, outside, and projX still becomes 12.
    projT = ((c.x - p0.x) * dx + (c.y - p0.y) * dy) / (len * len);
    projX = p0.x + projT * dx;
    projY = p0.y + projT * dy;
    projInside = projT >= 0.0f && projT <= 1.0f;
}

// Reads the projection that computeProjection stored and does not refresh it for c. With an edge
// from (0, 0) to (10, 0) projected at (4, 0), c = (4, 3) gives (0, -1) and c = (4, -3) gives (0,
// 1). computeOneEdgeResponse uses this flip to tell that the pushed centre has crossed the line.
ePoint3 eEdge::getNormal(const ePoint3& c) const
{
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    ePoint3 n(dy / len, -dx / len, 0.0f);
    if (len == 0.0f)
        n = ePoint3(dy, -dx, 0.0f);
    // Towards the line from c's side.
    if (n.x * (c.x - projX) + n.y * (c.y - projY) > 0.0f)
        return ePoint3(-n.x, -n.y, 0.0f);
    return n;
}

namespace {

// Horizontal distance from the sort centre to the edge's infinite line.
float lineDistance(const eEdge& e)
{
    const float dx = e.p1.x - e.p0.x, dy = e.p1.y - e.p0.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Distance 0 sorts such an edge behind the active edges that have a real distance.
    if (len == 0.0f)
        return 0.0f;
    const ePoint3& c = eEdge::centerCompare;
    return std::fabs((c.x - e.p0.x) * dy + (c.y - e.p0.y) * -dx) / len;
}

} // namespace

// Active edges come first, and among them the farther line: distances 3 and 8 return 1, so b goes
// ahead. Two inactive edges count as equal.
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

void eMurokIA::setSlopeLimit(float degrees)
{
    // Kept as a cosine, so a steeper angle gives a smaller limit: 30 degrees stores about 0.866,
    // 60 degrees 0.5.
    slopeLimit = std::cos(degrees * 0.01745329238474369f);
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
    // The comparison receives only two edges, so the centre it measures from reaches it this way.
    // Set the position before beginIsect, which builds the boxes from it.
    eEdge::centerCompare = p;
}

uint32_t eMurokIA::currentType() const
{
    const ePhysicProp* m = materials.getCurrentMaterial();
    return m ? m->surfaceType : 0u;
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
    // Clearing the flag is enough, as closeIsect copies active edges only.
    for (eEdge& e : _wallEdge)
        e.flags &= ~eEdge::ACTIVE;
    for (eEdge& e : _actorEdge)
        e.flags &= ~eEdge::ACTIVE;
    // The acute test reads the direction stored for every earlier edge,
    // resolved or not: none may be left from an earlier query.
    for (ePoint3& d : edgeDirection)
        d = ePoint3(0.0f, 0.0f, 0.0f);
    // Messages of a run that never reached closeIsect belong to no query.
    pendingHurt.clear();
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
    // The box is stretched to take in the vertical trace: with the span set in initialize and
    // position.z = 50, it reaches at least from -50 to 250.
    const float bottom = position.z + traceBottom.z, top = position.z + traceTop.z;
    if (bottom < box.min.z)
        box.min.z = bottom;
    if (top > box.max.z)
        box.max.z = top;
    return box;
}

void eMurokIA::localizeShapeBound()
{
    const float s = objectTransform.scale;
    if (s == 0.0f || !std::isfinite(s)) {
        // A flattened object has no inverse: it meets nothing.
        const float inf = std::numeric_limits<float>::infinity();
        localBox = localHullBox = localTraceBox = eBox3(ePoint3(inf, inf, inf), ePoint3(-inf, -inf, -inf));
        return;
    }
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
        // Visits store points relative to the position; those found become world points here, so
        // this may run only once per query. The order of the states has to match the CEIL, MIDDLE
        // and GROUND indices.
        const int states[3] = {ceilState, middleState, groundState};
        for (int i = 0; i < 3; ++i)
            if (states[i] != 0)
                tracedPoints[i] = tracedPoints[i] + position;
    }
    wallResponse = ePoint3(0.0f, 0.0f, 0.0f);
    // Actor edge i before wall edge i, as the resolution has always met them.
    eEdge merged[MERGED_POOL];
    int n = 0;
    for (int i = 0; i < WALL_POOL; ++i) {
        if (i < ACTOR_POOL && (_actorEdge[i].flags & eEdge::ACTIVE))
            merged[n++] = _actorEdge[i];
        if (_wallEdge[i].flags & eEdge::ACTIVE)
            merged[n++] = _wallEdge[i];
    }
    // Farthest line first. Edges at equal distances keep their merge order,
    // so the list never depends on how a sort treats equal keys.
    std::stable_sort(merged, merged + n, [](const eEdge& a, const eEdge& b) { return eEdge::compare(a, b) < 0; });
    // Slots from n on keep their old edges, some still flagged active: with an actor edge at 0 and
    // wall edges at 0 and 3, n is 3 and _wallEdge[3] still holds its old copy. Readers must stop
    // at edgeCount.
    std::copy(merged, merged + n, _wallEdge);
    edgeCount = n;
    sendPendingMessages();
}

void eMurokIA::sendPendingMessages()
{
    // Sent only now that the walk is over: a handler may change the scene's
    // colliders or run a query of its own.
    std::vector<ePoint3> now;
    // The loop needs a list of its own, because a query run by a handler would clear pendingHurt
    // in beginIsect.
    now.swap(pendingHurt);
    eNode* hero = notifier;
    for (const ePoint3& at : now) {
        if (!hero)
            break;
        eRefMsg msg("decrease_energy_position", new eFloatTriple(at.x, at.y, at.z));
        hero->send(hero, &msg);
    }
    // Keep the storage for the next query.
    if (pendingHurt.empty()) {
        // Skipped when a handler has queued new positions, which the swap would lose.
        now.clear();
        pendingHurt.swap(now);
    }
}

// ---- visits

int eMurokIA::visitMesh(eTriMesh* mesh, eCollisionMesh* checker)
{
    if (const int r = processMesh(mesh))
        return r;
    if (actorsOnly && !insideActor)
        return 0;
    // processTri brings the corners into world space with it.
    const eTransform* place = mesh->getParentTransform();
    geometryMatrix = place ? place->getWorldSRP().toMatrix4() : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f).toMatrix4();
    materials.setCurrentMaterial(mesh->getMaterial());
    const uint32_t excluded = eMaterialService::NOT_TRACED | eMaterialService::NOT_CHECKED;
    if ((materials.flagsOf(int(currentType())) & excluded) == excluded)
        return 0;
    ++eMurokIA_isectMesh;
    // While attacking, the hero is neither blocked by destroyable geometry
    // nor stands on it.
    if (enemyKiller && (enemyKiller->isJumpAttacking() || enemyKiller->isRollAttacking()) &&
        (currentType() & kDestroyable))
        responsive = false;
    // The qualified calls reach the base walk; a plain isectMesh would come back into this method.
    const int r = checker ? eIsectAction::isectMeshChecker(checker) : eIsectAction::isectMesh(mesh);
    if (hitFlag)
        materials.enableCurrMatFlag(1);
    return r;
}

int eMurokIA::isectMesh(eTriMesh* mesh)
{
    const int r = visitMesh(mesh, nullptr);
    responsive = true;
    return r;
}

int eMurokIA::isectMeshChecker(eCollisionMesh* shape)
{
    // visitMesh itself only ever lowers this, so an attack can switch the response off but not on.
    responsive = shape->iSHeroResponsable();
    eTriMesh* mesh = shape->getMesh();
    const int r = mesh ? visitMesh(mesh, shape) : 0;
    responsive = true;
    if (hitFlag)
        shape->setIsHeroCollision(1);
    return r;
}

int eMurokIA::isectActor(Actor* actor)
{
    // Lets the actor's own shapes pass the actorsOnly test in the visits, which turns away shapes
    // met outside an actor.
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

bool eMurokIA::getGroundPoint(ePoint3& out) const
{
    // Filled in even when the answer is false. computeGroundResponse may set groundType to
    // TYPE_NONE, so the answer can change after it.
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
    // groundOwner is not cleared when computeGroundResponse drops the ground, so the type decides
    // whether it still counts.
    return groundType == TYPE_NONE ? nullptr : groundOwner.get();
}
