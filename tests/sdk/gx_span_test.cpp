// A gathered span through the pixel stage, with the portable code and the
// wider vectors, on random stages, pixel states, buffers and spans of 1 to
// 64 pixels: one run of consecutive words, pixels anywhere, or row pieces
// (the wider vectors test and write those piece by piece under masks).
// When every colour the stages read is the same at every pixel and no
// texture is sampled, the stages run over the first pair alone and, without
// blend, fog or write mask, one word is stored at every pixel: checked
// against the same span with each pixel's colours held apart, and spans of
// one colour in turn against each shaded alone.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "gx/gx_raster_internal.h"
#include "gx/gx_record.h"
#include "gx_util.h"

namespace {

using namespace gxr;
using gxt::Random;

const u32 kWords = 4 * GX_MAX_EFB_WIDTH; // the buffers the spans' pixels lie in

GXColor randomColor(Random& r)
{
    return {r.byte(), r.byte(), r.byte(), r.byte()};
}

// Stages reading colours, registers and constants (never a texture), and a
// random pixel stage; compiled for the processor's wider vectors or not.
void randomState(Random& r, u32 colours, bool wide)
{
    static const GXTevColorArg cArgs[] = {GX_CC_CPREV, GX_CC_APREV, GX_CC_C0, GX_CC_A1, GX_CC_RASC,
                                          GX_CC_RASA,  GX_CC_ONE,   GX_CC_HALF, GX_CC_KONST, GX_CC_ZERO};
    static const GXTevAlphaArg aArgs[] = {GX_CA_APREV, GX_CA_A0, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO};
    static const GXTevOp ops[] = {GX_TEV_ADD, GX_TEV_ADD, GX_TEV_SUB, GX_TEV_COMP_R8_GT, GX_TEV_COMP_RGB8_EQ};
    static const GXPixelFmt fmts[] = {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16};
    static const GXFogType fogs[] = {GX_FOG_NONE, GX_FOG_NONE, GX_FOG_PERSP_LIN, GX_FOG_ORTHO_LIN, GX_FOG_PERSP_EXP};
    GXHostSetWideVectors(wide);
    gxt::init(64, 4);
    GXSetPixelFmt(fmts[r.next(3)], GX_ZC_LINEAR);
    GXSetNumChans((u8)colours);
    GXSetNumTexGens(0);
    const u32 stages = 1 + r.next(3);
    GXSetNumTevStages((u8)stages);
    for (GXTevRegID reg : {GX_TEVPREV, GX_TEVREG0, GX_TEVREG1})
        GXSetTevColor(reg, randomColor(r));
    GXSetTevKColor(GX_KCOLOR0, randomColor(r));
    for (u32 i = 0; i < stages; ++i) {
        const GXTevStageID st = (GXTevStageID)i;
        const GXChannelID chan = r.next(colours) ? GX_COLOR1A1 : GX_COLOR0A0;
        GXSetTevOrder(st, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, chan);
        GXSetTevKColorSel(st, GX_TEV_KCSEL_K0);
        GXSetTevKAlphaSel(st, GX_TEV_KASEL_K0_A);
        GXSetTevColorIn(st, cArgs[r.next(10)], cArgs[r.next(10)], cArgs[r.next(10)], cArgs[r.next(10)]);
        GXSetTevAlphaIn(st, aArgs[r.next(5)], aArgs[r.next(5)], aArgs[r.next(5)], aArgs[r.next(5)]);
        const GXTevRegID out = i + 1 == stages ? GX_TEVPREV : (GXTevRegID)r.next(3);
        GXSetTevColorOp(st, ops[r.next(5)], (GXTevBias)r.next(3), (GXTevScale)r.next(4), r.next(3) != 0, out);
        GXSetTevAlphaOp(st, ops[r.next(5)], (GXTevBias)r.next(3), (GXTevScale)r.next(4), r.next(3) != 0, out);
    }
    const bool compare = r.next(3) == 0;
    GXSetAlphaCompare(compare ? (GXCompare)r.next(8) : GX_ALWAYS, r.byte(), (GXAlphaOp)r.next(4),
                      compare ? (GXCompare)r.next(8) : GX_ALWAYS, r.byte());
    GXSetZMode(r.next(4) != 0, (GXCompare)r.next(8), r.next(2));
    GXSetZCompLoc(r.next(2));
    GXSetBlendMode(r.next(2) ? GX_BM_NONE : (GXBlendMode)r.next(4), (GXBlendFactor)r.next(8),
                   (GXBlendFactor)r.next(8), (GXLogicOp)r.next(16));
    const u32 update = r.next(6);
    GXSetColorUpdate(update != 4);
    GXSetAlphaUpdate(update != 5);
    GXSetFog(fogs[r.next(5)], 2.0f, 30.0f, 1.0f, 100.0f, randomColor(r));
    compile();
    buildVarying(g_pipe);
}

struct Frame {
    std::vector<u32> efb, z;
    u64 pixels = 0;
    bool operator==(const Frame& o) const { return efb == o.efb && z == o.z && pixels == o.pixels; }
};

// A span of random pixels; each colour in use either the same at every
// pixel (held once when Held says so) or varying.
struct SpanCase {
    int n;
    bool run; // the pixels are consecutive words
    std::vector<u32> at, z;
    std::vector<f32> depth, eye;
    u32 sameColours; // colour groups the same at every pixel, a bit each
    v4f colour[2];
    std::vector<v4f> varying; // per pixel and group
};

// How a span's pixels lie in the buffer: one run of consecutive words,
// pixels anywhere, or row pieces of 1 to 12 pixels (as small triangles give).
enum Layout { L_RUN, L_SCATTERED, L_PIECES };

// Pixel indices of the layout: n distinct words of the buffer.
std::vector<u32> randomAt(Random& r, Layout layout, int n)
{
    std::vector<u32> at;
    if (layout == L_RUN) {
        const u32 first = r.next(kWords - kSpan);
        for (int i = 0; i < n; ++i)
            at.push_back(first + (u32)i);
        return at;
    }
    // Distinct slots of 16 words; a piece lies within its slot.
    const u32 slot = layout == L_PIECES ? 16 : 1;
    std::vector<u32> order(kWords / slot);
    std::iota(order.begin(), order.end(), 0u);
    for (u32 k = 0; (int)at.size() < n; ++k) {
        std::swap(order[k], order[k + r.next((u32)order.size() - k)]);
        const u32 len = std::min<u32>(layout == L_PIECES ? 1 + r.next(12) : 1, (u32)(n - (int)at.size()));
        const u32 first = order[k] * slot + (layout == L_PIECES ? r.next(slot - len + 1) : 0);
        for (u32 i = 0; i < len; ++i)
            at.push_back(first + i);
    }
    return at;
}

SpanCase randomSpan(Random& r)
{
    SpanCase s;
    s.n = 1 + (int)(r.next(4) == 0 ? 63 : r.next(64));
    const Layout layout = (Layout)r.next(3);
    s.run = layout == L_RUN;
    s.at = randomAt(r, layout, s.n);
    for (int i = 0; i < s.n; ++i) {
        s.z.push_back(r.next(2) ? 0x800000 : (u32)r.next(0x10000) << 8 | r.byte());
        s.depth.push_back(r.range(-0.1f, 1.1f));
        s.eye.push_back(r.range(0.5f, 120.0f));
    }
    s.sameColours = r.next(4);
    for (v4f& c : s.colour)
        c = v4f{r.range(-20, 280), r.range(-20, 280), r.range(-20, 280), r.range(-20, 280)};
    for (int i = 0; i < 2 * s.n; ++i)
        s.varying.push_back(v4f{r.range(0, 255), r.range(0, 255), r.range(0, 255), r.range(0, 255)});
    return s;
}

// The spans shaded in turn over the buffers before, by one drawing thread
// or each by a thread of its own (Apart: nothing of one span's shading is
// kept for the next); Held: the groups the same at every pixel are held
// once, as the traversal hands them over.
Frame shade(const std::vector<SpanCase>& spans, const Frame& before, bool held, bool apart)
{
    Frame f = before;
    std::unique_ptr<Worker> w;
    for (const SpanCase& s : spans) {
        if (!w || apart)
            w = std::make_unique<Worker>();
        SpanCtx& c = w->span;
        c.efb = f.efb.data();
        c.zbuf = f.z.data();
        c.n = s.n;
        c.run = s.run;
        c.runEnd = s.at[0] + (u32)s.n;
        c.uniform = 0;
        const u32 mask = g_pipe.z16 ? 0xffff00 : 0xffffff;
        for (int i = 0; i < s.n; ++i) {
            c.at[i] = s.at[i];
            c.z[i] = s.z[i] & mask;
            c.in.depth[i] = s.depth[i];
            c.in.eye[i] = s.eye[i];
        }
        for (int ch = 0; ch < 2; ++ch) {
            const int g = g_pipe.colorAt[ch];
            if (g < 0)
                continue;
            const bool same = s.sameColours >> ch & 1;
            if (same && held) {
                c.uniform |= 1u << g;
                c.uniformValue[g] = s.colour[ch];
            }
            for (int i = 0; i < s.n; ++i)
                c.in.attr[i][g] = same ? (held ? v4f{-1, -1, -1, -1} : s.colour[ch]) : s.varying[2 * i + ch];
        }
        const u64 counted = w->count.pixels;
        flushSpan(g_pipe, *w);
        f.pixels += w->count.pixels - counted;
    }
    return f;
}

// The buffers before: random colours, depths half of them the spans' 0x800000.
Frame randomBuffers(Random& r)
{
    Frame f;
    for (u32 i = 0; i < kWords; ++i) {
        f.efb.push_back((u32)r.next(1u << 16) << 16 | r.next(1u << 16));
        f.z.push_back(r.next(2) ? 0x800000 : (u32)r.next(0x10000) << 8 | r.byte());
    }
    return f;
}

} // namespace

