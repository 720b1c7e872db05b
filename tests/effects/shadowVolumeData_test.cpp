// Shadow volume data: welding within 0.001 (and the same skinning), the
// dropping and renumbering of vertices through every array, the neighbours
// across each edge, and the complexity limit with its fatal texts.
#include "effects/buildVolumeData.h"

#include "shadowMeshes.h"

#include "render/GeoSet.h"
#include "render/PhyTriMesh.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using testing::ExitedWithCode;
using shadowmeshes::cube;
using shadowmeshes::makeSet;
using shadowmeshes::UShorts;

// What one build leaves behind: the set as buildVolumeData rewrote it, and count records that tris
// owns, one per triangle.
struct Built {
    eRef<eGeoSet> set;
    std::unique_ptr<ShadowTri[]> tris;
    int count = 0;
};

// The set is changed through the shared reference, so b.set and the caller's own reference both
// show the welded result. The triangle count is taken before the build and still sizes the records
// after it, since welding renumbers vertices but removes no triangle.
Built build(eRef<eGeoSet> set)
{
    Built b;
    b.set = set;
    b.count = set->computeNumTris();
    b.tris.reset(buildVolumeData(set));
    return b;
}

// Neighbour over edge k, the edge running from corner k to corner (k + 1) % 3. A triangle that
// names itself here has no neighbour: the edge is open.
int across(const ShadowTri& r, int k)
{
    return k == 0 ? r.across0 : k == 1 ? r.across1 : r.across2;
}

// Vertex number at corner k, in the numbering that holds after welding.
int corner(const ShadowTri& r, int k)
{
    return k == 0 ? r.corner0 : k == 1 ? r.corner1 : r.corner2;
}

// Each neighbour names back, across the same edge walked the other way.
void expectSymmetric(const Built& b)
{
    for (int i = 0; i < b.count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int a = across(b.tris[i], k);
            // An open edge names its own triangle, so there is no neighbour to look back from.
            if (a == i)
                continue;
            // With a consistent winding, two triangles walk their common edge in opposite
            // directions: if this one goes 3 to 7, the neighbour must have an edge from 7 to 3,
            // and that same edge must name triangle i.
            const int from = corner(b.tris[i], k), to = corner(b.tris[i], (k + 1) % 3);
            bool back = false;
            for (int e = 0; e < 3; ++e)
                back = back || (across(b.tris[a], e) == i && corner(b.tris[a], e) == to &&
                                corner(b.tris[a], (e + 1) % 3) == from);
            EXPECT_TRUE(back) << "triangle " << i << " edge " << k;
        }
    }
}

