// The game's application object: its messages, the level-dependent entries
// of the main page, the menu's listener (pause, new game, commands), the
// options it claims, its start-up rules and the load test, over small level
// lists made here.
#include "cameraRig.h"
#include "core/discFolder.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "core/scrambledDisc.h"
#include "core/theLang.h"
#include "emptiedScope.h"
#include "effects/FSMB.h"
#include "effects/FSSprite.h"
#include "game/LevelList.h"
#include "game/hero/padgadget.h"
#include "game/pim2main.h"
#include "heroScript.h"
#include "questionPoolScope.h"
#include "pad/pad.h"
#include "render/DrawContext.h"
#include "scene/Scene.h"
#include "sound/musicManagerGCN.h"
#include "ui/UI.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using herotest::ScriptedHero;
using testing::ExitedWithCode;

namespace {

// theGame holding levels of these names, none of them open.
void useLevels(const std::vector<std::string>& names)
{
    // The list is emptied first, so every call starts from exactly the given names. theGame is
    // shared by all the tests, and without this the levels of an earlier call would stay in front
    // of the new ones.
    theGame.levels.create(0, 0);
    for (const std::string& name : names)
        theGame.levels.add(eRef<eLevelDesc>(new eLevelDesc(eString(name.c_str()))));
}

// n levels "level1" .. "levelN"; with the front-end level, the first is it.
void useNumberedLevels(int n, bool frontEnd = false)
{
    std::vector<std::string> names;
    // Names count from 1 while list positions count from 0, so "level3" sits at index 2. With
    // frontEnd set, the front-end name takes the place of "level1" and the length stays n.
    for (int i = 1; i <= n; ++i)
        names.push_back(i == 1 && frontEnd ? ePim2Gamelet::kFrontEndLevelName : "level" + std::to_string(i));
    useLevels(names);
}

// Which levels are open, as a string of 'o' (open) and '-'.
std::string openLevels()
{
    // The character at index i stands for list entry i, so "-o-" means that only the second of
    // three levels is open. The string's length also shows how many levels the list holds.
    std::string s;
    for (const eRef<eLevelDesc>& level : theGame.levels)
        s += level->accessible ? 'o' : '-';
    return s;
}

// Tags the menu node's own entries read when it is built.
void addMenuNodeTags()
{
    // Tags already in the table are skipped, so calling it again adds no duplicates. It has to run
    // before an eMenu is built, because the texts are read during construction.
    for (const char* tag : {"accept", "next_level", "replay", "back_to_hub"})
        if (!theLang.hasTag(tag))
            theLang.table.add(eString(tag), eStringW("x"));
}

// A one-language table ("en") holding every tag the start-up reads: the card
// texts, the menu pages and the levels' titles.
std::vector<unsigned char> languageTable(int levels)
{
    std::vector<std::string> tags = {
        "empty_slot", "gcn_load_failed", "gcn_save_failed", "gcn_checking", "gcn_formatting",
        "gcn_file_corrupted", "gcn_boot_no_room", "gcn_save_no_card", "gcn_save_unformated", "gcn_save_no_room",
        "gcn_load_no_format", "gcn_load_no_card", "save_no_space_accept_overwrite", "gcn_saving", "gcn_loading",
        "gcn_wrong_device", "gcn_card_damaged", "save_succes", "new_race", "new_game", "load_game", "save_game",
        "back_to_hub", "abandon", "credits", "options", "vibrations", "sound_volume", "music_volume",
        "stereo_mode", "accept", "cancel", "cancel_load", "cancel_save", "are_you_sure_abandon",
        "arey_you_sure_back_to_hub", "menu_yes", "menu_no",
        // The card questions' answers.
        "delete", "format", "skip_loading", "skip_saving", "retry", "manage_card",
        // The save and load pages' confirmations.
        "are_you_sure_to_overwrite", "are_you_sure_to_load"};
    // Each level needs two titles, numbered from 1: a list of three adds level_1 and level_1_short
    // up to level_3 and level_3_short.
    for (int i = 1; i <= levels; ++i) {
        tags.push_back("level_" + std::to_string(i));
        tags.push_back("level_" + std::to_string(i) + "_short");
    }
    // The header declares a single language, "en". Each tag then becomes its own section, whose
    // English text is simply the tag's name.
    std::string text = "[lang/settings]\r\ncount = 1\r\nlang1 = en\r\n";
    for (const std::string& tag : tags)
        text += "[" + tag + "]\r\nen = \"" + tag + "\"\r\n";
    std::vector<unsigned char> bytes;
    // Each character becomes two bytes, low byte first and then zero, which is UTF-16LE for plain
    // ASCII: 'A' is written as 41 00. A tag outside ASCII would come out wrong here.
    for (char c : text) {
        bytes.push_back((unsigned char)c);
        bytes.push_back(0);
    }
    return bytes;
}

// A disc with that level list, its items list and the language table.
void writeStartUpDisc(const DiscFolder& disc, const std::vector<std::string>& levels)
{
    std::string list;
    for (const std::string& name : levels)
        list += "+level: \"" + name + "\"\n";
    // An empty list is written as a comment line, so the file exists and has content but names no
    // level. The test of the fatal empty list relies on it.
    writeScrambled(disc, "levels.ini", list.empty() ? "; no levels\n" : list);
    writeScrambled(disc, "items.ini", "; none\n");
    // The table is written as it is, unlike the two .ini files, which go through writeScrambled.
    // Its number of titles follows the length of the level list.
    disc.write(eLang::fileName, languageTable(int(levels.size())));
}

// Hands the message to the application's handler and returns the answer: 1 when it was taken, -1
// when it was not. The handler gets the caller's own object, so an answer written into the message
// can be read afterwards.
int send(ePim2Gamelet& app, eMsg& msg)
{
    return app.vhandler(&msg);
}

// The application as the tests need it: no level loaded, the level rules of
// a list with or without the front-end level, the load test's counters back
// at the start of a run, and the boot sequence (tested with the sample disc
// on its own) already shown.
class Pim2Main : public testing::Test {
protected:
    // The menu texts a test adds go again after it.
    KeptScope<ePair<eString, eStringW>> texts{theLang.table.pairs};
    void SetUp() override
    {
        // These three are static members, so they outlive the app object that each test gets anew.
        // Left alone, idle frames counted in one test would shift the frame on which the next one
        // sees its first load.
        ePim2Gamelet::_BootShown = true;
        ePim2Gamelet::_LoadTestIdleFrames = 0;
        ePim2Gamelet::_LoadTestFinished = false;
        // Three levels are the default that the load test and cheat tests count on; tests needing
        // another list replace it themselves.
        useNumberedLevels(3);
    }
    // The level list belongs to the global theGame, so it is emptied here to keep one test's
    // levels from reaching the next.
    void TearDown() override { theGame.levels.create(0, 0); }

