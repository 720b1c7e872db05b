// The triangle walk's interpolation: perspective triangles carrying every
// number of attribute groups (no colour up to two colours and eight texture
// coordinates), rows longer than a span and slivers of a pixel, drawn with the
// portable code and with the processor's wider vectors. Each coordinate picks
// texels of a noisy texture at a large scale, and each colour weighs one
// stage, so a coordinate, a colour or 1 / w computed otherwise moves pixels.
#include <gtest/gtest.h>

#include <vector>

#include "gx/gx_record.h"
#include "gx_util.h"

namespace {

using gxt::Random;

const u32 W = 256, H = 96;

std::vector<u8> noiseTexels(u32 seed)
{
    Random r{seed};
    std::vector<u8> img(32 * 32 * 4);
    for (u8& b : img)
        b = r.byte();
    return gxt::encode(img, 32, 32, GX_TF_RGBA8);
}

// A frame of perspective triangles carrying colours colour channels and
// coords texture coordinates, each coordinate sampling a texture of its own.
void drawGroups(u32 seed, u32 colours, u32 coords, const std::vector<std::vector<u8>>& textures)
{
    Random r{seed * 7919u + colours * 31u + coords};
    gxt::init(W, H, {r.byte(), r.byte(), r.byte(), 255});
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    for (u32 c = 0; c < colours; ++c) {
        GXSetVtxDesc((GXAttr)(GX_VA_CLR0 + c), GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, (GXAttr)(GX_VA_CLR0 + c), GX_CLR_RGBA, GX_RGBA8, 0);
    }
    for (u32 t = 0; t < coords; ++t) {
        GXSetVtxDesc((GXAttr)(GX_VA_TEX0 + t), GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, (GXAttr)(GX_VA_TEX0 + t), GX_TEX_ST, GX_F32, 0);
        GXSetTexCoordGen2((GXTexCoordID)t, r.next(2) ? GX_TG_MTX3x4 : GX_TG_MTX2x4, (GXTexGenSrc)(GX_TG_TEX0 + t),
                          GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        GXTexObj to;
        const std::vector<u8>& texels = textures[t % textures.size()];
        GXInitTexObj(&to, texels.data(), 32, 32, GX_TF_RGBA8, GX_REPEAT, GX_MIRROR, GX_FALSE);
        if (r.next(2))
            GXInitTexObjLOD(&to, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&to, (GXTexMapID)t);
    }
    GXSetNumChans((u8)colours);
    GXSetNumTexGens((u8)coords);
    // Stage i mixes the last result with texture i, weighed by a colour.
    const u32 stages = coords ? coords : 1;
    GXSetNumTevStages((u8)stages);
    GXSetTevColor(GX_TEVPREV, {r.byte(), r.byte(), r.byte(), r.byte()});
    for (u32 i = 0; i < stages; ++i) {
        const GXTevStageID st = (GXTevStageID)i;
        const GXChannelID chan = colours == 0 ? GX_COLOR_NULL : (i % colours ? GX_COLOR1A1 : GX_COLOR0A0);
        GXSetTevOrder(st, coords ? (GXTexCoordID)i : GX_TEXCOORD_NULL, coords ? (GXTexMapID)i : GX_TEXMAP_NULL,
                      chan);
        GXSetTevColorIn(st, GX_CC_CPREV, coords ? GX_CC_TEXC : GX_CC_ONE, colours ? GX_CC_RASC : GX_CC_HALF,
                        GX_CC_ZERO);
        GXSetTevAlphaIn(st, GX_CA_APREV, coords ? GX_CA_TEXA : GX_CA_KONST, colours ? GX_CA_RASA : GX_CA_KONST,
                        GX_CA_ZERO);
        GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    GXSetFog(r.next(2) ? GX_FOG_PERSP_LIN : GX_FOG_NONE, 2.0f, 30.0f, 1.0f, 100.0f,
             {r.byte(), r.byte(), r.byte(), 255});
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    Mtx44 proj;
    C_MTXPerspective(proj, 60.0f, (f32)W / H, 1.0f, 100.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXSetCullMode(GX_CULL_NONE);
    auto vertex = [&](f32 x, f32 y, f32 z) {
        GXPosition3f32(x * -z, y * -z, z);
        for (u32 c = 0; c < colours; ++c)
            GXColor4u8(r.byte(), r.byte(), r.byte(), r.byte());
        for (u32 t = 0; t < coords; ++t)
            GXTexCoord2f32(r.range(-40.0f, 40.0f), r.range(-40.0f, 40.0f));
    };
    for (int k = 0; k < 12; ++k) {
        // Mostly wide triangles (rows past a span), some slivers and specks.
        const u32 kind = r.next(4);
        const f32 size = kind == 0 ? r.range(0.002f, 0.02f) : r.range(0.3f, 2.5f);
        const f32 cx = r.range(-1.0f, 1.0f), cy = r.range(-0.5f, 0.5f);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        for (int v = 0; v < 3; ++v) {
            // Kind 1: a sliver a few rows high across the frame.
            const f32 sx = kind == 1 ? size : r.range(-size, size);
            const f32 sy = kind == 1 ? r.range(-0.01f, 0.01f) : r.range(-size, size);
            vertex(cx + (v == 2 ? -sx : sx) * (v == 1 ? 0.3f : 1.0f), cy + sy * (f32)(v - 1), -r.range(1.5f, 40.0f));
        }
        GXEnd();
    }
    GXDrawDone();
}

u64 fnv(u64 h, const std::vector<u32>& words)
{
    for (u32 w : words)
        for (int b = 0; b < 4; ++b)
            h = (h ^ (w >> 8 * b & 0xff)) * 0x100000001b3ull;
    return h;
}

} // namespace

TEST(GXRaster, EveryAttributeGroupCountInterpolatesTheSameWithWiderVectorsAndAsBefore)
{
    const std::vector<std::vector<u8>> textures = {noiseTexels(1), noiseTexels(2), noiseTexels(3)};
    u64 digest = 0xcbf29ce484222325ull;
    for (u32 colours = 0; colours <= 2; ++colours)
        for (u32 coords = 0; coords <= 8; ++coords)
            for (u32 seed = 1; seed <= 2; ++seed) {
                GXHostSetWideVectors(false);
                drawGroups(seed, colours, coords, textures);
                const std::vector<u32> portable = gxt::frameBits(W, H);
                GXHostSetWideVectors(true);
                drawGroups(seed, colours, coords, textures);
                EXPECT_TRUE(gxt::frameBits(W, H) == portable)
                    << colours << " colours, " << coords << " coordinates, seed " << seed;
                digest = fnv(digest, portable);
            }
    // The frames of the plain pixel-by-pixel walk (each sum stepped alone).
    EXPECT_EQ(digest, 0x893a1e124edfbec7ull) << std::hex << digest;
}
