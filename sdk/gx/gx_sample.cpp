// Texture sampling over a span: nearest and bilinear, each wrap mode's loop
// picked once per state, four pixels at a time, or eight with the 256-bit
// code.
#include "gx/gx_raster_internal.h"

namespace gxr {

namespace {

inline u32 wrapCoord(int x, u32 n, u32 mode)
{
    if (mode == GX_REPEAT) {
        if ((n & (n - 1)) == 0) [[likely]]
            return (u32)x & (n - 1);
        int m = x % (int)n;
        return (u32)(m < 0 ? m + (int)n : m);
    }
    if (mode == GX_MIRROR) {
        int p = 2 * (int)n;
        int m = x % p;
        if (m < 0)
            m += p;
        return (u32)(m < (int)n ? m : p - 1 - m);
    }
    return (u32)(x < 0 ? 0 : x >= (int)n ? (int)n - 1 : x);
}

// How a coordinate wraps: a mask (repeat over a power of two), a clamp, or the general rule.
enum Wrap { W_MASK, W_CLAMP, W_OTHER };

Wrap wrapKind(u32 mode, u32 n)
{
    if (mode == GX_REPEAT)
        return pow2(n) ? W_MASK : W_OTHER;
    return mode == GX_MIRROR ? W_OTHER : W_CLAMP;
}

template <Wrap K>
inline v4i wrapv(v4i x, u32 n, u32 mode)
{
    if constexpr (K == W_MASK) {
        return x & (s32)(n - 1);
    } else if constexpr (K == W_CLAMP) {
        x = x < 0 ? 0 : x;
        return x >= (s32)n ? (s32)n - 1 : x;
    } else {
        for (int k = 0; k < 4; ++k)
            x[k] = (s32)wrapCoord(x[k], n, mode);
        return x;
    }
}

// Floor to an integer, for values well inside the int range.
inline v4i floorv(v4f v)
{
    v4i i = __builtin_convertvector(v, v4i);
    return i + (v < __builtin_convertvector(i, v4f)); // a true comparison is -1
}

// Coordinates far outside any texture (or not numbers) read as 0.
inline v4f safeCoord(v4f v)
{
    return ((v > -1e6f) & (v < 1e6f)) ? v : 0.0f;
}

// Two pixels' bilinear blends: each pair of texels weighed with 0..255 for
// the second, rows after columns; exact in 16-bit lanes.
inline v8u bilinear2(v8u c00, v8u c10, v8u c01, v8u c11, v8u wu, v8u wv)
{
    v8u top = (c00 * (256 - wu) + c10 * wu + 128) >> 8;
    v8u bot = (c01 * (256 - wu) + c11 * wu + 128) >> 8;
    return (top * (256 - wv) + bot * wv + 128) >> 8;
}

// The weights (0..255) of pixels k and k + 1 of four, each across its four
// lanes, from the weights doubled into both halves of their 32 bits.
template <int K>
inline v8u weights2(v4i doubled)
{
    return (v8u)__builtin_shufflevector(doubled, doubled, K, K, K + 1, K + 1);
}

// Samples the span's texture coordinates, four pixels at a time.
template <bool Linear, Wrap WS, Wrap WT>
void sampleSpan(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const GXSampler& t = sm.tex;
    const u32* tex = t.texels;
    const u32 w = t.w;
    for (int j = 0; j < n; j += 4) {
        // Four pixels' (s, t, q, -) to s, t and q of four pixels.
        const v4f a0 = in.attr[j][sm.group], a1 = in.attr[j + 1][sm.group];
        const v4f a2 = in.attr[j + 2][sm.group], a3 = in.attr[j + 3][sm.group];
        v4f lo01 = __builtin_shufflevector(a0, a1, 0, 4, 1, 5), lo23 = __builtin_shufflevector(a2, a3, 0, 4, 1, 5);
        v4f s = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        v4f tc = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        if (sm.projective) {
            v4f q = __builtin_shufflevector(__builtin_shufflevector(a0, a1, 2, 6, 3, 7),
                                            __builtin_shufflevector(a2, a3, 2, 6, 3, 7), 0, 1, 4, 5);
            v4i nz = q != 0.0f;
            v4f iq = 1.0f / q;
            s = nz ? s * iq : s;
            tc = nz ? tc * iq : tc;
        }
        v4f u = safeCoord(s * (f32)w), v = safeCoord(tc * (f32)t.h);
        if constexpr (!Linear) {
            v4i x = wrapv<WS>(floorv(u), w, t.wrapS), y = wrapv<WT>(floorv(v), t.h, t.wrapT);
            for (int k = 0; k < 4; k += 2)
                out[(j + k) / 2] = (v8s)unpack2(tex[(size_t)y[k] * w + x[k]], tex[(size_t)y[k + 1] * w + x[k + 1]]);
        } else {
            // Texel centres sit at half coordinates; 8 bits of fraction.
            v4i fu = floorv(u * 256.0f - 128.0f), fv = floorv(v * 256.0f - 128.0f);
            v4i iu = fu >> 8, iv = fv >> 8, wu = fu & 255, wv = fv & 255;
            v4i x0 = wrapv<WS>(iu, w, t.wrapS), x1 = wrapv<WS>(iu + 1, w, t.wrapS);
            v4i y0 = wrapv<WT>(iv, t.h, t.wrapT), y1 = wrapv<WT>(iv + 1, t.h, t.wrapT);
            auto pair = [&](int k, v8u wu2, v8u wv2) {
                const u32* a0 = tex + (size_t)y0[k] * w;
                const u32* a1 = tex + (size_t)y1[k] * w;
                const u32* b0 = tex + (size_t)y0[k + 1] * w;
                const u32* b1 = tex + (size_t)y1[k + 1] * w;
                out[(j + k) / 2] =
                    (v8s)bilinear2(unpack2(a0[x0[k]], b0[x0[k + 1]]), unpack2(a0[x1[k]], b0[x1[k + 1]]),
                                   unpack2(a1[x0[k]], b1[x0[k + 1]]), unpack2(a1[x1[k]], b1[x1[k + 1]]), wu2, wv2);
            };
            wu |= wu << 16;
            wv |= wv << 16;
            pair(0, weights2<0>(wu), weights2<0>(wv));
            pair(2, weights2<2>(wu), weights2<2>(wv));
        }
    }
}

#ifdef __x86_64__
template <Wrap K>
GX_AVX2 inline __m256i wrap8(__m256i x, u32 n)
{
    if constexpr (K == W_MASK)
        return _mm256_and_si256(x, _mm256_set1_epi32((int)n - 1));
    x = _mm256_max_epi32(x, _mm256_setzero_si256());
    return _mm256_min_epi32(x, _mm256_set1_epi32((int)n - 1));
}

// Floor to an integer (values well inside the int range, as floorv).
GX_AVX2 inline __m256i floor8(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// safeCoord of coordinates scaled by a power of two, bound 1e6 as scaled:
// |v| < bound is false for not-a-number as the two comparisons are.
GX_AVX2 inline __m256 safeCoord8(__m256 v, __m256 bound)
{
    __m256 mag = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
    return _mm256_and_ps(v, _mm256_cmp_ps(mag, bound, _CMP_LT_OQ));
}

// Eight pixels' coordinates (s, t and, projected, divided by q) from their
// attribute groups (a, kMaxGroups apart) scaled by the texture's size (times
// a power of two: see safeCoord8), far values as 0; in the pixel order 0, 1,
// 4, 5 | 2, 3, 6, 7, where a 128-bit half's unpacking gives pixels 0, 1 | 2, 3.
GX_AVX2 inline void coords8(const v4f* a, bool projective, __m256 sizeS, __m256 sizeT, __m256 bound, __m256& u,
                            __m256& v)
{
    const int g = kMaxGroups;
    // Pixels k | k + 2 in each; s, t of 0, 1 then 4, 5 (| 2, 3 then 6, 7).
    const __m256 p04 = _mm256_set_m128((__m128)a[2 * g], (__m128)a[0]);
    const __m256 p15 = _mm256_set_m128((__m128)a[3 * g], (__m128)a[g]);
    const __m256 p26 = _mm256_set_m128((__m128)a[6 * g], (__m128)a[4 * g]);
    const __m256 p37 = _mm256_set_m128((__m128)a[7 * g], (__m128)a[5 * g]);
    const __m256 st01 = _mm256_unpacklo_ps(p04, p15), st23 = _mm256_unpacklo_ps(p26, p37);
    __m256 s = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(st01), _mm256_castps_pd(st23)));
    __m256 tc = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(st01), _mm256_castps_pd(st23)));
    if (projective) {
        const __m256 q01 = _mm256_unpackhi_ps(p04, p15), q23 = _mm256_unpackhi_ps(p26, p37);
        __m256 q = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(q01), _mm256_castps_pd(q23)));
        __m256 nz = _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_NEQ_UQ);
        __m256 iq = _mm256_div_ps(_mm256_set1_ps(1.0f), q);
        s = _mm256_blendv_ps(s, _mm256_mul_ps(s, iq), nz);
        tc = _mm256_blendv_ps(tc, _mm256_mul_ps(tc, iq), nz);
    }
    u = safeCoord8(_mm256_mul_ps(s, sizeS), bound);
    v = safeCoord8(_mm256_mul_ps(tc, sizeT), bound);
}

