// The menu node as the game's application object drives it: the listener's
// open and close events, the page table, the built-in entries with their
// language texts, the level panel and statistics pages, the cheat sound, and
// the page's default entry.
#include "ui/menu.h"

#include "classRecord.h"
#include "core/discFolder.h"
#include "menuImages.h"
#include "menuPad.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "script/Namespace.h"
#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "ui/UI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes down every event and answers with a set value.
class RecordingListener : public eMenuListener {
public:
    // Codes in the order they arrive. The tests compare the whole vector, so an extra or missing
    // event fails them as surely as a wrong one.
    std::vector<int> calls;
    // Returned for every code, and read at the moment of the call, so a test has to set it before
    // it acts on the menu.
    int answer = 1;

    int menuCallback(int code) override
    {
        calls.push_back(code);
        return answer;
    }
};

// As a member, the disc folder exists before SetUp saves the images into place and is still there
// when TearDown empties the sample cache.
class Menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This has to come before a test builds a menu: the constructor looks up its entry texts
        // and ends the program when one is missing.
        addCapitalTags();
        // A menu built with its media reads its compiled images.
        ASSERT_TRUE(saveMenuImages(false));
    }
    // A menu loads its samples into the device's cache, which outlives it.
    void TearDown() override { eSoundDevice::removeSmpls(); }
    DiscFolder disc{"menu"};
};

constexpr int kOpen = eMenuListener::MENU_ACTIVATED;
constexpr int kClose = eMenuListener::MENU_DEACTIVATED;

} // namespace

