// A page's list as the menu draws it: where each line lands (centring, the
// page's offset, spacing before and after, hidden entries, multi-line texts
// and attached nodes), the entries gliding in from the right one after
// another, the line walk of multi-line texts ending on texts the line
// breaker cannot break, and the level panel's pages keeping the menu open.
#include "ui/menuItems.h"

#include "sound/SoundDevice.h"
#include "ui/menu.h"
#include "ui/menuPad.h"
#include "ui/recordStrips.h"
#include "ui/testFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tops of the glyphs drawn, one entry per run of glyphs on one line.
std::vector<float> lineTops(const std::vector<Strip>& strips)
{
    std::vector<float> tops;
    for (const Strip& s : strips)
        if (tops.empty() || tops.back() != s[0].y)
            tops.push_back(s[0].y);
    return tops;
}

// A text of two words that the list breaks into two lines at scale 0.5.
const std::string kTwoLines = std::string(30, 'a') + " " + std::string(30, 'b');

class MenuList : public ::testing::Test {
protected:
    void SetUp() override { moveTimer = 100.0f; } // every entry has arrived
    void TearDown() override { moveTimer = 0.0f; }

    std::vector<Strip> draw() { return recordStrips([&] { page.draw(nullptr, font.font, 0.0f); }); }

    TestFontScope font;
    eMenuItemGroup page;
};

} // namespace

TEST_F(MenuList, LinesAreCentredWithSpacingHiddenEntriesAndMultiLineTexts)
{
    // Page scale 0.5: a line is 30 units high.
    struct Entry {
        const char* text;
        float spacing = 0.0f;
        bool shown = true;
        bool multiLine = false;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        float offset;
        std::vector<float> tops;
    };
    const Case cases[] = {
        {"two lines centred", {{"a"}, {"b"}}, 0.0f, {194, 224}},
        {"the page offset counts at the page's scale", {{"a"}, {"b"}}, 100.0f, {244, 274}},
        {"spacing before the second", {{"a"}, {"b", 20.0f}}, 0.0f, {189, 229}},
        {"spacing after the first", {{"a", -20.0f}, {"b"}}, 0.0f, {189, 229}},
        {"a hidden entry takes no room", {{"a"}, {"h", 0.0f, false}, {"b"}}, 0.0f, {194, 224}},
        // Two lines counted, three advanced: the next entry starts a line
        // lower than the height gave room for.
        {"a multi-line entry", {{kTwoLines.c_str(), 0.0f, true, true}, {"c"}}, 0.0f, {179, 209, 269}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<eMenuItem> items(c.entries.size());
        eMenuItemGroup list;
        for (size_t i = 0; i < items.size(); i++) {
            items[i].text = eStringW(c.entries[i].text);
            items[i].spacing = c.entries[i].spacing;
            items[i].shown = c.entries[i].shown;
            items[i].multiLine = c.entries[i].multiLine;
            list.addItem(&items[i]);
        }
        list.verticalOffset = c.offset;
        list.selection = -1;
        EXPECT_EQ(lineTops(recordStrips([&] { list.draw(nullptr, font.font, 0.0f); })), c.tops);
    }
}

TEST_F(MenuList, EntriesGlideInTwoUnitsApart)
{
    eMenuItem items[3];
    for (eMenuItem& item : items) {
        item.text = eStringW("a");
        item.slidePosition = 650.0f;
        page.addItem(&item);
    }
    page.selection = -1;
    // x at 40 + 640 (1 - sin a), a = 16 degrees a unit since the entry's turn.
    const float a16 = 503.592f, a32 = 340.852f, a64 = 104.772f;
    struct Case {
        float moveTimer;
        float x[3];
    };
    const Case cases[] = {
        {0.0f, {650, 650, 650}},
        {1.0f, {a16, 650, 650}},
        {2.0f, {a32, 650, 650}}, // the second entry's turn starts after 2
        {4.0f, {a64, a32, 650}},
        {9.625f, {40, 40, 40}},  // the third has arrived: 90 degrees
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveTimer);
        moveTimer = c.moveTimer;
        const std::vector<Strip> strips = draw();
        ASSERT_EQ(strips.size(), 3u);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(items[i].slidePosition, c.x[i], 0.001f) << "entry " << i;
            EXPECT_EQ(strips[i][0].x, float(int(items[i].slidePosition))) << "drawn at whole units";
            // An entry still at the right edge is drawn invisible.
            if (c.x[i] == 650)
                EXPECT_EQ(strips[i][0].rgba[3], 0) << "entry " << i;
            else
                EXPECT_GT(strips[i][0].rgba[3], 0) << "entry " << i;
        }
    }
}

