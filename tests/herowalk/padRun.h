// Plays one of the disc's pad scripts with the program on the sample disc,
// headless, and compares the frames of each stage with the reviewed pictures
// (<prefix><frame>). The run must end well and print no warning; its log
// (standard output and error) is handed back through `log` when asked.
// A short run (shortRuns.h) stops at the last stage up to shortLast.
#pragma once

#include "gx_util.h"
#include "shortRuns.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

namespace padrun {

// The frame and what it shows.
struct Stage {
    int frame;
    const char* stage;
};

// The stages a run compares: those up to shortLast in a short run, else all.
inline std::span<const Stage> stagesRun(std::span<const Stage> stages, int shortLast)
{
    size_t n = stages.size();
    if (kShortRuns)
        while (n > 1 && stages[n - 1].frame > shortLast)
            --n;
    return stages.first(n);
}

inline void expectStages(const char* pad, const std::string& prefix, std::span<const Stage> allStages,
                         int shortLast = INT_MAX, std::string* runLog = nullptr)
{
    namespace fs = std::filesystem;
    const std::span<const Stage> stages = stagesRun(allStages, shortLast);
    const int last = stages.back().frame;
    const fs::path dir = fs::temp_directory_path() / ("pim2_" + prefix + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string disc = PIM2_BINARY_DIR "/disc";
    const std::string command = std::string(PIM2_BINARY_DIR "/pim2") + " --disc " + disc + " --frames " +
                                std::to_string(last) + " --dump " + (dir / "frames").string() + " --pad " + disc +
                                "/output/demo/" + pad + " > " + (dir / "log.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "log.txt");
    std::stringstream log;
    log << in.rdbuf();
    if (runLog)
        *runLog = log.str();
    ASSERT_EQ(status, 0) << log.str();
    EXPECT_EQ(log.str().find("WARNING"), std::string::npos) << log.str();

    for (const Stage& s : stages) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d", s.frame);
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / "frames" / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
        SCOPED_TRACE(s.stage);
        gxt::expectGolden(prefix + std::to_string(s.frame), rgb, w, h, "app");
    }
    fs::remove_all(dir);
}

} // namespace padrun
