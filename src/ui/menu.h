// The menu node and its pages and items: eMenu is the one menu node of a
// running level (front-end menus, pause menu, the hub's level panel, the
// statistics after a level). The game shell, its listener, creates it with
// every level, installs its pages and is told when it opens, closes and what
// was chosen. For now the node keeps its pages, its entries and its state;
// drawing, the pad and navigation come later, so the node draws nothing.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/StringW.h"
#include "game/cheatCode.h"
#include "scene/Group.h"
#include "sound/SndEmiter.h"
#include "ui/UI.h"

class eMenuItemGroup;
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

// One entry of a page.
class eMenuItem {
public:
    eStringW text = eStringW("Default menu");
    float scale = 1.0f;
    int id = 0;                      // reported to the listener when chosen; 0 reports nothing
    eMenuItemGroup* page = nullptr;  // entered when chosen
    bool enabled = true;             // the cursor may stop on it
    bool shown = true;               // laid out and drawn
    ePoint3 color = ePoint3(0.89f, 0.89f, 0.89f); // text colour off the cursor
    float spacing = 0.0f;            // extra space x scale: before when positive, after when negative
    bool isDefault = false;          // preferred by setDefaultItem

    eMenuItem() = default;

    void set(const eStringW& t, int i, eMenuItemGroup* p)
    {
        text = t;
        id = i;
        page = p;
    }
    bool isSelectable() const { return enabled && shown; }
};

// A page: its items in order (not owned) with a cursor.
class eMenuItemGroup {
public:
    float scale = 0.5f;
    int selection = 0;
    eArray<eMenuItem*> items;
    eMenuItemGroup* parent = nullptr; // where back returns to; null on a root page
    int backId = 0;                   // reported when left by back without a reporting item
    float verticalOffset = 0.0f;      // added, times the page scale, to the list's top
    eRef<eSndEmiter> emitter;         // the menu's sound emitter, handed over by the menu

    eMenuItemGroup() = default;
    eMenuItemGroup(const eMenuItemGroup&) = delete;
    eMenuItemGroup& operator=(const eMenuItemGroup&) = delete;
    virtual ~eMenuItemGroup();

    void addItem(eMenuItem* item) { items.add(item); }
    void setSelectedItemIndex(int i) { selection = i; }
    // Null when the selection is outside the list.
    eMenuItem* getSelectedItem() const;

    // The first selectable item marked default, else the first selectable
    // item, else 0.
    virtual void setDefaultItem();
    // A page steps aside in the menu's table by answering false.
    virtual bool isActive() { return true; }
    // An item inside the list (a counter, a switch) rather than a page.
    virtual bool isInteractive() { return false; }
};

// The hub's level panel and the statistics pages.
class eLevelPanelItemGroup : public eMenuItemGroup {
public:
    bool exitAllowed = false;
};

// One entry of the menu's page table.
struct eMenuContext {
    eMenuItemGroup* root = nullptr;
    eMenuItemGroup* current = nullptr;
    bool activateOnEnter = false; // the menu opens at once when the entry becomes current
    bool savedActive = false;     // the menu's active flag while the entry is not current
    eMenuItemGroup* savedPage = nullptr;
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

    // Set by "-menuserialize": rebuild the compiled menu images.
    static bool _RecompileMedia;

    bool active = false;
    float menuTime = 0.0f;
    eMenuListener* listener = nullptr;
    eMenuContext pages[PAGE_SLOTS];
    eMenuContext* currentEntry = nullptr;
    eRef<eSndEmiterAmb> soundEmitter; // a child node that plays the menu sounds
    eRef<eUI> ui;                     // the head-up display, set by initialize
    eLevelPanelItemGroup levelPanel;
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

    // Without listener, with media: the record's factory.
    eMenu();
    // The middle flag is not used. The built-in items read the language
    // tags "accept", "next_level", "replay" and "back_to_hub".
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

    // Plays the cheat sample on the emitter (nothing without media).
    void playCheatSound() override;
    // Keeps the menu's own draw pass (2) whatever its children's.
    void notifyChildDrawPassChanged() override;
};

// The menu of the running level; null when none.
extern eMenu* theMenu;
extern unsigned eMenu_ClassID;
