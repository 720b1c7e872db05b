// The application's menus: the pages and entries that setupMenu builds (in
// order, with their codes and the pages they open), the main page's entries
// shown in each level, the reduced main page of a short level list, the
// bonus levels' own page, the level limit, and the commands that
// processMenu carries out at the end of a frame.
#include "core/debugKeys.h"
#include "core/theLang.h"
#include "emptiedScope.h"
#include "questionPoolScope.h"
#include "gadgets/vibration.h"
#include "game/LevelList.h"
#include "game/pim2main.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"
#include "samplesByName.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Keeps the low byte of the 16-bit units up to the terminating zero, which is exact for the ASCII
// texts compared here.
std::string narrow(const eStringW& w)
{
    std::string s;
    for (const unsigned short* c = *w; *c; ++c)
        s += char(*c);
    return s;
}

// Every tag the menus read, with the tag itself as its text, so that an
// entry's text names the tag it came from.
void addMenuTags()
{
    // The spelling has to match what the menu code asks for, including arey_you_sure_back_to_hub,
    // because a tag doubles as the expected text in the tests below.
    static const char* const tags[] = {
        "new_race", "new_game", "load_game", "save_game", "back_to_hub", "abandon", "credits", "options",
        "vibrations", "sound_volume", "music_volume", "stereo_mode", "accept", "cancel", "cancel_load",
        "cancel_save", "are_you_sure_abandon", "arey_you_sure_back_to_hub", "menu_yes", "menu_no", "next_level",
        "replay", "delete", "format", "skip_loading", "skip_saving", "retry", "manage_card",
        // The save and load pages' confirmations.
        "are_you_sure_to_overwrite", "are_you_sure_to_load",
    };
    // A tag already in the table keeps its text and gets no second entry, so calling this again is
    // harmless.
    for (const char* tag : tags)
        if (!theLang.hasTag(tag))
            theLang.table.add(tag, eStringW(tag));
}

// The application with level loading, freeing, restarts and quick saves
// written down instead of done.
class MenuGamelet : public ePim2Gamelet {
public:
    using ePim2Gamelet::loadLevel;
    // Calls in the order they came, separated by spaces. Tests compare the whole string, so an
    // extra, missing or reordered call fails them.
    std::string calls;
    // Each application builds its pages' questions once.
    QuestionPoolScope questions;

    // The separator goes in front of later entries, so "load 2" followed by "free" reads "load 2
    // free" with no stray space at either end.
    void note(const std::string& call) { calls += (calls.empty() ? "" : " ") + call; }
    // Takes the one-based level number and records it as loaded, so that code reading _loadedLevel
    // afterwards sees the state a real load would leave.
    void loadLevel(int n) override
    {
        note("load " + std::to_string(n));
        _loadedLevel = n;
    }
    // Leaves -1 in _loadedLevel, the value the commands table uses for having no level.
    void freeLevel() override
    {
        note("free");
        _loadedLevel = -1;
    }
    void restart() override { note("restart"); }
    void quickSave() override { note("quickSave"); }
};

// theGame with n levels titled "Level i" (the front-end level first when
// asked), or with the titles given; and the application's level flags set
// from it as init sets them.
void makeLevels(MenuGamelet& app, int n, bool frontEnd, std::vector<const char*> titles = {})
{
    // The list lives in the shared theGame, so it is emptied first; otherwise the levels of the
    // previous case in a loop would still be there.
    theGame.levels.create(0, 0);
    for (int i = 0; i < n; ++i) {
        // Names follow the one-based level number: index 2 becomes "lvl3". With a front end, index
        // 0 takes the special name instead and "lvl1" does not occur.
        std::string name = frontEnd && i == 0 ? ePim2Gamelet::kFrontEndLevelName : "lvl" + std::to_string(i + 1);
        eRef<eLevelDesc> level(new eLevelDesc(name.c_str()));
        // Levels beyond the given titles fall back to "Level i". The temporary string lives until
        // the end of the statement, so its c_str() pointer is still valid while the assignment
        // reads it.
        level->longName = i < (int)titles.size() ? titles[i] : ("Level " + std::to_string(i + 1)).c_str();
        theGame.levels.add(level);
    }
    // This takes a zero-based index while _hubLevelNumber below is one-based: with a front end the
    // hub is index 1 here and level 2 there. The two must be changed together.
    theGame.setHubLevel(frontEnd ? 1 : 0);
    theGame.newGame();
    // Five levels still count as a short list and six do not; ShortListsGetTheReducedMainPage
    // checks both sides of this limit.
    app._fewLevels = n <= 5;
    app._frontEndPresent = frontEnd;
    app._hubLevelNumber = frontEnd ? 2 : 1;
}