// The footprint entry of a bilinear footprint's first texel x along an axis
// of n texels (see gxTextureSampler).
template <Wrap K>
GX_AVX2 inline __m256i footprint8(__m256i x, u32 n)
{
    if constexpr (K == W_MASK)
        return _mm256_and_si256(x, _mm256_set1_epi32((int)n - 1));
    x = _mm256_max_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_setzero_si256());
    return _mm256_min_epi32(x, _mm256_set1_epi32((int)n));
}

// The row blends of two pixels, one per 128 bits, each given as its
// footprint entry and its weight w as bytes 255 - w, w: per channel and row
// (r, g, b, a of the first row, then of the second) the word t + 32768
// holds, where t is the blend before its final shift, so that its high byte
// is the result less 128.
GX_AVX2 inline __m256i rowBlend(__m256i entries, __m256i weights)
{
    // (255 - w) (c0 - 128) + w (c1 - 128) (within 16 bits), plus c0, is
    // c0 (256 - w) + c1 w + 128 - 32768.
    const __m256i prod = _mm256_maddubs_epi16(weights, entries);
    const __m256i c0 = _mm256_xor_si256(_mm256_and_si256(entries, _mm256_set1_epi16(255)), _mm256_set1_epi16(128));
    return _mm256_add_epi16(prod, c0);
}

