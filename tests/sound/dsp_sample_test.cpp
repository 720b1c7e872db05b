// dsptool's sample files as the game's sample loader reads them: one-shot or
// looped from the start, the loop context the decoder's state there, the
// data as long as the loader uploads, and the frames giving back the
// recording.
#include "adpcm/dspAdpcm.h"
#include "sound/Sample.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

uint16_t be16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] << 8 | b[at + 1]);
}

TEST(AudioSampleFile, DsptoolFilesLoadOneShotOrLooped)
{
    std::vector<int16_t> pcm;
    for (int i = 0; i < 1000; ++i)
        pcm.push_back(int16_t(std::lround(9000.0 * std::sin(i * 0.07))));
    for (const bool looped : {false, true}) {
        const std::vector<uint8_t> file = dspadpcm::soundFile(pcm, 22050, looped);
        eGCAdpcm loader;
        loader.parse("sound/tone.dsp", file.data(), uint32_t(file.size()));
        const uint32_t nibbles = dspadpcm::nibbleCount(1000);
        EXPECT_EQ(loader.getHeaderOffset(), 32u);
        EXPECT_EQ(loader.getFreq(), 22050u);
        EXPECT_EQ(loader.getLoopEnd(), nibbles - 1) << looped;
        EXPECT_EQ(loader.getLoopStart(), looped ? 0u : nibbles - 1) << looped;
        EXPECT_EQ(loader.getLength(), dspadpcm::uploadBytes(nibbles));
        EXPECT_EQ(file.size(), 32u + 96u + loader.getLength());
        // Loop flag, and the loop context the decoder's start: the first
        // frame's predictor/scale, no history.
        EXPECT_EQ(be16(file, 32 + 12), looped ? 1 : 0);
        EXPECT_EQ(be16(file, 32 + 68), file[128]);
        EXPECT_EQ(be16(file, 32 + 70), 0);
        EXPECT_EQ(be16(file, 32 + 72), 0);
        int16_t coefs[16];
        for (int i = 0; i < 16; ++i)
            coefs[i] = int16_t(be16(file, 32 + 28 + 2 * size_t(i)));
        const std::vector<int16_t> back = dspadpcm::decode(file.data() + 128, loader.getLength(), 1000, coefs);
        ASSERT_EQ(back.size(), pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            ASSERT_LE(std::abs(back[i] - pcm[i]), 400) << i;
    }
}

} // namespace
