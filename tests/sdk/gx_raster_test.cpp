// The rasteriser's conventions: coverage, winding and culling, depth.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "gx/gx_record.h"
#include "gx_util.h"

namespace {

void tri(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, GXColor c, f32 z = -0.5f)
{
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    gxt::vtx(x0, y0, z, c);
    gxt::vtx(x1, y1, z, c);
    gxt::vtx(x2, y2, z, c);
    GXEnd();
}

} // namespace

TEST(GXRaster, AdjoiningTrianglesCoverEveryPixelOnce)
{
    // Additive blending shows a pixel drawn twice or not at all.
    gxt::init(32, 32);
    gxt::describePosColor();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    const GXColor c = {100, 100, 100, 255};
    // A fan of triangles around an off-grid centre, covering a 32 x 32 square.
    const f32 cx = 13.3f, cy = 17.7f;
    const f32 ring[][2] = {{0, 0}, {10.5f, 0}, {32, 0}, {32, 20.25f}, {32, 32}, {7.75f, 32}, {0, 32}, {0, 9.5f}};
    for (int i = 0; i < 8; ++i) {
        const f32* a = ring[i];
        const f32* b = ring[(i + 1) % 8];
        tri(cx, cy, a[0], a[1], b[0], b[1], c);
    }
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x)
            ASSERT_EQ(GXHostPeekEfb(x, y).r, 100) << x << "," << y;
}

TEST(GXRaster, PixelCentresDecideCoverage)
{
    gxt::init(16, 16);
    gxt::describePosColor();
    // A rectangle from 2 to 6 covers pixels 2..5: their centres 2.5..5.5 lie inside.
    tri(2, 2, 6, 2, 6, 6, {255, 0, 0, 255});
    tri(2, 2, 6, 6, 2, 6, {255, 0, 0, 255});
    for (u32 x = 0; x < 8; ++x)
        EXPECT_EQ(GXHostPeekEfb(x, 3).r, x >= 2 && x < 6 ? 255 : 0) << x;
    for (u32 y = 0; y < 8; ++y)
        EXPECT_EQ(GXHostPeekEfb(3, y).r, y >= 2 && y < 6 ? 255 : 0) << y;
}

// Small and awkward triangles against the rule itself, pixel by pixel: a
// pixel is drawn where its centre is inside every edge, or on an edge that is
// a top or a left one. Vertices on sixteenths of a pixel, which the
// orthographic pixel mapping carries to window space exactly.
TEST(GXRaster, CoverageIsEveryEdgeAtThePixelCentres)
{
    const u32 W = 64, H = 64;
    // Twice the signed area in sixteenths, and whether (px, py)'s centre is covered.
    auto covered = [](const s64* X, const s64* Y, u32 px, u32 py) {
        const s64 area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        if (area == 0)
            return false;
        const int order[3] = {0, area > 0 ? 1 : 2, area > 0 ? 2 : 1};
        for (int e = 0; e < 3; ++e) {
            const int i = order[e], j = order[(e + 1) % 3];
            const s64 a = Y[i] - Y[j], b = X[j] - X[i];
            const s64 edge = a * (16 * (s64)px + 8 - X[i]) + b * (16 * (s64)py + 8 - Y[i]);
            if (edge < 0 || (edge == 0 && !(a > 0 || (a == 0 && b > 0))))
                return false;
        }
        return true;
    };
    // Vertex places in sixteenths for each kind of triangle.
    enum Kind { SPECK, SMALL, CENTRES, SLIVER, ACROSS, KINDS };
    const char* const names[KINDS] = {"speck", "small", "through pixel centres", "sliver", "across the frame"};
    gxt::Random r{12345};
    for (int kind = 0; kind < KINDS; ++kind)
        for (int n = 0; n < 300; ++n) {
            s64 X[3], Y[3];
            const s64 cx = 16 * 8 + (s64)r.next(16 * 48), cy = 16 * 8 + (s64)r.next(16 * 48);
            for (int v = 0; v < 3; ++v) {
                switch (kind) {
                case SPECK:
                    X[v] = cx + r.next(24);
                    Y[v] = cy + r.next(24);
                    break;
                case SMALL:
                    X[v] = cx + (s64)r.next(160) - 80;
                    Y[v] = cy + (s64)r.next(160) - 80;
                    break;
                case CENTRES: // on pixel centres, so that edges run through others
                    X[v] = 16 * (cx / 16 + (s64)r.next(9)) - 64 + 8;
                    Y[v] = 16 * (cy / 16 + (s64)r.next(9)) - 64 + 8;
                    break;
                case SLIVER: // the third vertex a sixteenth or two off the line of the others
                    X[v] = v < 2 ? cx + (s64)r.next(256) - 128 : (X[0] + X[1]) / 2 + (s64)r.next(3) - 1;
                    Y[v] = v < 2 ? cy + (s64)r.next(256) - 128 : (Y[0] + Y[1]) / 2 + (s64)r.next(3) - 1;
                    break;
                default:
                    X[v] = (s64)r.next(16 * (W + 32)) - 16 * 16;
                    Y[v] = (s64)r.next(16 * (H + 32)) - 16 * 16;
                    break;
                }
            }
            // The portable walk, then the one built for wider vectors.
            for (const bool wide : {false, true}) {
                GXHostSetWideVectors(wide);
                gxt::init(W, H);
                gxt::describePosColor();
                gxt::orthoPixels(W, H);
                GXSetCullMode(GX_CULL_NONE);
                GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
                tri(X[0] / 16.0f, Y[0] / 16.0f, X[1] / 16.0f, Y[1] / 16.0f, X[2] / 16.0f, Y[2] / 16.0f,
                    {255, 255, 255, 255});
                GXDrawDone();
                for (u32 y = 0; y < H; ++y)
                    for (u32 x = 0; x < W; ++x)
                        ASSERT_EQ(GXHostPeekEfb(x, y).r == 255, covered(X, Y, x, y))
                            << names[kind] << " " << n << (wide ? " (wide)" : "") << ": pixel " << x << "," << y
                            << " of (" << X[0] << "," << Y[0] << ") (" << X[1] << "," << Y[1] << ") (" << X[2] << ","
                            << Y[2] << ") sixteenths";
            }
        }
    GXHostSetWideVectors(true);
}

