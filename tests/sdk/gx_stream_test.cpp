// The vertex stream, display lists, the recorder and the texel layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gx/gx_record.h"
#include "os/os.h"
#include "gx_util.h"

TEST(GXStream, IndexWidthsReachEveryArrayElement)
{
    // 300 colours: element 299 is reachable only with 16-bit indices.
    static u8 colors[300][4];
    for (int i = 0; i < 300; ++i) {
        colors[i][0] = (u8)i;
        colors[i][1] = (u8)(i >> 8);
        colors[i][2] = 7;
        colors[i][3] = 255;
    }
    for (GXAttrType width : {GX_INDEX8, GX_INDEX16}) {
        gxt::init(8, 8);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, width);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetArray(GX_VA_CLR0, colors, 4);
        u16 index = width == GX_INDEX8 ? 255 : 299;
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 c[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
        for (const auto& v : c) {
            GXPosition3f32(v[0], v[1], -0.5f);
            if (width == GX_INDEX8)
                GXColor1x8((u8)index);
            else
                GXColor1x16(index);
        }
        GXEnd();
        GXColor got = GXHostPeekEfb(4, 4);
        EXPECT_EQ(got.r, (u8)index);
        EXPECT_EQ(got.g, index >> 8);
        EXPECT_EQ(got.b, 7);
    }
}

TEST(GXStream, AnIncompletePrimitiveDrawsItsWholeTriangles)
{
    gxt::init(8, 8);
    gxt::describePosColor();
    testing::internal::CaptureStderr();
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
    gxt::vtx(0, 0, -0.5f, {255, 0, 0, 255});
    gxt::vtx(8, 0, -0.5f, {255, 0, 0, 255});
    gxt::vtx(0, 8, -0.5f, {255, 0, 0, 255});
    gxt::vtx(8, 8, -0.5f, {0, 255, 0, 255});
    GXEnd();
    // Data outside any primitive is dropped.
    gxt::vtx(8, 8, -0.5f, {0, 255, 0, 255});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WARNING: GXEnd: the primitive got 4 of 6 vertices"), std::string::npos) << err;
    EXPECT_NE(err.find("WARNING: GX vertex data outside a primitive"), std::string::npos) << err;
    EXPECT_EQ(GXHostPeekEfb(1, 1).r, 255);
    EXPECT_EQ(GXHostPeekEfb(7, 7).g, 0);
}

TEST(GXStream, APrimitiveReadsTheDescriptionAndFormatInForceAtItsBegin)
{
    // After a red square in floats and RGBA bytes, one thing changes before
    // the green square: its vertices must be read the new way.
    static const u8 green[4] = {0, 255, 0, 255};
    struct Case {
        const char* change;
        GXVtxFmt fmt;
        void (*describe)();
        void (*vertex)(f32 x, f32 y);
    };
    const Case cases[] = {
        {"positions as 16-bit fixed point", GX_VTXFMT0,
         [] { GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 4); },
         [](f32 x, f32 y) {
             GXPosition3s16((s16)(16 * x), (s16)(16 * y), -8);
             GXColor4u8(0, 255, 0, 255);
         }},
        {"colours as three bytes", GX_VTXFMT0,
         [] { GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0); },
         [](f32 x, f32 y) {
             GXPosition3f32(x, y, -0.5f);
             GXColor3u8(0, 255, 0);
         }},
        {"colours by 8-bit index", GX_VTXFMT0,
         [] {
             GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
             GXSetArray(GX_VA_CLR0, green, 4);
         },
         [](f32 x, f32 y) {
             GXPosition3f32(x, y, -0.5f);
             GXColor1x8(0);
         }},
        {"another vertex format", GX_VTXFMT1,
         [] {
             GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XY, GX_S16, 0);
             GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
         },
         [](f32 x, f32 y) {
             GXPosition2s16((s16)x, (s16)y);
             GXColor4u8(0, 255, 0, 255);
         }},
    };
    const f32 corners[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        gxt::init(8, 8);
        gxt::describePosColor();
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (const auto& v : corners)
            gxt::vtx(v[0], v[1], -0.5f, {255, 0, 0, 255});
        GXEnd();
        c.describe();
        GXBegin(GX_QUADS, c.fmt, 4);
        for (const auto& v : corners)
            c.vertex(v[0], v[1]);
        GXEnd();
        const GXColor got = GXHostPeekEfb(4, 4);
        EXPECT_EQ(got.r, 0);
        EXPECT_EQ(got.g, 255);
    }
}

TEST(GXDisplayList, OverflowIsReportedAndNothingIsWrittenPastTheBuffer)
{
    gxt::init(8, 8);
    gxt::describePosColor();
    // 64 usable bytes followed by a guard.
    alignas(32) u8 buf[96];
    std::memset(buf, 0xAB, sizeof buf);
    testing::internal::CaptureStderr();
    GXBeginDisplayList(buf, 64);
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 8); // 3 + 8 x 16 bytes
    for (int i = 0; i < 8; ++i)
        gxt::vtx((f32)i, 0, -0.5f, {1, 2, 3, 4});
    GXEnd();
    EXPECT_EQ(GXEndDisplayList(), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WARNING: GXEndDisplayList: the display list overflows its 64-byte buffer"), std::string::npos)
        << err;
    for (int i = 64; i < 96; ++i)
        ASSERT_EQ(buf[i], 0xAB) << i;
    // The stream is back to drawing directly.
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    gxt::vtx(0, 0, -0.5f, {9, 9, 9, 255});
    gxt::vtx(8, 0, -0.5f, {9, 9, 9, 255});
    gxt::vtx(0, 8, -0.5f, {9, 9, 9, 255});
    GXEnd();
    EXPECT_EQ(GXHostPeekEfb(1, 1).r, 9);
}

