// Sample files of spoken lines, as the sample loader reads them: a u32 count
// N, N 16-bit envelope entries (both little-endian), zero padding to a
// multiple of 32 bytes, a 96-byte big-endian DSP ADPCM header and the
// compressed data. The data written here is silence: the engine reads only
// the envelope of a spoken line so far, and a valid block keeps the file
// whole for whatever plays it later.
#pragma once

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

inline void putBE32(std::vector<uint8_t>& out, uint32_t at, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out[at + b] = uint8_t(v >> (24 - 8 * b));
}

inline void putBE16(std::vector<uint8_t>& out, uint32_t at, uint16_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

// The whole file: the envelope, then a one-shot of silence as long as the
// envelope says (at least one ADPCM frame).
inline std::vector<uint8_t> build(const std::vector<uint16_t>& env)
{
    std::vector<uint8_t> out;
    const uint32_t n = uint32_t(env.size());
    for (int b = 0; b < 4; ++b)
        out.push_back(uint8_t(n >> (8 * b)));
    for (uint16_t e : env) {
        out.push_back(uint8_t(e));
        out.push_back(uint8_t(e >> 8));
    }
    out.resize((out.size() + 31) / 32 * 32, 0);
    const uint32_t h = uint32_t(out.size());
    const uint32_t samples = n * kSampleRate / kEntriesPerSecond;
    // Frames of 8 bytes: a predictor/scale byte, then 14 four-bit samples.
    const uint32_t frames = samples / 14 + 1;
    const uint32_t nibbles = frames * 16;
    out.resize(h + 96, 0);
    putBE32(out, h + 0, frames * 14);
    putBE32(out, h + 4, nibbles);
    putBE32(out, h + 8, kSampleRate);
    putBE16(out, h + 12, 0); // one-shot
    putBE16(out, h + 14, 0); // ADPCM
    putBE32(out, h + 16, 2);
    putBE32(out, h + 20, nibbles - 1);
    putBE32(out, h + 24, 2);
    // Zero coefficients, gain and history: every frame decodes to silence.
    const uint32_t dataBytes = (nibbles / 2 + 31) / 32 * 32;
    out.resize(h + 96 + dataBytes, 0);
    return out;
}

} // namespace speechfile
