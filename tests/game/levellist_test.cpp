// The level list: the grammar of the two list files and the developer
// options, reading the files through the tokenizer, find, new game and
// construction, the sessions that record gone actors and collected items,
// the play time in minutes and the item listing.
#include "core/scrambledDisc.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "emptiedScope.h"
#include "game/LevelList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// theGame as the program starts it, with the levels given (no files read).
void resetGame(std::initializer_list<const char*> levelTexts)
{
    // The levels, default totals and option flags are shared by the tests in this process, so each
    // is put back here. Emptying the list first means that describe() shows just the levels passed
    // in.
    theGame.levels.create(0, 0);
    // newGame() copies these defaults into the current floats, so they must be set before it runs
    // at the end of the reset.
    for (int i = 0; i < E_MAX_PERSISTENT_FLOATS; ++i)
        theGame.setDefaultFloat(i, -1.0f);
    // The default totals are static, so a value set by an option such as "-$=12" would otherwise
    // reach the new game of a later test.
    for (int& n : eLevelList::_DefaultNumItems)
        n = 0;
    theGame.abandonGame();
    theGame.listingOff = false;
    theGame.countMaxItemsMode = false;
    // Hub 1 with three levels or more makes newGame() open levels 0 and 1; the item listing test
    // relies on this for its "[A] [A] [_]" marks.
    theGame.setHubLevel(1);
    for (const char* text : levelTexts)
        theGame.levels.add(eRef<eLevelDesc>(new eLevelDesc(text)));
    // The levels must be in the list by now, because newGame() decides from their number which
    // ones are open.
    theGame.newGame();
    // A constructed list starts with tracking disabled. Without this call the flags would read
    // "D--" where the tables expect "---".
    theGame.enable();
}

// Each level as name[aliases]{max items}.
std::string describe(const eLevelList& list)
{
    // The second field of a +level line appears nowhere in this text: "a;b;c;d" gives a[c,d]. The
    // blank after each closing brace is part of the expected strings too, even after the last
    // level.
    std::string out;
    for (const eRef<eLevelDesc>& level : list.levels) {
        out += std::string(*level->name) + "[";
        for (int i = 0; i < level->aliases.count; ++i)
            out += (i ? "," : "") + std::string(*level->aliases[i]);
        out += "]{";
        for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t)
            out += (t ? "," : "") + std::to_string(level->maxItems[t]);
        out += "} ";
    }
    return out;
}

// One letter per option at a set place: D after -dsg, S after -ssg, C after -ci, and a dash where
// the flag is off.
std::string flags(const eLevelList& list)
{
    return std::string(list.trackingDisabled ? "D" : "-") + (list.listingOff ? "S" : "-") +
           (list.countMaxItemsMode ? "C" : "-");
}

// Keeps the low byte of each 16-bit unit up to the terminating zero, which is enough for the plain
// ASCII texts compared here.
std::string narrow(const eStringW& w)
{
    std::string s;
    for (const unsigned short* c = *w; *c; ++c)
        s += char(*c);
    return s;
}

} // namespace

