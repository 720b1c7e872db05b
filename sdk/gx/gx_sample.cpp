// Texture sampling over a span: nearest and bilinear, the loop of each
// filter, pair of wrap modes and kind of coordinate picked once per state,
// four pixels at a time, or eight with the 256-bit code.
#include "gx/gx_raster_internal.h"

namespace gxr {

namespace {

// How a coordinate wraps: a mask (repeat over a power of two), a clamp, a
// repeat over any other size, a mirror.
enum Wrap { W_MASK, W_CLAMP, W_REPEAT, W_MIRROR };

Wrap wrapKind(u32 mode, u32 n)
{
    if (mode == GX_REPEAT)
        return pow2(n) ? W_MASK : W_REPEAT;
    return mode == GX_MIRROR ? W_MIRROR : W_CLAMP;
}

template <Wrap K>
inline v4i wrapv(v4i x, u32 n)
{
    if constexpr (K == W_MASK) {
        return x & (s32)(n - 1);
    } else if constexpr (K == W_CLAMP) {
        x = x < 0 ? 0 : x;
        return x >= (s32)n ? (s32)n - 1 : x;
    } else {
        // The remainder over the period (n, or there and back, 2 n), made positive.
        const int p = K == W_REPEAT ? (int)n : 2 * (int)n;
        for (int k = 0; k < 4; ++k) {
            int m = x[k] % p;
            m += m < 0 ? p : 0;
            x[k] = K == W_REPEAT ? m : std::min(m, p - 1 - m);
        }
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
template <bool Linear, Wrap WS, Wrap WT, bool Projective>
void sampleSpan(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const GXSampler& t = sm.tex;
    const u32* tex = t.texels;
    const u32 w = t.w, stride = t.stride;
    for (int j = 0; j < n; j += 4) {
        // Four pixels' (s, t, q, -) to s, t and q of four pixels.
        const v4f a0 = in.attr[j][sm.group], a1 = in.attr[j + 1][sm.group];
        const v4f a2 = in.attr[j + 2][sm.group], a3 = in.attr[j + 3][sm.group];
        v4f lo01 = __builtin_shufflevector(a0, a1, 0, 4, 1, 5), lo23 = __builtin_shufflevector(a2, a3, 0, 4, 1, 5);
        v4f s = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        v4f tc = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        if constexpr (Projective) {
            v4f q = __builtin_shufflevector(__builtin_shufflevector(a0, a1, 2, 6, 3, 7),
                                            __builtin_shufflevector(a2, a3, 2, 6, 3, 7), 0, 1, 4, 5);
            v4i nz = q != 0.0f;
            v4f iq = 1.0f / q;
            s = nz ? s * iq : s;
            tc = nz ? tc * iq : tc;
        }
        v4f u = safeCoord(s * (f32)w), v = safeCoord(tc * (f32)t.h);
        if constexpr (!Linear) {
            v4i x = wrapv<WS>(floorv(u), w), y = wrapv<WT>(floorv(v), t.h);
            for (int k = 0; k < 4; k += 2)
                out[(j + k) / 2] =
                    (v8s)unpack2(tex[(size_t)y[k] * stride + x[k]], tex[(size_t)y[k + 1] * stride + x[k + 1]]);
        } else {
            // Texel centres sit at half coordinates; 8 bits of fraction.
            v4i fu = floorv(u * 256.0f - 128.0f), fv = floorv(v * 256.0f - 128.0f);
            v4i iu = fu >> 8, iv = fv >> 8, wu = fu & 255, wv = fv & 255;
            v4i x0 = wrapv<WS>(iu, w), x1 = wrapv<WS>(iu + 1, w);
            v4i y0 = wrapv<WT>(iv, t.h), y1 = wrapv<WT>(iv + 1, t.h);
            auto pair = [&](int k, v8u wu2, v8u wv2) {
                const u32* a0 = tex + (size_t)y0[k] * stride;
                const u32* a1 = tex + (size_t)y1[k] * stride;
                const u32* b0 = tex + (size_t)y0[k + 1] * stride;
                const u32* b1 = tex + (size_t)y1[k + 1] * stride;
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
// A wrap's constants, set once per span: the last texel, and for the
// remainders the period p (n, or there and back, 2 n) as an integer and a
// float, and p - 1.
struct Wrap8 {
    __m256i last, period, top;
    __m256 periodF;
};

template <Wrap K>
GX_AVX2 inline Wrap8 wrapConsts(u32 n)
{
    const int p = K == W_MIRROR ? 2 * (int)n : (int)n;
    return {_mm256_set1_epi32((int)n - 1), _mm256_set1_epi32(p), _mm256_set1_epi32(p - 1), _mm256_set1_ps((f32)p)};
}

template <Wrap K>
GX_AVX2 inline __m256i wrap8(__m256i x, const Wrap8& c)
{
    if constexpr (K == W_MASK) {
        return _mm256_and_si256(x, c.last);
    } else if constexpr (K == W_CLAMP) {
        x = _mm256_max_epi32(x, _mm256_setzero_si256());
        return _mm256_min_epi32(x, c.last);
    } else {
        // The remainder over the period, as wrapv's: the quotient's floor is
        // exact in floats for coordinates and periods below 2^22 (safeCoord
        // keeps coordinates within 1e6 texels; sizes are 16 bits).
        const __m256 q = _mm256_floor_ps(_mm256_div_ps(_mm256_cvtepi32_ps(x), c.periodF));
        const __m256i m = _mm256_sub_epi32(x, _mm256_mullo_epi32(_mm256_cvtps_epi32(q), c.period));
        if constexpr (K == W_REPEAT)
            return m;
        else
            return _mm256_min_epi32(m, _mm256_sub_epi32(c.top, m));
    }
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
template <bool Projective>
GX_AVX2 inline void coords8(const v4f* a, __m256 sizeS, __m256 sizeT, __m256 bound, __m256& u, __m256& v)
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
    if constexpr (Projective) {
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

// The row blends of two pixels, one per 128 bits, each given as its
// footprint (per channel k the bytes k of its texels (x0, y0), (x1, y0),
// then the same of row y1, each less 128 as signed bytes), the first texel
// of each pair (c0 of the words' low bytes, as words) and its weight w as
// bytes 255 - w, w: per channel and row (r, g, b, a of the first row, then
// of the second) the word t + 32768 holds, where t is the blend before its
// final shift, so that its high byte is the result less 128.
GX_AVX2 inline __m256i rowBlend(__m256i footprint, __m256i first, __m256i weights)
{
    // (255 - w) (c0 - 128) + w (c1 - 128) (within 16 bits), plus c0, is
    // c0 (256 - w) + c1 w + 128 - 32768.
    return _mm256_add_epi16(_mm256_maddubs_epi16(weights, footprint), first);
}

// rowBlend's first texels from a footprint.
GX_AVX2 inline __m256i firstTexels(__m256i footprint)
{
    return _mm256_xor_si256(_mm256_and_si256(footprint, _mm256_set1_epi16(255)), _mm256_set1_epi16(128));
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

// The first texel of each pixel's footprint in a row, for the side-by-side
// loads: the wrapped coordinate, and for a clamp -1 (the texel before the
// row, the first again) where both texels are the first.
template <Wrap K>
GX_AVX2 inline __m256i pairStart8(__m256i x, const Wrap8& c)
{
    if constexpr (K == W_CLAMP)
        return _mm256_min_epi32(_mm256_max_epi32(x, _mm256_set1_epi32(-1)), c.last);
    else
        return wrap8<K>(x, c);
}

// Two pixels' footprints from their texels' rows, the byte offsets of
// pixel a's rows a0, a1 and of b's b0, b1: each row's two texels side by
// side, interleaved by channel, less 128, and their first texels, as
// rowBlend takes them.
GX_AVX2 inline void footprints2(const u8* tex, u32 a0, u32 a1, u32 b0, u32 b1, __m256i& footprint, __m256i& first)
{
    // Loaded straight into vector registers: a's rows | b's.
    auto rows = [tex](u32 at0, u32 at1) {
        const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tex + at0));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(tex + at1)));
    };
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(rows(a0, a1)), rows(b0, b1), 1);
    const __m256i byChannel = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6,
                                               3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i bytes = _mm256_shuffle_epi8(both, byChannel);
    footprint = _mm256_xor_si256(bytes, _mm256_set1_epi8(-128));
    first = _mm256_and_si256(bytes, _mm256_set1_epi16(255));
}

// What the first pass of sampleLinear8 keeps of eight pixels for the second:
// their coordinates in 1/256 texel (the low bytes the weights) and the
// fetch's offsets of their footprints; or, where every weight is 0
// (texel-aligned sampling, as 2D layers draw), the offsets of the texels
// (x0, y0) alone, which are what the blend gives. How the second pass reads
// their texels: each footprint on its own; the texels alone, gathered or,
// where they are consecutive (pixel k's the first's plus k), in one run.
struct Coords8 {
    __m256i fu, fv;
    alignas(32) u32 at[32];
};
enum Reads : u8 { RD_FOOTPRINTS, RD_TEXELS, RD_RUN };

// The weights of eight pixels' blends as rowBlend and columnBlend take
// them, the same for every texture read at their coordinates.
struct Weights8 {
    __m256i row[4], column[2];
};

GX_AVX2 inline Weights8 weightsOf(const Coords8& c)
{
    return {{weights8<0, 0>(c.fu), weights8<4, 4>(c.fu), weights8<8, 8>(c.fu), weights8<12, 12>(c.fu)},
            {weights8<0, 4>(c.fv), weights8<8, 12>(c.fv)}};
}

// The second pass of sampleLinear8 for one group of eight pixels' footprints:
// their texels blended into each texture's out (at pair at). Pixels 0, 1 |
// 2, 3 and 4, 5 | 6, 7 come out as the span's pairs in order.
template <int K, class Fetch>
GX_AVX2 inline void blendGroup(const Fetch* fetches, const Coords8& c, const Weights8& w, v8s* const* outs, int at)
{
    if constexpr (Fetch::kByHalf) {
        // Half by half (pixels 0 to 3, then 4 to 7), every texture in turn
        // from the half's offsets, read once for all of them.
        for (int h = 0; h < 2; ++h) {
            const auto offsets = Fetch::offsets(c, h);
            for (int k = 0; k < K; ++k) {
                __m256i f[2], first[2];
                fetches[k].half(offsets, f, first);
                const __m256i r0 = rowBlend(f[0], first[0], w.row[2 * h]);
                const __m256i r1 = rowBlend(f[1], first[1], w.row[2 * h + 1]);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[k] + at + 2 * h),
                                    columnBlend(r0, r1, w.column[h]));
            }
        }
    } else {
        for (int k = 0; k < K; ++k) {
            __m256i f[4];
            fetches[k].footprints(c, f);
            const __m256i r0 = rowBlend(f[0], firstTexels(f[0]), w.row[0]);
            const __m256i r1 = rowBlend(f[1], firstTexels(f[1]), w.row[1]);
            const __m256i r4 = rowBlend(f[2], firstTexels(f[2]), w.row[2]);
            const __m256i r5 = rowBlend(f[3], firstTexels(f[3]), w.row[3]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[k] + at), columnBlend(r0, r1, w.column[0]));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[k] + at + 2), columnBlend(r4, r5, w.column[1]));
        }
    }
}

// The same for a group whose weights are all 0: its texels as they are.
template <class Fetch>
GX_AVX2 inline void texelGroup(const Fetch& fetch, const Coords8& c, Reads read, v8s* out)
{
    if constexpr (Fetch::kRuns) {
        if (read == RD_RUN) {
            // Pixels 0, 1, 2, 3 and 4, 5, 6, 7 straight from the row.
            const u8* at = fetch.run(c);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2),
                                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))));
            return;
        }
    }
    // Pixels 0, 1 | 2, 3 and 4, 5 | 6, 7 (see coords8).
    const __m256i texels = fetch.texels(c), zero = _mm256_setzero_si256();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi8(texels, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2), _mm256_unpackhi_epi8(texels, zero));
}

