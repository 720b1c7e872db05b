// The pixel stage on random states (every blend mode and factor, every logic
// operation, both alpha comparisons and how they join, every pixel format
// and write mask, dithering on and off) and the texture environment's
// operands on random swaps and mixed sources: what the portable code and the
// processor's wider vectors draw, bit for bit, and for the pixel stage what
// each pixel's arithmetic, worked out here one pixel at a time, gives.
#include <gtest/gtest.h>

#include <vector>

#include "gx/gx_record.h"
#include "gx_util.h"

namespace {

using gxt::Random;

GXColor randomColor(Random& r)
{
    return {r.byte(), r.byte(), r.byte(), r.byte()};
}

const u32 W = 44, H = 10;

struct PixelState {
    GXBlendMode mode;
    GXBlendFactor src, dst;
    GXLogicOp op;
    GXCompare comp[2];
    u8 ref[2];
    GXAlphaOp aop;
    GXPixelFmt fmt;
    bool colorUpdate, alphaUpdate, dither;
};

PixelState randomState(Random& r)
{
    static const GXBlendMode modes[] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT};
    static const GXPixelFmt fmts[] = {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16};
    PixelState s;
    s.mode = modes[r.next(10) < 6 ? 1 : r.next(4)];
    s.src = (GXBlendFactor)r.next(8);
    s.dst = (GXBlendFactor)r.next(8);
    s.op = (GXLogicOp)r.next(16);
    // Mostly no alpha compare; else near the references, where it turns.
    const bool compare = r.next(3) == 0;
    for (int i = 0; i < 2; ++i) {
        s.comp[i] = compare ? (GXCompare)r.next(8) : GX_ALWAYS;
        s.ref[i] = r.next(4) == 0 ? (u8)(r.next(2) * 255) : r.byte();
    }
    s.aop = compare ? (GXAlphaOp)r.next(4) : GX_AOP_AND;
    s.fmt = fmts[r.next(3)];
    const u32 update = r.next(6);
    s.colorUpdate = update != 4;
    s.alphaUpdate = update != 5;
    s.dither = r.next(2);
    return s;
}

// ---- One pixel's arithmetic ----

bool compares(GXCompare f, int a, int ref)
{
    switch (f) {
    case GX_NEVER: return false;
    case GX_LESS: return a < ref;
    case GX_EQUAL: return a == ref;
    case GX_LEQUAL: return a <= ref;
    case GX_GREATER: return a > ref;
    case GX_NEQUAL: return a != ref;
    case GX_GEQUAL: return a >= ref;
    default: return true;
    }
}

// A source factor's colour reads the buffer's colour, a buffer's factor the source's.
int factor(GXBlendFactor f, bool isSrc, int k, const int* s, const int* d)
{
    switch (f) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return isSrc ? d[k] : s[k];
    case GX_BL_INVSRCCLR: return 255 - (isSrc ? d[k] : s[k]);
    case GX_BL_SRCALPHA: return s[3];
    case GX_BL_INVSRCALPHA: return 255 - s[3];
    case GX_BL_DSTALPHA: return d[3];
    default: return 255 - d[3];
    }
}

int logic(GXLogicOp op, int s, int d)
{
    switch (op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & ~d;
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return ~s & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return ~(s | d);
    case GX_LO_EQUIV: return ~(s ^ d);
    case GX_LO_INV: return ~d;
    case GX_LO_REVOR: return s | ~d;
    case GX_LO_INVCOPY: return ~s;
    case GX_LO_INVOR: return ~s | d;
    case GX_LO_NAND: return ~(s & d);
    default: return 255;
    }
}

// What the format keeps of channel k, widened back to 8 bits (5 or 6 bits
// repeat their top bits below them); alpha 255 where the format has none.
int keep(GXPixelFmt fmt, int k, int v)
{
    if (fmt == GX_PF_RGBA6_Z24)
        return (v & 0xfc) | v >> 6;
    if (k == 3)
        return 255;
    if (fmt == GX_PF_RGB565_Z16)
        return k == 1 ? (v & 0xfc) | v >> 6 : (v & 0xf8) | v >> 5;
    return v;
}

