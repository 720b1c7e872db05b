/*
 * Builds the box tree over a mesh's triangles, checks a stored one, and turns geometry sets into
 * the triangle view both work on. triSourceOf yields that view, triCodes lists its triangles as
 * codes, and buildABNodes reorders those codes in place while it fills the node array. A child
 * value is either a node number or a triangle code with the leaf mark. checkABNodes uses the same
 * decoding and count, so the walk over strips and the code layout must stay alike in all of them.
 */
#include "collision/ABTree.h"

#include "render/GeoSet.h"

#include <cstdio>

#include <utility>

namespace {

float axisOf(const ePoint3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The build's recursion, kept as named steps so each can be read against the
// rule; subtrees are worked from an explicit list of pending ranges, so a
// degenerate (deep) tree cannot exhaust the call stack.
class eABBuilder {
public:
    eABBuilder(const eTriSource& src, std::vector<unsigned>& codes, eABB* nodes) : src(src), codes(codes), nodes(nodes)
    {
    }

    // The union of the triangle boxes of codes lo..hi.
    eBox3 computeBound(int lo, int hi) const
    {
        // Needs lo <= hi: the first triangle's box seeds the union.
        eBox3 box = src.triBox(codes[lo]);
        for (int i = lo + 1; i <= hi; ++i) {
            const eBox3 b = src.triBox(codes[i]);
            box.include(b.min, b.max);
        }
        return box;
    }

    // Upper part: the centre of the triangle's box on the axis lies strictly
    // above the split.
    bool isPositive(int axis, float split, int i) const
    {
        // The box is widened equally on both sides, which leaves its centre where the triangle's
        // own bounds have it.
        const eBox3 b = src.triBox(codes[i]);
        return 0.5f * (axisOf(b.min, axis) + axisOf(b.max, axis)) > split;
    }

    // Partitions lo..hi at the centre of the box's largest extent and returns
    // the last index of the first part; an empty part gives the index middle.
    int classify(int lo, int hi, const eBox3& box)
    {
        const float ex = box.max.x - box.min.x, ey = box.max.y - box.min.y, ez = box.max.z - box.min.z;
        int axis = 0;
        float best = ex;
        // Strict comparisons let the earlier axis win a tie: extents 10, 10, 4 split on x.
        if (ey > best) {
            axis = 1;
            best = ey;
        }
        if (ez > best)
            axis = 2;
        const float split = 0.5f * (axisOf(box.min, axis) + axisOf(box.max, axis));
        int i = lo, j = hi, upper = 0, lower = 0;
        while (i < j) {
            if (isPositive(axis, split, i)) {
                // i stays put after a swap, because the code brought in from the end has not been
                // tested yet.
                std::swap(codes[i], codes[j]);
                --j;
                ++upper;
            } else {
                ++i;
                ++lower;
            }
        }
        // Triangles all on one side would leave a part empty and the range undivided; halving by
        // index still shrinks it, 0..3 becoming 0..1 and 2..3.
        if (upper == 0 || lower == 0)
            return (lo + hi) / 2;
        // The code where i and j meet belongs to the first part without a test. Both counts are
        // above zero here, so neither part is empty: in 0..3 with one upper and two lower, j is 2.
        return j;
    }

    // Pre-order: a node takes the next number, then its first subtree is
    // numbered entirely before its second.
    void build()
    {
        // slot is where the range's node number or leaf goes once known. It points into the
        // caller's node array, which does not move during the build.
        struct Pending {
            int lo, hi;
            unsigned* slot;
        };
        unsigned root = 0;
        std::vector<Pending> pending{{0, int(codes.size()) - 1, &root}};
        int next = 0;
        while (!pending.empty()) {
            const Pending p = pending.back();
            pending.pop_back();
            // A single triangle takes no node; its marked code goes straight into the parent's
            // child field.
            if (p.lo == p.hi) {
                *p.slot = codes[p.lo] + kABLeaf;
                continue;
            }
            const eBox3 box = computeBound(p.lo, p.hi);
            // Numbers are handed out when a range is popped, not when it is pushed; that is what
            // makes the numbering pre-order.
            const int i = next++;
            eABB& node = nodes[i];
            // On top of the 1.0 already in each triangle's box.
            node.min = ePoint3(box.min.x - 1.0f, box.min.y - 1.0f, box.min.z - 1.0f);
            node.max = ePoint3(box.max.x + 1.0f, box.max.y + 1.0f, box.max.z + 1.0f);
            const int mid = classify(p.lo, p.hi, box);
            *p.slot = unsigned(i);
            // The second part is pushed first so that the first is popped next. Four triangles
            // split evenly give root 0, first child 1 and second child 2.
            pending.push_back({mid + 1, p.hi, &node.second});
            pending.push_back({p.lo, mid, &node.first});
        }
    }

private:
    const eTriSource& src;
    std::vector<unsigned>& codes;
    eABB* nodes;
};

} // namespace

void eTriSource::corners(unsigned code, int v[3]) const
{
    // Both flags are masked off, so a child value straight from a node works as well as a bare
    // code.
    const unsigned t = code & ~(kStripParity | kABLeaf);
    const bool odd = code & kStripParity;
    const unsigned pos[3] = {t, odd ? t + 2 : t + 1, odd ? t + 1 : t + 2};
    for (int k = 0; k < 3; ++k)
        v[k] = indexed ? int(indices[pos[k]]) : int(pos[k]);
}

eBox3 eTriSource::triBox(unsigned code) const
{
    int v[3];
    corners(code, v);
    return triBox(v);
}

eBox3 eTriSource::triBox(const int v[3]) const
{
    const ePoint3& a = positions[v[0]];
    eBox3 box(a, a);
    box.include(positions[v[1]], positions[v[1]]);
    box.include(positions[v[2]], positions[v[2]]);
    // A triangle lying flat in an axis plane still gets a box 2.0 thick, which a strict overlap
    // test can hit.
    box.min = ePoint3(box.min.x - 1.0f, box.min.y - 1.0f, box.min.z - 1.0f);
    box.max = ePoint3(box.max.x + 1.0f, box.max.y + 1.0f, box.max.z + 1.0f);
    return box;
}

std::vector<unsigned> eTriSource::triCodes() const
{
    std::vector<unsigned> codes;
    const int n = cornerCount();
    if (!stripped) {
        codes.reserve(size_t(n / 3));
        // Corners left over after the last full triple give nothing: 8 corners yield the codes 0
        // and 3.
        for (int i = 0; 3 * i + 2 < n; ++i)
            codes.push_back(unsigned(3 * i));
        return codes;
    }
    int base = 0;
    for (int s = 0; s < stripCount; ++s) {
        const int len = strips[s];
        if (len > n - base)
            break;
        // A strip of 5 starting at corner 10 gives 10, 11 with the parity flag, and 12.
        for (int k = 2; k < len; ++k)
            codes.push_back(unsigned(base + k - 2) | (k & 1 ? kStripParity : 0u));
        base += len;
    }
    return codes;
}

// Follows the same strip walk as triCodes without building the list; the two must be changed
// together.
int eTriSource::firstTriCode() const
{
    const int n = cornerCount();
    if (!stripped)
        return n >= 3 ? 0 : -1;
    int base = 0;
    for (int s = 0; s < stripCount; ++s) {
        const int len = strips[s];
        if (len > n - base)
            break;
        // A strip's first triangle is even, so its code is the bare base: strip lengths 2, 1, 4
        // answer 3.
        if (len >= 3)
            return base;
        base += len;
    }
    return -1;
}

void buildABNodes(const eTriSource& src, std::vector<unsigned>& codes, eABB* nodes)
{
    eABBuilder(src, codes, nodes).build();
}

std::string checkABNodes(const eTriSource& src, const eABB* nodes, int count)
{
    const long long corners = src.cornerCount();
    std::vector<bool> reached(size_t(count > 0 ? count : 0), false);
    char why[128];
    for (int i = 0; i < count; ++i) {
        for (unsigned v : {nodes[i].first, nodes[i].second}) {
            if (!(v & kABLeaf)) {
                // Children after their node: every walk ends.
                if (v <= unsigned(i) || v >= unsigned(count)) {
                    std::snprintf(why, sizeof why, "tree node %d has child %u of %d nodes", i, v, count);
                    return why;
                }
                // Reached once: no subtree is walked twice.
                if (reached[v]) {
                    std::snprintf(why, sizeof why, "tree node %d names node %u a second time", i, v);
                    return why;
                }
                reached[v] = true;
                continue;
            }
            const unsigned t = v & ~(kABLeaf | kStripParity);
            // The sum is made in 64 bits so that it cannot wrap, and it is tested before corners
            // reads the index array at those positions.
            if (t + 2ll >= corners) {
                std::snprintf(why, sizeof why, "tree node %d names triangle %u of %lld corners", i, t, corners);
                return why;
            }
            int c[3];
            src.corners(v, c);
            for (int k : c)
                if (k >= src.positionCount) {
                    std::snprintf(why, sizeof why, "tree node %d names triangle %u beyond the positions", i, t);
                    return why;
                }
        }
    }
    // An empty node array passes the loop untested and is judged here: it is right for no triangle
    // or one.
    const int tris = int(src.triCodes().size());
    if (count != (tris > 1 ? tris - 1 : 0)) {
        std::snprintf(why, sizeof why, "tree of %d nodes for %d triangles", count, tris);
        return why;
    }
    return {};
}

// The view borrows the set's arrays and must not outlive them. Without a position array
// positionCount stays 0, and checkABNodes then refuses each leaf.
eTriSource triSourceOf(const eGeoSet& set)
{
    eTriSource s;
    if (const e3fXArray* p = set.positions[set.currentBuffer]) {
        s.positions = p->data;
        s.positionCount = p->count;
    }
    s.vertexCount = set.vertexCount;
    if (set.indices) {
        s.indexed = true;
        s.indices = set.indices->data;
        s.indexCount = set.indices->count;
    }
    if (set.stripLengths) {
        s.stripped = true;
        s.strips = set.stripLengths->data;
        s.stripCount = set.stripLengths->count;
    }
    return s;
}
