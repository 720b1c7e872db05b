// Texture sampling alone: the sampling loop of a state run over spans of 64
// pixels whose coordinates are already interpolated, for the portable and
// the 256-bit loops. The states: texel-aligned rows (one texel a pixel, at
// its centre, as full-screen and 2D layers draw), rows of consecutive texels
// off their centres, a rotated and scaled view, projected coordinates, and
// the mirror's gathered footprints; nearest on aligned and rotated rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_raster_internal.h"
#include "gx/gx_record.h"

namespace {

using namespace gxr;

const u32 kSize = 64;  // texture width and height
const int kSpans = 4;  // spans sampled per iteration (their coordinates stay in the first-level cache, as a span's do)
const int kGroup = 2;  // the coordinate's attribute group

enum Case { kAligned, kConsecutive, kRotated, kProjected, kMirror, kNearAligned, kNearRotated, kCases };

const char* const kNames[kCases] = {"aligned", "consecutive", "rotated", "projected",
                                    "mirror",  "near_aligned", "near_rotated"};

struct Setup {
    std::vector<u8> texels;
    Sampler sm{};
    std::vector<SpanIn> spans;
};

// The case's texture (RGBA8, repeating but for the mirror) and sampler.
void makeSampler(Setup& s, int c, bool wide)
{
    GXInit(nullptr, 0);
    GXHostSetWideVectors(wide);
    s.texels.resize(kSize * kSize * 4);
    for (size_t i = 0; i < s.texels.size(); ++i)
        s.texels[i] = (u8)(i * 37 + (i >> 7));
    const GXTexWrapMode wrap = c == kMirror ? GX_MIRROR : GX_REPEAT;
    const GXTexFilter filter = c >= kNearAligned ? GX_NEAR : GX_LINEAR;
    GXTexObj to;
    GXInitTexObj(&to, s.texels.data(), kSize, kSize, GX_TF_RGBA8, wrap, wrap, GX_FALSE);
    GXInitTexObjLOD(&to, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&to, GX_TEXMAP0);
    s.sm.projective = c == kProjected;
    s.sm.group = kGroup;
    if (!gxTextureSampler(GX_TEXMAP0, s.sm.tex))
        std::abort();
    s.sm.fn = pickSampler(s.sm.tex, s.sm.projective);
}

// Span k's coordinates: row k of the view, from a column that varies.
void makeSpans(Setup& s, int c)
{
    s.spans.resize(kSpans);
    const f32 size = (f32)kSize;
    for (int k = 0; k < kSpans; ++k) {
        SpanIn& in = s.spans[k];
        const f32 x0 = (f32)(k * 13 % 40), y = (f32)(k * 7 % 60);
        for (int i = 0; i < kSpan; ++i) {
            const f32 x = x0 + (f32)i;
            f32 u, v, q = 1.0f;
            switch (c) {
            case kAligned:
            case kNearAligned: u = x + 0.5f, v = y + 0.5f; break;
            case kConsecutive: u = x + 0.3f, v = y + 0.7f; break;
            case kProjected: q = 1.0f + 0.01f * (f32)i; [[fallthrough]];
            default: u = 0.8f * x - 0.45f * y + 3.1f, v = 0.45f * x + 0.8f * y + 0.6f; break;
            }
            in.attr[i][kGroup] = v4f{u / size * q, v / size * q, q, 0};
        }
    }
}

void BM_Sample(benchmark::State& state)
{
    const int c = (int)state.range(0);
    const bool wide = state.range(1) != 0;
    Setup s;
    makeSampler(s, c, wide);
    makeSpans(s, c);
    alignas(32) v8s out[kPairs];
    for (auto _ : state) {
        for (const SpanIn& in : s.spans) {
            s.sm.fn(s.sm, in, out, kSpan);
            benchmark::DoNotOptimize(out);
        }
    }
    GXHostSetWideVectors(true);
    state.SetLabel(std::string(kNames[c]) + (wide ? " wide" : " portable"));
    state.counters["pixels/s"] =
        benchmark::Counter((double)state.iterations() * kSpans * kSpan, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sample)->ArgsProduct({benchmark::CreateDenseRange(0, kCases - 1, 1), {1, 0}});

// Two bilinear textures of one size read at one coordinate (the common
// two-texture state) by the paired loop: the rotated view, repeated or
// clamped (the clamp at the texture's edge).
void BM_SamplePair(benchmark::State& state)
{
    const bool clamp = state.range(0) != 0;
    Setup s;
    makeSampler(s, kRotated, true);
    makeSpans(s, kRotated);
    std::vector<u8> second(s.texels.rbegin(), s.texels.rend());
    const GXTexWrapMode wrap = clamp ? GX_CLAMP : GX_REPEAT;
    Sampler a = s.sm, b = s.sm;
    for (int k = 0; k < 2; ++k) {
        GXTexObj to;
        GXInitTexObj(&to, k ? second.data() : s.texels.data(), kSize, kSize, GX_TF_RGBA8, wrap, wrap, GX_FALSE);
        GXInitTexObjLOD(&to, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&to, k ? GX_TEXMAP1 : GX_TEXMAP0);
        if (!gxTextureSampler(k ? GX_TEXMAP1 : GX_TEXMAP0, (k ? b : a).tex))
            std::abort();
    }
    const SamplePairFn pair = pickSamplerPair(a.tex, b.tex, false);
    if (!pair) {
        state.SkipWithError("no paired loop here");
        return;
    }
    alignas(32) v8s outA[kPairs], outB[kPairs];
    for (auto _ : state) {
        for (const SpanIn& in : s.spans) {
            pair(a, b, in, outA, outB, kSpan);
            benchmark::DoNotOptimize(outA);
            benchmark::DoNotOptimize(outB);
        }
    }
    state.SetLabel(clamp ? "rotated clamp" : "rotated repeat");
    state.counters["pixels/s"] =
        benchmark::Counter((double)state.iterations() * kSpans * kSpan, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SamplePair)->Arg(1)->Arg(0);

} // namespace