// A page as "text:code>page" for each entry, hidden entries in brackets,
// entries the cursor skips marked with '-'.
std::string describe(const ePim2Gamelet& app, const eMenuItemGroup& page)
{
    // Pages are recognised by address, so the table has to be built from the same app that owns
    // the page being described.
    const std::pair<const eMenuItemGroup*, const char*> names[] = {
        {&app._mainMenu, "main"},     {&app._loadMenu, "load"},         {&app._saveMenu, "save"},
        {&app._configMenu, "config"}, {&app._abandonMenu, "abandonQ"},  {&app._backToHubMenu, "hubQ"},
        {&app._levelMenu, "levels"},  {&app._bonusLevelMenu, "bonus"},  {&app._vibrationOnOff, "vibration"},
        {&app._soundVolume, "sound"}, {&app._musicVolume, "music"},     {&app._soundMode, "stereo"},
    };
    std::string out;
    for (const eMenuItem* item : page.items) {
        // An entry whose page is null or not in the table gets no ">name" part, as in
        // "new_game:775".
        std::string s = narrow(item->text) + ":" + std::to_string(item->id);
        for (const auto& [p, name] : names)
            if (item->page == p)
                s += std::string(">") + name;
        // The dash is added before the brackets, so an entry that is both skipped and hidden would
        // read "[-text:code]".
        if (!item->enabled)
            s = "-" + s;
        if (!item->shown)
            s = "[" + s + "]";
        out += (out.empty() ? "" : " ") + s;
    }
    return out;
}

// The main page's shown entries.
std::string shownMain(const ePim2Gamelet& app)
{
    // Looks at the shown flag alone and leaves out codes and pages, so the expected strings in the
    // level table stay short.
    std::string out;
    for (const eMenuItem* item : app._mainMenu.items)
        if (item->shown)
            out += (out.empty() ? "" : " ") + narrow(item->text);
    return out;
}

// The texts member is constructed before SetUp runs, so the language table is already emptied when
// addMenuTags fills it. Turning it into a local of SetUp would end its scope before the test body.
class Pim2Menus : public testing::Test {
protected:
    void SetUp() override
    {
        addMenuTags();
        // The menu's sounds, which these tests' discs have not got.
        cacheSamplesByName({"mnu_move.wav", "mnu_entr.wav", "mnu_app.wav", "mnu_cheat.wav"});
    }
    // Texts already there (the disc's, or another test's) would be found
    // before the menu tags' own.
    EmptiedScope<ePair<eString, eStringW>> texts{theLang.table.pairs};
    void TearDown() override
    {
        // theGame outlives the test, so its list, hub index and game state are reset here for
        // whichever test runs next.
        theGame.levels.create(0, 0);
        theGame.setHubLevel(1);
        theGame.newGame();
    }
};

} // namespace