// Models are wound counter-clockwise as seen with y up: the console calls those
// back faces, so the default cull mode (front) keeps them.
TEST(GXRaster, CullModesFollowTheConsolesWinding)
{
    struct Case {
        GXCullMode mode;
        bool ccwDrawn, cwDrawn;
    } cases[] = {
        {GX_CULL_NONE, true, true},
        {GX_CULL_FRONT, true, false},
        {GX_CULL_BACK, false, true},
        {GX_CULL_ALL, false, false},
    };
    for (const Case& c : cases) {
        gxt::init(16, 16);
        gxt::describePosColor();
        Mtx44 p;
        C_MTXPerspective(p, 90.0f, 1.0f, 1.0f, 100.0f);
        GXSetProjection(p, GX_PERSPECTIVE);
        GXSetCullMode(c.mode);
        // Eye space, y up: (-1,-1), (1,-1), (0,1) runs counter-clockwise, in the left half...
        const GXColor red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (auto v : {std::array<f32, 2>{-4, -2}, {-1, -2}, {-2.5f, 2}})
            gxt::vtx(v[0], v[1], -5, red);
        // ...and the same shape clockwise in the right half.
        for (auto v : {std::array<f32, 2>{1, -2}, {2.5f, 2}, {4, -2}})
            gxt::vtx(v[0], v[1], -5, green);
        GXEnd();
        EXPECT_EQ(GXHostPeekEfb(4, 9).r == 255, c.ccwDrawn) << "mode " << c.mode;
        EXPECT_EQ(GXHostPeekEfb(11, 9).g == 255, c.cwDrawn) << "mode " << c.mode;
    }
}

