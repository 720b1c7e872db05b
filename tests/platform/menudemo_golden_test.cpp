// The menu's pages on the sample disc, driven by tools/menudemo through the
// game's frame loop on the square: the listener hears the pages' events in
// order, a question from the pool is attached, answered and discarded, and
// the pause menu, the question, the hub's level panel on a closed level and
// the statistics page match the reviewed pictures. Then the save and load
// pages on the demo's own card with each of its faults, the screen position
// and the pad's takeover: their lines against the reviewed log, their pages
// against the reviewed pictures.
#include "gx_util.h"
#include "shortRuns.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One run of the demo for both tests, kept in the build tree: ctest runs each
// test in a process of its own, and the second reuses the first's run (the
// lock makes it wait for a run in progress) while neither the demo nor the
// disc is newer than it. A short run (shortRuns.h) plays the pages before
// the card's, which the first test looks at.
constexpr int kShortFrames = 960;

class MenuDemo : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = fs::path(PIM2_BINARY_DIR) / "tests" / "menudemo_run";
        const fs::path log = dir.string() + ".log", stamp = dir.string() + ".status";
        const std::string lockPath = dir.string() + ".lock";
        const int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_GE(lock, 0) << lockPath;
        ::flock(lock, LOCK_EX);
        std::error_code ec;
        const auto made = fs::last_write_time(stamp, ec);
        const bool fresh = !ec && made >= fs::last_write_time(PIM2_BINARY_DIR "/tools/menudemo", ec) && !ec &&
                           made >= fs::last_write_time(PIM2_BINARY_DIR "/disc.stamp", ec) && !ec;
        if (!fresh || !(std::ifstream(stamp) >> status)) {
            fs::remove(stamp, ec);
            fs::remove_all(dir, ec);
            const std::string command = std::string(PIM2_BINARY_DIR "/tools/menudemo ") + PIM2_BINARY_DIR "/disc " +
                                        dir.string() + (kShortRuns ? " " + std::to_string(kShortFrames) : "") +
                                        " > " + log.string() + " 2>&1";
            status = std::system(command.c_str());
            std::ofstream(stamp) << status;
        }
        std::stringstream text;
        text << std::ifstream(log).rdbuf();
        out = text.str();
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }

    static void expectPictures(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            std::vector<u8> rgb;
            u32 w = 0, h = 0;
            ASSERT_TRUE(gxt::readPng((dir / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
            gxt::expectGolden(std::string("menudemo_") + name, rgb, w, h, "app");
        }
    }

    static inline fs::path dir;
    static inline int status = -1;
    static inline std::string out;
};

TEST_F(MenuDemo, PagesQuestionPanelAndStatisticsOnTheSampleDisc)
{
    ASSERT_EQ(status, 0) << out;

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
    expectPictures({"00130_pause", "00570_question", "00810_panel_moved", "00950_statistics"});
}

// The lines of the card half that tell what the pages did: the demo's own,
// the save and load of a slot, the questions, the menu closing itself, the
// screen position's backup, steps and restore.
std::string cardHalfLines(const std::string& out)
{
    static const char* const kept[] = {
        "menudemo: ", "BGN: saveGame( ", "END: saveGame( ", "BGN: loadGame( ", "END: loadGame( ",
        "ATTACHING question", "eMenuContext::discardQuestion()", "forceBreak", "backupValue: ",
        "restoreBackupValue", " eScreenCalibrateMIG::setScreenPos() ",
    };
    const size_t from = out.find("menudemo: frame 970:");
    if (from == std::string::npos)
        return "";
    std::istringstream in(out.substr(from));
    std::string line, lines;
    while (std::getline(in, line)) {
        // The last line names the folder, which differs from run to run.
        if (line.find(" frames played; ") != std::string::npos)
            continue;
        for (const char* k : kept)
            if (line.rfind(k, 0) == 0) {
                lines += line + "\n";
                break;
            }
    }
    return lines;
}

TEST_F(MenuDemo, SaveAndLoadPagesWithEachCardFault)
{
    ASSERT_EQ(status, 0) << out;
    if (kShortRuns)
        GTEST_SKIP() << "the card's pages come after a short run's " << kShortFrames << " frames";
    const std::string lines = cardHalfLines(out);
    const std::string path = PIM2_TEST_DATA "/app/menudemo_card.txt";
    const char* update = std::getenv("PIM2_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0")
        std::ofstream(path, std::ios::binary) << lines;
    std::stringstream want;
    want << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(lines, want.str()) << "run with PIM2_UPDATE_GOLDEN=1 to write " << path;
    expectPictures({"01230_save_slots", "01590_overwrite_question", "01980_card_damaged_question",
                    "02370_save_failed_question", "02680_no_card_question", "03030_screen_position",
                    "03440_load_slots", "03465_load_question"});
}

} // namespace
