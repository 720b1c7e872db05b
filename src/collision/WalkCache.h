// What a collision query's walk of the scene and of a mesh's box tree keeps
// between queries, and the node tests that settle most boxes cheaply. None of
// it changes what a walk finds: a kept value is a memo of the exact inputs it
// was made from (compared bit for bit, or by the scene's placement
// generation), so it cannot go stale, and a node test with a margin only
// answers where the exact test certainly agrees.
//
// - The world-to-local matrix of a frame is kept on the frame itself
//   (eTransform::worldInverse); eIsectAction::objectInverse reads it.
// - The world box of a mesh's tree root, per placement and root
//   (eWalk_rootBounds), and the world bound of every child of a group, per
//   placement generation (eWalk_makeChildBounds; on eGroup::childBounds).
// - A world segment in slab form (eWalkSegment), to pass over roots and
//   children it clearly misses.
// - A local segment in slab form for one tree walk (eWalkSlab): both slab
//   tests of a node (box grown and shrunk by a margin far above the exact
//   clip's rounding) on eight lanes at once.
// - A local query box for one tree walk (eWalkBox), and the world vertical
//   line of a probe at the identity placement (eWalkLine): their node tests
//   on four lanes, inline.
// The lane forms are used where the processor has AVX2 (asked at run time,
// one switch for all of them); each has a portable twin that gives the same
// answers.
#pragma once

#include "core/Point.h"
#include "core/SRP.h"
#include "render/GeoArray.h"

#ifdef __x86_64__
#include <xmmintrin.h>
#endif

class eGroup;
class eTriMesh;

// Whether the node tests use the processor's wider vectors; off, they take
// the portable path (tests compare the two).
bool eWalk_wideVectors();
void eWalk_setWideVectors(bool on);

// A world-space box and the largest coordinate of it and of the placements it
// came from (the slab tests' margin grows with it). Not usable: it filters
// nothing (the placement's rotation is not normalised, its scale extreme, or
// a coordinate out of the slab arithmetic's range).
struct eWalkBounds {
    float lo[3], hi[3];
    float magnitude;
    bool usable;
};

// The placement of a mesh's vertices: its nearest transform's world placement,
// the identity outside any.
const eSRP& eWalk_placementOf(eTriMesh* mesh);

// The world box of a tree root placed by frame (the box of its corners
// carried by the placement's matrix).
eWalkBounds eWalk_rootWorldBox(const eSRP& frame, const eABB& root);

// The same for mesh at its current placement, kept per mesh: a fixed table
// (nothing is allocated), remade when the placement or the root differ in any
// bit from what it was made from.
const eWalkBounds& eWalk_rootBounds(eTriMesh* mesh, const eABB& root);

// Remakes group->childBounds for the placement generation generation: per
// child, the root box of a mesh, the union of its children's bounds for a
// plain group, transform or pivot, unbounded for anything else.
void eWalk_makeChildBounds(eGroup* group, unsigned long long generation);
// Whether group->childBounds is current (made for this generation) and
// covers index.
bool eWalk_childBoundsCurrent(const eGroup* group, int index);

// A world segment in slab form, remade when its ends change.
class eWalkSegment {
public:
    // Takes the segment from-to (nothing is redone for the same bits);
    // whether its slab tests can be used (every coordinate in range).
    bool set(const ePoint3& from, const ePoint3& to);
    bool usable() const { return usable_; }
    // Whether the segment (set, usable) clearly misses the box lo..hi grown
    // by the margin for the box's magnitude: then it misses the box however
    // the exact tests round.
    bool clearlyMisses(const float lo[3], const float hi[3], float magnitude) const;
    bool clearlyMisses(const eWalkBounds& b) const { return b.usable && clearlyMisses(b.lo, b.hi, b.magnitude); }

private:
    ePoint3 start_{0, 0, 0}, end_{0, 0, 0};
    float o_[3] = {}, inv_[3] = {};
    float lo_[3] = {}, hi_[3] = {}; // the segment's box
    float magnitude_ = 0;
    bool usable_ = false;
    bool built_ = false;
};

// A local segment in slab form for one walk of a box tree: origin and
// per-axis inverse direction (finite), each twice over for the two corners of
// a node, and the margin for the largest coordinate of the segment and the
// tree's root (nodes beyond it are left to the exact clip).
struct eWalkSlab {
    // classify's bits: the box grown by the margin is met (maybe); the box
    // shrunk by it is met (surely). Maybe alone leaves the node to the exact
    // clip (eTracer::isectLineBox); neither: the clip certainly fails.
    static constexpr unsigned kMaybe = 1u, kSurely = 2u;

    alignas(32) float o[8];
    alignas(32) float inv[8];
    // The ends as build had them, each twice over (x y z 0 x y z 0).
    alignas(32) float from[8];
    alignas(32) float to[8];
    float magnitude;
    float margin;
    bool wide;
    bool ready = false;
    bool endsKept = false;