    // Sets by hand the pair of values that init() derives from the level list, so menu rules can
    // be tested without a disc. The two must agree: the hub is level 2 behind a front-end level
    // and level 1 without one.
    void frontEnd(bool present)
    {
        app._frontEndPresent = present;
        app._hubLevelNumber = present ? 2 : 1;
    }

    ePim2Gamelet app;
};

} // namespace

// ---- messages

TEST_F(Pim2Main, LoadLevelLeavesACommandForTheEndOfTheFrame)
{
    struct Case {
        const char* what;
        eRef<eMsg> msg;
        int request;
    };
    // A message with no usable number counts as -1, and the request keeps only 16 bits of it:
    // 0xFFFFFFFF becomes 0xFFFF, or 65535.
    const Case cases[] = {
        {"float 3.9 truncates to level 3", new eRefMsg("loadLevel", new eFloat(3.9f)), 3},
        {"int 768 is the restart command", new eIntMsg("loadLevel", 768), ePim2Gamelet::MENU_RESTART},
        {"int level 2", new eIntMsg("loadLevel", 2), 2},
        {"a reference to no float is -1, a code of no meaning", new eRefMsg("loadLevel", new eString2("3")), 0xFFFF},
        {"a plain message is -1 too", new eMsg("loadLevel"), 0xFFFF},
    };
    for (const Case& c : cases) {
        // The request is cleared and the game frozen again for each case, so a result left by the
        // previous message cannot pass for this one's.
        app._menuRequest = 0;
        app.setFrozen(true);
        EXPECT_EQ(send(app, *c.msg), 1) << c.what;
        EXPECT_EQ(app._menuRequest, c.request) << c.what;
        EXPECT_FALSE(app.isFrozen()) << c.what;
    }
}

TEST_F(Pim2Main, ActivateLevelByIdxOpensOnlyAnEntryTheListHas)
{
    // value + 1 is the list position opened.
    const struct {
        int value;
        const char* open;
    } cases[] = {{-2, "---"}, {-1, "o--"}, {0, "-o-"}, {1, "--o"}, {2, "---"}, {1000, "---"}, {-1000, "---"}};
    for (const auto& c : cases) {
        // The list is rebuilt for every value, because an opened level stays open. Value 0 opens
        // index 1 and gives "-o-"; value 2 asks for index 3, one past the end of three levels, and
        // opens nothing.
        useNumberedLevels(3);
        eIntMsg msg("activateLevelByIdx", c.value);
        EXPECT_EQ(send(app, msg), 1);
        EXPECT_EQ(openLevels(), c.open) << c.value;
    }
}

