#include "collision/isectAction.h"

#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "collision/WalkCache.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

unsigned eIsectAction_iterateColliders = 0;
ABStat abstat;
eArray<ABStatPerMesh> ABMeshStats;
bool ABStatPerMesh_enabled = false;
int ABStatPerMesh_IDX = 0;

namespace {
bool g_walkShortcutsOff = false;
}

void eIsectAction_setWalkShortcuts(bool on)
{
    g_walkShortcutsOff = !on;
}

void ABStat::dump(std::ostream& os)
{
    os << "   triBoxCount  : " << triBoxCountS + triBoxCountF << std::endl;
    os << "   triBoxCountS : " << triBoxCountS << std::endl;
    os << "   triBoxCountF : " << triBoxCountF << std::endl;
    os << "   isectABBox   : " << isectABBox << std::endl;
    os << "   pop          : " << pop << std::endl;
}

void ABStatPerMesh::dump(std::ostream& os)
{
    os << name << std::endl;
    ABStat::dump(os);
}

namespace {

// Box overlap that counts touching faces: a shape node merely touched by the
// search box is still tested, so tangent contacts are not lost to the pre-test.
bool overlapsInclusive(const eBox3& a, const eBox3& b)
{
    return a.max.x >= b.min.x && b.max.x >= a.min.x && a.max.y >= b.min.y && b.max.y >= a.min.y &&
           a.max.z >= b.min.z && b.max.z >= a.min.z;
}

// eBox3::isect's strict overlap, inline: the tree walk asks it for every node
// and triangle box it reaches.
inline bool overlapsStrictly(const eBox3& a, const ePoint3& lo, const ePoint3& hi)
{
    return a.max.x > lo.x && hi.x > a.min.x && a.max.y > lo.y && hi.y > a.min.y && a.max.z > lo.z &&
           hi.z > a.min.z;
}

} // namespace

int eIsectAction::action(eNode* node)
{
    if (!node)
        return 0;
    // Touch messages wait for the end of the query: no handler changes the
    // scene while it is walked.
    eALBoxWork work;
    return node->isect(*this);
}

int eIsectAction::hit(const ePoint3&, eGeometry*, int, ePlane&)
{
    hitFlag = true;
    return 0;
}

int eIsectAction::hit(const ePoint3&)
{
    hitFlag = true;
    return 0;
}

int eIsectAction::isectNode(eNode*)
{
    return 0;
}

int eIsectAction::isectGeo(eGeometry*)
{
    return 0;
}

int eIsectAction::isectGeoEdges(eGeoEdge*)
{
    return 0;
}

int eIsectAction::isectMesh(eTriMesh* mesh)
{
    if (ABStatPerMesh_enabled) {
        int i = 0;
        while (i < ABMeshStats.count && !(ABMeshStats[i].name == mesh->getName()))
            ++i;
        if (i == ABMeshStats.count) {
            ABStatPerMesh entry;
            entry.name = mesh->getName();
            ABMeshStats.add(entry);
        }
        ABStatPerMesh_IDX = i;
    }
    const int r = isectABNodesOfMesh(mesh);
    notify(mesh);
    return r;
}

int eIsectAction::isectGroup(eGroup* group)
{
    const int r = processGroup(group);
    return r ? r : visitChildren(group, nullptr);
}

int eIsectAction::visitChildren(eGroup* group, ChildFilter passOver)
{
    // The count is read again each time and each child is held while it is
    // visited, so a visit that changes the group cannot make the walk read a
    // freed child.
    for (int i = 0; i < group->children.count; ++i) {
        if (passOver && passOver(*this, group, i))
            continue;
        eRef<eNode> child(group->children[i]);
        // The broad phase lists a child with its own box by itself.
        if (!child || child->alBox)
            continue;
        const int r = child->isect(*this);
        if (hitFlag && !continueAfterHit)
            return r;
        if (r == 2)
            return 2;
    }
    return 0;
}

int eIsectAction::isectTransform(eTransform* transform)
{
    return isectGroup(transform);
}

int eIsectAction::isectPivot(ePivot* pivot)
{
    return isectTransform(pivot);
}

int eIsectAction::isectActor(Actor* actor)
{
    int r = processActor(actor);
    if (r)
        return r;
    eNode* const savedCollider = currentCollider;
    currentCollider = actor;
    // An earlier contact must not be reported as the actor's own; the caller
    // still sees it afterwards.
    const bool earlierHit = hitFlag && actor->alBox;
    if (earlierHit)
        hitFlag = false;
    eActorCollision* shapes = actor->getCollision();
    r = shapes ? shapes->isect(*this) : 0;
    if (r == 0)
        r = isectPivot(actor);
    if (notifier)
        touchNotifier(actor);
    if (earlierHit)
        hitFlag = true;
    currentCollider = savedCollider;
    return r;
}

