// Display lists of geometry sets: index width and repeats, handles, the
// statistics, lists beyond the usual 128 KB scratch block, sets refused, and
// meshes drawn through the graphics stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gx/gx_record.h"
#include "gx_util.h"
#include "os/os.h"
#include "render/GeoSet.h"
#include "render/gcn/endc.h"
#include "render/gcn/gl.h"

namespace {

using UShorts = std::vector<unsigned short>;

// No value means the set has no such array at all, which decides its kind in primType; an empty
// list would give an array of length 0 instead.
eGeoArray<unsigned short>* ushorts(const std::optional<UShorts>& v)
{
    if (!v)
        return nullptr;
    auto* a = new eGeoArray<unsigned short>((int)v->size());
    std::copy(v->begin(), v->end(), a->data);
    return a;
}

UShorts iota(int n)
{
    UShorts v((size_t)n);
    for (int i = 0; i < n; ++i)
        v[(size_t)i] = (unsigned short)i;
    return v;
}

// A set with its vertex arrays: positions, and colours with two spare bytes
// at the end for the second colour channel, which reads them 2 bytes later.
struct Mesh {
    eRef<eGeoSet> set;
    // bindArrays hands GX bare pointers into these vectors, so the mesh must outlive the drawing
    // and the vectors must not grow in between.
    std::vector<f32> pos;
    std::vector<u8> rgba;
};

// Vertices in a zigzag (any three consecutive ones make a triangle) of one colour.
Mesh zigzag(int vertices, std::optional<UShorts> strips, std::optional<UShorts> indices, unsigned flags = 0,
            GXColor c = {255, 255, 255, 255})
{
    Mesh m;
    m.set = new eGeoSet;
    m.set->vertexCount = vertices;
    m.set->flags = flags;
    m.set->stripLengths = ushorts(strips);
    m.set->indices = ushorts(indices);
    // The refusal tests pass a count of -1, which goes into the set unchanged but adds no vertices
    // here.
    for (int v = 0; v < std::max(vertices, 0); ++v) {
        m.pos.insert(m.pos.end(), {4.0f + 4.0f * (float)(v / 2), v & 1 ? 20.0f : 4.0f, -0.5f});
        m.rgba.insert(m.rgba.end(), {c.r, c.g, c.b, c.a});
    }
    m.rgba.resize(m.rgba.size() + 2);
    return m;
}

// cols x rows cells of 2 x 2 pixels from (4, 4), two triangles each: one
// indexed strip a row, or an indexed triangle list.
Mesh grid(int cols, int rows, bool strips)
{
    const int w = cols + 1;
    UShorts lens, idx;
    for (int r = 0; r < rows; ++r) {
        if (strips) {
            // The lower vertex comes first, then the upper, for each of the w columns: 100 cells
            // give 202 indices and 200 triangles.
            for (int c = 0; c <= cols; ++c)
                idx.insert(idx.end(), {(unsigned short)((r + 1) * w + c), (unsigned short)(r * w + c)});
            lens.push_back((unsigned short)(2 * w));
            continue;
        }
        for (int c = 0; c < cols; ++c) {
            // a and b are the cell's upper corners, d and e the ones below them; the two triangles
            // share the edge from b to d.
            const unsigned short a = (unsigned short)(r * w + c), b = a + 1, d = (unsigned short)(a + w), e = d + 1;
            idx.insert(idx.end(), {a, d, b, b, d, e});
        }
    }
    // zigzag only builds the set here; the real count is set next, 101 * 101 = 10201 for a 100 x
    // 100 grid, which still fits 16-bit indices.
    Mesh m = zigzag(0, strips ? std::optional(lens) : std::nullopt, idx);
    m.set->vertexCount = w * (rows + 1);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < w; ++c) {
            m.pos.insert(m.pos.end(), {4.0f + 2.0f * (float)c, 4.0f + 2.0f * (float)r, -0.5f});
            m.rgba.insert(m.rgba.end(), {(u8)(c * 5), (u8)(r * 5), 128, 255});
        }
    m.rgba.resize(m.rgba.size() + 2);
    return m;
}

// The vertex description and arrays mesh drawing gives a set: every attribute
// indexed by the vertex's one index.
void bindArrays(const Mesh& m)
{
    // A display list stores bare indices without their width, so this limit of 255 must be the one
    // used when compiling, or the list is read wrongly.
    const GXAttrType t = m.set->vertexCount > 255 ? GX_INDEX16 : GX_INDEX8;
    // Clearing first drops a GX_VA_CLR1 left by an earlier set with flag 0x2000; a leftover
    // attribute would shift the indices that follow it.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, t);
    GXSetVtxDesc(GX_VA_NRM, t);
    GXSetVtxDesc(GX_VA_CLR0, t);
    if (m.set->flags & 0x2000)
        GXSetVtxDesc(GX_VA_CLR1, t);
    GXSetVtxDesc(GX_VA_TEX0, t);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetArray(GX_VA_POS, m.pos.data(), 12);
    GXSetArray(GX_VA_NRM, m.pos.data(), 12);
    GXSetArray(GX_VA_CLR0, m.rgba.data(), 4);
    GXSetArray(GX_VA_CLR1, m.rgba.data() + 2, 4);
    GXSetArray(GX_VA_TEX0, m.pos.data(), 12);
}

