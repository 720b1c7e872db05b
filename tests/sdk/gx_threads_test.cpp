// Drawing in screen tiles on several threads, and with the processor's wider
// vectors: every frame is the one a single thread draws with the portable
// code, bit for bit, colour and depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include <unistd.h>

#include "gx/gx_record.h"
#include "gx/gx_tiles.h"
#include "gx_util.h"
#include "os/os.h"

namespace {

using gxt::Random;

const u32 W = 160, H = 120;

// A frame of random batches: each its own blending, depth, alpha compare,
// texture and projection, then primitives of every kind, many overlapping,
// some reaching past the screen and through the near plane.
void randomBatches(Random& r, const std::vector<u8>& texels)
{
    gxt::describePosColorTex();
    GXSetNumTexGens(1);
    for (int batch = 0; batch < 6; ++batch) {
        GXSetTexCoordGen2(GX_TEXCOORD0, r.next(2) ? GX_TG_MTX3x4 : GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE,
                          GX_PTIDENTITY);
        static const GXBlendMode blends[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_SUBTRACT, GX_BM_LOGIC};
        GXSetBlendMode(blends[r.next(4)], (GXBlendFactor)r.next(8), (GXBlendFactor)r.next(8),
                       (GXLogicOp)r.next(16));
        GXSetZMode((GXBool)r.next(2), (GXCompare)r.next(8), (GXBool)r.next(2));
        GXSetZCompLoc((GXBool)r.next(2));
        // Mostly both written; else the colour or the alpha kept (the write reads the buffer).
        const u32 update = r.next(6);
        GXSetColorUpdate(update != 4);
        GXSetAlphaUpdate(update != 5);
        GXSetAlphaCompare((GXCompare)r.next(8), r.byte(), (GXAlphaOp)r.next(4), GX_ALWAYS, 0);
        GXSetCullMode((GXCullMode)r.next(3));
        static const GXFogType fogs[] = {GX_FOG_NONE, GX_FOG_PERSP_LIN, GX_FOG_ORTHO_LIN, GX_FOG_PERSP_EXP};
        GXSetFog(fogs[r.next(4)], r.range(0.0f, 5.0f), r.range(5.0f, 40.0f), 1.0f, 100.0f,
                 {r.byte(), r.byte(), r.byte(), 255});
        GXTexObj to;
        GXInitTexObj(&to, texels.data(), 16, 16, GX_TF_RGBA8, (GXTexWrapMode)r.next(3), (GXTexWrapMode)r.next(3),
                     GX_FALSE);
        if (r.next(2))
            GXInitTexObjLOD(&to, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&to, GX_TEXMAP0);
        bool textured = r.next(2);
        GXSetTevOrder(GX_TEVSTAGE0, textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, textured ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                      GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, textured ? GX_MODULATE : GX_PASSCLR);
        bool persp = r.next(2);
        Mtx44 proj;
        if (persp)
            C_MTXPerspective(proj, 70.0f, (f32)W / H, 1.0f, 100.0f);
        else
            C_MTXOrtho(proj, 0, H, 0, W, 0, 1);
        GXSetProjection(proj, persp ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
        // Some primitives are one colour (the same at every pixel: no running sums).
        GXColor flat = {};
        bool oneColour = false;
        f32 levelZ = 1; // below zero: every vertex at this depth (a plane facing the screen)
        auto vertex = [&] {
            f32 x, y, z;
            if (persp) {
                z = -r.range(-1.0f, 30.0f); // some behind the eye
                x = r.range(-1.2f, 1.2f) * (z < 0 ? -z : 1.0f);
                y = r.range(-1.2f, 1.2f) * (z < 0 ? -z : 1.0f);
            } else {
                x = r.range(-40.0f, W + 40.0f);
                y = r.range(-40.0f, H + 40.0f);
                z = levelZ < 0 ? levelZ : -r.range(0.0f, 1.0f);
            }
            GXPosition3f32(x, y, z);
            if (oneColour)
                GXColor4u8(flat.r, flat.g, flat.b, flat.a);
            else
                GXColor4u8(r.byte(), r.byte(), r.byte(), r.byte());
            GXTexCoord2f32(r.range(-2.0f, 3.0f), r.range(-2.0f, 3.0f));
        };
        static const GXPrimitive prims[] = {GX_TRIANGLES, GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_QUADS,
                                            GX_LINES,     GX_LINESTRIP,     GX_POINTS};
        for (int k = 0; k < 5; ++k) {
            GXPrimitive prim = prims[r.next(7)];
            u16 n = (u16)(4 + r.next(9));
            if (prim == GX_QUADS)
                n &= ~3;
            oneColour = r.next(3) == 0;
            flat = {r.byte(), r.byte(), r.byte(), r.byte()};
            levelZ = r.next(3) == 0 ? -r.range(0.01f, 1.0f) : 1;
            GXBegin(prim, GX_VTXFMT0, n);
            for (u16 i = 0; i < n; ++i)
                vertex();
            GXEnd();
        }
    }
}

// Many small strips of the current state, overlapping all over the screen
// (orthographic projection): a frame of many primitives.
void manyStrips(Random& r, int strips, int vertices = 12)
{
    const f32 step = 60.0f / (f32)vertices; // each strip about 30 pixels long
    for (int k = 0; k < strips; ++k) {
        const f32 x = r.range(-20.0f, (f32)W), y = r.range(-20.0f, (f32)H), h = r.range(2.0f, 30.0f);
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, (u16)vertices);
        for (int i = 0; i < vertices; ++i) {
            GXPosition3f32(x + step * (f32)(i / 2), y + (f32)(i & 1) * h, -r.range(0.0f, 1.0f));
            GXColor4u8(r.byte(), r.byte(), r.byte(), r.byte());
            GXTexCoord2f32(r.range(-2.0f, 3.0f), r.range(-2.0f, 3.0f));
        }
        GXEnd();
    }
}

// Long lit strips, sent one after another and from a display list (list
// holds room for it): the primitives the front end holds and shares out.
void longStrips(Random& r, std::vector<u8>& list)
{
    GXSetNumChans(1);
    GXLightObj l;
    GXInitLightColor(&l, {200, 180, 160, 255});
    GXInitLightPos(&l, 50, -40, 30);
    GXInitLightAttnK(&l, 1, 0, 0);
    GXInitLightSpot(&l, 90, GX_SP_OFF);
    GXLoadLightObjImm(&l, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
    auto strip = [&] {
        const f32 y = r.range(-20.0f, (f32)H);
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 600);
        for (int i = 0; i < 600; ++i) {
            GXPosition3f32(-20.0f + 0.3f * (f32)(i / 2), y + (f32)(i & 1) * 6.0f, -r.range(0.0f, 1.0f));
            GXColor4u8(r.byte(), r.byte(), r.byte(), r.byte());
            GXTexCoord2f32(r.range(-2.0f, 3.0f), r.range(-2.0f, 3.0f));
        }
        GXEnd();
    };
    for (int k = 0; k < 3; ++k)
        strip();
    GXBeginDisplayList(list.data(), (u32)list.size());
    for (int k = 0; k < 2; ++k)
        strip();
    GXCallDisplayList(list.data(), GXEndDisplayList());
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

void randomScene(u32 seed, const std::vector<u8>& texels)
{
    Random r{seed};
    gxt::init(W, H, {r.byte(), r.byte(), r.byte(), 255});
    GXSetPixelFmt(r.next(2) ? GX_PF_RGBA6_Z24 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    randomBatches(r, texels);
}

// A texture of each kind the random texturing draws with: sizes powers of
// two and not, formats with and without alpha.
struct TestTexture {
    u32 w, h, fmt;
    std::vector<u8> data;
};

std::vector<TestTexture> testTextures()
{
    static const u32 kinds[][3] = {{16, 16, GX_TF_RGBA8}, {8, 32, GX_TF_RGB5A3}, {32, 4, GX_TF_I8},
                                   {12, 20, GX_TF_RGBA8}, {1, 1, GX_TF_RGBA8},  {64, 2, GX_TF_CMPR},
                                   {4, 8, GX_TF_IA4},     {24, 16, GX_TF_RGB565}};
    std::vector<TestTexture> out;
    for (const auto& k : kinds) {
        std::vector<u8> img((size_t)k[0] * k[1] * 4);
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = (u8)(i * 151 + (i >> 3) * 37);
        out.push_back({k[0], k[1], k[2], gxt::encode(img, k[0], k[1], k[2])});
    }
    return out;
}

// A frame of random texturing: two texture maps of random kinds, wrap modes
// and filters, read through plain and projected coordinates (far outside
// the texture too), then one to four stages of random operands, operations,
// scales, clamps, registers, konsts and swaps, common modes among them.
void randomTexturing(u32 seed, const std::vector<TestTexture>& textures)
{
    Random r{seed};
    gxt::init(W, H, {r.byte(), r.byte(), r.byte(), 255});
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    gxt::describePosColorTex();
    gxt::orthoPixels(W, H);
    GXSetNumChans(2);
    GXSetNumTexGens(2);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    // q from the position: it crosses zero inside the frame.
    Mtx m = {{0.02f, 0.003f, 0, 0.1f}, {0.001f, 0.025f, 0, -0.3f}, {0.004f, -0.006f, 0, 0.2f}};
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    for (int batch = 0; batch < 8; ++batch) {
        for (u32 map = 0; map < 2; ++map) {
            const TestTexture& t = textures[r.next((u32)textures.size())];
            GXTexObj to;
            GXInitTexObj(&to, t.data.data(), (u16)t.w, (u16)t.h, (GXTexFmt)t.fmt, (GXTexWrapMode)r.next(3),
                         (GXTexWrapMode)r.next(3), GX_FALSE);
            if (r.next(3) == 0)
                GXInitTexObjLOD(&to, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&to, (GXTexMapID)map);
        }
        for (u32 reg = 0; reg < 4; ++reg) {
            auto v = [&] { return (s16)((s32)r.next(2048) - 1024); };
            GXSetTevColorS10((GXTevRegID)reg, r.next(2) ? GXColorS10{v(), v(), v(), v()}
                                                        : GXColorS10{r.byte(), r.byte(), r.byte(), r.byte()});
            GXSetTevKColor((GXTevKColorID)reg, {r.byte(), r.byte(), r.byte(), r.byte()});
            GXSetTevSwapModeTable((GXTevSwapSel)reg, (GXTevColorChan)r.next(4), (GXTevColorChan)r.next(4),
                                  (GXTevColorChan)r.next(4), (GXTevColorChan)r.next(4));
        }
        const u32 stages = 1 + r.next(4);
        GXSetNumTevStages((u8)stages);
        for (u32 i = 0; i < stages; ++i) {
            const GXTevStageID st = (GXTevStageID)i;
            static const GXChannelID chans[] = {GX_COLOR0A0, GX_COLOR1A1, GX_COLOR_NULL};
            const u32 map = r.next(3);
            GXSetTevOrder(st, r.next(2) ? GX_TEXCOORD0 : GX_TEXCOORD1, map < 2 ? (GXTexMapID)map : GX_TEXMAP_NULL,
                          chans[r.next(3)]);
            GXSetTevKColorSel(st, (GXTevKColorSel)r.next(32));
            GXSetTevKAlphaSel(st, (GXTevKAlphaSel)r.next(32));
            GXSetTevSwapMode(st, (GXTevSwapSel)r.next(4), (GXTevSwapSel)r.next(4));
            switch (r.next(3)) {
            case 0: GXSetTevOp(st, r.next(2) ? GX_MODULATE : (GXTevMode)r.next(5)); break;
            case 1: { // a konst or constant added to a register, the last result most often
                const u32 reg = r.next(2) ? 0 : r.next(4);
                GXSetTevColorIn(st, GX_CC_ZERO, r.next(2) ? GX_CC_ONE : GX_CC_HALF, GX_CC_KONST,
                                (GXTevColorArg)(reg * 2));
                GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, (GXTevAlphaArg)(r.next(4) ? reg : r.next(4)));
                GXSetTevColorOp(st, (GXTevOp)r.next(2), (GXTevBias)r.next(3), (GXTevScale)r.next(4), (GXBool)r.next(2),
                                r.next(2) ? GX_TEVPREV : (GXTevRegID)r.next(4));
                GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                break;
            }
            default: {
                auto cArg = [&] { return (GXTevColorArg)r.next(16); };
                auto aArg = [&] { return (GXTevAlphaArg)r.next(8); };
                GXSetTevColorIn(st, cArg(), cArg(), cArg(), cArg());
                GXSetTevAlphaIn(st, aArg(), aArg(), aArg(), aArg());
                auto op = [&] { return r.next(4) ? (GXTevOp)r.next(2) : (GXTevOp)(8 + r.next(8)); };
                GXSetTevColorOp(st, op(), (GXTevBias)r.next(3), (GXTevScale)r.next(4), (GXBool)r.next(2),
                                (GXTevRegID)r.next(4));
                GXSetTevAlphaOp(st, op(), (GXTevBias)r.next(3), (GXTevScale)r.next(4), (GXBool)r.next(2),
                                (GXTevRegID)r.next(4));
            }
            }
        }
        const f32 reach = r.next(4) ? 4.0f : 2e5f;
        for (int k = 0; k < 3; ++k) {
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            for (int v = 0; v < 3; ++v) {
                GXPosition3f32(r.range(-20.0f, W + 20.0f), r.range(-20.0f, H + 20.0f), -r.range(0.0f, 1.0f));
                GXColor4u8(r.byte(), r.byte(), r.byte(), r.byte());
                GXTexCoord2f32(r.range(-reach, reach), r.range(-reach, reach));
            }
            GXEnd();
        }
    }
}

// A frame of long primitives in random vertex formats: positions as floats
// or fixed point, sent or read from an array; normals, two colours and two
// texture coordinates of random kinds or none; sometimes a position matrix
// index. Lighting on and off (lights of every attenuation, either channel
// reading vertex or register colours), texture coordinates generated every
// way, and the primitives' vertices reaching behind the eye and past the
// guard band, so that many triangles are clipped. Some primitives come one
// after another with no state change between them, some from display lists.
// Attribute bytes no single call of the interface sends in one piece.
void writeU16(u16 v)
{
    GXColor1x16(v);
}

// A position in fixed point with 10 fraction bits, held to the range.
s16 fixed(f32 v)
{
    return (s16)std::clamp(v * 1024.0f, -32768.0f, 32767.0f);
}

void writeS8Normal(f32 x, f32 y, f32 z)
{
    GXNormal1x8((u8)(s8)(x * 64));
    GXNormal1x8((u8)(s8)(y * 64));
    GXNormal1x8((u8)(s8)(z * 64));
}

struct FormatArrays {
    std::vector<f32> pos;
    std::vector<u8> color;
};

void randomFormats(u32 seed, const std::vector<u8>& texels, FormatArrays& arrays)
{
    Random r{seed};
    gxt::init(W, H, {r.byte(), r.byte(), r.byte(), 255});
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCullMode((GXCullMode)r.next(3));
    Mtx44 proj;
    C_MTXPerspective(proj, 70.0f, (f32)W / H, 1.0f, 100.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    // Two position matrices (with their normal matrices) a vertex may choose between.
    for (u32 slot : {0u, 1u}) {
        Mtx m;
        const f32 a = r.range(-0.5f, 0.5f), c = std::cos(a), s = std::sin(a);
        Mtx rot = {{c, 0, s, r.range(-2.0f, 2.0f)}, {0, 1, 0, r.range(-2.0f, 2.0f)}, {-s, 0, c, r.range(-3.0f, 0.0f)}};
        std::memcpy(m, rot, sizeof m);
        GXLoadPosMtxImm(m, slot * 3);
        GXLoadNrmMtxImm(m, slot * 3);
    }
    GXSetCurrentMtx(GX_PNMTX0);
    Mtx tm = {{0.3f, 0.1f, 0, 0.5f}, {-0.1f, 0.25f, 0.05f, 0.2f}, {0.02f, 0.01f, 0.1f, 1.0f}};
    GXLoadTexMtxImm(tm, GX_TEXMTX1, GX_MTX3x4);
    GXLoadTexMtxImm(tm, GX_PTTEXMTX0, GX_MTX3x4);
    GXTexObj to;
    GXInitTexObj(&to, texels.data(), 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_MIRROR, GX_FALSE);
    GXLoadTexObj(&to, GX_TEXMAP0);
    arrays.pos.resize(3 * 256);
    for (f32& v : arrays.pos)
        v = r.range(-3.0f, 3.0f);
    arrays.color.resize(4 * 256);
    for (u8& c : arrays.color)
        c = r.byte();
    GXSetArray(GX_VA_POS, arrays.pos.data(), 12);
    GXSetArray(GX_VA_CLR0, arrays.color.data(), 4);
    std::vector<u8> list(1 << 16);
    for (int batch = 0; batch < 4; ++batch) {
        // Lighting: each channel's colour and alpha halves on or off, lights of every kind.
        const u32 chans = 1 + r.next(2);
        GXSetNumChans((u8)chans);
        for (u32 light = 0; light < 3; ++light) {
            GXLightObj l;
            GXInitLightColor(&l, {r.byte(), r.byte(), r.byte(), r.byte()});
            GXInitLightPos(&l, r.range(-10.0f, 10.0f), r.range(-10.0f, 10.0f), r.range(-10.0f, 5.0f));
            GXInitLightDir(&l, r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f));
            GXInitLightAttnK(&l, r.range(0.0f, 1.0f), r.range(0.0f, 0.2f), r.range(0.0f, 0.05f));
            GXInitLightSpot(&l, r.range(0.0f, 100.0f), (GXSpotFn)r.next(7));
            GXLoadLightObjImm(&l, (GXLightID)(1u << light));
        }
        for (u32 c = 0; c < 4; ++c)
            GXSetChanCtrl((GXChannelID)c, (GXBool)r.next(2), (GXColorSrc)r.next(2), (GXColorSrc)r.next(2), r.next(8),
                          (GXDiffuseFn)r.next(3), (GXAttnFn)r.next(3));
        GXSetChanAmbColor(GX_COLOR0A0, {r.byte(), r.byte(), r.byte(), r.byte()});
        GXSetChanMatColor(GX_COLOR1A1, {r.byte(), r.byte(), r.byte(), r.byte()});
        // Texture coordinates from every source, some normalised or post-transformed.
        GXSetNumTexGens(2);
        static const GXTexGenSrc srcs[] = {GX_TG_TEX0, GX_TG_TEX1, GX_TG_POS, GX_TG_NRM, GX_TG_COLOR0, GX_TG_BINRM};
        for (u32 g = 0; g < 2; ++g) {
            const GXTexGenSrc src = srcs[r.next(6)];
            const GXTexGenType type = src == GX_TG_COLOR0 ? GX_TG_SRTG : r.next(2) ? GX_TG_MTX2x4 : GX_TG_MTX3x4;
            GXSetTexCoordGen2((GXTexCoordID)g, type, src, r.next(2) ? GX_IDENTITY : GX_TEXMTX1, (GXBool)r.next(2),
                              r.next(2) ? GX_PTIDENTITY : GX_PTTEXMTX0);
        }
        // Texture times colour 0, plus colour 1: both channels and both coordinates reach the pixels.
        GXSetNumTevStages(3);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR1A1);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_RASC, GX_CC_TEXC, GX_CC_CPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_RASA, GX_CA_TEXA, GX_CA_APREV);
        GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
        GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_RASC, GX_CC_HALF, GX_CC_CPREV);
        GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        // The vertex format.
        const bool posF32 = r.next(2), posIndexed = r.next(4) == 0, mtxIndex = r.next(4) == 0;
        const u32 nrmKind = r.next(4);  // none, f32, s16, s8
        const u32 clr0Kind = r.next(6); // none, RGBA8, RGB565, RGBA4, RGBA6, indexed RGBA8
        const bool clr1 = r.next(2);
        const u32 tex0Kind = r.next(4); // none, f32 st, s16 st, u8 s
        const bool tex1 = r.next(2);
        GXClearVtxDesc();
        if (mtxIndex)
            GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
        GXSetVtxDesc(GX_VA_POS, posIndexed ? GX_INDEX16 : GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, posF32 || posIndexed ? GX_F32 : GX_S16, 10);
        if (nrmKind) {
            GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, nrmKind == 1 ? GX_F32 : nrmKind == 2 ? GX_S16 : GX_S8, 0);
        }
        static const GXCompType clrTypes[] = {GX_RGBA8, GX_RGBA8, GX_RGB565, GX_RGBA4, GX_RGBA6, GX_RGBA8};
        if (clr0Kind) {
            GXSetVtxDesc(GX_VA_CLR0, clr0Kind == 5 ? GX_INDEX8 : GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, clrTypes[clr0Kind], 0);
        }
        if (clr1) {
            GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
        }
        if (tex0Kind) {
            GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, tex0Kind == 3 ? GX_TEX_S : GX_TEX_ST,
                            tex0Kind == 1 ? GX_F32 : tex0Kind == 2 ? GX_S16 : GX_U8, 6);
        }
        if (tex1) {
            GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
            GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
        }
        // A vertex wandering about in front of the eye, now and then behind it or far aside.
        f32 x = 0, y = 0, z = -5;
        auto vertex = [&] {
            x += r.range(-0.6f, 0.6f);
            y += r.range(-0.6f, 0.6f);
            z += r.range(-0.5f, 0.5f);
            const u32 jump = r.next(40);
            const f32 vx = jump == 0 ? x * 40 : x, vz = jump == 1 ? -z : z;
            if (mtxIndex)
                GXMatrixIndex1x8(r.next(2) ? GX_PNMTX0 : GX_PNMTX1);
            if (posIndexed)
                GXPosition1x16((u16)r.next(256));
            else if (posF32)
                GXPosition3f32(vx, y, vz);
            else
                GXPosition3s16(fixed(vx), fixed(y), fixed(vz));
            const f32 nx = r.range(-1.0f, 1.0f), ny = r.range(-1.0f, 1.0f), nz = r.range(-1.0f, 1.0f);
            if (nrmKind == 1)
                GXNormal3f32(nx, ny, nz);
            else if (nrmKind == 2)
                GXNormal3s16((s16)(nx * 16000), (s16)(ny * 16000), (s16)(nz * 16000));
            else if (nrmKind == 3)
                writeS8Normal(nx, ny, nz);
            if (clr0Kind == 5)
                GXColor1x8(r.byte());
            else if (clr0Kind == 1)
                GXColor4u8(r.byte(), r.byte(), r.byte(), r.byte());
            else if (clr0Kind == 2 || clr0Kind == 3)
                writeU16((u16)r.next(65536));
            else if (clr0Kind == 4)
                GXColor3u8(r.byte(), r.byte(), r.byte());
            if (clr1)
                GXColor4u8(r.byte(), r.byte(), r.byte(), r.byte());
            if (tex0Kind == 1)
                GXTexCoord2f32(r.range(-2.0f, 3.0f), r.range(-2.0f, 3.0f));
            else if (tex0Kind == 2)
                GXTexCoord2s16((s16)r.next(400), (s16)r.next(400));
            else if (tex0Kind == 3)
                GXTexCoord1x8(r.byte());
            if (tex1)
                GXTexCoord2f32(r.range(-2.0f, 3.0f), r.range(-2.0f, 3.0f));
        };
        static const GXPrimitive prims[] = {GX_TRIANGLES, GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_QUADS, GX_LINESTRIP,
                                            GX_POINTS};
        auto primitive = [&] {
            const GXPrimitive prim = prims[r.next(10) < 8 ? r.next(4) : 4 + r.next(2)];
            u16 n = (u16)(3 + r.next(prim >= GX_LINESTRIP ? 20 : 700));
            if (prim == GX_QUADS)
                n &= ~3;
            GXBegin(prim, GX_VTXFMT0, n);
            for (u16 i = 0; i < n; ++i)
                vertex();
            GXEnd();
        };
        for (int k = 0, count = 1 + (int)r.next(5); k < count; ++k)
            primitive();
        if (r.next(2)) {
            GXBeginDisplayList(list.data(), (u32)list.size());
            for (int k = 0, count = 1 + (int)r.next(3); k < count; ++k)
                primitive();
            const u32 size = GXEndDisplayList();
            GXCallDisplayList(list.data(), size);
        }
    }
    GXDrawDone();
}

