// Level 1's generator room heard (tools/gadgetdemo --wav, scenario "arcs"):
// the hero stands near the coil, and the western arc's hum plays on its omni
// emitter while its cycle shows the arc (frames 1-120 and 181-302) and stops
// while it is hidden. Nothing else of the level is in hearing there.
#include "wavProbe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ArcsRun, TheHumFollowsTheWesternArc)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_arcs_wav_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = std::string(PIM2_BINARY_DIR "/tools/gadgetdemo --wav ") + (dir / "arcs.wav").string() +
                                " " PIM2_BINARY_DIR "/disc arcs > " + (dir / "trace.txt").string() + " 2> " +
                                (dir / "log.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << wavprobe::readFile(dir / "log.txt");
    const std::string wav = wavprobe::readFile(dir / "arcs.wav");
    // 360 frames at 60 a second: 6 s of sound.
    ASSERT_GE(wav.size(), 44u + 5 * 32000 * 4u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);

    const struct {
        double from, to;
        bool humming;
    } rows[] = {{0.2, 1.9, true}, {2.1, 2.95, false}, {3.1, 4.9, true}, {5.1, 5.9, false}};
    const double loud = wavprobe::rms(wav, 0.2, 1.9);
    EXPECT_GT(loud, 100.0);
    for (const auto& row : rows) {
        const double level = wavprobe::rms(wav, row.from, row.to);
        SCOPED_TRACE(testing::Message() << row.from << " to " << row.to << " s: " << level);
        if (row.humming)
            EXPECT_GT(level, 0.8 * loud);
        else
            EXPECT_LT(level, 0.05 * loud);
    }
    fs::remove_all(dir);
}

} // namespace