// The buffer's word after a pixel of colour src is drawn over old.
u32 expectedWord(const PixelState& st, GXColor src, u32 old)
{
    const int s[4] = {src.r, src.g, src.b, src.a};
    const int d[4] = {(int)(old & 255), (int)(old >> 8 & 255), (int)(old >> 16 & 255), (int)(old >> 24)};
    const bool c0 = compares(st.comp[0], s[3], st.ref[0]), c1 = compares(st.comp[1], s[3], st.ref[1]);
    const bool pass = st.aop == GX_AOP_AND ? c0 && c1 : st.aop == GX_AOP_OR ? c0 || c1 : st.aop == GX_AOP_XOR ? c0 != c1 : c0 == c1;
    if (!pass)
        return old;
    const bool hasAlpha = st.fmt == GX_PF_RGBA6_Z24;
    u32 word = 0;
    for (int k = 0; k < 4; ++k) {
        int v = s[k];
        if (st.mode == GX_BM_BLEND) {
            const int x = s[k] * factor(st.src, true, k, s, d) + d[k] * factor(st.dst, false, k, s, d);
            v = std::min((x + (x >> 8) + 128) >> 8, 255);
        } else if (st.mode == GX_BM_SUBTRACT) {
            v = std::max(d[k] - s[k], 0);
        } else if (st.mode == GX_BM_LOGIC) {
            v = logic(st.op, s[k], d[k]) & 255;
        }
        const bool written = k < 3 ? st.colorUpdate : st.alphaUpdate && hasAlpha;
        v = keep(st.fmt, k, written ? v : d[k]);
        if (k == 3 && hasAlpha && !st.alphaUpdate)
            v = d[3];
        word |= (u32)v << (8 * k);
    }
    return word;
}

// ---- Drawing ----

void setState(const PixelState& st)
{
    GXSetPixelFmt(st.fmt, GX_ZC_LINEAR);
    GXSetBlendMode(st.mode, st.src, st.dst, st.op);
    GXSetAlphaCompare(st.comp[0], st.ref[0], st.aop, st.comp[1], st.ref[1]);
    GXSetColorUpdate(st.colorUpdate);
    GXSetAlphaUpdate(st.alphaUpdate);
    GXSetDither(st.dither);
}

// A pixel-sized quad of one colour at each pixel where colors has one
// (alpha 0 in skip leaves the pixel out), all in one primitive, so that
// spans gather pixels of many colours, some in runs, some with gaps.
void pixelQuads(const std::vector<GXColor>& colors, const std::vector<bool>& drawn)
{
    u32 count = 0;
    for (bool d : drawn)
        count += d;
    if (!count)
        return;
    GXBegin(GX_QUADS, GX_VTXFMT0, (u16)(4 * count));
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x) {
            if (!drawn[y * W + x])
                continue;
            const GXColor c = colors[y * W + x];
            const f32 x0 = (f32)x, y0 = (f32)y;
            gxt::vtx(x0, y0, -0.5f, c);
            gxt::vtx(x0 + 1, y0, -0.5f, c);
            gxt::vtx(x0 + 1, y0 + 1, -0.5f, c);
            gxt::vtx(x0, y0 + 1, -0.5f, c);
        }
    GXEnd();
}

std::vector<u32> efbWords()
{
    GXDrawDone();
    std::vector<u32> words;
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x) {
            const GXColor c = GXHostPeekEfb(x, y);
            words.push_back((u32)c.r | c.g << 8 | c.b << 16 | (u32)c.a << 24);
        }
    return words;
}

