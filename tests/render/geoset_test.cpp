// Geometry sets: counts and conversions (destripify, deindex of shared
// arrays, baking a mirroring placement, stripify), editing, clones, the dump
// line, and the record with its version switches and load-time checks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "archiveBytes.h"
#include "core/Cloner.h"
#include "core/Quat.h"
#include "render/GeoSet.h"

namespace {

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;
using UShorts = std::vector<unsigned short>;

// A is named by the caller while T follows from the argument. The new array comes back as a bare
// pointer, so the callers here put it straight into a member of the set.
template <class A, class T>
A* array(const std::vector<T>& v)
{
    A* a = new A((int)v.size());
    std::copy(v.begin(), v.end(), a->data);
    return a;
}

eGeoArray<unsigned short>* ushorts(const UShorts& v)
{
    return array<eGeoArray<unsigned short>>(v);
}

// n vertices at (i, 2i, 3i), with unit normals along x.
eRef<eGeoSet> makeSet(int n, std::optional<UShorts> indices = std::nullopt,
                      std::optional<UShorts> strips = std::nullopt)
{
    eRef<eGeoSet> s = new eGeoSet;
    // The kinds given here decide which arrays setVertexCount provides, so both calls must come
    // before the loop writes through positions[0] and normals[0].
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS);
    s->setVertexCount(n);
    for (int i = 0; i < n; ++i) {
        s->positions[0]->data[i] = ePoint3((float)i, 2.0f * (float)i, 3.0f * (float)i);
        s->normals[0]->data[i] = ePoint3(1, 0, 0);
    }
    // With nullopt the set has no index array at all, which is a different case from an array of
    // length zero: its triangles then run over the vertices in order.
    if (indices)
        s->indices = ushorts(*indices);
    if (strips)
        s->stripLengths = ushorts(*strips);
    s->endEdit();
    return s;
}

// A missing array and an empty one both give an empty vector. Tests that care about the difference
// check the pointer itself.
UShorts contents(const eGeoArray<unsigned short>* a)
{
    return a ? UShorts(a->data, a->data + a->count) : UShorts{};
}

class RecordingModifier : public eModifier {
public:
    UShorts deindexedWith;
    int evaluated = 0;
    void evalState(eGeoSet*) override { ++evaluated; }
    // The indices are copied during the call because the set has dropped its index array by the
    // time deindex returns to the test.
    void deindex(const eGeoArray<unsigned short>* indices) override { deindexedWith = contents(indices); }
    eObject* clone(eCloner&) override { return new RecordingModifier(*this); }
};

TEST(GeoSet, Registered)
{
    const eTypeInfo* set = eTypeInfo::getTypeInfoByUID(0x3004);
    EXPECT_STREQ(set->getName(), "eGeoSet");
    EXPECT_EQ(set->parent, &eRefCounter::_TypeInfo);
    eRef<eGeoSet> made = dynamic_cast<eGeoSet*>(set->newObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->numTexCoordArrays, 1);
    const eTypeInfo* mod = eTypeInfo::getTypeInfoByUID(0x4004);
    EXPECT_STREQ(mod->getName(), "eModifier");
    EXPECT_EQ(mod->parent, &eRefCounter::_TypeInfo);
    // The modifier type can be looked up like the set's, but its type info creates no instance, so
    // a caller of newObject must expect null.
    EXPECT_EQ(mod->newObject(), nullptr);
}

// The default vertex-number form hands the current positions on.
TEST(GeoSet, TriangleActionsGetPositions)
{
    // The override would hide the other process overloads of the base, so the using declaration
    // brings them back. Since vertex i has x = i, the collected values read directly as the vertex
    // numbers visited, in corner order.
    struct Points : eTriAction {
        std::vector<float> xs;
        using eTriAction::process;
        void process(eGeoSet*, const ePoint3& a, const ePoint3& b, const ePoint3& c) override
        {
            xs.insert(xs.end(), {a.x, b.x, c.x});
        }
    } walk;
    eRef<eGeoSet> s = makeSet(4, UShorts{3, 1, 2, 0, 1, 2});
    s->processTriAction(&walk);
    EXPECT_EQ(walk.xs, (std::vector<float>{3, 1, 2, 0, 1, 2}));
}

