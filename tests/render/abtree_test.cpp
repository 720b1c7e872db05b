// Bounding-box trees: the triangle codes of lists and strips, the build's
// exact node order, numbering and boxes, the checks of a tree read from a
// file, and the walk's stack beyond its 2,000 fixed entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "../archiveBytes.h"
#include "collision/ABTree.h"
#include "render/GeoSet.h"

namespace {

constexpr unsigned L = kABLeaf;
constexpr unsigned P = kStripParity;

// Triangle data held by the test, seen through an eTriSource.
struct Tris {
    std::vector<ePoint3> pos;
    std::vector<unsigned short> idx, strips;
    bool indexed = false, stripped = false;

    eTriSource src() const
    {
        eTriSource s;
        s.positions = pos.data();
        s.positionCount = int(pos.size());
        s.vertexCount = int(pos.size());
        s.indices = idx.data();
        s.indexCount = int(idx.size());
        s.indexed = indexed;
        s.strips = strips.data();
        s.stripCount = int(strips.size());
        s.stripped = stripped;
        return s;
    }
};

// A list of small triangles, one per x offset: (c,0,0) (c+1,0,0) (c,1,0).
Tris spread(std::initializer_list<float> xs)
{
    Tris t;
    for (float c : xs)
        t.pos.insert(t.pos.end(), {{c, 0, 0}, {c + 1, 0, 0}, {c, 1, 0}});
    return t;
}

std::vector<eABB> build(const Tris& t)
{
    const eTriSource s = t.src();
    std::vector<unsigned> codes = s.triCodes();
    std::vector<eABB> nodes(codes.size() > 1 ? codes.size() - 1 : 0);
    if (codes.size() > 1)
        buildABNodes(s, codes, nodes.data());
    return nodes;
}

using Children = std::vector<std::array<unsigned, 2>>;

Children children(const std::vector<eABB>& nodes)
{
    Children c;
    for (const eABB& n : nodes)
        c.push_back({n.first, n.second});
    return c;
}

TEST(ABTreeCodes, ListsAndStrips)
{
    struct Case {
        const char* name;
        int corners;
        std::vector<unsigned short> strips; // empty: a triangle list
        std::vector<unsigned> codes;
        int first;
    };
    const Case cases[] = {
        {"list of three", 9, {}, {0, 3, 6}, 0},
        {"list with a partial triple", 8, {}, {0, 3}, 0},
        {"list of two corners", 2, {}, {}, -1},
        {"strip of five", 5, {5}, {0, 1 | P, 2}, 0},
        {"short strips give nothing", 10, {2, 5, 3}, {2, 3 | P, 4, 7}, 2},
        {"strip past the corners ends the list", 6, {3, 10}, {0}, 0},
        {"only short strips", 3, {1, 2}, {}, -1},
    };
    for (const Case& c : cases) {
        for (bool indexed : {false, true}) {
            Tris t;
            t.pos.assign(size_t(c.corners), {0, 0, 0});
            t.indexed = indexed;
            t.idx.assign(size_t(c.corners), 0);
            t.stripped = !c.strips.empty();
            t.strips = c.strips;
            EXPECT_EQ(t.src().triCodes(), c.codes) << c.name;
            EXPECT_EQ(t.src().firstTriCode(), c.first) << c.name;
        }
    }
}

// The codes name the triangles the geometry set's walk visits, with their
// winding, in the same order.
TEST(ABTreeCodes, NameTheWalkedTriangles)
{
    struct Collect : eTriAction {
        std::vector<std::array<int, 3>> tris;
        void process(eGeoSet*, int a, int b, int c) override { tris.push_back({a, b, c}); }
    };
    // The same winding whatever the first corner: the least rotation.
    auto rotated = [](std::array<int, 3> t) {
        return std::min({t, std::array<int, 3>{t[1], t[2], t[0]}, std::array<int, 3>{t[2], t[0], t[1]}});
    };
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        Tris t;
        t.stripped = true;
        t.indexed = round % 2;
        int corners = 0;
        for (int s = 0; s < 6; ++s) {
            t.strips.push_back((unsigned short)(rng() % 9));
            corners += t.strips.back();
        }
        t.pos.assign(size_t(std::max(corners, 40)), {0, 0, 0});
        for (int k = 0; k < corners; ++k)
            t.idx.push_back((unsigned short)(rng() % 40));

        eRef<eGeoSet> set = new eGeoSet;
        set->vertexCount = int(t.pos.size());
        set->stripLengths = new eGeoArray<unsigned short>(int(t.strips.size()));
        std::copy(t.strips.begin(), t.strips.end(), set->stripLengths->data);
        if (t.indexed) {
            set->indices = new eGeoArray<unsigned short>(corners);
            std::copy(t.idx.begin(), t.idx.end(), set->indices->data);
        }
        Collect walk;
        set->processTriAction(&walk);

        const eTriSource s = t.src();
        std::vector<std::array<int, 3>> named;
        for (unsigned code : s.triCodes()) {
            std::array<int, 3> v;
            s.corners(code, v.data());
            named.push_back(rotated(v));
        }
        for (auto& w : walk.tris)
            w = rotated(w);
        EXPECT_EQ(named, walk.tris) << "round " << round;
    }
}

