// The tools' DSP ADPCM encoder against the decoding the voices do (and the
// tools' own check of it): what it writes decodes back to what it was given, within the format's error, and a
// loop's context restarts the decoder exactly where it stood.
#include "adpcm/dspAdpcm.h"
#include "ax/dsp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<int16_t> tone(uint32_t n, float hz, float amp)
{
    std::vector<int16_t> pcm(n);
    for (uint32_t i = 0; i < n; ++i)
        pcm[i] = int16_t(std::lround(amp * std::sin(6.2831853f * hz * float(i) / 32000.0f)));
    return pcm;
}

const int16_t* encoderCoefs()
{
    static int16_t c[16];
    for (int i = 0; i < 16; ++i)
        c[i] = dspadpcm::kCoefs[i / 2][i % 2];
    return c;
}

TEST(AudioEncoder, RoundTripStaysNearTheSignal)
{
    struct Case {
        const char* name;
        std::vector<int16_t> pcm;
        int worst;
    };
    const Case cases[] = {
        {"silence", std::vector<int16_t>(100, 0), 0},
        {"quiet tone", tone(700, 440.0f, 2000.0f), 64},
        {"loud tone", tone(700, 1000.0f, 30000.0f), 1200},
        {"not whole frames", tone(33, 220.0f, 8000.0f), 600},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> frames = dspadpcm::encode(c.pcm);
        ASSERT_EQ(frames.size(), (c.pcm.size() + 13) / 14 * 8) << c.name;
        const std::vector<int16_t> back =
            dspadpcm::decode(frames.data(), frames.size(), uint32_t(c.pcm.size()), encoderCoefs());
        ASSERT_EQ(back.size(), c.pcm.size()) << c.name;
        // The voices decode the same samples.
        std::vector<s16> voices(c.pcm.size());
        s16 h1 = 0, h2 = 0;
        DSPHostDecode(frames.data(), u32(c.pcm.size()), encoderCoefs(), &h1, &h2, voices.data());
        EXPECT_EQ(voices, back) << c.name;
        int worst = 0;
        for (size_t i = 0; i < back.size(); ++i)
            worst = std::max(worst, std::abs(back[i] - c.pcm[i]));
        EXPECT_LE(worst, c.worst) << c.name;
    }
}

// The loop context is where the decoder stands before the loop's first
// sample: restarting there with it gives the same samples as playing through.
TEST(AudioEncoder, LoopContextRestartsTheDecoderWhereItStood)
{
    const std::vector<int16_t> pcm = tone(500, 300.0f, 12000.0f);
    for (uint32_t from : {0u, 1u, 2u, 14u, 15u, 200u, 499u}) {
        dspadpcm::Context loop;
        const std::vector<uint8_t> frames = dspadpcm::encode(pcm, &from, &loop);
        const std::vector<int16_t> whole =
            dspadpcm::decode(frames.data(), frames.size(), uint32_t(pcm.size()), encoderCoefs());
        EXPECT_EQ(loop.ps, frames[from / 14 * 8]) << from;
        EXPECT_EQ(loop.yn1, from >= 1 ? whole[from - 1] : 0) << from;
        EXPECT_EQ(loop.yn2, from >= 2 ? whole[from - 2] : 0) << from;
        // From the frame that holds the loop start, with the history before it.
        const uint32_t frameStart = from / 14 * 14;
        dspadpcm::Context atFrame{loop.ps, frameStart >= 1 ? whole[frameStart - 1] : int16_t(0),
                                  frameStart >= 2 ? whole[frameStart - 2] : int16_t(0)};
        const std::vector<int16_t> tail = dspadpcm::decode(frames.data() + frameStart / 14 * 8,
                                                           frames.size() - frameStart / 14 * 8,
                                                           uint32_t(pcm.size()) - frameStart, encoderCoefs(), atFrame);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.begin() + frameStart)) << from;
    }
}

// A file's coefficients and scale may be anything: the tools' decoding of
// them saturates, as the voices' does, instead of overflowing.
TEST(AudioEncoder, AnyCoefficientsDecodeSaturated)
{
    int16_t coefs[16];
    for (int i = 0; i < 16; ++i)
        coefs[i] = i % 2 ? int16_t(-32768) : int16_t(32767);
    const uint8_t frames[] = {0x7F, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                              0x7F, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
    const std::vector<int16_t> tools = dspadpcm::decode(frames, sizeof frames, 28, coefs, {0, 32767, -32768});
    std::vector<s16> voices(28);
    s16 h1 = 32767, h2 = -32768;
    DSPHostDecode(frames, 28, coefs, &h1, &h2, voices.data());
    EXPECT_EQ(tools, voices);
    EXPECT_EQ(tools[0], 32767);
    EXPECT_EQ(tools[27], -32768);
}

TEST(AudioEncoder, HeaderGivesNibblesOfTheSamples)
{
    struct Case {
        uint32_t samples, nibbles, last;
    };
    for (const Case& c : {Case{1, 3, 2}, Case{14, 16, 15}, Case{15, 19, 18}, Case{28, 32, 31}}) {
        const std::vector<uint8_t> frames = dspadpcm::encode(std::vector<int16_t>(c.samples, 100));
        const dspadpcm::Header h = dspadpcm::encodedHeader(c.samples, 32000, frames);
        EXPECT_EQ(h.nibbles, c.nibbles) << c.samples;
        EXPECT_EQ(h.loopEnd, c.last) << c.samples;
        EXPECT_EQ(dspadpcm::nibbleOf(c.samples - 1), c.last) << c.samples;
    }
}

} // namespace