// Checks the pages as setupMenu leaves them, before the test calls updateMenuForLevel. That is why
// new_game and save_game both show here, though no level in ShownEntriesFollowTheLoadedLevel has
// the two together.
TEST_F(Pim2Menus, PagesHoldTheirEntriesInOrder)
{
    MenuGamelet app;
    makeLevels(app, 8, true);
    app.setupMenu();

    // Code 1689 appears on titles, page links and "no" answers alike; CommandsTable shows that
    // processMenu does nothing for it. Entries with a command carry a code of their own, such as
    // 775.
    EXPECT_EQ(describe(app, app._mainMenu),
              "[Restart:768] new_race:768 new_game:775 load_game:784>load save_game:785>save "
              "back_to_hub:1689>hubQ abandon:1689>abandonQ [credits:0] [Next level:772] [Choose level:0>levels] "
              "[Choose bonus level:0>bonus] options:1440>config");
    // The four option entries have the placeholder text xxx; their readable labels belong to the
    // option objects and are checked further down.
    EXPECT_EQ(describe(app, app._configMenu),
              "-options:1689 xxx:1689>vibration xxx:1689>sound xxx:1689>music xxx:1689>stereo accept:1441>main "
              "cancel:1442>main");
    EXPECT_EQ(describe(app, app._loadMenu),
              "-load_game:1689 slot 0:1024 slot 1:1025 slot 2:1026 slot 3:1027 slot 4:1028 slot 5:1029 "
              "cancel_load:1689>main");
    // Slot codes are 1024 plus the slot number, and the load page uses the same ones, so the code
    // alone does not tell saving from loading.
    EXPECT_EQ(describe(app, app._saveMenu),
              "-save_game:1689 slot 0:1024 slot 1:1025 slot 2:1026 slot 3:1027 slot 4:1028 slot 5:1029 "
              "cancel_save:1689>main");
    EXPECT_EQ(describe(app, app._abandonMenu), "-are_you_sure_abandon:1689 menu_yes:776 menu_no:1689>main");
    EXPECT_EQ(describe(app, app._backToHubMenu), "-arey_you_sure_back_to_hub:1689 menu_yes:773 menu_no:1689>main");

    // Back pages and codes, the default answers, the option labels and the
    // counters' range.
    EXPECT_EQ(app._mainMenu.parent, nullptr);
    // The pages are of different classes, and a braced list in a range-for needs a single element
    // type, hence the casts to the base pointer.
    for (const eMenuItemGroup* page : {(const eMenuItemGroup*)&app._configMenu, (const eMenuItemGroup*)&app._loadMenu,
                                       (const eMenuItemGroup*)&app._saveMenu, (const eMenuItemGroup*)&app._abandonMenu,
                                       (const eMenuItemGroup*)&app._backToHubMenu})
        EXPECT_EQ(page->parent, &app._mainMenu);
    // The same code as the cancel entry, so backing out of the options undoes changes just as
    // choosing cancel does.
    EXPECT_EQ(app._configMenu.backId, 1442);
    // With the default on "no", confirming a question straight away returns to the main page and
    // keeps the game.
    EXPECT_TRUE(app._abandonNo.isDefault);
    EXPECT_TRUE(app._backToHubNo.isDefault);
    EXPECT_FALSE(app._abandonYes.isDefault);
    EXPECT_EQ(narrow(app._vibrationOnOff.label) + " " + narrow(app._soundVolume.label) + " " +
                  narrow(app._musicVolume.label) + " " + narrow(app._soundMode.label),
              "vibrations sound_volume music_volume stereo_mode");
    // The counters run in tenths of the music manager's volume, so 10 stands for 1.0.
    EXPECT_EQ(app._soundVolume.maximum, 10);
    EXPECT_EQ(app._musicVolume.maximum, 10);
    // The page points at the application's own item, so identity is compared here and not text.
    EXPECT_EQ(app._mainMenu.newGameItem, &app._newGameItem);
    EXPECT_EQ(app._loadMenu.slotItems, app._loadSlots);
    EXPECT_EQ(app._saveMenu.slotItems, app._saveSlots);
    // Titles and spacings.
    EXPECT_EQ(app._configTitle.spacing, -32.0f);
    EXPECT_EQ(app._configAccept.spacing, 32.0f);
    EXPECT_EQ(app._loadCancel.spacing, 64.0f);
    EXPECT_EQ(app._abandonQuestion.spacing, -32.0f);
    EXPECT_EQ(app._loadTitle.color.x, 1.0f);
    EXPECT_EQ(app._loadTitle.color.y, 0.4f);
    EXPECT_EQ(app._saveTitle.color.y, 0.34f);
}

TEST_F(Pim2Menus, ShortListsGetTheReducedMainPage)
{
    // Both ends of the short range: one level, and five, the last count that still gets the
    // reduced page.
    for (int n : {1, 5}) {
        MenuGamelet app;
        makeLevels(app, n, false);
        app.setupMenu();
        EXPECT_EQ(describe(app, app._mainMenu), "[Restart:768] new_race:768 [credits:0] options:1440>config") << n;
    }
    MenuGamelet app;
    makeLevels(app, 6, false);
    app.setupMenu();
    // Twelve counts hidden entries too; it is the full page listed in
    // PagesHoldTheirEntriesInOrder.
    EXPECT_EQ(app._mainMenu.items.count, 12);
}

