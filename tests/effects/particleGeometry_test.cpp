// The particle geometry: its arrays and total count, the quad corners, and
// what one draw sends to the graphics processor (one quad list per 16,383
// quads, clamped byte colours, the near fade, the shared-scene placement,
// lighting switched off and back); a copy is empty.
#include "effects/particleGeometry.h"

#include "core/Cloner.h"
#include "render/backendFixture.h"
#include "scene/XRef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes one position call the way the log spells it, so that whole entries can be compared as
// text. %g drops trailing zeros: pos(0, 2, 4) gives "GXPosition3f32(0, 2, 4)".
std::string pos(float x, float y, float z)
{
    char b[96];
    std::snprintf(b, sizeof b, "GXPosition3f32(%g, %g, %g)", x, y, z);
    return b;
}

std::string colour(int r, int g, int b, int a)
{
    return "GXColor4u8(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
           std::to_string(a) + ")";
}

// gtest builds a new fixture for each test, so geo is newly made each time and no test sees
// counts, flags or a material left by another.
class ParticleSetGeometry : public BackendTest {
protected:
    eRef<eParticleGeometry> geo = new eParticleGeometry;

    // One particle at centre c with half-width size, colour rgba, unrotated.
    void place(int i, ePoint3 c, float size, ePoint4 rgba)
    {
        // The fourth component of a position carries the half-width, so size 2 makes a quad 4
        // units wide. setTotalCount must have run first, because entry i has to exist already.
        geo->positions[i] = ePoint4(c.x, c.y, c.z, size);
        geo->colors[i] = rgba;
    }
    std::vector<std::string> draw(std::initializer_list<const char*> prefixes)
    {
        // calls() hands over the log and empties it. Calling it here throws away what the test's
        // setup sent, so the result holds calls made by innerDraw alone.
        calls();
        geo->innerDraw(dc.get());
        return calls(prefixes);
    }
};

// The rows run in order on one geometry, so each starts from the active count the row before it
// left. Shrinking to 3 cuts the 4 active particles to 3, growing to 6 leaves them at 3, and 0
// drops them all.
TEST_F(ParticleSetGeometry, TotalCountResetsEveryEntryAndBoundsTheActiveOnes)
{
    geo->setTotalCount(4);
    geo->activeCount = 4;
    // Nines planted in all three arrays show that the entries are rewritten even by the first row,
    // which keeps the size at 4.
    geo->colors[2] = ePoint4(9, 9, 9, 9);
    geo->rotations[3] = ePoint4(9, 9, 9, 9);
    geo->positions[1] = ePoint4(9, 9, 9, 9);

    const struct {
        int n, active;
    } rows[] = {{4, 4}, {3, 3}, {6, 3}, {0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        geo->setTotalCount(row.n);
        EXPECT_EQ(geo->activeCount, row.active);
        EXPECT_EQ(geo->getTotalCount(), row.n);
        EXPECT_EQ(geo->colors.count, row.n);
        EXPECT_EQ(geo->rotations.count, row.n);
        for (int i = 0; i < row.n; ++i) {
            EXPECT_EQ(geo->colors[i].z, 1.0f);
            EXPECT_EQ(geo->colors[i].w, 1.0f);
            EXPECT_EQ(geo->colors[i].x, 0.0f);
            EXPECT_EQ(geo->rotations[i].z, 0.0f);
            EXPECT_EQ(geo->rotations[i].w, 1.0f);
            EXPECT_EQ(geo->positions[i].x, 0.0f);
            EXPECT_EQ(geo->positions[i].w, 0.0f);
        }
    }
    // A total of 0 gives up the array's storage as well as its count.
    EXPECT_EQ(geo->positions.data, nullptr);
}

TEST(ParticleSetQuad, CornersGoRoundTheCentreInTheCameraPlane)
{
    // Right is read from elements 0 to 2 of the matrix and up from 4 to 6. With half-width 2 the
    // first unrotated corner is centre - 2R + 2U = (8, 20, 32).
    eMatrix4 m = {};
    m.m[0] = 1.0f; // R = x
    m.m[6] = 1.0f; // U = z
    const ePoint3 c(10.0f, 20.0f, 30.0f);
    const struct {
        float s, c;
        ePoint3 corners[4];
    } rows[] = {
        // Unrotated: top-left, bottom-left, bottom-right, top-right.
        {0.0f, 1.0f, {{8, 20, 32}, {8, 20, 28}, {12, 20, 28}, {12, 20, 32}}},
        // A quarter turn moves each corner one place on.
        {1.0f, 0.0f, {{8, 20, 28}, {12, 20, 28}, {12, 20, 32}, {8, 20, 32}}},
    };
    for (const auto& row : rows) {
        ePoint3 out[4];
        // The sine is passed before the cosine. With sine 1 and cosine 0, corner k lands on
        // unrotated corner k + 1, so the quad turns while its winding order stays the same.
        gcrb4(out, 2.0f, row.s, row.c, c, m);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(out[k].x, row.corners[k].x) << row.s << " corner " << k;
            EXPECT_FLOAT_EQ(out[k].y, row.corners[k].y) << row.s << " corner " << k;
            EXPECT_FLOAT_EQ(out[k].z, row.corners[k].z) << row.s << " corner " << k;
        }
    }
}

