// The gadgets' scenarios on the sample disc (tools/gadgetdemo): each
// scenario's trace (events, display messages, level-list changes and
// requests, frame by frame) against the reviewed text
// data/game/gadgetdemo_<scenario>.txt, and each picture it names against the
// reviewed picture data/app/gadgetdemo_<file> (at most one pixel in 500 off
// by more than 3). Run as the ctest gadgetdemo_<scenario>_golden (the
// squid's with the splines');
// PIM2_UPDATE_GOLDEN=1 writes the text and the pictures anew.
#include "gx_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

class GadgetDemo : public testing::TestWithParam<const char*> {};

TEST_P(GadgetDemo, TraceAndPicturesMatchTheReviewedOnes)
{
    const std::string scenario = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("pim2_gadgetdemo_" + scenario + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = std::string(PIM2_BINARY_DIR "/tools/gadgetdemo ") + PIM2_BINARY_DIR "/disc " +
                                scenario + " " + (dir / "pictures").string() + " > " + (dir / "trace.txt").string() +
                                " 2> " + (dir / "log.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << readText(dir / "log.txt");

    const std::string trace = readText(dir / "trace.txt");
    const std::string golden = std::string(PIM2_TEST_DATA "/game/gadgetdemo_") + scenario + ".txt";
    const char* update = std::getenv("PIM2_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0")
        std::ofstream(golden) << trace;
    EXPECT_EQ(trace, readText(golden)) << "the trace of " << scenario << " differs from " << golden;

    std::istringstream lines(trace);
    int pictures = 0;
    for (std::string line; std::getline(lines, line);) {
        // "FRAME picture FILE", or the row "FRAME,picture,FILE" of a movers'
        // trace.
        size_t at = line.find(" picture ");
        if (at == std::string::npos)
            at = line.find(",picture,");
        if (at == std::string::npos)
            continue;
        const std::string file = line.substr(at + 9);
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / "pictures" / file).string(), rgb, w, h)) << file;
        SCOPED_TRACE(file);
        gxt::expectGolden("gadgetdemo_" + file.substr(0, file.size() - 4), rgb, w, h, "app");
        ++pictures;
    }
    EXPECT_GT(pictures, 0) << "the scenario wrote no picture";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GadgetDemo,
                         testing::Values("pickups", "splines", "squid", "bones", "crane", "countdown", "race", "baseball",
                                         "rings", "boatrace", "eggs", "logic", "throw", "chain", "actorgadgets",
                                          "ride", "fx", "rigs", "fxwalk", "rain", "splash", "weather", "arcs",
                                          "shadow", "shadownosv", "omb"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