TEST(ABTreeBuild, ExactTrees)
{
    struct Case {
        const char* name;
        Tris tris;
        Children expected;
    };
    Tris same = spread({5, 5, 5, 5});
    const Case cases[] = {
        {"one triangle: no tree", spread({0}), {}},
        {"two triangles: one node of two leaves", spread({0, 10}), {{L | 0, L | 3}}},
        // The upper triangle is swapped to the end before the index split,
        // so the first leaf is code 3 even though code 0 came first.
        {"two reversed", spread({10, 0}), {{L | 3, L | 0}}},
        // Every centre on the split: no upper part, the range is split by index.
        {"index split", same, {{1, 2}, {L | 0, L | 3}, {L | 6, L | 9}}},
        // A centre exactly on the split is lower (strictly greater is upper);
        // the last element is never tested and stays in the first part.
        {"numbering", spread({30, 0, 20, 10}), {{1, L | 0}, {2, L | 6}, {L | 3, L | 9}}},
        {"untested element", spread({0, 10, 20, 30}), {{1, L | 6}, {2, L | 9}, {L | 0, L | 3}}},
        // Largest extent along y: the raised first triangle is upper there
        // (and swapped), while along x it would be lower.
        {"split along y", [] {
             Tris t = spread({0, 0.5f});
             t.pos[0].y += 20, t.pos[1].y += 20, t.pos[2].y += 20;
             return t;
         }(),
         {{L | 3, L | 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(children(build(c.tris)), c.expected) << c.name;
}

TEST(ABTreeBuild, BoxesAreWidenedTwice)
{
    // Triangles span x 0..1 and 10..11, y 0..1, z 0: triangle boxes add 1.0,
    // the node adds 1.0 more.
    const std::vector<eABB> nodes = build(spread({0, 10}));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].min.x, -2.0f);
    EXPECT_EQ(nodes[0].min.y, -2.0f);
    EXPECT_EQ(nodes[0].min.z, -2.0f);
    EXPECT_EQ(nodes[0].max.x, 13.0f);
    EXPECT_EQ(nodes[0].max.y, 3.0f);
    EXPECT_EQ(nodes[0].max.z, 2.0f);
    const eBox3 b = spread({0, 10}).src().triBox(3);
    EXPECT_EQ(b.min.x, 9.0f);
    EXPECT_EQ(b.max.x, 12.0f);
}

// Strip parity: the odd triangle's corners are t, t + 2, t + 1.
TEST(ABTreeBuild, StripParityCorners)
{
    Tris t;
    t.stripped = true;
    t.indexed = true;
    t.strips = {5};
    t.idx = {10, 11, 12, 13, 14};
    t.pos.assign(15, {0, 0, 0});
    int v[3];
    t.src().corners(1 | P, v);
    EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{11, 13, 12}));
    t.src().corners(2, v);
    EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{12, 13, 14}));
}