TEST(GeoSet, TriangleCountsAndDestripify)
{
    // A strip of 5 gives 5 - 2 = 3 triangles: 0 1 2, then 2 1 3 with its first two corners swapped
    // to keep the winding, then 2 3 4. In the last case the strip of 2 yields nothing but still
    // uses up indices 0 and 1, so the next strip starts at 2. Its triangle 2 3 3 has no area and
    // is counted all the same.
    const struct {
        eRef<eGeoSet> set;
        int tris;
        UShorts destripified;
    } cases[] = {
        {makeSet(3), 1, {}},
        {makeSet(5, UShorts{0, 1, 2, 3, 4}, UShorts{5}), 3, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {makeSet(5, std::nullopt, UShorts{5}), 3, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        // Short strips give no triangle; the list is sized from what is walked.
        {makeSet(4, UShorts{0, 1, 2, 3, 3}, UShorts{2, 3}), 1, {2, 3, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.set->computeNumTris(), c.tris);
        // The first case has neither strips nor indices, and destripify must leave it without an
        // index list.
        c.set->destripify();
        EXPECT_FALSE(c.set->stripLengths);
        EXPECT_EQ(contents(c.set->indices), c.destripified);
    }
}

TEST(GeoSet, DeindexCopiesSharedArraysAndTellsTheModifier)
{
    eRef<eGeoSet> a = makeSet(4, UShorts{3, 0, 1, 1, 2, 3});
    eRef<eGeoSet> b = makeSet(4);
    // Both sets now hold the same position array. Expanding it in place would change b as well, so
    // deindex has to give a an array of its own.
    b->positions[0] = a->positions[0];
    RecordingModifier* mod = new RecordingModifier;
    a->setModifier(mod);
    a->deindex();
    // Six indices make six vertices. New vertex 0 is a copy of old vertex 3, hence x = 3 in a,
    // while b still has 4 positions starting at x = 0.
    EXPECT_EQ(a->vertexCount, 6);
    EXPECT_FALSE(a->indices);
    EXPECT_EQ(mod->deindexedWith, (UShorts{3, 0, 1, 1, 2, 3}));
    ASSERT_EQ(a->positions[0]->count, 6);
    EXPECT_EQ(a->positions[0]->data[0].x, 3.0f);
    EXPECT_EQ(a->normals[0]->count, 6);
    ASSERT_EQ(b->positions[0]->count, 4);
    EXPECT_EQ(b->positions[0]->data[0].x, 0.0f);
}

TEST(GeoSet, MirroringPlacementTurnsTrianglesAndKeepsUnitNormals)
{
    eRef<eGeoSet> s = makeSet(3, UShorts{0, 1, 2});
    eRef<eGeoSet> other = makeSet(3);
    // Sharing both arrays shows that resetXform writes to copies: the other set must keep its
    // winding and its positions.
    other->indices = s->indices;
    other->positions[0] = s->positions[0];
    // This normal has length 5, so the result shows normalising as well as mirroring: (0, 3, 4)
    // becomes (0, -3, -4) and then (0, -0.6, -0.8).
    s->normals[0]->data[1] = ePoint3(0, 3, 4);
    s->resetXform(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), -1.0f));
    EXPECT_EQ(contents(s->indices), (UShorts{2, 1, 0}));
    EXPECT_EQ(contents(other->indices), (UShorts{0, 1, 2}));
    EXPECT_EQ(other->positions[0]->data[2].x, 2.0f);
    for (int i = 0; i < 3; ++i) {
        const ePoint3 p = s->positions[0]->data[i], n = s->normals[0]->data[i];
        EXPECT_EQ(p.x, -(float)i);
        EXPECT_EQ(p.z, -3.0f * (float)i);
        EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
    }
    EXPECT_NEAR(s->normals[0]->data[1].y, -0.6f, 1e-6f);

    // Strips are turned into a list first; a plain scale changes no index.
    eRef<eGeoSet> strip = makeSet(4, UShorts{0, 1, 2, 3}, UShorts{4});
    // The strip first becomes 0 1 2, 2 1 3, and reversing the corners of both triangles gives 2 1
    // 0, 3 1 2. Scaling comes before the translation: x = 1 goes to 1 * -2 + 1 = -1.
    strip->resetXform(eSRP(eQuat(0, 0, 0, 1), ePoint3(1, 0, 0), -2.0f));
    EXPECT_EQ(contents(strip->indices), (UShorts{2, 1, 0, 3, 1, 2}));
    EXPECT_EQ(strip->positions[0]->data[1].x, -1.0f);
    eRef<eGeoSet> plain = makeSet(3, UShorts{0, 1, 2});
    plain->resetXform(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 2.0f));
    EXPECT_EQ(contents(plain->indices), (UShorts{0, 1, 2}));
}

