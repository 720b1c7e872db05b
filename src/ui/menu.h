// The menu node: eMenu is the one menu node of a running level (front-end
// menus, pause menu, the hub's level panel, the statistics after a level).
// The game shell, its listener, creates it with every level, installs its
// pages (ui/menuItems.h) and is told when it opens, closes and what was
// chosen. The node reads the pad every update (Start opens and closes,
// up and down move the cursor, A chooses, B backs out) and draws the current
// page's list with the built-in font over the background; its images are
// compiled menu materials (".em" files under "menu/compiled/").
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/StringW.h"
#include "game/cheatCode.h"
#include "render/Material.h"
#include "scene/Group.h"
#include "sound/SndEmiter.h"
#include "ui/UI.h"
#include "ui/fonts.h"
#include "ui/menuItems.h"

class eDrawContext;
class eMenuPlasmaModyfier;
class eSample;

// The one who acts on the menu's events: 0xFFF10000 the menu opens (a
// nonzero answer lets it open), 0xFFF20000 it closes; any other value is an
// item's id or a page's back id.
class eMenuListener {
public:
    enum : int { MENU_ACTIVATED = (int)0xFFF10000, MENU_DEACTIVATED = (int)0xFFF20000 };
    virtual ~eMenuListener() = default;
    virtual int menuCallback(int code) = 0;
};

// One entry of the menu's page table.
struct eMenuContext {
    eMenuItemGroup* root = nullptr;
    eMenuItemGroup* current = nullptr; // a question page while a question is shown
    bool activateOnEnter = false; // the menu opens at once when the entry becomes current
    bool savedActive = false;     // the menu's active flag while the entry is not current
    eMenuItemGroup* savedPage = nullptr; // the page under the question; null without one
};

class eMenu : public eGroup, public eCheatCode::SoundServer {
    E_TYPE(eMenu)
    E_HANDLER()
public:
    // Built-in item ids.
    enum : int {
        ID_ACCEPT = 0xAABB,        // 43707
        ID_NEXT_LEVEL = 0xAAB1,    // 43697, statistics page A
        ID_NEXT_LEVEL_B = 0xAAB9,  // 43705, statistics page B
        ID_REPLAY = 774,
        ID_BACK_TO_HUB = 0xAAB3,   // 43699
    };
    static constexpr int PAGE_SLOTS = 4;
    // The menu's materials by index; FONT_MATERIAL sets the font's instead.
    enum eMenuMaterials : int {
        SELECT_BAR = 0,
        SEPARATION_BAR = 1,
        SEPARATION_BAR_V = 2,
        GRADIENT = 3,
        BACKGROUND = 4,
        PLASMA = 5,
        CLOUD_1 = 6,
        CLOUD_2 = 7,
        FONT_MATERIAL = 8,
    };

    // Set by "-menuserialize": rebuild the compiled menu images.
    static bool _RecompileMedia;

    // Logical buttons the menu reads.
    enum : int { BUTTON_ACCEPT = 0, BUTTON_BACK = 2, BUTTON_START = 8, BUTTON_START2 = 9, BUTTON_UP = 10,
                 BUTTON_DOWN = 13 };
    enum : int { SAMPLE_MOVE = 0, SAMPLE_ENTER = 1, SAMPLE_APPEAR = 2, SAMPLE_CHEAT = 3 };
    // Pictures the hub's panel loads: 21 when the hub is level 1, else 9.
    static constexpr int HUB1_PICTURES = 21, HUB_PICTURES = 9;

    int stickLatch = 0;    // 0 released, 1 moved up, -1 moved down: one step per push
    int acceptLatch = 0;   // set after a handled accept, until accept is released
    int backLatch = 0;     // set after a handled back step, until back is released
    bool active = false;
    bool menuButtonHeld = false; // the menu buttons were down last update
    float menuTime = 0.0f;
    eMenuListener* listener = nullptr;
    eRef<eFont> font;
    eMenuContext pages[PAGE_SLOTS];
    eMenuContext* currentEntry = nullptr;
    eRef<eSndEmiterAmb> soundEmitter; // a child node that plays the menu sounds
    // On an 8 x 8 black texture, for the screen bars; drawn with a black
    // vertex colour. Held here, never by a counted reference.
    eMaterial blackMaterial;
    // SELECT_BAR to CLOUD_2; empty without media.
    eArray<eRef<eMaterial>> menuMaterials;
    // One per level of the hub's panel, from the first level after the hub.
    eArray<eRef<eMaterial>> levelPictures;
    eRef<eMaterial> tileMaterial, lockMaterial; // the panel's tile; drawn over closed levels
    eRef<eUI> ui;                     // the head-up display, set by initialize
    // Animates menu material PLASMA; its bitmap owns it.
    eMenuPlasmaModyfier* plasma = nullptr;
    eLevelPanelItemGroup levelPanel;  // with the accept item when the hub media are loaded
    eLevelPanelItemGroup statisticsA; // next_level, replay, back_to_hub
    eLevelPanelItemGroup statisticsB; // the second next_level, replay
    eMenuItem acceptItem, nextLevelItem, replayItem, backToHubItem, nextLevelItemB;
    bool panelMode = false, statisticsMode = false;
    int selectedLevel = 0, shownLevel = 0;
    float panelTimer = 0.0f;
    bool hubMedia = false;
    // move "mnu_move.wav", enter "mnu_entr.wav", appear "mnu_app.wav",
    // cheat "mnu_cheat.wav"; null without media.
    eSample* samples[4] = {};
    // While set, held menu buttons are ignored; cleared once they are up.
    // Set by whoever ends with Start still held (the attract movie).
    bool menuButtonLatch = false;