// Random meshes: a proper pre-order tree over every code once, and checked
// sound.
TEST(ABTreeBuild, RandomTreesArePreorderAndSound)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-50, 50);
    for (int round = 0; round < 30; ++round) {
        Tris t;
        const int n = 2 + int(rng() % 200);
        for (int i = 0; i < 3 * n; ++i)
            t.pos.push_back({coord(rng), coord(rng), round % 3 ? coord(rng) : 0.0f});
        const std::vector<eABB> nodes = build(t);
        ASSERT_EQ(int(nodes.size()), n - 1);
        EXPECT_EQ(checkABNodes(t.src(), nodes.data(), int(nodes.size())), "");
        // Walked first-child first, nodes come in numbering order and leaves
        // name every triangle once.
        std::vector<unsigned> innerOrder, leaves;
        walkABTree(nodes.data(), int(nodes.size()), 0,
                   [&](const eABB& node) {
                       innerOrder.push_back(unsigned(&node - nodes.data()));
                       return true;
                   },
                   [&](unsigned code) {
                       leaves.push_back(code);
                       return 0;
                   });
        for (unsigned i = 0; i < innerOrder.size(); ++i)
            ASSERT_EQ(innerOrder[i], i) << "round " << round;
        std::sort(leaves.begin(), leaves.end());
        EXPECT_EQ(leaves, t.src().triCodes());
    }
}

TEST(ABTreeCheck, BadTreesAreNamed)
{
    const Tris t = spread({0, 10, 20, 30}); // 12 corners, 4 triangles: 3 nodes
    const std::vector<eABB> good = build(t);
    ASSERT_EQ(checkABNodes(t.src(), good.data(), 3), "");
    struct Case {
        int node, child; // child 0 first, 1 second
        unsigned value;
        const char* why;
    };
    const Case cases[] = {
        {2, 0, 1, "tree node 2 has child 1 of 3 nodes"}, // before its parent
        {1, 0, 1, "tree node 1 has child 1 of 3 nodes"}, // itself
        {0, 0, 3, "tree node 0 has child 3 of 3 nodes"}, // past the array
        {1, 1, 2, "tree node 1 names node 2 a second time"},
        {2, 0, L | 10, "tree node 2 names triangle 10 of 12 corners"},
        {2, 0, L | P | 10, "tree node 2 names triangle 10 of 12 corners"},
        {2, 0, 0xBFFFFFFF, "tree node 2 names triangle 1073741823 of 12 corners"},
    };
    for (const Case& c : cases) {
        std::vector<eABB> bad = good;
        (c.child ? bad[size_t(c.node)].second : bad[size_t(c.node)].first) = c.value;
        EXPECT_EQ(checkABNodes(t.src(), bad.data(), 3), c.why);
    }
    const eABB one{{0, 0, 0}, L | 0, {1, 1, 1}, L | 3};
    EXPECT_EQ(checkABNodes(t.src(), &one, 1), "tree of 1 nodes for 4 triangles");
    // Indices naming a vertex without a position.
    Tris indexed = t;
    indexed.indexed = true;
    for (int i = 0; i < 12; ++i)
        indexed.idx.push_back((unsigned short)i);
    indexed.idx[7] = 12;
    EXPECT_EQ(checkABNodes(indexed.src(), good.data(), 3), "tree node 0 names triangle 6 beyond the positions");
}

// A chain 2,500 nodes deep (valid: each node's first child is the next one)
// outgrows the fixed stack; the walk still meets every leaf in order.
TEST(ABTreeWalk, DeeperThanTheFixedStack)
{
    const int n = 2500;
    Tris t;
    t.pos.assign(size_t(3 * (n + 1)), {0, 0, 0});
    std::vector<eABB> chain{size_t(n), eABB{}};
    for (int i = 0; i < n; ++i) {
        chain[size_t(i)].first = i + 1 < n ? unsigned(i + 1) : L | unsigned(3 * n);
        chain[size_t(i)].second = L | unsigned(3 * i);
    }
    ASSERT_EQ(checkABNodes(t.src(), chain.data(), n), "");
    std::vector<unsigned> leaves;
    int r = walkABTree(chain.data(), n, 0, [](const eABB&) { return true; },
                       [&](unsigned code) {
                           leaves.push_back(code);
                           return 0;
                       });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(leaves.size(), size_t(n + 1));
    for (int k = 0; k <= n; ++k)
        EXPECT_EQ(leaves[size_t(k)], unsigned(3 * (n - k))) << k;
}

