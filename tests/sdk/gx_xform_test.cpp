// Lighting, texture coordinate generation, and the pixel-stage settings that
// change which pixels are written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gx_util.h"

namespace {

// A full-viewport quad at depth z with one normal and one texture coordinate per corner.
void litQuad(u32 w, u32 h, f32 z, const f32 n[3], const f32 (*st)[2])
{
    // Corners run around the rectangle, as GX_QUADS needs, in the pixel units of the viewport.
    const f32 c[4][2] = {{0, 0}, {(f32)w, 0}, {(f32)w, (f32)h}, {0, (f32)h}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        // The order position, normal, colour, texture coordinate is the order in which the vertex
        // stream is read, so it must not change, and each vertex has to send all four because
        // describeLit enables all four.
        GXPosition3f32(c[i][0], c[i][1], z);
        GXNormal3f32(n[0], n[1], n[2]);
        GXColor4u8(255, 255, 255, 255);
        // A null st still sends a coordinate, (0, 0): leaving it out would shift everything that
        // follows in the stream.
        GXTexCoord2f32(st ? st[i][0] : 0, st ? st[i][1] : 0);
    }
    GXEnd();
}

// Adds a direct float normal to the position, colour and texture coordinate description, giving
// the vertex that litQuad sends. Call it before litQuad and after gxt::init.
void describeLit()
{
    gxt::describePosColorTex();
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
}

} // namespace

// Each case sets the distance terms (k0, k1, k2) and the spot terms of one light, draws a surface
// facing it and compares the centre pixel with the light's colour scaled by the expected fraction.
TEST(GXLighting, DistanceAndSpotAttenuation)
{
    // One light 100 units in front of a surface facing it; the vertex colour is the material.
    struct Case {
        f32 k0, k1, k2;
        f32 cutoff;
        GXSpotFn spot;
        f32 dirX; // spot direction tilt
        f32 expect; // fraction of the light's colour that arrives
    } cases[] = {
        {1, 0, 0, 90, GX_SP_OFF, 0, 1.0f},
        {1, 0.01f, 0, 90, GX_SP_OFF, 0, 1.0f / 2},         // 1 / (1 + 0.01 * 100)
        {0.25f, 0, 0.000075f, 90, GX_SP_OFF, 0, 1.0f},   // 1 / (0.25 + 0.000075 * 100^2)
        {1, 0, 0, 30, GX_SP_FLAT, 0, 1.0f},             // on the axis of a spot
        {1, 0, 0, 30, GX_SP_FLAT, 1, 0.0f},             // 45 degrees off a 30-degree spot
    };
    for (const Case& c : cases) {
        gxt::init(4, 4);
        describeLit();
        GXLightObj l;
        GXInitLightColor(&l, {200, 100, 50, 255});
        // The quad lies at z = -0.5, so z = 99.5 puts the light exactly 100 above its centre (2,
        // 2). The corners are slightly farther, sqrt(100^2 + 2^2 + 2^2) = 100.04, which the
        // tolerances below absorb.
        GXInitLightPos(&l, 2, 2, 100 - 0.5f);
        GXInitLightAttnK(&l, c.k0, c.k1, c.k2);
        // Normalises the direction: a tilt of 1 gives (0.707, 0, -0.707), 45 degrees away from the
        // line down to the surface.
        f32 len = std::sqrt(1 + c.dirX * c.dirX);
        GXInitLightDir(&l, c.dirX / len, 0, -1 / len);
        GXInitLightSpot(&l, c.cutoff, c.spot);
        GXLoadLightObjImm(&l, GX_LIGHT5);
        // The material is the white vertex colour and the ambient is black, so the pixel shows the
        // attenuated light alone: with k1 = 0.01 the red 200 arrives as 100.
        GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT5, GX_DF_CLAMP, GX_AF_SPOT);
        GXSetChanAmbColor(GX_COLOR0, {0, 0, 0, 0});
        const f32 n[3] = {0, 0, 1};
        litQuad(4, 4, -0.5f, n, nullptr);
        GXColor got = GXHostPeekEfb(2, 2);
        EXPECT_NEAR(got.r, 200 * c.expect, 8) << c.k1 << " " << c.k2 << " " << c.dirX;
        EXPECT_NEAR(got.g, 100 * c.expect, 5);
    }
}

