/*
 * Decodes DSP ADPCM: DSPHostDecode walks the frames and hands each nibble to DSPHostDecodeNibble,
 * which carries the two-sample history through its pointers.
 */
#include "ax/dsp.h"

#include <algorithm>

namespace {
bool g_dspInit = false;
}

void DSPInit(void)
{
    g_dspInit = true;
}

BOOL DSPCheckInit(void)
{
    return g_dspInit;
}

s16 DSPHostDecodeNibble(u8 nibble, u8 predScale, const s16* coef, s16* hist1, s16* hist2)
{
    const int pair = (predScale >> 4) & 7;
    const int scale = predScale & 15;
    // Sign extension by hand: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    const int n = (nibble & 8) ? int(nibble & 15) - 16 : int(nibble & 15);
    // In 64 bits: a scale of 15 on a nibble of -8 would overflow 32.
    const s64 sum = ((s64)n * (s64(1) << scale)) * 2048 + s64(coef[2 * pair]) * *hist1 +
                    s64(coef[2 * pair + 1]) * *hist2 + 1024;
    // The 1024 added above is half of 2048, so the shift rounds to nearest.
    const s16 out = s16(std::clamp<s64>(sum >> 11, -32768, 32767));
    *hist2 = *hist1;
    *hist1 = out;
    return out;
}

void DSPHostDecode(const u8* frames, u32 count, const s16* coef, s16* hist1, s16* hist2, s16* out)
{
    for (u32 i = 0; i < count; ++i) {
        const u8* frame = frames + (i / DSP_ADPCM_FRAME_SAMPLES) * DSP_ADPCM_FRAME_BYTES;
        const u32 k = i % DSP_ADPCM_FRAME_SAMPLES;
        // Byte 0 is the header; sample 5 is the low nibble of byte 3.
        const u8 byte = frame[1 + k / 2];
        out[i] = DSPHostDecodeNibble(k % 2 ? byte & 15 : byte >> 4, frame[0], coef, hist1, hist2);
    }
}
