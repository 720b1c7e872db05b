// The sampling loops of the processor's wider vectors against the portable
// ones, span by span: every filter, pair of wrap modes and kind of
// coordinate, over coordinates that are random, at texel centres (one texel
// a pixel, as full-screen and 2D layers draw), on consecutive texels off
// their centres (level or slanting), and rows of texels that are neither (a
// step of two, in reverse, or one pixel off the run).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gx/gx_raster_internal.h"
#include "gx/gx_record.h"
#include "gx_util.h"

namespace {

using namespace gxr;

const int kGroup = 3; // the coordinate's attribute group

enum Pattern { P_RANDOM, P_CENTRES, P_OFF_CENTRES, P_SLANT, P_STEP_TWO, P_REVERSED, P_ONE_OFF, P_PATTERNS };

struct Size {
    u16 w, h;
};
// Powers of two (a mask in a repeat) and not; rows shorter than eight pixels.
const Size kSizes[] = {{64, 64}, {37, 20}, {5, 3}, {1, 9}, {16, 1}};
const GXTexWrapMode kWraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};

// The loops of the bound texture map 0, portable and wide.
struct Loops {
    Sampler portable{}, wide{};
};

Loops loopsFor(bool projective)
{
    Loops l;
    GXSampler t;
    EXPECT_TRUE(gxTextureSampler(GX_TEXMAP0, t));
    for (Sampler* s : {&l.portable, &l.wide}) {
        GXHostSetWideVectors(s == &l.wide);
        s->tex = t;
        s->group = kGroup;
        s->projective = projective;
        s->fn = pickSampler(t, projective);
    }
    return l;
}

// A span's coordinates in texels of the pattern, from texel (x0, y0): the
// span's rows rowLen pixels long as gathered spans hold them; projected
// spans divide by q a power of two (exactly, so that centres stay centres)
// but for the random pattern, whose q also takes 0.
void fillSpan(SpanIn& in, gxt::Random& r, Pattern p, const Size& sz, bool projective)
{
    int x0 = (int)r.next(4 * sz.w) - 2 * sz.w;
    const int y0 = (int)r.next(4 * sz.h) - 2 * sz.h;
    // Half the rows start a few texels before either edge: a clamp repeats
    // the edge's texel, a repeat starts the row again, within eight pixels.
    if (r.next(2))
        x0 = (r.next(2) ? (int)sz.w : 0) - 1 - (int)r.next(16);
    const int rowLen = 8 + (int)r.next(64);
    const f32 du = r.range(0.0f, 1.0f), dv = r.range(0.0f, 1.0f);
    const int odd = (int)r.next(kSpan);
    const f32 slope = r.range(0.02f, 0.3f);
    static const f32 qs[] = {1.0f, 0.5f, 2.0f, 4.0f};
    for (int i = 0; i < kSpan; ++i) {
        const int x = i % rowLen, y = y0 + i / rowLen;
        f32 u, v;
        switch (p) {
        case P_RANDOM:
            u = r.range(-3.0f, 3.0f) * sz.w, v = r.range(-3.0f, 3.0f) * sz.h;
            break;
        case P_OFF_CENTRES: u = (f32)(x0 + x) + du, v = (f32)y + dv; break;
        // Rows crossing from texel to texel within eight pixels (at a clamp's
        // edge, one texel's row where the next row's differ).
        case P_SLANT: u = (f32)(x0 + x) + du, v = (f32)y0 + dv + (f32)i * slope; break;
        case P_STEP_TWO: u = (f32)(x0 + 2 * x) + 0.5f, v = (f32)y + 0.5f; break;
        case P_REVERSED: u = (f32)(x0 - x) + 0.5f, v = (f32)y + 0.5f; break;
        default: u = (f32)(x0 + x + (p == P_ONE_OFF && i == odd)) + 0.5f, v = (f32)y + 0.5f; break;
        }
        f32 q = 1.0f;
        if (projective)
            q = p == P_RANDOM && r.next(8) == 0 ? 0.0f : qs[r.next(4)];
        const f32 scale = q == 0.0f ? 1.0f : q;
        in.attr[i][kGroup] = v4f{u / sz.w * scale, v / sz.h * scale, q, 0};
    }
}

std::string caseName(const Size& sz, int ws, int wt, bool linear, bool projective, int p, int n)
{
    return std::to_string(sz.w) + "x" + std::to_string(sz.h) + " wrap " + std::to_string(ws) + "," +
           std::to_string(wt) + (linear ? " linear" : " near") + (projective ? " projected" : "") + " pattern " +
           std::to_string(p) + " pixels " + std::to_string(n);
}

} // namespace

TEST(GXSample, WideLoopsSampleAsThePortable)
{
    gxt::init(4, 4);
    gxt::Random r{12345};
    auto in = std::make_unique<SpanIn>();
    std::vector<v8s> portable(kPairs), wide(kPairs);
    for (const Size& sz : kSizes) {
        std::vector<u8> img((size_t)sz.w * sz.h * 4);
        for (u8& b : img)
            b = r.byte();
        const std::vector<u8> data = gxt::encode(img, sz.w, sz.h, GX_TF_RGBA8);
        for (int ws = 0; ws < 3; ++ws)
            for (int wt = 0; wt < 3; ++wt)
                for (const GXTexFilter filter : {GX_NEAR, GX_LINEAR}) {
                    GXTexObj to;
                    GXInitTexObj(&to, data.data(), sz.w, sz.h, GX_TF_RGBA8, kWraps[ws], kWraps[wt], GX_FALSE);
                    GXInitTexObjLOD(&to, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
                    GXLoadTexObj(&to, GX_TEXMAP0);
                    for (const bool projective : {false, true}) {
                        const Loops l = loopsFor(projective);
                        for (int p = 0; p < P_PATTERNS; ++p)
                            for (int k = 0; k < 6; ++k) {
                                fillSpan(*in, r, (Pattern)p, sz, projective);
                                const int n = k == 0 ? 1 + (int)r.next(kSpan) : kSpan;
                                l.portable.fn(l.portable, *in, portable.data(), n);
                                l.wide.fn(l.wide, *in, wide.data(), n);
                                for (int i = 0; i < n; ++i)
                                    for (int c = 0; c < 4; ++c)
                                        ASSERT_EQ(wide[i / 2][i % 2 * 4 + c], portable[i / 2][i % 2 * 4 + c])
                                            << caseName(sz, ws, wt, filter == GX_LINEAR, projective, p, n)
                                            << " pixel " << i << " channel " << c;
                            }
                    }
                }
    }
    GXHostSetWideVectors(true);
}
