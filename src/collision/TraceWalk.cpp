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
#include "collision/Tracer.h"

#include "collision/ABTree.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __x86_64__
#include <immintrin.h>
#endif

using LocalSlab = eTracer::LocalSlab;

namespace {

// Coordinates beyond this are left to the exact clip: the slab arithmetic
// must neither overflow nor meet a zero inverse.
constexpr float kLargestCoordinate = 1e18f;

// The margin, relative to the largest coordinate in play: thousands of
// times the clip's rounding (a few units in the last place per step), and
// still small beside any box.
constexpr float kRelativeMargin = 1.0f / 4096.0f;
// Stands in for the inverse of a zero (or tiny) direction: large enough
// that every slab bound it scales is far outside [0, 1], finite so that no
// zero times infinity makes a NaN.
constexpr float kHugeInverse = 1e30f;

float finiteInverse(float d)
{
    const float inv = 1.0f / d;
    return std::fabs(inv) < kHugeInverse ? inv : std::copysign(kHugeInverse, d);
}

float largest(const ePoint3& p)
{
    return std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
}

// Every coordinate within the slab arithmetic's range (false for a NaN).
bool bounded(const ePoint3& p)
{
    return std::fabs(p.x) < kLargestCoordinate && std::fabs(p.y) < kLargestCoordinate &&
           std::fabs(p.z) < kLargestCoordinate;
}

// The slab interval of the segment o + t d (inv the per-axis inverse of d)
// against the box lo..hi, clamped to the segment: whether it is not empty.
inline bool slabMeets(const float o[3], const float inv[3], const float lo[3], const float hi[3])
{
    float near = 0.0f, far = 1.0f;
    for (int a = 0; a < 3; ++a) {
        const float t0 = (lo[a] - o[a]) * inv[a], t1 = (hi[a] - o[a]) * inv[a];
        near = std::max(near, std::min(t0, t1));
        far = std::min(far, std::max(t0, t1));
    }
    return near <= far;
}

// The world box of a mesh's tree root, kept per placement and tree root: a
// memo of those inputs (compared bit for bit), so it can never be stale,
// whatever moved the mesh or changed its tree. A fixed table, slot by mesh,
// so nothing is allocated; two meshes sharing a slot only rebuild more often.
struct RootBounds {
    eSRP frame;
    ePoint3 rootMin, rootMax;
    bool built = false;
    // Outputs: usable is false where the placement's matrix is not a close
    // inverse of the tracer's (an unnormalised rotation) or the scale is
    // extreme; then the mesh is not filtered.
    bool usable = false;
    float lo[3], hi[3];
    float magnitude; // the largest coordinate of the box and the placement
};

constexpr unsigned kRootSlots = 4096;
RootBounds g_rootBounds[kRootSlots];

// The world box of a tree root placed by frame, and the largest coordinate
// of it and of the placement; false where the placement's matrix is not a
// close inverse of the tracer's (an unnormalised rotation) or the scale is
// extreme, so the box cannot filter anything.
bool rootWorldBox(const eSRP& frame, const eABB& root, float lo[3], float hi[3], float& magnitude)
{
    const eQuat& q = frame.rotation;
    const float norm2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float s = std::fabs(frame.scale);
    if (!(std::fabs(norm2 - 1.0f) < 1.0f / 65536.0f && s > 1.0f / 1048576.0f && s < 1048576.0f &&
          bounded(frame.position) && bounded(root.min) && bounded(root.max)))
        return false;
    eBox3 world;
    frame.toMatrix4().xform43(world, eBox3(root.min, root.max));
    lo[0] = world.min.x, lo[1] = world.min.y, lo[2] = world.min.z;
    hi[0] = world.max.x, hi[1] = world.max.y, hi[2] = world.max.z;
    magnitude = std::max(std::max(largest(world.min), largest(world.max)), largest(frame.position));
    return bounded(world.min) && bounded(world.max);
}

const RootBounds& rootBoundsOf(const eTriMesh* mesh, const eSRP& frame, const eABB& root)
{
    const auto key = reinterpret_cast<uintptr_t>(mesh);
    RootBounds& b = g_rootBounds[(key >> 4 ^ key >> 16) % kRootSlots];
    if (b.built && std::memcmp(&b.frame, &frame, sizeof frame) == 0 &&
        std::memcmp(&b.rootMin, &root.min, sizeof root.min) == 0 &&
        std::memcmp(&b.rootMax, &root.max, sizeof root.max) == 0)
        return b;
    b.frame = frame;
    b.rootMin = root.min;
    b.rootMax = root.max;
    b.built = true;
    b.usable = rootWorldBox(frame, root, b.lo, b.hi, b.magnitude);
    return b;
}

const eSRP kIdentityPlacement(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);

// What a group's walk does with a child of these exact classes is only to
// walk the child's own children (the classes' isect and process steps, as
// the tracer and its probes keep them).
bool walksOnlyChildren(const eNode* node)
{
    const eTypeInfo* t = node->getType();
    return t == &eGroup::_TypeInfo || t == &eTransform::_TypeInfo || t == &ePivot::_TypeInfo;
}

void makeChildBounds(eGroup* group, unsigned long long generation);

// The bound of what the walk could meet under node, its tree root's world box
// for a mesh (the mesh walk passes over a mesh whose root the segment clearly
// misses), the union of its children's for a plain group; anything else is
// not bounded.
eChildBound boundOf(eNode* node, unsigned long long generation)
{
    eChildBound b{};
    b.bounded = false;
    if (!node)
        return b;
    if (node->getType() == &eTriMesh::_TypeInfo) {
        auto* mesh = static_cast<eTriMesh*>(node);
        const eGeoSet* set = mesh->getGeoSet();
        const eGeoArray<eABB>* tree = set ? static_cast<const eGeoArray<eABB>*>(set->abTree) : nullptr;
        if (tree && tree->count > 0) {
            const eTransform* frame = mesh->getParentTransform();
            b.bounded = rootWorldBox(frame ? frame->world : kIdentityPlacement, tree->data[0], b.lo, b.hi,
                                     b.magnitude);
        }
        return b;
    }
    if (!walksOnlyChildren(node))
        return b;
    auto* group = static_cast<eGroup*>(node);
    makeChildBounds(group, generation);
    const float inf = std::numeric_limits<float>::infinity();
    b = {{inf, inf, inf}, {-inf, -inf, -inf}, 0.0f, true};
    for (const eChildBound& c : group->childBounds) {
        if (!c.bounded)
            return eChildBound{{}, {}, 0.0f, false};
        if (c.lo[0] > c.hi[0])
            continue;
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = std::min(b.lo[a], c.lo[a]);
            b.hi[a] = std::max(b.hi[a], c.hi[a]);
        }
        b.magnitude = std::max(b.magnitude, c.magnitude);
    }
    return b;
}

