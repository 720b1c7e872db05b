// The application's menu pages on screen, as the menu node draws them in its
// overlay: the sample disc's English texts in the built-in font, the entries
// glided into place, the selected one in white (a menu without its media has
// no select bar); against the reviewed pictures.
#include "core/theLang.h"
#include "game/LevelList.h"
#include "game/pim2main.h"
#include "gx_util.h"
#include "platform/gcn_starter.h"
#include "questionPoolScope.h"
#include "render/DrawContext.h"
#include "sampleDisc.h"
#include "sound/SoundDevice.h"
#include "ui/UI.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

namespace {

class MenuFrames : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startOnSampleDisc();
        pool = new QuestionPoolScope;
        app = new ePim2Gamelet;
        testing::internal::CaptureStdout();
        app->init();
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        delete pool;
        pool = nullptr;
        theGame.levels.create(0, 0);
        theLang.table.pairs.create(0, 0);
        eSoundDevice::removeSmpls();
    }

    // page open in the menu with its default entry selected, every entry in
    // place, drawn as the application draws an open menu.
    static void expectPage(const char* name, eMenuItemGroup& page, int selection = -1, bool media = false)
    {
        SCOPED_TRACE(name);
        eRef<eOrtho2D> ortho = new eOrtho2D;
        eRef<eMenu> menu = new eMenu(app, false, media);
        ortho->attachChild(menu, -1);
        menu->setItemGroup(1, &page, false, false);
        menu->currentEntry = &menu->pages[1];
        menu->active = true;
        page.setDefaultItem();
        if (selection >= 0)
            page.selection = selection;
        page.selectionChanged(-1, page.selection);
        moveTimer = 100.0f;
        menu->menuTime = 0.0f;
        // The clouds drift with every menu update any test ran before: the
        // pictures were reviewed with them at their start.
        const float savedClouds = cloudsTimer;
        cloudsTimer = 0.0f;

        eRef<eDrawContext> dc(new eDrawContext);
        theFont->upload();
        gleClear3f(0.0f, 0.0f, 0.0f);
        GXSetCullMode(GX_CULL_NONE);
        dc->cullMode = GX_CULL_NONE;
        dc->drawMask = NODE_PASS2;
        ortho->outerDraw(dc);
        gleFlip();
        cloudsTimer = savedClouds;
        page.selectionChanged(page.selection, -1);

        std::vector<u8> rgb;
        u32 width = 0, height = 0;
        ASSERT_TRUE(VIHostCapture(rgb, width, height));
        gxt::expectGolden(name, rgb, width, height, "game");
    }

    static inline ePim2Gamelet* app = nullptr;
    // The menus' questions go back to the pool with the application.
    static inline QuestionPoolScope* pool = nullptr;
};

} // namespace

TEST_F(MenuFrames, EachPageMatchesTheReviewedPicture)
{
    // Level 1 (the front end) and a level of play show different entries.
    app->_loadedLevel = 1;
    app->updateMenuForLevel();
    expectPage("menu_main_level1", app->_mainMenu);
    app->_loadedLevel = 2;
    app->updateMenuForLevel();
    expectPage("menu_main_level2", app->_mainMenu);
    // The options with the cursor on the sound volume: its line in red.
    expectPage("menu_options", app->_configMenu, 2);
    expectPage("menu_abandon", app->_abandonMenu);
    expectPage("menu_back_to_hub", app->_backToHubMenu);
    expectPage("menu_load", app->_loadMenu);
    expectPage("menu_save", app->_saveMenu);
    expectPage("menu_levels", app->_levelMenu);
}

TEST_F(MenuFrames, TheCardCheckAndScreenPositionPagesMatchTheReviewedPictures)
{
    // The new game's card check on the main page: the checking text, then
    // the formatting text, in place of the list.
    eMainMenu& main = app->_mainMenu;
    main.cardCheck = true;
    main.checkMode = true;
    expectPage("menu_card_checking", main);
    main.checkMode = false;
    main.formatStep = 2;
    expectPage("menu_card_formatting", main);
    main.cardCheck = false;
    main.formatStep = 0;
    // The calibration text inside its frame, over the menu's background.
    expectPage("menu_screen_position", app->_screenPosMenu, -1, true);
}

namespace {

// A page showing one message text.
class MessagePage : public eBaseTextMenu {
public:
    eStringW text;
    void draw(eDrawContext* dc, eFont* font, float) override { drawText(dc, font, *text); }
};

} // namespace

TEST_F(MenuFrames, AMessageOfMoreThanTwentyLinesShowsItsFirstTwenty)
{
    // "|" ends a line: 25 lines, of which "Line 1" to "Line 20" show, from
    // y 24 down, 20 apart.
    std::string text;
    for (int i = 1; i <= 25; i++)
        text += (i > 1 ? "|Line " : "Line ") + std::to_string(i);
    MessagePage page;
    page.text = eStringW(text.c_str());
    expectPage("menu_text_twenty_lines", page);
}