TEST_F(Pim2Main, ActivateLevelByIdxWithoutAnIntIsFatal)
{
    // The name is right but the class is wrong. EXPECT_EXIT runs the call in a child process, so
    // the fatal exit ends only that child and the test goes on.
    eFloatMsg msg("activateLevelByIdx", 1.0f);
    EXPECT_EXIT(send(app, msg), ExitedWithCode(1), "activateLevelByIdx requires int msg !");
}

TEST_F(Pim2Main, ActivateNextLevelOpensNothingPastLevel23)
{
    const struct {
        int levels, loaded;
        // Opening needs both a list of at least 23 levels and a loaded level below 23. With 22
        // levels nothing opens even from level 1, and with 30 levels level 23 is still the end.
        bool opens;
    } cases[] = {{23, 22, true}, {23, 23, false}, {30, 23, false}, {30, 5, true}, {22, 21, false}, {22, 1, false}};
    for (const auto& c : cases) {
        useNumberedLevels(c.levels);
        app._loadedLevel = c.loaded;
        eMsg msg("activateNextLevel");
        testing::internal::CaptureStdout();
        EXPECT_EQ(send(app, msg), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string open = openLevels();
        // The loaded level counts from 1, so used as an index it already points at the next level.
        // In level 5 of 30 the expected string is five dashes, an 'o' and 24 dashes.
        const std::string expected = c.opens ? std::string(size_t(c.loaded), '-') + "o" +
                                                   std::string(size_t(c.levels - c.loaded - 1), '-')
                                             : std::string(size_t(c.levels), '-');
        EXPECT_EQ(open, expected) << c.levels << " levels, in " << c.loaded;
        // The loaded level is printed in every case, the index line only when a level opens. That
        // index is the loaded level's own, one less than the one opened: 22 loaded prints 21,
        // while index 22 opens.
        std::string lines = "_loadedLevel: " + std::to_string(c.loaded) + "\n";
        if (c.opens)
            lines += "zeroBasedLevelIndex: " + std::to_string(c.loaded - 1) + "\n";
        EXPECT_EQ(out, lines);
    }
}

TEST_F(Pim2Main, SmallMessages)
{
    app._loadedLevel = 2;
    // The answer is written into the message's own int, replacing the 0 it was sent with. A plain
    // message has nowhere to put it and gets -1.
    eIntMsg current("getCurrentLevel", 0);
    EXPECT_EQ(send(app, current), 1);
    EXPECT_EQ(current.param, 2);
    eMsg currentPlain("getCurrentLevel");
    EXPECT_EQ(send(app, currentPlain), -1);

    app._backToHubItem.shown = false;
    eMsg enable("enableBackToHubInMenu");
    EXPECT_EQ(send(app, enable), 1);
    EXPECT_TRUE(app._backToHubItem.shown);
    // The int works as a flag: 0 hides the entry and another value, such as 7, shows it.
    eIntMsg hide("setBackToHubItem", 0), show("setBackToHubItem", 7);
    EXPECT_EQ(send(app, hide), 1);
    EXPECT_FALSE(app._backToHubItem.shown);
    EXPECT_EQ(send(app, show), 1);
    EXPECT_TRUE(app._backToHubItem.shown);
    eMsg setPlain("setBackToHubItem");
    EXPECT_EQ(send(app, setPlain), -1);

    // Any class is answered; only an int asks for a page.
    eMsg statsPlain("showLevelStatistic");
    EXPECT_EQ(send(app, statsPlain), 1);
    EXPECT_FALSE(app._levelStatsPending);
    eIntMsg stats("showLevelStatistic", 1);
    EXPECT_EQ(send(app, stats), 1);
    EXPECT_TRUE(app._levelStatsPending);
    EXPECT_EQ(app._levelStatsPage, 1);

    for (const char* name : {"enableSteering", "disableSteering"}) {
        eMsg m(name);
        EXPECT_EQ(send(app, m), 1) << name;
    }
    eMsg alt("altF4");
    testing::internal::CaptureStdout();
    EXPECT_EQ(send(app, alt), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ALT - F4\n");
    // Message names are compared with their case, so "loadlevel" is not "loadLevel" and gets the
    // answer for an unknown message.
    eMsg unknown("loadlevel");
    EXPECT_EQ(send(app, unknown), -1);
}

// ---- the main page's level-dependent entries

TEST_F(Pim2Main, UpdateMenuForLevelWithAndWithoutTheFrontEndLevel)
{
    // Shown entries: b back_to_hub, r new_race, n new_game, l load_game,
    // a abandon, s save_game; f the page's front-end flag.
    const struct {
        bool frontEnd;
        int level;
        const char* shown;
    } cases[] = {
        {true, 1, "nlf"},  {true, 2, "as"},    {true, 5, "bas"},  {true, 7, "as"},
        {true, 12, "as"},  {true, 13, "bras"}, {true, 16, "as"},  {true, 20, "as"},
        {true, 23, "as"},  {true, 24, "bas"},  {false, 1, "nlf"}, {false, 2, "bas"},
        {false, 5, "bas"}, {false, 7, "bas"},  {false, 13, "bas"}, {false, 23, "bas"},
    };
    // One app serves all the rows, so every update must also hide what the level before had shown.
    // Going from level 13 to 16, for example, new_race and back_to_hub have to disappear again.
    for (const auto& c : cases) {
        frontEnd(c.frontEnd);
        app._loadedLevel = c.level;
        app.updateMenuForLevel();
        // The order of these pairs fixes the order of the letters, so the strings in the table
        // must be written in the sequence b, r, n, l, a, s, f.
        const std::pair<char, bool> entries[] = {
            {'b', app._backToHubItem.shown}, {'r', app._newRaceItem.shown}, {'n', app._newGameItem.shown},
            {'l', app._loadGameItem.shown},  {'a', app._abandonItem.shown}, {'s', app._saveGameItem.shown},
            {'f', app._mainMenu.poll}};
        std::string shown;
        for (const auto& [letter, on] : entries)
            if (on)
                shown += letter;
        EXPECT_EQ(shown, c.shown) << (c.frontEnd ? "front end, level " : "no front end, level ") << c.level;
    }
}

// ---- the menu's listener

TEST_F(Pim2Main, MenuOpeningFreezesMutesStopsRumbleAndListensForCheats)
{
    // Rumble, typed cheat letters and music are all put in the state opposite to the expected one,
    // so each check below proves that opening the menu changed it.
    PADControlMotor(0, PAD_MOTOR_RUMBLE);
    theGame.cheatCode.typed = "AB";
    eMusicManager::isMuted = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.menuCallback(int(ePim2Gamelet::MENU_BECAME_ACTIVE)), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frozen = true;\n");
    EXPECT_TRUE(app.isFrozen());
    EXPECT_TRUE(eMusicManager::isMuted);
    EXPECT_EQ(PADHostMotorCommand(0), u32(PAD_MOTOR_STOP_HARD));
    EXPECT_EQ(std::string(*theGame.cheatCode.typed), "");
    // Opening and closing are handled on the spot. If either code were stored as a request, it
    // would be taken for a command at the end of the frame.
    EXPECT_EQ(app._menuRequest, 0);

    // Closing: the buttons still held from the menu must be let go first.
    ePadGadget::_firstCrossRelesae = ePadGadget::_firstQuadRelesae = true;
    // All four flags start true, so the checks can show that closing clears only the cross and
    // quad ones and leaves circle and tri as they were.
    ePadGadget::_firstCircleRelesae = ePadGadget::_firstTriRelesae = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.menuCallback(int(ePim2Gamelet::MENU_BECAME_INACTIVE)), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frozen = false;\n");
    EXPECT_FALSE(app.isFrozen());
    EXPECT_FALSE(eMusicManager::isMuted);
    EXPECT_FALSE(ePadGadget::_firstCrossRelesae);
    EXPECT_FALSE(ePadGadget::_firstQuadRelesae);
    EXPECT_TRUE(ePadGadget::_firstCircleRelesae);
    EXPECT_TRUE(ePadGadget::_firstTriRelesae);
    EXPECT_EQ(app._menuRequest, 0);
}

TEST_F(Pim2Main, NewGameIsServedAtOnceAndTellsTheHero)
{
    camrig::ShakeDisc disc;
    ScriptedHero hero;
    hero.start();
    app.setHero(hero.actor);
    // Reads away whatever the hero heard while starting, so that the later reading holds the new
    // game's message alone.
    hero.heard();
    // The stored value 5 differs from the default -1, so reading -1 afterwards shows that the new
    // game put the default back.
    theGame.setPersistentFloat(3, 5.0f);
    theGame.setDefaultFloat(3, -1.0f);
    app._newGameItem.shown = app._loadGameItem.shown = true;
    app._abandonItem.shown = false;
    // Only the low 16 bits name the command.
    EXPECT_EQ(app.menuCallback(0x70000 | ePim2Gamelet::MENU_NEW_GAME), 1);
    EXPECT_EQ(theGame.getPersistentFloat(3), -1.0f);
    EXPECT_EQ(hero.heard(), "newGame");
    // The entries change along with the new game itself, without a call to updateMenuForLevel()
    // from the test: new and load go, abandon appears.
    EXPECT_FALSE(app._newGameItem.shown);
    EXPECT_FALSE(app._loadGameItem.shown);
    EXPECT_TRUE(app._abandonItem.shown);
    EXPECT_EQ(app._menuRequest, 0);
    // The hero is local to this test while app lives until the fixture is destroyed, so app must
    // let go of it before it disappears.
    app.setHero(nullptr);
}

TEST_F(Pim2Main, OtherCodesBecomeThePendingCommand)
{
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345, and 0x10300 becomes 0x300, which is
    // 768, the restart command. 43707 fits in 16 bits and passes unchanged.
    const struct {
        int code, request;
    } cases[] = {{ePim2Gamelet::MENU_QUIT, 771}, {3, 3}, {0x12345, 0x2345}, {0x10300, 0x300}, {43707, 43707}};
    for (const auto& c : cases) {
        EXPECT_EQ(app.menuCallback(c.code), 1);
        EXPECT_EQ(app._menuRequest, c.request) << c.code;
        EXPECT_FALSE(app.isFrozen());
    }
}

// ---- options

TEST_F(Pim2Main, OptionsTheApplicationClaims)
{
    // The platform options change the global build path, so the present one is kept here and put
    // back at the end for the tests that follow.
    const eString buildPath = eFS::getBuildPath();
    EXPECT_FALSE(app._loadTestRunning || app._scaleTexturesForTest || app._noVS || app._freeCamera);
    // An option must match as a whole: "-novs2", "-loadtest=1" and "lqt" without its dash are all
    // refused, though each resembles a known one.
    const struct {
        const char* option;
        bool claimed;
    } cases[] = {{"-loadtest", true}, {"-lqt", true},   {"-novs", true},    {"-nohero", true}, {"-fc", true},
                 {"-gcn", true},      {"-ps2", true},   {"-xbox", true},    {"-esg", true},    {"-noui", false},
                 {"-level=x", false}, {"-novs2", false}, {"-loadtest=1", false}, {"lqt", false}};
    theGame.countMaxItemsMode = false;
    for (const auto& c : cases)
        EXPECT_EQ(app.parseOption(c.option), c.claimed) << c.option;
    EXPECT_TRUE(app._loadTestRunning);
    EXPECT_TRUE(theGame.countMaxItemsMode);
    EXPECT_TRUE(app._scaleTexturesForTest);
    EXPECT_TRUE(app._noVS);

    for (const char* o : {"-nohero", "-fc"}) {
        // Both options set the same flag, so it is cleared before each one; otherwise "-fc" would
        // pass on what "-nohero" had set.
        app._freeCamera = false;
        app.parseOption(o);
        EXPECT_TRUE(app._freeCamera) << o;
    }
    for (const auto& [o, path] : {std::pair{"-ps2", "build/ps2/"}, {"-xbox", "build/xbox/"}, {"-gcn", "build/gcn/"}}) {
        app.parseOption(o);
        EXPECT_EQ(std::string(*eFS::getBuildPath()), path) << o;
    }
    theGame.countMaxItemsMode = false;
    eFS::setBuildPath(buildPath);
}

// ---- start-up

TEST_F(Pim2Main, AnEmptyLevelListIsFatalAtInit)
{
    DiscFolder disc("pim2main_empty");
    writeStartUpDisc(disc, {});
    // The list in memory is emptied as well, so the fatal message can only come from a disc list
    // that names no level.
    useLevels({});
    EXPECT_EXIT(app.init(), ExitedWithCode(1), "level list is empty");
}

TEST_F(Pim2Main, StartUpReadsTheListAndSetsTheLevelRules)
{
    // Lists of three and five levels count as few, one of six does not. The front-end level counts
    // only in first place: as second entry in the last row it changes nothing. hubLevel is an
    // index and hubNumber the same level counted from 1.
    const struct {
        std::vector<std::string> levels;
        bool fewLevels, frontEnd;
        int hubLevel, hubNumber;
    } cases[] = {
        {{"demo", "hub", "probe"}, true, false, 0, 1},
        {{"21_ladownia", "a", "b", "c", "d", "e"}, false, true, 1, 2},
        {{"a", "21_ladownia", "b", "c", "d"}, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        DiscFolder disc("pim2main_init");
        writeStartUpDisc(disc, c.levels);
        // Starting from an empty list makes the length check below prove that init() read the
        // levels from the disc.
        useLevels({});
        ePim2Gamelet::_LoadTestFinished = false;
        theLang.setLangID("pl");
        QuestionPoolScope questions;
        // A new object is built for every row instead of using the fixture's app, so that no entry
        // or rule set by one init() carries over to the next.
        ePim2Gamelet fresh;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(fresh.init());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string what = c.levels[0] + ", " + std::to_string(c.levels.size()) + " levels";
        // The game has no Polish texts: it plays in English.
        EXPECT_EQ(std::string(*theLang.getLangID()), "en") << what;
        EXPECT_EQ(theGame.levels.length(), int(c.levels.size())) << what;
        EXPECT_EQ(fresh._fewLevels, c.fewLevels) << what;
        EXPECT_EQ(fresh._frontEndPresent, c.frontEnd) << what;
        EXPECT_EQ(theGame.hubLevel, c.hubLevel) << what;
        EXPECT_EQ(fresh._hubLevelNumber, c.hubNumber) << what;
        EXPECT_EQ(fresh._startLevel, 1) << what;
        // init() only chooses the start level. Nothing is loaded yet, which is why the loaded
        // level is still -1; the load itself follows in the first frame.
        EXPECT_EQ(fresh._loadedLevel, -1) << what;
        EXPECT_FALSE(theGame.trackingDisabled) << what;
        // Developer entries: two stay only in a reduced list, whose main page
        // does not hold them.
        EXPECT_FALSE(fresh._restartItem.shown) << what;
        EXPECT_FALSE(fresh._chooseBonusLevelItem.shown) << what;
        EXPECT_EQ(fresh._nextLevelItem.shown, c.fewLevels) << what;
        EXPECT_EQ(fresh._chooseLevelItem.shown, c.fewLevels) << what;
        EXPECT_EQ(fresh._noPadMenu.bootPage, &fresh._mainMenu) << what;
        EXPECT_NE(out.find(" -----------------------------------------------------\n"), std::string::npos) << what;
    }
    // The language is global too, so it is set to English whatever the last row left behind.
    theLang.setLangID("en");
}

// ---- the load test

TEST_F(Pim2Main, LoadTestLoadsEveryLevelAfterTheFirstThenQuits)
{
    app._loadTestRunning = true;
    std::vector<std::pair<int, int>> requests; // frame, command
    testing::internal::CaptureStdout();
    for (int frame = 1; frame <= 40; ++frame) {
        app.makeLoadTest();
        // The request is noted and then cleared, because makeLoadTest() does not advance while one
        // is pending. With three levels that gives level 2 at frame 11, level 3 at frame 22 and
        // the quit command, 771, from frame 33 on.
        if (app._menuRequest) {
            requests.emplace_back(frame, app._menuRequest);
            // What processMenu leaves: the command served.
            app._menuRequest = 0;
        }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // Eleven idle frames before each step; once past the list, quit on
    // every frame that asks.
    const std::vector<std::pair<int, int>> expected = {
        {11, 2}, {22, 3}, {33, 771}, {34, 771}, {35, 771}, {36, 771}, {37, 771}, {38, 771}, {39, 771}, {40, 771}};
    EXPECT_EQ(requests, expected);
    // The item list is written once, however often the quit is asked for.
    size_t writes = 0;
    // Each search starts one character after the last hit, so every occurrence is counted once
    // until find() reports npos.
    for (size_t at = out.find("BGN: after loadtest"); at != std::string::npos;
         at = out.find("BGN: after loadtest", at + 1))
        ++writes;
    EXPECT_EQ(writes, 1u);
    EXPECT_NE(out.find("pim2main is going down. some artifacts may occur... "), std::string::npos);
    EXPECT_NE(out.find("\n///////////////////////////////////////////////////////////////////\n\n"),
              std::string::npos);
}

TEST_F(Pim2Main, LoadTestWaitsForPendingCommandsAndOpenMenus)
{
    app._loadTestRunning = true;
    // Thirty frames would be enough for two steps, so an unchanged request and a load test level
    // still at 0 show that a pending command holds the run completely.
    app._menuRequest = 5;
    for (int i = 0; i < 30; ++i)
        app.makeLoadTest();
    EXPECT_EQ(app._menuRequest, 5);
    EXPECT_EQ(app._loadTestLevel, 0);

    app._menuRequest = 0;
    // The tags must be in the table before the menu is constructed on the next line.
    addMenuNodeTags();
    eRef<eMenu> menu(new eMenu(&app, false, false));
    app._menu = menu;
    testing::internal::CaptureStdout();
    menu->setActive(true);
    for (int i = 0; i < 30; ++i)
        app.makeLoadTest();
    EXPECT_EQ(app._menuRequest, 0);
    menu->setActive(false);
    testing::internal::GetCapturedStdout();
    // The frames under the menu counted for nothing: eleven more to go.
    for (int i = 0; i < 10; ++i)
        app.makeLoadTest();
    EXPECT_EQ(app._menuRequest, 0);
    testing::internal::CaptureStdout();
    app.makeLoadTest();
    testing::internal::GetCapturedStdout();
    // The request comes on the eleventh free frame, for level 2. Neither the frames with a pending
    // command nor those under the menu shortened the count.
    EXPECT_EQ(app._menuRequest, 2);
    app._menu = nullptr;
}

// ---- frame hooks

namespace {

// Records the numbered level loads instead of loading.
class LoadRecorder : public ePim2Gamelet {
public:
    std::vector<int> loads;
    // Overriding the load lets whole frames run without level files. The rest of the frame logic
    // is the application's own, so the recorded numbers are what it really asked for.
    void loadLevel(int n) override { loads.push_back(n); }
};

} // namespace

TEST_F(Pim2Main, TheFirstFrameLoadsTheStartLevelOnce)
{
    LoadRecorder rec;
    // No init() runs here, so the start level is set by hand.
    rec._startLevel = 1;
    rec.createObserver();
    testing::internal::CaptureStdout();
    // Three ticks but a single entry in loads: the start level is asked for in the first frame and
    // not again.
    for (int i = 0; i < 3; ++i)
        rec.tick(1.0f / 60.0f);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec.loads, std::vector<int>{1});
}

TEST_F(Pim2Main, UnderAMenuTheCheatInputListensAndPlayTimeStops)
{
    LoadRecorder rec;
    rec.createObserver();
    testing::internal::CaptureStdout();
    // One tick goes ahead to get the first frame's start-up work done, so the two measured ticks
    // are ordinary frames.
    rec.tick(1.0f / 60.0f);
    for (bool frozen : {true, false}) {
        rec.setFrozen(frozen);
        // Play time is reset for each pass, so one tick of 0.5 must give exactly 0.5 when running
        // and 0 when frozen. Both values are exact in a float, so a plain comparison is enough.
        theGame.playTime = 0.0f;
        // No shoulder button is held: a listening input forgets what was typed.
        theGame.cheatCode.typed = "AB";
        rec.tick(0.5f);
        EXPECT_EQ(theGame.playTime, frozen ? 0.0f : 0.5f) << frozen;
        EXPECT_EQ(std::string(*theGame.cheatCode.typed), frozen ? "" : "AB") << frozen;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(Pim2Main, CheatResultsAreServedOnce)
{
    app._loadedLevel = 2;
    bool* flags = theGame.cheatCode.flags;
    // Three results are raised together to show that one call serves them all: the levels open,
    // the load test starts and the next-level command is left as the request.
    flags[eCheatCode::OPEN_ALL_LEVELS] = true;
    flags[eCheatCode::LOADTEST] = true;
    flags[eCheatCode::OPEN_NEXT_LEVEL] = true;
    testing::internal::CaptureStdout();
    app.serveCheatResults();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OPEN_NEXT_LEVEL: _loadedLevel: 2\n");
    EXPECT_EQ(openLevels(), "ooo");
    EXPECT_TRUE(app._loadTestRunning);
    EXPECT_EQ(app._menuRequest, ePim2Gamelet::MENU_NEXT_LEVEL);
    EXPECT_FALSE(flags[eCheatCode::OPEN_ALL_LEVELS] || flags[eCheatCode::LOADTEST] ||
                 flags[eCheatCode::OPEN_NEXT_LEVEL]);
    // With the request cleared, a second call must leave it at 0. A flag that stayed set would ask
    // for the next level again on every frame.
    app._menuRequest = 0;
    app.serveCheatResults();
    EXPECT_EQ(app._menuRequest, 0);
}

TEST_F(Pim2Main, WhileTheMenuIsUpOnlyTheMenuIsDrawn)
{
    app.createObserver();
    addMenuNodeTags();
    app._menuOrtho = new eOrtho2D;
    app._menu = new eMenu(&app, false, false);
    app._menuOrtho->attachChild(app._menu, -1);
    eDrawContext* dc = app.getDrawContext();

    testing::internal::CaptureStdout();
    app._menu->setActive(true);
    // Cleared beforehand so that the check after draw() shows the frame was marked as drawn even
    // though no scene was.
    app._frameDrawn = false;
    const int scenesDrawn = dc->frameCounter;
    app.draw();
    EXPECT_TRUE(app._frameDrawn);
    EXPECT_EQ(dc->frameCounter, scenesDrawn);
    EXPECT_EQ(dc->drawMask, unsigned(NODE_PASS2));
    EXPECT_TRUE(theFSSprite.suppressed);
    EXPECT_TRUE(theFSMB_isDisabled);

    // With the menu closed the same call draws the scene again, so the counter goes up by one and
    // both full-screen effects are released.
    app._menu->setActive(false);
    app.draw();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dc->frameCounter, scenesDrawn + 1);
    EXPECT_FALSE(theFSSprite.suppressed);
    EXPECT_FALSE(theFSMB_isDisabled);
}

TEST_F(Pim2Main, UpdateKeepsTheSceneOnAndServesAStatisticsRequest)
{
    app.createObserver();
    addMenuNodeTags();
    app._menu = new eMenu(&app, false, false);
    // The test holds the environment node through this reference; the application's _globalEnv
    // does not keep it alive, which the end of the test depends on.
    eRef<eNode> env(new eNode);
    app._globalEnv = env;
    env->flags = 0;
    // Only the bits under test are cleared in the scene, and the later check masks the same bits,
    // so its other flags play no part.
    app.getScene()->flags &= ~0x30002409u;
    app._levelStatsPending = true;
    app._levelStatsPage = 1;
    app.update(1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_EQ(env->flags, 0x30002409u);
    EXPECT_EQ(app.getScene()->flags & 0x30002409u, 0x30002409u);
    // The request is used up by the update that serves it, so the page is not opened anew on each
    // following frame.
    EXPECT_FALSE(app._levelStatsPending);
    EXPECT_TRUE(app._menu->statisticsMode);

    // The environment gone with its level is not touched.
    env = nullptr;
    EXPECT_EQ(static_cast<eNode*>(app._globalEnv), nullptr);
    // This update runs with the node already destroyed. It must find the empty reference and skip
    // the environment instead of writing its flags.
    app.update(1.0f / 60.0f, 2.0f / 60.0f);
}

TEST_F(Pim2Main, FrameStatisticsAtFrames18To44And55)
{
    eDrawContext* dc = app.getDrawContext();
    std::string out;
    for (int frame = 1; frame <= 60; ++frame) {
        dc->frameCounter = frame;
        // Times are given as fractions of a 1/60 second frame, and the printout uses the same
        // scale. Thirteen frames at 0.25 and fourteen at 0.75 add up to 13.75, which over 27
        // frames is 0.5093.
        lastUpdateTime = frame <= 30 ? 0.25f / 60.0f : 0.75f / 60.0f;
        testing::internal::CaptureStdout();
        app.postFrame();
        const std::string printed = testing::internal::GetCapturedStdout();
        // Each printout is prefixed with its frame number, so the searches below can tell when
        // something was printed as well as what.
        if (!printed.empty())
            out += std::to_string(frame) + ":" + printed;
    }
    const std::string separator = "\n -------------------------------------- \n\n";
    // Frames 18 to 30 at 0.25, 31 to 44 at 0.75: 27 frames averaging 0.5093.
    EXPECT_EQ(out.rfind("18:" + separator + "-1", 0), 0u) << out;
    EXPECT_NE(out.find("44:18..44:["), std::string::npos) << out;
    EXPECT_NE(out.find("u: 0.5093"), std::string::npos) << out;
    EXPECT_NE(out.find("55:" + separator + "-1"), std::string::npos) << out;
    EXPECT_EQ(out.find("19:"), std::string::npos) << out;
    EXPECT_EQ(out.find("56:"), std::string::npos) << out;
}

TEST_F(Pim2Main, TheLoadTestsStepIsCarriedOutInTheSameFrame)
{
    LoadRecorder rec;
    rec.createObserver();
    rec._loadTestRunning = true;
    testing::internal::CaptureStdout();
    // Twenty-two frames cover the steps at frames 11 and 22 and stop well before the quit at frame
    // 33. No request is cleared by hand here, since postTick() both makes the step and serves it.
    for (int frame = 1; frame <= 22; ++frame)
        rec.postTick();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec.loads, (std::vector<int>{2, 3}));
    EXPECT_EQ(rec._menuRequest, 0);
}

TEST_F(Pim2Main, RestartShowsTheEntriesOfTheLevel)
{
    app.createObserver();
    frontEnd(true);
    // Level 13 behind a front-end level shows both new_race and back_to_hub. Both are hidden
    // first, so seeing them afterwards proves that restart() applied the level's menu rules.
    app._loadedLevel = 13;
    app._newRaceItem.shown = app._backToHubItem.shown = false;
    testing::internal::CaptureStdout();
    app.restart();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(app._newRaceItem.shown);
    EXPECT_TRUE(app._backToHubItem.shown);
}