TEST(ABTreeWalk, ResultsAndTrees)
{
    const Tris t = spread({0, 10, 20, 30});
    const std::vector<eABB> nodes = build(t);
    auto run = [&](const eABB* tree, int count, int first, int stopAt, int result) {
        std::vector<unsigned> met;
        int r = walkABTree(tree, count, first, [](const eABB&) { return true; },
                           [&](unsigned code) {
                               met.push_back(code);
                               return int(met.size()) == stopAt ? result : 0;
                           });
        return std::make_pair(r, met);
    };
    EXPECT_EQ(run(nodes.data(), 3, 0, 2, 1), std::make_pair(1, std::vector<unsigned>{0, 3}));
    EXPECT_EQ(run(nodes.data(), 3, 0, 1, 2), std::make_pair(2, std::vector<unsigned>{0}));
    EXPECT_EQ(run(nodes.data(), 3, 0, 9, 1).second, (std::vector<unsigned>{0, 3, 9, 6}));
    // Without a tree: the one triangle, which need not be code 0; none at all.
    EXPECT_EQ(run(nullptr, 0, 2 | int(P), 9, 1), std::make_pair(0, std::vector<unsigned>{2 | P}));
    EXPECT_EQ(run(nullptr, 0, -1, 9, 1), std::make_pair(0, std::vector<unsigned>{}));
    // A node not entered skips its subtree.
    std::vector<unsigned> met;
    walkABTree(nodes.data(), 3, 0, [&](const eABB& n) { return &n != &nodes[1]; },
               [&](unsigned code) {
                   met.push_back(code);
                   return 0;
               });
    EXPECT_EQ(met, (std::vector<unsigned>{6}));
}

} // namespace

// ---- geometry sets

namespace {

using fixture::ArchiveWriter;
using testing::ExitedWithCode;

// A non-indexed set over the points, as strips when given.
eRef<eGeoSet> geoSet(const std::vector<ePoint3>& pos, const std::vector<unsigned short>& strips = {})
{
    eRef<eGeoSet> s = new eGeoSet;
    s->flags = eGeoSet::POSITIONS;
    s->vertexCount = int(pos.size());
    s->positions[0] = new e3fXArray(int(pos.size()));
    std::copy(pos.begin(), pos.end(), s->positions[0]->data);
    if (!strips.empty()) {
        s->stripLengths = new eGeoArray<unsigned short>(int(strips.size()));
        std::copy(strips.begin(), strips.end(), s->stripLengths->data);
    }
    return s;
}

// The same set as a record of the given version storing the given tree.
fixture::Bytes geoSetRecord(int version, const std::vector<ePoint3>& pos, const std::vector<unsigned short>& strips,
                            const std::vector<eABB>& tree)
{
    ArchiveWriter w(version);
    w.newObject(0x3004);
    w.u32(eGeoSet::POSITIONS).i32(int(pos.size()));
    w.null(); // indices
    w.newObject(0xeeeeeedf);
    w.i32(int(pos.size()));
    for (const ePoint3& p : pos)
        w.f32(p.x).f32(p.y).f32(p.z).f32(1);
    w.null().i32(0).null(); // normals, no texture coordinates, colours
    if (strips.empty()) {
        w.null();
    } else {
        w.newObject(0xeeeeeee0);
        w.i32(int(strips.size()));
        for (unsigned short n : strips)
            w.u16(n);
    }
    w.newObject(0xeeeeeee4);
    w.i32(int(tree.size()));
    for (const eABB& n : tree)
        w.f32(n.min.x).f32(n.min.y).f32(n.min.z).u32(n.first).f32(n.max.x).f32(n.max.y).f32(n.max.z).u32(n.second);
    w.null(); // modifier
    return w.bytes();
}

bool sameNodes(const eGeoArray<eABB>* a, const std::vector<eABB>& b)
{
    return a && a->count == int(b.size()) && std::memcmp(a->data, b.data(), b.size() * sizeof(eABB)) == 0;
}

std::vector<ePoint3> randomPoints(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-20, 20);
    std::vector<ePoint3> pos;
    for (int i = 0; i < n; ++i)
        pos.push_back({coord(rng), coord(rng), coord(rng)});
    return pos;
}