TEST(GeoSet, StripifyReplacesAnIndexedListOnly)
{
    eRef<eGeoSet> s = makeSet(6, UShorts{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5});
    s->stripify(nullptr);
    // The four triangles fan out from vertex 0. The strip 1 2 0 3 4 covers the first three, and 0
    // 4 5 is left as a strip of its own, so the counts add up to 3 + 1 = 4.
    EXPECT_EQ(contents(s->indices), (UShorts{1, 2, 0, 3, 4, 0, 4, 5}));
    EXPECT_EQ(contents(s->stripLengths), (UShorts{5, 3}));
    EXPECT_EQ(s->computeNumTris(), 4);
    EXPECT_EQ(s->flags, eGeoSet::POSITIONS | eGeoSet::NORMALS);

    // A set keeping a collision tree gets one over its strip triangles.
    eRef<eGeoSet> tree = makeSet(6, UShorts{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5});
    tree->setABArray(nullptr);
    tree->flags |= eGeoSet::AB_TREE;
    tree->stripify(nullptr);
    ASSERT_TRUE(tree->abTree);
    // A node holds two children and triangles are named inside the child words, so 4 triangles
    // need 4 - 1 = 3 nodes.
    EXPECT_EQ(tree->abTree->count, 3);

    // One set already has strips and the other has no indices. Comparing pointers shows that the
    // array was not even replaced by an equal one; for the second set both pointers are null.
    for (eRef<eGeoSet> same : {makeSet(4, UShorts{0, 1, 2, 3}, UShorts{4}), makeSet(6)}) {
        eGeoArray<unsigned short>* before = same->indices;
        same->stripify(nullptr);
        EXPECT_EQ(same->indices, before);
    }
}

TEST(GeoSet, EditingCreatesResizesAndReleasesArrays)
{
    eRef<eGeoSet> s = new eGeoSet;
    // The number of coordinate sets has to be known before the arrays are made, or texCoords[1]
    // and texCoords[2] would not exist for the writes below.
    s->numTexCoordArrays = 3;
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::COLORS | eGeoSet::TEXCOORDS);
    s->setVertexCount(2);
    EXPECT_FALSE(s->normals[0]);
    ASSERT_TRUE(s->texCoords[2]);
    s->positions[0]->data[0] = ePoint3(0, 0, 0);
    s->positions[0]->data[1] = ePoint3(4, 8, -4);
    s->colors->data[0] = {200, 0, 255, 255};
    s->colors->data[1] = {100, 0, 255, 255};
    s->texCoords[1]->data[0] = ePoint2(0, 1);
    s->texCoords[1]->data[1] = ePoint2(1, 0);
    // The new vertex is appended and lies a quarter of the way from vertex 0 to vertex 1 in all
    // its arrays: y = 0 + 0.25 * 8 = 2, red = 200 - 0.25 * 100 = 175, and the second coordinate =
    // 1 - 0.25 = 0.75.
    EXPECT_EQ(s->createVert(0, 1, 0.25f), 2);
    EXPECT_EQ(s->positions[0]->data[2].y, 2.0f);
    EXPECT_EQ(s->colors->data[2].r, 175);
    EXPECT_EQ(s->texCoords[1]->data[2].y, 0.75f);
    // After createVert there are 3 vertices: 12 bytes per position, 4 per colour and 8 per
    // coordinate pair in three sets, 120 bytes in total.
    EXPECT_EQ(s->computeSize(), 3 * 12 + 3 * 4 + 3 * 3 * 8);
    eBox3 box;
    s->getBound(box);
    EXPECT_EQ(box.min.z, -4.0f);
    EXPECT_EQ(box.max.y, 8.0f);

    s->setNumTexCoordArrays(1);
    EXPECT_TRUE(s->texCoords[0]);
    EXPECT_FALSE(s->texCoords[1]);
    EXPECT_FALSE(s->texCoords[2]);
    s->setTriangleCount(2);
    EXPECT_EQ(s->indices->count, 6);

    eRef<eGeoSet> empty = new eGeoSet;
    // The box still holds the bounds of the previous set. An empty set must overwrite them with an
    // inverted box, whose minimum lies above its maximum.
    empty->getBound(box);
    EXPECT_GT(box.min.x, box.max.x);
}