    // Without listener, with media: the record's factory.
    eMenu();
    // The middle flag is not used. The built-in items read the language
    // tags "accept", "next_level", "replay" and "back_to_hub". With media:
    // the samples, the menu materials and, in a level whose settings say
    // "isHub" = "true", the hub's level pictures, tile and lock.
    eMenu(eMenuListener* listener, bool unused, bool loadMedia);
    ~eMenu() override;

    void initialize(eUI* userInterface) { ui = userInterface; }
    // On a change tells the listener 0xFFF10000 (true) or 0xFFF20000 (false).
    void setActive(bool on);
    bool isActive() const { return active; }
    // Entry slot (0 to 3) starts on page, with its two flags.
    void setItemGroup(int slot, eMenuItemGroup* page, bool activateOnEnter, bool savedActive);
    // Opens the hub's level panel; exitAllowed lets the menu buttons leave it.
    void showPanel(bool exitAllowed);
    // Opens statistics page B when which is not 0, page A otherwise.
    void showLevelStatistic(int which);
    // The panel's selection, counted from the first level after the hub.
    int getCurrentLevelIdx() const { return selectedLevel; }
    eSndEmiter* getSoundEmitter() const;
    // The page shown and navigated now (a question while one is up); null
    // before the first update or without pages.
    eMenuItemGroup* getCurrentPage() const { return currentEntry ? currentEntry->current : nullptr; }
    // Plays one of the four samples on the emitter (nothing without media).
    void playSample(int which);
    // Menu material which (0 to 7) on dc, or the font's for FONT_MATERIAL.
    // A material the menu does not have binds nothing.
    void setMenuMaterial(eDrawContext* dc, eMenuMaterials which);
    // Menu material which; null when not loaded.
    eMaterial* getMenuMaterial(int which) const;

    // The uploaded material of a menu image ("projekt/selectBar.tga"): read
    // from "menu/compiled/<name>.em"; with _RecompileMedia first rebuilt from
    // "menu/<path>" and saved there. A file whose root is not a material is
    // fatal.
    static eRef<eMaterial> createMenuMaterial(const eString& path);

    // Reads the pad and runs the current page, once per scene step dt.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    // The background, the current page and the panel or statistics while
    // the menu is open.
    void innerDraw(eDrawContext* dc) override;
    // Never culled.
    unsigned vfCull(eDrawContext* dc) override;

    // What innerDraw draws around the current page.
    void drawBackground(eDrawContext* dc);
    void drawLevelPanel(eDrawContext* dc);
    void drawStatistic(eDrawContext* dc);
    // The pause menu's row of the level's counts.
    void drawCurrentLevelStatistic(eDrawContext* dc);

private:
    // The first entry of the table whose root page is active (entry 2 in
    // place of 1 while the panel or the statistics are up).
    eMenuContext* chooseEntry();
    // The page under an attached question becomes current again.
    void discardQuestion(eMenuContext& entry);
    void close(eMenuContext& entry);
    // To the nearest selectable item up (-1) or down (1), wrapping round.
    void moveCursor(eMenuItemGroup* page, int step);
    // Leaves the current page for its parent, reporting reportId when
    // reporting, else the page's back id; closing is set when there is no
    // parent to go to.
    void stepBack(eMenuContext& entry, bool reporting, int reportId, bool& closing);
    // The levels the hub's panel lists.
    int panelLevelCount() const;
    // Menu materials, the black material, the plasma; in a hub the panel's
    // pictures.
    void loadMaterials();
    void loadHubMedia();
    // The plasma texture's material as menu material PLASMA, with its
    // evaluator in plasma.
    void createPlasma();

    // Plays the cheat sample on the emitter (nothing without media).
    void playCheatSound() override;
    // Keeps the menu's own draw pass (2) whatever its children's.
    void notifyChildDrawPassChanged() override;
};

// The file name of a menu image path: every backslash, '/' and '.' becomes '_'
// ("projekt/selectBar.tga" gives "projekt_selectBar_tga").
eString convertPathToName(const eString& path);

// The menu of the running level; null when none.
extern eMenu* theMenu;
// Time since the current page appeared (drives the items' slide-in) and the
// last update's step, both in scene units.
extern float moveTimer, moveDelta;
// Reset when the menu closes or its buttons are pressed; the background's
// fade reads it.
extern float isBackGroundAlredyDrawn;
// The background's clock: grows with every menu update.
extern float cloudsTimer;
extern unsigned eMenu_ClassID;
