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

// A random texture of the size in the format the loops read.
std::vector<u8> randomTexture(gxt::Random& r, const Size& sz)
{
    std::vector<u8> img((size_t)sz.w * sz.h * 4);
    for (u8& b : img)
        b = r.byte();
    return gxt::encode(img, sz.w, sz.h, GX_TF_RGBA8);
}

void loadTexture(const std::vector<u8>& data, const Size& sz, int ws, int wt, GXTexFilter filter, GXTexMapID map)
{
    GXTexObj to;
    GXInitTexObj(&to, const_cast<u8*>(data.data()), sz.w, sz.h, GX_TF_RGBA8, kWraps[ws], kWraps[wt], GX_FALSE);
    GXInitTexObjLOD(&to, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&to, map);
}

// Every size, pair of wrap modes, filter of filters, kind of coordinate and
// pattern: textures loaded by load(size, wraps, filter), then check(case,
// span, pixels) over spans of every pattern, whole and cut short.
template <class Load, class Check>
void eachSpan(std::initializer_list<GXTexFilter> filters, Load load, Check check)
{
    gxt::init(4, 4);
    gxt::Random r{12345};
    auto in = std::make_unique<SpanIn>();
    for (const Size& sz : kSizes)
        for (int ws = 0; ws < 3; ++ws)
            for (int wt = 0; wt < 3; ++wt)
                for (const GXTexFilter filter : filters) {
                    load(r, sz, ws, wt, filter);
                    for (const bool projective : {false, true})
                        for (int p = 0; p < P_PATTERNS; ++p)
                            for (int k = 0; k < 6; ++k) {
                                fillSpan(*in, r, (Pattern)p, sz, projective);
                                const int n = k == 0 ? 1 + (int)r.next(kSpan) : kSpan;
                                check(caseName(sz, ws, wt, filter == GX_LINEAR, projective, p, n), projective, *in, n);
                            }
                }
    GXHostSetWideVectors(true);
}

// The first n pixels of two loops' samples alike.
void expectSamples(const std::vector<v8s>& got, const std::vector<v8s>& want, int n, const std::string& name)
{
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(got[i / 2][i % 2 * 4 + c], want[i / 2][i % 2 * 4 + c])
                << name << " pixel " << i << " channel " << c;
}

} // namespace

TEST(GXSample, WideLoopsSampleAsThePortable)
{
    std::vector<v8s> portable(kPairs), wide(kPairs);
    std::vector<u8> data;
    eachSpan(
        {GX_NEAR, GX_LINEAR},
        [&](gxt::Random& r, const Size& sz, int ws, int wt, GXTexFilter filter) {
            data = randomTexture(r, sz);
            loadTexture(data, sz, ws, wt, filter, GX_TEXMAP0);
        },
        [&](const std::string& name, bool projective, const SpanIn& in, int n) {
            const Loops l = loopsFor(projective);
            l.portable.fn(l.portable, in, portable.data(), n);
            l.wide.fn(l.wide, in, wide.data(), n);
            expectSamples(wide, portable, n, name);
        });
}

// Two textures of one size and wrap read at one coordinate (a colour and
// its alpha map, as 2D layers draw them) by one wide loop: each texture's
// samples as its own portable loop gives them.
TEST(GXSample, PairedLoopSamplesEachTextureAsThePortable)
{
    GXHostSetWideVectors(true);
    if (!wideVectors())
        GTEST_SKIP() << "no 256-bit vectors here";
    std::vector<v8s> portable(kPairs), first(kPairs), second(kPairs);
    std::vector<u8> data[2];
    eachSpan(
        {GX_LINEAR},
        [&](gxt::Random& r, const Size& sz, int ws, int wt, GXTexFilter filter) {
            for (int k = 0; k < 2; ++k) {
                data[k] = randomTexture(r, sz);
                loadTexture(data[k], sz, ws, wt, filter, k == 0 ? GX_TEXMAP1 : GX_TEXMAP0);
            }
        },
        [&](const std::string& name, bool projective, const SpanIn& in, int n) {
            Sampler a{}, b{};
            ASSERT_TRUE(gxTextureSampler(GX_TEXMAP1, a.tex));
            ASSERT_TRUE(gxTextureSampler(GX_TEXMAP0, b.tex));
            a.group = b.group = kGroup;
            a.projective = b.projective = projective;
            GXHostSetWideVectors(true);
            const SamplePairFn pair = pickSamplerPair(a.tex, b.tex, projective);
            ASSERT_NE(pair, nullptr) << name;
            pair(a, b, in, first.data(), second.data(), n);
            GXHostSetWideVectors(false);
            for (const Sampler* s : {&a, &b}) {
                pickSampler(s->tex, projective)(*s, in, portable.data(), n);
                expectSamples(s == &a ? first : second, portable, n, name + (s == &a ? " first" : " second"));
            }
        });
}

// Textures that differ in size, wrap or filter, or the portable code, have
// no paired loop: each is sampled on its own.
TEST(GXSample, OnlyAlikeTexturesArePaired)
{
    gxt::init(4, 4);
    GXHostSetWideVectors(true);
    if (!wideVectors())
        GTEST_SKIP() << "no 256-bit vectors here";
    GXSampler base;
    base.w = base.h = base.stride = 64;
    base.wrapS = base.wrapT = GX_CLAMP;
    base.linear = true;
    struct Case {
        const char* name;
        void (*change)(GXSampler&);
        bool wide, paired;
    } cases[] = {
        {"alike", [](GXSampler&) {}, true, true},
        {"portable code", [](GXSampler&) {}, false, false},
        {"width", [](GXSampler& t) { t.w = t.stride = 32; }, true, false},
        {"height", [](GXSampler& t) { t.h = 32; }, true, false},
        {"row stride", [](GXSampler& t) { t.stride = 72; }, true, false},
        {"wrap s", [](GXSampler& t) { t.wrapS = GX_REPEAT; }, true, false},
        {"wrap t", [](GXSampler& t) { t.wrapT = GX_MIRROR; }, true, false},
        {"nearest", [](GXSampler& t) { t.linear = false; }, true, false},
    };
    for (const Case& c : cases) {
        GXSampler other = base;
        c.change(other);
        GXHostSetWideVectors(c.wide);
        EXPECT_EQ(pickSamplerPair(base, other, false) != nullptr, c.paired) << c.name;
        EXPECT_EQ(pickSamplerPair(other, base, true) != nullptr, c.paired) << c.name;
    }
    GXHostSetWideVectors(true);
}