// Two spans in turn on one drawing thread: the second of one colour, that
// of the first or not, takes no result of the first that is not its own.
TEST(GXSpan, RunsPiecesAndOneColourShadeAsEachPixelOnBothVectorWidths)
{
    for (u32 seed = 1; seed <= 1500; ++seed) {
        Random r{seed};
        const u32 colours = 1 + r.next(2);
        const u32 stateSeed = r.next(1u << 30);
        std::vector<SpanCase> spans = {randomSpan(r), randomSpan(r)};
        if (r.next(2)) {
            spans[1].sameColours = spans[0].sameColours;
            for (int ch = 0; ch < 2; ++ch)
                spans[1].colour[ch] = r.next(4) ? spans[0].colour[ch] : spans[0].colour[ch] + 1.0f;
        }
        const Frame before = randomBuffers(r);
        Frame want;
        for (bool wide : {false, true}) {
            Random rs{stateSeed};
            randomState(rs, colours, wide);
            if (!wide)
                want = shade(spans, before, false, true);
            for (bool held : {false, true})
                EXPECT_TRUE(shade(spans, before, held, false) == want)
                    << "seed " << seed << (wide ? " wide" : " portable") << (held ? ", held once" : ", per pixel")
                    << ", " << spans[0].n << (spans[0].run ? " in a run" : " in pieces") << ", colours the same "
                    << spans[0].sameColours << " then " << spans[1].sameColours;
        }
    }
    GXHostSetWideVectors(true);
}