TEST_F(Pim2Menus, ShownEntriesFollowTheLoadedLevel)
{
    // A row gives the list layout, the one-based loaded level and the texts expected to show, in
    // page order.
    struct Case {
        bool frontEnd;
        int level;
        const char* shown;
    };
    const Case cases[] = {
        // The front-end level first: level 1 is the title screen, 2 the hub,
        // 7 a bonus level, 13 the race.
        {true, 1, "new_game load_game options"},
        {true, 2, "save_game abandon options"},
        {true, 5, "save_game back_to_hub abandon options"},
        {true, 7, "save_game abandon options"},
        {true, 13, "new_race save_game back_to_hub abandon options"},
        {true, 23, "save_game abandon options"},
        // Without it level 1 is both the title screen and the hub.
        {false, 1, "new_game load_game options"},
        {false, 2, "save_game back_to_hub abandon options"},
        {false, 13, "save_game back_to_hub abandon options"},
    };
    for (const Case& c : cases) {
        MenuGamelet app;
        // The list has 23 levels so that the highest case, level 23, exists in it.
        makeLevels(app, 23, c.frontEnd);
        app.setupMenu();
        // Set directly, without a load, and after setupMenu, because updateMenuForLevel works on
        // entries that must already be built.
        app._loadedLevel = c.level;
        app.updateMenuForLevel();
        EXPECT_EQ(shownMain(app), c.shown) << (c.frontEnd ? "front end, level " : "level ") << c.level;
    }
}

TEST_F(Pim2Menus, BonusLevelsHaveTheirOwnPage)
{
    MenuGamelet app;
    makeLevels(app, 6, true, {"Front", "Hub", "Bonus: Sky", "Caves", "Bonus:Ice", "bonus: lower case"});
    app.setupMenu();
    // The prefix "Bonus:" is matched with its capital, with or without a space after it, so
    // "bonus: lower case" stays on this page. Codes keep the place in the full list: Caves is 4
    // although it is third here, and that number is what a load command needs.
    EXPECT_EQ(describe(app, app._levelMenu), "Front:1 Hub:2 Caves:4 bonus: lower case:6");
    EXPECT_EQ(describe(app, app._bonusLevelMenu), "Bonus: Sky:3 Bonus:Ice:5");
    // Items are indexed by level and not by page, so this loop covers the entries of both pages.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(app._levelItems[i].scale, 0.45f);
}

TEST_F(Pim2Menus, ThirtyOneLevelsFitAndThirtyTwoAreFatal)
{
    MenuGamelet app;
    makeLevels(app, 31, true);
    app.setupMenu();
    EXPECT_EQ(app._levelMenu.items.count, 31);
    EXPECT_EQ(narrow(app._levelItems[30].text), "Level 31");

    // The statement runs in a child process, so neither the exit nor the 32-level list it builds
    // touches this process's theGame.
    EXPECT_EXIT(
        {
            MenuGamelet big;
            makeLevels(big, 32, true);
            big.setupMenu();
        },
        ExitedWithCode(1), "Too many levels. Increase MAX_LEVELS.");
}