TEST(GeoSet, ClonesShareStaticArraysAndCopyModifiedOnes)
{
    for (bool modified : {false, true}) {
        eRef<eGeoSet> s = makeSet(3, UShorts{0, 1, 2});
        // Calling setModifier is enough to mark the arrays as changeable, even with null. From
        // then on a clone gets its own positions and normals, while the indices stay shared in
        // both rounds.
        if (modified)
            s->setModifier(nullptr);
        eCloner cloner(eCloner::ShareData);
        eRef<eGeoSet> c = cloner.clone(s);
        EXPECT_EQ(c->indices, s->indices);
        EXPECT_EQ(c->flags, s->flags);
        EXPECT_EQ(c->positions[0] == s->positions[0], !modified);
        EXPECT_EQ(c->normals[0] == s->normals[0], !modified);
        EXPECT_EQ(c->positions[0]->data[2].z, 6.0f);
        EXPECT_FALSE(c->positions[1]);
    }
}

TEST(GeoSet, DumpLine)
{
    eRef<eGeoSet> s = makeSet(4, UShorts{0, 1, 2, 3}, UShorts{4});
    std::ostringstream os;
    s->dump(os, 2);
    // The 2 triangles come from the strip length, 4 - 2, and not from dividing the 4 indices by
    // three.
    EXPECT_EQ(os.str(), "   4 verts, 2 tris, 1 strips, 4 indices, N[4], P[4], I[4]\n");
}

// ---- the record

struct Record {
    // The defaults describe one valid triangle, so a test changes just the fields it is about.
    uint32_t flags = 0x3;
    int32_t vertices = 3;
    std::optional<UShorts> indices = UShorts{0, 1, 2};
    // Array lengths are kept apart from the vertex count so that a record can contradict itself. A
    // length of -1 writes no array, whereas 0 writes an array without elements.
    int positions = 3, normals = 3;
    int32_t texSets = 1;
    int texCount = 3;
    int32_t texMode = 1;
    int colors = 0;
    std::optional<UShorts> strips;
    // A child word with the top bit set names a triangle by the position of its first corner in
    // the index list: 0x80000003 is the second triangle. Without that bit the word is the number
    // of another node.
    std::vector<std::array<uint32_t, 2>> tree; // children of each node
};

void ushortArray(ArchiveWriter& w, const std::optional<UShorts>& v)
{
    if (!v) {
        w.null();
        return;
    }
    w.newObject(0xeeeeeee0);
    w.i32((int32_t)v->size());
    for (unsigned short x : *v)
        w.u16(x);
}

// Compact form: tag, ignored class id, count, four floats each.
void compact(ArchiveWriter& w, int n, float scale)
{
    // A missing array is the tag alone. It takes no reference number, so addRef must not be called
    // on this path.
    if (n < 0) {
        w.u32(1);
        return;
    }
    w.u32(0).u32(0x12345);
    w.addRef(); // the new array takes a reference number
    w.i32(n);
    // The scale sets only the first component: 1 gives positions with x = i, and 0.5 gives colours
    // whose red is 0, 0.5 and 1.
    for (int i = 0; i < n; ++i)
        w.f32(scale * (float)i).f32(0.5f).f32(1.0f).f32(1.0f);
}

Bytes write(const Record& r, int version)
{
    ArchiveWriter w(version);
    w.newObject(0x3004);
    w.u32(r.flags).i32(r.vertices);
    ushortArray(w, r.indices);
    compact(w, r.positions, 1.0f);
    compact(w, r.normals, 0.0f);
    w.i32(r.texSets);
    for (int i = 0; i < r.texSets; ++i) {
        w.newObject(0xeeeeeee1);
        w.i32(r.texCount);
        for (int k = 0; k < r.texCount; ++k)
            w.f32(0.25f).f32(0.75f);
        // Records before version 99 have no mode after the coordinates. Writing one there would
        // shift everything that follows.
        if (version >= 99)
            w.i32(r.texMode);
    }
    compact(w, r.colors, 0.5f);
    ushortArray(w, r.strips);
    if (r.tree.empty()) {
        w.null();
    } else {
        // The box of -9 to 9 is far larger than the geometry, which lets a test tell a stored tree
        // from a rebuilt one.
        w.newObject(0xeeeeeee4);
        w.i32((int32_t)r.tree.size());
        for (const auto& n : r.tree)
            w.f32(-9).f32(-9).f32(-9).u32(n[0]).f32(9).f32(9).f32(9).u32(n[1]);
    }
    w.null(); // modifier
    return w.bytes();
}

eRef<eGeoSet> load(const Bytes& b)
{
    eObject* o = loadBytes(b);
    eGeoSet* s = dynamic_cast<eGeoSet*>(o);
    EXPECT_TRUE(s);
    return s;
}