// Runs of one colour under a blend the write takes a shortcut for (a logic
// and, darkening by the buffer's alpha, translucency), with no texture, fog,
// alpha compare or depth update, are depth tested and written in one pass on
// the wider vectors: against the portable code, on every compare, write mask
// and pixel format the random state gives, and runs ending anywhere in a
// group of eight.
TEST(GXSpan, OneColourRunsUnderABlendShortcutShadeAsThePortableCode)
{
    struct Blend {
        GXBlendMode mode;
        GXBlendFactor src, dst;
        GXLogicOp op;
    };
    const Blend blends[] = {{GX_BM_LOGIC, GX_BL_ZERO, GX_BL_ZERO, GX_LO_AND},
                            {GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVDSTALPHA, GX_LO_CLEAR},
                            {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR}};
    for (u32 seed = 1; seed <= 600; ++seed) {
        Random r{seed};
        const Blend& b = blends[seed % 3];
        const u32 colours = 1 + r.next(2);
        const u32 stateSeed = r.next(1u << 30);
        const bool compare = r.next(4) != 0;
        const GXCompare func = (GXCompare)r.next(8);
        std::vector<SpanCase> spans = {randomSpan(r), randomSpan(r)};
        for (SpanCase& s : spans) {
            s.run = true;
            s.at = randomAt(r, L_RUN, s.n);
            s.sameColours = 3;
        }
        const Frame before = randomBuffers(r);
        Frame want;
        for (bool wide : {false, true}) {
            Random rs{stateSeed};
            randomState(rs, colours, wide);
            GXSetBlendMode(b.mode, b.src, b.dst, b.op);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{});
            GXSetZMode(compare, func, false);
            compile();
            buildVarying(g_pipe);
            if (wide)
                EXPECT_EQ(g_pipe.fillRuns, wideVectors());
            else
                want = shade(spans, before, false, true);
            EXPECT_TRUE(shade(spans, before, true, false) == want)
                << "seed " << seed << (wide ? " wide" : " portable") << ", blend " << seed % 3 << ", compare "
                << compare << " " << func << ", " << spans[0].n << " then " << spans[1].n << " pixels";
        }
    }
    GXHostSetWideVectors(true);
}