std::vector<u8> testTexels()
{
    std::vector<u8> img(16 * 16 * 4);
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = (u8)(i * 73 + (i >> 5) * 29);
    return gxt::encode(img, 16, 16, GX_TF_RGBA8);
}

// Draws the frames of seeds 1..n with the portable code, then with the
// processor's wider vectors: the same bits.
void expectWideAsPortable(u32 n, const std::function<void(u32)>& draw)
{
    for (u32 seed = 1; seed <= n; ++seed) {
        GXHostSetWideVectors(false);
        draw(seed);
        const std::vector<u32> portable = gxt::frameBits(W, H);
        GXHostSetWideVectors(true);
        draw(seed);
        EXPECT_TRUE(gxt::frameBits(W, H) == portable) << "seed " << seed;
    }
}

} // namespace

// Counts every allocation of the test program, to show that drawing a frame
// takes none once the buffers have grown to the frames' needs.
std::atomic<u64> g_allocations{0};

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(GXThreads, RandomScenesDrawTheSameOnAnyThreadCount)
{
    const std::vector<u8> texels = testTexels();
    for (u32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        gxt::drawOnThreads(W, H, [&] { randomScene(seed, texels); });
    }
    // The processor's wider vectors draw the same as the portable code.
    expectWideAsPortable(6, [&](u32 seed) { randomScene(seed, texels); });
    // The counts of triangles and pixels drawn are the same too.
    u64 counts[2][2];
    for (u32 threads : {1u, 5u}) {
        GXHostSetThreads(threads);
        GXHostSetParallelArea(0);
        u64 t0, p0, t1, p1;
        GXHostRasterCounts(t0, p0);
        randomScene(99, texels);
        GXHostRasterCounts(t1, p1);
        counts[threads > 1][0] = t1 - t0;
        counts[threads > 1][1] = p1 - p0;
    }
    GXHostSetParallelArea(-1);
    GXHostSetThreads(0);
    EXPECT_EQ(counts[0][0], counts[1][0]);
    EXPECT_EQ(counts[0][1], counts[1][1]);
    EXPECT_GT(counts[0][1], 0u);
}