u64 trianglesDrawn()
{
    u64 t, px;
    GXHostRasterCounts(t, px);
    return t;
}

// Gives 0 for a handle without a list, so a failed compile shows as a wrong size and not as a null
// access.
unsigned listSize(int handle)
{
    const eNNativeTriSet* dl = endc_findTriSet(handle);
    return dl ? dl->size : 0;
}

// The walk that sends every set that is not indexed strips.
TEST(GeoSet, TheTriangleWalkKeepsEachStripsWinding)
{
    struct Collect : eTriAction {
        std::vector<std::vector<int>> tris;
        void process(eGeoSet*, int a, int b, int c) override { tris.push_back({a, b, c}); }
    };
    // primType is 1 for a triangle list and 2 for strips, plus 16 when there are indices. In a
    // strip every second triangle has its first two vertices swapped: 1, 2, 3 comes out as 2, 1,
    // 3. Strips of 1 and 2 vertices give no triangle but use up their indices, so after 8, 7, 6
    // the walk skips 5, 4, 3 and goes on at 2.
    const struct {
        Mesh mesh;
        int primType;
        std::vector<std::vector<int>> tris;
    } cases[] = {
        {zigzag(5, UShorts{5}, std::nullopt), 2, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
        {zigzag(9, UShorts{3, 1, 2, 3}, UShorts{8, 7, 6, 5, 4, 3, 2, 1, 0}), 18, {{8, 7, 6}, {2, 1, 0}}},
        {zigzag(7, std::nullopt, std::nullopt), 1, {{0, 1, 2}, {3, 4, 5}}}, // a partial triple is not read
        {zigzag(4, std::nullopt, UShorts{3, 2, 1, 0, 1, 2, 3}), 17, {{3, 2, 1}, {0, 1, 2}}},
    };
    for (const auto& c : cases) {
        Collect walk;
        c.mesh.set->processTriAction(&walk);
        EXPECT_EQ(walk.tris, c.tris) << "kind " << c.primType;
        EXPECT_EQ(c.mesh.set->primType(), c.primType);
    }
}

TEST(DisplayList, IndicesAre8BitUpTo255VerticesAndRepeatedOncePerAttribute)
{
    // A vertex costs one index per attribute, and a strip has a 3-byte header; the total is
    // rounded up to a multiple of 32. With 8-bit indices: 30 * 4 + 3 = 123, so 128. With 16 bits
    // and the second colour: 30 * 5 * 2 + 3 = 303, so 320.
    const struct {
        int vertices;
        unsigned flags;
        std::vector<std::string> kick; // kickIndexedVertex(set, 7)
        unsigned bytes;                // a list of one 30-vertex strip
    } cases[] = {
        {255, 0, {"GXPosition1x8(7)", "GXNormal1x8(7)", "GXColor1x8(7)", "GXTexCoord1x8(7)"}, 128},
        {256, 0, {"GXPosition1x16(7)", "GXNormal1x16(7)", "GXColor1x16(7)", "GXTexCoord1x16(7)"}, 256},
        {255, 0x2000, {"GXPosition1x8(7)", "GXNormal1x8(7)", "GXColor1x8(7)", "GXColor1x8(7)", "GXTexCoord1x8(7)"},
         160},
        {256, 0x2000,
         {"GXPosition1x16(7)", "GXNormal1x16(7)", "GXColor1x16(7)", "GXColor1x16(7)", "GXTexCoord1x16(7)"}, 320},
    };
    for (const auto& c : cases) {
        Mesh m = zigzag(c.vertices, UShorts{30}, iota(30), c.flags);
        alignas(32) u8 list[64];
        GXBeginDisplayList(list, sizeof list); // the indices go into the list, not loose into the FIFO
        // Recording starts after the list is opened and stops before it is closed, so the log
        // holds the kick's calls alone.
        GXHostRecord(true);
        kickIndexedVertex(m.set, 7);
        GXHostRecord(false);
        GXEndDisplayList();
        EXPECT_EQ(GXHostCallLog(), c.kick) << c.vertices << " vertices, flags " << c.flags;

        const int h = endc_compileTriSet(m.set);
        EXPECT_EQ(listSize(h), c.bytes) << c.vertices << " vertices, flags " << c.flags;
        endc_deleteTriSet(h);
    }
}

TEST(DisplayList, HandlesAreTableEntriesAndStaleOnesAreIgnored)
{
    gxt::init(32, 32);
    Mesh m = zigzag(4, UShorts{4}, iota(4));
    // Counted after the mesh exists, so the differences below come from the lists alone: one block
    // stays for each, and no scratch memory is left behind.
    const u32 blocks = OSHostLiveBlocks();
    const int a = endc_compileTriSet(m.set), b = endc_compileTriSet(m.set);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(OSHostLiveBlocks(), blocks + 2);

    testing::internal::CaptureStdout();
    // 0 is what a refused compile returns, so drawing or deleting it is silent, unlike the other
    // handles without a list below.
    endc_deleteTriSet(0);
    endc_drawTriSet(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    endc_deleteTriSet(a);
    EXPECT_EQ(OSHostLiveBlocks(), blocks + 1);
    const int c = endc_compileTriSet(m.set); // may take a's place in the table
    // Even when the table place is reused the handle has to be a new number; otherwise the stale a
    // would draw or delete c's list.
    EXPECT_NE(c, a);
    GXHostRecord(true);
    for (int stale : {a, 12345, -1}) {
        testing::internal::CaptureStdout();
        endc_drawTriSet(stale);
        endc_deleteTriSet(stale);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("WARNING: endc_drawTriSet: no display list has handle " + std::to_string(stale)),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("WARNING: endc_deleteTriSet: no display list has handle " + std::to_string(stale)),
                  std::string::npos)
            << out;
    }
    GXHostRecord(false);
    EXPECT_TRUE(GXHostCallLog().empty()) << "a stale handle replays nothing";
    EXPECT_NE(endc_findTriSet(b), nullptr);
    EXPECT_NE(endc_findTriSet(c), nullptr);
    endc_deleteTriSet(b);
    endc_deleteTriSet(c);
    EXPECT_EQ(OSHostLiveBlocks(), blocks);
}

TEST(DisplayList, StatisticsCountListsTheirBytesAndTheHeapChange)
{
    // The counters are global and other tests compile lists too, so they start from 0 here.
    _DLTotalCount = _DLTotalSize1 = _DLTotalSize2 = 0;
    Mesh small = zigzag(255, UShorts{30}, iota(30)), wide = zigzag(256, UShorts{30}, iota(30));
    // Read after the meshes are built, so only the compiles can change it. _DLTotalSize2 is free
    // memory after minus before, hence -384 for 128 + 256 bytes kept.
    const long heapFree = OSCheckHeap(0);
    const int a = endc_compileTriSet(small.set), b = endc_compileTriSet(wide.set);
    EXPECT_EQ(_DLTotalCount, 2);
    EXPECT_EQ(_DLTotalSize1, 128 + 256);
    EXPECT_EQ(_DLTotalSize2, OSCheckHeap(0) - heapFree);
    EXPECT_EQ(_DLTotalSize2, -384) << "the stand-in's heap loses exactly the kept lists";
    for (int h : {a, b})
        EXPECT_EQ((uintptr_t)endc_findTriSet(h)->data % 32, 0u);

    testing::internal::CaptureStdout();
    endc_info();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "endc_info: _DLTotalCount = 2, _DLTotalSize1 = 384, _DLTotalSize2 = -384\n");
    endc_deleteTriSet(a);
    endc_deleteTriSet(b);
    EXPECT_EQ(_DLTotalCount, 2) << "deleting does not count back";
}