TEST_F(Pim2Menus, CommandsTable)
{
    struct Case {
        const char* what;
        int loaded;
        float pf0;
        int request;
        const char* calls;
        // Persistent value 0 after the command. Going back to the hub by 773 turns 0 into -3 but
        // keeps 2, whereas the statistics panel's 43699 turns even 2 into -3.
        float pf0After;
    };
    // Six levels, the front-end level first: the hub is level 2.
    const Case cases[] = {
        {"back to hub keeps a positive pf0", 5, 2.0f, 773, "load 2", 2.0f},
        {"back to hub starts pf0 at -3", 5, 0.0f, 773, "load 2", -3.0f},
        {"back to hub in the hub", 2, 0.0f, 773, "", 0.0f},
        {"reload", 4, 0.0f, 774, "load 4", 0.0f},
        {"reload without a level", -1, 0.0f, 774, "", 0.0f},
        {"next level", 3, 0.0f, 772, "load 4", 0.0f},
        {"next level after the last", 6, 0.0f, 772, "", 0.0f},
        {"next level without a level", -1, 0.0f, 772, "", 0.0f},
        {"a level number", 4, 0.0f, 6, "load 6", 0.0f},
        {"past the count", 4, 0.0f, 7, "", 0.0f},
        {"restart", 4, 0.0f, 768, "restart", 0.0f},
        {"nothing", 4, 0.0f, 769, "", 0.0f},
        {"quick save", 4, 0.0f, 770, "quickSave", 0.0f},
        {"quit", 4, 0.0f, 771, "free", 0.0f},
        {"a slot", 4, 0.0f, 1024, "", 0.0f},
        {"an unknown code", 4, 0.0f, 1689, "", 0.0f},
        {"new game never comes here", 4, 0.0f, 775, "", 0.0f},
        {"statistics back to hub", 4, 2.0f, 43699, "load 2", -3.0f},
        {"statistics next level", 4, 0.0f, 43697, "load 5", 0.0f},
        {"statistics next level after the last", 6, 0.0f, 43697, "", 0.0f},
    };
    // The loop flag is global and the quit case clears it, so the value found here is put back
    // after the table.
    const bool doLoop = _DoLoop;
    for (const Case& c : cases) {
        MenuGamelet app;
        makeLevels(app, 6, true);
        app.setupMenu();
        app._loadedLevel = c.loaded;
        // Has to come after makeLevels, which starts a new game.
        theGame.setPersistentFloat(0, c.pf0);
        // Starting frozen makes the unfreezing of some commands visible below.
        app.setFrozen(true);
        _DoLoop = true;
        app._menuRequest = c.request;
        app.processMenu();
        EXPECT_EQ(app.calls, c.calls) << c.what;
        EXPECT_EQ(theGame.getPersistentFloat(0), c.pf0After) << c.what;
        // The request is used up even when it had no effect, so it cannot fire again in the next
        // frame.
        EXPECT_EQ(app._menuRequest, 0) << c.what;
        // Only quitting ends the loop; a reload and the level panel's
        // entries unfreeze before they load.
        EXPECT_EQ(_DoLoop, c.request != 771) << c.what;
        // The 43697 row after the last level loads nothing, yet it is expected to unfreeze as
        // well.
        if (c.request == 774 || c.request == 43697 || c.request == 43699) {
            EXPECT_FALSE(app.isFrozen()) << c.what;
        }
    }
    _DoLoop = doLoop;
}

TEST_F(Pim2Menus, AbandonStartsANewGameInLevelOne)
{
    MenuGamelet app;
    makeLevels(app, 6, true);
    app.setupMenu();
    app._loadedLevel = 5;
    // The default and the current value differ, so reading 7 afterwards shows that the value was
    // reset and not merely left alone.
    theGame.setDefaultFloat(0, 7.0f);
    theGame.setPersistentFloat(0, 1.0f);
    // Index 4 is level 5, the loaded one; it gets progress that the new game must wipe.
    theGame.levels[4]->accessible = true;
    theGame.levels[4]->collectedItems[0] = 3;
    app._menuRequest = 776;
    app.processMenu();
    EXPECT_EQ(app.calls, "load 1");
    EXPECT_EQ(theGame.getPersistentFloat(0), 7.0f);
    EXPECT_FALSE(theGame.levels[4]->accessible);
    EXPECT_EQ(theGame.levels[4]->collectedItems[0], 0);
    // A zero-based index, so 0 agrees with the "load 1" recorded above.
    EXPECT_EQ(theGame.currentLevel, 0);
    // Done before TearDown starts its new game, so the 7 does not carry over into later tests.
    theGame.setDefaultFloat(0, -1.0f);
}