TEST(GXThreads, RandomVertexFormatsDrawTheSameOnAnyThreadCountAndWithWiderVectors)
{
    const std::vector<u8> texels = testTexels();
    FormatArrays arrays;
    for (u32 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        gxt::drawOnThreads(W, H, [&] { randomFormats(seed, texels, arrays); });
    }
    expectWideAsPortable(12, [&](u32 seed) { randomFormats(seed, texels, arrays); });
}

TEST(GXThreads, RandomTexturingDrawsTheSameWithWiderVectors)
{
    const std::vector<TestTexture> textures = testTextures();
    expectWideAsPortable(60, [&](u32 seed) { randomTexturing(seed, textures); });
}

TEST(GXThreads, FramesAfterTheFirstAllocateNothing)
{
    const std::vector<u8> texels = testTexels();
    std::vector<u8> list(1 << 16);
    for (f32 area : {0.0f, -1.0f})
        for (u32 threads : {1u, 4u}) {
            GXHostSetThreads(threads);
            GXHostSetParallelArea(area);
            gxt::init(W, H);
            u64 before = 0;
            for (int frame = 0; frame < 3; ++frame) {
                if (frame == 1)
                    before = g_allocations.load();
                gxt::clear({10, 20, 30, 255});
                Random r{7};
                randomBatches(r, texels);
                // Then a frame's worth of primitives of one state.
                manyStrips(r, 300);
                longStrips(r, list);
                GXDrawDone();
            }
            EXPECT_EQ(g_allocations.load(), before) << threads << " threads, parallel area " << area;
        }
    GXHostSetParallelArea(-1);
    GXHostSetThreads(0);
}

