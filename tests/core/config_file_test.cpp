// The developer options file: its lines become option words placed before
// the real command line, within the fixed word area and vector.
#include "core/scrambledDisc.h"
#include "core/parseConfigFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

std::vector<std::string> run(const char* file, std::vector<const char*> old)
{
    std::vector<char*> argv;
    for (const char* a : old)
        argv.push_back(const_cast<char*>(a));
    int argc = int(argv.size());
    char** av = argv.data();
    parseConfigFile(&argc, &av, file);
    return std::vector<std::string>(av, av + argc);
}

std::string words(int n, int length)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "-" + std::string(size_t(length), 'w') + "\n";
    return text;
}

const char* const kOptsOverrun = "^parseConfigFile\\.cpp\\([0-9]+\\): buffer overrun \\(\"opts\"\\)\\. incease "
                                 "OPTS_SIZE\\(1024\\)$";
const char* const kPtrsOverrun = "^parseConfigFile\\.cpp\\([0-9]+\\): buffer overrun \\(\"ptrs #2\"\\)\\. incease "
                                 "MAX_PTRS \\(64\\)$";

} // namespace

TEST(ConfigFile, LinesBecomeWordsBeforeTheCommandLine)
{
    DiscFolder disc("config");
    writeScrambled(disc, "corvette2.ini",
                   "; developer options\n"
                   "#define LANG de\n"
                   "-lang = LANG\n"
                   "\n"
                   "-name \"a b\"   ; a comment after the word\n"
                   "-speed=- 2 .5\n"
                   "   ; only a comment\n"
                   "-fc");
    EXPECT_EQ(run(nullptr, {"pim2", "-a", "-b"}),
              (std::vector<std::string>{"pim2", "-lang=de", "-name\"a b\"", "-speed=-2.5", "-fc", "-a", "-b"}));
    EXPECT_EQ(run(nullptr, {}), (std::vector<std::string>{"-lang=de", "-name\"a b\"", "-speed=-2.5", "-fc"}));

    disc.write("empty.ini", "; nothing here\n\n");
    EXPECT_EQ(run("empty.ini", {"pim2", "-x"}), (std::vector<std::string>{"pim2", "-x"}));
}

TEST(ConfigFileDeathTest, FixedAreasAreNeverOverrun)
{
    DiscFolder disc("config_limits");
    // 64 entries with the program name; a 65th is fatal, from the file or the command line.
    disc.write("w63.ini", words(63, 3));
    EXPECT_EQ(run("w63.ini", {"pim2"}).size(), 64u);
    disc.write("w64.ini", words(64, 3));
    EXPECT_EXIT(run("w64.ini", {"pim2"}), ExitedWithCode(1), kPtrsOverrun);
    EXPECT_EQ(run("w64.ini", {}).size(), 64u);
    EXPECT_EXIT(run("w63.ini", {"pim2", "-late"}), ExitedWithCode(1), kPtrsOverrun);

    // A word and its terminator must stay below 1,024 bytes in all.
    disc.write("long.ini", words(1, 1021));
    EXPECT_EQ(run("long.ini", {"pim2"})[1].size(), 1022u);
    disc.write("toolong.ini", words(1, 1022));
    EXPECT_EXIT(run("toolong.ini", {"pim2"}), ExitedWithCode(1), kOptsOverrun);
    disc.write("sum.ini", words(2, 510));
    EXPECT_EXIT(run("sum.ini", {"pim2"}), ExitedWithCode(1), kOptsOverrun);
}

TEST(ConfigFile, SampleDiscOptionsReadBack)
{
    // The build scrambles the sample options file; read through the game's
    // key it holds comments and the option naming this console's compiled
    // data, which comes back as one word.
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    EXPECT_EQ(run(nullptr, {"pim2", "-x"}),
              (std::vector<std::string>{"pim2", "-gcn", "-x"}));
}