TEST(GXRaster, DepthTestKeepsTheNearerSurfaceAndClipsAtTheNearPlane)
{
    gxt::init(16, 16);
    gxt::describePosColor();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    tri(0, 0, 16, 0, 0, 16, {255, 0, 0, 255}, -0.25f);  // near
    tri(0, 0, 16, 0, 0, 16, {0, 255, 0, 255}, -0.75f);  // far, drawn after: hidden
    EXPECT_EQ(GXHostPeekEfb(2, 2).r, 255);
    EXPECT_EQ(GXHostPeekEfb(2, 2).g, 0);
    EXPECT_NEAR((double)GXHostPeekEfbZ(2, 2), 0.25 * 0xffffff, 2.0);
    // Equal depth passes LEQUAL: a second pass over the same triangle is drawn.
    tri(0, 0, 16, 0, 0, 16, {0, 0, 255, 255}, -0.25f);
    EXPECT_EQ(GXHostPeekEfb(2, 2).b, 255);
    // Beyond the far plane (z > 0 in this projection) nothing is drawn.
    tri(0, 0, 16, 0, 0, 16, {0, 255, 0, 255}, 0.5f);
    EXPECT_EQ(GXHostPeekEfb(2, 2).g, 0);

    // A perspective triangle crossing the near plane is clipped, not dropped.
    gxt::clear({0, 0, 0, 255});
    Mtx44 p;
    C_MTXPerspective(p, 90.0f, 1.0f, 1.0f, 100.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    GXSetCullMode(GX_CULL_NONE);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    gxt::vtx(-3, -3, -4, {255, 255, 255, 255});
    gxt::vtx(3, -3, -4, {255, 255, 255, 255});
    gxt::vtx(0, 3, 2, {255, 255, 255, 255}); // behind the eye
    GXEnd();
    EXPECT_EQ(GXHostPeekEfb(8, 12).r, 255);
    EXPECT_EQ(GXHostPeekEfb(0, 0).r, 0);
}

TEST(GXRaster, LinearFogFollowsEyeDepth)
{
    // Fog from 2 to 6 in eye depth: a surface at depth 4 is half fogged, one at 8 fully.
    for (f32 depth : {1.5f, 4.0f, 8.0f}) {
        gxt::init(8, 8);
        gxt::describePosColor();
        Mtx44 p;
        C_MTXPerspective(p, 90.0f, 1.0f, 1.0f, 100.0f);
        GXSetProjection(p, GX_PERSPECTIVE);
        GXSetFog(GX_FOG_PERSP_LIN, 2.0f, 6.0f, 1.0f, 100.0f, {0, 0, 200, 255});
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        gxt::vtx(-3 * depth, -3 * depth, -depth, {200, 0, 0, 255});
        gxt::vtx(3 * depth, -3 * depth, -depth, {200, 0, 0, 255});
        gxt::vtx(0, 3 * depth, -depth, {200, 0, 0, 255});
        GXEnd();
        f32 f = depth < 2 ? 0.0f : depth > 6 ? 1.0f : (depth - 2) / 4;
        GXColor got = GXHostPeekEfb(4, 4);
        EXPECT_NEAR(got.r, 200 * (1 - f), 2) << depth;
        EXPECT_NEAR(got.b, 200 * f, 2) << depth;
    }
}

// Triangles of one primitive that cover the same pixels are drawn in turn
// (small ones, that the pipeline could take in one go): the second blends
// with and is depth-tested against what the first wrote.
TEST(GXRaster, OverlappingTrianglesOfOnePrimitiveDrawInTurn)
{
    gxt::init(16, 16);
    gxt::describePosColor();
    auto twoTriangles = [](f32 z0, f32 z1, GXColor c0, GXColor c1) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (auto [z, c] : {std::pair{z0, c0}, std::pair{z1, c1}}) {
            gxt::vtx(0, 0, z, c);
            gxt::vtx(5, 0, z, c);
            gxt::vtx(0, 5, z, c);
        }
        GXEnd();
    };
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    auto expectInside = [](u8 want) {
        for (u32 y = 0; y < 5; ++y)
            for (u32 x = 0; x + y < 4; ++x)
                ASSERT_EQ(GXHostPeekEfb(x, y).r, want) << x << "," << y;
    };
    twoTriangles(-0.5f, -0.5f, {40, 40, 40, 255}, {60, 60, 60, 255});
    expectInside(100);
    gxt::clear({0, 0, 0, 255});
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
    twoTriangles(-0.25f, -0.75f, {40, 40, 40, 255}, {60, 60, 60, 255}); // the nearer first: the farther fails
    expectInside(40);
}

// Two rectangles of one primitive, the second reaching over the first's
// right end in each row, added together: where a row of them crosses a
// 64-pixel boundary of the buffer, or the 4096-pixel one where the
// pipeline's record of the pixels it holds starts over, the overlap is still
// drawn in turn.
TEST(GXRaster, OverlapAcrossBufferBoundariesDrawsInTurn)
{
    const u32 W = 272, H = 16;
    const u32 origins[][2] = {{0, 0}, {61, 3}, {253, 6}, {59, 9}};
    gxt::init(W, H);
    gxt::describePosColor();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    const GXColor a = {40, 40, 40, 255}, b = {60, 60, 60, 255};
    for (const auto& o : origins) {
        SCOPED_TRACE(testing::Message() << "at " << o[0] << "," << o[1]);
        gxt::clear({0, 0, 0, 255});
        const f32 x = (f32)o[0], y = (f32)o[1];
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 12);
        for (auto [x0, c] : {std::pair{x, a}, std::pair{x + 3, b}}) {
            gxt::vtx(x0, y, -0.5f, c);
            gxt::vtx(x0 + 5, y, -0.5f, c);
            gxt::vtx(x0 + 5, y + 3, -0.5f, c);
            gxt::vtx(x0, y, -0.5f, c);
            gxt::vtx(x0 + 5, y + 3, -0.5f, c);
            gxt::vtx(x0, y + 3, -0.5f, c);
        }
        GXEnd();
        for (u32 dy = 0; dy < 3; ++dy)
            for (u32 dx = 0; dx < 8; ++dx)
                ASSERT_EQ(GXHostPeekEfb(o[0] + dx, o[1] + dy).r, (dx < 5 ? 40 : 0) + (dx >= 3 ? 60 : 0))
                    << dx << "," << dy;
    }
}