// Primitives may be held back and drawn together, but whatever reads the
// buffers or the counts, copies the frame, changes the state or the threads,
// or replaces a texture being sampled sees (or keeps) what drawing each at
// once gives: the same frame with GXDrawDone after every primitive, on any
// thread count.
std::vector<u64> framesWithReadsBetween(bool drawDoneEach, u32 threads)
{
    GXHostSetThreads(threads);
    Random r{42};
    std::vector<u64> seen;
    std::vector<u8> texels = testTexels();
    std::vector<u8> xfb(W * H * 2);
    auto strips = [&](int n) {
        for (int k = 0; k < n; ++k) {
            manyStrips(r, 1);
            if (drawDoneEach)
                GXDrawDone();
        }
    };
    auto peeks = [&] {
        for (u32 i = 0; i < 16; ++i) {
            const u32 x = (i * 37) % W, y = (i * 53) % H;
            const GXColor c = GXHostPeekEfb(x, y);
            seen.push_back((u64)c.r | c.g << 8 | c.b << 16 | (u64)GXHostPeekEfbZ(x, y) << 24);
        }
    };
    gxt::init(W, H, {30, 40, 50, 255});
    u64 triangles0, pixels0, triangles, pixels;
    GXHostRasterCounts(triangles0, pixels0);
    gxt::orthoPixels(W, H);
    gxt::describePosColorTex();
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXTexObj to;
    GXInitTexObj(&to, texels.data(), 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXLoadTexObj(&to, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    // Blending and depth make every pixel's result depend on its writes' order.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    // Enough triangles that on several threads some of them are being drawn
    // while the rest are sent.
    strips(300);
    peeks();
    GXHostRasterCounts(triangles, pixels);
    seen.push_back(triangles - triangles0);
    seen.push_back(pixels - pixels0);
    strips(300);
    // The texture's bytes change (and are flushed) under the primitives that sample it.
    for (u8& b : texels)
        b = (u8)(b * 7 + 1);
    DCFlushRange(texels.data(), (u32)texels.size());
    strips(300);
    GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    strips(40);
    // A copy to the display buffer mid-frame, then one that clears.
    GXSetDispCopySrc(0, 0, W, H);
    GXSetDispCopyDst(W, H);
    GXCopyDisp(xfb.data(), GX_FALSE);
    seen.insert(seen.end(), xfb.begin(), xfb.end());
    strips(40);
    GXCopyDisp(xfb.data(), GX_TRUE);
    seen.insert(seen.end(), xfb.begin(), xfb.end());
    // Scaled copies of rows from the middle, each line from its own row,
    // while the strips before are still drawn in other rows.
    for (f32 scale : {1.7f, 0.6f}) {
        strips(40);
        GXSetDispCopySrc(3, 13, W - 5, H / 2);
        GXSetDispCopyYScale(scale);
        GXCopyDisp(xfb.data(), GX_TRUE);
        seen.insert(seen.end(), xfb.begin(), xfb.end());
    }
    GXSetDispCopyYScale(1.0f);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    strips(60);
    GXHostSetThreads(threads == 1 ? 5 : 1);
    strips(60);
    GXHostRasterCounts(triangles, pixels);
    seen.push_back(triangles - triangles0);
    seen.push_back(pixels - pixels0);
    for (u32 b : gxt::frameBits(W, H))
        seen.push_back(b);
    return seen;
}


TEST(GXThreads, WhatReadsTheFrameSeesEveryPrimitiveSentBefore)
{
    const std::vector<u64> reference = framesWithReadsBetween(true, 1);
    for (f32 area : {-1.0f, 0.0f})
        for (u32 threads : {1u, 3u, 8u}) {
            GXHostSetParallelArea(area);
            EXPECT_TRUE(framesWithReadsBetween(false, threads) == reference)
                << threads << " threads, parallel area " << area;
        }
    GXHostSetParallelArea(-1);
    GXHostSetThreads(0);
}

// A frame whose state changes under every few strips (blending, depth,
// registers, texture or none, colour channels: another count of attributes
// interpolated) keeps each strip's own state, however many states wait in
// the queue, while long runs of it are drawn on the other threads as the
// next states are compiled, and while a small texture cache drops what is
// not sampled by the state being compiled. With long strips, each state's
// batch is set in window space while the other threads draw the last
// state's triangles.
void statesUnderQueuedStrips(u32 seed, const std::vector<std::vector<u8>>& textures, int vertices = 12)
{
    Random r{seed};
    gxt::init(W, H, {r.byte(), r.byte(), r.byte(), 255});
    gxt::orthoPixels(W, H);
    gxt::describePosColorTex();
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    for (int k = 0; k < 250; ++k) {
        static const GXBlendMode blends[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_SUBTRACT, GX_BM_LOGIC};
        GXSetBlendMode(blends[r.next(4)], (GXBlendFactor)r.next(8), (GXBlendFactor)r.next(8),
                       (GXLogicOp)r.next(16));
        GXSetZMode((GXBool)r.next(2), (GXCompare)r.next(8), (GXBool)r.next(2));
        GXSetTevColor(GX_TEVREG0, {r.byte(), r.byte(), r.byte(), r.byte()});
        const u32 kind = r.next(3); // colour alone, texture alone, both
        GXSetNumChans(kind != 1);
        GXSetNumTexGens(kind != 0);
        if (kind != 0) {
            GXTexObj to;
            GXInitTexObj(&to, textures[r.next((u32)textures.size())].data(), 16, 16, GX_TF_RGBA8,
                         (GXTexWrapMode)r.next(3), (GXTexWrapMode)r.next(3), GX_FALSE);
            GXLoadTexObj(&to, GX_TEXMAP0);
        }
        GXSetTevOrder(GX_TEVSTAGE0, kind != 0 ? GX_TEXCOORD0 : GX_TEXCOORD_NULL,
                      kind != 0 ? GX_TEXMAP0 : GX_TEXMAP_NULL, kind != 1 ? GX_COLOR0A0 : GX_COLOR_NULL);
        static const GXTevMode modes[] = {GX_MODULATE, GX_DECAL, GX_REPLACE, GX_PASSCLR, GX_BLEND};
        GXSetTevOp(GX_TEVSTAGE0, kind == 0 ? GX_PASSCLR : modes[r.next(5)]);
        manyStrips(r, 1 + (int)r.next(3), vertices);
    }
    GXDrawDone();
}

TEST(GXThreads, QueuedTrianglesKeepTheStateTheyWereSentWith)
{
    std::vector<std::vector<u8>> textures;
    for (u32 t = 0; t < 3; ++t) {
        std::vector<u8> img(16 * 16 * 4);
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = (u8)(i * (29 + 18 * t) + t * 71);
        textures.push_back(gxt::encode(img, 16, 16, GX_TF_RGBA8));
    }
    for (size_t cacheBytes : {(size_t)0, (size_t)1}) {
        for (int vertices : {12, 160}) {
            GXHostSetTextureCacheLimit(cacheBytes);
            for (u32 seed = 1; seed <= 4; ++seed) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << ", cache limit " << cacheBytes << ", strips of "
                                                  << vertices);
                // Each strip drawn as it is sent, and the same queued.
                GXHostSetThreads(1);
                statesUnderQueuedStrips(seed, textures, vertices);
                const std::vector<u32> one = gxt::frameBits(W, H);
                for (f32 area : {-1.0f, 0.0f})
                    for (u32 threads : {2u, 5u}) {
                        GXHostSetParallelArea(area);
                        GXHostSetThreads(threads);
                        statesUnderQueuedStrips(seed, textures, vertices);
                        EXPECT_TRUE(gxt::frameBits(W, H) == one) << threads << " threads, parallel area " << area;
                    }
            }
        }
    }
    GXHostSetTextureCacheLimit(0);
    GXHostSetParallelArea(-1);
    GXHostSetThreads(0);
}