// Three particles exist but none is active, so not even an empty GXBegin and GXEnd pair may be
// sent.
TEST_F(ParticleSetGeometry, NothingActiveSendsNothing)
{
    geo->setTotalCount(3);
    geo->activeCount = 0;
    EXPECT_TRUE(draw({}).empty());
    EXPECT_EQ(dc->frameStats[STAT_OPAQUE_TRIS] + dc->frameStats[STAT_BLENDED_TRIS], 0);
}

// Colours are clamped, scaled by 255 and cut to whole bytes: 0.5 gives 127.5 and so 127, -1 gives
// 0, 2 and 8 give 255, and 0.25 gives 63.75 and so 63.
TEST_F(ParticleSetGeometry, OneQuadListOfClampedColoursFacingTheCamera)
{
    geo->setTotalCount(3);
    // The active count, not the total, sets the length of the list: 2 particles of 4 corners give
    // the 8 vertices in GXBegin.
    geo->activeCount = 2;
    place(0, ePoint3(1, 2, 3), 1.0f, ePoint4(0.5f, -1.0f, 2.0f, 8.0f));
    place(1, ePoint3(0, 50, 0), 2.0f, ePoint4(1, 1, 1, 0.25f));
    place(2, ePoint3(7, 7, 7), 1.0f, ePoint4(1, 1, 1, 1)); // not active

    const std::vector<std::string> log = draw({"GXBegin", "GXEnd", "GXPosition", "GXColor4u8", "GXTexCoord"});
    // The observer looks along +y with z up: R = x, U = z. Texture corners
    // (0,0) (0,1) (1,1) (1,0).
    const std::vector<std::string> want = {
        "GXBegin(128, 0, 8)",
        pos(0, 2, 4), colour(127, 0, 255, 255), "GXTexCoord2f32(0, 0)",
        pos(0, 2, 2), colour(127, 0, 255, 255), "GXTexCoord2f32(0, 1)",
        pos(2, 2, 2), colour(127, 0, 255, 255), "GXTexCoord2f32(1, 1)",
        pos(2, 2, 4), colour(127, 0, 255, 255), "GXTexCoord2f32(1, 0)",
        pos(-2, 50, 2), colour(255, 255, 255, 63), "GXTexCoord2f32(0, 0)",
        pos(-2, 50, -2), colour(255, 255, 255, 63), "GXTexCoord2f32(0, 1)",
        pos(2, 50, -2), colour(255, 255, 255, 63), "GXTexCoord2f32(1, 1)",
        pos(2, 50, 2), colour(255, 255, 255, 63), "GXTexCoord2f32(1, 0)",
        "GXEnd()",
    };
    EXPECT_EQ(log, want);
    // No material: opaque triangles, two a particle.
    EXPECT_EQ(dc->frameStats[STAT_OPAQUE_TRIS], 4);
    EXPECT_EQ(dc->frameStats[STAT_BLENDED_TRIS], 0);
    EXPECT_FALSE(_pva) << "per-vertex alpha is switched off after the list";
}

TEST_F(ParticleSetGeometry, BlendedMaterialCountsBlendedTriangles)
{
    // The blend mode sits one bit up in the material flags, hence the doubling.
    geo->setMaterial(makeMaterial(2 * eMaterial::TM_ADDITIVE, {}));
    geo->setTotalCount(5);
    geo->activeCount = 5;
    draw({});
    EXPECT_EQ(dc->frameStats[STAT_BLENDED_TRIS], 10);
    EXPECT_EQ(dc->frameStats[STAT_OPAQUE_TRIS], 0);
}

// An alpha of 0.8 is 204 as a byte when nothing fades. At depth 550 half of it is left, 102. At
// 400 and behind the observer it is 0 and the corners fall together, yet four vertices are still
// sent, so the count given to GXBegin stays right. Without the flag even depth 100 keeps the full
// alpha.
TEST_F(ParticleSetGeometry, NearFadeThinsAndThenCollapsesCloseParticles)
{
    const struct {
        bool flag;
        float depth;
        int alpha;
        bool collapsed;
    } rows[] = {
        {true, 800.0f, 204, false}, {true, 550.0f, 102, false}, {true, 400.0f, 0, true},
        {true, -100.0f, 0, true},   {false, 100.0f, 204, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.depth);
        geo->flags = row.flag ? geo->flags | NODE_PARTICLE_NEAR_FADE : geo->flags & ~NODE_PARTICLE_NEAR_FADE;
        geo->setTotalCount(1);
        geo->activeCount = 1;
        // The observer looks along +y from the origin: depth is y.
        place(0, ePoint3(0, row.depth, 0), 4.0f, ePoint4(1, 1, 1, 0.8f));
        const std::vector<std::string> log = draw({"GXPosition", "GXColor4u8"});
        // Positions and colours alternate, so even entries are corners and odd ones colours. The
        // size must hold before the entries are indexed.
        ASSERT_EQ(log.size(), 8u);
        EXPECT_EQ(log[1], colour(255, 255, 255, row.alpha));
        EXPECT_EQ(log[0] == log[2] && log[0] == log[4] && log[0] == log[6], row.collapsed);
    }
}