TEST_F(Pim2Menus, LevelPanelAcceptLoadsTheSelectedLevelAfterTheHub)
{
    struct Case {
        bool frontEnd;
        // The level loaded is selection + hub number + 1. With a front end the hub is 2, so
        // selection 3 gives 6; without one it is 1, so selection 4 gives 6. Selection 4 with a
        // front end would give 7, past the six levels, and nothing loads.
        int selection;
        bool accessible; // the list entry selection + hub offset + 1
        const char* calls;
    };
    const Case cases[] = {
        {true, 0, true, "load 3"},
        {true, 3, true, "load 6"},
        {true, 1, false, ""},
        {false, 0, true, "load 2"},
        {false, 4, true, "load 6"},
        // Selections past the list's end open nothing.
        {true, 4, true, ""},
        {false, 5, true, ""},
        {true, 40, true, ""},
    };
    for (const Case& c : cases) {
        MenuGamelet app;
        makeLevels(app, 6, c.frontEnd);
        app.setupMenu();
        app._loadedLevel = app._hubLevelNumber;
        // The whole list gets the same flag, so in the inaccessible row the refusal comes from the
        // flag and not from the range.
        for (eRef<eLevelDesc>& level : theGame.levels)
            level->accessible = c.accessible;
        // The command takes its selection from the application's menu, so one has to exist before
        // processMenu runs.
        app._menu = new eMenu(&app, false, false);
        app._menu->selectedLevel = c.selection;
        app.setFrozen(true);
        app._menuRequest = 43707;
        app.processMenu();
        EXPECT_EQ(app.calls, c.calls) << c.frontEnd << " " << c.selection;
        // Unlike the statistics codes, a refused choice leaves the game frozen with the panel
        // still up.
        EXPECT_EQ(app.isFrozen(), app.calls.empty()) << c.frontEnd << " " << c.selection;
        // The menu was built with a pointer to app, so it is let go while app is still alive.
        app._menu = nullptr;
    }
}

TEST_F(Pim2Menus, OptionsShowTheVolumesAndCancelPutsThemBack)
{
    MenuGamelet app;
    makeLevels(app, 6, true);
    app.setupMenu();
    // These two settings are global; they are saved here and restored at the end of the test.
    const bool mono = forceMonoOutput, vibration = eVibrate::_isVibrationEnabled;
    // Chosen to show rounding to the nearest tenth: 0.73 is shown as 7, and 0.25, halfway between,
    // goes up to 3.
    theMusicManager.setMasterSFXVolume(0.73f);
    theMusicManager.setMasterMusicVolume(0.25f);
    forceMonoOutput = true;
    eVibrate::_isVibrationEnabled = false;

    // Sound volume, music volume, mono, vibration as the items hold them.
    auto shown = [&app] {
        return std::to_string(app._soundVolume.value) + " " + std::to_string(app._musicVolume.value) + " " +
               std::to_string(app._soundMode.value) + " " + std::to_string(app._vibrationOnOff.value);
    };
    auto command = [&app](int code) {
        app._menuRequest = code;
        app.processMenu();
    };
    // Opening the options copies the current settings into the items, which held nothing
    // meaningful until then.
    command(1440);
    EXPECT_EQ(shown(), "7 3 1 0");

    // The player moves every setting, then cancels.
    app._soundVolume.value = 9;
    app._musicVolume.value = 0;
    app._soundMode.value = false;
    app._vibrationOnOff.value = true;
    command(1442);
    EXPECT_EQ(shown(), "7 3 1 0");

    // The volume page alone: entered, moved, put back.
    theMusicManager.setMasterSFXVolume(0.5f);
    theMusicManager.setMasterMusicVolume(1.0f);
    // Entering the volume page refreshes the counters from the new volumes, 0.5 to 5 and 1.0 to
    // 10; 1456 is its cancel.
    command(23282);
    EXPECT_EQ(shown(), "5 10 1 0");
    app._soundVolume.value = 1;
    app._musicVolume.value = 2;
    command(1456);
    EXPECT_EQ(shown(), "5 10 1 0");

    forceMonoOutput = mono;
    eVibrate::_isVibrationEnabled = vibration;
    theMusicManager.setMasterSFXVolume(1.0f);
    theMusicManager.setMasterMusicVolume(1.0f);
}