// Every kind of set, up to lists far beyond the 128 KB scratch block: the
// replayed list draws every triangle, and the same pixels as sending the
// triangles directly.
TEST(DisplayList, EveryKindReplaysAllItsTriangles)
{
    const u32 W = 240, H = 216;
    // The strip without indices is stored as separate triangles: 3 * 3 vertices * 4 attributes + 3
    // = 39 bytes, so 64, where a strip would fit in 32. The 100 strips take 100 * (202 * 8 + 3) =
    // 161900, so 161920. The 66000 indices of the last case exceed the 16-bit vertex count of one
    // draw command, so they need more than one.
    const struct {
        const char* name;
        Mesh mesh;
        u64 triangles;
        unsigned bytes;
    } cases[] = {
        {"triangle list", zigzag(6, std::nullopt, std::nullopt), 2, 32},
        {"strip, not indexed", zigzag(5, UShorts{5}, std::nullopt), 3, 64},
        {"indexed triangle list", zigzag(4, std::nullopt, UShorts{0, 1, 2, 2, 1, 3}), 2, 32},
        {"indexed strips", zigzag(9, UShorts{4, 5}, iota(9), 0x2000), 5, 64},
        {"20,000 triangles in strips", grid(100, 100, true), 20000, 161920},
        {"22,000 triangles in lists", grid(110, 100, false), 22000, 528032},
    };
    for (const auto& c : cases) {
        gxt::init(W, H);
        const int h = endc_compileTriSet(c.mesh.set);
        EXPECT_EQ(listSize(h), c.bytes) << c.name;
        // The list holds no vertex description or array addresses, so these have to be set before
        // it is replayed.
        bindArrays(c.mesh);
        const u64 before = trianglesDrawn();
        endc_drawTriSet(h);
        EXPECT_EQ(trianglesDrawn() - before, c.triangles) << c.name;
        // Saved before the clear, because the direct drawing uses the same frame buffer.
        const std::vector<u8> replayed = gxt::readEfb(W, H);

        gxt::clear({0, 0, 0, 255});
        bindArrays(c.mesh);
        endc_drawIndices(c.mesh.set);
        EXPECT_TRUE(replayed == gxt::readEfb(W, H)) << c.name << ": the pixels differ";
        endc_deleteTriSet(h);
    }
}

