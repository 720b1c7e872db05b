// What the menu draws around its pages, read back from the rectangles and
// glyphs it sends. The hub's level panel: the five-picture strip around the
// selection, the black places where no picture is, the lock over a closed
// level, the question marks in place of its counts, the glide of the strip
// while the selection moves, the stick's repeat, a level list shorter than
// the pictures loaded. The cloud background's fade and drift, the pause
// menu's count row, the statistics page, how the panel and the statistics
// pages open, and the select bar's pulse under a page's chosen entry.
#include "ui/menu.h"

#include "core/SRP.h"
#include "game/LevelList.h"
#include "menuPad.h"
#include "platform/demo_mw.h"
#include "platform/pad_gcn.h"
#include "recordStrips.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "sound/SoundDevice.h"
#include "testFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// One textured rectangle or glyph as the immediate layer sent it: its first
// corner, its size, the colour of its first vertex and its first texture
// coordinate. The call log prints six significant digits.
struct Quad {
    float x = 0, y = 0, w = 0, h = 0;
    int r = 0, g = 0, b = 0, a = 0;
    float s = 0, t = 0, s1 = 0;
    // A whole-texture rectangle rather than a font glyph.
    bool isRect() const { return s == 0.0f && t == 0.0f && s1 == 1.0f; }
};

// The four-vertex strips a draw sends, as quads.
std::vector<Quad> record(const std::function<void()>& draw)
{
    std::vector<Quad> quads;
    for (const Strip& strip : recordStrips(draw)) {
        if (strip.size() != 4)
            continue;
        Quad q;
        q.x = strip[0].x;
        q.y = strip[0].y;
        q.w = strip[1].x - strip[0].x;
        q.h = strip[2].y - strip[0].y;
        q.r = strip[0].rgba[0];
        q.g = strip[0].rgba[1];
        q.b = strip[0].rgba[2];
        q.a = strip[0].rgba[3];
        q.s = strip[0].s;
        q.t = strip[0].t;
        q.s1 = strip[1].s;
        quads.push_back(q);
    }
    return quads;
}

// The rectangles drawn in the picture column (x 400, 220 x 160).
std::vector<Quad> pictureColumn(const std::vector<Quad>& quads)
{
    std::vector<Quad> out;
    for (const Quad& q : quads)
        if (q.isRect() && q.x == 400.0f && std::fabs(q.w - 220.0f) < 0.01f && std::fabs(q.h - 160.0f) < 0.01f)
            out.push_back(q);
    return out;
}

class RecordingListener : public eMenuListener {
public:
    int menuCallback(int) override { return 1; }
};

class LevelPanel : public testing::Test {
protected:
    void SetUp() override
    {
        addCapitalTags();
        DEMOInitCW(nullptr);
        drawInit();
        dc = new eDrawContext;
        savedHub = theGame.hubLevel;
        theGame.hubLevel = 1;
        eInputManager::_activePad = 0;
        eInputManager::_IsUnplugged = false;
        eInputManager::Pad[0] = PADStatus{};
    }
    void TearDown() override
    {
        menu = nullptr;
        theGame.levels.create(0, 0);
        theGame.hubLevel = savedHub;
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::_activePad = -1;
        eSoundDevice::removeSmpls();
    }

    // levels list entries (the hub is entry 1), the given ones accessible,
    // and a menu with pictures for the panel's first levels.
    void build(int levels, int pictures, std::vector<int> accessible = {})
    {
        theGame.levels.create(0, 0);
        for (int i = 0; i < levels; i++) {
            eLevelDesc* level = new eLevelDesc("level");
            level->longName = eStringW("Level");
            for (int k = 0; k < E_MAX_ITEMS_TO_COLLECT; k++) {
                level->maxItems[k] = 10 + k;
                level->collectedItems[k] = k;
            }
            theGame.levels.add(level);
        }
        for (int i : accessible)
            theGame.levels[i]->accessible = true;
        menu = new eMenu(&listener, false, false);
        for (int i = 0; i < pictures; i++)
            menu->levelPictures.add(eRef<eMaterial>(new eMaterial(static_cast<eBitmap*>(
                new eCheckerboard(8, 8, 4, 4, eBitmap::RGBA8, 0xFF00FF00u | unsigned(i), 0xFF000000u)))));
        menu->lockMaterial = new eMaterial(static_cast<eBitmap*>(
            new eCheckerboard(8, 8, 4, 4, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF0000FFu)));
    }

