// Bounding-box trees of meshes: the tree of axis-aligned boxes over a
// geometry set's triangles that collision queries walk down to single
// triangles. The build is a fixed recipe, not a generic BVH: node order,
// numbering and boxes are stored in level archives and read by game code, so
// every step follows the one rule (split at the centre of the largest extent,
// fall back to an index split, number nodes before their subtrees).
#pragma once

#include "core/Point.h"
#include "render/GeoArray.h"

#include <string>
#include <vector>

// Leaf mark of a child value.
constexpr unsigned kABLeaf = 0x80000000u;
// In a triangle code: an odd triangle of a strip, whose corners are taken at
// t, t + 2, t + 1 so that every triangle of the strip winds the same way.
constexpr unsigned kStripParity = 0x40000000u;

// The triangles of one geometry set as the tree sees them: corner order is the
// index sequence when there is one, else the vertex numbers.
struct eTriSource {
    const ePoint3* positions = nullptr;
    int positionCount = 0;
    int vertexCount = 0;
    const unsigned short* indices = nullptr; // with indexed
    int indexCount = 0;
    bool indexed = false;
    const unsigned short* strips = nullptr; // with stripped
    int stripCount = 0;
    bool stripped = false;

    int cornerCount() const { return indexed ? indexCount : vertexCount; }
    // The three vertex numbers of a triangle code (parity honoured).
    void corners(unsigned code, int v[3]) const;
    // The bounds of the three corners, widened by 1.0 on every side.
    eBox3 triBox(unsigned code) const;
    // The same from the vertex numbers corners gave.
    eBox3 triBox(const int v[3]) const;
    // Every triangle code in corner order: strips give base + k - 2 for
    // k = 2 .. length - 1, odd k with the parity flag; lists give 3i. Strips
    // shorter than 3 give nothing; a strip running past the corners ends the
    // list (as the triangle walk does), so the count is what was written.
    std::vector<unsigned> triCodes() const;
    // The first of those codes, -1 when there is no triangle: a set of one
    // triangle has no tree and its walk starts at this leaf (not always code
    // 0: short strips may come first).
    int firstTriCode() const;
};

// Builds the tree over codes (at least two) into nodes, which has room for
// exactly codes.size() - 1 nodes. Reorders codes.
void buildABNodes(const eTriSource& src, std::vector<unsigned>& codes, eABB* nodes);

// Checks a tree read from a file against its triangles: one node fewer than
// the triangles, every inner child after its parent and inside the array and
// reached exactly once, every leaf code naming three corners inside the
// corner sequence whose vertices have positions. Empty when sound, else what
// is wrong.
std::string checkABNodes(const eTriSource& src, const eABB* nodes, int count);

// The corners of a triangle code, as eTriSource::corners gives them; false
// when they do not lie inside the set's arrays (a set edited after its tree
// was built must not make a walk read past them). Inline: every walk asks it
// for every leaf it reaches.
inline bool triCornersInside(const eTriSource& src, unsigned code, int v[3])
{
    const unsigned t = code & ~(kABLeaf | kStripParity);
    if (t + 2ll >= src.cornerCount())
        return false;
    const bool odd = code & kStripParity;
    const unsigned pos[3] = {t, odd ? t + 2 : t + 1, odd ? t + 1 : t + 2};
    for (int k = 0; k < 3; ++k) {
        v[k] = src.indexed ? int(src.indices[pos[k]]) : int(pos[k]);
        if (v[k] < 0 || v[k] >= src.positionCount)
            return false;
    }
    return true;
}

// eTriSource::triBox's box (the corners' bounds widened by 1.0) overlapping
// box strictly, as eBox3::isect has it.
inline bool triBoxMeets(const eTriSource& src, const int v[3], const eBox3& box)
{
    const ePoint3& a = src.positions[v[0]];
    const ePoint3& b = src.positions[v[1]];
    const ePoint3& c = src.positions[v[2]];
    // Lower and upper bounds as eBox3::include keeps them.
    const auto lo = [](float m, float p) { return p < m ? p : m; };
    const auto hi = [](float m, float p) { return p > m ? p : m; };
    const float minX = lo(lo(a.x, b.x), c.x) - 1.0f, maxX = hi(hi(a.x, b.x), c.x) + 1.0f;
    const float minY = lo(lo(a.y, b.y), c.y) - 1.0f, maxY = hi(hi(a.y, b.y), c.y) + 1.0f;
    const float minZ = lo(lo(a.z, b.z), c.z) - 1.0f, maxZ = hi(hi(a.z, b.z), c.z) + 1.0f;
    return box.max.x > minX && maxX > box.min.x && box.max.y > minY && maxY > box.min.y && box.max.z > minZ &&
           maxZ > box.min.z;
}

class eGeoSet;
// The triangles of a geometry set's current buffer.
eTriSource triSourceOf(const eGeoSet& set);

// The pending nodes of a tree walk: room for 2,000 on the call frame, as the
// queries expect; a deeper tree (the build does not bound depth) spills to the
// heap instead of overrunning, in the same order.
class eABWalkStack {
public:
    bool empty() const { return n == 0; }
    void push(unsigned v)
    {
        if (n < kFixed)
            fixed[n] = v;
        else
            spill.push_back(v);
        ++n;
    }
    unsigned pop()
    {
        --n;
        if (n < kFixed)
            return fixed[n];
        unsigned v = spill.back();
        spill.pop_back();
        return v;
    }

private:
    static constexpr int kFixed = 2000;
    unsigned fixed[kFixed];
    std::vector<unsigned> spill;
    int n = 0;
};

// Walks a tree from the root, first children first. enter(const eABB&) says
// whether an inner node is entered; leaf(code) tests one triangle and returns
// a query result, where 1 or 2 ends the walk with that result. Without nodes
// the leaf firstCode (eTriSource::firstTriCode) is the whole tree; a set
// without triangles (-1) is not walked at all.
// The tests are taken by reference: a copy of their captures, written just
// before the call and read back whole inside it, would wait on the stores.
template <class Enter, class Leaf>
int walkABTree(const eABB* nodes, int count, int firstCode, Enter&& enter, Leaf&& leaf)
{
    unsigned v;
    if (count > 0)
        v = 0;
    else if (firstCode >= 0)
        v = unsigned(firstCode) | kABLeaf;
    else
        return 0;
    eABWalkStack stack;
    for (;;) {
        if (v & kABLeaf) {
            int r = leaf(v & ~kABLeaf);
            if (r == 1 || r == 2)
                return r;
        } else if (enter(nodes[v])) {
            const unsigned first = nodes[v].first, second = nodes[v].second;
            // Both children are fetched together: the second is met later,
            // and a walk waits on every node it reads.
            if (!(first & kABLeaf))
                __builtin_prefetch(&nodes[first]);
            if (!(second & kABLeaf))
                __builtin_prefetch(&nodes[second]);
            stack.push(second);
            v = first;
            continue;
        }
        if (stack.empty())
            return 0;
        v = stack.pop();
    }
}