TEST(DisplayList, SetsThatWouldReadPastTheirArraysAreRefused)
{
    // The limit is 65536 because 16-bit indices reach 65535. The first warning names the position,
    // 2, and the value, 3: with 3 vertices the largest index allowed is 2.
    const struct {
        Mesh mesh;
        const char* warning;
    } cases[] = {
        {zigzag(3, std::nullopt, UShorts{0, 1, 3}), "index 2 is 3, not below the vertex count 3"},
        {zigzag(4, UShorts{3, 3}, iota(4)), "the strips take 6 vertices, the set has 4"},
        {zigzag(4, UShorts{5}, std::nullopt), "the strips take 5 vertices, the set has 4"},
        {zigzag(-1, std::nullopt, std::nullopt), "vertex count -1 outside 0 to 65536"},
        {zigzag(0x10001, std::nullopt, std::nullopt), "vertex count 65537 outside 0 to 65536"},
    };
    for (const auto& c : cases) {
        const u32 blocks = OSHostLiveBlocks();
        const int count = _DLTotalCount;
        testing::internal::CaptureStdout();
        EXPECT_EQ(endc_compileTriSet(c.mesh.set), 0) << c.warning;
        const std::string out = testing::internal::GetCapturedStdout();
        // Comparing the whole output also proves that one warning is printed and no more. A
        // refusal keeps no memory and is not counted.
        EXPECT_EQ(out, std::string("WARNING: endc_compileTriSet: ") + c.warning + "; no display list\n");
        EXPECT_EQ(OSHostLiveBlocks(), blocks);
        EXPECT_EQ(_DLTotalCount, count);
    }
}

// Something real on screen: a red square drawn in immediate mode beside a
// green one compiled into a display list.
TEST(Drawing, AnImmediateStripBesideADisplayListMesh)
{
    const u32 W = 64, H = 32;
    gxt::init(W, H);
    glBegin(GX_TRIANGLESTRIP);
    glColor3f(1.0f, 0.0f, 0.0f);
    // Strip order is upper left, lower left, upper right, lower right, so two triangles fill the
    // square.
    const float square[4][2] = {{4, 4}, {4, 28}, {28, 4}, {28, 28}};
    for (const auto& xy : square)
        glVertex3f(xy[0], xy[1], -0.5f);
    glEnd();

    Mesh m = zigzag(4, UShorts{4}, UShorts{0, 1, 2, 3}, 0, {0, 255, 0, 255});
    const float corners[4][2] = {{36, 4}, {36, 28}, {60, 4}, {60, 28}};
    for (int v = 0; v < 4; ++v) {
        m.pos[(size_t)v * 3] = corners[v][0];
        m.pos[(size_t)v * 3 + 1] = corners[v][1];
    }
    const int h = endc_compileTriSet(m.set);
    bindArrays(m);
    endc_drawTriSet(h);
    endc_deleteTriSet(h);

    const std::vector<u8> rgb = gxt::readEfb(W, H);
    int red = 0, green = 0, other = 0;
    for (size_t p = 0; p < rgb.size(); p += 3) {
        const int r = rgb[p], g = rgb[p + 1], b = rgb[p + 2];
        if (r == 255 && g == 0 && b == 0)
            ++red;
        else if (r == 0 && g == 255 && b == 0)
            ++green;
        else if (r || g || b)
            ++other;
    }
    // A square from 4 to 28 covers pixels 4 to 27, 24 a side. No other colour may appear, not even
    // blended along the edges.
    EXPECT_EQ(red, 24 * 24);
    EXPECT_EQ(green, 24 * 24);
    EXPECT_EQ(other, 0);
    const GXColor left = GXHostPeekEfb(16, 16), right = GXHostPeekEfb(48, 16), between = GXHostPeekEfb(32, 16);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(right.g, 255);
    EXPECT_EQ(between.r | between.g | between.b, 0);
}

} // namespace