// Colour and alpha of one channel get opposite settings, so a lighting result leaking from one
// into the other would change red from 255 or alpha from 192.
TEST(GXLighting, AlphaChannelLitSeparately)
{
    gxt::init(4, 4);
    describeLit();
    GXLightObj l;
    GXInitLightColor(&l, {0, 0, 0, 128});
    // At this distance the direction to the light is practically the same at all four corners and
    // parallel to the normal, so the diffuse factor is 1.
    GXInitLightPos(&l, 0, 0, 1e9f);
    GXInitLightAttnK(&l, 1, 0, 0);
    GXInitLightSpot(&l, 90, GX_SP_OFF);
    GXLoadLightObjImm(&l, GX_LIGHT0);
    // Colour from the vertex unlit; alpha lit: ambient 64 + light alpha 128.
    GXSetChanCtrl(GX_COLOR0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    // With no attenuation and a material alpha of 255, the result is the plain sum 64 + 128 = 192.
    GXSetChanCtrl(GX_ALPHA0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_ALPHA0, {0, 0, 0, 64});
    GXSetChanMatColor(GX_ALPHA0, {0, 0, 0, 255});
    // The RGB8 pixels that init selects hold no alpha, so reading it back needs this format. It
    // keeps 6 bits a channel: 192 is stored as 48 and may expand to 195, hence the tolerance of 4.
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    const f32 n[3] = {0, 0, 1};
    litQuad(4, 4, -0.5f, n, nullptr);
    GXColor got = GXHostPeekEfb(1, 1);
    EXPECT_EQ(got.r, 255);
    EXPECT_NEAR(got.a, 192, 4);
}

TEST(GXTexGen, MatricesMoveTheCoordinates)
{
    // A 2 x 1 texture: left texel red, right texel green, nearest, clamped.
    std::vector<u8> img = {255, 0, 0, 255, 0, 255, 0, 255};
    // Each source texel is widened to two columns and four rows, filling one 4 x 4 tile of the
    // RGBA8 layout: columns 0 and 1 are red, 2 and 3 green.
    std::vector<u8> img4(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(&img4[(y * 4 + x) * 4], &img[(x / 2) * 4], 4);
    std::vector<u8> tex = gxt::encode(img4, 4, 4, GX_TF_RGBA8);
    struct Case {
        u32 src;
        u32 type;
        Mtx m;
        bool red; // the texel the centre of the quad reads
    } cases[] = {
        // s = 0.25 from the vertices: red; moved by +0.5 through the matrix: green.
        {GX_TG_TEX0, GX_TG_MTX2x4, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, true},
        {GX_TG_TEX0, GX_TG_MTX2x4, {{1, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}}, false},
        // From the normal, as environment mapping does: s = 0.49 nx + 0.5.
        {GX_TG_NRM, GX_TG_MTX3x4, {{0.49f, 0, 0, 0.5f}, {0, 0.49f, 0, 0.5f}, {0, 0, 0, 1}}, false},
    };
    // The generated s picks the column. Unmoved, 0.25 * 4 = 1 is red; with the offset, 0.75 * 4 =
    // 3 is green; from the normal, 0.49 * 0.6 + 0.5 = 0.794 gives column 3, green. The third row
    // of the last matrix makes the divisor 1, so the division leaves s and t alone.
    for (const Case& c : cases) {
        gxt::init(4, 4);
        describeLit();
        GXTexObj to;
        GXInitTexObj(&to, tex.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&to, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&to, GX_TEXMAP0);
        // The size loaded has to agree with the generation type: a 3x4 generation also reads the
        // third row.
        GXLoadTexMtxImm(c.m, GX_TEXMTX3, (GXTexMtxType)(c.type == GX_TG_MTX2x4 ? GX_MTX2x4 : GX_MTX3x4));
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, (GXTexGenType)c.type, (GXTexGenSrc)c.src, GX_TEXMTX3, GX_FALSE, GX_PTIDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        // The texel replaces the channel colour, so lighting and vertex colour can't affect the
        // result.
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
        const f32 n[3] = {0.6f, 0, 0.8f};
        // The same coordinate at all corners keeps s constant over the quad, so the pixel read
        // doesn't depend on interpolation.
        const f32 st[4][2] = {{0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}};
        litQuad(4, 4, -0.5f, n, st);
        GXColor got = GXHostPeekEfb(2, 2);
        // Both checks are needed: a blend of the two texels would pass this one when green is
        // expected, but fails the next.
        EXPECT_EQ(got.r == 255 && got.g == 0, c.red) << c.src << " " << c.m[0][3];
        EXPECT_EQ(got.g == 255 && got.r == 0, !c.red) << c.src << " " << c.m[0][3];
    }
}

TEST(GXPixel, DepthBeforeTexturingWritesDepthForDiscardedPixels)
{
    for (GXBool before : {GX_TRUE, GX_FALSE}) {
        gxt::init(4, 4);
        gxt::describePosColor();
        GXSetZCompLoc(before);
        // The second comparison always passes and the two are joined by AND, so alpha > 128 alone
        // decides; the quad's alpha of 10 fails it.
        GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
        const f32 pos[4][3] = {{0, 0, -0.25f}, {4, 0, -0.25f}, {4, 4, -0.25f}, {0, 4, -0.25f}};
        const GXColor col[4] = {{255, 0, 0, 10}, {255, 0, 0, 10}, {255, 0, 0, 10}, {255, 0, 0, 10}};
        gxt::quad4(pos, col); // fails the alpha test everywhere
        EXPECT_EQ(GXHostPeekEfb(2, 2).r, 0);
        // With the depth comparison first, the quad's depth is written although its colour is
        // discarded: z = -0.25 gives about a quarter of 0xffffff. With it last, the discarded
        // pixel leaves the cleared depth, 0xffffff.
        u32 z = GXHostPeekEfbZ(2, 2);
        if (before)
            EXPECT_NEAR((double)z, 0.25 * 0xffffff, 2.0);
        else
            EXPECT_EQ(z, 0x00ffffffu);
    }
}

TEST(GXPixel, ScissorLimitsTheWrite)
{
    gxt::init(16, 16);
    gxt::describePosColor();
    // Must follow init, which sets the scissor to the whole frame. Left 4 and width 6 keep columns
    // 4 to 9, top 2 and height 5 keep rows 2 to 6; the quad covers all 16 x 16, so only the
    // scissor can bound it.
    GXSetScissor(4, 2, 6, 5);
    const f32 pos[4][3] = {{0, 0, -0.5f}, {16, 0, -0.5f}, {16, 16, -0.5f}, {0, 16, -0.5f}};
    const GXColor col[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    gxt::quad4(pos, col);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            ASSERT_EQ(GXHostPeekEfb(x, y).r, x >= 4 && x < 10 && y >= 2 && y < 7 ? 255 : 0) << x << "," << y;
}

TEST(GXStream, FixedPointPositions)
{
    // Signed 16-bit positions with 4 fractional bits: 64 means 4.0.
    gxt::init(8, 8);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const s16 c[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (const auto& v : c) {
        // The fraction applies to z too: -8 / 16 = -0.5, inside the depth range.
        GXPosition3s16(v[0], v[1], -8);
        GXColor4u8(0, 0, 255, 255);
    }
    GXEnd();
    // The square ends at 4.0, so pixel 3, centred at 3.5, is covered and pixel 4, centred at 4.5,
    // is not, in either direction.
    EXPECT_EQ(GXHostPeekEfb(3, 3).b, 255);
    EXPECT_EQ(GXHostPeekEfb(4, 3).b, 0);
    EXPECT_EQ(GXHostPeekEfb(3, 4).b, 0);
}

// Matrix, projection and lighting calls between primitives leave the
// compiled drawing state as it was: what follows them draws as it does with
// the state compiled again (a call that changes nothing drawn forces it), on
// any thread count, and differently from without the call.
TEST(GXLighting, TransformCallsDrawAsWithTheStateCompiledAgain)
{
    const u32 W = 16, H = 16;
    std::vector<u8> img(4 * 4 * 4);
    for (u32 i = 0; i < 16; ++i) {
        // Red differs in all 16 texels, so reading another texel shows up in the frame. Texel 5,
        // for example, is (80, 215, 255).
        const u8 texel[4] = {(u8)(i * 16), (u8)(255 - i * 8), (u8)(i & 1 ? 255 : 64), 255};
        std::memcpy(&img[i * 4], texel, 4);
    }
    const std::vector<u8> tex = gxt::encode(img, 4, 4, GX_TF_RGBA8);
    const Mtx moved = {{0.5f, 0, 0, 3}, {0, 0.75f, 0, 2}, {0, 0, 1, 0}};
    // Turns the normal (0.6, 0, 0.8) used below into (0, 0, 1), which changes the diffuse term.
    const Mtx turned = {{0.8f, 0, -0.6f, 0}, {0, 1, 0, 0}, {0.6f, 0, 0.8f, 0}};
    const Mtx shifted = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.25f}, {0, 0, 1, 0}};
    auto light = [](GXColor c, f32 x) {
        GXLightObj l;
        GXInitLightColor(&l, c);
        GXInitLightPos(&l, x, 4, 20);
        GXInitLightAttnK(&l, 1, 0.01f, 0);
        GXInitLightSpot(&l, 90, GX_SP_OFF);
        GXLoadLightObjImm(&l, GX_LIGHT2);
    };
    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"position matrix", [&] { GXLoadPosMtxImm(moved, GX_PNMTX0); }},
        {"current matrix", [&] { GXSetCurrentMtx(GX_PNMTX6); }},
        {"normal matrix", [&] { GXLoadNrmMtxImm(turned, GX_PNMTX0); }},
        {"texture matrix", [&] { GXLoadTexMtxImm(shifted, GX_TEXMTX3, GX_MTX2x4); }},
        {"projection",
         [&] {
             Mtx44 p;
             // Doubling the extents halves what is drawn: the second quad, 8 x 16, covers 4 x 8
             // pixels.
             C_MTXOrtho(p, 0, (f32)H * 2, 0, (f32)W * 2, 0, 1);
             GXSetProjection(p, GX_ORTHOGRAPHIC);
         }},
        {"channel", [&] { GXSetChanCtrl(GX_COLOR0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE); }},
        {"ambient", [&] { GXSetChanAmbColor(GX_COLOR0A0, {90, 30, 60, 255}); }},
        {"material", [&] { GXSetChanMatColor(GX_COLOR0A0, {120, 250, 180, 255}); }},
        {"light", [&] { light({60, 220, 90, 255}, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u32> frames[3]; // without the call, with it, with it and a compilation
        for (int k = 0; k < 3; ++k) {
            // The draw function runs several times, so it rebuilds all its state from init on;
            // otherwise a call made in one run would already be in force for the first quad of the
            // next.
            gxt::drawOnThreads(W, H, [&] {
                gxt::init(W, H);
                describeLit();
                GXTexObj to;
                GXInitTexObj(&to, const_cast<u8*>(tex.data()), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
                GXInitTexObjLOD(&to, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
                GXLoadTexObj(&to, GX_TEXMAP0);
                // Through this matrix s runs from 3 to 3.5 and t from 2 to 2.75, all clamped to
                // the last texel. The texture matrix case brings s to 0.5..1.5 and t to
                // 0.25..1.25, so several texels appear.
                GXLoadTexMtxImm(moved, GX_TEXMTX3, GX_MTX2x4);
                // Loaded but not selected here, so that the current matrix case has a different
                // transform to switch to.
                GXLoadPosMtxImm(moved, GX_PNMTX6);
                GXSetNumTexGens(1);
                GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX3, GX_FALSE, GX_PTIDENTITY);
                GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
                // Texture times channel colour lets both texture coordinate and lighting changes
                // reach the pixels.
                GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
                light({250, 180, 120, 255}, 2);
                GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT2, GX_DF_CLAMP, GX_AF_SPOT);
                GXSetChanAmbColor(GX_COLOR0A0, {20, 20, 20, 255});
                GXSetChanMatColor(GX_COLOR0A0, {230, 200, 170, 255});
                const f32 n[3] = {0.6f, 0, 0.8f};
                const f32 st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                // Drawn before the call, so a compiled state already exists when the call comes.
                litQuad(W, H, -0.5f, n, st);
                if (k > 0)
                    c.call();
                if (k > 1)
                    GXSetCullMode(GX_CULL_NONE); // as it was: the state is compiled again
                // Nearer than the first quad (depth 0.25 against 0.5) and half as wide, so the
                // frame holds pixels drawn before the call as well as after it.
                litQuad(W / 2, H, -0.25f, n, st);
            });
            frames[k] = gxt::frameBits(W, H);
        }
        EXPECT_EQ(frames[1], frames[2]);
        // Guards the check above: a call with no visible effect would make the frames equal
        // without proving that it was taken up.
        EXPECT_NE(frames[0], frames[1]);
    }
}
