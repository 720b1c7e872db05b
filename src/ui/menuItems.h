// The menu's pages and their entries: eMenuItem is one line of a page,
// eMenuItemGroup a page (its items, cursor and the operations the menu node
// drives it through), eLevelPanelItemGroup the hub's level panel and the
// statistics pages.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/StringW.h"
#include "scene/Transform.h"
#include "sound/SndEmiter.h"

class eDrawContext;
class eFont;
class eMenuItemGroup;
class eMenuListener;

// An answer word of a question page: bits 0-7 a logical button (0xFF none),
// bits 8-17 the answer kinds (0x100 yes, 0x200 no, ...), bit 20 the button
// was held when the question appeared.
using eQuestionAnswer = unsigned int;

// One entry of a page.
class eMenuItem {
public:
    eStringW text = eStringW("Default menu");
    float scale = 1.0f;
    int placement = 1;               // the font's place-at-x: 0 centres on 320, else from the slide position
    int id = 0;                      // reported to the listener when chosen; 0 reports nothing
    eMenuItemGroup* page = nullptr;  // entered when chosen
    bool enabled = true;             // the cursor may stop on it
    bool shown = true;               // laid out and drawn
    ePoint3 color = ePoint3(0.89f, 0.89f, 0.89f); // text colour off the cursor
    // Shown in place of the text at (320, y): its first child while the item
    // is off the cursor, its second while on it.
    eRef<eTransform> attachedNode;
    int attachedHalfHeight = 0;      // the attached node's line is 2 x this + 16 high
    float spacing = 0.0f;            // extra space x scale: before when positive, after when negative
    bool multiLine = false;          // broken into lines with the font's getTextLine
    float slidePosition = 0.0f;      // x of the text: 650 when the page is shown, gliding to 40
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

// A page: its items in order (not owned) with a cursor. The menu node drives
// the current page through the virtual operations below; the defaults are
// those of a plain list, and subclasses (front end, save and load, options,
// questions) override some of them.
class eMenuItemGroup {
public:
    // What enterItem answers the menu.
    enum : int { ENTER_NOTHING = 0, ENTER_NEW_PAGE = (int)0xFFF30000, ENTER_HANDLED = (int)0xFFF40000 };
    // The back id of question pages.
    static constexpr int QUESTION_BACK_ID = 1689;

    float scale = 0.5f;
    int selection = 0;
    eArray<eMenuItem*> items;
    eMenuItemGroup* parent = nullptr; // where back returns to; null on a root page
    int backId = 0;                   // reported when left by back without a reporting item
    float verticalOffset = 0.0f;      // added, times the page scale, to the list's top
    // Not counted: the emitter belongs to the level's menu, and pages outlive
    // it (they are the application's); the link reads null once it is gone.
    eWeakRef<eSndEmiter> emitter;

    eMenuItemGroup() = default;
    eMenuItemGroup(const eMenuItemGroup&) = delete;
    eMenuItemGroup& operator=(const eMenuItemGroup&) = delete;
    virtual ~eMenuItemGroup();

    void addItem(eMenuItem* item) { items.add(item); }
    void setSelectedItemIndex(int i) { selection = i; }
    // Null when the selection is outside the list.
    eMenuItem* getSelectedItem() const;
    // Whether item i exists and the cursor may stop on it.
    bool isSelectable(int i) const { return i >= 0 && i < items.count && items[i]->isSelectable(); }
    // The page an item opens when that page is an option item; else null.
    eMenuItemGroup* interactivePageOf(int i) const;

    // The selected item: its nonzero id goes to the listener; with a page,
    // *current becomes that page and the answer is ENTER_NEW_PAGE, else 0.
    virtual int enterItem(eMenuItemGroup** current, eMenuListener* listener);
    // The first selectable item marked default, else the first selectable
    // item, else 0.
    virtual void setDefaultItem();
    // Runs the selected option item's outerUpdate; 0.
    virtual int update(float dt);
    // 0 lets the menu call update; 1 asks the menu to close.
    virtual int preupdate(float) { return 0; }
    virtual void enter() {}
    virtual void leave() {}
    // Called on the page being left by back.
    virtual void backToChosen() {}
    // The list: shown items centred vertically, gliding in from the right
    // one after another, the selected one over the pulsing select bar (the
    // pulse is not used here).
    virtual void draw(eDrawContext* dc, eFont* font, float pulse);
    virtual bool canLeaveMenu() { return true; }
    virtual bool isNextLevelAllowed() { return true; }
    // cursorOff on the option item of old, cursorOn on that of new (-1 none).
    virtual void selectionChanged(int oldIndex, int newIndex);
    // An option item draws its own line through drawMenuItem.
    virtual bool isSelfDrawable() { return false; }
    virtual void drawMenuItem(float& /*y*/, float /*scale*/, eFont*, eMenuItem*, float /*r*/, float /*g*/,
                              float /*b*/)
    {
    }
    // A (logical button 0) down, unless the selected item is an option item.
    virtual bool getAccept();
    // The menu buttons may leave the page (and back may step out of it).
    virtual bool exitEnabled() { return true; }
    virtual bool isMovementEnabled() { return true; }
    virtual bool askNextForMovementEnabled() { return true; }
    // An item inside the list (a counter, a switch) rather than a page.
    virtual bool isInteractive() { return false; }
    // Every frame while an option item's entry is selected.
    virtual void outerUpdate() {}
    virtual void cursorOn() {}
    virtual void cursorOff() {}
    // A page steps aside in the menu's table by answering false.
    virtual bool isActive() { return true; }
    virtual bool isDrawLevelStatsEnabled() { return true; }
    // The answer to this page's question (kind bits, masked with 0xFFF00).
    virtual void processAnswer(eQuestionAnswer) {}
    // A question page to show over this one; null for none. Its item 0 is
    // the question (its id the answer that backing out gives), the others
    // the answers (their ids the answer words).
    virtual eMenuItemGroup* getQuestion() { return nullptr; }
};

// The hub's level panel and the statistics pages: the menu buttons leave
// them only while exitAllowed is set.
class eLevelPanelItemGroup : public eMenuItemGroup {
public:
    bool exitAllowed = false;

    bool exitEnabled() override { return exitAllowed; }
};

// The lines of a multi-line item's text at scale s, as the list lays them
// out: the non-empty lines the font's line breaker takes off the text (at x
// 40 with 10 units used), one after another. A breaker call that takes
// nothing off (a text too long to break, a word wider than the line) gives
// the last line: its answer, or else what is left of the text; so the walk
// ends within one call per character.
class eMenuItemLines {
public:
    eMenuItemLines(eFont* font, const eStringW& text, float s) : font(font), rest(text), s(s) {}
    // The next non-empty line; false when there is none.
    bool next(eStringW& line);

private:
    eFont* font;
    eStringW rest;
    float s;
};

// Lines the item takes in the list at scale s: 1, or its lines when it is a
// multi-line item with text.
int itemLineCount(eFont* font, const eMenuItem& item, float s);