// Bilinear sampling of sampleSpan, eight pixels at a time: the coordinates
// of the whole span first, so that the texel loads that follow wait on none
// of their arithmetic, then the texels, blended with byte products giving
// the same integer arithmetic. Fetch keeps the offsets of each eight pixels'
// footprints (prepare) and reads from them the footprints (as rowBlend takes
// them) of pixels 0 | 2, 1 | 3, 4 | 6 and 5 | 7; or it keeps those of their
// texels (x0, y0) (prepareTexels, true where they run, which only a Fetch
// with kRuns finds) and reads the texels in coords8's order, or with kRuns
// gives where a run starts (run). With K textures of one size, wrap and
// layout read at one coordinate, the first pass serves them all: fetch[k]
// reads texture k into out[k].
template <bool Projective, int K, class Fetch>
GX_AVX2 inline void sampleLinear8(const Sampler& sm, const SpanIn& in, v8s* const* outs, int n, const Fetch* fetches)
{
    const Fetch& fetch = fetches[0];
    // Everything the loop reads of the sampler, read once: the stores may alias it.
    const GXSampler& t = sm.tex;
    const v4f* a = &in.attr[0][sm.group];
    // Coordinates in 1/256 texel: s (w 256) rounds to (s w) 256, as 256 is a
    // power of two (and below the smallest normal numbers both lead to the
    // same -128 below).
    const __m256 sizeS = _mm256_set1_ps((f32)t.w * 256.0f), sizeT = _mm256_set1_ps((f32)t.h * 256.0f);
    const __m256 bound = _mm256_set1_ps(1e6f * 256.0f), k128 = _mm256_set1_ps(128.0f);
    const __m256i fraction = _mm256_set1_epi32(255);
    const int groups = (n + 7) / 8;
    Coords8 coords[kSpan / 8];
    Reads reads[kSpan / 8];
    for (int g = 0; g < groups; ++g, a += 8 * kMaxGroups) {
        // Pixels in the order 0, 1, 4, 5 | 2, 3, 6, 7 (see coords8).
        __m256 u, v;
        coords8<Projective>(a, sizeS, sizeT, bound, u, v);
        // Texel centres sit at half coordinates; 8 bits of fraction.
        const __m256i fu = floor8(_mm256_sub_ps(u, k128)), fv = floor8(_mm256_sub_ps(v, k128));
        Coords8& c = coords[g];
        const __m256i iu = _mm256_srai_epi32(fu, 8), iv = _mm256_srai_epi32(fv, 8);
        // Rare in a 3D view, where the footprints' offsets are all there is to find.
        if (_mm256_testz_si256(_mm256_or_si256(fu, fv), fraction)) [[unlikely]] {
            reads[g] = fetch.prepareTexels(iu, iv, c) ? RD_RUN : RD_TEXELS;
        } else {
            c.fu = fu;
            c.fv = fv;
            fetch.prepare(iu, iv, c);
            reads[g] = RD_FOOTPRINTS;
        }
    }
    for (int g = 0; g < groups; ++g) {
        const Coords8& c = coords[g];
        if (reads[g] == RD_FOOTPRINTS) {
            blendGroup<K>(fetches, c, weightsOf(c), outs, 4 * g);
        } else {
            for (int k = 0; k < K; ++k)
                texelGroup(fetches[k], c, reads[g], outs[k] + 4 * g);
        }
    }
}

