// A gathered span through the pipeline: samples, the texture environment's
// stages, then the pixel stage (alpha compare, depth, fog, blending, the
// write), each step over the whole span.
#include "gx/gx_raster_internal.h"

namespace gxr {

namespace {

// Rasterised colour 0..255 per channel, rounded; not-a-number as 0.
inline v4i rasColor(v4f c)
{
    v4f x = c < 255.0f ? c : 255.0f; // 255 itself for not-a-number, masked below
    return __builtin_convertvector(x + 0.5f, v4i) & (c > 0.0f);
}

// Two pixels' colours as lanes (the low halves of the 32-bit values).
inline v8s rasPair(v4f c0, v4f c1)
{
#ifdef __SSE2__
    return (v8s)_mm_packs_epi32((__m128i)rasColor(c0), (__m128i)rasColor(c1)); // 0..255: no saturation
#else
    return __builtin_shufflevector((v8s)rasColor(c0), (v8s)rasColor(c1), 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}

// ---- Lanes of either width (see GX_LANES) ----

template <typename V>
struct LaneTraits {
    typedef v8u U;
};
#ifdef __x86_64__
template <>
struct LaneTraits<v16s> {
    typedef v16u U;
};
#endif

// a + b, 65535 where it would pass it: one instruction on the portable
// lanes of x86-64; on 256-bit lanes a plus the lesser of b and 65535 - a
// (built for no processor in particular: see blendPixels).
inline v8u addSaturated(v8u a, v8u b)
{
#ifdef __SSE2__
    return (v8u)_mm_adds_epu16((__m128i)a, (__m128i)b);
#else
    return a + (b < ~a ? b : ~a);
#endif
}

#ifdef __x86_64__
GX_LANES v16u addSaturated(v16u a, v16u b)
{
    return a + (b < ~a ? b : ~a);
}
#endif

// The pixels whose alpha lane is set, a bit each.
inline u32 pixelBits(const v8s& on)
{
#ifdef __SSE2__
    const u32 m = (u32)_mm_movemask_epi8((__m128i)on);
    return (m >> 7 & 1) | (m >> 14 & 2);
#else
    return (on[3] & 1) | (on[7] & 2);
#endif
}

#ifdef __x86_64__
// By reference, as maskBits below.
GX_AVX2 inline u32 pixelBits(const v16s& on)
{
    const u32 m = (u32)_mm256_movemask_epi8((__m256i)on);
    return (m >> 7 & 1) | (m >> 14 & 2) | (m >> 21 & 4) | (m >> 28 & 8);
}
#endif

// ---- The pixel stage ----

// The alpha compare of the span's pixels (alphas 0..255): the live ones
// that pass, as many pairs at a time as V holds.
template <typename V>
GX_LANES Mask alphaRun(const AlphaLanes& t, const v8s* src, Mask live, int pairs)
{
    constexpr int P = sizeof(V) / sizeof(v8s);
    const V lo0 = lanesOf<V>(t.lo[0]), hi0 = lanesOf<V>(t.hi[0]), inv0 = lanesOf<V>(t.inv[0]);
    const V lo1 = lanesOf<V>(t.lo[1]), hi1 = lanesOf<V>(t.hi[1]), inv1 = lanesOf<V>(t.inv[1]);
    const V either = lanesOf<V>(t.either), both = lanesOf<V>(t.both), flip = lanesOf<V>(t.flip);
    Mask pass = 0;
    for (int k = 0; k < pairs; k += P) {
        V a;
        std::memcpy(&a, src + k, sizeof a);
        const V c0 = ((a >= lo0) & (a <= hi0)) ^ inv0, c1 = ((a >= lo1) & (a <= hi1)) ^ inv1;
        const V ok = (((c0 ^ c1) & either) | (c0 & c1 & both)) ^ flip;
        pass |= (Mask)pixelBits(ok) << (2 * k);
    }
    return live & pass;
}

#ifdef __x86_64__
GX_AVX2 Mask alphaWide(const AlphaLanes& t, const v8s* src, Mask live, int pairs)
{
    return alphaRun<v16s>(t, src, live, pairs);
}
#endif

Mask alphaTest(const Pipe& p, const v8s* src, Mask live, int pairs)
{
#ifdef __x86_64__
    if (p.wide)
        return alphaWide(p.alphaLanes, src, live, pairs);
#endif
    return alphaRun<v8s>(p.alphaLanes, src, live, pairs);
}

// The blend's lane masks in V.
template <typename V>
struct BlendOf {
    V srcColor[2], dstColor[2], srcAlpha[2], dstAlpha[2], invert[2], minterm[4];
};

template <typename V>
GX_LANES void blendOf(const BlendLanes& b, BlendOf<V>& o)
{
    for (int i = 0; i < 2; ++i) {
        o.srcColor[i] = lanesOf<V>(b.srcColor[i]);
        o.dstColor[i] = lanesOf<V>(b.dstColor[i]);
        o.srcAlpha[i] = lanesOf<V>(b.srcAlpha[i]);
        o.dstAlpha[i] = lanesOf<V>(b.dstAlpha[i]);
        o.invert[i] = lanesOf<V>(b.invert[i]);
    }
    for (int m = 0; m < 4; ++m)
        o.minterm[m] = lanesOf<V>(b.minterm[m]);
}

// Blend factor i of source lanes s and the buffer's d (sa and da their alphas).
template <typename V>
GX_LANES V factorLanes(const BlendOf<V>& b, int i, V s, V d, V sa, V da)
{
    return ((s & b.srcColor[i]) | (d & b.dstColor[i]) | (sa & b.srcAlpha[i]) | (da & b.dstAlpha[i])) ^ b.invert[i];
}

// Blending (s s' + d d', that plus its 256th, rounded, at most 255),
// subtraction (d - s, at least 0) or a logic operation of the source's
// lanes s with the buffer's d (all 0..255), into s. The products are below
// 65536: a sum that passes it gives 255 whatever the rest, as the saturated
// sum does. Built for no processor in particular and inlined into the code
// of either width, it takes and gives its vectors by reference (a 256-bit
// vector passed by value between code built with AVX and code built
// without it would be passed wrongly).
template <BlendKind K, typename V>
GX_LANES void blendPixels(const BlendOf<V>& b, V& io, const V& dst)
{
    typedef typename LaneTraits<V>::U U;
    const V s = io, d = dst;
    if constexpr (K == BK_SUBTRACT) {
        const V x = d - s;
        io = x > V{} ? x : V{};
    } else if constexpr (K == BK_LOGIC) {
        io = (s & d & b.minterm[0]) | (s & ~d & b.minterm[1]) | (~s & d & b.minterm[2]) | (~s & ~d & b.minterm[3]);
    } else if constexpr (K == BK_BLEND) {
        const V sa = channelLanes<3>(s), da = channelLanes<3>(d);
        U x = addSaturated((U)s * (U)factorLanes(b, 0, s, d, sa, da), (U)d * (U)factorLanes(b, 1, s, d, sa, da));
        x = addSaturated(x, x >> 8);
        x = addSaturated(x, U{} + 128);
        io = (V)(x >> 8);
    }
}

#ifdef __x86_64__
// Linear fog over every pixel of a span of n (those not written are computed
// on but never written out), eight weights then four pixels at a time: the
// scalar code's float operations lane by lane, and its blend, which stays
// below 65536 in unsigned 16-bit lanes (the weights add up to 256).
GX_AVX2 void applyLinearFogWide(const Pipe& p, const SpanIn& in, v8s* src, int n)
{
    alignas(32) s32 weight[kSpan];
    for (int j = 0; j < n; j += 8) {
        v8f ze;
        if (p.fog >= GX_FOG_ORTHO_LIN) {
            v8f d;
            std::memcpy(&d, in.depth + j, sizeof d);
            const v8f zd = d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f;
            ze = p.fogNear + zd * (p.fogFar - p.fogNear);
        } else {
            std::memcpy(&ze, in.eye + j, sizeof ze);
        }
        v8f t = (ze - p.fogB) * p.fogA;
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
        const v8i w = __builtin_convertvector(t * 256.0f, v8i);
        std::memcpy(weight + j, &w, sizeof w);
    }
    const v16u color = {(u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0,
                        (u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0,
                        (u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0,
                        (u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0};
    const v16u alpha = (v16u)widen(kAlphaLanes);
    for (int k = 0; 2 * k < n; k += 2) {
        const u16 w0 = (u16)weight[2 * k], w1 = (u16)weight[2 * k + 1], w2 = (u16)weight[2 * k + 2],
                  w3 = (u16)weight[2 * k + 3];
        const v16u w = {w0, w0, w0, w0, w1, w1, w1, w1, w2, w2, w2, w2, w3, w3, w3, w3};
        v16u v;
        std::memcpy(&v, src + k, sizeof v);
        const v16u fogged = (v * (256 - w) + color * w + 128) >> 8;
        v = (fogged & ~alpha) | (v & alpha);
        std::memcpy(src + k, &v, sizeof v);
    }
}
#endif

// Fog of kind Kind (the type's low three bits: 4 to 7 exponential, the rest
// linear) pixel by pixel.
template <int Kind>
void applyFog(const Pipe& p, const SpanIn& in, v8s* src, Mask live)
{
    for (Mask m = live; m; m &= m - 1) {
        int j = std::countr_zero(m);
        f32 zd = in.depth[j] > 0 ? (in.depth[j] < 1 ? in.depth[j] : 1) : 0;
        f32 ze = p.fog >= GX_FOG_ORTHO_LIN ? p.fogNear + zd * (p.fogFar - p.fogNear) : in.eye[j];
        f32 t = (ze - p.fogB) * p.fogA;
        t = t > 0 ? (t < 1 ? t : 1) : 0;
        if constexpr (Kind == 4)
            t = 1.0f - std::exp2(-8.0f * t);
        else if constexpr (Kind == 5)
            t = 1.0f - std::exp2(-8.0f * t * t);
        else if constexpr (Kind == 6)
            t = std::exp2(-8.0f * (1.0f - t));
        else if constexpr (Kind == 7)
            t = std::exp2(-8.0f * (1.0f - t) * (1.0f - t));
        int w = (int)(t * 256.0f);
        v8s& v = src[j >> 1];
        int b = (j & 1) * 4;
        for (int k = 0; k < 3; ++k)
            v[b + k] = (s16)((v[b + k] * (256 - w) + p.fogColor[k] * w + 128) >> 8);
    }
}

void applyFog(const Pipe& p, const SpanIn& in, v8s* src, Mask live)
{
    switch (p.fog & 7) {
    case 4: return applyFog<4>(p, in, src, live);
    case 5: return applyFog<5>(p, in, src, live);
    case 6: return applyFog<6>(p, in, src, live);
    case 7: return applyFog<7>(p, in, src, live);
    default: return applyFog<0>(p, in, src, live);
    }
}

// Every pixel of a span of n.
inline Mask allLive(int n)
{
    return n == kSpan ? ~(Mask)0 : ((Mask)1 << n) - 1;
}

// Keeps what the pixel format keeps of each channel, expanded back to 8 bits.
inline v8u quantizeLanes(const Pipe& p, v8u v)
{
    return (v & p.qKeep) | ((v * p.qMul) >> 8) | p.qForce;
}

// The write of the span's live pixels: blended with the buffer's (K), the
// lanes the write leaves taken from the buffer (Mix: the colour or the alpha
// update is off, or the alpha the format keeps), what the pixel format keeps
// of each channel.
#ifdef __x86_64__
// Whether four buffer indices follow one another.
GX_AVX2 inline bool consecutive(__m128i index)
{
    const __m128i first = _mm_shuffle_epi32(index, 0), step = _mm_setr_epi32(0, 1, 2, 3);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(index, _mm_add_epi32(first, step))) == 0xffff;
}

// The first pixel of each run of consecutive buffer words in a span of n,
// a bit each (pixel 0 always).
GX_AVX2 inline Mask runStarts(const u32* at, int n)
{
    Mask follows = 0;
    for (int j = 0; j < n; j += 8) {
        v8i cur, next;
        std::memcpy(&cur, at + j, sizeof cur);
        std::memcpy(&next, at + j + 1, sizeof next); // the arrays' spare words
        follows |= (Mask)(u32)_mm256_movemask_ps((__m256)(next == cur + 1)) << j;
    }
    return (~(follows << 1) & allLive(n)) | 1;
}

// Runs shorter than this on average are gathered eight pixels at a time.
const int kRunsPerSpan = 24;

// The runs' pieces of up to eight pixels with a live one: the first
// pixel of each and its live pixels, a bit each from there.
struct RunChunks {
    int count = 0;
    u8 first[kSpan], bits[kSpan];
};

// A lane mask of the eight bits of a run piece (by reference, as maskBits).
GX_AVX2 inline void pieceLanes(u8 bits, v8i& on)
{
    const v8i bit = {1, 2, 4, 8, 16, 32, 64, 128};
    on = ((v8i{} + (s32)bits) & bit) != 0;
}

inline void liveChunks(Mask starts, int n, Mask live, RunChunks& c)
{
    for (Mask s = starts; s;) {
        const int a = std::countr_zero(s);
        s &= s - 1;
        const int b = s ? std::countr_zero(s) : n;
        for (int j = a; j < b; j += 8) {
            const u32 bits = (u32)(live >> j) & ((1u << std::min(8, b - j)) - 1);
            c.first[c.count] = (u8)j;
            c.bits[c.count] = (u8)bits;
            c.count += bits != 0;
        }
    }
}

// Four pixels at a time, packed to bytes (lanes are 0..255: no saturation).
// Over consecutive words (a run, or four pixels of one row piece) a group
// with pixels not written puts the buffer's words back there (the span's
// words are this thread's alone); elsewhere the buffer's words are gathered
// where they are read and the written pixels stored one by one. Returns the
// pairs done: the rest go pair by pair.
// Each pixel's alpha in its four lanes, for the AVX2 code below: the shared
// channelLanes is built for no processor and takes its vector by value,
// which a 256-bit vector must not cross.
GX_AVX2 inline v16u alphaLanes16(v16u v)
{
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}

// Four pixels' colours v (16-bit lanes) blended with the buffer's o by
// shortcut S.
template <Shortcut S>
GX_AVX2 __attribute__((always_inline)) inline v16u shortcutBlend(const v16u& v, const v16u& o)
{
    if constexpr (S == SC_AND) {
        return v & o;
    } else {
        v16u x;
        if constexpr (S == SC_OVER) {
            const v16u a = alphaLanes16(v);
            x = v * a + o * (a ^ 255);
        } else {
            x = o * (alphaLanes16(o) ^ 255);
        }
        x += (x >> 8) + 128;
        return x >> 8;
    }
}

// S: the blend's shortcut, if any. AlphaOnly: nothing is blended, every
// colour lane is written and the buffer keeps its alpha, so the old words
// give their alpha bytes alone, put back after the packing.
template <BlendKind K, bool Mix, bool Run, Shortcut S = SC_NONE, bool AlphaOnly = false>
GX_AVX2 int writeWide(const Pipe& p, u32* efb, const u32* at, const v8s* src, int n, Mask live)
{
    static_assert(!AlphaOnly || (K == BK_NONE && Mix));
    constexpr bool ReadsOld = Mix || K != BK_NONE;
    const v16u keep = (v16u)widen((v8s)p.qKeep), mul = (v16u)widen((v8s)p.qMul), force = (v16u)widen((v8s)p.qForce);
    const v16u taken = (v16u)widen(p.writeLanes), alpha = (v16u)widen(kAlphaLanes);
    BlendOf<v16s> blend;
    blendOf<v16s>(p.blendLanes, blend);
    const v4i pixelBit = {1, 2, 4, 8};
    u32* run = efb + at[0];
    int k = 0;
    for (; 2 * k + 4 <= n; k += 2) {
        const s32 bits = (s32)(live >> (2 * k) & 15);
        if (!bits)
            continue;
        const v4i on = ((v4i{} + bits) & pixelBit) != 0;
        const __m128i index = _mm_loadu_si128((const __m128i*)(at + 2 * k));
        const bool near = Run || consecutive(index);
        u32* words = Run ? run + 2 * k : efb + at[2 * k];
        __m128i old = {};
        if (near && (ReadsOld || bits != 15)) // a group written whole needs nothing of the buffer
            old = _mm_loadu_si128((const __m128i*)words);
        else if (ReadsOld)
            old = _mm_mask_i32gather_epi32(old, (const int*)efb, index, (__m128i)on, 4);
        v16u v;
        std::memcpy(&v, src + k, sizeof v);
        v16u o{};
        if constexpr (!AlphaOnly) {
            o = (v16u)_mm256_cvtepu8_epi16(old);
            if constexpr (S != SC_NONE) {
                v = shortcutBlend<S>(v, o);
            } else {
                v16s blended = (v16s)v;
                blendPixels<K>(blend, blended, (const v16s&)o);
                v = (v16u)blended;
            }
            if (Mix)
                v = (v & taken) | (o & ~taken);
        }
        v = (v & keep) | ((v * mul) >> 8) | force;
        if (!AlphaOnly && Mix && p.keepOldAlpha)
            v = (v & ~alpha) | (o & alpha);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16((__m256i)v, (__m256i)v), 0x08);
        __m128i px = _mm256_castsi256_si128(bytes);
        if constexpr (AlphaOnly)
            px = _mm_blendv_epi8(px, old, _mm_set1_epi32((int)0xff000000u));
        if (near) {
            if (bits != 15)
                px = _mm_blendv_epi8(old, px, (__m128i)on);
            _mm_storeu_si128((__m128i*)words, px);
        } else {
            alignas(16) u32 word[4];
            _mm_store_si128((__m128i*)word, px);
            for (u32 b = (u32)bits; b; b &= b - 1) {
                const int i = std::countr_zero(b);
                efb[at[2 * k + i]] = word[i];
            }
        }
    }
    return k;
}
#endif

#ifdef __x86_64__
// The write of a span that reads nothing of the buffer, by its runs of
// consecutive words (see runStarts): every pixel packed first, then each
// run's stored eight at a time under a mask of its live pixels, so that no
// word outside the span is touched.
GX_AVX2 void writeRunsWide(const Pipe& p, u32* efb, const u32* at, const v8s* src, int n, Mask live, Mask starts)
{
    const v16u keep = (v16u)widen((v8s)p.qKeep), mul = (v16u)widen((v8s)p.qMul), force = (v16u)widen((v8s)p.qForce);
    alignas(32) u32 words[kSpan + 8];
    for (int k = 0; 2 * k < n; k += 2) {
        v16u v;
        std::memcpy(&v, src + k, sizeof v);
        v = (v & keep) | ((v * mul) >> 8) | force;
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16((__m256i)v, (__m256i)v), 0x08);
        _mm_store_si128((__m128i*)(words + 2 * k), _mm256_castsi256_si128(bytes));
    }
    // The lanes a run's last eight take past the span: never stored, but set.
    std::memset(words + ((n + 3) & ~3), 0, 8 * sizeof(u32));
    RunChunks c;
    liveChunks(starts, n, live, c);
    for (int i = 0; i < c.count; ++i) {
        const int j = c.first[i];
        v8i on;
        pieceLanes(c.bits[i], on);
        __m256i px;
        std::memcpy(&px, words + j, sizeof px);
        _mm256_maskstore_epi32((int*)(efb + at[j]), (__m256i)on, px);
    }
}
#endif

template <BlendKind K, bool Mix>
void writeSpan(const Pipe& p, u32* efb, const u32* at, const v8s* src, int n, Mask live, bool run)
{
    constexpr bool ReadsOld = Mix || K != BK_NONE;
    int k = 0;
#ifdef __x86_64__
    if constexpr (!ReadsOld)
        if (p.wide && !run) {
            const Mask starts = runStarts(at, n);
            if (std::popcount(starts) <= kRunsPerSpan)
                return writeRunsWide(p, efb, at, src, n, live, starts);
        }
    if (p.wide) {
        auto wide = [&](auto shortcut) {
            constexpr Shortcut S = decltype(shortcut)::value;
            if constexpr (K == BK_NONE && Mix)
                if (p.colorWrite && p.keepOldAlpha)
                    return run ? writeWide<K, Mix, true, S, true>(p, efb, at, src, n, live)
                               : writeWide<K, Mix, false, S, true>(p, efb, at, src, n, live);
            return run ? writeWide<K, Mix, true, S>(p, efb, at, src, n, live)
                       : writeWide<K, Mix, false, S>(p, efb, at, src, n, live);
        };
        switch (p.shortcut) {
        case SC_OVER: k = wide(std::integral_constant<Shortcut, K == BK_BLEND ? SC_OVER : SC_NONE>()); break;
        case SC_DARKEN: k = wide(std::integral_constant<Shortcut, K == BK_BLEND ? SC_DARKEN : SC_NONE>()); break;
        case SC_AND: k = wide(std::integral_constant<Shortcut, K == BK_LOGIC ? SC_AND : SC_NONE>()); break;
        default: k = wide(std::integral_constant<Shortcut, SC_NONE>()); break;
        }
    } else
#endif
    // Every pixel written, to consecutive words: stored pair by pair.
    if (!ReadsOld && run && live == allLive(n)) {
        u32* out = efb + at[0];
        for (; 2 * k < n; ++k) {
            const v2u px = pack2(quantizeLanes(p, (v8u)src[k]));
            std::memcpy(out + 2 * k, &px, 2 * k + 1 < n ? sizeof px : sizeof(u32));
        }
        return;
    }
    BlendOf<v8s> blend;
    blendOf<v8s>(p.blendLanes, blend);
    for (; 2 * k < n; ++k) {
        u32 both = (u32)(live >> (2 * k) & 3);
        if (!both)
            continue;
        v8u mixed = (v8u)src[k];
        u32 old0 = 0, old1 = 0;
        if (ReadsOld) {
            old0 = efb[at[2 * k]];
            old1 = 2 * k + 1 < n ? efb[at[2 * k + 1]] : 0;
            const v8s dst = (v8s)unpack2(old0, old1);
            v8s blended = src[k];
            blendPixels<K>(blend, blended, dst);
            mixed = (v8u)blended;
            if (Mix)
                mixed = (v8u)(((v8s)mixed & p.writeLanes) | (dst & ~p.writeLanes));
        }
        v2u px = pack2(quantizeLanes(p, mixed));
        if (Mix && p.keepOldAlpha) {
            px[0] = (px[0] & 0x00ffffffu) | (old0 & 0xff000000u);
            px[1] = (px[1] & 0x00ffffffu) | (old1 & 0xff000000u);
        }
        if (both & 1)
            efb[at[2 * k]] = px[0];
        if (both & 2)
            efb[at[2 * k + 1]] = px[1];
    }
}

// The write of a span whose pixels all take colour c, neither blended nor
// mixed with the buffer's: one word, stored at every live pixel.
void writeSame(const Pipe& p, u32* efb, const u32* at, v8s c, int n, Mask live, bool run)
{
    const u32 px = pack2(quantizeLanes(p, (v8u)c))[0];
    u32* const out = run ? efb + at[0] : efb;
    if (run && live == allLive(n)) {
        std::fill_n(out, n, px);
        return;
    }
    for (Mask m = live; m; m &= m - 1) {
        const int j = std::countr_zero(m);
        out[run ? (u32)j : at[j]] = px;
    }
}

// writeSpan with the blend's kind and the mixing as constants.
void writeSpan(const Pipe& p, bool mix, u32* efb, const u32* at, const v8s* src, int n, Mask live, bool run)
{
    switch (p.blend) {
    case BK_BLEND:
        return mix ? writeSpan<BK_BLEND, true>(p, efb, at, src, n, live, run)
                   : writeSpan<BK_BLEND, false>(p, efb, at, src, n, live, run);
    case BK_SUBTRACT:
        return mix ? writeSpan<BK_SUBTRACT, true>(p, efb, at, src, n, live, run)
                   : writeSpan<BK_SUBTRACT, false>(p, efb, at, src, n, live, run);
    case BK_LOGIC:
        return mix ? writeSpan<BK_LOGIC, true>(p, efb, at, src, n, live, run)
                   : writeSpan<BK_LOGIC, false>(p, efb, at, src, n, live, run);
    default:
        return mix ? writeSpan<BK_NONE, true>(p, efb, at, src, n, live, run)
                   : writeSpan<BK_NONE, false>(p, efb, at, src, n, live, run);
    }
}

// Moves the live pixels of the span to its front (hidden ones need no
// texturing); returns how many there are.
int compactSpan(SpanCtx& ctx, Mask live, bool fog, bool eye)
{
    SpanIn& in = ctx.in;
    int m = 0;
    for (Mask b = live; b; b &= b - 1, ++m) {
        int j = std::countr_zero(b);
        if (j == m)
            continue;
        ctx.at[m] = ctx.at[j];
        ctx.z[m] = ctx.z[j];
        if (fog) // the float depth is kept for fog alone
            in.depth[m] = in.depth[j];
        if (eye)
            in.eye[m] = in.eye[j];
        for (u32 g = 0; g < g_nGroups; ++g)
            in.attr[m][g] = in.attr[j][g];
    }
    return m;
}

#ifdef __x86_64__

// rasPair for two pairs at a time (one 256-bit store each, as the stages read them).
GX_AVX2 void rasSpanWide(const SpanIn& in, int group, v8s* out, int pairs)
{
    int k = 0;
    for (; k + 2 <= pairs; k += 2) {
        const v4f* px[4] = {&in.attr[2 * k][group], &in.attr[2 * k + 1][group], &in.attr[2 * k + 2][group],
                            &in.attr[2 * k + 3][group]};
        // Lanes px0 | px2 and px1 | px3: the pack interleaves them back per 128 bits.
        const v8f c0 = (v8f)_mm256_set_m128((__m128)*px[2], (__m128)*px[0]);
        const v8f c1 = (v8f)_mm256_set_m128((__m128)*px[3], (__m128)*px[1]);
        const v8f x0 = c0 < 255.0f ? c0 : 255.0f, x1 = c1 < 255.0f ? c1 : 255.0f;
        const v8i i0 = __builtin_convertvector(x0 + 0.5f, v8i) & (c0 > 0.0f);
        const v8i i1 = __builtin_convertvector(x1 + 0.5f, v8i) & (c1 > 0.0f);
        const __m256i both = _mm256_packs_epi32((__m256i)i0, (__m256i)i1);
        std::memcpy(out + k, &both, sizeof both);
    }
    for (; k < pairs; ++k)
        out[k] = rasPair(in.attr[2 * k][group], in.attr[2 * k + 1][group]);
}

#endif

// ---- Depth ----

// Whether depth a passes against the buffer's b under compare function F,
// lane by lane (depth values are 24 bits: signed lanes compare them too).
template <int F, typename V>
__attribute__((always_inline)) inline auto depthPasses(V a, V b)
{
    if constexpr (F == GX_LESS)
        return a < b;
    else if constexpr (F == GX_EQUAL)
        return a == b;
    else if constexpr (F == GX_LEQUAL)
        return a <= b;
    else if constexpr (F == GX_GREATER)
        return a > b;
    else if constexpr (F == GX_NEQUAL)
        return a != b;
    else if constexpr (F == GX_GEQUAL)
        return a >= b;
    else
        return V{} == V{};
}

// Calls run with the compare function as a constant (never: nothing passes).
template <typename Run>
Mask byCompare(GXCompare f, Run run)
{
    switch (f) {
    case GX_NEVER: return 0;
    case GX_LESS: return run(std::integral_constant<int, GX_LESS>());
    case GX_EQUAL: return run(std::integral_constant<int, GX_EQUAL>());
    case GX_LEQUAL: return run(std::integral_constant<int, GX_LEQUAL>());
    case GX_GREATER: return run(std::integral_constant<int, GX_GREATER>());
    case GX_NEQUAL: return run(std::integral_constant<int, GX_NEQUAL>());
    case GX_GEQUAL: return run(std::integral_constant<int, GX_GEQUAL>());
    default: return run(std::integral_constant<int, GX_ALWAYS>());
    }
}

// The lanes of a comparison's result as bits.
inline u32 maskBits(v4i ok)
{
#ifdef __SSE2__
    return (u32)_mm_movemask_ps((__m128)ok);
#else
    return (ok[0] & 1) | (ok[1] & 2) | (ok[2] & 4) | (ok[3] & 8);
#endif
}

#ifdef __x86_64__
// By reference: the portable depth run calls it (once inlined into 256-bit
// code, where this is inlined too), and a 256-bit vector passed by value to
// code built with AVX from code built without would be passed wrongly.
GX_AVX2 inline u32 maskBits(const v8i& ok)
{
    return (u32)_mm256_movemask_ps((__m256)ok);
}
#endif

// Depth test of the live pixels against the buffer; returns the pixels that pass.
Mask depthTest(GXCompare f, bool update, u32* zbuf, const u32* at, const u32* z, Mask live)
{
    return byCompare(f, [&](auto F) {
        Mask out = 0;
        for (Mask m = live; m; m &= m - 1) {
            int j = std::countr_zero(m);
            u32& zb = zbuf[at[j]];
            if (depthPasses<F()>(z[j], zb)) {
                out |= (Mask)1 << j;
                if (update)
                    zb = z[j];
            }
        }
        return out;
    });
}

// The depth test of a span whose pixels are n consecutive buffer words from
// zb on: as many at a time as V holds (the rest four at a time, then one by
// one), each group's passes written back together (lanes outside the span
// or failing keep the buffer's value; only words of the span are touched).
template <int F, typename V>
__attribute__((always_inline)) inline Mask depthRun(bool update, u32* zb, const u32* z, Mask live, int n)
{
    constexpr int N = sizeof(V) / sizeof(s32);
    V bit;
    for (int k = 0; k < N; ++k)
        bit[k] = 1 << k;
    Mask out = 0;
    int j = 0;
    for (; j + N <= n; j += N) {
        V old, zz;
        std::memcpy(&old, zb + j, sizeof old);
        std::memcpy(&zz, z + j, sizeof zz);
        const V ok = depthPasses<F>(zz, old) & (((V{} + (s32)(u32)(live >> j)) & bit) != 0);
        const u32 m = maskBits(ok);
        out |= (Mask)m << j;
        if (update && m) {
            const V nz = (zz & ok) | (old & ~ok);
            std::memcpy(zb + j, &nz, sizeof nz);
        }
    }
    if constexpr (N > 4) {
        if (j < n)
            out |= depthRun<F, v4i>(update, zb + j, z + j, live >> j, n - j) << j;
    } else {
        for (; j < n; ++j)
            if ((live >> j & 1) && depthPasses<F>(z[j], zb[j])) {
                out |= (Mask)1 << j;
                if (update)
                    zb[j] = z[j];
            }
    }
    return out;
}

#ifdef __x86_64__
template <int F>
GX_AVX2 Mask depthRun8(bool update, u32* zb, const u32* z, Mask live, int n)
{
    return depthRun<F, v8i>(update, zb, z, live, n);
}
#endif

#ifdef __x86_64__
// The buffer's depths at eight indices, where on (by reference, as maskBits).
GX_AVX2 inline void gatherDepths(const u32* zbuf, const v8i& index, const v8i& on, v8i& out)
{
    out = (v8i)_mm256_mask_i32gather_epi32(__m256i{}, (const int*)zbuf, (__m256i)index, (__m256i)on, 4);
}

// depthTest eight pixels at a time: the buffer's depths loaded where the
// eight are consecutive words, else gathered; passes written back together,
// or one by one. The rest one by one. Built for no processor in particular,
// as depthRun, and inlined into depthGather8.
template <int F>
__attribute__((always_inline)) inline Mask depthGatherRun(bool update, u32* zbuf, const u32* at, const u32* z,
                                                          Mask live, int n)
{
    const v8i bit = {1, 2, 4, 8, 16, 32, 64, 128}, step = {0, 1, 2, 3, 4, 5, 6, 7};
    Mask out = 0;
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const s32 bits = (s32)(live >> j & 255);
        if (!bits)
            continue;
        const v8i on = ((v8i{} + bits) & bit) != 0;
        v8i index, zz, old;
        std::memcpy(&index, at + j, sizeof index);
        std::memcpy(&zz, z + j, sizeof zz);
        const bool near = maskBits((v8i)(index == (v8i{} + index[0]) + step)) == 255;
        u32* words = zbuf + at[j];
        if (near)
            std::memcpy(&old, words, sizeof old);
        else
            gatherDepths(zbuf, index, on, old);
        const v8i ok = depthPasses<F>(zz, old) & on;
        const u32 m = maskBits(ok);
        out |= (Mask)m << j;
        if (!update || !m)
            continue;
        if (near) {
            const v8i nz = (zz & ok) | (old & ~ok);
            std::memcpy(words, &nz, sizeof nz);
        } else {
            for (u32 b = m; b; b &= b - 1) {
                const int i = std::countr_zero(b);
                zbuf[at[j + i]] = z[j + i];
            }
        }
    }
    for (; j < n; ++j) {
        u32& zb = zbuf[at[j]];
        if ((live >> j & 1) && depthPasses<F>(z[j], zb)) {
            out |= (Mask)1 << j;
            if (update)
                zb = z[j];
        }
    }
    return out;
}

template <int F>
GX_AVX2 Mask depthGather8(bool update, u32* zbuf, const u32* at, const u32* z, Mask live, int n)
{
    return depthGatherRun<F>(update, zbuf, at, z, live, n);
}

// Eight depths at words, loaded and stored where on (by reference, as
// maskBits): no word off is touched.
GX_AVX2 inline void loadDepthsAt(const u32* words, const v8i& on, v8i& out)
{
    out = (v8i)_mm256_maskload_epi32((const int*)words, (__m256i)on);
}

GX_AVX2 inline void storeDepthsAt(u32* words, const v8i& on, const v8i& z)
{
    _mm256_maskstore_epi32((int*)words, (__m256i)on, (__m256i)z);
}

// depthTest over each run of consecutive words, eight pixels at a time:
// the buffer's depths loaded and the passes stored under a mask, so that no
// word outside the run is touched. Built for no processor in particular, as
// depthGatherRun, and inlined into depthPieces8.
template <int F>
__attribute__((always_inline)) inline Mask depthRuns8(bool update, u32* zbuf, const u32* at, const u32* z, Mask live,
                                                      Mask starts, int n)
{
    RunChunks c;
    liveChunks(starts, n, live, c);
    Mask out = 0;
    for (int i = 0; i < c.count; ++i) {
        const int j = c.first[i];
        v8i on;
        pieceLanes(c.bits[i], on);
        u32* const words = zbuf + at[j];
        v8i zz, old;
        std::memcpy(&zz, z + j, sizeof zz);
        loadDepthsAt(words, on, old);
        const v8i ok = depthPasses<F>(zz, old) & on;
        const u32 m = maskBits(ok);
        out |= (Mask)m << j;
        if (update && m)
            storeDepthsAt(words, ok, zz);
    }
    return out;
}

// A span of rows' pieces by its runs, else by gathers.
template <int F>
GX_AVX2 Mask depthPieces8(bool update, u32* zbuf, const u32* at, const u32* z, Mask live, int n)
{
    const Mask starts = runStarts(at, n);
    if (std::popcount(starts) > kRunsPerSpan)
        return depthGatherRun<F>(update, zbuf, at, z, live, n);
    return depthRuns8<F>(update, zbuf, at, z, live, starts, n);
}
#endif

// depthTest on the widest vectors allowed.
Mask depthTestAt(GXCompare f, bool wide, bool update, u32* zbuf, const u32* at, const u32* z, Mask live, int n)
{
#ifdef __x86_64__
    if (wide)
        return byCompare(f, [&](auto F) { return depthPieces8<F()>(update, zbuf, at, z, live, n); });
#endif
    (void)wide;
    (void)n;
    return depthTest(f, update, zbuf, at, z, live);
}

// depthTest for a span of consecutive pixels, on the widest vectors allowed.
Mask depthTestRun(GXCompare f, bool wide, bool update, u32* zb, const u32* z, Mask live, int n)
{
    return byCompare(f, [&](auto F) {
#ifdef __x86_64__
        if (wide)
            return depthRun8<F()>(update, zb, z, live, n);
#endif
        (void)wide;
        return depthRun<F(), v4i>(update, zb, z, live, n);
    });
}

#ifdef __x86_64__
// The lanes of ok whose depth z passes against the buffer's b under F (by
// reference, as maskBits).
template <int F>
__attribute__((always_inline)) inline void keepPasses(const v8i& z, const v8i& b, v8i& ok)
{
    ok &= depthPasses<F>(z, b);
}

// One colour c over n consecutive words from efb on (depths from zb on,
// compared under F, never updated): depth test, blend, mix and write eight
// pixels at a time in one pass, the buffer's bytes widened in place (the
// pack puts them back in order) and only the passing words stored. Returns
// the pixels written.
template <int F, Shortcut S>
GX_AVX2 u32 fillRunWide(const Pipe& p, u32* efb, const u32* zb, const u32* z, int n, const v8s& c)
{
    const v16u keep = (v16u)widen((v8s)p.qKeep), mul = (v16u)widen((v8s)p.qMul), force = (v16u)widen((v8s)p.qForce);
    const bool mix = !p.colorWrite || p.keepOldAlpha;
    const v16u taken = mix ? (v16u)widen(p.writeLanes) : ~v16u{};
    const v16u oldAlpha = mix && p.keepOldAlpha ? (v16u)widen(kAlphaLanes) : v16u{};
    const v16u v = (v16u)widen(c);
    // The mix and the quantization (and the and) on bytes, eight pixels an
    // operation, where each channel's quantization is a shift (the formats
    // keep 5, 6 or 8 bits): (x * mul) >> 8 is x >> 5 for mul 8, x >> 6 for 4.
    const v8u mul4 = (v8u)(p.qMul == 4), mul8 = (v8u)(p.qMul == 8), other = (v8u)(p.qMul != 0) & ~mul4 & ~mul8;
    const bool bytes = !(other[0] | other[1] | other[2] | other[3]);
    const v16u colorB = (v16u)_mm256_set1_epi32((int)pack2((v8u)c)[0]);
    const v16u takenB = (v16u)_mm256_set1_epi32(mix ? (int)pack2((v8u)p.writeLanes)[0] : -1);
    const v16u keepB = (v16u)_mm256_set1_epi32((int)pack2(p.qKeep)[0]);
    const v16u forceB = (v16u)_mm256_set1_epi32((int)pack2(p.qForce)[0]);
    const v16u shift5B = (v16u)_mm256_set1_epi32((int)pack2(mul8 & 7)[0]);
    const v16u shift6B = (v16u)_mm256_set1_epi32((int)pack2(mul4 & 3)[0]);
    const v16u oldAlphaB = (v16u)_mm256_set1_epi32(mix && p.keepOldAlpha ? (int)0xff000000u : 0);
    const v8i step = {0, 1, 2, 3, 4, 5, 6, 7};
    u32 written = 0;
    for (int j = 0; j < n; j += 8) {
        const bool whole = j + 8 <= n;
        const v8i in = (v8i{} + (n - j)) > step;
        v8i ok = in;
        if constexpr (F != GX_ALWAYS) {
            v8i zz, old;
            std::memcpy(&zz, z + j, sizeof zz); // the array's spare words
            if (whole)
                std::memcpy(&old, zb + j, sizeof old);
            else
                loadDepthsAt(zb + j, in, old);
            keepPasses<F>(zz, old, ok);
        }
        const u32 m = maskBits(ok);
        if (!m)
            continue;
        written += (u32)std::popcount(m);
        const __m256i old = whole ? _mm256_loadu_si256((const __m256i*)(efb + j))
                                  : _mm256_maskload_epi32((const int*)(efb + j), (__m256i)in);
        __m256i px;
        if (bytes) {
            const v16u o = (v16u)old;
            v16u x;
            if constexpr (S == SC_AND) {
                x = colorB & o;
            } else {
                const v16u lo = (v16u)_mm256_unpacklo_epi8(old, __m256i{});
                const v16u hi = (v16u)_mm256_unpackhi_epi8(old, __m256i{});
                x = (v16u)_mm256_packus_epi16((__m256i)shortcutBlend<S>(v, lo), (__m256i)shortcutBlend<S>(v, hi));
            }
            x = (x & takenB) | (o & ~takenB);
            x = (x & keepB) | ((x >> 5) & shift5B) | ((x >> 6) & shift6B) | forceB;
            px = (__m256i)((x & ~oldAlphaB) | (o & oldAlphaB));
        } else {
            v16u half[2] = {(v16u)_mm256_unpacklo_epi8(old, __m256i{}), (v16u)_mm256_unpackhi_epi8(old, __m256i{})};
            for (v16u& o : half) {
                v16u x = shortcutBlend<S>(v, o);
                x = (x & taken) | (o & ~taken);
                x = (x & keep) | ((x * mul) >> 8) | force;
                o = (x & ~oldAlpha) | (o & oldAlpha);
            }
            px = _mm256_packus_epi16((__m256i)half[0], (__m256i)half[1]);
        }
        if (m == 255)
            _mm256_storeu_si256((__m256i*)(efb + j), px);
        else
            _mm256_maskstore_epi32((int*)(efb + j), (__m256i)ok, px);
    }
    return written;
}

// fillRunWide with the compare and the shortcut as constants.
u32 fillRun(const Pipe& p, const SpanCtx& ctx, const v8s& c)
{
    u32* const efb = ctx.efb + ctx.at[0];
    const u32* const zb = ctx.zbuf + ctx.at[0];
    const GXCompare f = p.zCompare ? p.zFunc : GX_ALWAYS;
    return (u32)byCompare(f, [&](auto F) -> Mask {
        switch (p.shortcut) {
        case SC_OVER: return fillRunWide<F(), SC_OVER>(p, efb, zb, ctx.z, ctx.n, c);
        case SC_DARKEN: return fillRunWide<F(), SC_DARKEN>(p, efb, zb, ctx.z, ctx.n, c);
        default: return fillRunWide<F(), SC_AND>(p, efb, zb, ctx.z, ctx.n, c);
        }
    });
}
#endif

#ifdef __x86_64__
GX_AVX2 void spreadFirstWide(v8s* src, int pairs)
{
    // Two pairs a store: at most one past the span's, within the array's kPairs.
    const v16s v = widen(src[0]);
    for (int k = 0; k < pairs; k += 2)
        std::memcpy(src + k, &v, sizeof v);
}
#endif

// The first pair's colours at every pair of the span (one colour throughout),
// stored as wide as the write loads them: a load over two narrower stores
// waits for both to reach the cache.
inline void spreadFirst(bool wide, v8s* src, int pairs)
{
#ifdef __x86_64__
    if (wide)
        return spreadFirstWide(src, pairs);
#endif
    (void)wide;
    std::fill(src + 1, src + pairs, src[0]);
}

} // namespace

// The gathered span, its inputs in ctx.in.
template <bool Clamp>
void shadeSpan(const Pipe& p, SpanCtx& ctx, Counters& count)
{
    int n = ctx.n;
    Mask live = allLive(n);
    const bool run = ctx.run;
    // One colour throughout a run under a fill state: the depth test waits
    // for the write (see fillRun).
    bool fill = p.fillRuns && run;
    for (int c = 0; c < 2; ++c)
        fill &= p.colorAt[c] < 0 || (ctx.uniform >> p.colorAt[c] & 1);
    auto testRun = [&](Mask mask, int count) {
        return depthTestRun(p.zFunc, p.wide, p.zUpdate, ctx.zbuf + ctx.at[0], ctx.z, mask, count);
    };
    // Depth before texturing when the compare location says so.
    if (p.zEarly && p.zCompare && !fill) {
        live = run ? testRun(live, n) : depthTestAt(p.zFunc, p.wide, p.zUpdate, ctx.zbuf, ctx.at, ctx.z, live, n);
        if (!live)
            return;
        if (live != allLive(n)) {
            n = compactSpan(ctx, live, p.fog != GX_FOG_NONE, readsEye(p));
            live = allLive(n);
        }
    }
    for (u32 i = 0; i < p.nSamplers; ++i) {
        const Sampler& sm = p.samplers[i];
        if (sm.pairFn && i + 1 < p.nSamplers) {
            sm.pairFn(sm, p.samplers[i + 1], ctx.in, ctx.tex[i], ctx.tex[i + 1], n);
            ++i;
        } else {
            sm.fn(sm, ctx.in, ctx.tex[i], n);
        }
    }
    int pairs = (n + 1) / 2;
    for (int c = 0; c < 2; ++c) {
        if (p.colorAt[c] < 0)
            continue;
        const bool uniform = ctx.uniform >> p.colorAt[c] & 1;
        ctx.rasUniform = (ctx.rasUniform & ~(1u << c)) | (u32)uniform << c;
        if (uniform) {
            const v4f u = ctx.uniformValue[p.colorAt[c]];
            ctx.ras[c][0] = rasPair(u, u);
            continue;
        }
#ifdef __x86_64__
        if (p.wide) {
            rasSpanWide(ctx.in, p.colorAt[c], ctx.ras[c], pairs);
            continue;
        }
#endif
        for (int k = 0; k < pairs; ++k)
            ctx.ras[c][k] = rasPair(ctx.in.attr[2 * k][p.colorAt[c]], ctx.in.attr[2 * k + 1][p.colorAt[c]]);
    }
    // Stages reading no sample and only colours the same at every pixel give
    // every pixel the first pair's result: they run over that pair alone.
    bool same = p.nSamplers == 0;
    for (int c = 0; c < 2; ++c)
        same &= p.colorAt[c] < 0 || (ctx.rasUniform >> c & 1);
    // Spans of one colour in turn (a large flat surface) take the result of
    // the first.
    bool known = same && ctx.sameFor == &p;
    for (int c = 0; c < 2 && known; ++c)
        known = p.colorAt[c] < 0 || !std::memcmp(&ctx.ras[c][0], &ctx.sameRas[c], sizeof(v8s));
    v8s* src = ctx.out;
    if (known) {
        src[0] = ctx.sameOut;
    } else {
        const int stagePairs = same ? 1 : pairs;
        for (int r = 0; r < 4; ++r)
            if (p.regRead[r])
                for (int k = 0; k < stagePairs; ++k)
                    ctx.regs[r][k] = p.regInit[r];
        runStages<Clamp>(p, ctx, stagePairs);
        if (!p.outClamped)
            for (int k = 0; k < stagePairs; ++k)
                src[k] = clampByte(src[k]);
    }
    // Alpha compare, late depth, fog, blending, the write.
    if (same) {
        if (!known) {
            ctx.sameFor = &p;
            ctx.sameRas[0] = ctx.ras[0][0];
            ctx.sameRas[1] = ctx.ras[1][0];
            ctx.sameOut = src[0];
            ctx.samePass = !p.alphaTest || alphaTest(p, src, 1, 1);
        }
        live = ctx.samePass ? live : 0;
    } else if (p.alphaTest) {
        live = alphaTest(p, src, live, pairs);
    }
#ifdef __x86_64__
    if (fill) {
        count.pixels += fillRun(p, ctx, src[0]);
        return;
    }
#endif
    if (!p.zEarly && p.zCompare)
        live = run && n == ctx.n ? testRun(live, n)
                                 : depthTestAt(p.zFunc, p.wide, p.zUpdate, ctx.zbuf, ctx.at, ctx.z, live, n);
    if (!live)
        return;
    count.pixels += live == allLive(n) ? (u64)n : (u64)std::popcount(live);
    // An alpha lane whose update is off never decides the write: the format
    // either drops it or the old bits are put back.
    const bool mix = !p.colorWrite || p.keepOldAlpha;
    if (same && p.fog == GX_FOG_NONE && !mix && p.blend == BK_NONE)
        return writeSame(p, ctx.efb, ctx.at, src[0], n, live, run && n == ctx.n);
    if (same)
        spreadFirst(p.wide, src, pairs);
    if (p.fog != GX_FOG_NONE) {
#ifdef __x86_64__
        if (p.wide && (p.fog & 7) < 4)
            applyLinearFogWide(p, ctx.in, src, n);
        else
#endif
            applyFog(p, ctx.in, src, live);
    }
    writeSpan(p, mix, ctx.efb, ctx.at, src, n, live, run && n == ctx.n);
}

template void shadeSpan<false>(const Pipe& p, SpanCtx& ctx, Counters& count);
template void shadeSpan<true>(const Pipe& p, SpanCtx& ctx, Counters& count);

} // namespace gxr
