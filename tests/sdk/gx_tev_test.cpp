// The texture-environment programmes the game's back end builds: each stage's
// state as it sets it, and the colour that comes out.
#include <gtest/gtest.h>

#include <vector>

#include "gx/gx_record.h"
#include "gx_util.h"

namespace {

// The colour half shared by both stage pairs of the back end: stage k takes
// texture x konst 2 through swap table 1, stage k+1 adds texture x konst 1
// through swap table 2.
void konstPair(GXTevStageID k, GXTexCoordID c0, GXTexMapID m0, GXTexCoordID c1, GXTexMapID m1)
{
    GXTevStageID k1 = (GXTevStageID)(k + 1);
    GXSetTevOrder(k, c0, m0, GX_COLOR_NULL);
    GXSetTevSwapMode(k, GX_TEV_SWAP0, GX_TEV_SWAP1);
    GXSetTevColorIn(k, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevKColorSel(k, GX_TEV_KCSEL_K2);
    GXSetTevOrder(k1, c1, m1, GX_COLOR_NULL);
    GXSetTevSwapMode(k1, GX_TEV_SWAP0, GX_TEV_SWAP2);
    GXSetTevColorIn(k1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
    GXSetTevKColorSel(k1, GX_TEV_KCSEL_K1);
}

// The palette pair on stages k, k+1: red and green from map 0's palette, blue
// and alpha from map 1's.
void palettePair(GXTevStageID k)
{
    konstPair(k, GX_TEXCOORD0, GX_TEXMAP0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetTevColorOp(k, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaIn((GXTevStageID)(k + 1), GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_ZERO);
}

void backEndConstants()
{
    GXSetTevKColor(GX_KCOLOR1, {0, 0, 255, 255});
    GXSetTevKColor(GX_KCOLOR2, {255, 255, 0, 0});
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
}

} // namespace

TEST(GXTev, ShortcutsSetTheStageInputs)
{
    gxt::init(8, 8);
    struct Case {
        GXTevMode mode;
        u8 c[4], a[4];
    } cases[] = {
        {GX_MODULATE, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO}},
        {GX_REPLACE, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}},
        {GX_PASSCLR, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA}},
    };
    for (const Case& c : cases) {
        GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_4, GX_FALSE, GX_TEVREG1);
        GXSetTevOp(GX_TEVSTAGE3, c.mode);
        const GXTevStage& t = GXHostSnapshot().tev[3];
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t.colorIn[i], c.c[i]) << c.mode;
            EXPECT_EQ(t.alphaIn[i], c.a[i]) << c.mode;
        }
        EXPECT_EQ(t.colorOp, GX_TEV_ADD);
        EXPECT_EQ(t.colorScale, GX_CS_SCALE_1);
        EXPECT_EQ(t.colorClamp, GX_TRUE);
        EXPECT_EQ(t.colorOut, GX_TEVPREV);
    }
    // After GXInit every stage's konst selections are 1/4 for colour and 1 for alpha.
    EXPECT_EQ(GXHostSnapshot().tev[15].kcsel, GX_TEV_KCSEL_1_4);
    EXPECT_EQ(GXHostSnapshot().tev[15].kasel, GX_TEV_KASEL_1);
}

