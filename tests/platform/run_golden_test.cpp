// The whole program over the sample disc: boot splash, the level loaded from
// the disc's options, the free camera flown by the disc's pad script. Frames
// at fixed numbers are compared with the reviewed pictures.
#include "gx_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Splash, the first frame of the level, and four along the flight.
const int kFrames[] = {40, 72, 110, 200, 300, 450};
const int kLastFrame = 450;

// One run (it takes seconds) checked three ways: it ends when asked, it
// starts up in order without warnings, and its frames match.
TEST(Run, FlightOverTheSampleLevel)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string disc = PIM2_BINARY_DIR "/disc";
    const std::string command = std::string(PIM2_BINARY_DIR "/pim2") + " --disc " + disc + " --frames " +
                                std::to_string(kLastFrame) + " --dump " + (dir / "frames").string() + " --pad " +
                                disc + "/output/demo/flight.pad -fc > " + (dir / "log.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "log.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();

    EXPECT_EQ(status, 0) << log;
    EXPECT_TRUE(fs::exists(dir / "frames" / "frame_000450.png"));
    EXPECT_FALSE(fs::exists(dir / "frames" / "frame_000451.png"));

    const char* const lines[] = {"fbSize = ", "loading levels/demo/demo.ar",
                                 "calling 1st update in _UPDATE_AFTER_DRAW mode.", "450 frames shown"};
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;

    for (int frame : kFrames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d", frame);
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / "frames" / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
        gxt::expectGolden(std::string("run_") + name, rgb, w, h, "app");
    }
    fs::remove_all(dir);
}

} // namespace