TEST(GXDisplayList, TruncatedOrForeignListsAreNotReadPastTheirSize)
{
    gxt::init(8, 8);
    gxt::describePosColor();
    alignas(32) static u8 list[64];
    GXBeginDisplayList(list, sizeof list);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    gxt::vtx(0, 0, -0.5f, {50, 0, 0, 255});
    gxt::vtx(8, 0, -0.5f, {50, 0, 0, 255});
    gxt::vtx(0, 8, -0.5f, {50, 0, 0, 255});
    GXEnd();
    u32 size = GXEndDisplayList();
    ASSERT_EQ(size, 64u); // 3 + 48 bytes, padded
    // Handed with a size that cuts the primitive, the list draws nothing and says why.
    testing::internal::CaptureStderr();
    GXCallDisplayList(list, 20);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("runs past the list's end"), std::string::npos) << err;
    EXPECT_EQ(GXHostPeekEfb(1, 1).r, 0);
    // A byte that is no command stops the replay.
    alignas(32) u8 junk[32] = {0x13, 0x98};
    testing::internal::CaptureStderr();
    GXCallDisplayList(junk, sizeof junk);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("bad command 0x13"), std::string::npos) << err;
    GXCallDisplayList(list, size);
    EXPECT_EQ(GXHostPeekEfb(1, 1).r, 50);
}

TEST(GXRecorder, LogsCallsAndKeepsTheStateWithoutDrawing)
{
    gxt::init(8, 8);
    gxt::describePosColor();
    GXHostRecord(true);
    GXHostSetRasterize(false);
    GXSetCullMode(GX_CULL_BACK);
    GXSetTevKColorSel(GX_TEVSTAGE2, GX_TEV_KCSEL_K1);
    GXSetTevColor(GX_TEVREG2, {1, 2, 3, 4});
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 3);
    for (int i = 0; i < 3; ++i)
        gxt::vtx((f32)i * 4, 8, -0.5f, {255, 255, 255, 255});
    GXEnd();
    GXHostSetRasterize(true);
    GXHostRecord(false);
    const std::vector<std::string>& log = GXHostCallLog();
    ASSERT_GE(log.size(), 11u);
    EXPECT_EQ(log[0], "GXSetCullMode(2)");
    EXPECT_EQ(log[1], "GXSetTevKColorSel(2, 13)");
    EXPECT_EQ(log[2], "GXSetTevColor(3, (1,2,3,4))");
    EXPECT_EQ(log[3], "GXBegin(152, 0, 3)");
    EXPECT_EQ(log[4], "GXPosition3f32(0, 8, -0.5)");
    EXPECT_EQ(log[5], "GXColor4u8(255, 255, 255, 255)");
    EXPECT_EQ(log.back(), "GXEnd()");
    const GXState& s = GXHostSnapshot();
    EXPECT_EQ(s.cullMode, GX_CULL_BACK);
    EXPECT_EQ(s.tev[2].kcsel, GX_TEV_KCSEL_K1);
    EXPECT_EQ(s.tev[2].kasel, GX_TEV_KASEL_1) << "konst alpha stays at its default of 1";
    EXPECT_EQ(s.tevReg[GX_TEVREG2].b, 3);
    EXPECT_EQ(GXHostPeekEfb(4, 6).r, 0) << "nothing drawn while rasterising is off";
    // Later calls are not logged.
    GXSetCullMode(GX_CULL_NONE);
    EXPECT_EQ(GXHostCallLog().back(), "GXEnd()");
}

