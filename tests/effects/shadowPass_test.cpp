// The shadow pass through the software graphics processor: volumes counted in
// the frame buffer's 6-bit alpha (a volume in front of a surface leaves it
// lit, overlapping volumes darken once), the opening and closing nodes with
// their pairing fatals and the darkening only after a volume; the mesh
// volume's silhouette, caps, open edges by facing, its frustum clipping and
// the open-edge view in batches a primitive can hold.
#include "effects/shadows.h"

#include "render/backendFixture.h"
#include "render/TriMesh.h"
#include "render/gcn/gl.h"
#include "shadowMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using shadowmeshes::UShorts;
using testing::ExitedWithCode;

constexpr u32 W = 160, H = 120;
constexpr GXColor kFloor = {200, 160, 120, 255};

class ShadowPass : public BackendTest {
protected:
    eRef<eShadowCtrl> opening = new eShadowCtrl(true);
    eRef<eShadowCtrl> closing = new eShadowCtrl(false);

    void SetUp() override
    {
        BackendTest::SetUp();
        GXHostRecord(false);
        GXSetViewport(0, 0, float(W), float(H), 0, 1);
        GXSetScissor(0, 0, W, H);
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        // What every frame starts with.
        GXSetAlphaUpdate(GX_TRUE);
        gxt::clear({0, 0, 0, 127});
        GXSetAlphaUpdate(GX_FALSE);
        eDrawContext::_Current = dc.get();
        observer->setRange(10.0f, 10000.0f);
        observer->local.position = ePoint3(0.0f, -100.0f, 150.0f);
        observer->setDir(ePoint3(0.0f, 100.0f, -150.0f));
        observer->apply();
        eShadowCtrl::_WasBegin = false;
        eSimpleShadow::_ShadowCount = 0;
    }
    void TearDown() override
    {
        eDrawContext::_Current = nullptr;
        esetKeyToggleCount('Q', 0);
        BackendTest::TearDown();
    }

    // The receiving surface: a flat square at height z, drawn as the scene
    // is, colour only.
    void drawFloor(float z)
    {
        // The helper's state over the observer's projection and view.
        gxt::flatColour(W, H);
        GXSetProjection(_Projection, GX_PERSPECTIVE);
        applyModelviewTop(dc.get());
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        GXSetColorUpdate(GX_TRUE);
        GXSetAlphaUpdate(GX_FALSE);
        gxt::describePosColor();
        const float s = 30000.0f;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        gxt::vtx(-s, -s, z, kFloor);
        gxt::vtx(s, -s, z, kFloor);
        gxt::vtx(s, s, z, kFloor);
        gxt::vtx(-s, s, z, kFloor);
        GXEnd();
    }

    void pass(std::initializer_list<eSimpleShadow*> volumes, bool close = true)
    {
        opening->innerDraw(dc.get());
        for (eSimpleShadow* v : volumes) {
            applyModelviewTop(dc.get());
            v->innerDraw(dc.get());
        }
        if (close)
            closing->innerDraw(dc.get());
    }

    static GXColor at(u32 x, u32 y) { return GXHostPeekEfb(x, y); }
    // The middle of the frame looks at the world origin; the corner at the
    // floor far from it.
    static GXColor middle() { return at(W / 2, H / 2); }
    static GXColor corner() { return at(8, 8); }
};