// The column blend of rowBlend's results for pixels 0 | 2 (a) and 1 | 3 (b),
// weights as in rowBlend (pixel 0's in the first 64 bits, then 1's | 2's,
// 3's): pixels 0, 1 | 2, 3 as the span's pairs.
GX_AVX2 inline __m256i columnBlend(__m256i a, __m256i b, __m256i weights)
{
    // High bytes: the two rows' results less 128, beside each other per channel.
    const __m256i lo = _mm256_setr_epi8(1, 9, 3, 11, 5, 13, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, 1, 9, 3, 11, 5,
                                        13, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i hi = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 1, 9, 3, 11, 5, 13, 7, 15, -1, -1, -1, -1,
                                        -1, -1, -1, -1, 1, 9, 3, 11, 5, 13, 7, 15);
    const __m256i rows = _mm256_or_si256(_mm256_shuffle_epi8(a, lo), _mm256_shuffle_epi8(b, hi));
    // As in rowBlend; the first row's result r0 is its byte + 128, and
    // r0 + 32768 its byte ^ 0x8080.
    const __m256i prod = _mm256_maddubs_epi16(weights, rows);
    const __m256i first = _mm256_xor_si256(_mm256_and_si256(rows, _mm256_set1_epi16(255)), _mm256_set1_epi16(-32640));
    return _mm256_srli_epi16(_mm256_add_epi16(prod, first), 8);
}

// The footprint entries at byte offsets i | k.
GX_AVX2 inline __m256i entries(const u8* f, u32 i, u32 k)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + k)), 1);
}

// Pixels' weights w (the low bytes of their 32 bits) as bytes 255 - w, w:
// in each 128-bit half, the pixel at byte A over the first 64 bits, the one
// at byte B over the rest.
template <int A, int B>
GX_AVX2 inline __m256i weights8(__m256i w)
{
    const __m256i sel = _mm256_setr_epi8(A, A, A, A, A, A, A, A, B, B, B, B, B, B, B, B, A, A, A, A, A, A, A, A, B,
                                         B, B, B, B, B, B, B);
    return _mm256_xor_si256(_mm256_shuffle_epi8(w, sel), _mm256_set1_epi16(255));
}

