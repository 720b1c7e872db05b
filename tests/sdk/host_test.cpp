#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gx/gx.h"
#include "host/host.h"
#include "host/window.h"
#include "pad/pad.h"
#include "vi/vi.h"

namespace fs = std::filesystem;

namespace {

// Runs hostTakeFlags on a copy of args and returns what is left for the game.
std::vector<std::string> take(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = (int)args.size();
    hostTakeFlags(argc, argv.data());
    return std::vector<std::string>(argv.begin(), argv.begin() + argc);
}

} // namespace

TEST(HostFlags, TakesItsOwnAndLeavesTheGameOptions)
{
    HostConfig saved = hostConfig();
    auto rest = take({"pim2", "-lqt", "--disc", "d", "--frames=12", "--tv", "pal", "-novs",
                      "--lang", "4", "--dump", "out", "--pad=p.txt", "--gx-threads", "3", "--card", "a.card",
                      "--wav", "s.wav", "--mono"});
    EXPECT_EQ(rest, (std::vector<std::string>{"pim2", "-lqt", "-novs"}));
    EXPECT_EQ(hostConfig().disc, "d");
    EXPECT_EQ(hostConfig().frames, 12u);
    EXPECT_EQ(hostConfig().tvFormat, 1u);
    EXPECT_EQ(hostConfig().language, 4u);
    EXPECT_EQ(hostConfig().dumpDir, "out");
    EXPECT_EQ(hostConfig().padFile, "p.txt");
    EXPECT_EQ(hostConfig().gxThreads, 3u);
    EXPECT_EQ(hostConfig().cardFile, "a.card");
    EXPECT_EQ(hostConfig().wavFile, "s.wav");
    EXPECT_TRUE(hostConfig().mono);

    // Any television format number gets through, so a bad one can be tested.
    take({"pim2", "--tv", "9", "--lang", "fr"});
    EXPECT_EQ(hostConfig().tvFormat, 9u);
    EXPECT_EQ(hostConfig().language, 2u);
    EXPECT_FALSE(hostConfig().window);

    // The window's switches take no value.
    rest = take({"pim2", "--window", "-fc", "--virtual-clock", "--keymap=keys.txt"});
    EXPECT_EQ(rest, (std::vector<std::string>{"pim2", "-fc"}));
    EXPECT_TRUE(hostConfig().window);
    EXPECT_FALSE(hostConfig().fullscreen);
    EXPECT_TRUE(hostConfig().virtualClock);
    EXPECT_EQ(hostConfig().keymapFile, "keys.txt");
    hostConfig() = saved;
    GXHostSetThreads(0);
    take({"pim2", "--fullscreen"});
    EXPECT_TRUE(hostConfig().window);
    EXPECT_TRUE(hostConfig().fullscreen);
    hostConfig() = saved;
}

TEST(HostFlagsDeathTest, BadFlagsStopWithAMessage)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"pim2", "--frames", "x"}, "--frames needs a whole number, not 'x'"},
        {{"pim2", "--frames", "-3"}, "--frames needs a whole number"},
        {{"pim2", "--lang", "256"}, "--lang needs"},
        {{"pim2", "--tv", "secam"}, "--tv needs"},
        {{"pim2", "--disc"}, "--disc needs a value"},
        {{"pim2", "--colour", "red"}, "unknown host flag --colour"},
        {{"pim2", "--window=yes"}, "--window takes no value"},
        {{"pim2", "--keymap"}, "--keymap needs a value"},
        {{"pim2", "--gx-threads", "0"}, "--gx-threads needs a whole number from 1 to 64, not '0'"},
        {{"pim2", "--gx-threads=65"}, "--gx-threads needs a whole number from 1 to 64"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(take(c.args), testing::ExitedWithCode(1), c.message) << c.args.back();
    EXPECT_EXIT(take({"pim2", "--help"}), testing::ExitedWithCode(0), "");
}

// Pad scripts and key maps are read whole: anything but a regular file of a
// sane size is refused at once, never read for ever, waited on or taken for
// an empty file.
TEST(HostTextFileDeathTest, OnlyRegularFilesOfASaneSizeAreRead)
{
    const std::string dir = testing::TempDir() + "host_text_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string large = dir + "/large.txt", pipe = dir + "/pipe";
    std::ofstream(large).close();
    fs::resize_file(large, (16u << 20) + 1); // sparse: nothing is written
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    struct Case {
        std::string file;
        const char* message;
    } cases[] = {
        {"/dev/zero", "is not a regular file"},
        {dir, "is not a regular file"},
        {pipe, "is not a regular file"},
        {large, "is larger than 16 MiB"},
    };
    struct Loader {
        const char* what;
        HostTextParser parse;
    } loaders[] = {{"pad script", &PADHostLoadScript}, {"key map", &hostWindowLoadKeymap}};
    for (const Loader& l : loaders)
        for (const Case& c : cases) {
            auto load = [&] {
                alarm(5); // reading for ever, or waiting for a writer, ends this child
                hostLoadTextFile(c.file, l.what, l.parse);
            };
            EXPECT_EXIT(load(), testing::ExitedWithCode(1), std::string(l.what) + " '" + c.file + "' " + c.message);
        }
    fs::remove_all(dir);
}

// A frame dump that misses frames must not end as a success: a folder that
// cannot take files stops the run, at start-up or at the first frame, and so
// does a frame that cannot be written later.
TEST(HostDumpDeathTest, FramesThatCannotBeWrittenStopTheRun)
{
    const std::string base = testing::TempDir() + "host_dump_" + std::to_string(getpid());
    fs::remove_all(base);
    fs::create_directories(base + "/frames");
    // Under a regular file no folder can be made, whoever runs this.
    std::ofstream(base + "/file") << "x";
    const std::string blocked = base + "/file/frames";
    HostConfig saved = hostConfig();
    const auto showFrame = [] {
        GXRenderModeObj mode;
        GXAdjustForOverscan(&GXNtsc480IntDf, &mode, 0, 16);
        VIConfigure(&mode);
        VIWaitForRetrace();
    };
    hostConfig().dumpDir = blocked;
    EXPECT_EXIT(hostStart(), testing::ExitedWithCode(1), "cannot write frames into dump folder '" + blocked + "'");
    EXPECT_EXIT(showFrame(), testing::ExitedWithCode(1), "cannot write frames into dump folder '" + blocked + "'");

    // A folder where the next frame's file would be made.
    hostConfig().dumpDir = base + "/frames";
    const u32 next = VIGetRetraceCount() + 1;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png.tmp", next);
    fs::create_directories(base + "/frames" + name);
    EXPECT_EXIT(showFrame(), testing::ExitedWithCode(1),
                "frame " + std::to_string(next) + " not written into dump folder '" + base + "/frames'");
    hostConfig() = saved;
    fs::remove_all(base);
}