void makeChildBounds(eGroup* group, unsigned long long generation)
{
    const int count = group->children.count;
    if (group->childBounds.size() != size_t(count))
        group->childBounds.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        group->childBounds[size_t(i)] = boundOf(group->children[i], generation);
    group->childBoundsMade = generation;
}

#ifdef __x86_64__
// Both slab tests of one node at once: lanes 0-3 the grown box, 4-7 the
// shrunk one. Bit 0 of the result: the grown box is met; bit 1: the shrunk
// one is (so 1 alone leaves the node to the exact clip). The same operations
// on the same values as the portable form.
__attribute__((target("avx2"))) unsigned classifyWide(const eABB& node, const LocalSlab& s)
{
    // min x y z, first | max x y z, second; the child words give way to 0.
    const __m256 box = _mm256_blend_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(&node)), _mm256_setzero_ps(),
                                       0x88);
    // A node beyond the magnitude the margin was made for (or with a NaN) is
    // left to the exact clip.
    const __m256 abs = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), box);
    if (_mm256_movemask_ps(_mm256_cmp_ps(abs, _mm256_set1_ps(s.magnitude), _CMP_LE_OQ)) != 0xFF)
        return 1u;
    // Grown: min - m | max + m; shrunk: min + m | max - m.
    const float m = s.margin;
    const __m256 grow = _mm256_setr_ps(-m, -m, -m, 0, m, m, m, 0);
    const __m256 o8 = _mm256_load_ps(s.o);
    const __m256 inv8 = _mm256_load_ps(s.inv);
    const __m256 tg = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(box, grow), o8), inv8); // lo | hi, grown
    const __m256 ts = _mm256_mul_ps(_mm256_sub_ps(_mm256_sub_ps(box, grow), o8), inv8); // lo | hi, shrunk
    // Lower halves: the grown box's lo and hi; upper halves: the shrunk one's.
    const __m256 los = _mm256_permute2f128_ps(tg, ts, 0x20);
    const __m256 his = _mm256_permute2f128_ps(tg, ts, 0x31);
    // Lane 3 of each half stands for the segment's own range.
    const __m256 near =
        _mm256_max_ps(_mm256_blend_ps(_mm256_min_ps(los, his), _mm256_setzero_ps(), 0x88), _mm256_setzero_ps());
    const __m256 far = _mm256_min_ps(_mm256_blend_ps(_mm256_max_ps(los, his), _mm256_set1_ps(1.0f), 0x88),
                                     _mm256_set1_ps(1.0f));
    // The interval is not empty when every near bound lies before every far
    // one: each lane against the far bounds turned by none, one and two.
    const __m256 far1 = _mm256_permute_ps(far, 0xC9); // y z x
    const __m256 far2 = _mm256_permute_ps(far, 0xD2); // z x y
    const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(near, far, _CMP_LE_OQ),
                                    _mm256_and_ps(_mm256_cmp_ps(near, far1, _CMP_LE_OQ),
                                                  _mm256_cmp_ps(near, far2, _CMP_LE_OQ)));
    const unsigned bits = unsigned(_mm256_movemask_ps(ok));
    return ((bits & 0x07u) == 0x07u ? 1u : 0u) | ((bits & 0x70u) == 0x70u ? 2u : 0u);
}

