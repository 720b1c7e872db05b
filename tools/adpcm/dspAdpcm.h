// The tools' one DSP ADPCM encoder and sample-file writer: menuart's sounds,
// mkspeech's spoken lines, dsptool's samples and banktool's banks are all
// written here, so every tool makes the frames and the header the same way.
//
// Frames are 8 bytes: a predictor/scale byte (predictor pair in the high
// nibble, scale in the low one), then 14 signed four-bit samples, high
// nibble first. Sample k lies at nibble address (k / 14) * 16 + 2 + k % 14;
// the first two nibbles of every frame are its header.
//
// The sample file, as the game's sample loader reads it: a u32 count N and N
// 16-bit envelope entries (both little-endian), zero padding to a multiple
// of 32 bytes, the 96-byte big-endian DSP ADPCM header and the frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dspadpcm {

// The encoder's predictor pairs (coefficients in 1/2048), written to the
// header of every file it encodes.
inline constexpr int16_t kCoefs[8][2] = {
    {0, 0}, {2048, 0}, {4096, -2048}, {3584, -1536}, {1024, 0}, {3072, -1024}, {2560, -512}, {1536, -512},
};

inline int16_t clamp16(int v)
{
    return int16_t(std::clamp(v, -32768, 32767));
}

// Nibble address of sample k.
inline uint32_t nibbleOf(uint32_t k)
{
    return k / 14 * 16 + 2 + k % 14;
}

// Nibbles that hold n samples: whole frames, then the last frame's header
// and its samples.
inline uint32_t nibbleCount(uint32_t n)
{
    return n / 14 * 16 + (n % 14 ? n % 14 + 2 : 0);
}

// Where the decoder stands before a sample: the predictor/scale of its frame
// and the two samples decoded before it.
struct Context {
    uint16_t ps = 0;
    int16_t yn1 = 0, yn2 = 0;
};

// Encodes samples into frames, history starting at zero: for each frame the
// predictor and scale with the least squared error. When `at` is given, the
// decoder's context before sample `*at` is written to `context`.
inline std::vector<uint8_t> encode(const std::vector<int16_t>& pcm, const uint32_t* at = nullptr,
                                   Context* context = nullptr)
{
    std::vector<uint8_t> out;
    int hist1 = 0, hist2 = 0;
    for (size_t start = 0; start < pcm.size(); start += 14) {
        long long bestError = -1;
        uint8_t best[8] = {};
        int bestH1 = 0, bestH2 = 0;
        int16_t decoded[14] = {}, bestDecoded[14] = {};
        for (int p = 0; p < 8; ++p)
            for (int s = 0; s < 12; ++s) {
                uint8_t frame[8] = {uint8_t(p << 4 | s)};
                int h1 = hist1, h2 = hist2;
                long long error = 0;
                for (int i = 0; i < 14; ++i) {
                    const int want = start + i < pcm.size() ? pcm[start + i] : 0;
                    const int predicted = (kCoefs[p][0] * h1 + kCoefs[p][1] * h2 + 1024) >> 11;
                    const int n = std::clamp(int(std::lround(float(want - predicted) / float(1 << s))), -8, 7);
                    const int got = clamp16(((n << s) * 2048 + kCoefs[p][0] * h1 + kCoefs[p][1] * h2 + 1024) >> 11);
                    error += (long long)(got - want) * (got - want);
                    frame[1 + i / 2] |= uint8_t((n & 15) << (i % 2 ? 0 : 4));
                    decoded[i] = int16_t(got);
                    h2 = h1;
                    h1 = got;
                }
                if (bestError < 0 || error < bestError) {
                    bestError = error;
                    std::copy(frame, frame + 8, best);
                    std::copy(decoded, decoded + 14, bestDecoded);
                    bestH1 = h1;
                    bestH2 = h2;
                }
            }
        if (at && context && *at >= start && *at < start + 14) {
            const uint32_t i = *at - uint32_t(start);
            context->ps = best[0];
            context->yn1 = int16_t(i >= 1 ? bestDecoded[i - 1] : hist1);
            context->yn2 = int16_t(i >= 2 ? bestDecoded[i - 2] : i == 1 ? hist1 : hist2);
        }
        out.insert(out.end(), best, best + 8);
        hist1 = bestH1;
        hist2 = bestH2;
    }
    return out;
}

// Decodes n samples of frames made with the given coefficients, from the
// context given (the tools' check of what they wrote; the voices decode on
// their own).
inline std::vector<int16_t> decode(const uint8_t* frames, size_t bytes, uint32_t n, const int16_t coefs[16],
                                   Context from = {})
{
    std::vector<int16_t> out;
    int h1 = from.yn1, h2 = from.yn2;
    for (uint32_t k = 0; k < n && k / 14 * 8 + 8 <= bytes; ++k) {
        const uint8_t* f = frames + k / 14 * 8;
        const int p = f[0] >> 4 & 7, s = f[0] & 15, i = int(k % 14);
        int nib = (f[1 + i / 2] >> (i % 2 ? 0 : 4)) & 15;
        if (nib >= 8)
            nib -= 16;
        // In 64 bits: a file's coefficients and scale may be anything.
        const int64_t sum = int64_t(nib) * (int64_t(1) << s) * 2048 + int64_t(coefs[2 * p]) * h1 +
                            int64_t(coefs[2 * p + 1]) * h2 + 1024;
        const int got = clamp16(int(std::clamp<int64_t>(sum >> 11, -32768, 32767)));
        out.push_back(int16_t(got));
        h2 = h1;
        h1 = got;
    }
    return out;
}