int eIsectAction::isectCylNode(eCylNode*)
{
    return 0;
}

int eIsectAction::isectSphNode(eSphNode*)
{
    return 0;
}

int eIsectAction::isectCylinderChecker(eCollisionCylinder*)
{
    return 0;
}

int eIsectAction::isectSphereChecker(eCollisionSphere*)
{
    return 0;
}

int eIsectAction::isectMeshChecker(eCollisionMesh* shape)
{
    eTriMesh* mesh = shape->getMesh();
    return mesh ? isectABNodesOfMesh(mesh) : 0;
}

bool eIsectAction::iterateColliders(eALBox* box)
{
    return visitColliders(box, nullptr);
}

bool eIsectAction::visitColliders(eALBox* box, ColliderFilter admit)
{
    ++eIsectAction_iterateColliders;
    resultFlag = false;
    currentCollider = nullptr;
    if (!box)
        return false;
    // A "destroy" sent while the colliders are visited waits for the walk
    // to end.
    eDeferredDestroy::Walk destroyLater;
    eALBoxWork work;
    for (int i = 0; i < box->colliders.count; ++i) {
        ePrimitive* p = box->colliders[i];
        if (!p || !p->instanceOf(&eNode::_TypeInfo))
            continue;
        if (admit && !admit(*this, static_cast<eNode*>(p)))
            continue;
        hitFlag = false;
        const int r = static_cast<eNode*>(p)->isect(*this);
        if (hitFlag)
            resultFlag = true;
        if ((hitFlag || r == 2) && !continueAfterHit)
            break;
    }
    return resultFlag;
}

int eIsectAction::isectABNodesOfMesh(eTriMesh* mesh)
{
    const int r = processMesh(mesh);
    if (r)
        return r;
    // The vertices are in the space of the nearest transform above.
    loadParentTransform(mesh);
    localizeShapeBound();
    eGeoSet* set = mesh->getGeoSet();
    if (!set)
        return 0;
    const eGeoArray<eABB>* tree = set->abTree;
    const int count = tree ? tree->count : 0;
    // Where the node test is the plain overlap, the walk makes it inline on
    // a copy of the local box, renewed whenever a triangle's test changed
    // the box (a nested query may).
    const bool shortcuts = !g_walkShortcutsOff;
    const bool plain = shortcuts && nodeTestIsPlain();
    eWalkBox walkBox;
    if (plain) {
        walkBox.set(localBox);
        // A root the box misses ends the walk before it enters or counts
        // anything: the triangles need not be looked at.
        if (count > 0 && !walkBox.meets(tree->data[0]))
            return 0;
    }
    const eTriSource src = triSourceOf(*set);
    if (!src.positions)
        return 0;
    // Without a tree the set has at most one triangle, which need not be
    // code 0; a set without triangles is not walked.
    const int first = count > 0 ? 0 : src.firstTriCode();
    const int entry = ABStatPerMesh_enabled && ABStatPerMesh_IDX >= 0 && ABStatPerMesh_IDX < ABMeshStats.count
                          ? ABStatPerMesh_IDX
                          : -1;
    // A nested query from processTri may append entries: look the entry up
    // at every count.
    auto perMesh = [entry]() -> ABStat* { return entry >= 0 ? &ABMeshStats[entry] : nullptr; };
    const auto leaf = [&](unsigned t) {
        int v[3];
        if (!triCornersInside(src, t, v))
            return 0;
        if (triBoxMeets(src, v, localBox)) {
            ++abstat.triBoxCountS;
            if (ABStat* s = perMesh())
                ++s->triBoxCountS;
            const Leaf outer = leaf_;
            leaf_ = shortcuts ? Leaf{mesh, &src, t, {v[0], v[1], v[2]}} : Leaf{};
            const int r = processTri(mesh, int(t), int(t + 1), int(t + 2));
            leaf_ = outer;
            if (plain && std::memcmp(&walkBox.box, &localBox, sizeof localBox) != 0)
                walkBox.set(localBox);
            return r;
        }
        ++abstat.triBoxCountF;
        if (ABStat* s = perMesh())
            ++s->triBoxCountF;
        return 0;
    };
    // One walk for each node test, so that the inner loop does not choose.
    const auto walk = [&](const auto& meets) {
        return walkCounted(count > 0 ? tree->data : nullptr, count, first, entry, meets, leaf);
    };
    if (plain)
        return walk([&](const eABB& node) { return walkBox.meets(node); });
    return walk([&](const eABB& node) { return isectABBox(const_cast<eABB&>(node)); });
}