// The footprints where each one's two texels of a row sit side by side (a
// repeat or a clamp in s): one 8-byte load per row and pixel.
template <Wrap WS, Wrap WT>
struct SideBySide {
    static constexpr bool kRuns = true, kByHalf = true;
    const u8* rows; // the texel before the first row
    Wrap8 cs, ct;
    __m256i stride;

    GX_AVX2 void prepare(__m256i iu, __m256i iv, Coords8& c) const
    {
        const __m256i one = _mm256_set1_epi32(1);
        // Counted from the texel before each row: never negative.
        const __m256i x = _mm256_add_epi32(pairStart8<WS>(iu, cs), one);
        const __m256i y0 = _mm256_mullo_epi32(wrap8<WT>(iv, ct), stride);
        const __m256i y1 = _mm256_mullo_epi32(wrap8<WT>(_mm256_add_epi32(iv, one), ct), stride);
        const __m256i at0 = _mm256_slli_epi32(_mm256_add_epi32(y0, x), 2);
        const __m256i at1 = _mm256_slli_epi32(_mm256_add_epi32(y1, x), 2);
        // The first rows' offsets, then the second rows', in coords8's order.
        _mm256_store_si256(reinterpret_cast<__m256i*>(c.at), at0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(c.at + 8), at1);
    }

