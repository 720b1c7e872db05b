// Meshes built in code: the plane's and the box's vertex tables, which
// arrays they carry, their trees, and that copies and saves are plain meshes.
#include "render/egeo.h"

#include "archiveBytes.h"
#include "core/Cloner.h"
#include "render/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>

namespace {

// Expected values for one vertex: its position and its coordinates in the first texture set.
// Normals, colours and further sets are compared separately in the tests.
struct Vertex {
    ePoint3 p;
    ePoint2 uv;
};

// Compares without tolerance, which works because the tables hold small whole numbers that floats
// represent exactly. The index v is not checked here, so callers assert vertexCount first.
void expectVertex(eGeoSet* set, int v, const Vertex& want, const std::string& what)
{
    const ePoint3& p = set->positions[0]->data[v];
    EXPECT_EQ(p.x, want.p.x) << what << " vertex " << v;
    EXPECT_EQ(p.y, want.p.y) << what << " vertex " << v;
    EXPECT_EQ(p.z, want.p.z) << what << " vertex " << v;
    EXPECT_EQ(set->texCoords[0]->data[v].x, want.uv.x) << what << " vertex " << v;
    EXPECT_EQ(set->texCoords[0]->data[v].y, want.uv.y) << what << " vertex " << v;
}

// Requires the identity index list 0..n-1. windingDirection reads positions directly, three per
// triangle, so its answers describe the drawn triangles only while this holds.
void expectIndicesInOrder(eGeoSet* set, int n)
{
    // A failed ASSERT returns from this helper alone, which protects the reads below; the calling
    // test carries on.
    ASSERT_TRUE(set->indices);
    ASSERT_EQ(set->indices->count, n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(set->indices->data[i], i);
}

// The direction the triangle's winding turns to (counter-clockwise seen
// from it), one unit per axis: what culling of back faces keeps.
ePoint3 windingDirection(eGeoSet* set, int t)
{
    const ePoint3* p = set->positions[0]->data + 3 * t;
    const ePoint3 u(p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z);
    const ePoint3 v(p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z);
    // Cross product of the two edges leaving the first corner. For the AXIS_Y plane with a = 320
    // and b = 224, u = (0, 0, -448) and v = (640, 0, -448), so n.y = -448 * 640 is negative and
    // the result is (0, -1, 0).
    const ePoint3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    // Drops the length so that triangles of different areas compare alike. An axis-aligned
    // triangle leaves one non-zero component; a degenerate one gives all zeros.
    auto sign = [](float f) { return f > 0 ? 1.0f : f < 0 ? -1.0f : 0.0f; };
    return ePoint3(sign(n.x), sign(n.y), sign(n.z));
}

// Checks containment, not equality: the tree's root bound may be larger than the box but must not
// cut into it.
void expectTreeAround(eGeoSet* set, const eBox3& box)
{
    ASSERT_TRUE(set->abTree);
    ASSERT_GT(set->abTree->count, 0);
    eBox3 root;
    set->getBound(root);
    // Indexing from the address of x reads y and z as the next two floats, so this relies on
    // ePoint3 keeping them adjacent and in that order.
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE((&root.min.x)[k], (&box.min.x)[k]);
        EXPECT_GE((&root.max.x)[k], (&box.max.x)[k]);
    }
}

TEST(ProcPlane, CornersByAxis)
{
    // Half extents: the plane spans -a to a and -b to b, 640 by 448. They differ so that swapping
    // them would show up as wrong corners.
    const float a = 320, b = 224;
    // C0, C2, C3, C3, C1, C0 with their texture coordinates.
    const ePoint2 uv[6] = {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Corners are listed around the rectangle. a runs along y for AXIS_X and along x otherwise; b
    // runs along y for AXIS_Z and along z otherwise.
    const struct {
        eAxisType axis;
        ePoint3 c0, c2, c3, c1, normal;
        // The plane y = 0 keeps the table's corner order, so it winds
        // against its normal.
        ePoint3 winding;
    } cases[] = {
        {AXIS_X, {0, -a, b}, {0, -a, -b}, {0, a, -b}, {0, a, b}, {1, 0, 0}, {1, 0, 0}},
        {AXIS_Y, {-a, 0, b}, {-a, 0, -b}, {a, 0, -b}, {a, 0, b}, {0, 1, 0}, {0, -1, 0}},
        {AXIS_Z, {-a, b, 0}, {-a, -b, 0}, {a, -b, 0}, {a, b, 0}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const std::string what = "axis " + std::to_string(int(c.axis));
        eRef<egeo::Plane> plane = new egeo::Plane("plane", nullptr, nullptr, a, b, false, 1, c.axis);
        eGeoSet* set = plane->geoSet;
        ASSERT_TRUE(set) << what;
        // Differs from the coloured plane's 0x1F below in bit 0x08 alone, and from the 0x15 of the
        // box, which has no normals, in bit 0x02 alone.
        EXPECT_EQ(set->flags, 0x17u) << what;
        ASSERT_EQ(set->vertexCount, 6);
        // Two triangles, C0 C2 C3 and C3 C1 C0, meet along the diagonal C0-C3. Its ends are stored
        // twice, giving 6 vertices for 4 corners.
        const ePoint3 corners[6] = {c.c0, c.c2, c.c3, c.c3, c.c1, c.c0};
        for (int v = 0; v < 6; ++v) {
            expectVertex(set, v, {corners[v], uv[v]}, what);
            const ePoint3& n = set->normals[0]->data[v];
            EXPECT_TRUE(n.x == c.normal.x && n.y == c.normal.y && n.z == c.normal.z) << what << " normal " << v;
        }
        for (int t = 0; t < 2; ++t) {
            const ePoint3 w = windingDirection(set, t);
            EXPECT_TRUE(w.x == c.winding.x && w.y == c.winding.y && w.z == c.winding.z) << what << " winding " << t;
        }
        EXPECT_EQ(set->computeNumTris(), 2);
        expectIndicesInOrder(set, 6);
        EXPECT_FALSE(set->colors) << what;
        // Grows a box from the first corner over all six. It is flat along the plane's axis:
        // AXIS_X gives (0, -320, -224) to (0, 320, 224).
        ePoint3 lo = c.c0, hi = c.c0;
        for (const ePoint3& p : corners)
            for (int k = 0; k < 3; ++k) {
                (&lo.x)[k] = std::min((&lo.x)[k], (&p.x)[k]);
                (&hi.x)[k] = std::max((&hi.x)[k], (&p.x)[k]);
            }
        expectTreeAround(set, eBox3(lo, hi));
    }
}

TEST(ProcPlane, ColoursAndTextureSets)
{
    eRef<egeo::Plane> plane = new egeo::Plane("plane", nullptr, nullptr, 1, 1, true, 2, AXIS_Z);
    eGeoSet* set = plane->geoSet;
    EXPECT_EQ(set->flags, 0x1Fu);
    ASSERT_TRUE(set->colors);
    // C0 red, C2 blue, C3 green, C3, C1 yellow, C0.
    const eRGBAColor want[6] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255},
                                {0, 255, 0, 255}, {255, 255, 0, 255}, {255, 0, 0, 255}};
    for (int v = 0; v < 6; ++v) {
        const eRGBAColor& c = set->colors->data[v];
        EXPECT_TRUE(c.r == want[v].r && c.g == want[v].g && c.b == want[v].b && c.a == want[v].a) << v;
    }
    EXPECT_EQ(set->numTexCoordArrays, 2);
    ASSERT_TRUE(set->texCoords[0] && set->texCoords[1]);
    // The sets must be separate arrays with equal contents, not one array referenced twice.
    EXPECT_NE(set->texCoords[0], set->texCoords[1]);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(set->texCoords[1]->data[v].x, set->texCoords[0]->data[v].x) << v;
        EXPECT_EQ(set->texCoords[1]->data[v].y, set->texCoords[0]->data[v].y) << v;
    }
    EXPECT_FALSE(set->texCoords[2]);

