// The sample disc's show, played by tools/playdemo on demo/talk.pad through
// the game's frame loop: the speaking character's subtitles end, the
// question is answered yes, the attract movie plays to its end, the level
// changes through the level changer and level 3's credits start. The event
// log against the reviewed one, in its order, and the show's frames against
// the reviewed pictures. The run stops once the credits roll: their whole
// roll is the scripts/run show's.
#include "gx_util.h"
#include "shortRuns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A little after the credits start rolling; a short run (shortRuns.h) ends
// once the question is answered and the movie it starts has played.
constexpr int kFrames = kShortRuns ? 1210 : 1730;

// The lines of an event log up to frame last (each begins with its frame).
std::string eventsUpTo(const std::string& events, int last)
{
    std::istringstream in(events);
    std::string line, kept;
    while (std::getline(in, line))
        if (std::atoi(line.c_str()) <= last)
            kept += line + "\n";
    return kept;
}

std::string readText(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

int runDemo(const std::string& args, const fs::path& log)
{
    const std::string command =
        std::string(PIM2_BINARY_DIR "/tools/playdemo ") + args + " > " + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlayDemo, ShowOnTheSampleDisc)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_playdemo_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const int status = runDemo(PIM2_BINARY_DIR "/disc " + dir.string() + " " + std::to_string(kFrames),
                               dir.string() + ".log");
    const std::string log = readText(dir.string() + ".log");
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;

    const std::string events = readText(dir / "events.txt");
    // The show's steps in their order, whatever their frames (a short run
    // meets only the first).
    const char* const steps[] = {
        " loading level 1\n", " finishSpeaking\n", " textFinished\n", " yes\n", " finished\n", " yes\n",
        " getCurrentLevel 1\n", " loadLevel 2\n", " loading level 2\n", " asking for level 3\n",
        " loading level 3\n", " rollCredits\n", " enableBackToHubInMenu\n",
    };
    size_t at = 0;
    for (const char* step : std::span(steps).first(kShortRuns ? 5 : std::size(steps))) {
        const size_t found = events.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << events;
        if (found != std::string::npos)
            at = found;
    }
    const std::string golden = PIM2_TEST_DATA "/app/playdemo_events.txt";
    const char* update = std::getenv("PIM2_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0" && !kShortRuns)
        std::ofstream(golden, std::ios::binary) << events;
    EXPECT_EQ(events, eventsUpTo(readText(golden), kFrames)) << "run with PIM2_UPDATE_GOLDEN=1 to write " << golden;

    for (const char* name : {"00920_subtitles", "01000_question", "01100_movie", "01720_credits"}) {
        if (std::atoi(name) > kFrames)
            continue;
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(gxt::readPng((dir / (std::string(name) + ".png")).string(), rgb, w, h)) << name;
        gxt::expectGolden(std::string("playdemo_") + name, rgb, w, h, "app");
    }
    fs::remove_all(dir);
    fs::remove(dir.string() + ".log");
}

// Refusals before anything runs: the usage, a frame count that is not a
// positive number and a folder the log cannot be written in, with status 1.
TEST(PlayDemo, RefusesBadArguments)
{
    const fs::path log = fs::temp_directory_path() / ("pim2_playdemo_args_" + std::to_string(getpid()) + ".log");
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {"", "usage: playdemo DISC OUT [FRAMES]"},
        {"disc out 1 2", "usage: playdemo DISC OUT [FRAMES]"},
        {"disc out 0", "FRAMES must be a positive number"},
        {"disc out -5", "FRAMES must be a positive number"},
        {"disc out 12x", "FRAMES must be a positive number"},
        {"disc /dev/null/out", "cannot write /dev/null/out/events.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(runDemo(c.args, log), 1);
        EXPECT_NE(readText(log).find(c.message), std::string::npos) << readText(log);
    }
    fs::remove(log);
}

} // namespace