namespace {

// The menu node over the application's pages, driven by port 0 one frame at
// a time; the frame's command is carried out at its end, as postTick does.
class PadDrivenMenu {
public:
    // Ends with a frame without buttons, so the first press that follows is seen as a new one.
    explicit PadDrivenMenu(MenuGamelet& a) : app(a), menu(new eMenu(&a, false, false))
    {
        eInputManager::_activePad = 0;
        menu->setItemGroup(1, &app._mainMenu, false, false);
        frame({});
    }
    // A PadDrivenMenu must be declared after its application, so that this runs first and the menu
    // goes while the application still exists. The pad state is static and is cleared for later
    // tests.
    ~PadDrivenMenu()
    {
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::_activePad = -1;
        menu = nullptr;
        eSoundDevice::removeSmpls();
    }
    void frame(std::initializer_list<int> buttons)
    {
        PADStatus& pad = eInputManager::Pad[0];
        // The status is rebuilt from zero, so a button missing from the list counts as released in
        // this frame.
        pad = PADStatus{};
        for (int b : buttons)
            pad.button |= eInputManager::buttonBit(b);
        eSRP world;
        menu->update(nullptr, 1.0f, 0.0f, &world, false);
        // Carried out before the next update, so a page sees the effect of a command in the frame
        // after the press.
        if (app._menuRequest != 0)
            app.processMenu();
    }
    // The second, empty frame releases the button; this is what lets two presses of right in a row
    // count as two steps.
    void press(int button)
    {
        frame({button});
        frame({});
    }
    // Down until the cursor is on entry; false when it never gets there.
    bool moveTo(const eMenuItem* entry)
    {
        eMenuItemGroup* page = menu->getCurrentPage();
        // At most items.count presses, so an entry that the cursor skips or that is hidden ends
        // the loop instead of hanging the test.
        for (int i = 0; i < page->items.count; i++) {
            if (page->getSelectedItem() == entry)
                return true;
            press(13);
        }
        // Covers the last press of the loop, whose result has not been compared yet.
        return page->getSelectedItem() == entry;
    }

    MenuGamelet& app;
    eRef<eMenu> menu;
};

// Button numbers as eInputManager::buttonBit takes them, not bit masks; frame() turns them into
// bits.
constexpr int kA = 0, kB = 2, kStart = 8, kLeft = 11, kRight = 12;

} // namespace

TEST_F(Pim2Menus, OptionItemsMoveWithLeftAndRightAndCancelPutsThemBack)
{
    MenuGamelet app;
    makeLevels(app, 6, true);
    app.setupMenu();
    theMusicManager.setMasterSFXVolume(0.7f);
    theMusicManager.setMasterMusicVolume(0.3f);
    PadDrivenMenu pad(app);

    pad.press(kStart);
    // An assertion that stops the test, since the later presses would act on the wrong page if the
    // menu had not opened.
    ASSERT_TRUE(pad.menu->isActive());
    EXPECT_TRUE(app.isFrozen()) << "an open menu freezes the game";
    ASSERT_TRUE(pad.moveTo(&app._optionsItem));
    pad.press(kA);
    ASSERT_EQ(pad.menu->getCurrentPage(), &app._configMenu);
    EXPECT_EQ(app._soundVolume.value, 7);

    // Right twice on the sound volume, left once on the music volume.
    ASSERT_TRUE(pad.moveTo(&app._soundVolumeItem));
    pad.press(kRight);
    pad.press(kRight);
    EXPECT_EQ(app._soundVolume.value, 9);
    // The volume is applied while the counter moves, before accept, so cancel has to restore the
    // music manager as well as the counter.
    EXPECT_FLOAT_EQ(theMusicManager.getMasterSFXVolume(), 0.9f);
    ASSERT_TRUE(pad.moveTo(&app._musicVolumeItem));
    pad.press(kLeft);
    EXPECT_EQ(app._musicVolume.value, 2);

    // B backs out with the page's cancel code; "accept" keeps the values.
    EXPECT_EQ(app._configMenu.backId, int(ePim2Gamelet::MC_CONFIG_CANCEL));
    pad.press(kB);
    EXPECT_EQ(pad.menu->getCurrentPage(), &app._mainMenu);
    // The cursor comes back on the entry that opened the page, so the next press of A reopens the
    // options without moving.
    EXPECT_EQ(app._mainMenu.getSelectedItem(), &app._optionsItem);
    EXPECT_EQ(app._soundVolume.value, 7);
    EXPECT_EQ(app._musicVolume.value, 3);
    EXPECT_FLOAT_EQ(theMusicManager.getMasterSFXVolume(), 0.7f);
    EXPECT_FLOAT_EQ(theMusicManager.getMasterMusicVolume(), 0.3f);

    pad.press(kA);
    ASSERT_TRUE(pad.moveTo(&app._soundVolumeItem));
    pad.press(kLeft);
    ASSERT_TRUE(pad.moveTo(&app._configAccept));
    pad.press(kA);
    EXPECT_EQ(pad.menu->getCurrentPage(), &app._mainMenu);
    // One step left from the restored 7, and not from the cancelled 9.
    EXPECT_EQ(app._soundVolume.value, 6);
    EXPECT_FLOAT_EQ(theMusicManager.getMasterSFXVolume(), 0.6f);

    pad.press(kStart);
    EXPECT_FALSE(pad.menu->isActive());
    EXPECT_FALSE(app.isFrozen());
    theMusicManager.setMasterSFXVolume(1.0f);
    theMusicManager.setMasterMusicVolume(1.0f);
}