    // The smallest and largest accepted counts. All four slots are examined, so those past the
    // count must be null; the death test below covers 5.
    for (int n : {0, 4}) {
        eRef<egeo::Plane> p = new egeo::Plane("plane", nullptr, nullptr, 1, 1, false, n, AXIS_Y);
        EXPECT_EQ(p->geoSet->numTexCoordArrays, n);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(bool(p->geoSet->texCoords[k]), k < n) << n << " sets, set " << k;
    }
}

// EXPECT_EXIT runs the constructor in a child process and passes if that exits with code 1 and its
// error output matches the text. The axis is tried just outside both ends of its range.
TEST(ProcPlaneDeathTest, BadAxisOrTextureSets)
{
    EXPECT_EXIT(egeo::Plane("p", nullptr, nullptr, 1, 1, false, 1, eAxisType(3)), ::testing::ExitedWithCode(1),
                "axis 3");
    EXPECT_EXIT(egeo::Plane("p", nullptr, nullptr, 1, 1, false, 1, eAxisType(-1)), ::testing::ExitedWithCode(1),
                "axis -1");
    EXPECT_EXIT(egeo::Plane("p", nullptr, nullptr, 1, 1, false, 5, AXIS_Z), ::testing::ExitedWithCode(1),
                "5 texture coordinate sets");
}

