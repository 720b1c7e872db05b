// Drawing geometry sets on the graphics stand-in: the vertex description and
// its index width, the arrays bound (missing or short ones replaced by the
// positions without reading past them), environment-mapped texture
// coordinates and their restore, and the modifier flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "backendFixture.h"
#include "render/GeoSet.h"
#include "render/gcn/endc.h"

namespace {

// n vertices in a zigzag inside the 16 x 16 frame, a triangle list over them.
eRef<eGeoSet> makeSet(int n, unsigned kinds = eGeoSet::POSITIONS, int texSets = 1)
{
    eRef<eGeoSet> s = new eGeoSet;
    s->numTexCoordArrays = texSets;
    s->beginEdit(kinds);
    s->setVertexCount(n);
    for (int i = 0; i < n; ++i) {
        s->positions[0]->data[i] = ePoint3(-0.5f + 0.1f * (float)(i % 10), i & 1 ? 0.5f : -0.5f, -5.0f);
        if (s->normals[0])
            s->normals[0]->data[i] = ePoint3(0, 0, 1);
        if (s->colors)
            s->colors->data[i] = {255, 128, 0, 255};
        for (int t = 0; t < texSets; ++t)
            if (s->texCoords[t])
                s->texCoords[t]->data[i] = ePoint2(0.5f, 0.5f);
    }
    s->setTriangleCount(n / 3);
    for (int i = 0; i < 3 * (n / 3); ++i)
        s->indices->data[i] = (unsigned short)i;
    s->endEdit();
    return s;
}

class GeoSetDraw : public BackendTest {
protected:
    const GXState& gx() { return GXHostSnapshot(); }
    const void* base(GXAttr a) { return gx().arrayBase[a]; }
    int stride(GXAttr a) { return gx().arrayStride[a]; }
};

TEST_F(GeoSetDraw, DescriptionOrderAndIndexWidth)
{
    const struct {
        int vertices;
        unsigned flags;
        std::vector<std::string> description;
    } cases[] = {
        {255, 0, {"GXClearVtxDesc()", "GXSetVtxDesc(9, 2)", "GXSetVtxDesc(11, 2)", "GXSetVtxDesc(13, 2)",
                  "GXSetVtxDesc(10, 2)"}},
        {256, 0, {"GXClearVtxDesc()", "GXSetVtxDesc(9, 3)", "GXSetVtxDesc(11, 3)", "GXSetVtxDesc(13, 3)",
                  "GXSetVtxDesc(10, 3)"}},
        {3, 0x2000, {"GXClearVtxDesc()", "GXSetVtxDesc(9, 2)", "GXSetVtxDesc(11, 2)", "GXSetVtxDesc(12, 2)",
                     "GXSetVtxDesc(13, 2)", "GXSetVtxDesc(10, 2)"}},
    };
    for (const auto& c : cases) {
        eRef<eGeoSet> s = makeSet(c.vertices);
        s->flags |= c.flags;
        s->compileDList(nullptr);
        calls();
        s->draw(dc.get(), 0);
        EXPECT_EQ(calls({"GXClearVtxDesc", "GXSetVtxDesc"}), c.description) << c.vertices;
        GXHostRecord(true);
        s->draw(dc.get(), 0);
        const auto played = calls({"GXCallDisplayList", "GXBeginDisplayList"});
        ASSERT_EQ(played.size(), 1u);
        EXPECT_TRUE(played[0].starts_with("GXCallDisplayList")) << played[0];
    }
}

TEST_F(GeoSetDraw, NothingWithoutVerticesOrWithShortPositions)
{
    eRef<eGeoSet> none = new eGeoSet;
    none->draw(dc.get(), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{});
    eRef<eGeoSet> shortOne = makeSet(6);
    shortOne->positions[0]->resize(5);
    drawGeoSet(dc.get(), shortOne, 0);
    EXPECT_EQ(calls(), std::vector<std::string>{});
}

// A list is made on the first draw, kept, and made again when the vertex
// count changed; one that would index past the vertices is refused.
TEST_F(GeoSetDraw, ListsCompiledOnDemandAndRemadeForANewVertexCount)
{
    eRef<eGeoSet> s = makeSet(6);
    drawGeoSet(dc.get(), s, 0);
    const int first = s->displayList;
    EXPECT_NE(first, 0);
    drawGeoSet(dc.get(), s, 0);
    EXPECT_EQ(s->displayList, first);
    EXPECT_EQ(calls({"GXCallDisplayList"}).size(), 2u);
    s->setVertexCount(3);
    testing::internal::CaptureStdout();
    drawGeoSet(dc.get(), s, 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not below the vertex count 3"), std::string::npos);
    EXPECT_EQ(s->displayList, 0);
    EXPECT_EQ(calls({"GXCallDisplayList"}).size(), 0u);
    EXPECT_EQ(endc_findTriSet(first), nullptr);
}

TEST_F(GeoSetDraw, ArraysBoundAndStandIns)
{
    using K = eGeoSet;
    eRef<eGeoSet> bare = makeSet(6);
    bare->flags |= K::COLOR_CLIP;
    drawGeoSet(dc.get(), bare, 0);
    const auto* pos = reinterpret_cast<const unsigned char*>(bare->positions[0]->data);
    EXPECT_EQ(base(GX_VA_POS), pos);
    EXPECT_EQ(stride(GX_VA_POS), 12);
    EXPECT_EQ(base(GX_VA_NRM), pos);
    EXPECT_EQ(stride(GX_VA_NRM), 12);
    EXPECT_EQ(base(GX_VA_CLR0), pos);
    EXPECT_EQ(stride(GX_VA_CLR0), 4);
    EXPECT_EQ(base(GX_VA_CLR1), pos + 2);
    // Positions are 12 bytes apart: a stride of 16 would read past the last.
    EXPECT_EQ(base(GX_VA_TEX0), pos);
    EXPECT_EQ(stride(GX_VA_TEX0), 12);

    eRef<eGeoSet> full = makeSet(6, K::POSITIONS | K::NORMALS | K::COLORS | K::TEXCOORDS, 2);
    full->flags |= K::COLOR_CLIP;
    drawGeoSet(dc.get(), full, 1);
    EXPECT_EQ(base(GX_VA_NRM), full->normals[0]->data);
    EXPECT_EQ(base(GX_VA_CLR0), full->colors->data);
    EXPECT_EQ(base(GX_VA_TEX0), full->texCoords[1]->data);
    EXPECT_EQ(stride(GX_VA_TEX0), 8);
    // The second colour reads 2 bytes past the last colour: from a padded copy.
    ASSERT_EQ(full->colorClipCopy.size(), 7u);
    EXPECT_EQ(base(GX_VA_CLR1), reinterpret_cast<const unsigned char*>(full->colorClipCopy.data()) + 2);
    full->colors->resize(7);
    drawGeoSet(dc.get(), full, 1);
    EXPECT_EQ(base(GX_VA_CLR1), reinterpret_cast<const unsigned char*>(full->colors->data) + 2);

    // Arrays shorter than the vertex count are not read; a pass without its
    // own coordinate set takes the positions.
    full->normals[0]->resize(5);
    drawGeoSet(dc.get(), full, 2);
    EXPECT_EQ(base(GX_VA_NRM), full->positions[0]->data);
    EXPECT_EQ(base(GX_VA_TEX0), full->positions[0]->data);
}

TEST_F(GeoSetDraw, EnvironmentMappingFromNormalsAndItsRestore)
{
    // A view turned a quarter about z and scaled by 2: the scale is divided out.
    eMatrix4 m;
    const float rows[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    std::copy(rows, rows + 16, m.m);
    dc->matrixStack.load(m, 2.0f);
    eRef<eGeoSet> s = makeSet(3, eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::TEXCOORDS);
    s->texGenModes[0] = 1;
    s->compileDList(nullptr);
    const auto texCalls = {"GXSetTexCoordGen2", "GXLoadTexMtxImm", "GXCallDisplayList"};
    calls();
    drawGeoSet(dc.get(), s, 0);
    std::vector<std::string> got = calls(texCalls);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "GXSetTexCoordGen2(0, 0, 1, 30, 0, 125)");
    EXPECT_EQ(got[1], "GXLoadTexMtxImm(0, -0.49, 0, 0.5, 0.49, 0, 0, 0.5, 0, 0, 0, 1, 30, 0)");
    EXPECT_TRUE(got[2].starts_with("GXCallDisplayList"));
    EXPECT_EQ(got[3], "GXSetTexCoordGen2(0, 1, 4, 30, 0, 125)");
    EXPECT_EQ(got[4], "GXLoadTexMtxImm(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 1)");

    // A bound texture transform applies on top, and is what is restored.
    dc->texTransform = new eTexTransform;
    PSMTXIdentity(__LastTexTransform);
    __LastTexTransform[0][0] = 2.0f;
    drawGeoSet(dc.get(), s, 0);
    got = calls(texCalls);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1], "GXLoadTexMtxImm(0, -0.98, 0, 1, 0.49, 0, 0, 0.5, 0, 0, 0, 1, 30, 0)");
    EXPECT_EQ(got[4], "GXLoadTexMtxImm(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 1)");