TEST_F(Menu, SetActiveTellsTheListenerOnlyOnAChange)
{
    // Steps are applied in order to a freshly built, closed menu; events is the complete list the
    // listener must have received by the end, not the events of the last step.
    struct Case {
        const char* name;
        std::vector<bool> steps;
        std::vector<int> events;
        bool activeAfter;
    };
    const Case cases[] = {
        {"closed stays closed", {false, false}, {}, false},
        {"open once", {true}, {kOpen}, true},
        {"open twice tells once", {true, true}, {kOpen}, true},
        {"open then close", {true, false}, {kOpen, kClose}, false},
        {"close twice after open tells once", {true, false, false}, {kOpen, kClose}, false},
        {"open, close, open", {true, false, true}, {kOpen, kClose, kOpen}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the menu so that it is destroyed after it: the menu keeps a pointer to
        // the listener, and releasing the menu must not leave it calling a dead object.
        RecordingListener listener;
        eRef<eMenu> menu = new eMenu(&listener, false, false);
        for (bool on : c.steps)
            menu->setActive(on);
        EXPECT_EQ(listener.calls, c.events);
        EXPECT_EQ(menu->isActive(), c.activeAfter);
    }
}

TEST_F(Menu, SetActiveWithoutListenerOnlySwitches)
{
    // The default constructor leaves the menu without a listener, so opening has nobody to ask and
    // the switch must still take effect.
    eRef<eMenu> menu = new eMenu;
    menu->setActive(true);
    EXPECT_TRUE(menu->active);
}

TEST_F(Menu, BuiltInEntriesCarryTheirIdsTextsAndPages)
{
    eRef<eMenu> menu = new eMenu(nullptr, false, false);
    struct Case {
        const eMenuItem* item;
        int id;
        const char* text;
        const eMenuItemGroup* page;
    };
    // The next-level entry exists twice because an entry has a single page pointer and a single
    // id: 43697 belongs to the first statistics page, 43705 to the second, with the same text.
    const Case cases[] = {
        {&menu->acceptItem, 43707, "ACCEPT", &menu->levelPanel},
        {&menu->nextLevelItem, 43697, "NEXT_LEVEL", &menu->statisticsA},
        {&menu->nextLevelItemB, 43705, "NEXT_LEVEL", &menu->statisticsB},
        {&menu->replayItem, 774, "REPLAY", &menu->statisticsA},
        {&menu->backToHubItem, 43699, "BACK_TO_HUB", &menu->statisticsA},
    };
    for (const Case& c : cases) {
        // NEXT_LEVEL labels two of the cases; the id in the failure message tells them apart.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.item->id, c.id);
        EXPECT_EQ(narrow(c.item->text), c.text);
        EXPECT_EQ(c.item->page, c.page);
    }
    // A fatal check, since the lines after it index into the list. The replay entry is listed by
    // both statistics pages although its own page pointer names statisticsA, so being in a page's
    // list does not imply pointing back to that page.
    ASSERT_EQ(menu->statisticsA.items.count, 3);
    EXPECT_EQ(menu->statisticsA.items[0], &menu->nextLevelItem);
    EXPECT_EQ(menu->statisticsA.items[1], &menu->replayItem);
    EXPECT_EQ(menu->statisticsA.items[2], &menu->backToHubItem);
    ASSERT_EQ(menu->statisticsB.items.count, 2);
    EXPECT_EQ(menu->statisticsB.items[0], &menu->nextLevelItemB);
    EXPECT_EQ(menu->statisticsB.items[1], &menu->replayItem);
    EXPECT_EQ(menu->statisticsA.verticalOffset, 200.0f);
    EXPECT_EQ(menu->statisticsB.verticalOffset, 200.0f);
}

TEST_F(Menu, AMissingEntryTextIsFatal)
{
    // The statement runs in a child process, so emptying the global text table does not reach the
    // other tests. Three of the four tags are put back and replay is left out, which makes it the
    // one tag that can be reported. The tags are given in lower case, as the lookup asks for them.
    EXPECT_EXIT(
        {
            theLang.table.pairs.empty();
            theLang.table.add("accept", eStringW("a"));
            theLang.table.add("next_level", eStringW("n"));
            theLang.table.add("back_to_hub", eStringW("b"));
            eMenu menu(nullptr, false, false);
        },
        ::testing::ExitedWithCode(1), "tag <replay> not found");
}

// The cheat code asks its sound server for the cheat sample; the menu is
// that server while it lives, and the current menu.
TEST_F(Menu, PlaysTheCheatSoundOnItsEmitterWhileItLives)
{
    // Without media the menu still has an emitter and still is the current menu, but the cheat
    // makes no sound; with media the same call must play exactly one sample.
    for (bool media : {false, true}) {
        SCOPED_TRACE(media ? "with media" : "without media");
        {
            // The reference lives in the inner block, so the menu is released at its closing brace
            // and the checks after it see the state without a menu.
            eRef<eMenu> menu = new eMenu(nullptr, false, media);
            EXPECT_EQ(theMenu, menu.operator eMenu*());
            ASSERT_NE(menu->getSoundEmitter(), nullptr);
            EXPECT_EQ(menu->getSoundEmitter()->getParent(), menu.operator eMenu*());
            // Cleared after the menu is built, so that the count below covers what enabling the
            // cheat causes and nothing earlier.
            soundCalls.clear();
            theGame.cheatCode.enableCheat(eCheatCode::SHOW_HERO_POS);
            if (media) {
                ASSERT_EQ(soundCalls.size(), 1u);
                EXPECT_EQ(soundCalls[0].kind, eSoundCall::PLAY);
                EXPECT_STREQ(*soundCalls[0].sample, "mnu_cheat.wav");
                EXPECT_EQ(soundCalls[0].emitter, menu->getSoundEmitter());
            } else {
                EXPECT_TRUE(soundCalls.empty());
            }
        }
        // Releasing the menu has to reset the global pointer. If it kept its value, the next cheat
        // would ask a destroyed object for the sound.
        EXPECT_EQ(theMenu, nullptr);
        soundCalls.clear();
        theGame.cheatCode.enableCheat(eCheatCode::SHOW_HERO_POS);
        EXPECT_TRUE(soundCalls.empty());
    }
    eSoundDevice::removeSmpls();
}

TEST_F(Menu, DrawsInTheSecondPassWhateverItsChildren)
{
    eRef<eMenu> menu = new eMenu(nullptr, false, false);
    // The whole pass mask is compared here: a new menu has the second pass and no other.
    EXPECT_EQ(menu->flags & NODE_PASS_MASK, unsigned(NODE_PASS2));
    eNode* child = new eNode;
    // A child of the first pass is the case that could pull its parent along. After attaching it,
    // the check is that the menu's second-pass bit has survived; the other pass bits are not
    // looked at.
    child->setDrawPassMask(NODE_PASS1);
    menu->attachChild(child, -1);
    EXPECT_EQ(menu->flags & NODE_PASS2, unsigned(NODE_PASS2));
}

TEST_F(Menu, PageSlotsTakeTheirPageAndFlags)
{
    eRef<eMenu> menu = new eMenu(nullptr, false, false);
    // The pages stay the test's own objects: a slot stores their addresses, as the comparisons
    // below show, with the root page also becoming the slot's current page.
    eMenuItemGroup noPad, main;
    menu->setItemGroup(0, &noPad, true, false);
    menu->setItemGroup(1, &main, false, false);
    EXPECT_EQ(menu->pages[0].root, &noPad);
    EXPECT_EQ(menu->pages[0].current, &noPad);
    EXPECT_TRUE(menu->pages[0].activateOnEnter);
    EXPECT_EQ(menu->pages[1].root, &main);
    EXPECT_FALSE(menu->pages[1].activateOnEnter);
    // Slots run from 0 to 3, so 4 and -1 are the nearest indexes on either side. Each call ends
    // its child process, which leaves the menu here unchanged.
    EXPECT_EXIT(menu->setItemGroup(4, &main, false, false), ::testing::ExitedWithCode(1),
                "page slot 4 is outside 0 to 3");
    EXPECT_EXIT(menu->setItemGroup(-1, &main, false, false), ::testing::ExitedWithCode(1),
                "page slot -1 is outside 0 to 3");
}

TEST_F(Menu, StatisticsPageFollowsTheListenersAnswer)
{
    struct Case {
        int which;
        int answer;
        bool active;
    };
    // The first two cases tell the two pages apart; the third repeats page 1 with a listener that
    // refuses.
    for (const Case& c : {Case{0, 1, true}, Case{1, 1, true}, Case{1, 0, false}}) {
        // The label packs both numbers: 1 is page 0 with answer 1, 11 is page 1 with answer 1, and
        // 10 is page 1 with answer 0.
        SCOPED_TRACE(c.which * 10 + c.answer);
        RecordingListener listener;
        listener.answer = c.answer;
        eRef<eMenu> menu = new eMenu(&listener, false, false);
        menu->showLevelStatistic(c.which);
        // One open event in every case, and no close event after a refusal. Answer 0 leaves the
        // menu inactive, yet the statistics mode and the page in slot 2 are set all the same.
        EXPECT_EQ(listener.calls, std::vector<int>{kOpen});
        EXPECT_EQ(menu->active, c.active);
        EXPECT_TRUE(menu->statisticsMode);
        EXPECT_FALSE(menu->panelMode);
        const eMenuItemGroup* page = c.which ? &menu->statisticsB : &menu->statisticsA;
        EXPECT_EQ(menu->pages[2].root, page);
        EXPECT_EQ(menu->currentEntry, &menu->pages[2]);
        // The page gets the menu's own emitter when it is shown, so its sounds come from the same
        // place as the menu's.
        EXPECT_EQ(page->emitter, menu->getSoundEmitter());
    }
}

TEST_F(Menu, LevelPanelStartsOnTheLastAccessibleLevelAfterTheHub)
{
    struct Case {
        const char* name;
        int hub;
        int levels;
        std::vector<int> accessible; // list entries
        int start;
    };
    // The start counts from the entry after the hub, and the last accessible level in the window
    // wins. With hub 1, entry 4 gives 4 - 2 = 2 and entry 6 gives 4. Its window is 0 to 20, so
    // entry 22 (20) counts and entry 23 (21) does not. With hub 2 the window is 0 to 8: entry 5
    // gives 2, while entry 12 would give 9 and is left out. With nothing found the start is 0.
    const Case cases[] = {
        {"nothing accessible", 1, 8, {}, 0},
        {"hub 1 counts from entry 2", 1, 8, {0, 1, 2, 4}, 2},
        {"a gap keeps the last", 1, 8, {3, 6}, 4},
        {"hub 1 looks at 21 levels", 1, 30, {22, 23}, 20},
        {"another hub looks at 9", 2, 30, {5, 12, 13}, 2},
        {"hub at the end lists none", 7, 8, {7}, 0},
        {"hub past the end lists none", 9, 8, {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level list belongs to the global game object, so it is emptied before a case, to
        // make the indexes below start at 0, and again after it.
        theGame.levels.create(0, 0);
        for (int i = 0; i < c.levels; i++)
            theGame.levels.add(new eLevelDesc("level"));
        for (int i : c.accessible)
            theGame.levels[i]->accessible = true;
        // The hub is global too and is put back at the end of the case. The checks in between are
        // non-fatal, so a failure still reaches that line.
        const int oldHub = theGame.hubLevel;
        theGame.hubLevel = c.hub;

        RecordingListener listener;
        eRef<eMenu> menu = new eMenu(&listener, false, false);
        menu->showPanel(true);
        EXPECT_EQ(listener.calls, std::vector<int>{kOpen});
        EXPECT_TRUE(menu->active);
        EXPECT_TRUE(menu->panelMode);
        EXPECT_TRUE(menu->levelPanel.exitAllowed);
        EXPECT_EQ(menu->pages[2].root, &menu->levelPanel);
        // The getter and the field behind the drawn level must agree from the first moment, before
        // any input has moved the selection.
        EXPECT_EQ(menu->getCurrentLevelIdx(), c.start);
        EXPECT_EQ(menu->shownLevel, c.start);

        theGame.hubLevel = oldHub;
        theGame.levels.create(0, 0);
    }
}

TEST_F(Menu, MenuSerializeOptionIsClaimed)
{
    // The flag is static and outlives the test, so it is cleared before the first check and again
    // at the end; left set, it would affect menus built by later tests.
    eMenu::_RecompileMedia = false;
    eRef<eRefMsg> other = new eRefMsg("parseOption", new eString2("-other"));
    // The handler gets no object because the option concerns the class. It answers -1 for an
    // option it does not know, leaving the flag alone, and 1 for its own.
    EXPECT_EQ(eMenu::_TypeInfo.handler(nullptr, other), -1);
    EXPECT_FALSE(eMenu::_RecompileMedia);
    eRef<eRefMsg> option = new eRefMsg("parseOption", new eString2("-menuserialize"));
    EXPECT_EQ(eMenu::_TypeInfo.handler(nullptr, option), 1);
    EXPECT_TRUE(eMenu::_RecompileMedia);
    eMenu::_RecompileMedia = false;
}

TEST(MenuPage, DefaultEntryIsTheFirstSelectableMarkedDefault)
{
    struct Entry {
        bool enabled, shown, isDefault;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int selection;
    };
    // An entry is selectable when it is both enabled and shown, and the default mark counts for
    // such entries alone. In the hidden case entry 1 is marked but not shown, so the choice falls
    // back to entry 0, the first selectable one. An empty page and a page with nothing selectable
    // both give 0.
    const Case cases[] = {
        {"empty page", {}, 0},
        {"first selectable", {{false, true, false}, {true, true, false}, {true, true, false}}, 1},
        {"marked default wins", {{true, true, false}, {true, true, true}}, 1},
        {"hidden default is skipped", {{true, true, false}, {true, false, true}, {true, true, false}}, 0},
        {"disabled default is skipped", {{true, true, false}, {false, true, true}}, 0},
        {"nothing selectable", {{false, true, true}, {true, false, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized once, before addresses are taken: the page stores pointers to the entries, and a
        // vector that grew later would move them.
        std::vector<eMenuItem> items(c.entries.size());
        eMenuItemGroup page;
        for (size_t i = 0; i < items.size(); i++) {
            items[i].enabled = c.entries[i].enabled;
            items[i].shown = c.entries[i].shown;
            items[i].isDefault = c.entries[i].isDefault;
            page.addItem(&items[i]);
        }
        // No case has five entries or more, so a selection of 5 cannot pass for a result if the
        // call leaves it untouched.
        page.selection = 5;
        page.setDefaultItem();
        EXPECT_EQ(page.selection, c.selection);
    }
}

TEST(MenuPage, SelectedItemIsNullOutsideTheList)
{
    eMenuItem a, b;
    eMenuItemGroup page;
    EXPECT_EQ(page.getSelectedItem(), nullptr);
    page.addItem(&a);
    page.addItem(&b);
    page.setSelectedItemIndex(1);
    EXPECT_EQ(page.getSelectedItem(), &b);
    // With two entries, 2 is the first index past the end. The setter takes it, and -1 as well;
    // the range check shows in the getter, which answers null.
    page.setSelectedItemIndex(2);
    EXPECT_EQ(page.getSelectedItem(), nullptr);
    page.setSelectedItemIndex(-1);
    EXPECT_EQ(page.getSelectedItem(), nullptr);
}

TEST(MenuItem, SetGivesTextIdAndPage)
{
    eMenuItem item;
    // A new entry already has a text, so one that was never given its own still has something to
    // draw.
    EXPECT_EQ(narrow(item.text), "Default menu");
    eMenuItemGroup page;
    item.set(eStringW("Options"), 1440, &page);
    EXPECT_EQ(narrow(item.text), "Options");
    EXPECT_EQ(item.id, 1440);
    EXPECT_EQ(item.page, &page);
}

TEST(UserInterfaceClasses, RegisteredUnderTheirIdsAndParents)
{
    for (const ClassRecord& c : {ClassRecord{"eOrtho2D", 0xaacc, "eGroup"}, ClassRecord{"eUI", 0x3b019e2d, "Gadget"},
                                 ClassRecord{"eMenu", 0xfeeefeee, "eGroup"}})
        expectClassRecord(c);
    // The factory returns a base pointer, hence the cast; the reference then frees the object. The
    // size checked is the one a new overlay has before anyone sets it.
    eRef<eOrtho2D> ortho = static_cast<eOrtho2D*>(eOrtho2D::newObject());
    EXPECT_EQ(ortho->width, 640.0f);
    EXPECT_EQ(ortho->height, 448.0f);
}

namespace {

eRef<Namespace> compileInline(const std::string& text)
{
    // The tokenizer reads the name as the text when it begins with '?'.
    PPTokenizer tokenizer(("?" + text).c_str());
    return emox_parser::Parser::parse(&tokenizer);
}

} // namespace

TEST(UserInterfaceClasses, TheInterfaceActorsScriptDeclaresTheDisplay)
{
    // Shared by both scripts and closing the actor's brace, so the gadget line is the single
    // difference between them.
    const std::string state = "    default state Idle\n    {\n    }\n}\n";
    eRef<Namespace> without = compileInline("actor userInterface\n{\n" + state);
    eRef<Namespace> with = compileInline("actor userInterface\n{\n    gadget eUI ui\n" + state);
    ASSERT_NE(with.operator Namespace*(), nullptr);
    // Compared with the script that lacks the line, not with a fixed number, so gadgets an actor
    // may have by default do not matter.
    EXPECT_EQ(with->getNumGadgets(), without->getNumGadgets() + 1);
}