    // The row offsets of half h's pixels 0, 2, 1, 3 (4h on: in coords8's
    // order at 2h, 2h + 4, 2h + 1, 2h + 5), each a 32-bit load, and their
    // footprints as rowBlend takes them: pixels 0 | 2, then 1 | 3.
    struct Offsets {
        u32 first[4], second[4];
    };
    static Offsets offsets(const Coords8& c, int h)
    {
        const int k = 2 * h;
        return {{c.at[k], c.at[k + 4], c.at[k + 1], c.at[k + 5]},
                {c.at[k + 8], c.at[k + 12], c.at[k + 9], c.at[k + 13]}};
    }

    GX_AVX2 void half(const Offsets& o, __m256i* f, __m256i* first) const
    {
        footprints2(rows, o.first[0], o.second[0], o.first[1], o.second[1], f[0], first[0]);
        footprints2(rows, o.first[2], o.second[2], o.first[3], o.second[3], f[1], first[1]);
    }

    // The texels' offsets in coords8's order (the first of each footprint's
    // first row: the texel itself where the weights are 0).
    GX_AVX2 bool prepareTexels(__m256i iu, __m256i iv, Coords8& c) const
    {
        const __m256i x = _mm256_add_epi32(pairStart8<WS>(iu, cs), _mm256_set1_epi32(1));
        const __m256i at = _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(wrap8<WT>(iv, ct), stride), x), 2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(c.at), at);
        const __m256i step = _mm256_setr_epi32(0, 4, 16, 20, 8, 12, 24, 28);
        const __m256i run = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(at)), step);
        return _mm256_testc_si256(_mm256_cmpeq_epi32(at, run), _mm256_set1_epi32(-1));
    }

    GX_AVX2 __m256i texels(const Coords8& c) const
    {
        const __m256i at = _mm256_load_si256(reinterpret_cast<const __m256i*>(c.at));
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(rows), at, 1);
    }

    // The run's 32 bytes lie within the 36 that the footprints' loads would read.
    const u8* run(const Coords8& c) const { return rows + c.at[0]; }
};