    // Pass 1 has no generation: its coordinates are the stored ones.
    drawGeoSet(dc.get(), s, 1);
    EXPECT_EQ(calls({"GXSetTexCoordGen2", "GXLoadTexMtxImm"}), std::vector<std::string>{});
}

TEST_F(GeoSetDraw, UpdateGeometryRunsOnlyAModifier)
{
    struct Count : eModifier {
        int runs = 0;
        void evalState(eGeoSet*) override { ++runs; }
    };
    eRef<eGeoSet> s = makeSet(3);
    s->updateGeometry(dc.get());
    Count* mod = new Count;
    s->setModifier(mod);
    s->updateGeometry(dc.get());
    EXPECT_EQ(mod->runs, 1);
}

// Drawn through the software pipeline, the second colour channel included.
TEST_F(GeoSetDraw, AFullSetIsRasterised)
{
    GXHostSetRasterize(true);
    gxt::orthoPixels(16, 16);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
    eRef<eGeoSet> s = makeSet(300, eGeoSet::POSITIONS | eGeoSet::COLORS);
    for (int i = 0; i < 300; ++i)
        s->positions[0]->data[i] = ePoint3(2.0f + (float)(i % 12), i & 1 ? 14.0f : 2.0f, -0.5f);
    s->flags |= eGeoSet::COLOR_CLIP;
    u64 before, after, px;
    GXHostRasterCounts(before, px);
    drawGeoSet(dc.get(), s, 0);
    GXHostRasterCounts(after, px);
    EXPECT_EQ(after - before, 100u);
}

} // namespace
