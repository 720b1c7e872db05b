#include "collision/WalkCache.h"

#include "collision/ABTree.h"
#include "collision/Tracer.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// Coordinates beyond this are left to the exact tests: the slab arithmetic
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
struct RootSlot {
    eSRP frame;
    ePoint3 rootMin, rootMax;
    bool built = false;
    eWalkBounds bounds;
};

constexpr unsigned kRootSlots = 4096;
RootSlot g_rootSlots[kRootSlots];

const eSRP kIdentityPlacement(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);

// What a group's walk does with a child of these exact classes is only to
// walk the child's own children (the classes' isect and process steps, as
// the tracer and its probes keep them).
bool walksOnlyChildren(const eNode* node)
{
    const eTypeInfo* t = node->getType();
    return t == &eGroup::_TypeInfo || t == &eTransform::_TypeInfo || t == &ePivot::_TypeInfo;
}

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
            const eWalkBounds w = eWalk_rootWorldBox(eWalk_placementOf(mesh), tree->data[0]);
            std::copy(w.lo, w.lo + 3, b.lo);
            std::copy(w.hi, w.hi + 3, b.hi);
            b.magnitude = w.magnitude;
            b.bounded = w.usable;
        }
        return b;
    }
    if (!walksOnlyChildren(node))
        return b;
    auto* group = static_cast<eGroup*>(node);
    eWalk_makeChildBounds(group, generation);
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

// What the slab tests settle: 1 met, 0 missed, -1 left to the clip.
inline int settledBy(unsigned bits)
{
    return bits & eWalkSlab::kSurely ? 1 : bits & eWalkSlab::kMaybe ? -1 : 0;
}

#ifdef __x86_64__
// Both slab tests of one node at once: lanes 0-3 the grown box, 4-7 the
// shrunk one. The same operations on the same values as the portable form.
__attribute__((target("avx2"))) unsigned classifyWide(const eABB& node, const eWalkSlab& s)
{
    // min x y z, first | max x y z, second; the child words give way to 0.
    const __m256 box = _mm256_blend_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(&node)), _mm256_setzero_ps(),
                                       0x88);
    // A node beyond the magnitude the margin was made for (or with a NaN) is
    // left to the exact clip.
    const __m256 abs = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), box);
    if (_mm256_movemask_ps(_mm256_cmp_ps(abs, _mm256_set1_ps(s.magnitude), _CMP_LE_OQ)) != 0xFF)
        return eWalkSlab::kMaybe;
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
    // A node thinner than twice the margin has no shrunk box: its bounds
    // cross over and would make a wider box, not a narrower one.
    const __m256 shrunk = _mm256_sub_ps(box, grow); // min + m | max - m
    const unsigned upright =
        unsigned(_mm256_movemask_ps(_mm256_cmp_ps(shrunk, _mm256_permute2f128_ps(shrunk, shrunk, 0x01), _CMP_LE_OQ)));
    return ((bits & 0x07u) == 0x07u ? eWalkSlab::kMaybe : 0u) |
           ((bits & 0x70u) == 0x70u && (upright & 0x07u) == 0x07u ? eWalkSlab::kSurely : 0u);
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

unsigned classifyPortable(const eABB& node, const eWalkSlab& s)
{
    const float big = s.magnitude;
    const auto within = [big](const ePoint3& p) {
        return std::fabs(p.x) <= big && std::fabs(p.y) <= big && std::fabs(p.z) <= big;
    };
    if (!within(node.min) || !within(node.max))
        return eWalkSlab::kMaybe;
    const float m = s.margin;
    const float gLo[3] = {node.min.x - m, node.min.y - m, node.min.z - m};
    const float gHi[3] = {node.max.x + m, node.max.y + m, node.max.z + m};
    const float sLo[3] = {node.min.x + m, node.min.y + m, node.min.z + m};
    const float sHi[3] = {node.max.x - m, node.max.y - m, node.max.z - m};
    // A node thinner than twice the margin has no shrunk box: its bounds
    // cross over and would make a wider box, not a narrower one.
    const bool upright = sLo[0] <= sHi[0] && sLo[1] <= sHi[1] && sLo[2] <= sHi[2];
    return (slabMeets(s.o, s.inv, gLo, gHi) ? eWalkSlab::kMaybe : 0u) |
           (upright && slabMeets(s.o, s.inv, sLo, sHi) ? eWalkSlab::kSurely : 0u);
}

} // namespace