// The footprints of a mirror in s (a footprint's texels in reverse order at
// every other copy): the four texels of each gathered.
template <Wrap WS, Wrap WT>
struct Gathered {
    static constexpr bool kRuns = false; // its texels run both ways: the aligned ones are gathered
    static constexpr bool kByHalf = false; // its four gathers serve both halves
    const int* tex;
    Wrap8 cs, ct;
    __m256i stride;

    // The texels (x0, y0), (x1, y0), (x0, y1), (x1, y1).
    GX_AVX2 static __m256i index(const Coords8& c, int k)
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(c.at + 8 * k));
    }

    GX_AVX2 void prepare(__m256i iu, __m256i iv, Coords8& c) const
    {
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i x0 = wrap8<WS>(iu, cs), x1 = wrap8<WS>(_mm256_add_epi32(iu, one), cs);
        const __m256i y0 = _mm256_mullo_epi32(wrap8<WT>(iv, ct), stride);
        const __m256i y1 = _mm256_mullo_epi32(wrap8<WT>(_mm256_add_epi32(iv, one), ct), stride);
        __m256i* at = reinterpret_cast<__m256i*>(c.at);
        _mm256_store_si256(at, _mm256_add_epi32(y0, x0));
        _mm256_store_si256(at + 1, _mm256_add_epi32(y0, x1));
        _mm256_store_si256(at + 2, _mm256_add_epi32(y1, x0));
        _mm256_store_si256(at + 3, _mm256_add_epi32(y1, x1));
    }

    GX_AVX2 void footprints(const Coords8& c, __m256i* f) const
    {
        const __m256i flip = _mm256_set1_epi8(-128);
        const __m256i c00 = _mm256_i32gather_epi32(tex, index(c, 0), 4);
        const __m256i c10 = _mm256_i32gather_epi32(tex, index(c, 1), 4);
        const __m256i c01 = _mm256_i32gather_epi32(tex, index(c, 2), 4);
        const __m256i c11 = _mm256_i32gather_epi32(tex, index(c, 3), 4);
        // Each row's two texels interleaved by channel, less 128: pixels 0,
        // 1 | 2, 3 in the low unpacking, 4, 5 | 6, 7 in the high one.
        const __m256i top01 = _mm256_xor_si256(_mm256_unpacklo_epi8(c00, c10), flip);
        const __m256i top45 = _mm256_xor_si256(_mm256_unpackhi_epi8(c00, c10), flip);
        const __m256i bot01 = _mm256_xor_si256(_mm256_unpacklo_epi8(c01, c11), flip);
        const __m256i bot45 = _mm256_xor_si256(_mm256_unpackhi_epi8(c01, c11), flip);
        f[0] = _mm256_unpacklo_epi64(top01, bot01);
        f[1] = _mm256_unpackhi_epi64(top01, bot01);
        f[2] = _mm256_unpacklo_epi64(top45, bot45);
        f[3] = _mm256_unpackhi_epi64(top45, bot45);
    }

    GX_AVX2 bool prepareTexels(__m256i iu, __m256i iv, Coords8& c) const
    {
        const __m256i y0 = _mm256_mullo_epi32(wrap8<WT>(iv, ct), stride);
        _mm256_store_si256(reinterpret_cast<__m256i*>(c.at), _mm256_add_epi32(y0, wrap8<WS>(iu, cs)));
        return false;
    }

    GX_AVX2 __m256i texels(const Coords8& c) const { return _mm256_i32gather_epi32(tex, index(c, 0), 4); }
};