bool wideAvailable()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Whether the processor's wider vectors are used (the test of the portable
// path turns them off).
bool g_wideOff = false;

unsigned classifyPortable(const eABB& node, const LocalSlab& s)
{
    const float big = s.magnitude;
    const auto within = [big](const ePoint3& p) {
        return std::fabs(p.x) <= big && std::fabs(p.y) <= big && std::fabs(p.z) <= big;
    };
    if (!within(node.min) || !within(node.max))
        return 1u;
    const float m = s.margin;
    const float gLo[3] = {node.min.x - m, node.min.y - m, node.min.z - m};
    const float gHi[3] = {node.max.x + m, node.max.y + m, node.max.z + m};
    const float sLo[3] = {node.min.x + m, node.min.y + m, node.min.z + m};
    const float sHi[3] = {node.max.x - m, node.max.y - m, node.max.z - m};
    return (slabMeets(s.o, s.inv, gLo, gHi) ? 1u : 0u) | (slabMeets(s.o, s.inv, sLo, sHi) ? 2u : 0u);
}

} // namespace

void eTracer::setWideVectors(bool on)
{
    g_wideOff = !on;
}

bool eTracer::wideVectors()
{
#ifdef __x86_64__
    return wideAvailable() && !g_wideOff;
#else
    return false;
#endif
}

bool eTracer::worldSegmentUsable()
{
    // The segment in slab form, once per segment.
    if (!worldSlab.built || std::memcmp(&worldSlab.start, &start, sizeof start) != 0 ||
        std::memcmp(&worldSlab.end, &end, sizeof end) != 0) {
        worldSlab.start = start;
        worldSlab.end = end;
        worldSlab.built = true;
        worldSlab.o[0] = start.x, worldSlab.o[1] = start.y, worldSlab.o[2] = start.z;
        worldSlab.inv[0] = finiteInverse(end.x - start.x);
        worldSlab.inv[1] = finiteInverse(end.y - start.y);
        worldSlab.inv[2] = finiteInverse(end.z - start.z);
        worldSlab.lo[0] = std::min(start.x, end.x), worldSlab.hi[0] = std::max(start.x, end.x);
        worldSlab.lo[1] = std::min(start.y, end.y), worldSlab.hi[1] = std::max(start.y, end.y);
        worldSlab.lo[2] = std::min(start.z, end.z), worldSlab.hi[2] = std::max(start.z, end.z);
        worldSlab.magnitude = std::max(largest(start), largest(end));
        worldSlab.usable = bounded(start) && bounded(end);
    }
    return worldSlab.usable;
}