// Texel layouts built byte by byte, as the game's upload writes them.
TEST(GXTexture, TiledLayoutsDecodeAsTheUploadWritesThem)
{
    u32 out[8 * 8];
    // RGBA8: a 4 x 4 tile of 64 bytes, alpha/red pairs then green/blue pairs.
    {
        u8 tile[64] = {};
        tile[2 * 5] = 0x11;          // texel 5 (row 1, column 1): alpha
        tile[2 * 5 + 1] = 0x22;      // red
        tile[32 + 2 * 5] = 0x33;     // green
        tile[32 + 2 * 5 + 1] = 0x44; // blue
        gxDecodeTexture(tile, 4, 4, GX_TF_RGBA8, nullptr, 0, out);
        EXPECT_EQ(out[5], 0x11443322u); // r | g << 8 | b << 16 | a << 24
    }
    // IA8 texels are native 16-bit values: alpha high, intensity low.
    {
        u16 tile[16] = {};
        tile[6] = 0x80F0;
        gxDecodeTexture(reinterpret_cast<u8*>(tile), 4, 4, GX_TF_IA8, nullptr, 0, out);
        EXPECT_EQ(out[6], 0x80F0F0F0u);
    }
    // C8: 8 x 4 tiles of 32 bytes, tiles row by row; the palette holds native u16 values.
    {
        u8 tiles[64] = {};
        tiles[32 + 9] = 3; // second tile (x 8..15), row 1, column 1: texel (9, 1)
        u16 pal[256] = {};
        pal[3] = (u16)(0x40 << 8 | 0x90); // IA8 entry
        gxDecodeTexture(tiles, 16, 4, GX_TF_C8, pal, GX_TL_IA8, out);
        EXPECT_EQ(out[1 * 16 + 9], 0x40909090u);
        EXPECT_EQ(out[1 * 16 + 1], 0u) << "index 0 of an empty palette";
    }
    // CMPR: 2 x 2 blocks per 8 x 8 tile (top-left, top-right, bottom-left, bottom-right),
    // colours big-endian, the first texel of a row in the top two bits.
    {
        u8 tile[32] = {};
        for (int b = 0; b < 4; ++b) {
            u8* blk = tile + 8 * b;
            blk[0] = 0xF8; // colour 0: pure red (0xF800), big-endian
            blk[1] = 0x00;
            blk[2] = 0x00; // colour 1: pure blue (0x001F)
            blk[3] = 0x1F;
        }
        tile[8 * 1 + 4] = 0x40;  // top-right block, row 0: texel 0 -> index 1 (blue)
        tile[8 * 2 + 5] = 0x01;  // bottom-left block, row 1: texel 3 -> index 1
        gxDecodeTexture(tile, 8, 8, GX_TF_CMPR, nullptr, 0, out);
        EXPECT_EQ(out[0], 0xFF0000FFu);             // red, opaque
        EXPECT_EQ(out[4], 0xFFFF0000u);             // (4, 0): blue
        EXPECT_EQ(out[5 * 8 + 3], 0xFFFF0000u);     // (3, 5): blue
        EXPECT_EQ(out[5 * 8 + 2], 0xFF0000FFu);
    }
}

TEST(GXTexture, RewrittenTexelsAreReadAfterTheirFlush)
{
    gxt::init(4, 4);
    gxt::describePosColorTex();
    std::vector<u8> img(4 * 4 * 4, 255);
    for (size_t i = 0; i < img.size(); i += 4)
        img[i + 1] = img[i + 2] = 0; // red
    std::vector<u8> tex = gxt::encode(img, 4, 4, GX_TF_RGBA8);
    GXTexObj to;
    GXInitTexObj(&to, tex.data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&to, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    auto draw = gxt::texturedSquare;
    draw();
    EXPECT_EQ(GXHostPeekEfb(2, 2).r, 255);
    // Rewritten in place (green) and flushed, as an upload does: the next draw reads the new texels.
    for (size_t i = 0; i < img.size(); i += 4)
        img[i] = 0, img[i + 1] = 255;
    std::vector<u8> green = gxt::encode(img, 4, 4, GX_TF_RGBA8);
    std::memcpy(tex.data(), green.data(), tex.size());
    DCFlushRange(tex.data(), (u32)tex.size());
    draw();
    EXPECT_EQ(GXHostPeekEfb(2, 2).r, 0);
    EXPECT_EQ(GXHostPeekEfb(2, 2).g, 255);
}

// Two stages each sampling its own texture, with the decoded-texture cache
// over its limit before the second is looked up: the first's texels must
// stay until the draw is done (the cache is emptied between compilations).
TEST(GXTexture, ACacheOverItsLimitKeepsTheTexelsOfOneDraw)
{
    GXHostSetTextureCacheLimit(1);
    gxt::init(4, 4);
    gxt::describePosColorTex();
    auto texture = [](u8 r, u8 g) {
        std::vector<u8> img(4 * 4 * 4, 255);
        for (size_t i = 0; i < img.size(); i += 4)
            img[i] = r, img[i + 1] = g, img[i + 2] = 0;
        return gxt::encode(img, 4, 4, GX_TF_RGBA8);
    };
    std::vector<u8> red = texture(255, 0), green = texture(0, 255);
    GXTexObj a, b;
    GXInitTexObj(&a, red.data(), 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObj(&b, green.data(), 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXLoadTexObj(&a, GX_TEXMAP0);
    GXLoadTexObj(&b, GX_TEXMAP1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    // The second adds its texture to the first's result: red + green.
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    for (GXTexFilter filter : {GX_LINEAR, GX_NEAR}) {
        SCOPED_TRACE(filter);
        for (GXTexObj* t : {&a, &b})
            GXInitTexObjLOD(t, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&a, GX_TEXMAP0);
        GXLoadTexObj(&b, GX_TEXMAP1);
        gxt::texturedSquare();
        const GXColor px = GXHostPeekEfb(2, 2);
        EXPECT_EQ(px.r, 255);
        EXPECT_EQ(px.g, 255);
        EXPECT_EQ(px.b, 0);
    }
    GXHostSetTextureCacheLimit(0);
}
