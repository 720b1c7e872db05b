// The display copy's row kernels: embedded frame buffer words into the
// display buffer's Y Cb Y Cr pairs. Every path gives the bytes of
// GXHostEncodeXfbPair exactly; the vector ones do eight or sixteen pixels at
// a time and leave the ragged end to the plain loop.
#include "gx/gx_xfb.h"

#include <algorithm>

#include "gx/gx.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__)
#define GX_XFB_X86 1
#include <immintrin.h>
#endif

namespace {

// Pairs from pixel x on: the odd last pixel of a row pairs with itself.
void encodePlain(const u32* row, u32 x, u32 wd, u32 limit, u8* out)
{
    for (; x < wd && x < limit; x += 2) {
        u32 p0 = row[x], p1 = row[std::min(x + 1, wd - 1)];
        u8 a[3] = {(u8)p0, (u8)(p0 >> 8), (u8)(p0 >> 16)};
        u8 b[3] = {(u8)p1, (u8)(p1 >> 8), (u8)(p1 >> 16)};
        GXHostEncodeXfbPair(a, b, out + x * 2);
    }
}

#ifdef GX_XFB_X86

// Eight pixels in two registers of four words to sixteen output bytes. Luma
// fits unsigned 16 bits (at most 220 x 255 + 128); the chroma sums of a pair
// need 32, which madd gives with the two pixels' products added.
inline __m128i encode8(__m128i lo, __m128i hi)
{
    const __m128i byte = _mm_set1_epi32(0xff);
    const __m128i r = _mm_packs_epi32(_mm_and_si128(lo, byte), _mm_and_si128(hi, byte));
    const __m128i g =
        _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), byte), _mm_and_si128(_mm_srli_epi32(hi, 8), byte));
    const __m128i b =
        _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byte), _mm_and_si128(_mm_srli_epi32(hi, 16), byte));
    __m128i y = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)), _mm_mullo_epi16(g, _mm_set1_epi16(129))),
        _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(25)), _mm_set1_epi16(128)));
    y = _mm_add_epi16(_mm_srli_epi16(y, 8), _mm_set1_epi16(16));
    const __m128i round = _mm_set1_epi32(256), mid = _mm_set1_epi32(128);
    __m128i cb = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(r, _mm_set1_epi16(-38)), _mm_madd_epi16(g, _mm_set1_epi16(-74))),
        _mm_add_epi32(_mm_madd_epi16(b, _mm_set1_epi16(112)), round));
    __m128i cr = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(r, _mm_set1_epi16(112)), _mm_madd_epi16(g, _mm_set1_epi16(-94))),
        _mm_add_epi32(_mm_madd_epi16(b, _mm_set1_epi16(-18)), round));
    cb = _mm_add_epi32(_mm_srai_epi32(cb, 9), mid);
    cr = _mm_add_epi32(_mm_srai_epi32(cr, 9), mid);
    // cb0 cb1 cb2 cb3 cr0 cr1 cr2 cr3, then cb0 cr0 cb1 cr1 ...
    const __m128i c = _mm_packs_epi32(cb, cr);
    const __m128i cbcr = _mm_unpacklo_epi16(c, _mm_unpackhi_epi64(c, c));
    // y0 cb0 y1 cr0 y2 cb1 y3 cr1 | y4 cb2 y5 cr2 y6 cb3 y7 cr3, clamped to bytes
    return _mm_packus_epi16(_mm_unpacklo_epi16(y, cbcr), _mm_unpackhi_epi16(y, cbcr));
}

void encodeSse2(const u32* row, u32 wd, u32 limit, u8* out)
{
    const u32 full = std::min(wd, limit) & ~7u;
    u32 x = 0;
    for (; x < full; x += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 2), encode8(lo, hi));
    }
    encodePlain(row, x, wd, limit, out);
}

// Eight pixels' words, four a 128-bit half, to words y0 y1 y2 y3 cb01 cb23
// cr01 cr23 a half (each 0..255), with byte products on the words as they
// are. Luma 66 r + 129 g + 25 b is 2 (33 r + 64 g) + (25 b + g), from the
// bytes r g b g; each chroma's three products of a pixel stay within
// 112 x 255 as words and add up within 16 bits, the pair's sum in 32. The
// final additions of 16 and 128 are folded into the rounding before the
// shifts (16 x 256, 128 x 512), which leaves every value at least 0.
__attribute__((target("avx2"))) inline __m256i encodeWords8(__m256i px)
{
    const __m256i rgbg = _mm256_shuffle_epi8(
        px, _mm256_setr_epi8(0, 1, 2, 1, 4, 5, 6, 5, 8, 9, 10, 9, 12, 13, 14, 13, 0, 1, 2, 1, 4, 5, 6, 5, 8, 9, 10,
                             9, 12, 13, 14, 13));
    const __m256i luma = _mm256_madd_epi16(_mm256_maddubs_epi16(rgbg, _mm256_set1_epi32(0x01194021)),
                                           _mm256_set1_epi32(0x00010002));
    const __m256i y = _mm256_srli_epi32(_mm256_add_epi32(luma, _mm256_set1_epi32(128 + 16 * 256)), 8);
    // Bytes -38 -74 112 0 and 112 -94 -18 0 (r g b a).
    const __m256i cb = _mm256_maddubs_epi16(px, _mm256_set1_epi32(0x0070B6DA));
    const __m256i cr = _mm256_maddubs_epi16(px, _mm256_set1_epi32(0x00EEA270));
    // Per half: cb of pixels 0 to 3, cr of 0 to 3; then the pairs' sums.
    const __m256i sums = _mm256_madd_epi16(_mm256_hadd_epi16(cb, cr), _mm256_set1_epi16(1));
    const __m256i c = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(256 + 128 * 512)), 9);
    return _mm256_packs_epi32(y, c);
}

// Sixteen pixels a step: each register of eight encoded to words, the
// bytes of both put in order.
__attribute__((target("avx2"))) void encodeAvx2(const u32* row, u32 wd, u32 limit, u8* out)
{
    const u32 full = std::min(wd, limit) & ~15u;
    // Per 64 bits: y0 cb01 y1 cr01 y2 cb23 y3 cr23 from y0 y1 y2 y3 cb01 cb23 cr01 cr23.
    const __m256i order = _mm256_setr_epi8(0, 4, 1, 6, 2, 5, 3, 7, 8, 12, 9, 14, 10, 13, 11, 15, 0, 4, 1, 6, 2, 5,
                                           3, 7, 8, 12, 9, 14, 10, 13, 11, 15);
    u32 x = 0;
    for (; x < full; x += 16) {
        const __m256i a = encodeWords8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)));
        const __m256i b = encodeWords8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 8)));
        // Pixels 0-3 and 8-11 | 4-7 and 12-15, then in order.
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(a, b), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 2), _mm256_permute4x64_epi64(bytes, 0xd8));
    }
    encodeSse2(row + x, wd - x, limit - x, out + x * 2);
}

#endif

using RowFn = void (*)(const u32*, u32, u32, u8*);

RowFn pickRow()
{
#ifdef GX_XFB_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return encodeAvx2;
    return encodeSse2;
#else
    return [](const u32* row, u32 wd, u32 limit, u8* out) { encodePlain(row, 0, wd, limit, out); };
#endif
}

} // namespace

void gxEncodeXfbRow(const u32* row, u32 wd, u32 limit, u8* out)
{
    static const RowFn fn = pickRow();
    fn(row, wd, limit, out);
}