bool eIsectAction::nodeTestIsPlain()
{
#if defined(__GNUC__) && !defined(__clang__)
    // The final overrider's address, by the compiler's extension.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Test = bool (*)(eIsectAction*, eABB&);
    return reinterpret_cast<Test>(this->*(&eIsectAction::isectABBox)) ==
           reinterpret_cast<Test>(&eIsectAction::isectABBox);
#pragma GCC diagnostic pop
#else
    return false;
#endif
}

const int* eIsectAction::leafCorners(const eTriMesh* mesh, int t) const
{
    return leaf_.mesh == mesh && leaf_.code == unsigned(t) ? leaf_.corners : nullptr;
}

bool eIsectAction::isectABBox(eABB& node)
{
    return overlapsStrictly(localBox, node.min, node.max);
}

void eIsectAction::localizeShapeBound()
{
    const float s = objectTransform.scale;
    if (s == 0.0f || !std::isfinite(s)) {
        // A flattened object has no inverse: it meets nothing.
        const float inf = std::numeric_limits<float>::infinity();
        localBox = eBox3(ePoint3(inf, inf, inf), ePoint3(-inf, -inf, -inf));
        return;
    }
    const eMatrix4& m = objectInverse().matrix;
    const eBox3 shape = getBox();
    if (!localized || std::memcmp(&m, &localizedBy, sizeof m) != 0 ||
        std::memcmp(&shape, &localizedShape, sizeof shape) != 0) {
        m.xform43(localizedBox, shape);
        localizedBy = m;
        localizedShape = shape;
        localized = true;
    }
    localBox = localizedBox;
}

const eFrameInverse& eIsectAction::objectInverse()
{
    eTransform* frame = objectFrame;
    objectFrame = nullptr;
    if (frame && std::memcmp(&frame->world, &objectTransform, sizeof objectTransform) == 0)
        return frame->worldInverse();
    return ownInverse.of(objectTransform);
}

int eIsectAction::processNode(eNode* node)
{
    if (!(node->flags & NODE_ENABLED))
        return 1;
    if (node == excludedNode)
        return 1;
    if (!node->isCollide())
        return 1;
    if (noCollideMask & node->noCollisionFlags)
        return 1;
    return 0;
}

int eIsectAction::processGeo(eGeometry* geometry)
{
    return processNode(geometry);
}

int eIsectAction::processMesh(eTriMesh* mesh)
{
    // A mesh owned by a collision-mesh gadget is tested only through it.
    if (mesh->flags & NODE_REF_BY_CHECKER)
        return 1;
    return processNode(mesh);
}

int eIsectAction::processActor(Actor* actor)
{
    return processNode(actor);
}

int eIsectAction::processGroup(eGroup* group)
{
    return processNode(group);
}

int eIsectAction::processTransform(eTransform* transform)
{
    return processNode(transform);
}

int eIsectAction::processPivot(ePivot* pivot)
{
    return processNode(pivot);
}

int eIsectAction::processCylNode(eCylNode* node)
{
    return processShapeNode(node);
}

int eIsectAction::processSphNode(eSphNode* node)
{
    return processShapeNode(node);
}

void eIsectAction::clean()
{
    resultFlag = false;
    hitFlag = false;
    currentCollider = nullptr;
}

void eIsectAction::notify(eNode* node)
{
    // The parts of an actor are not reported one by one: the actor as a
    // whole is, at the end of its visit.
    if (notifier && (!currentCollider || currentCollider == node))
        touchNotifier(node);
}

void eIsectAction::loadParentTransform(eNode* node)
{
    objectFrame = node->getParentTransform();
    if (objectFrame)
        objectTransform = objectFrame->getWorldSRP();
    else
        objectTransform = eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
}

int eIsectAction::processShapeNode(eGeometry* node)
{
    const int r = processNode(node);
    if (r)
        return r;
    loadParentTransform(node);
    localizeShapeBound();
    if (node->flags & NODE_BOX_DIRTY) {
        node->recomputeBoxBound();
        node->flags &= ~NODE_BOX_DIRTY;
    }
    return overlapsInclusive(localBox, node->getBoxBound()) ? 0 : 1;
}

void eIsectAction::touchNotifier(eNode* node)
{
    // A notifier without a box has nowhere to keep the touching state.
    if (eALBox* box = notifier->getALBox())
        box->touch(node, hitFlag);
}