TEST(ShadowVolumeData, ClosedCubeWeldsToEightCornersAndEveryEdgeIsShared)
{
    // Six faces of two triangles give 12, and their 24 vertices put three copies on each of the 8
    // corners.
    Built b = build(cube());
    ASSERT_EQ(b.count, 12);
    EXPECT_EQ(b.set->vertexCount, 8);
    for (int i = 0; i < b.count; ++i) {
        EXPECT_EQ(b.tris[i].facing, 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(across(b.tris[i], k), i) << "triangle " << i << " edge " << k;
    }
    expectSymmetric(b);
    // Every array is renumbered alike: vertex v keeps the data of the first
    // old vertex it stands for.
    const eGeoSet& s = *b.set;
    ASSERT_EQ(s.positions[0]->count, 8);
    ASSERT_EQ(s.normals[0]->count, 8);
    ASSERT_EQ(s.texCoords[0]->count, 8);
    ASSERT_EQ(s.colors->count, 8);
    for (int v = 0; v < 8; ++v) {
        // makeSet wrote each vertex's number into its texture coordinate, so the old number can be
        // read back after the renumbering and used to check the other arrays.
        const int old = int(s.texCoords[0]->data[v].x);
        EXPECT_EQ(s.normals[0]->data[v].x, float(old));
        EXPECT_EQ(s.colors->data[v].r, old);
        // A fresh cube supplies the old positions, because the set that was built no longer has
        // its 24 vertices.
        const eRef<eGeoSet> original = cube();
        EXPECT_EQ(s.positions[0]->data[v].x, original->positions[0]->data[old].x);
        EXPECT_EQ(s.positions[0]->data[v].z, original->positions[0]->data[old].z);
    }
    for (int i = 0; i < 36; ++i)
        EXPECT_LT(s.indices->data[i], 8);
}

TEST(ShadowVolumeData, TheGeoSetsOwnArraysAreNotWrittenInPlace)
{
    eRef<eGeoSet> set = cube();
    // These references keep the arrays alive after the set has moved on to new ones. Another
    // holder of the same arrays must find the indices unchanged and all 24 positions still there.
    eRef<eGeoArray<unsigned short>> sharedIndices = set->indices;
    eRef<e3fXArray> sharedPositions = set->positions[0];
    const UShorts before(sharedIndices->data, sharedIndices->data + sharedIndices->count);
    build(set);
    EXPECT_EQ(UShorts(sharedIndices->data, sharedIndices->data + sharedIndices->count), before);
    EXPECT_EQ(sharedPositions->count, 24);
}

// Two triangles over the edge (0,0,0)-(0,1,0); the second's copy of the edge
// is moved by (dx, 0, dz), exact on those axes where the edge sits at 0.
TEST(ShadowVolumeData, WeldsWithinAThousandthOnEachAxis)
{
    // The limit is inclusive and applies to each axis separately: (-0.001, 0.001) merges although
    // the distance is about 0.0014, while (0.001, 0.0011) fails on z alone.
    struct Case {
        float dx, dz;
        bool merged;
    } cases[] = {
        {0.0f, 0.0f, true},     {0.001f, 0.0f, true},  {0.0011f, 0.0f, false}, {-0.001f, 0.001f, true},
        {0.0f, -0.0011f, false}, {0.001f, 0.0011f, false},
    };
    for (const Case& c : cases) {
        const ePoint3 d(c.dx, 0.0f, c.dz);
        Built b = build(makeSet({{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, ePoint3(0, 1, 0) + d, ePoint3(0, 0, 0) + d, {1, 0, 0}},
                                {0, 1, 2, 3, 4, 5}));
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dz);
        // Only the two ends of the common edge can merge, which takes 6 vertices to 4. Vertices 2
        // and 5 lie on opposite sides of it.
        EXPECT_EQ(b.set->vertexCount, c.merged ? 4 : 6);
        // Edge 0 is the common one in both triangles, walked 0 to 1 in the first and 3 to 4, the
        // reverse, in the second. Unmerged, each triangle names itself.
        EXPECT_EQ(b.tris[0].across0, c.merged ? 1 : 0);
        EXPECT_EQ(b.tris[1].across0, c.merged ? 0 : 1);
    }
}

// The same two triangles, skinned: the shared edge's second copy differs
// from the first only in its skinning.
TEST(ShadowVolumeData, SkinnedVerticesWeldOnlyWithTheSameSkinning)
{
    // Every vertex starts from this skinning; each case changes one part of it, or nothing.
    const ePhyVertex base{{1, 2, 255}, 0, {0.5f, 0.5f, 0.0f}};
    struct Case {
        const char* what;
        ePhyVertex other;
        bool merged;
    } cases[] = {
        {"same", base, true},
        {"weights within 0.001", {{1, 2, 255}, 0, {0.5009f, 0.4991f, 0.0f}}, true},
        {"other weights", {{1, 2, 255}, 0, {0.7f, 0.3f, 0.0f}}, false},
        {"other bone", {{1, 3, 255}, 0, {0.5f, 0.5f, 0.0f}}, false},
        {"other fourth byte", {{1, 2, 255}, 7, {0.5f, 0.5f, 0.0f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ePoint3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, -1, 0}};
        // The set's own positions are elsewhere: the skinning's source
        // positions are the ones compared.
        std::vector<ePoint3> drawn;
        // Ten units apart, the set's own positions could never weld, so a merge proves that
        // bindPositions was compared.
        for (int i = 0; i < 6; ++i)
            drawn.push_back(ePoint3(float(10 * i), 0, 0));
        eRef<eGeoSet> set = makeSet(drawn, {0, 1, 2, 3, 4, 5});
        eRef<ePhyTriMesh> skin = new ePhyTriMesh;
        skin->bindPositions = new e3fXArray(6);
        skin->bindNormals = new e3fXArray(6);
        skin->physiqueVertices = new eGeoArray<ePhyVertex>(6);
        for (int i = 0; i < 6; ++i) {
            skin->bindPositions->data[i] = points[i];
            skin->bindNormals->data[i] = ePoint3(float(i), 0, 0);
            // Vertices 3 and 4 are the second copies of 1 and 0; only they get the case's
            // skinning.
            skin->physiqueVertices->data[i] = i >= 3 && i <= 4 ? c.other : base;
        }
        set->setModifier(skin);
        Built b = build(set);
        const int n = c.merged ? 4 : 6;
        EXPECT_EQ(b.set->vertexCount, n);
        EXPECT_EQ(b.tris[0].across0, c.merged ? 1 : 0);
        // The skinning's arrays must shrink together with the set's, or a vertex would be moved by
        // another one's bones.
        ASSERT_EQ(skin->physiqueVertices->count, n);
        ASSERT_EQ(skin->bindPositions->count, n);
        ASSERT_EQ(skin->bindNormals->count, n);
        ASSERT_EQ(b.set->texCoords[0]->count, n);
        for (int v = 0; v < n; ++v) {
            // The old number from the texture coordinate must lead to the same source vertex in
            // the skinning's arrays.
            const int old = int(b.set->texCoords[0]->data[v].x);
            EXPECT_EQ(skin->bindNormals->data[v].x, float(old));
            EXPECT_EQ(skin->bindPositions->data[v].x, points[old].x);
        }
    }
}

// Positions and skinning would let vertices 3 and 4 merge with 1 and 0, and vertex 6 could be
// dropped. The chained modifier prevents both: all 7 vertices and the indices stay as they were.
TEST(ShadowVolumeData, ASkinningWithAChainedModifierIsLeftUnwelded)
{
    class Morph : public eModifier {
    public:
        void evalState(eGeoSet*) override {}
    };
    // Vertex 6 is used by no triangle.
    eRef<eGeoSet> set = makeSet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, -1, 0}, {5, 5, 5}},
                                {0, 1, 2, 3, 4, 5});
    eRef<ePhyTriMesh> skin = new ePhyTriMesh;
    skin->bindPositions = set->positions[0];
    skin->physiqueVertices = new eGeoArray<ePhyVertex>(7);
    for (int i = 0; i < 7; ++i)
        skin->physiqueVertices->data[i] = ePhyVertex{{0, 255, 255}, 0, {1, 0, 0}};
    // This link alone makes the difference; Morph itself does nothing.
    skin->next = new Morph;
    set->setModifier(skin);
    Built b = build(set);
    EXPECT_EQ(b.set->vertexCount, 7);
    EXPECT_EQ(skin->physiqueVertices->count, 7);
    EXPECT_EQ(UShorts(b.set->indices->data, b.set->indices->data + 6), (UShorts{0, 1, 2, 3, 4, 5}));
    // Only vertex numbers already shared find neighbours: none here.
    EXPECT_EQ(b.tris[0].across0, 0);
    EXPECT_EQ(b.tris[1].across0, 1);
}