TEST_F(Pim2Menus, CardAnswersMoveTheWaitingPages)
{
    // An answer moves a page just when that page is in ASK; a page in CHOOSE or EXEC keeps its
    // state and the "going" line is not printed. Code 784 goes to the load page, 785 to the save
    // page, and 4662 and 4663 to both, the save page first.
    struct Case {
        int request;
        int loadBefore, saveBefore;
        int loadAfter, saveAfter;
        const char* out;
    };
    const int CHOOSE = eSaveMenuGroup::CHOOSE, ASK = eSaveMenuGroup::ASK, EXEC = eSaveMenuGroup::EXEC;
    const Case cases[] = {
        {784, ASK, ASK, CHOOSE, ASK, "loadMenu.setAnswer( MC_ASK_NONE );\ngoing CHOOSE path\n"},
        {784, EXEC, ASK, EXEC, ASK, "loadMenu.setAnswer( MC_ASK_NONE );\n"},
        {785, ASK, ASK, ASK, CHOOSE, "saveMenu.setAnswer( MC_ASK_NONE );\ngoing CHOOSE path\n"},
        {4662, ASK, ASK, EXEC, EXEC,
         "saveMenu.setAnswer( MC_ASK_YES );\ngoing EXEC path\nloadMenu.setAnswer( MC_ASK_YES );\ngoing EXEC path\n"},
        {4663, ASK, CHOOSE, CHOOSE, CHOOSE,
         "saveMenu.setAnswer( MC_ASK_NO );\nloadMenu.setAnswer( MC_ASK_NO );\ngoing CHOOSE path\n"},
    };
    for (const Case& c : cases) {
        MenuGamelet app;
        makeLevels(app, 6, true);
        app.setupMenu();
        app._loadMenu.state = c.loadBefore;
        app._saveMenu.state = c.saveBefore;
        app._menuRequest = c.request;
        // Capturing starts after setup, so the compared output is that of processMenu alone.
        testing::internal::CaptureStdout();
        app.processMenu();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.request;
        EXPECT_EQ(app._loadMenu.state, c.loadAfter) << c.request;
        EXPECT_EQ(app._saveMenu.state, c.saveAfter) << c.request;
    }
}

TEST_F(Pim2Menus, DebugDisplayCodesSetTheKeyToggles)
{
    struct Case {
        int request;
        int fBefore;
        // For the plot codes the backslash count is the code minus 2320: 2332 gives 12 and 2325
        // gives 5. An F count of 2 is treated as off and becomes 1 with M set, while 3 is treated
        // as on and stays, with M untouched.
        int f, m, backslash;
    };
    const Case cases[] = {
        {2304, 0, 1, 0, 0}, {2305, 0, 1, 1, 0}, {2306, 1, 0, 0, 0},
        // A plot turns the display on when it is off, and keeps it otherwise.
        {2320, 0, 1, 1, 0}, {2332, 2, 1, 1, 12}, {2325, 3, 3, 0, 5},
    };
    for (const Case& c : cases) {
        MenuGamelet app;
        makeLevels(app, 6, true);
        esetKeyToggleCount('F', (unsigned char)c.fBefore);
        // M and backslash start from 0, so a nonzero count afterwards comes from the command.
        esetKeyToggleCount('M', 0);
        esetKeyToggleCount('\\', 0);
        app._menuRequest = c.request;
        app.processMenu();
        EXPECT_EQ(egetKeyToggleCount('F'), c.f) << c.request;
        EXPECT_EQ(egetKeyToggleCount('M'), c.m) << c.request;
        EXPECT_EQ(egetKeyToggleCount('\\'), c.backslash) << c.request;
    }
    // The toggle counts are shared by the whole program and would otherwise leave a debug display
    // on for later tests.
    for (int key : {'F', 'M', '\\'})
        esetKeyToggleCount(key, 0);
}