TEST(ABTreeGeoSet, BuildKeepsOrDropsTheTree)
{
    const std::vector<ePoint3> pos = randomPoints(9, 1);
    struct Case {
        std::vector<unsigned short> strips;
        int vertices, nodes; // -1: no tree
    } cases[] = {
        {{}, 3, -1}, {{}, 5, -1}, {{}, 6, 1}, {{}, 9, 2}, {{2, 3}, 5, -1}, {{4}, 4, 1}, {{5, 4}, 9, 4},
    };
    for (const Case& c : cases) {
        eRef<eGeoSet> s = geoSet({pos.begin(), pos.begin() + c.vertices}, c.strips);
        s->buildAB();
        EXPECT_EQ(s->abTree ? s->abTree->count : -1, c.nodes) << c.vertices;
        // The flag that keeps a tree is not the build's.
        EXPECT_FALSE(s->flags & eGeoSet::AB_TREE);
    }
    // Rebuilding replaces the array rather than writing into one other sets share.
    eRef<eGeoSet> s = geoSet(pos);
    s->buildAB();
    eRef<eGeoArray<eABB>> shared = s->abTree;
    const eABB before = shared->data[0];
    s->positions[0]->data[0].x += 100;
    s->buildAB();
    EXPECT_NE(s->abTree, shared);
    EXPECT_EQ(std::memcmp(&shared->data[0], &before, sizeof before), 0);
    EXPECT_NE(s->abTree->data[0].max.x, before.max.x);
}

// An old archive's tree is thrown away and built again: a tree stored by the
// same build comes back equal to the bit, a stale one is replaced by it.
TEST(ABTreeGeoSet, Version120RebuildsTheStoredTree)
{
    const std::vector<ePoint3> pos = randomPoints(40, 2);
    const std::vector<unsigned short> strips = {2, 9, 14, 3, 12};
    eRef<eGeoSet> made = geoSet(pos, strips);
    made->buildAB();
    ASSERT_TRUE(made->abTree);
    const std::vector<eABB> built(made->abTree->data, made->abTree->data + made->abTree->count);
    std::vector<eABB> stale = built;
    // Distinct words, so the record's word order shows in what is kept.
    for (eABB& n : stale) {
        n.min = ePoint3(-1, -2, -3);
        n.max = ePoint3(4, 5, 6);
    }
    for (const auto& stored : {built, stale}) {
        eRef<eGeoSet> s = dynamic_cast<eGeoSet*>(loadBytes(geoSetRecord(120, pos, strips, stored)));
        ASSERT_TRUE(s);
        EXPECT_TRUE(sameNodes(s->abTree, built));
    }
    eRef<eGeoSet> kept = dynamic_cast<eGeoSet*>(loadBytes(geoSetRecord(121, pos, strips, stale)));
    EXPECT_TRUE(sameNodes(kept->abTree, stale));
}

TEST(ABTreeGeoSet, LoadedTreesThatDoNotFitAreFatal)
{
    const std::vector<ePoint3> pos = randomPoints(12, 3); // four triangles: three nodes
    const eABB box{{-1, -1, -1}, 0, {1, 1, 1}, 0};
    auto node = [&](unsigned a, unsigned b) {
        eABB n = box;
        n.first = a;
        n.second = b;
        return n;
    };
    const struct {
        std::vector<eABB> tree;
        const char* message;
    } cases[] = {
        {{node(L | 0, L | 3)}, "tree of 1 nodes for 4 triangles"},
        {{node(1, 2), node(L | 0, L | 3), node(L | 6, L | 9), node(L | 0, L | 3)}, "tree of 4 nodes for 4 triangles"},
        {{node(1, 2), node(2, L | 3), node(L | 6, L | 9)}, "tree node 1 names node 2 a second time"},
        {{node(1, 2), node(L | 0, L | 3), node(L | 6, L | P | 10)}, "tree node 2 names triangle 10 of 12 corners"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(loadBytes(geoSetRecord(137, pos, {}, c.tree)), ExitedWithCode(1), c.message);
}

} // namespace