TEST(ShadowVolumeData, UnusedVerticesAreDroppedWhenNothingMerges)
{
    Built b = build(makeSet({{9, 9, 9}, {0, 0, 0}, {8, 8, 8}, {1, 0, 0}, {0, 1, 0}}, {1, 3, 4}));
    EXPECT_EQ(b.set->vertexCount, 3);
    // Old vertices 1, 3 and 4 close up to 0, 1 and 2 in their old order, so the last texture
    // coordinate still reads 4.
    EXPECT_EQ(UShorts(b.set->indices->data, b.set->indices->data + 3), (UShorts{0, 1, 2}));
    EXPECT_EQ(b.set->positions[0]->data[0].x, 0.0f);
    EXPECT_EQ(b.set->texCoords[0]->data[2].x, 4.0f);
}

// A convex hexagon as one strip, the simple shadow's polygon: four
// triangles, the six outline edges open, the three inner diagonals shared.
TEST(ShadowVolumeData, FlatPolygonStripHasItsOutlineOpen)
{
    std::vector<ePoint3> ring;
    // The angle step is a sixth of a turn, so ring neighbours differ by one, modulo 6.
    for (int i = 0; i < 6; ++i)
        ring.push_back(ePoint3(std::cos(1.0471976f * float(i)), std::sin(1.0471976f * float(i)), 0.0f));
    // The strip zigzags across the ring: triangles 0-5-1, 5-1-4, 1-4-2 and 4-2-3 before winding,
    // with diagonals 5-1, 1-4 and 4-2 inside.
    Built b = build(makeSet(ring, {0, 5, 1, 4, 2, 3}, true));
    ASSERT_EQ(b.count, 4);
    int open = 0, shared = 0;
    for (int i = 0; i < b.count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int from = corner(b.tris[i], k), to = corner(b.tris[i], (k + 1) % 3);
            // Either direction counts as outline, and the modulo covers the edge between 5 and 0.
            // This needs the ring's numbers to survive the build, as nothing here merges or drops
            // out.
            const bool outline = (from + 1) % 6 == to || (to + 1) % 6 == from;
            const bool isOpen = across(b.tris[i], k) == i;
            EXPECT_EQ(isOpen, outline) << "triangle " << i << " edge " << from << "-" << to;
            (isOpen ? open : shared) += 1;
        }
    }
    EXPECT_EQ(open, 6);
    // Four triangles have 12 edge sides: 6 on the outline, and each of the 3 diagonals seen from
    // both sides.
    EXPECT_EQ(shared, 6);
    expectSymmetric(b);
}

