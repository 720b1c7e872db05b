// Level 1's rain meadow heard (tools/gadgetdemo --wav, scenario "rain"): the
// hero walks into the shower's zone at about frame 100, stands in the rain
// and walks out, and the shower fades out by frame 810. The rain's loop on
// the scene's ambient emitter follows the shower's visibility, so the mix is
// louder while it rains than before and after, over the same ambience.
#include "wavProbe.h"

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

using wavprobe::readFile;
using wavprobe::rms;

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
