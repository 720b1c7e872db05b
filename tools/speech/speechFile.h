// Sample files of spoken lines, as the sample loader reads them: a u32 count
// N, N 16-bit envelope entries (both little-endian), zero padding to a
// multiple of 32 bytes, a 96-byte big-endian DSP ADPCM header and the
// compressed data. The data written here is silence: the engine reads only
// the envelope of a spoken line so far, and a valid block keeps the file
// whole for whatever plays it later.
#pragma once

#include "adpcm/dspAdpcm.h"

#include <cstdint>
#include <vector>

namespace speechfile {

constexpr uint32_t kSampleRate = 32000;
// Envelope entries a second of the recording.
constexpr uint32_t kEntriesPerSecond = 60;

// A talking voice of n entries: syllables of 12 entries (rising to the peak,
// then falling) with a two-entry gap between them, every third syllable at
// 0.6 of the peak, and the last 20 entries silent.
inline std::vector<uint16_t> syntheticEnvelope(uint32_t n, uint16_t peak)
{
    std::vector<uint16_t> env(n, 0);
    constexpr uint32_t kSyllable = 14, kVoiced = 12;
    for (uint32_t i = 0; i + 20 < n; ++i) {
        const uint32_t syllable = i / kSyllable, at = i % kSyllable;
        if (at >= kVoiced)
            continue;
        const uint32_t top = syllable % 3 == 2 ? peak * 6u / 10u : peak;
        const uint32_t rise = at < kVoiced / 2 ? at + 1 : kVoiced - at;
        env[i] = uint16_t(top * rise / (kVoiced / 2));
    }
    return env;
}

// The whole file: the envelope, then a one-shot of silence as long as the
// envelope says (at least one ADPCM frame).
inline std::vector<uint8_t> build(const std::vector<uint16_t>& env)
{
    const uint32_t samples = uint32_t(env.size()) * kSampleRate / kEntriesPerSecond;
    // Frames of 8 bytes: a predictor/scale byte, then 14 four-bit samples.
    const uint32_t frames = samples / 14 + 1;
    dspadpcm::Header h;
    h.samples = frames * 14;
    h.nibbles = frames * 16;
    h.rate = kSampleRate;
    h.loopEnd = h.nibbles - 1;
    // Zero coefficients, gain and history: every frame decodes to silence.
    return dspadpcm::sampleFile(env, h, std::vector<uint8_t>((h.nibbles / 2 + 31) / 32 * 32, 0));
}

} // namespace speechfile