// The 32-bit palette: one index texture read through two IA8 palettes,
// table 0 = green << 8 | red, table 1 = alpha << 8 | blue.
TEST(GXTev, PalettePairRebuildsTheFullColour)
{
    const GXColor colors[4] = {{10, 200, 30, 255}, {255, 0, 128, 64}, {77, 88, 99, 0}, {250, 251, 252, 253}};
    static u16 table0[256], table1[256];
    for (int i = 0; i < 4; ++i) {
        table0[i] = (u16)(colors[i].g << 8 | colors[i].r);
        table1[i] = (u16)(colors[i].a << 8 | colors[i].b);
    }
    std::vector<u8> idx(8 * 4);
    for (int i = 0; i < 32; ++i)
        idx[i] = (u8)((i % 8) / 2);
    std::vector<u8> tex = gxt::encodeIndices(idx, 8, 4, GX_TF_C8);
    for (GXPixelFmt fmt : {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24}) {
        gxt::init(8, 4);
        GXSetPixelFmt(fmt, GX_ZC_LINEAR);
        gxt::describePosColorTex();
        backEndConstants();
        GXTlutObj t0, t1;
        GXInitTlutObj(&t0, table0, GX_TL_IA8, 256);
        GXInitTlutObj(&t1, table1, GX_TL_IA8, 256);
        GXTexObj o0, o1;
        GXInitTexObjCI(&o0, tex.data(), 8, 4, GX_TF_C8, GX_REPEAT, GX_REPEAT, GX_FALSE, GX_TLUT0);
        GXInitTexObjCI(&o1, tex.data(), 8, 4, GX_TF_C8, GX_REPEAT, GX_REPEAT, GX_FALSE, GX_TLUT1);
        GXInitTexObjLOD(&o0, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXInitTexObjLOD(&o1, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&o0, GX_TEXMAP0);
        GXLoadTexObj(&o1, GX_TEXMAP1);
        GXLoadTlut(&t0, GX_TLUT0);
        GXLoadTlut(&t1, GX_TLUT1);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        GXSetNumTevStages(2);
        palettePair(GX_TEVSTAGE0);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 c[4][2] = {{0, 0}, {8, 0}, {8, 4}, {0, 4}};
        for (const auto& v : c) {
            GXPosition3f32(v[0], v[1], -0.5f);
            GXColor4u8(255, 255, 255, 255);
            GXTexCoord2f32(v[0] / 8, v[1] / 4);
        }
        GXEnd();
        for (int i = 0; i < 4; ++i) {
            GXColor got = GXHostPeekEfb(2 * i, 1);
            if (fmt == GX_PF_RGB8_Z24) {
                EXPECT_EQ(got.r, colors[i].r) << i;
                EXPECT_EQ(got.g, colors[i].g) << i;
                EXPECT_EQ(got.b, colors[i].b) << i;
            } else {
                EXPECT_EQ(got.a >> 2, colors[i].a >> 2) << i << ": alpha kept in six bits";
            }
        }
    }
}

// The colour-clip fix: lit colours turned into texture coordinates and read
// back through the 128 x 128 IA8 identity texture.
TEST(GXTev, ColourClipPairRebuildsTheLitColours)
{
    static u16 identity[128 * 128];
    // Texel (row y, column x) = (255 y / 127) << 8 | 255 x / 127, in 4 x 4 tiles of 16-bit texels.
    for (u32 y = 0; y < 128; ++y)
        for (u32 x = 0; x < 128; ++x) {
            u32 tile = (y / 4) * 32 + x / 4;
            identity[tile * 16 + (y % 4) * 4 + x % 4] = (u16)((255 * y / 127) << 8 | (255 * x / 127));
        }
    gxt::init(4, 4);
    gxt::describePosColor();
    GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
    backEndConstants();
    GXTexObj to;
    GXInitTexObj(&to, identity, 128, 128, GX_TF_IA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&to, GX_TEXMAP7);
    GXSetNumChans(2);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(3);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_SRTG, GX_TG_COLOR1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(2);
    konstPair(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP7, GX_TEXCOORD2, GX_TEXMAP7);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    const GXColor c0s[] = {{0, 0, 0, 255}, {255, 255, 9, 255}, {128, 37, 200, 255}, {13, 250, 64, 255}};
    const u8 c1r[] = {0, 255, 90, 180};
    for (int i = 0; i < 4; ++i) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
        const f32 c[4][2] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
        for (const auto& v : c) {
            gxt::vtx(v[0], v[1], -0.5f, c0s[i]);
            GXColor4u8(c1r[i], 0, 0, 255);
        }
        GXEnd();
        GXColor got = GXHostPeekEfb(2, 2);
        // Red and green of channel 0, red of channel 1 as blue, within the texture's 128 steps.
        EXPECT_NEAR(got.r, c0s[i].r, 2) << i;
        EXPECT_NEAR(got.g, c0s[i].g, 2) << i;
        EXPECT_NEAR(got.b, c1r[i], 2) << i;
    }
}

// One stage's arithmetic, d ± (a (1 - c) + b c) with bias, scale and clamp,
// read back from an RGB8 frame: register 0 holds 100, register 1 holds 200.
TEST(GXTev, StageArithmetic)
{
    struct Case {
        GXTevColorArg a, b, c, d;
        GXTevOp op;
        GXTevBias bias;
        GXTevScale scale;
        u8 want;
    } cases[] = {
        {GX_CC_C0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 100}, // c = 0 passes a
        {GX_CC_C0, GX_CC_C1, GX_CC_HALF, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 150},   // c 128 weighs 129/256
        {GX_CC_ZERO, GX_CC_C0, GX_CC_ONE, GX_CC_C1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 100},
        {GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 0},    // clamped at 0
        {GX_CC_C0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2, 86},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_2, 255}, // clamped at 255
        {GX_CC_C0, GX_CC_ONE, GX_CC_C0, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 161},
    };
    gxt::init(4, 4);
    gxt::describePosColor();
    GXSetTevColor(GX_TEVREG0, {100, 100, 100, 100});
    GXSetTevColor(GX_TEVREG1, {200, 200, 200, 200});
    for (const Case& c : cases) {
        GXSetTevColorIn(GX_TEVSTAGE0, c.a, c.b, c.c, c.d);
        GXSetTevColorOp(GX_TEVSTAGE0, c.op, c.bias, c.scale, GX_TRUE, GX_TEVPREV);
        const f32 pos[4][3] = {{0, 0, -0.5f}, {4, 0, -0.5f}, {4, 4, -0.5f}, {0, 4, -0.5f}};
        const GXColor white[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        gxt::quad4(pos, white);
        size_t i = &c - cases;
        EXPECT_EQ(GXHostPeekEfb(1, 2).r, c.want) << i;
        EXPECT_EQ(GXHostPeekEfb(3, 3).b, c.want) << i;
    }
}