// A colour as the 6-bit frame buffer keeps it.
GXColor stored(GXColor c)
{
    auto q = [](u8 v) { return u8((v & 0xfc) | v >> 6); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

bool sameColour(GXColor a, GXColor b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// About halved: within 40 % to 60 % of the lit colour on every channel.
bool darkened(GXColor shade, GXColor lit)
{
    auto half = [](int s, int l) { return s * 10 >= l * 4 && s * 10 <= l * 6; };
    return half(shade.r, lit.r) && half(shade.g, lit.g) && half(shade.b, lit.b);
}

TEST_F(ShadowPass, TheFixedConeDarkensTheFloorItCrossesAndNothingElse)
{
    drawFloor(0.0f);
    const GXColor lit = corner();
    const u8 clearAlpha = lit.a;
    eRef<eSimpleShadow> cone = new eSimpleShadow;
    pass({cone}, false);
    EXPECT_GE(middle().a, 128) << "inside the volume the count reaches the top bit";
    EXPECT_EQ(corner().a, clearAlpha);
    closing->innerDraw(dc.get());
    EXPECT_TRUE(darkened(middle(), lit)) << int(middle().r) << " " << int(lit.r);
    EXPECT_TRUE(sameColour(corner(), lit));
}

TEST_F(ShadowPass, AVolumeInFrontOfTheSurfaceLeavesItLit)
{
    // The cone ends at -2500: a floor below it sees both its faces pass.
    drawFloor(-3000.0f);
    const GXColor lit = middle();
    eRef<eSimpleShadow> cone = new eSimpleShadow;
    pass({cone}, false);
    EXPECT_EQ(middle().a, corner().a);
    closing->innerDraw(dc.get());
    EXPECT_TRUE(sameColour(middle(), lit));
}

TEST_F(ShadowPass, TwoOverlappingVolumesDarkenOnce)
{
    drawFloor(0.0f);
    eRef<eSimpleShadow> cone = new eSimpleShadow;
    pass({cone});
    const GXColor once = middle();

    SetUp();
    drawFloor(0.0f);
    pass({cone, cone}, false);
    const GXColor twiceCount = middle();
    closing->innerDraw(dc.get());
    EXPECT_TRUE(sameColour(middle(), once));

    SetUp();
    drawFloor(0.0f);
    pass({cone}, false);
    // Two steps of 4 above the clear value against one.
    EXPECT_EQ(twiceCount.a, middle().a + 4);
}

TEST_F(ShadowPass, WithoutAVolumeTheCloseDrawsNothing)
{
    GXHostRecord(true);
    calls();
    pass({});
    EXPECT_TRUE(calls({"GXBegin"}).empty());

    eRef<eSimpleShadow> cone = new eSimpleShadow;
    pass({cone}, false);
    calls();
    closing->innerDraw(dc.get());
    // The AND strip, then the darkening strip.
    EXPECT_EQ(calls({"GXBegin"}), (std::vector<std::string>{"GXBegin(152, 0, 4)", "GXBegin(152, 0, 4)"}));
    // The count was read: the next empty pass draws nothing again.
    pass({});
    EXPECT_TRUE(calls({"GXBegin"}).empty());
    EXPECT_EQ(dc->cullMode, 1);
}

TEST_F(ShadowPass, TheCloseLeavesColourWritesOnAndAlphaWritesOff)
{
    for (bool withVolume : {false, true}) {
        SCOPED_TRACE(withVolume);
        eRef<eSimpleShadow> cone = new eSimpleShadow;
        if (withVolume)
            pass({cone});
        else
            pass({});
        drawFloor(0.0f);
        // The scene drawn after the pass writes colour and keeps the alpha.
        EXPECT_TRUE(sameColour(corner(), stored(kFloor)));
    }
}

using ShadowPassDeathTest = ShadowPass;

TEST_F(ShadowPassDeathTest, OpeningAndClosingComeInPairs)
{
    EXPECT_EXIT(closing->innerDraw(dc.get()), ExitedWithCode(1), "no beginShadowPass\\.");
    EXPECT_EXIT(
        {
            opening->innerDraw(dc.get());
            opening->innerDraw(dc.get());
        },
        ExitedWithCode(1), "no endShadowPass\\.");
}

TEST(ShadowClasses, RegisteredUnderTheirIdsAndParents)
{
    struct Row {
        unsigned id;
        const char* name;
        const eTypeInfo* parent;
    } rows[] = {
        {0x38ad0303, "eShadowCtrl", &eNode::_TypeInfo},
        {0x38ad0301, "eSimpleShadow", &eNode::_TypeInfo},
        {0x38ad0302, "eShadowVolume", &eSimpleShadow::_TypeInfo},
    };
    for (const Row& r : rows) {
        const eTypeInfo* t = eTypeInfo::getTypeInfoByUID(r.id);
        ASSERT_TRUE(t) << r.name;
        EXPECT_STREQ(t->getName(), r.name);
        EXPECT_EQ(t->parent, r.parent);
    }
    eRef<eSimpleShadow> simple = dynamic_cast<eSimpleShadow*>(eSimpleShadow::_TypeInfo.newObject());
    ASSERT_TRUE(simple);
    EXPECT_STREQ(*simple->getName(), "SimpleShadow");
    EXPECT_TRUE(simple->flags & NODE_PASS1);
    eRef<eShadowCtrl> ctrl = dynamic_cast<eShadowCtrl*>(eShadowCtrl::_TypeInfo.newObject());
    ASSERT_TRUE(ctrl);
    EXPECT_FALSE(ctrl->material);
    EXPECT_TRUE(eShadowCtrl(true).material);
    ctrl->recomputeSphBound();
    EXPECT_EQ(ctrl->sphBound.radius, 1000000.0f);
    eRef<eShadowVolume> empty = dynamic_cast<eShadowVolume*>(eShadowVolume::_TypeInfo.newObject());
    ASSERT_TRUE(empty);
    empty->recomputeSphBound();
    EXPECT_EQ(empty->sphBound.radius, 1000000000.0f);
}

// ---- volumes of meshes

// A mesh of this set under a transform at p, and its volume.
struct Caster {
    eRef<eTransform> place = new eTransform;
    eRef<eTriMesh> mesh = new eTriMesh;
    eRef<eShadowVolume> volume;
    Caster(eGeoSet* set, const ePoint3& p)
    {
        place->setWorld(eSRP(eQuat(0, 0, 0, 1), p, 1.0f));
        mesh->setGeoSet(set);
        mesh->setParentTransform(place);
        volume = new eShadowVolume(mesh);
    }
};

int count(const std::vector<std::string>& log, const std::string& call)
{
    return int(std::count(log.begin(), log.end(), call));
}

const char* const kTri = "GXBegin(152, 0, 3)";
const char* const kQuad = "GXBegin(152, 0, 4)";

TEST_F(ShadowPass, ACubeLitFromAboveExtrudesTheOutlineOfItsTop)
{
    drawFloor(0.0f);
    const GXColor lit = corner();
    Caster c(shadowmeshes::cube(20.0f), ePoint3(0.0f, 0.0f, 60.0f));
    EXPECT_EQ(std::string(*c.volume->getName()), "ShadowVolume");
    EXPECT_TRUE(c.volume->flags & NODE_PASS1);
    opening->innerDraw(dc.get());
    GXHostRecord(true);
    calls();
    c.volume->innerDraw(dc.get());
    const std::vector<std::string> drawn = calls({"GXBegin"});
    EXPECT_EQ(_EdgeCount, 4);
    // Twice: the top's two near caps and two far caps, four sides.
    EXPECT_EQ(count(drawn, kTri), 2 * 4);
    EXPECT_EQ(count(drawn, kQuad), 2 * 4);
    EXPECT_EQ(drawn.size(), 16u);
    closing->innerDraw(dc.get());
    EXPECT_TRUE(darkened(middle(), lit));
    EXPECT_TRUE(sameColour(corner(), lit));
    std::vector<u8> rgb(W * H * 3);
    GXHostReadEfb(0, 0, W, H, rgb.data());
    gxt::expectGolden("cube_shadow", rgb, W, H, "shadow");
}

// The cone goes through the immediate layer, which leaves its own vertex
// format: a mesh volume after it in the same pass still counts one step.
TEST_F(ShadowPass, AMeshVolumeAfterAConeCountsItsStep)
{
    drawFloor(0.0f);
    eRef<eSimpleShadow> cone = new eSimpleShadow;
    pass({cone}, false);
    const u8 one = middle().a;
    closing->innerDraw(dc.get());

    SetUp();
    drawFloor(0.0f);
    Caster c(shadowmeshes::cube(20.0f), ePoint3(0.0f, 0.0f, 60.0f));
    pass({cone, c.volume}, false);
    EXPECT_EQ(middle().a, one + 4);
    closing->innerDraw(dc.get());
}

// One triangle above the floor: its three edges are open.
TEST_F(ShadowPass, OpenEdgesGiveSidesOnlyWhenTheirTriangleFacesTheLight)
{
    struct Case {
        const char* what;
        ePoint3 at;
        UShorts corners;
        int sides, caps;
    } cases[] = {
        {"facing up", {0, 0, 50}, {0, 1, 2}, 3, 2},
        {"facing down", {0, 0, 50}, {0, 2, 1}, 0, 0},
        // Straight below it the ray never enters the view.
        {"outside the view", {20000, 0, 50}, {0, 1, 2}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Caster c(shadowmeshes::makeSet({{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}}, k.corners), k.at);
        opening->innerDraw(dc.get());
        GXHostRecord(true);
        calls();
        c.volume->innerDraw(dc.get());
        const std::vector<std::string> drawn = calls({"GXBegin"});
        closing->innerDraw(dc.get());
        EXPECT_EQ(_EdgeCount, k.sides);
        EXPECT_EQ(count(drawn, kQuad), 2 * k.sides);
        EXPECT_EQ(count(drawn, kTri), 2 * k.caps);
    }
}

TEST_F(ShadowPass, ExtrusionIsClippedToTheViewFrustum)
{
    eShadowVolume v;
    v.frustum = observer->planes;
    const float farZ = -10000.0f;
    // A point on plane k: its distance is 0.
    auto distance = [&](int k, const ePoint3& p) {
        const ePoint4& pl = observer->planes[k];
        return pl.x * p.x + pl.y * p.y + pl.z * p.z + pl.w;
    };
    struct Case {
        const char* what;
        ePoint3 vertex, light;
        bool hits;
        int enters; // the plane the near point lies on; -1 the vertex itself
    } cases[] = {
        {"inside, leaving through the far plane", {0, 0, -100}, {0, 0, 1000}, true, -1},
        {"before the near plane, entering it", {0, 0, -5}, {0, 0, 5}, true, 4},
        {"left of the view, entering its side", {-1000, 0, -200}, {-2000, 0, 800}, true, 2},
        {"before the near plane, going away", {0, 0, -5}, {0, 0, -10}, false, -1},
        {"beyond the far plane", {0, 0, -20000}, {0, 0, 0}, false, -1},
        {"right of the view, going away", {5000, 0, -100}, {4000, 0, -100}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ePoint3 nearP, farP;
        const bool hit = v.clipEdge(nearP, farP, c.vertex, c.light);
        EXPECT_EQ(hit, c.hits);
        if (!hit)
            continue;
        EXPECT_NEAR(farP.z, farZ, 0.1f) << "the far point lies on the far plane";
        if (c.enters < 0) {
            EXPECT_EQ(nearP.x, c.vertex.x);
            EXPECT_EQ(nearP.z, c.vertex.z);
        } else {
            EXPECT_NEAR(distance(c.enters, nearP), 0.0f, 1e-3f);
            for (int k = 0; k < 6; ++k)
                EXPECT_GE(distance(k, nearP), -1e-3f) << "plane " << k;
        }
    }
}

// The open-edge view of a mesh of 50 separate triangles: 150 lines, more
// than one immediate primitive holds.
TEST_F(ShadowPass, OpenEdgeViewSplitsItsLinesIntoPrimitivesThatFit)
{
    std::vector<ePoint3> points;
    UShorts idx;
    for (int t = 0; t < 50; ++t) {
        for (int k = 0; k < 3; ++k) {
            idx.push_back(static_cast<unsigned short>(points.size()));
            points.push_back(ePoint3(float(10 * t + 3 * k), float(k == 2 ? 5 : 0), 0.0f));
        }
    }
    Caster c(shadowmeshes::makeSet(points, idx), ePoint3(0, 0, 50));
    esetKeyToggleCount('Q', 2);
    opening->innerDraw(dc.get());
    GXHostRecord(true);
    calls();
    c.volume->drawShadowVolume(dc.get());
    int lines = 0;
    for (const std::string& call : calls({"GXBegin"})) {
        unsigned type = 0, fmt = 0, n = 0;
        ASSERT_EQ(std::sscanf(call.c_str(), "GXBegin(%u, %u, %u)", &type, &fmt, &n), 3) << call;
        EXPECT_EQ(type, unsigned(GX_LINES));
        EXPECT_LE(n, kGLMaxVerts);
        EXPECT_EQ(n % 2, 0u);
        lines += int(n) / 2;
    }
    EXPECT_EQ(lines, 150);
    closing->innerDraw(dc.get());
}

} // namespace