// The 96-byte header's fields (offsets from its start), big-endian.
struct Header {
    uint32_t samples = 0;
    uint32_t nibbles = 0;
    uint32_t rate = 0;
    uint16_t looped = 0;
    uint32_t loopStart = 2;
    uint32_t loopEnd = 0;
    uint32_t current = 2;
    int16_t coefs[16] = {};
    uint16_t gain = 0;
    Context initial;
    Context loop;
};

inline void putBE16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

inline void putBE32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    putBE16(b, at, uint16_t(v >> 16));
    putBE16(b, at + 2, uint16_t(v));
}

// The decoder's state as the header lays it out from its coefficients on (the
// synthesizer's bank zones keep the same order): 16 coefficients, gain, the
// initial predictor/scale and history, the loop's. put(offset, value).
template <class Put16>
void putDecoderState(const Header& h, Put16 put)
{
    for (int i = 0; i < 16; ++i)
        put(2 * size_t(i), uint16_t(h.coefs[i]));
    put(32, h.gain);
    put(34, h.initial.ps);
    put(36, uint16_t(h.initial.yn1));
    put(38, uint16_t(h.initial.yn2));
    put(40, h.loop.ps);
    put(42, uint16_t(h.loop.yn1));
    put(44, uint16_t(h.loop.yn2));
}

inline void putHeader(std::vector<uint8_t>& b, size_t at, const Header& h)
{
    putBE32(b, at + 0, h.samples);
    putBE32(b, at + 4, h.nibbles);
    putBE32(b, at + 8, h.rate);
    putBE16(b, at + 12, h.looped);
    putBE16(b, at + 14, 0); // ADPCM
    putBE32(b, at + 16, h.loopStart);
    putBE32(b, at + 20, h.loopEnd);
    putBE32(b, at + 24, h.current);
    putDecoderState(h, [&](size_t off, uint16_t v) { putBE16(b, at + 28 + off, v); });
}

// The header of n samples encoded here (the encoder's coefficients), one-shot
// or looped from `loopFrom` to the last sample with the loop's context.
inline Header encodedHeader(uint32_t n, uint32_t rate, const std::vector<uint8_t>& frames, bool looped = false,
                            uint32_t loopFrom = 0, Context loop = {})
{
    Header h;
    h.samples = n;
    h.nibbles = nibbleCount(n);
    h.rate = rate;
    h.looped = looped ? 1 : 0;
    h.loopStart = looped ? nibbleOf(loopFrom) : 2;
    h.loopEnd = h.nibbles - 1;
    for (int i = 0; i < 16; ++i)
        h.coefs[i] = kCoefs[i / 2][i % 2];
    h.initial.ps = frames.empty() ? 0 : frames[0];
    h.loop = looped ? loop : Context{h.initial.ps, 0, 0};
    return h;
}

// The whole sample file: the envelope, its padding, the header, the data as
// given.
inline std::vector<uint8_t> sampleFile(const std::vector<uint16_t>& envelope, const Header& h,
                                       const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    const uint32_t n = uint32_t(envelope.size());
    for (int b = 0; b < 4; ++b)
        out.push_back(uint8_t(n >> (8 * b)));
    for (uint16_t e : envelope) {
        out.push_back(uint8_t(e));
        out.push_back(uint8_t(e >> 8));
    }
    out.resize((out.size() + 31) / 32 * 32, 0);
    const size_t at = out.size();
    out.resize(at + 96, 0);
    putHeader(out, at, h);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Bytes the game's loader uploads for a nibble count: the data's bytes
// rounded up to a multiple of 32.
inline uint32_t uploadBytes(uint32_t nibbles)
{
    return ((nibbles + 63) >> 1) & ~31u;
}

// A recording as the game's sample file (dsptool's): no envelope, one-shot
// or looped from its start to its end (the game loops every sample from its
// start) with the decoder's context there, the data padded to what the
// sample loader uploads.
inline std::vector<uint8_t> soundFile(const std::vector<int16_t>& pcm, uint32_t rate, bool looped)
{
    const uint32_t from = 0;
    Context context;
    std::vector<uint8_t> frames = encode(pcm, looped ? &from : nullptr, &context);
    const Header h = encodedHeader(uint32_t(pcm.size()), rate, frames, looped, from, context);
    frames.resize(std::max<size_t>(frames.size(), uploadBytes(h.nibbles)), 0);
    return sampleFile({}, h, frames);
}

} // namespace dspadpcm
