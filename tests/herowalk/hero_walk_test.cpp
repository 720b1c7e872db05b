// The disc's hero pad script (demo/walk.pad) played by the program on the
// sample level: frames at fixed numbers, each showing a stage of the walk,
// compared with the reviewed pictures (run_herowalk_<frame>). Run as the
// ctest pim2_hero_walk.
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

// The frame and what it shows.
const struct {
    int frame;
    const char* stage;
} kStages[] = {
    {462, "standing at the start, his companion beside him"},
    {502, "walking"},
    {622, "running over the turntable"},
    {707, "up the 10-unit step"},
    {742, "stopped below the slope too steep to walk up, sliding along its foot"},
    {782, "turning about"},
    {902, "standing on the drum"},
};

TEST(HeroWalk, FramesOfEachStage)
{
    const int last = kStages[std::size(kStages) - 1].frame;
    const fs::path dir = fs::temp_directory_path() / ("pim2_herowalk_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string disc = PIM2_BINARY_DIR "/disc";
    const std::string command = std::string(PIM2_BINARY_DIR "/pim2") + " --disc " + disc + " --frames " +
                                std::to_string(last) + " --dump " + (dir / "frames").string() + " --pad " + disc +
                                "/output/demo/walk.pad > " + (dir / "log.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "log.txt");
    std::stringstream log;
    log << in.rdbuf();
    ASSERT_EQ(status, 0) << log.str();
    EXPECT_EQ(log.str().find("WARNING"), std::string::npos) << log.str();

    for (const auto& s : kStages) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d", s.frame);
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / "frames" / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
        SCOPED_TRACE(s.stage);
        gxt::expectGolden("run_herowalk_" + std::to_string(s.frame), rgb, w, h, "app");
    }
    fs::remove_all(dir);
}

} // namespace
