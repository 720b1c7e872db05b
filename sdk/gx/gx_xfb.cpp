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

// Eight pixels per 128-bit half of a register, in two registers of four words
// a half, to sixteen output bytes a half; one body for each register width
// (mm the intrinsics' prefix, si their whole-register suffix). Luma fits
// unsigned 16 bits (at most 220 x 255 + 128); the chroma sums of a pair need
// 32, which madd gives with the two pixels' products added.
#define GX_XFB_ENCODER(name, attr, V, mm, si)                                                                      \
    attr inline V name(V lo, V hi)                                                                                 \
    {                                                                                                              \
        const V byte = mm##_set1_epi32(0xff);                                                                      \
        const V r = mm##_packs_epi32(mm##_and_##si(lo, byte), mm##_and_##si(hi, byte));                            \
        const V g = mm##_packs_epi32(mm##_and_##si(mm##_srli_epi32(lo, 8), byte),                                  \
                                     mm##_and_##si(mm##_srli_epi32(hi, 8), byte));                                 \
        const V b = mm##_packs_epi32(mm##_and_##si(mm##_srli_epi32(lo, 16), byte),                                 \
                                     mm##_and_##si(mm##_srli_epi32(hi, 16), byte));                                \
        V y = mm##_add_epi16(mm##_add_epi16(mm##_mullo_epi16(r, mm##_set1_epi16(66)),                              \
                                            mm##_mullo_epi16(g, mm##_set1_epi16(129))),                            \
                             mm##_add_epi16(mm##_mullo_epi16(b, mm##_set1_epi16(25)), mm##_set1_epi16(128)));      \
        y = mm##_add_epi16(mm##_srli_epi16(y, 8), mm##_set1_epi16(16));                                            \
        const V round = mm##_set1_epi32(256), mid = mm##_set1_epi32(128);                                          \
        V cb = mm##_add_epi32(mm##_add_epi32(mm##_madd_epi16(r, mm##_set1_epi16(-38)),                             \
                                             mm##_madd_epi16(g, mm##_set1_epi16(-74))),                            \
                              mm##_add_epi32(mm##_madd_epi16(b, mm##_set1_epi16(112)), round));                    \
        V cr = mm##_add_epi32(mm##_add_epi32(mm##_madd_epi16(r, mm##_set1_epi16(112)),                             \
                                             mm##_madd_epi16(g, mm##_set1_epi16(-94))),                            \
                              mm##_add_epi32(mm##_madd_epi16(b, mm##_set1_epi16(-18)), round));                    \
        cb = mm##_add_epi32(mm##_srai_epi32(cb, 9), mid);                                                          \
        cr = mm##_add_epi32(mm##_srai_epi32(cr, 9), mid);                                                          \
        /* cb0 cb1 cb2 cb3 cr0 cr1 cr2 cr3, then cb0 cr0 cb1 cr1 ... */                                            \
        const V c = mm##_packs_epi32(cb, cr);                                                                      \
        const V cbcr = mm##_unpacklo_epi16(c, mm##_unpackhi_epi64(c, c));                                          \
        /* y0 cb0 y1 cr0 y2 cb1 y3 cr1 | y4 cb2 y5 cr2 y6 cb3 y7 cr3, clamped to bytes */                          \
        return mm##_packus_epi16(mm##_unpacklo_epi16(y, cbcr), mm##_unpackhi_epi16(y, cbcr));                      \
    }

GX_XFB_ENCODER(encode8, , __m128i, _mm, si128)
GX_XFB_ENCODER(encode16, __attribute__((target("avx2"))), __m256i, _mm256, si256)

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

// Sixteen pixels a step: the halves are loaded as pixels 0-3 with 8-11 and
// 4-7 with 12-15, so each half encodes eight neighbours.
__attribute__((target("avx2"))) void encodeAvx2(const u32* row, u32 wd, u32 limit, u8* out)
{
    const u32 full = std::min(wd, limit) & ~15u;
    u32 x = 0;
    for (; x < full; x += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 8));
        const __m256i bytes =
            encode16(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x * 2), bytes);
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
