// Sample files of spoken lines, as the sample loader reads them: a u32 count
// N, N 16-bit envelope entries (both little-endian), zero padding to a
// multiple of 32 bytes, a 96-byte big-endian DSP ADPCM header and the
// compressed data. The data written here is a voiced buzz shaped by the
// envelope, so the line is heard as the speaking animation moves.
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

// The voice heard under an envelope of n entries: a buzz at about 150 Hz
// whose pitch falls a little over each syllable, its level following the
// envelope (linearly between entries), at most half of full scale. At least
// one ADPCM frame of samples.
inline std::vector<int16_t> voicedSamples(const std::vector<uint16_t>& env)
{
    const uint32_t perEntry = kSampleRate / kEntriesPerSecond;
    const uint32_t samples = uint32_t(env.size()) * perEntry;
    std::vector<int16_t> pcm((samples / 14 + 1) * 14, 0);
    double phase = 0.0;
    for (uint32_t i = 0; i < samples; ++i) {
        const uint32_t e = i / perEntry;
        const double t = double(i % perEntry) / perEntry;
        const double next = e + 1 < env.size() ? env[e + 1] : 0.0;
        const double level = (env[e] * (1.0 - t) + next * t) / 65535.0;
        const double hz = 160.0 - 20.0 * double(e % 14) / 14.0;
        phase += hz / kSampleRate;
        phase -= double(int(phase));
        // A sawtooth softened by its second harmonic: a vowel-like buzz.
        const double saw = 2.0 * phase - 1.0;
        const double v = 0.7 * saw + 0.3 * (2.0 * (2.0 * phase - double(int(2.0 * phase))) - 1.0);
        pcm[i] = dspadpcm::clamp16(int(v * level * 32767.0));
    }
    return pcm;
}

// The whole file: the envelope, then the voice as a one-shot.
inline std::vector<uint8_t> build(const std::vector<uint16_t>& env)
{
    const std::vector<int16_t> pcm = voicedSamples(env);
    const std::vector<uint8_t> frames = dspadpcm::encode(pcm);
    const dspadpcm::Header h = dspadpcm::encodedHeader(uint32_t(pcm.size()), kSampleRate, frames);
    std::vector<uint8_t> data = frames;
    data.resize((h.nibbles / 2 + 31) / 32 * 32, 0);
    return dspadpcm::sampleFile(env, h, data);
}

} // namespace speechfile
