// DSP module of the console stand-in: the audio processor and its DSP ADPCM
// decoding. The encoding: 8-byte frames, each a predictor/scale byte (high
// nibble the coefficient pair 0..7, low nibble the scale exponent) followed by
// 14 four-bit signed samples, high nibble first. Sample n of a frame is
//     clamp16(((nibble << scale) << 11) + c1 * h1 + c2 * h2 + 1024) >> 11)
// with c1, c2 the frame's coefficient pair and h1, h2 the two previous
// decoded samples (h1 the newest).
#pragma once
#include "types.h"

#define DSP_ADPCM_FRAME_BYTES 8
#define DSP_ADPCM_FRAME_SAMPLES 14
#define DSP_ADPCM_FRAME_NIBBLES 16

void DSPInit(void);
BOOL DSPCheckInit(void);

// ---- Host side ----
// Decodes one sample of nibble (0..15, read as signed) with the frame's
// predictor/scale; updates the history. coef holds the 8 pairs (16 values).
s16 DSPHostDecodeNibble(u8 nibble, u8 predScale, const s16* coef, s16* hist1, s16* hist2);
// Decodes count samples from frames (which must hold (count + 13) / 14 whole
// frames), starting with the history given; returns the history after.
void DSPHostDecode(const u8* frames, u32 count, const s16* coef, s16* hist1, s16* hist2, s16* out);