// With no thread count set, the machine's count of cores is asked once, not
// for every job and primitive (the C library reads a system file each time),
// and it is the count the drawing uses.
std::atomic<u32> g_coreQueries{0};

TEST(GXThreads, TheMachinesCoreCountIsAskedOnce)
{
    GXHostSetThreads(0);
    g_coreQueries = 0;
    gxTilesSetCoreCount([]() -> u32 {
        g_coreQueries.fetch_add(1, std::memory_order_relaxed);
        return 3;
    });
    const std::vector<u8> texels = testTexels();
    for (f32 area : {0.0f, -1.0f})
        for (u32 frame = 1; frame <= 3; ++frame) {
            GXHostSetParallelArea(area);
            randomScene(frame, texels);
            Random r{frame};
            manyStrips(r, 200);
            GXDrawDone();
        }
    EXPECT_EQ(gxTilesThreads(), 3u);
    EXPECT_EQ(g_coreQueries.load(), 1u);
    GXHostSetParallelArea(-1);
    gxTilesSetCoreCount(nullptr);
}

// A death test forks the process wherever its drawing threads are: one only
// just started may be inside the thread library or the allocator then, and
// the child, with that lock held for ever, would hang at its first
// allocation. The fork waits for every worker to be asleep.
TEST(GXThreads, AForkedChildAllocatesAndDrawsWhateverTheWorkersWereDoing)
{
    const std::vector<u8> texels = testTexels();
    for (int round = 0; round < 40; ++round) {
        // Fresh workers, the fork at once while they start.
        gxTilesSetThreads(1);
        gxTilesSetThreads(4);
        gxTilesChain([](void*, u32, u32, u32) {}, nullptr, 4);
        EXPECT_EXIT(
            {
                alarm(20);
                for (size_t size = 16; size <= (4u << 20); size *= 2) {
                    void* volatile block = std::malloc(size);
                    std::free(block);
                }
                randomScene(round, texels);
                GXDrawDone();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "")
            << "round " << round;
    }
    GXHostSetThreads(0);
}