TEST_F(MenuList, AnAttachedNodeStandsInForTheTextAndShowsTheSelectedChild)
{
    eRef<eTransform> node(new eTransform);
    eRef<eNode> off(new eNode), on(new eNode);
    node->attachChild(off, -1);
    node->attachChild(on, -1);
    eMenuItem picture, text;
    picture.attachedNode = node;
    picture.attachedHalfHeight = 20; // 56 units high
    text.text = eStringW("a");
    text.slidePosition = 650.0f;
    page.addItem(&picture);
    page.addItem(&text);

    for (int selection : {0, 1}) {
        SCOPED_TRACE(selection);
        page.selection = selection;
        node->getSphBound();
        ASSERT_FALSE(node->isSphBoundDirty());
        moveTimer = 100.0f;
        const std::vector<Strip> strips = draw();
        // H = 56 + 30: the node's line at 181, the text's after it.
        ASSERT_EQ(strips.size(), 1u) << "the node's entry draws no text";
        EXPECT_EQ(strips[0][0].y, 237.0f);
        EXPECT_EQ(node->getLocalSRP().position.x, 320.0f);
        EXPECT_EQ(node->getLocalSRP().position.y, 181.0f);
        EXPECT_EQ(node->getLocalSRP().position.z, 0.0f);
        EXPECT_TRUE(node->isSphBoundDirty());
        EXPECT_EQ((on->flags & NODE_VISIBLE) != 0, selection == 0);
        EXPECT_EQ((off->flags & NODE_VISIBLE) != 0, selection != 0);
    }

    // The text is the first entry that glides in: its turn starts at once.
    text.slidePosition = 650.0f;
    moveTimer = 1.0f;
    draw();
    EXPECT_NEAR(text.slidePosition, 503.592f, 0.001f);
}

// The line breaker takes nothing off a word wider than the line, and
// answers a text of 2,048 characters or more with its message line: the
// walk ends there instead of asking again for ever.
TEST_F(MenuList, TheLineWalkEndsOnTextsTheBreakerCannotBreak)
{
    const std::string wide = std::string(50, 'w') + " b";
    const std::string huge(2100, 'h');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"two words on two lines", kTwoLines, {std::string(30, 'a') + " ", std::string(30, 'b')}},
        {"a word wider than the line keeps the rest on one line", wide, {wide}},
        {"a text too long to break", huge, {"Text size too big to get line"}},
        {"no text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eMenuItem item;
        item.text = eStringW(c.text.c_str());
        item.multiLine = true;
        std::vector<std::string> lines;
        eMenuItemLines walk(font.font, item.text, 0.5f);
        for (eStringW line; walk.next(line);)
            lines.push_back(narrow(line));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(itemLineCount(font.font, item, 0.5f), c.text.empty() ? 1 : int(c.lines.size()));

        eMenuItemGroup list;
        list.addItem(&item);
        list.selection = -1;
        EXPECT_EQ(lineTops(recordStrips([&] { list.draw(nullptr, font.font, 0.0f); })).size(), c.lines.size());
    }
}

// The statistics pages and the level panel leave by the menu buttons only
// while their exit-allowed flag is set; otherwise only their entries lead
// away.
TEST(LevelPanelPages, TheMenuButtonsLeaveOnlyWhenExitIsAllowed)
{
    addCapitalTags();
    eInputManager::_activePad = 0;
    MenuEventLog listener;
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "exit allowed" : "exit not allowed");
        eRef<eMenu> menu = new eMenu(&listener, false, false);
        eMenuItem entry;
        eMenuItemGroup game;
        game.addItem(&entry);
        menu->setItemGroup(1, &game, false, false);
        menu->showLevelStatistic(0);
        menu->statisticsA.exitAllowed = allowed;
        menuFrame(*menu, 0);
        ASSERT_EQ(menu->getCurrentPage(), &menu->statisticsA);
        ASSERT_TRUE(menu->isActive());
        menuFrame(*menu, eInputManager::buttonBit(8)); // Start
        menuFrame(*menu, 0);
        EXPECT_EQ(menu->isActive(), !allowed);
    }
    eInputManager::Pad[0] = PADStatus{};
    eInputManager::_activePad = -1;
    eSoundDevice::removeSmpls();
}
