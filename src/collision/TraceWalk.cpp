// The tracer's tree walk, made cheap per segment without changing what it
// finds. What depends only on a mesh's placement and tree (the world box of
// the tree's root) is kept between segments; what depends on the segment is
// worked out once per mesh (the slab form of the local segment). Each tree
// node is first classified by slab tests against the node's box grown and
// shrunk by a margin far above the rounding of the exact clip: a segment
// that meets the shrunk box certainly passes the clip, one that misses the
// grown box certainly fails it, and only the few segments in between are
// clipped exactly. So the same nodes are entered, the same triangles tested
// in the same order, and every crossing comes out bit for bit as before.
// The kept values and the node tests are the walk cache's (WalkCache.h).
#include "collision/Tracer.h"

#include "collision/ABTree.h"
#include "collision/WalkCache.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Group.h"

bool eTracer::missesRoot(eTriMesh* mesh, const eABB& root)
{
    const eWalkBounds& b = eWalk_rootBounds(mesh, root);
    return b.usable && worldSegmentUsable() && worldSlab.clearlyMisses(b);
}

int eTracer::isectGroup(eGroup* group)
{
    // A notifier is touched by every mesh visited, and the per-mesh
    // statistics count them: then every child is visited.
    if (notifier || ABStatPerMesh_enabled || !worldSegmentUsable())
        return eIsectAction::isectGroup(group);
    const int r = processGroup(group);
    if (r)
        return r;
    if (group->childBoundsMade != eNode_PlacementGeneration)
        eWalk_makeChildBounds(group, eNode_PlacementGeneration);
    return visitChildren(group, passesOver);
}

bool eTracer::passesOver(eIsectAction& query, eGroup* group, int index)
{
    // A child whose bound the segment clearly misses would meet nothing,
    // count nothing and answer 0 or 1. A visit that moves anything, edits
    // the list or changes the segment leaves the rest to the plain walk.
    auto& tracer = static_cast<eTracer&>(query);
    if (!eWalk_childBoundsCurrent(group, index))
        return false;
    const eChildBound& b = group->childBounds[size_t(index)];
    return b.bounded && tracer.worldSegmentUsable() &&
           (b.lo[0] > b.hi[0] || tracer.worldSlab.clearlyMisses(b.lo, b.hi, b.magnitude));
}

bool eTracer::isectABBox(eABB& node)
{
    if (identity) {
        eWalkLine line;
        line.set(start, end);
        return line.meets(node);
    }
    if (noFrame)
        return false;
    return localSlab.enters(node, localStart, localEnd);
}

int eTracer::isectABNodesOfMesh(eTriMesh* mesh)
{
    // The per-mesh statistics keep their own bookkeeping in the framework's
    // walk; they are a debugging aid, off unless switched on.
    if (ABStatPerMesh_enabled)
        return eIsectAction::isectABNodesOfMesh(mesh);
    const int r = processMesh(mesh);
    if (r)
        return r;
    eGeoSet* set = mesh->getGeoSet();
    const eGeoArray<eABB>* tree = set ? static_cast<const eGeoArray<eABB>*>(set->abTree) : nullptr;
    const int count = tree ? tree->count : 0;
    // A tree whose root the segment clearly misses: the walk would enter no
    // node, test no triangle and count nothing.
    if (count > 0 && set->positions[set->currentBuffer] && missesRoot(mesh, tree->data[0]))
        return 0;
    // The vertices are in the space of the nearest transform above.
    loadParentTransform(mesh);
    localizeShapeBound();
    if (!set)
        return 0;
    const eTriSource src = triSourceOf(*set);
    if (!src.positions)
        return 0;
    // Without a tree the set has at most one triangle, which need not be
    // code 0; a set without triangles is not walked.
    const int first = count > 0 ? 0 : src.firstTriCode();

    const eTriSource* outerSource = walkSource;
    const eTriMesh* outerMesh = walkMesh;
    walkSource = &src;
    walkMesh = mesh;
    // isectABBox's test, made inline: the node test is most of a walk's
    // work.
    const auto walk = [&](const auto& meets) {
        return walkCounted(
            count > 0 ? tree->data : nullptr, count, first, -1, meets,
            [&](unsigned t) {
                int v[3];
                if (!triCornersInside(src, t, v))
                    return 0;
                if (triBoxMeets(src, v, localBox)) {
                    ++abstat.triBoxCountS;
                    return processTri(mesh, int(t), int(t + 1), int(t + 2));
                }
                ++abstat.triBoxCountF;
                return 0;
            });
    };
    int result;
    if (identity) {
        eWalkLine line;
        line.set(start, end);
        result = walk([&line](const eABB& node) { return line.meets(node); });
    } else if (noFrame) {
        result = walk([](const eABB&) { return false; });
    } else {
        // The slab form of the local segment for this walk (a nested walk
        // from a hit keeps its own).
        const eWalkSlab outer = localSlab;
        localSlab.ready = false;
        if (count > 0)
            localSlab.build(localStart, localEnd, tree->data[0]);
        result = walk([this](const eABB& node) { return localSlab.enters(node, localStart, localEnd); });
        localSlab = outer;
    }
    walkSource = outerSource;
    walkMesh = outerMesh;
    return result;
}