    // Made for the segment s-e and the tree's root; not ready (every node
    // the clip's first step leaves open goes to the exact clip) where a
    // coordinate is out of range.
    void build(const ePoint3& s, const ePoint3& e, const eABB& root);
    unsigned classify(const eABB& node) const;
    // The exact clip's answer for node: its first step (met when s lies in
    // the node, missed when both ends lie beyond one face), then the slab
    // tests, then the clip of s-e (the ends build was given) where they
    // leave it open. Inline up to the first step, which settles most nodes
    // of a short segment: it is most of a walk's work.
    bool enters(const eABB& node, const ePoint3& s, const ePoint3& e) const
    {
        const int first = firstStep(node, s, e);
        return first >= 0 ? first != 0 : entersPastFirstStep(node, s, e);
    }
    // The clip's first step from the outcodes of the two ends (below the
    // minimum or above the maximum on an axis, as the clip compares them: a
    // NaN is on no side): 1 met, 0 missed, -1 open.
    int firstStep(const eABB& node, const ePoint3& s, const ePoint3& e) const
    {
        unsigned codeS, codeE;
#ifdef __x86_64__
        if (wide && endsKept) {
            const __m128 lo = _mm_loadu_ps(&node.min.x), hi = _mm_loadu_ps(&node.max.x);
            const __m128 f = _mm_load_ps(from), t = _mm_load_ps(to);
            // Lane 3 compares the child word: masked off.
            codeS = unsigned(_mm_movemask_ps(_mm_cmplt_ps(f, lo)) | _mm_movemask_ps(_mm_cmplt_ps(hi, f)) << 4) & 0x77u;
            codeE = unsigned(_mm_movemask_ps(_mm_cmplt_ps(t, lo)) | _mm_movemask_ps(_mm_cmplt_ps(hi, t)) << 4) & 0x77u;
        } else
#endif
        {
            const auto code = [&node](const ePoint3& p) {
                return (p.x < node.min.x ? 0x01u : 0u) | (p.y < node.min.y ? 0x02u : 0u) |
                       (p.z < node.min.z ? 0x04u : 0u) | (p.x > node.max.x ? 0x10u : 0u) |
                       (p.y > node.max.y ? 0x20u : 0u) | (p.z > node.max.z ? 0x40u : 0u);
            };
            codeS = code(s);
            codeE = code(e);
        }
        return codeS == 0 ? 1 : codeS & codeE ? 0 : -1;
    }
    // What enters does with a node its first step leaves open.
    bool entersPastFirstStep(const eABB& node, const ePoint3& s, const ePoint3& e) const;
};

// A local query box for one walk of a box tree: lo and hi as eBox3 keeps
// them, in the lane order of a node (min x y z, first word | max x y z,
// second word).
struct eWalkBox {
    alignas(32) float hi4lo4[8];
    eBox3 box;
    bool wide;

    void set(const eBox3& b);
    // box.max > node.min and node.max > box.min on every axis (eBox3::isect:
    // touching faces do not meet, a NaN meets nothing). Inline: it is the
    // whole node test of a query box's walk.
    bool meets(const eABB& node) const
    {
#ifdef __x86_64__
        if (wide) {
            // The fourth lane of each half (a child word, 0 in the box) is
            // masked off.
            const __m128 greater = _mm_cmpgt_ps(_mm_load_ps(hi4lo4), _mm_loadu_ps(&node.min.x));
            const __m128 lesser = _mm_cmpgt_ps(_mm_loadu_ps(&node.max.x), _mm_load_ps(hi4lo4 + 4));
            return (_mm_movemask_ps(_mm_and_ps(greater, lesser)) & 7) == 7;
        }
#endif
        return box.max.x > node.min.x && node.max.x > box.min.x && box.max.y > node.min.y &&
               node.max.y > box.min.y && box.max.z > node.min.z && node.max.z > box.min.z;
    }
};

// The vertical line through s, from s.z to e.z, for one walk of a box tree
// whose nodes are in world space. A node is met unless the line passes
// beside it on x or y, or both ends lie below it or both above it: a touched
// face counts as met, and a NaN rejects nothing. Inline: it is the whole
// node test of the vertical probes' walk.
struct eWalkLine {
    // Missed where below[a] < node.min[a] or node.max[a] < above[a]; the z
    // lanes hold the higher and the lower end (with a NaN end, infinities
    // that reject nothing, as the two comparisons of that end would).
    alignas(16) float below[4];
    alignas(16) float above[4];
    bool wide;

    void set(const ePoint3& s, const ePoint3& e);
    bool meets(const eABB& node) const
    {
#ifdef __x86_64__
        if (wide) {
            const float* n = &node.min.x;
            const __m128 out = _mm_or_ps(_mm_cmplt_ps(_mm_load_ps(below), _mm_loadu_ps(n)),
                                         _mm_cmplt_ps(_mm_loadu_ps(n + 4), _mm_load_ps(above)));
            return (_mm_movemask_ps(out) & 7) == 0;
        }
#endif
        return !(below[0] < node.min.x || below[1] < node.min.y || below[2] < node.min.z || node.max.x < above[0] ||
                 node.max.y < above[1] || node.max.z < above[2]);
    }
};