// sampleLinear8 over K textures of one size, wrap and layout.
template <Wrap WS, Wrap WT, bool Projective, int K>
GX_AVX2 void sampleLinearK(const Sampler* const* sms, const SpanIn& in, v8s* const* outs, int n)
{
    const GXSampler& t = sms[0]->tex;
    const Wrap8 cs = wrapConsts<WS>(t.w), ct = wrapConsts<WT>(t.h);
    const __m256i stride = _mm256_set1_epi32((int)t.stride);
    if constexpr (WS == W_MIRROR) {
        Gathered<WS, WT> fetch[K];
        for (int k = 0; k < K; ++k)
            fetch[k] = {reinterpret_cast<const int*>(sms[k]->tex.texels), cs, ct, stride};
        sampleLinear8<Projective, K>(*sms[0], in, outs, n, fetch);
    } else {
        SideBySide<WS, WT> fetch[K];
        for (int k = 0; k < K; ++k)
            fetch[k] = {reinterpret_cast<const u8*>(sms[k]->tex.texels - 1), cs, ct, stride};
        sampleLinear8<Projective, K>(*sms[0], in, outs, n, fetch);
    }
}

template <Wrap WS, Wrap WT, bool Projective>
GX_AVX2 void sampleLinear8(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const Sampler* const sms[1] = {&sm};
    sampleLinearK<WS, WT, Projective, 1>(sms, in, &out, n);
}

template <Wrap WS, Wrap WT, bool Projective>
GX_AVX2 void sampleLinearPair8(const Sampler& a, const Sampler& b, const SpanIn& in, v8s* outA, v8s* outB, int n)
{
    const Sampler* const sms[2] = {&a, &b};
    v8s* const outs[2] = {outA, outB};
    sampleLinearK<WS, WT, Projective, 2>(sms, in, outs, n);
}