TEST(GeoSetRecord, VersionSwitches)
{
    for (int version : {98, 99, 137}) {
        Record r;
        r.colors = 3;
        eRef<eGeoSet> s = load(write(r, version));
        // Version 98 stores no mode, so the set falls back to 0 although the record asks for 1.
        EXPECT_EQ(s->texGenModes[0], version >= 99 ? 1 : 0) << version;
        EXPECT_EQ(s->positions[0]->data[2].x, 2.0f);
        // Red was stored as 0.5, and 0.5 * 255 = 127.5 is cut to 127 rather than rounded.
        EXPECT_EQ(s->colors->data[1].r, 127);
        EXPECT_EQ(s->texCoords[0]->data[2].y, 0.75f);
        EXPECT_EQ(contents(s->indices), (UShorts{0, 1, 2}));
        EXPECT_EQ(s->currentBuffer, 0);
    }

    // A stored tree is kept from version 121 and rebuilt from the geometry before.
    Record two;
    two.vertices = 4;
    two.positions = two.normals = two.texCount = 4;
    two.indices = UShorts{0, 1, 2, 1, 2, 3};
    two.tree = {{0x80000000u, 0x80000003u}};
    eRef<eGeoSet> kept = load(write(two, 121));
    ASSERT_TRUE(kept->abTree);
    EXPECT_EQ(kept->abTree->data[0].min.x, -9.0f);
    eRef<eGeoSet> rebuilt = load(write(two, 120));
    ASSERT_TRUE(rebuilt->abTree);
    EXPECT_EQ(rebuilt->abTree->count, 1);
    // The positions span x = 0 to 3, and the rebuilt box reaches 2 further on both sides.
    EXPECT_EQ(rebuilt->abTree->data[0].min.x, -2.0f);
    EXPECT_EQ(rebuilt->abTree->data[0].max.x, 5.0f);
    EXPECT_EQ(rebuilt->abTree->data[0].first, 0x80000000u);
    EXPECT_EQ(rebuilt->abTree->data[0].second, 0x80000003u);
}

TEST(GeoSetRecord, DataThatWouldBeReadOutOfBoundsIsFatal)
{
    // Two rows need a second look. With 3 indices a triangle can start only at corner 0, as one
    // starting at 1 would need a fourth. A node naming itself as child 0 would send a walk down
    // the tree round in circles, so it is refused like the missing node 1.
    const struct {
        std::function<void(Record&)> edit;
        const char* message;
    } cases[] = {
        {[](Record& r) { r.texSets = 5; }, "invlid number of tex coord arrays: 5"},
        {[](Record& r) { r.indices = UShorts{0, 3, 1}; }, "index 1 is 3, not below the vertex count 3"},
        {[](Record& r) { r.strips = UShorts{3, 1}; }, "the strips take 4 vertices of 3"},
        {[](Record& r) { r.indices.reset(), r.strips = UShorts{4}; }, "the strips take 4 vertices of 3"},
        {[](Record& r) { r.normals = 2; }, "2 normals for 3 vertices"},
        {[](Record& r) { r.colors = 1; }, "1 colours for 3 vertices"},
        {[](Record& r) { r.texCount = 2; }, "2 texture coordinates for 3 vertices"},
        {[](Record& r) { r.positions = 0; }, "0 positions for 3 vertices"},
        {[](Record& r) { r.positions = -1; }, "3 vertices and no positions"},
        {[](Record& r) { r.vertices = -1; }, "vertex count -1 outside 0 to 65536"},
        {[](Record& r) { r.tree = {{0x80000000u, 0x80000001u}}; }, "tree node 0 names triangle 1 of 3 corners"},
        {[](Record& r) { r.tree = {{0x80000000u, 0}}; }, "tree node 0 has child 0 of 1 nodes"},
        {[](Record& r) { r.tree = {{0x80000000u, 1}}; }, "tree node 0 has child 1 of 1 nodes"},
    };
    for (const auto& c : cases) {
        Record r;
        c.edit(r);
        // The bytes are built outside the checked statement, so an exit can only come from
        // loading. EXPECT_EXIT runs that statement in a child process, which lets the loop go on
        // to the next case.
        const Bytes b = write(r, 137);
        EXPECT_EXIT(loadBytes(b), ExitedWithCode(1), c.message);
    }
}

TEST(GeoSetRecord, SavingIsFatal)
{
    eRef<eGeoSet> s = makeSet(3);
    // The expected text is a regular expression, hence the escaped full stop.
    EXPECT_EXIT(saveBytes(s), ExitedWithCode(1), "save is not supported for ePoint3fX in 3f\\.");
}

} // namespace