// Bilinear sampling of sampleSpan, eight pixels at a time, from the
// texture's footprint entries: one 16-byte load per pixel, and blends of
// byte products giving the same integer arithmetic.
template <Wrap WS, Wrap WT>
GX_AVX2 void sampleLinear8(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    // Everything the loop reads of the sampler, read once: the stores may alias it.
    const GXSampler& t = sm.tex;
    const u8* f = t.footprints;
    const u32 w = t.w, h = t.h;
    const bool projective = sm.projective;
    const v4f* a = &in.attr[0][sm.group];
    // Coordinates in 1/256 texel: s (w 256) rounds to (s w) 256, as 256 is a
    // power of two (and below the smallest normal numbers both lead to the
    // same -128 below).
    const __m256 sizeS = _mm256_set1_ps((f32)w * 256.0f), sizeT = _mm256_set1_ps((f32)h * 256.0f);
    const __m256 bound = _mm256_set1_ps(1e6f * 256.0f), k128 = _mm256_set1_ps(128.0f);
    const __m256i stride = _mm256_set1_epi32((int)t.stride);
    for (int j = 0; j < n; j += 8, a += 8 * kMaxGroups) {
        // Pixels in the order 0, 1, 4, 5 | 2, 3, 6, 7 (see coords8).
        __m256 u, v;
        coords8(a, projective, sizeS, sizeT, bound, u, v);
        // Texel centres sit at half coordinates; 8 bits of fraction.
        const __m256i fu = floor8(_mm256_sub_ps(u, k128)), fv = floor8(_mm256_sub_ps(v, k128));
        const __m256i x = footprint8<WS>(_mm256_srai_epi32(fu, 8), w), y = footprint8<WT>(_mm256_srai_epi32(fv, 8), h);
        const __m256i at = _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(y, stride), x), 4);
        const __m128i at0 = _mm256_castsi256_si128(at), at1 = _mm256_extracti128_si256(at, 1);
        const u64 i01 = (u64)_mm_cvtsi128_si64(at0), i45 = (u64)_mm_extract_epi64(at0, 1);
        const u64 i23 = (u64)_mm_cvtsi128_si64(at1), i67 = (u64)_mm_extract_epi64(at1, 1);
        const __m256i r0 = rowBlend(entries(f, (u32)i01, (u32)i23), weights8<0, 0>(fu));
        const __m256i r1 = rowBlend(entries(f, (u32)(i01 >> 32), (u32)(i23 >> 32)), weights8<4, 4>(fu));
        const __m256i r4 = rowBlend(entries(f, (u32)i45, (u32)i67), weights8<8, 8>(fu));
        const __m256i r5 = rowBlend(entries(f, (u32)(i45 >> 32), (u32)(i67 >> 32)), weights8<12, 12>(fu));
        // Pixels 0, 1 | 2, 3 and 4, 5 | 6, 7: the span's pairs in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2), columnBlend(r0, r1, weights8<0, 4>(fv)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2 + 2), columnBlend(r4, r5, weights8<8, 12>(fv)));
    }
}

// Nearest sampling of sampleSpan, eight pixels at a time, texels gathered.
template <Wrap WS, Wrap WT>
GX_AVX2 void sampleNearest8(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const GXSampler& t = sm.tex;
    const int* tex = reinterpret_cast<const int*>(t.texels);
    const u32 w = t.w, h = t.h;
    const bool projective = sm.projective;
    const v4f* a = &in.attr[0][sm.group];
    const __m256 sizeS = _mm256_set1_ps((f32)w), sizeT = _mm256_set1_ps((f32)h), bound = _mm256_set1_ps(1e6f);
    const __m256i width = _mm256_set1_epi32((int)w), zero = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 8, a += 8 * kMaxGroups) {
        __m256 u, v;
        coords8(a, projective, sizeS, sizeT, bound, u, v);
        __m256i x = wrap8<WS>(floor8(u), w), y = wrap8<WT>(floor8(v), h);
        __m256i c = _mm256_i32gather_epi32(tex, _mm256_add_epi32(_mm256_mullo_epi32(y, width), x), 4);
        // Pixels 0, 1 | 2, 3 and 4, 5 | 6, 7 (see coords8): the span's pairs in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2), _mm256_unpacklo_epi8(c, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2 + 2), _mm256_unpackhi_epi8(c, zero));
    }
}

template <Wrap WS>
SampleFn pickWide(bool linear, Wrap wt)
{
    if (linear)
        return wt == W_MASK ? sampleLinear8<WS, W_MASK> : sampleLinear8<WS, W_CLAMP>;
    return wt == W_MASK ? sampleNearest8<WS, W_MASK> : sampleNearest8<WS, W_CLAMP>;
}
#endif

template <bool Linear, Wrap WS>
SampleFn pickT(Wrap wt)
{
    switch (wt) {
    case W_MASK: return sampleSpan<Linear, WS, W_MASK>;
    case W_CLAMP: return sampleSpan<Linear, WS, W_CLAMP>;
    default: return sampleSpan<Linear, WS, W_OTHER>;
    }
}

template <bool Linear>
SampleFn pickST(Wrap ws, Wrap wt)
{
    switch (ws) {
    case W_MASK: return pickT<Linear, W_MASK>(wt);
    case W_CLAMP: return pickT<Linear, W_CLAMP>(wt);
    default: return pickT<Linear, W_OTHER>(wt);
    }
}

} // namespace

SampleFn pickSampler(const GXSampler& t)
{
    Wrap ws = wrapKind(t.wrapS, t.w), wt = wrapKind(t.wrapT, t.h);
#ifdef __x86_64__
    // Linear sampling needs the footprint entries, which these wrap modes have.
    if (wideVectors() && ws != W_OTHER && wt != W_OTHER && (!t.linear || t.footprints))
        return ws == W_MASK ? pickWide<W_MASK>(t.linear, wt) : pickWide<W_CLAMP>(t.linear, wt);
#endif
    return t.linear ? pickST<true>(ws, wt) : pickST<false>(ws, wt);
}

} // namespace gxr