// Nearest sampling of sampleSpan, eight pixels at a time, texels gathered
// or, where they are consecutive, loaded.
template <Wrap WS, Wrap WT, bool Projective>
GX_AVX2 void sampleNearest8(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const GXSampler& t = sm.tex;
    const int* tex = reinterpret_cast<const int*>(t.texels);
    const u32 w = t.w, h = t.h;
    const v4f* a = &in.attr[0][sm.group];
    const __m256 sizeS = _mm256_set1_ps((f32)w), sizeT = _mm256_set1_ps((f32)h), bound = _mm256_set1_ps(1e6f);
    const Wrap8 cs = wrapConsts<WS>(w), ct = wrapConsts<WT>(h);
    const __m256i width = _mm256_set1_epi32((int)t.stride), zero = _mm256_setzero_si256();
    const __m256i step = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7), ones = _mm256_set1_epi32(-1);
    for (int j = 0; j < n; j += 8, a += 8 * kMaxGroups) {
        __m256 u, v;
        coords8<Projective>(a, sizeS, sizeT, bound, u, v);
        const __m256i x = wrap8<WS>(floor8(u), cs), y = wrap8<WT>(floor8(v), ct);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, width), x);
        // Consecutive texels (pixel k's the first's plus k) in two loads,
        // pixels 0 to 3 then 4 to 7.
        const __m256i run = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(at)), step);
        if (_mm256_testc_si256(_mm256_cmpeq_epi32(at, run), ones)) {
            const u32* first = t.texels + (u32)_mm256_cvtsi256_si32(at);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2),
                                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2 + 2),
                                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4))));
            continue;
        }
        const __m256i c = _mm256_i32gather_epi32(tex, at, 4);
        // Pixels 0, 1 | 2, 3 and 4, 5 | 6, 7 (see coords8): the span's pairs in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2), _mm256_unpacklo_epi8(c, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2 + 2), _mm256_unpackhi_epi8(c, zero));
    }
}
#endif

// The loop of a filter, pair of wrap modes and kind of coordinate.
template <bool Linear, bool Projective>
struct Loop {
    bool wide;
    template <Wrap WS, Wrap WT>
    SampleFn get() const
    {
#ifdef __x86_64__
        if (wide) {
            if constexpr (Linear)
                return sampleLinear8<WS, WT, Projective>;
            else
                return sampleNearest8<WS, WT, Projective>;
        }
#endif
        return sampleSpan<Linear, WS, WT, Projective>;
    }
};

#ifdef __x86_64__
// The bilinear loop over two textures read at one coordinate.
template <bool Projective>
struct PairLoop {
    template <Wrap WS, Wrap WT>
    SamplePairFn get() const
    {
        return sampleLinearPair8<WS, WT, Projective>;
    }
};
#endif

// pick's loop for a pair of wrap modes.
template <Wrap WS, class Pick>
auto pickT(Wrap wt, const Pick& pick)
{
    switch (wt) {
    case W_MASK: return pick.template get<WS, W_MASK>();
    case W_CLAMP: return pick.template get<WS, W_CLAMP>();
    case W_REPEAT: return pick.template get<WS, W_REPEAT>();
    default: return pick.template get<WS, W_MIRROR>();
    }
}

template <class Pick>
auto pickST(Wrap ws, Wrap wt, const Pick& pick)
{
    switch (ws) {
    case W_MASK: return pickT<W_MASK>(wt, pick);
    case W_CLAMP: return pickT<W_CLAMP>(wt, pick);
    case W_REPEAT: return pickT<W_REPEAT>(wt, pick);
    default: return pickT<W_MIRROR>(wt, pick);
    }
}

} // namespace

SampleFn pickSampler(const GXSampler& t, bool projective)
{
    const Wrap ws = wrapKind(t.wrapS, t.w), wt = wrapKind(t.wrapT, t.h);
    const bool wide = wideVectors();
    if (t.linear)
        return projective ? pickST(ws, wt, Loop<true, true>{wide}) : pickST(ws, wt, Loop<true, false>{wide});
    return projective ? pickST(ws, wt, Loop<false, true>{wide}) : pickST(ws, wt, Loop<false, false>{wide});
}

SamplePairFn pickSamplerPair(const GXSampler& a, const GXSampler& b, bool projective)
{
    const bool alike = a.w == b.w && a.h == b.h && a.stride == b.stride && a.wrapS == b.wrapS &&
                       a.wrapT == b.wrapT && a.linear && b.linear;
    if (!alike || !wideVectors())
        return nullptr;
#ifdef __x86_64__
    const Wrap ws = wrapKind(a.wrapS, a.w), wt = wrapKind(a.wrapT, a.h);
    return projective ? pickST(ws, wt, PairLoop<true>{}) : pickST(ws, wt, PairLoop<false>{});
#else
    (void)projective;
    return nullptr;
#endif
}

} // namespace gxr