    // The same with every level open.
    void buildOpen(int levels, int pictures)
    {
        std::vector<int> open;
        for (int i = 0; i < levels; i++)
            open.push_back(i);
        build(levels, pictures, open);
    }
    std::vector<Quad> drawPanel()
    {
        return record([&] { menu->drawLevelPanel(dc); });
    }

    // The first glyph's texture coordinate of a one-letter text.
    static Quad glyph(const char* letter)
    {
        const std::vector<Quad> quads =
            record([&] { theFont->drawStringA(eString(letter), 0, 0, 1.0f, 1, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f); });
        return quads.empty() ? Quad{} : quads[0];
    }

    // The glyphs of the text line at height y, left to right.
    static std::vector<Quad> textLine(const std::vector<Quad>& quads, float y)
    {
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (!q.isRect() && q.y == y)
                out.push_back(q);
        return out;
    }

    TestFontScope fontScope;
    eRef<eDrawContext> dc;
    RecordingListener listener;
    eRef<eMenu> menu;
    int savedHub = 1;
};

// alpha bytes as the colour calls store them
int alphaByte(float a)
{
    return int(255.0f * a) & 0xFF;
}

} // namespace

TEST_F(LevelPanel, TheStripShowsFivePlacesAroundTheSelection)
{
    struct Place {
        float y;
        bool picture; // else a black place
        float alpha;
    };
    struct Case {
        const char* name;
        int selected;
        std::vector<Place> places;
    };
    // 12 levels after the hub, all with pictures and open.
    const Case cases[] = {
        {"first level: nothing above",
         0,
         {{-176, false, 1}, {-16, false, 1}, {144, true, 1}, {304, true, 0.7f}, {464, true, 0.4f}}},
        {"second level: one above",
         1,
         {{-176, false, 1}, {-16, true, 0.7f}, {144, true, 1}, {304, true, 0.7f}, {464, true, 0.4f}}},
        // At rest the place two above stays black: only a moving strip shows it.
        {"middle at rest",
         5,
         {{-176, false, 1}, {-16, true, 0.7f}, {144, true, 1}, {304, true, 0.7f}, {464, true, 0.4f}}},
        {"last level: nothing below",
         11,
         {{-176, false, 1}, {-16, true, 0.7f}, {144, true, 1}, {304, false, 1}, {464, false, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildOpen(14, 21);
        menu->selectedLevel = menu->shownLevel = c.selected;
        const std::vector<Quad> column = pictureColumn(drawPanel());
        ASSERT_EQ(column.size(), c.places.size());
        for (size_t i = 0; i < column.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(column[i].y, c.places[i].y);
            const bool black = column[i].r == 0 && column[i].g == 0 && column[i].b == 0;
            EXPECT_EQ(black, !c.places[i].picture);
            EXPECT_EQ(column[i].a, alphaByte(c.places[i].alpha));
        }
    }
}

TEST_F(LevelPanel, AClosedLevelShowsTheLockAndQuestionMarks)
{
    const Quad question = glyph("?");
    const Quad one = glyph("1");
    ASSERT_NE(question.s, one.s);
    struct Case {
        const char* name;
        bool open;
        int rectsAtCentre;  // the picture, and the lock over it
        std::vector<size_t> glyphs; // per count line, spaces drawing nothing
        bool questionMarks;
    };
    const Case cases[] = {
        {"open", true, 1, {4, 4, 4}, false}, // "0 / 10", "1 / 11", "2 / 12"
        {"closed", false, 2, {7, 5, 5}, true}, // "??? / ???", "?? / ??" twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel's level 2 is list entry 4.
        build(8, 9, c.open ? std::vector<int>{4} : std::vector<int>{});
        menu->selectedLevel = menu->shownLevel = 2;
        const std::vector<Quad> quads = drawPanel();
        int atCentre = 0;
        for (const Quad& q : pictureColumn(quads))
            atCentre += q.y == 144.0f;
        EXPECT_EQ(atCentre, c.rectsAtCentre);
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(k);
            const std::vector<Quad> line = textLine(quads, 193.0f + 40.0f * float(k));
            ASSERT_EQ(line.size(), c.glyphs[k]);
            EXPECT_EQ(line[0].x, 80.0f);
            EXPECT_EQ(line[0].s == question.s && line[0].t == question.t, c.questionMarks);
        }
    }
}

TEST_F(LevelPanel, TheStripGlidesTowardsANewSelectionAndSettlesAfter9Units)
{
    struct Case {
        const char* name;
        int shown, selected;
        float timer;
        int shownAfter;
    };
    const Case cases[] = {
        {"down, halfway", 3, 4, 5.0f, 3},
        {"up, halfway", 4, 3, 5.0f, 4},
        {"down, settled", 3, 4, 9.5f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildOpen(14, 21);
        menu->shownLevel = c.shown;
        menu->selectedLevel = c.selected;
        menu->panelTimer = c.timer;
        float o = 160.0f * std::sin(9.0f * c.timer * 0.017453292f);
        if (c.selected < c.shown)
            o = -o;
        const std::vector<Quad> column = pictureColumn(drawPanel());
        ASSERT_EQ(column.size(), 5u);
        // Around the level shown, shifted by o; the places two away are
        // shown while the strip moves.
        EXPECT_NEAR(column[0].y, -176.0f - o, 0.01f);
        EXPECT_NE(column[0].r + column[0].g + column[0].b, 0);
        EXPECT_NEAR(column[2].y, 144.0f - o, 0.01f);
        EXPECT_EQ(column[2].a, alphaByte(1.0f - 0.3f * std::fabs(o) / 160.0f));
        EXPECT_EQ(column[3].a, alphaByte(o > 0.0f ? 0.7f + 0.3f * o / 160.0f : 0.7f));
        EXPECT_EQ(column[1].a, alphaByte(o < 0.0f ? 0.7f - 0.3f * o / 160.0f : 0.7f));
        EXPECT_EQ(menu->shownLevel, c.shownAfter);
    }
}

// The pictures are loaded for 21 levels after a hub at index 1, whatever the
// list holds: the selection and the strip stop at the list's end.
TEST_F(LevelPanel, AShortLevelListBoundsTheSelectionAndTheStrip)
{
    build(5, 21, {2, 3, 4}); // three levels after the hub
    menu->showPanel(true);
    EXPECT_EQ(menu->getCurrentLevelIdx(), 2);
    // Held down for long, then up: one step each time the timer passes 10.
    eInputManager::Pad[0].button = eInputManager::buttonBit(13);
    std::vector<int> moves;
    menu->selectedLevel = menu->shownLevel = 0;
    menu->panelTimer = 0.0f;
    for (int frame = 0; frame < 60; frame++) {
        const int before = menu->selectedLevel;
        eSRP world;
        menu->update(nullptr, 1.0f, 0.0f, &world, false);
        if (menu->selectedLevel != before)
            moves.push_back(frame);
    }
    EXPECT_EQ(menu->selectedLevel, 2);
    EXPECT_EQ(moves, (std::vector<int>{11, 22}));
    menu->shownLevel = menu->selectedLevel;
    const std::vector<Quad> column = pictureColumn(drawPanel());
    ASSERT_EQ(column.size(), 5u);
    for (int i : {3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(column[i].r + column[i].g + column[i].b, 0);
        EXPECT_EQ(column[i].a, 255);
    }
}

namespace {

// A menu with every menu material but the plasma, for the background and
// the count rows, and a head-up display whose item icons are plain
// materials.
class MenuScreen : public LevelPanel {
protected:
    void SetUp() override
    {
        LevelPanel::SetUp();
        build(6, 0);
        for (int i = 0; i < 8; i++)
            menu->menuMaterials.add(i == 5 ? eRef<eMaterial>()
                                           : eRef<eMaterial>(new eMaterial(static_cast<eBitmap*>(new eCheckerboard(
                                                 8, 8, 4, 4, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF808080u)))));
        ui = new eUI;
        for (int i = 0; i < eUI::ITEM_COUNT; i++) {
            eRef<eUIItem> item = new eUIItem;
            item->materials[0] = new eMaterial(static_cast<eBitmap*>(nullptr));
            ui->items.add(item);
        }
        menu->initialize(ui);
        savedTracking = theGame.trackingDisabled;
        theGame.trackingDisabled = true;
        theGame.currentLevel = 3;
        theGame.numItems[0] = 4;
        savedTimer = moveTimer;
        savedClouds = cloudsTimer;
    }
    void TearDown() override
    {
        theGame.trackingDisabled = savedTracking;
        theGame.currentLevel = -1;
        theGame.numItems[0] = 0;
        moveTimer = savedTimer;
        cloudsTimer = savedClouds;
        isBackGroundAlredyDrawn = 0.0f;
        LevelPanel::TearDown();
    }

    // Rectangles of the given size.
    static std::vector<Quad> rects(const std::vector<Quad>& quads, float w, float h)
    {
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (q.isRect() && std::fabs(q.w - w) < 0.01f && std::fabs(q.h - h) < 0.01f)
                out.push_back(q);
        return out;
    }
    // Three icons from (x, y), each dx, dy after the one before.
    static void expectIcons(const std::vector<Quad>& icons, float x, float dx, float y, float dy)
    {
        ASSERT_EQ(icons.size(), 3u);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(icons[k].x, x + dx * float(k));
            EXPECT_EQ(icons[k].y, y + dy * float(k));
        }
    }

    eRef<eUI> ui;
    bool savedTracking = false;
    float savedTimer = 0.0f, savedClouds = 0.0f;
};

// A page that may refuse the count row.
class CountedPage : public eMenuItemGroup {
public:
    bool stats = true;
    bool isDrawLevelStatsEnabled() override { return stats; }
};

} // namespace

TEST_F(MenuScreen, TheBackgroundFadesInOver9UnitsOnceAnOpening)
{
    struct Case {
        const char* name;
        float moveTimer;
        float alreadyDrawn;
        int pictureAlpha, barAlpha;
        float drawnAfter;
    };
    const Case cases[] = {
        {"just opened", 0.0f, 0.0f, 0, 127, 0.0f},
        {"halfway", 4.5f, 0.0f, 180, 217, 0.0f},
        {"faded in", 9.0f, 0.0f, 255, 255, 1.0f},
        // A page change restarts the page's clock but not the fade.
        {"new page after the fade", 0.0f, 1.0f, 255, 255, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveTimer = c.moveTimer;
        isBackGroundAlredyDrawn = c.alreadyDrawn;
        const std::vector<Quad> quads = record([&] { menu->drawBackground(dc); });
        const std::vector<Quad> picture = rects(quads, 708.0f, 354.0f);
        ASSERT_EQ(picture.size(), 1u);
        EXPECT_EQ(picture[0].x, -34.0f);
        EXPECT_EQ(picture[0].y, 60.0f);
        EXPECT_EQ(picture[0].a, c.pictureAlpha);
        const std::vector<Quad> bars = rects(quads, 640.0f, 64.0f);
        ASSERT_EQ(bars.size(), 2u);
        for (const Quad& bar : bars) {
            EXPECT_EQ(bar.r + bar.g + bar.b, 0);
            EXPECT_EQ(bar.a, c.barAlpha);
        }
        EXPECT_EQ(isBackGroundAlredyDrawn, c.drawnAfter);
        // The tile is the panel's only.
        EXPECT_TRUE(rects(quads, 177.0f, 88.5f).empty());
    }
}

TEST_F(MenuScreen, CloudsDriftWithTheCloudClockAndDarkenTowardsTheLeft)
{
    isBackGroundAlredyDrawn = 1.0f;
    cloudsTimer = 1000.0f;
    const std::vector<Quad> quads = record([&] { menu->drawBackground(dc); });
    // The fourth layer (alpha 0.8): its first two clouds worked out by hand.
    std::vector<Quad> layer4;
    for (const Quad& q : quads)
        if (q.isRect() && q.a == 204)
            layer4.push_back(q);
    ASSERT_EQ(layer4.size(), 4u);
    struct Cloud {
        float x, y, w, h;
        int grey;
    };
    const Cloud expected[2] = {
        {259.0f, 90.0f, -256.0f, 64.0f, 116},            // 0.9 x 259 / 512
        {530.68f, 138.0f, -351.39f, 87.85f, 237},        // full brightness 0.9 x 1.0363
    };
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(layer4[i].x, expected[i].x, 0.05f);
        EXPECT_NEAR(layer4[i].y, expected[i].y, 0.05f);
        EXPECT_NEAR(layer4[i].w, expected[i].w, 0.05f);
        EXPECT_NEAR(layer4[i].h, expected[i].h, 0.05f);
        EXPECT_EQ(layer4[i].r, expected[i].grey);
    }
    // 21 clouds in all: 6 + 6 + 5 + 4.
    EXPECT_EQ(rects(quads, 708.0f, 354.0f).size(), 1u);
    int clouds = 0;
    for (const Quad& q : quads)
        clouds += q.isRect() && q.w < 0.0f;
    EXPECT_EQ(clouds, 21);
}

// The bar's alpha is fa (0.4 + 0.2 (1 + sin g)), g = 5 degrees a unit of
// the menu clock: at its peak after 18 units, back to the middle after 36,
// at its trough after 54; after 1,000 units g is 5,000 degrees (320).
TEST_F(MenuScreen, TheSelectBarPulsesFiveDegreesAUnit)
{
    eMenuItem item;
    item.text = eStringW("a");
    eMenuItemGroup page;
    page.addItem(&item);
    const struct {
        float moveTimer;
        int alpha;
    } cases[] = {{18.0f, 203}, {36.0f, 152}, {54.0f, 101}, {1000.0f, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moveTimer);
        moveTimer = c.moveTimer;
        const std::vector<Quad> bars = rects(record([&] { page.draw(dc, theFont, 0.0f); }), 600.0f, 27.5f);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].x, 24.0f);
        EXPECT_EQ(bars[0].a, c.alpha);
    }
}

TEST_F(MenuScreen, ThePauseMenusCountRowNeedsARootPageOfFiveFrom2Units)
{
    struct Case {
        const char* name;
        int items;
        float moveTimer;
        bool subPage, refuses, noMedals, firstHidden;
        bool drawn;
        float firstIconX;
    };
    const Case cases[] = {
        {"root page of five at 2 units", 5, 2.0f, false, false, false, false, true, 100.0f},
        {"before 2 units", 5, 1.9f, false, false, false, false, false, 0.0f},
        {"four items", 4, 3.0f, false, false, false, false, false, 0.0f},
        {"sub-page", 6, 3.0f, true, false, false, false, false, 0.0f},
        {"page refuses", 6, 3.0f, false, true, false, false, false, 0.0f},
        {"no medals in the game", 6, 3.0f, false, false, true, false, false, 0.0f},
        {"row follows the first shown item", 6, 3.0f, false, false, false, true, true, 140.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<eMenuItem> items(c.items);
        CountedPage page, parent;
        for (int i = 0; i < c.items; i++) {
            items[i].slidePosition = 100.0f + 40.0f * float(i);
            page.addItem(&items[i]);
        }
        items[0].shown = !c.firstHidden;
        page.parent = c.subPage ? &parent : nullptr;
        page.stats = !c.refuses;
        theGame.numItems[0] = c.noMedals ? 0 : 4;
        menu->setItemGroup(1, &page, false, false);
        menu->currentEntry = &menu->pages[1];
        moveTimer = c.moveTimer;
        const std::vector<Quad> quads = record([&] { menu->drawCurrentLevelStatistic(dc); });
        if (!c.drawn) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        expectIcons(rects(quads, 32.0f, 32.0f), c.firstIconX, 180.0f, 330.0f, 0.0f);
        // "0/10", "1/11", "2/12" under them.
        EXPECT_EQ(textLine(quads, 338.0f).size(), 12u);
        menu->currentEntry = nullptr;
    }
    menu->currentEntry = nullptr;
}

TEST_F(MenuScreen, TheStatisticsPageShowsThePlayedLevelsCounts)
{
    struct Case {
        const char* name;
        int played;
        bool drawn;
    };
    for (const Case& c : {Case{"a level is played", 3, true}, Case{"no level runs", -1, false}}) {
        SCOPED_TRACE(c.name);
        theGame.currentLevel = c.played;
        theGame.levels[3]->collectedItems[1] = 7;
        const std::vector<Quad> quads = record([&] { menu->drawStatistic(dc); });
        if (!c.drawn) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        expectIcons(rects(quads, 28.0f, 28.0f), 40.0f, 0.0f, 116.0f, 40.0f);
        // "0 / 10", "7 / 11", "2 / 12"
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(textLine(quads, 123.0f + 40.0f * float(k)).size(), 4u);
        EXPECT_EQ(rects(quads, 640.0f, 2.0f).size(), 1u);
    }
}

TEST_F(LevelPanel, ThePanelAndTheStatisticsOpenWithTheirItemsSlidingInAndAcceptLatched)
{
    struct Case {
        const char* name;
        int which; // -1 the panel, else the statistics page
        bool panel, statistics, timersReset;
    };
    const Case cases[] = {
        {"panel", -1, true, false, true},
        {"statistics A", 0, false, true, false},
        {"statistics B", 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(5, 9, {2});
        menu->acceptLatch = 0;
        moveTimer = 7.0f;
        moveDelta = 1.0f;
        eLevelPanelItemGroup& page =
            c.which < 0 ? menu->levelPanel : c.which ? menu->statisticsB : menu->statisticsA;
        eMenuItem extra;
        if (c.which < 0)
            page.addItem(&extra); // the panel has its accept entry only with the hub's media
        for (eMenuItem* item : page.items)
            item->slidePosition = 40.0f;
        if (c.which < 0)
            menu->showPanel(false);
        else
            menu->showLevelStatistic(c.which);
        EXPECT_TRUE(menu->active);
        EXPECT_EQ(menu->panelMode, c.panel);
        EXPECT_EQ(menu->statisticsMode, c.statistics);
        EXPECT_EQ(menu->acceptLatch, 1);
        EXPECT_EQ(menu->getCurrentPage(), &page);
        EXPECT_FALSE(menu->pages[2].activateOnEnter);
        EXPECT_TRUE(menu->pages[2].savedActive);
        EXPECT_EQ(moveTimer, c.timersReset ? 0.0f : 7.0f);
        EXPECT_EQ(moveDelta, c.timersReset ? 0.0f : 1.0f);
        for (eMenuItem* item : page.items)
            EXPECT_EQ(item->slidePosition, 650.0f);
        EXPECT_FALSE(page.exitEnabled());
        page.items.create(0, 0);
        menu = nullptr;
    }
    moveTimer = moveDelta = 0.0f;
}