void eWalk_setWideVectors(bool on)
{
    g_wideOff = !on;
}

bool eWalk_wideVectors()
{
#ifdef __x86_64__
    return wideAvailable() && !g_wideOff;
#else
    return false;
#endif
}

const eSRP& eWalk_placementOf(eTriMesh* mesh)
{
    const eTransform* frame = mesh->getParentTransform();
    return frame ? frame->world : kIdentityPlacement;
}

eWalkBounds eWalk_rootWorldBox(const eSRP& frame, const eABB& root)
{
    eWalkBounds b{};
    b.usable = false;
    const eQuat& q = frame.rotation;
    const float norm2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float s = std::fabs(frame.scale);
    // Where the placement's matrix is not a close inverse of the one the
    // walk undoes it with (an unnormalised rotation) or the scale is
    // extreme, the box cannot filter anything.
    if (!(std::fabs(norm2 - 1.0f) < 1.0f / 65536.0f && s > 1.0f / 1048576.0f && s < 1048576.0f &&
          bounded(frame.position) && bounded(root.min) && bounded(root.max)))
        return b;
    eBox3 world;
    frame.toMatrix4().xform43(world, eBox3(root.min, root.max));
    b.lo[0] = world.min.x, b.lo[1] = world.min.y, b.lo[2] = world.min.z;
    b.hi[0] = world.max.x, b.hi[1] = world.max.y, b.hi[2] = world.max.z;
    b.magnitude = std::max(std::max(largest(world.min), largest(world.max)), largest(frame.position));
    b.usable = bounded(world.min) && bounded(world.max);
    return b;
}

const eWalkBounds& eWalk_rootBounds(eTriMesh* mesh, const eABB& root)
{
    const eSRP& frame = eWalk_placementOf(mesh);
    const auto key = reinterpret_cast<uintptr_t>(mesh);
    RootSlot& slot = g_rootSlots[(key >> 4 ^ key >> 16) % kRootSlots];
    if (slot.built && std::memcmp(&slot.frame, &frame, sizeof frame) == 0 &&
        std::memcmp(&slot.rootMin, &root.min, sizeof root.min) == 0 &&
        std::memcmp(&slot.rootMax, &root.max, sizeof root.max) == 0)
        return slot.bounds;
    slot.frame = frame;
    slot.rootMin = root.min;
    slot.rootMax = root.max;
    slot.built = true;
    slot.bounds = eWalk_rootWorldBox(frame, root);
    return slot.bounds;
}

void eWalk_makeChildBounds(eGroup* group, unsigned long long generation)
{
    const int count = group->children.count;
    if (group->childBounds.size() != size_t(count))
        group->childBounds.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        group->childBounds[size_t(i)] = boundOf(group->children[i], generation);
    group->childBoundsMade = generation;
}

bool eWalk_childBoundsCurrent(const eGroup* group, int index)
{
    return group->childBoundsMade == eNode_PlacementGeneration && index >= 0 &&
           size_t(index) < group->childBounds.size();
}

bool eWalkSegment::set(const ePoint3& from, const ePoint3& to)
{
    if (built_ && std::memcmp(&start_, &from, sizeof from) == 0 && std::memcmp(&end_, &to, sizeof to) == 0)
        return usable_;
    start_ = from;
    end_ = to;
    built_ = true;
    o_[0] = from.x, o_[1] = from.y, o_[2] = from.z;
    inv_[0] = finiteInverse(to.x - from.x);
    inv_[1] = finiteInverse(to.y - from.y);
    inv_[2] = finiteInverse(to.z - from.z);
    lo_[0] = std::min(from.x, to.x), hi_[0] = std::max(from.x, to.x);
    lo_[1] = std::min(from.y, to.y), hi_[1] = std::max(from.y, to.y);
    lo_[2] = std::min(from.z, to.z), hi_[2] = std::max(from.z, to.z);
    magnitude_ = std::max(largest(from), largest(to));
    usable_ = bounded(from) && bounded(to);
    return usable_;
}