// Each line is parsed on a freshly reset game with two levels, and then the return value, the
// list, the flags and both output streams are compared. An unclaimed line must return false and
// leave everything as it was.
TEST(LevelList, GrammarTable)
{
    struct Case {
        const char* line;
        bool claimed;
        const char* levels; // describe() after the line, on levels "lvl" and "other"
        const char* flags;
        const char* err;    // what the error output holds
        const char* out;    // what the standard output holds
    };
    // The totals a new game starts with, as the options set them.
    const struct {
        // The option letters $, c and s set types 0, 1 and 2. Text that is no number gives 0, and
        // a number too long for 32 bits stops at the nearest limit: 99999999999 becomes
        // 2147483647. The lowest int is written as a subtraction because 2147483648 does not fit
        // an int literal.
        const char* line;
        int type, value;
    } totals[] = {{"-$=12", 0, 12}, {"-c=x", 1, 0}, {"-s=7", 2, 7}, {"-$=99999999999", 0, 2147483647}, {"-s=-99999999999", 2, -2147483647 - 1}};
    // Counts fill types 0 to 2 from the left: "lvl: 1, 2 ,3" gives {1,2,3}, an empty field gives 0
    // and missing fields stay 0. A fourth count is reported as junk, yet the first three are kept.
    // The name "total" changes no level and gives no warning.
    const Case cases[] = {
        {"+level:\"a;b;c;d\"", true, "lvl[]{0,0,0} other[]{0,0,0} a[c,d]{0,0,0} ", "---", "", ""},
        {"+level:\"a;b\"", true, "lvl[]{0,0,0} other[]{0,0,0} a[]{0,0,0} ", "---", "", ""},
        {"+level:\" a \t; b ; c ;d \"", true, "lvl[]{0,0,0} other[]{0,0,0} a[c,d]{0,0,0} ", "---", "", ""},
        {"+level:\"a\"", true, "lvl[]{0,0,0} other[]{0,0,0} a[]{0,0,0} ", "---", "", ""},
        // Nine characters or fewer, or no closing quote: not claimed.
        {"+level:\"\"", false, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
        {"+level:\"abc", false, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
        {"+level:abc\"", false, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
        {"+items:\"lvl: 1, 2 ,3\"", true, "lvl[]{1,2,3} other[]{0,0,0} ", "---", "", ""},
        {"+items:\" other :4\"", true, "lvl[]{0,0,0} other[]{4,0,0} ", "---", "", ""},
        {"+items:\"lvl:\"", true, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
        {"+items:\"lvl:2147483647,,1\"", true, "lvl[]{2147483647,0,1} other[]{0,0,0} ", "---", "", ""},
        {"+items:\"total: 7,8,9\"", true, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
        {"+items:\"lvl:1,2,3,4, x\"", true, "lvl[]{1,2,3} other[]{0,0,0} ", "---",
         "WARNING: junk at end of content: <4, x>.\n", ""},
        // Names are matched exactly here, unlike find.
        {"+items:\"LVL:1\"", true, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "WARNING: level <LVL> not found.\n", ""},
        {"-esg", true, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
        {"-dsg", true, "lvl[]{0,0,0} other[]{0,0,0} ", "D--", "", ""},
        {"-ssg", true, "lvl[]{0,0,0} other[]{0,0,0} ", "-S-", "", ""},
        {"-ci", true, "lvl[]{0,0,0} other[]{0,0,0} ", "--C", "", ""},
        {"-$=12", true, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", "-$=12\n"},
        {"-c=x", true, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", "-c=0\n"},
        {"-s=7", true, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", "-s=7\n"},
        {"-esgx", false, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
        {"level:\"a\"", false, "lvl[]{0,0,0} other[]{0,0,0} ", "---", "", ""},
    };
    for (const Case& c : cases) {
        resetGame({"lvl", "other"});
        // Googletest allows one capture per stream at a time, so both must be fetched before the
        // next row starts its own.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(theGame.parseOption(c.line), c.claimed) << c.line;
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(describe(theGame), c.levels) << c.line;
        EXPECT_EQ(flags(theGame), c.flags) << c.line;
        EXPECT_EQ(err, c.err) << c.line;
        EXPECT_EQ(out, c.out) << c.line;
    }
    for (const auto& t : totals) {
        resetGame({});
        // Starts from -1 so that the expected 0 of "-c=x" proves the option wrote the total,
        // instead of finding the 0 left by resetGame().
        eLevelList::_DefaultNumItems[t.type] = -1;
        testing::internal::CaptureStdout();
        theGame.parseOption(t.line);
        testing::internal::GetCapturedStdout();
        // The option sets just the default; numItems takes it over when a new game starts.
        theGame.newGame();
        EXPECT_EQ(theGame.numItems[t.type], t.value) << t.line;
    }
}

TEST(LevelListDeathTest, GrammarFatals)
{
    // The messages are regular expressions, hence the escaped full stops. The first bracket holds
    // the whole field, the second the character where parsing stopped. For 2147483648 the first
    // nine digits give 214748364, and adding the 8 passes the 32-bit limit by one.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"+items:\"lvl 1\"", "parse error <lvl 1>\\."},
        {"+items:\"lvl: 1, 2x\"", "parse error <2x> <x>\\."},
        {"+items:\"lvl: -1\"", "parse error <-1> <->\\."},
        // Too long for 32 bits: the same error at the digit that overflows.
        {"+items:\"lvl: 2147483648\"", "parse error <2147483648> <8>\\."},
        {"+items:\"lvl: 99999999999999999999\"", "parse error <99999999999999999999> <9>\\."},
    };
    for (const auto& c : cases) {
        resetGame({"lvl"});
        // The option is parsed in a child process that must end with code 1, so the parent's game
        // keeps running after each fatal line.
        EXPECT_EXIT(theGame.parseOption(c.line), ExitedWithCode(1), c.message) << c.line;
    }
}

TEST(LevelList, InitializeRebuildsLinesFromTokens)
{
    DiscFolder disc("levellist_init");
    // Blanks between tokens vanish, quotes come back, ';' outside quotes is a
    // comment and a define is expanded.
    writeScrambled(disc, "levels.ini", "#define LVL \"two;x;deux;zwei\"\n"
                                       "; a comment line\n"
                                       "+level: \"one ; skipped\"\n"
                                       "+ level : LVL ; trailing comment\n"
                                       "+level:\"three\"\r\n"
                                       "-ci");
    // Items are matched to levels by name, so levels.ini has to be read first. The entries are in
    // another order than the levels on purpose, and the unknown line at the end must not stop the
    // reading.
    writeScrambled(disc, "items.ini", "+items: \"total: 9\"\n+items:\"two: 1,2,3\"\n+items:\"one:5\"\nunknown line\n");
    resetGame({});
    theGame.initialize();
    // The order is that of levels.ini. "+ level : LVL" becomes +level:"two;x;deux;zwei" once the
    // blanks are dropped and the define is expanded, while the ';' inside the quotes of level one
    // still separates fields.
    EXPECT_EQ(describe(theGame), "one[]{5,0,0} two[deux,zwei]{1,2,3} three[]{0,0,0} ");
    // The -ci line is the last of its file and has no line end; it must be read all the same.
    EXPECT_TRUE(theGame.countMaxItemsMode);
}

TEST(LevelList, FindIgnoresCaseNameBeforeAliases)
{
    // The names overlap on purpose. "shared" is an alias of level 0 and the name of level 1, and
    // find gives 0, so the earlier level wins even when a later one has it as its name. The second
    // field "x" is not searched, and an empty name finds nothing.
    resetGame({"level_a;x;first;shared", "shared;x;LEVEL_A", "third;x;Other"});
    const struct {
        const char* name;
        int index;
    } cases[] = {{"LEVEL_A", 0}, {"level_a", 0}, {"FIRST", 0}, {"shared", 0}, {"other", 2}, {"x", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(theGame.find(c.name), c.index) << c.name;
}

TEST(LevelList, ConstructionAndNewGame)
{
    // Uses a list of its own, because theGame has already been changed by resets and options.
    eLevelList fresh;
    EXPECT_EQ(fresh.lastLevel, -1);
    EXPECT_EQ(fresh.currentLevel, -1);
    EXPECT_TRUE(fresh.trackingDisabled);
    EXPECT_FALSE(fresh.listingOff);
    EXPECT_FALSE(fresh.countMaxItemsMode);
    EXPECT_EQ(fresh.hubLevel, 1);
    EXPECT_EQ(fresh.getPersistentFloat(0), -1.0f);
    // Index 31 is the last of the 32 persistent floats.
    EXPECT_EQ(fresh.getPersistentFloat(31), -1.0f);

    // Levels 0 to the hub open only with three levels or more.
    const struct {
        std::initializer_list<const char*> levels;
        // The hub index counts as open itself: hub 2 of four levels opens 0, 1 and 2. A hub beyond
        // the end, 7 of three, opens the whole list and no more.
        int hub;
        const char* accessible;
    } cases[] = {
        {{"a", "b"}, 1, "__"},
        {{"a", "b", "c"}, 1, "AA_"},
        {{"a", "b", "c", "d"}, 2, "AAA_"},
        {{"a", "b", "c"}, 7, "AAA"},
    };
    for (const auto& c : cases) {
        resetGame(c.levels);
        // Puts progress into the game so that newGame() has something to clear. maxItems is set as
        // well, but describes the level and not the progress, so its 9 must survive.
        theGame.levels[0]->collectedItems[1] = 4;
        theGame.levels[0]->maxItems[1] = 9;
        theGame.levels[0]->trackedCount = 3;
        theGame.levels[0]->setGone(2);
        theGame.setHubLevel(c.hub);
        eLevelList::_DefaultNumItems[2] = 5;
        theGame.setDefaultFloat(4, 0.25f);
        // The current float differs from its default of 0.25, so the later check can tell that the
        // default was copied back.
        theGame.setPersistentFloat(4, 9.0f);
        theGame.playTime = 100;
        testing::internal::CaptureStdout(); // the cheat's name
        theGame.cheatCode.enableCheat(eCheatCode::STARS_50);
        testing::internal::GetCapturedStdout();
        theGame.newGame();
        std::string got;
        for (const eRef<eLevelDesc>& l : theGame.levels)
            got += l->accessible ? "A" : "_";
        EXPECT_EQ(got, c.accessible);
        EXPECT_EQ(theGame.getNumAccessibleLevels(), int(std::count(got.begin(), got.end(), 'A')));
        EXPECT_EQ(theGame.levels[0]->collectedItems[1], 0);
        EXPECT_EQ(theGame.levels[0]->maxItems[1], 9);
        EXPECT_EQ(theGame.levels[0]->trackedCount, 0);
        EXPECT_FALSE(theGame.levels[0]->isGone(2));
        EXPECT_EQ(theGame.numItems[2], 5);
        EXPECT_EQ(theGame.getPersistentFloat(4), 0.25f);
        EXPECT_EQ(theGame.playTime, 0.0f);
        // A new game stands on level 0, whereas a list that was just constructed has -1 here.
        EXPECT_EQ(theGame.currentLevel, 0);
        EXPECT_EQ(theGame.lastLevel, 0);
        EXPECT_FALSE(theGame.cheatCode.flags[eCheatCode::STARS_50]);
    }
}

TEST(LevelList, GameTotalTimeInWholeMinutesAtLeastOne)
{
    // Whole minutes are cut, not rounded: 119 seconds give 1 and 150 give 2. Anything below a
    // minute, even a negative time, gives 1, and a time too large for an int gives the largest
    // int.
    const struct {
        float seconds;
        int minutes;
    } cases[] = {{0, 1}, {59, 1}, {119, 1}, {120, 2}, {150, 2}, {3600, 60}, {-5, 1}, {1e30f, 0x7fffffff}};
    for (const auto& c : cases) {
        // Clears what the previous row left, so that the seconds passed to the tick are the whole
        // play time.
        theGame.playTime = 0;
        theGame.gameTick(c.seconds);
        EXPECT_EQ(theGame.getGameTotalTime(), c.minutes) << c.seconds;
    }
}

TEST(LevelList, ItemListingColumns)
{
    resetGame({"castle", "forest_of_long_names", "x"});
    theGame.levels[0]->longName = "Castle";
    theGame.levels[1]->longName = "A name longer than twenty";
    theGame.levels[0]->maxItems[0] = 12;
    theGame.levels[0]->collectedItems[0] = 3;
    theGame.levels[2]->maxItems[2] = 1000;
    theGame.numItems[1] = 7;
    testing::internal::CaptureStdout();
    theGame.dumpItems("test");
    const std::string dashes(56, '-');
    // The totals come from two sources. The left number is the game's own numItems, so #0 shows 0
    // although castle has 3 collected; the right number is the sum of the levels' maximums. A long
    // name is printed in full and pushes its row to the right.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " // " + dashes + "\nBGN: test\n" +
                  "[A] Castle               -                    castle:     3 /   12,    0 /    0,    0 /    0\n"
                  "[A] A name longer than twenty -      forest_of_long_names:     0 /    0,    0 /    0,    0 /    0\n"
                  "[_]                      -                         x:     0 /    0,    0 /    0,    0 / 1000\n"
                  "total items: #0:   0 /  12#1:   7 /   0#2:   0 / 1000\n\nEND: test\n // " +
                  dashes + "\n");
    theGame.listingOff = true;
    testing::internal::CaptureStdout();
    theGame.dumpItems("test");
    theGame.listingOff = false; // later tests in this process read the listings
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The maximums are summed from the levels and do not depend on the listing being on.
    EXPECT_EQ(theGame.getMaxItems(0), 12);
    EXPECT_EQ(theGame.getMaxItems(2), 1000);
}

TEST(LevelList, MaxItemsSumStaysAtTheLargest)
{
    resetGame({});
    // For type 0 the sum would be 2147483647 + 1, which has to stay at the largest int instead of
    // wrapping to a negative number. Type 1 is the plain case, 1 + 2.
    for (const char* line : {"+level:\"a;x\"", "+level:\"b;x\"", "+items:\"a: 2147483647, 1\"", "+items:\"b: 1, 2\""})
        theGame.parseOption(line);
    EXPECT_EQ(theGame.getMaxItems(0), 2147483647);
    EXPECT_EQ(theGame.getMaxItems(1), 3);
}

TEST(LevelList, LocalizeNamesFromLanguageTags)
{
    resetGame({"a", "b"});
    // Texts already there (the disc's) would be found before these.
    EmptiedScope texts(theLang.table.pairs);
    // The tags count from 1 while the level indexes count from 0, so level 0 takes "level_1". Each
    // text is its own tag plus "!", which makes a mixed-up name visible.
    for (const char* tag : {"level_1", "level_1_short", "level_2", "level_2_short"})
        theLang.table.add(tag, eStringW(eString(tag) + "!"));
    theGame.localize();
    EXPECT_EQ(narrow(theGame.levels[0]->longName), "level_1!");
    EXPECT_EQ(narrow(theGame.levels[0]->shortName), "level_1_short!");
    EXPECT_EQ(narrow(theGame.levels[1]->longName), "level_2!");
    EXPECT_EQ(narrow(theGame.levels[1]->shortName), "level_2_short!");
}

TEST(LevelListDeathTest, PersistentFloatIdsChecked)
{
    resetGame({});
    // Valid ids are 0 to 31. The getter and both setters check the range themselves, and the cases
    // touch it on either side with -1 and 32.
    EXPECT_EXIT(theGame.getPersistentFloat(32), ExitedWithCode(1), "pfID\\(32\\) out of range");
    EXPECT_EXIT(theGame.setPersistentFloat(-1, 0), ExitedWithCode(1), "pfID\\(-1\\) out of range");
    EXPECT_EXIT(theGame.setDefaultFloat(32, 0), ExitedWithCode(1), "pfID\\(32\\) out of range");
}

TEST(LevelList, SampleDiscLists)
{
    // Reads the lists from the disc folder in the build directory, so the expected text has to
    // change together with the sample disc's levels and items.
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    resetGame({});
    theGame.initialize();
    EXPECT_EQ(describe(theGame), "demo[sample,start]{1002,1,2} hub[square]{0,0,0} probe[probes,ledges]{0,0,0} "
                                 "lawn[]{0,0,0} court[]{0,0,0} pier[]{0,0,0} ");
    EXPECT_EQ(theGame.find("Start"), 0);
    theGame.newGame();
    // Six levels and the hub at 1 open levels 0 and 1.
    EXPECT_EQ(theGame.getNumAccessibleLevels(), 2);
}