TEST(ProcBox, TrianglesOnTheirFaces)
{
    // Three different side lengths, so that exchanged axes change the coordinates.
    const eBox3 box(ePoint3(0, 0, 0), ePoint3(1, 2, 3));
    eRef<egeo::Box> mesh = new egeo::Box("box", nullptr, nullptr, box);
    eGeoSet* set = mesh->geoSet;
    ASSERT_TRUE(set);
    EXPECT_EQ(set->flags, 0x15u);
    // 6 faces of 2 triangles with 3 vertices of their own: corners are repeated, since a corner's
    // texture coordinates vary from face to face.
    ASSERT_EQ(set->vertexCount, 36);
    EXPECT_EQ(set->computeNumTris(), 12);
    expectIndicesInOrder(set, 36);
    EXPECT_FALSE(set->normals[0]);
    EXPECT_FALSE(set->colors);

    // Corners P0..P7 and, per triangle, its corners, texture coordinates and face.
    const ePoint3 P[8] = {{0, 2, 0}, {1, 2, 0}, {0, 2, 3}, {1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {0, 0, 3}, {1, 0, 3}};
    const ePoint2 A = {0, 0}, B = {1, 0}, C = {1, 1}, D = {0, 1};
    const struct {
        // Indices into P, whose bits choose the coordinates: bit 0 set means x = 1, bit 1 set
        // means z = 3, bit 2 set means y = 0. Corner 6 is thus (0, 0, 3).
        int corners[3];
        ePoint2 uv[3];
        // The axis the face is perpendicular to (0 x, 1 y, 2 z); the next field is the face's
        // coordinate on it.
        int axis;
        float at;
    } tris[12] = {
        {{0, 2, 3}, {B, C, D}, 1, 2}, {{3, 1, 0}, {D, A, B}, 1, 2}, {{4, 5, 7}, {A, B, C}, 1, 0},
        {{7, 6, 4}, {C, D, A}, 1, 0}, {{0, 1, 5}, {A, B, C}, 2, 0}, {{5, 4, 0}, {C, D, A}, 2, 0},
        {{1, 3, 7}, {A, B, C}, 0, 1}, {{7, 5, 1}, {C, D, A}, 0, 1}, {{3, 2, 6}, {A, B, C}, 2, 3},
        {{6, 7, 3}, {C, D, A}, 2, 3}, {{2, 0, 4}, {A, B, C}, 0, 0}, {{4, 6, 2}, {C, D, A}, 0, 0},
    };
    for (int t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k) {
            const int v = 3 * t + k;
            expectVertex(set, v, {P[tris[t].corners[k]], tris[t].uv[k]}, "triangle " + std::to_string(t));
            // Tests the mesh against the face plane as well, which also catches a wrong corner in
            // the table above.
            EXPECT_EQ((&set->positions[0]->data[v].x)[tris[t].axis], tris[t].at) << "triangle " << t << " face";
        }
    // Every triangle winds towards the outside of the box.
    for (int t = 0; t < 12; ++t) {
        const ePoint3 w = windingDirection(set, t);
        // A face at the box's maximum must wind towards plus, otherwise towards minus. Triangle 2
        // lies at y = 0 while the maximum is 2, so it expects -1 on y.
        const float out = tris[t].at == (&box.max.x)[tris[t].axis] ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((&w.x)[k], k == tris[t].axis ? out : 0.0f) << "triangle " << t << " winding";
    }
    expectTreeAround(set, box);
}

TEST(ProcMeshes, CopiesAndSavesArePlainMeshes)
{
    eRef<eMaterial> material = new eMaterial;
    eRef<eTriMesh> meshes[] = {
        new egeo::Box("box", nullptr, material, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1))),
        new egeo::Plane("plane", nullptr, material, 2, 3, true, 1, AXIS_X),
    };
    for (eTriMesh* mesh : meshes) {
        const std::string what = *mesh->name;
        EXPECT_EQ(mesh->getType(), &eTriMesh::_TypeInfo) << what;
        eCloner cloner(eCloner::ShareData);
        eRef<eTriMesh> copy = dynamic_cast<eTriMesh*>(cloner.cloneObject(mesh));
        ASSERT_TRUE(copy) << what;
        EXPECT_EQ(copy->getType(), &eTriMesh::_TypeInfo) << what;
        // getType reports the engine's type record, which a derived object can share with its
        // base; typeid pins down the actual C++ class of the copy.
        EXPECT_EQ(typeid(*copy), typeid(eTriMesh)) << what;
        EXPECT_EQ(copy->geoSet, mesh->geoSet) << what;

        // The engine loads geometry sets but does not write them: the node is saved alone.
        eRef<eGeoSet> set = mesh->geoSet;
        // The local reference keeps the geometry alive while the node lets go of it, and allows it
        // to be put back after saving.
        mesh->geoSet = nullptr;
        const fixture::Bytes bytes = saveBytes(mesh);
        mesh->geoSet = set;
        // Box and plane must store the same value here, so the saved bytes do not tell them apart
        // and both load as a plain eTriMesh.
        EXPECT_EQ(fixture::get32(bytes, 16), 0x3005u) << what;
        eRef<eTriMesh> loaded = dynamic_cast<eTriMesh*>(loadBytes(bytes));
        ASSERT_TRUE(loaded) << what;
        EXPECT_EQ(typeid(*loaded), typeid(eTriMesh)) << what;
        EXPECT_EQ(*loaded->name, what);
    }
}

} // namespace
