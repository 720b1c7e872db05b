// The menu's pages on the sample disc, driven by tools/menudemo through the
// game's frame loop on the square: the listener hears the pages' events in
// order, a question from the pool is attached, answered and discarded, and
// the pause menu, the question, the hub's level panel on a closed level and
// the statistics page match the reviewed pictures.
#include "gx_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(MenuDemo, PagesQuestionPanelAndStatisticsOnTheSampleDisc)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_menudemo_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string log = dir.string() + ".log";
    const std::string command =
        std::string(PIM2_BINARY_DIR "/tools/menudemo ") + PIM2_BINARY_DIR "/disc " + dir.string() + " > " + log + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    const std::string out = text.str();

    // In order: the pause menu opens and closes; the quit page's "no" and
    // the options' back id; the question attached, answered no (the kind bits
    // alone) and discarded; the panel; the statistics page.
    const char* const lines[] = {
        "frame 101: listener: menu opens (0xFFF10000)", "frame 161: listener: menu closes (0xFFF20000)",
        "frame 321: listener: 1689 (0x699)",            "frame 371: listener: 1440 (0x5A0)",
        "frame 421: listener: 1442 (0x5A2)",            "ATTACHING question",
        "frame 611: answer 0x200",                      "eMenuContext::discardQuestion()",
        "frame 680: listener: menu opens (0xFFF10000)", "frame 880: listener: menu opens (0xFFF10000)",
    };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        if (found != std::string::npos)
            at = found;
    }
    for (const char* name : {"00130_pause", "00570_question", "00810_panel_moved", "00950_statistics"}) {
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
        gxt::expectGolden(std::string("menudemo_") + name, rgb, w, h, "app");
    }
    fs::remove_all(dir);
    fs::remove(log);
}

} // namespace
