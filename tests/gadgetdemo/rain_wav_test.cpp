// Level 1's rain meadow heard (tools/gadgetdemo --wav, scenario "rain"): the
// hero walks into the shower's zone at about frame 100, stands in the rain
// and walks out, and the shower fades out by frame 810. The rain's loop on
// the scene's ambient emitter follows the shower's visibility, so the mix is
// louder while it rains than before and after, over the same ambience.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// The RMS of both channels from second `from` to second `to` of a 32 kHz
// 16-bit stereo WAV's samples (after its 44-byte header).
double rms(const std::string& wav, double from, double to)
{
    const size_t first = 44 + size_t(from * 32000) * 4;
    const size_t last = 44 + size_t(to * 32000) * 4;
    double sum = 0;
    size_t n = 0;
    for (size_t at = first; at + 2 <= last && at + 2 <= wav.size(); at += 2, ++n) {
        const int16_t s = int16_t(uint16_t(uint8_t(wav[at])) | uint16_t(uint8_t(wav[at + 1])) << 8);
        sum += double(s) * s;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

TEST(RainRun, TheLoopFollowsTheShowersVisibility)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_rain_wav_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = std::string(PIM2_BINARY_DIR "/tools/gadgetdemo --wav ") + (dir / "rain.wav").string() +
                                " " PIM2_BINARY_DIR "/disc rain > " + (dir / "trace.txt").string() + " 2> " +
                                (dir / "log.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir / "log.txt");
    const std::string wav = readFile(dir / "rain.wav");
    // 900 frames at 60 a second: 15 s of sound.
    ASSERT_GE(wav.size(), 44u + 14 * 32000 * 4u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);

    const double before = rms(wav, 0.0, 1.5);
    const double raining = rms(wav, 4.0, 12.0);
    const double after = rms(wav, 14.0, 15.0);
    EXPECT_GT(raining, 1.4 * before) << "before " << before << ", raining " << raining;
    EXPECT_GT(raining, 1.4 * after) << "after " << after << ", raining " << raining;
    // Back to the ambience alone once the shower has faded out.
    EXPECT_LT(std::fabs(after - before), 0.15 * before) << "before " << before << ", after " << after;
    fs::remove_all(dir);
}

} // namespace
