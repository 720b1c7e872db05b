// The whole program over the sample disc: boot splash, the level loaded from
// the disc's options, the free camera flown or the hero walked by the disc's
// pad scripts. Frames at fixed numbers are compared with the reviewed
// pictures.
#include "gx_util.h"
#include "shortRuns.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One run of the program on the sample disc to the last frame given, with
// the disc's pad script and the flags given, its frames compared with the
// reviewed pictures named prefix + frame number. The run (it takes seconds)
// is checked three ways: it ends when asked, it starts up in order without
// warnings, and its frames match. A short run (shortRuns.h) ends at the last
// frame given up to shortLast.
void expectRun(const std::string& padAndFlags, std::vector<int> frames, const std::string& prefix, int shortLast)
{
    if (kShortRuns)
        while (frames.size() > 1 && frames.back() > shortLast)
            frames.pop_back();
    const int last = frames.back();
    const fs::path dir = fs::temp_directory_path() / ("pim2_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string disc = PIM2_BINARY_DIR "/disc";
    const std::string command = std::string(PIM2_BINARY_DIR "/pim2") + " --disc " + disc + " --frames " +
                                std::to_string(last) + " --dump " + (dir / "frames").string() + " --pad " +
                                disc + "/output/demo/" + padAndFlags + " > " + (dir / "log.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "log.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();

    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d", last);
    EXPECT_EQ(status, 0) << log;
    EXPECT_TRUE(fs::exists(dir / "frames" / (std::string(name) + ".png")));
    std::snprintf(name, sizeof name, "frame_%06d", last + 1);
    EXPECT_FALSE(fs::exists(dir / "frames" / (std::string(name) + ".png")));

    const std::string shown = std::to_string(last) + " frames shown";
    const char* const lines[] = {"fbSize = ", "loading demo.ar",
                                 "calling 1st update in _UPDATE_AFTER_DRAW mode.", shown.c_str()};
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    // The free camera flies without the game's hero and camera, so the level's
    // sends addressed to them ("$hero", "$observer") find no node; any other
    // warning is a fault.
    static const std::regex unbound(R"(WARNING : node '\$[a-z]+' not found\.)");
    EXPECT_EQ(std::regex_replace(log, unbound, "").find("WARNING"), std::string::npos) << log;

    for (int frame : frames) {
        std::snprintf(name, sizeof name, "frame_%06d", frame);
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / "frames" / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
        gxt::expectGolden(prefix + name, rgb, w, h, "app");
    }
    fs::remove_all(dir);
}

// The free camera flown by the disc's pad script: the splash, the first
// frame of the level, and four along the flight.
TEST(Run, FlightOverTheSampleLevel)
{
    expectRun("flight.pad -fc", {40, 459, 505, 595, 695, 845}, "run_", 505);
}

// The hero walking from the start point on the disc's pad script, the game
// camera behind it: the first frame of the level and four along the walk.
TEST(Run, HeroWalksThroughTheSampleLevel)
{
    expectRun("walk.pad", {414, 506, 616, 756, 916}, "run_walk_", 506);
}

// The screen overlays played by huddemo through the game's frame loop: the
// cinema curtains closed over level 2's cutscene and the torpedo overlay at
// its narrowed height, against the reviewed pictures. A short run ends with
// the curtains.
TEST(Run, ScreenOverlaysOnTheSampleDisc)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_overlays_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const int frames = kShortRuns ? 1300 : 1440;
    const std::string command = std::string(PIM2_BINARY_DIR "/tools/huddemo ") + PIM2_BINARY_DIR "/disc " +
                                dir.string() + " " + std::to_string(frames) + " > " + (dir.string() + ".log") +
                                " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"01299_curtains_closed", "01435_torpedo_1"}) {
        if (std::atoi(name) > frames)
            continue;
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
        gxt::expectGolden(std::string("overlay_") + name, rgb, w, h, "app");
    }
    fs::remove_all(dir);
    fs::remove(dir.string() + ".log");
}

} // namespace