// A random background, then random pixels over it on a random state (made
// to blend as adjust says, where given): every pixel as expectedWord says.
void expectPixelStage(u32 seed, bool wide, void (*adjust)(PixelState&) = nullptr)
{
    Random r{seed};
    PixelState st = randomState(r);
    if (adjust)
        adjust(st);
    GXHostSetWideVectors(wide);
    gxt::init(W, H);
    gxt::describePosColor();
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    PixelState plain = st;
    plain.mode = GX_BM_NONE;
    plain.comp[0] = plain.comp[1] = GX_ALWAYS;
    plain.aop = GX_AOP_AND;
    plain.colorUpdate = plain.alphaUpdate = true;
    setState(plain);
    std::vector<GXColor> colors(W * H);
    std::vector<bool> drawn(W * H, true);
    for (GXColor& c : colors)
        c = randomColor(r);
    pixelQuads(colors, drawn);
    const std::vector<u32> old = efbWords();
    for (u32 i = 0; i < W * H; ++i) {
        colors[i] = randomColor(r);
        drawn[i] = r.next(8) != 0;
    }
    setState(st);
    pixelQuads(colors, drawn);
    const std::vector<u32> now = efbWords();
    u32 wrong = 0;
    for (u32 i = 0; i < W * H && wrong < 3; ++i) {
        const u32 want = drawn[i] ? expectedWord(st, colors[i], old[i]) : old[i];
        if (now[i] != want) {
            ++wrong;
            ADD_FAILURE() << "seed " << seed << (wide ? " wide" : " portable") << ": pixel " << i % W << ", " << i / W
                          << " is " << std::hex << now[i] << ", not " << want << " (source " << (u32)colors[i].r << " "
                          << (u32)colors[i].g << " " << (u32)colors[i].b << " " << (u32)colors[i].a << " over " << old[i]
                          << "; mode " << st.mode << " factors " << st.src << " " << st.dst << " op " << st.op << ")";
        }
    }
}

TEST(GXPixelStage, EveryBlendCompareAndWriteGivesEachPixelsArithmeticOnBothVectorWidths)
{
    for (u32 seed = 1; seed <= 400; ++seed)
        for (bool wide : {false, true})
            expectPixelStage(seed, wide);
    GXHostSetWideVectors(true);
}

// Translucency by the source's alpha, darkening by the buffer's alpha and
// the logic and, the game's usual blends, have loops of their own: on every
// format, write mask, alpha compare and dithering.
TEST(GXPixelStage, TheUsualBlendsGiveEachPixelsArithmeticOnBothVectorWidths)
{
    void (*const blends[])(PixelState&) = {
        [](PixelState& st) {
            st.mode = GX_BM_BLEND;
            st.src = GX_BL_SRCALPHA;
            st.dst = GX_BL_INVSRCALPHA;
        },
        [](PixelState& st) {
            st.mode = GX_BM_BLEND;
            st.src = GX_BL_ZERO;
            st.dst = GX_BL_INVDSTALPHA;
        },
        [](PixelState& st) {
            st.mode = GX_BM_LOGIC;
            st.op = GX_LO_AND;
        },
    };
    for (auto blend : blends)
        for (u32 seed = 1; seed <= 120; ++seed)
            for (bool wide : {false, true})
                expectPixelStage(seed, wide, blend);
    GXHostSetWideVectors(true);
}

// ---- The texture environment's operands ----