// A zigzag strip of s triangles on s + 2 vertices, then d separate
// triangles: qwc = (s + d) + 2 (s + 2 + 3 d) + 2.
eRef<eGeoSet> complexMesh(int s, int d)
{
    std::vector<ePoint3> points;
    UShorts idx;
    // Points alternate between y = 0 and y = 1 and step in x every second one, so no two coincide
    // and the vertex count stays predictable.
    for (int i = 0; i < s + 2; ++i)
        points.push_back(ePoint3(float(i / 2), float(i % 2), 0.0f));
    for (int t = 0; t < s; ++t) {
        const unsigned short a = static_cast<unsigned short>(t);
        // Strip winding: every other triangle turned round.
        if (t % 2 == 0)
            idx.insert(idx.end(), {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2)});
        else
            idx.insert(idx.end(), {static_cast<unsigned short>(a + 1), a, static_cast<unsigned short>(a + 2)});
    }
    for (int t = 0; t < d; ++t) {
        const unsigned short a = static_cast<unsigned short>(points.size());
        // Height 5 and a spacing of 10 keep these triangles from welding to the strip or to each
        // other, so each adds its full 3 vertices.
        for (int k = 0; k < 3; ++k)
            points.push_back(ePoint3(float(100 + 10 * t + k), float(k == 2), 5.0f));
        idx.insert(idx.end(), {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2)});
    }
    return makeSet(points, idx);
}

TEST(ShadowVolumeData, ComplexityOf650IsAccepted)
{
    // 212 triangles and 212 + 6 = 218 vertices: 212 + 436 + 2 = 650, exactly the limit.
    Built b = build(complexMesh(210, 2));
    EXPECT_EQ(b.count + 2 * b.set->vertexCount + 2, 650);
    // The zigzag's inner edges are shared.
    EXPECT_EQ(b.tris[0].across1, 1);
    // Triangle 0 is 0-1-2 and triangle 1, turned round, is 2-1-3: edge 1 of the first and edge 0
    // of the second are the same edge in opposite directions.
    EXPECT_EQ(b.tris[1].across0, 0);
}

using ShadowVolumeDataDeathTest = testing::Test;

TEST(ShadowVolumeDataDeathTest, FatalTexts)
{
    // 215 strip triangles on 217 vertices give 215 + 434 + 2 = 651, one over. The unindexed 649
    // reach 651 from the triangle count plus 2 alone, and get that message rather than the one
    // about indexing, so the count is checked first.
    struct Case {
        const char* what;
        std::function<eRef<eGeoSet>()> make;
        const char* message;
    } cases[] = {
        {"651", [] { return complexMesh(215, 0); }, "qwc = 651 \\(max 650\\), reduce shadow complexity\\."},
        {"not indexed", [] { return makeSet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}); },
         "Only indexed meshes are supported\\."},
        // 649 unindexed triangles: refused on their count, before any welding.
        {"too many triangles",
         [] { return makeSet(std::vector<ePoint3>(3 * 649, ePoint3(0, 0, 0)), {}); },
         "qwc = 651 \\(max 650\\), reduce shadow complexity\\."},
        {"index past the vertices", [] { return makeSet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}); },
         "index 2 names vertex 3 of 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each mesh is made inside the death statement, so both the making and the fatal exit
        // happen in the child process and the loop goes on. The message is a regular expression,
        // hence the escaped brackets and full stops.
        EXPECT_EXIT(build(c.make()), ExitedWithCode(1), c.message);
    }
}

} // namespace