// The instance matrix scales by 3 and then moves by 100 along x: the centre goes from 1 to 1 * 3 +
// 100 = 103 and the half-width from 1 to 3, so x runs from 100 to 106.
TEST_F(ParticleSetGeometry, SharedSceneInstancePlacesAndScalesTheParticles)
{
    eMatrix4 world = {};
    world.m[0] = world.m[5] = world.m[10] = 3.0f;
    world.m[15] = 1.0f;
    world.m[12] = 100.0f; // translation x
    geo->setTotalCount(1);
    geo->activeCount = 1;
    place(0, ePoint3(1, 0, 0), 1.0f, ePoint4(1, 1, 1, 1));
    _currentWorldMatrix = &world;
    const std::vector<std::string> log = draw({"GXPosition"});
    // The global points at a local matrix, so it is cleared before the first assertion that could
    // leave the test early.
    _currentWorldMatrix = nullptr;
    ASSERT_EQ(log.size(), 4u);
    // Centre (103, 0, 0), half-width 3.
    const float want[2][3] = {{100.0f, 0.0f, 3.0f}, {106.0f, 0.0f, -3.0f}};
    // Corners 0 and 2 lie diagonally opposite each other, so these two fix the whole quad.
    for (int k = 0; k < 2; ++k) {
        float p[3];
        ASSERT_EQ(std::sscanf(log[2 * k].c_str(), "GXPosition3f32(%f, %f, %f)", &p[0], &p[1], &p[2]), 3);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(p[j], want[k][j], 1e-5f) << log[2 * k];
    }
}

TEST_F(ParticleSetGeometry, LightingOfChannelZeroIsOffWhileParticlesDraw)
{
    // What the channel controls send for no light and for lights 0 and 2.
    calls();
    // Recording both sequences first lets the test compare against what the helper really sends.
    // Mask 5 has bits 0 and 2 set.
    setColor0ChannelCtrl(0);
    const std::vector<std::string> unlit = calls();
    setColor0ChannelCtrl(5);
    const std::vector<std::string> lit = calls();

    geo->setTotalCount(1);
    geo->activeCount = 1;
    _LightMask = 5;
    const std::vector<std::string> log = draw({"GXSetChanCtrl", "GXBegin"});
    _LightMask = 0;
    // The order matters: the unlit controls come before the list and the lit ones after it, so
    // whatever is drawn next finds its lighting as it was.
    std::vector<std::string> want = unlit;
    want.push_back("GXBegin(128, 0, 4)");
    want.insert(want.end(), lit.begin(), lit.end());
    EXPECT_EQ(log, want);

    // Without lights the channels are left alone.
    EXPECT_EQ(draw({"GXSetChanCtrl"}), std::vector<std::string>{});
}

TEST_F(ParticleSetGeometry, LongListsAreSentInBatchesOfAtMost16383Quads)
{
    // Each quad takes 4 vertices and GXBegin takes a 16-bit count. 16383 quads make 65532
    // vertices, while one more would make 65536 and wrap to 0. The 2 quads left over go out as a
    // second list of 8.
    const int n = kParticleQuadsPerBatch + 2;
    geo->setTotalCount(n);
    geo->activeCount = n;
    // Just the command log matters here, so the host's rasterizing is off for this large draw and
    // switched on again straight after it.
    GXHostSetRasterize(false);
    const std::vector<std::string> log = draw({"GXBegin", "GXEnd"});
    GXHostSetRasterize(true);
    const std::vector<std::string> want = {"GXBegin(128, 0, 65532)", "GXEnd()", "GXBegin(128, 0, 8)", "GXEnd()"};
    EXPECT_EQ(log, want);
}

TEST_F(ParticleSetGeometry, CopyIsEmptyAndSharesTheMaterial)
{
    eRef<eMaterial> m = makeMaterial(0, {});
    geo->setMaterial(m);
    geo->setTotalCount(4);
    geo->activeCount = 4;
    // Even in CopyAll mode the material is shared by pointer, while the particle arrays start
    // again from nothing. Drawing such a copy must therefore send no calls.
    eCloner cloner(eCloner::CopyAll);
    eRef<eParticleGeometry> copy = static_cast<eParticleGeometry*>(cloner.cloneObject(geo));
    EXPECT_EQ(copy->getType(), &eParticleGeometry::_TypeInfo);
    EXPECT_EQ(static_cast<eMaterial*>(copy->material), static_cast<eMaterial*>(m));
    EXPECT_EQ(copy->activeCount, 0);
    EXPECT_EQ(copy->getTotalCount(), 0);
    calls();
    copy->innerDraw(dc.get());
    EXPECT_TRUE(calls().empty());
}

} // namespace