bool eTracer::clearlyMisses(const float boxLo[3], const float boxHi[3], float magnitude) const
{
    const float margin = kRelativeMargin * (worldSlab.magnitude + magnitude);
    const float lo[3] = {boxLo[0] - margin, boxLo[1] - margin, boxLo[2] - margin};
    const float hi[3] = {boxHi[0] + margin, boxHi[1] + margin, boxHi[2] + margin};
    // Most boxes lie clear of the segment's own box; the slab test settles
    // the rest.
    const float* sLo = worldSlab.lo;
    const float* sHi = worldSlab.hi;
    if ((sHi[0] < lo[0]) | (sLo[0] > hi[0]) | (sHi[1] < lo[1]) | (sLo[1] > hi[1]) | (sHi[2] < lo[2]) |
        (sLo[2] > hi[2]))
        return true;
    return !slabMeets(worldSlab.o, worldSlab.inv, lo, hi);
}

bool eTracer::missesRoot(eTriMesh* mesh, const eABB& root)
{
    const eTransform* frame = mesh->getParentTransform();
    const RootBounds& b = rootBoundsOf(mesh, frame ? frame->world : kIdentityPlacement, root);
    return b.usable && worldSegmentUsable() && clearlyMisses(b.lo, b.hi, b.magnitude);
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
        makeChildBounds(group, eNode_PlacementGeneration);
    return visitChildren(group, passesOver);
}

bool eTracer::passesOver(eIsectAction& query, eGroup* group, int index)
{
    // A child whose bound the segment clearly misses would meet nothing,
    // count nothing and answer 0 or 1. A visit that moves anything, edits
    // the list or changes the segment leaves the rest to the plain walk.
    auto& tracer = static_cast<eTracer&>(query);
    if (group->childBoundsMade != eNode_PlacementGeneration || size_t(index) >= group->childBounds.size())
        return false;
    const eChildBound& b = group->childBounds[size_t(index)];
    return b.bounded && tracer.worldSegmentUsable() &&
           (b.lo[0] > b.hi[0] || tracer.clearlyMisses(b.lo, b.hi, b.magnitude));
}

bool eTracer::isectABBox(eABB& node)
{
    if (noFrame)
        return false;
    if (localSlab.ready) {
        const unsigned c =
#ifdef __x86_64__
            localSlab.wide ? classifyWide(node, localSlab) :
#endif
                           classifyPortable(node, localSlab);
        if (c & 2u)
            return true;
        if (!(c & 1u))
            return false;
    }
    ePoint3 entry;
    return isectLineBox(entry, localStart, localEnd, eBox3(node.min, node.max));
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

    // The slab form of the local segment, for isectABBox during this walk
    // (a nested walk from a hit keeps its own).
    const LocalSlab outer = localSlab;
    localSlab.ready = false;
    if (count > 0 && !noFrame && bounded(localStart) && bounded(localEnd) && bounded(tree->data[0].min) &&
        bounded(tree->data[0].max)) {
        const float inv[3] = {finiteInverse(localEnd.x - localStart.x), finiteInverse(localEnd.y - localStart.y),
                              finiteInverse(localEnd.z - localStart.z)};
        const float o[3] = {localStart.x, localStart.y, localStart.z};
        for (int half = 0; half < 8; half += 4) {
            for (int a = 0; a < 3; ++a) {
                localSlab.o[half + a] = o[a];
                localSlab.inv[half + a] = inv[a];
            }
            localSlab.o[half + 3] = localSlab.inv[half + 3] = 0.0f;
        }
        const eABB& root = tree->data[0];
        localSlab.magnitude = std::max(std::max(largest(localStart), largest(localEnd)),
                                       std::max(largest(root.min), largest(root.max)));
        localSlab.margin = kRelativeMargin * localSlab.magnitude;
        localSlab.wide = wideVectors();
        localSlab.ready = true;
    }
    const eTriSource* outerSource = walkSource;
    const eTriMesh* outerMesh = walkMesh;
    walkSource = &src;
    walkMesh = mesh;
    const int result = walkABTree(
        count > 0 ? tree->data : nullptr, count, first,
        [&](const eABB& node) {
            if (!isectABBox(const_cast<eABB&>(node)))
                return false;
            ++abstat.isectABBox;
            return true;
        },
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
    walkSource = outerSource;
    walkMesh = outerMesh;
    localSlab = outer;
    return result;
}