bool eWalkSegment::clearlyMisses(const float boxLo[3], const float boxHi[3], float magnitude) const
{
    const float margin = kRelativeMargin * (magnitude_ + magnitude);
    const float lo[3] = {boxLo[0] - margin, boxLo[1] - margin, boxLo[2] - margin};
    const float hi[3] = {boxHi[0] + margin, boxHi[1] + margin, boxHi[2] + margin};
    // Most boxes lie clear of the segment's own box; the slab test settles
    // the rest.
    if ((hi_[0] < lo[0]) | (lo_[0] > hi[0]) | (hi_[1] < lo[1]) | (lo_[1] > hi[1]) | (hi_[2] < lo[2]) |
        (lo_[2] > hi[2]))
        return true;
    return !slabMeets(o_, inv_, lo, hi);
}

void eWalkSlab::build(const ePoint3& s, const ePoint3& e, const eABB& root)
{
    for (int half = 0; half < 8; half += 4) {
        from[half] = s.x, from[half + 1] = s.y, from[half + 2] = s.z, from[half + 3] = 0.0f;
        to[half] = e.x, to[half + 1] = e.y, to[half + 2] = e.z, to[half + 3] = 0.0f;
    }
    endsKept = true;
    wide = eWalk_wideVectors();
    ready = false;
    if (!(bounded(s) && bounded(e) && bounded(root.min) && bounded(root.max)))
        return;
    const float invs[3] = {finiteInverse(e.x - s.x), finiteInverse(e.y - s.y), finiteInverse(e.z - s.z)};
    const float os[3] = {s.x, s.y, s.z};
    for (int half = 0; half < 8; half += 4) {
        for (int a = 0; a < 3; ++a) {
            o[half + a] = os[a];
            inv[half + a] = invs[a];
        }
        o[half + 3] = inv[half + 3] = 0.0f;
    }
    magnitude = std::max(std::max(largest(s), largest(e)), std::max(largest(root.min), largest(root.max)));
    margin = kRelativeMargin * magnitude;
    ready = true;
}

unsigned eWalkSlab::classify(const eABB& node) const
{
#ifdef __x86_64__
    if (wide)
        return classifyWide(node, *this);
#endif
    return classifyPortable(node, *this);
}

bool eWalkSlab::entersPastFirstStep(const eABB& node, const ePoint3& s, const ePoint3& e) const
{
    // The slab tests settle most of the rest.
    const int settled = ready ? settledBy(classify(node)) : -1;
    if (settled >= 0)
        return settled != 0;
    ePoint3 entry;
    return eTracer::isectLineBox(entry, s, e, eBox3(node.min, node.max));
}

void eWalkLine::set(const ePoint3& s, const ePoint3& e)
{
    // Both ends below a face is the higher one below it, both above is the
    // lower one above; a NaN end makes either pair of comparisons false.
    const bool ordered = !std::isnan(s.z) && !std::isnan(e.z);
    const float inf = std::numeric_limits<float>::infinity();
    const float high = ordered ? std::max(s.z, e.z) : inf, low = ordered ? std::min(s.z, e.z) : -inf;
    below[0] = above[0] = s.x;
    below[1] = above[1] = s.y;
    below[2] = high;
    above[2] = low;
    below[3] = above[3] = 0.0f;
    wide = eWalk_wideVectors();
}

void eWalkBox::set(const eBox3& b)
{
    box = b;
    hi4lo4[0] = b.max.x, hi4lo4[1] = b.max.y, hi4lo4[2] = b.max.z, hi4lo4[3] = 0.0f;
    hi4lo4[4] = b.min.x, hi4lo4[5] = b.min.y, hi4lo4[6] = b.min.z, hi4lo4[7] = 0.0f;
    wide = eWalk_wideVectors();
}