// Two stages reading random sources through random swap tables, colour and
// alpha halves from different places (put together per span), over
// gradients of colour and depth; random depth tests and blends over the result.
void randomOperands(u32 seed, const std::vector<u8>& texels)
{
    Random r{seed};
    gxt::init(W, H);
    gxt::describePosColorTex();
    GXSetNumChans(2);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR1A1, randomColor(r));
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXTexObj to;
    GXInitTexObj(&to, texels.data(), 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXLoadTexObj(&to, GX_TEXMAP0);
    for (int t = 0; t < 4; ++t)
        GXSetTevSwapModeTable((GXTevSwapSel)t, (GXTevColorChan)r.next(4), (GXTevColorChan)r.next(4),
                              (GXTevColorChan)r.next(4), (GXTevColorChan)r.next(4));
    for (int k = 0; k < 4; ++k)
        GXSetTevKColor((GXTevKColorID)k, randomColor(r));
    for (int reg = 1; reg < 4; ++reg)
        GXSetTevColor((GXTevRegID)reg, randomColor(r));
    for (int batch = 0; batch < 4; ++batch) {
        const u32 stages = 1 + r.next(2);
        GXSetNumTevStages((u8)stages);
        for (u32 i = 0; i < stages; ++i) {
            const GXTevStageID id = (GXTevStageID)i;
            GXSetTevOrder(id, r.next(3) ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, r.next(3) ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                          r.next(3) ? GX_COLOR0A0 : GX_COLOR1A1);
            GXSetTevSwapMode(id, (GXTevSwapSel)r.next(4), (GXTevSwapSel)r.next(4));
            GXSetTevColorIn(id, (GXTevColorArg)r.next(16), (GXTevColorArg)r.next(16), (GXTevColorArg)r.next(16),
                            (GXTevColorArg)r.next(16));
            GXSetTevAlphaIn(id, (GXTevAlphaArg)r.next(8), (GXTevAlphaArg)r.next(8), (GXTevAlphaArg)r.next(8),
                            (GXTevAlphaArg)r.next(8));
            GXSetTevColorOp(id, (GXTevOp)r.next(2), (GXTevBias)r.next(3), (GXTevScale)r.next(4), (GXBool)r.next(2),
                            (GXTevRegID)(i + 1 == stages ? 0 : r.next(4)));
            GXSetTevAlphaOp(id, (GXTevOp)r.next(2), (GXTevBias)r.next(3), (GXTevScale)r.next(4), (GXBool)r.next(2),
                            (GXTevRegID)(i + 1 == stages ? 0 : r.next(4)));
            GXSetTevKColorSel(id, (GXTevKColorSel)r.next(0x20));
            GXSetTevKAlphaSel(id, (GXTevKAlphaSel)r.next(0x20));
        }
        setState(randomState(r));
        GXSetZMode((GXBool)r.next(2), (GXCompare)r.next(8), (GXBool)r.next(2));
        GXSetZCompLoc((GXBool)r.next(2));
        // Quads with a colour and a depth at each corner: colours and depths that differ per pixel.
        for (int q = 0; q < 3; ++q) {
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const f32 x0 = (f32)r.next(W / 2), y0 = (f32)r.next(H / 2);
            const f32 x1 = x0 + 4 + (f32)r.next(W), y1 = y0 + 2 + (f32)r.next(H);
            const f32 pos[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            for (const auto& p : pos) {
                GXPosition3f32(p[0], p[1], -(f32)r.next(1000) / 1000.0f);
                const GXColor c = randomColor(r);
                GXColor4u8(c.r, c.g, c.b, c.a);
                GXTexCoord2f32(p[0] / 7.0f, p[1] / 5.0f);
            }
            GXEnd();
        }
    }
    GXDrawDone();
}

TEST(GXPixelStage, RandomOperandsSwapsAndBlendsDrawTheSameWithWiderVectors)
{
    std::vector<u8> img(16 * 16 * 4);
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = (u8)(i * 53 + (i >> 4) * 31);
    const std::vector<u8> texels = gxt::encode(img, 16, 16, GX_TF_RGBA8);
    for (u32 seed = 1; seed <= 150; ++seed) {
        GXHostSetWideVectors(false);
        randomOperands(seed, texels);
        const std::vector<u32> portable = gxt::frameBits(W, H);
        GXHostSetWideVectors(true);
        randomOperands(seed, texels);
        EXPECT_TRUE(gxt::frameBits(W, H) == portable) << "seed " << seed;
    }
}

} // namespace
