// The front end's memory-card pages, built and held by the game's
// application object: the boot page that polls the card in slot A and asks
// about its problems, the main page with the new game's card check, the save
// and load pages, and the no-pad page, with the card's message texts. The
// option items and the screen-position page are in ui/keyCfgMenu.h.
#pragma once

#include "core/StringW.h"
#include "ui/menu.h"

// A page that can draw a full-screen message text.
class eBaseTextMenu : public eMenuItemGroup {
public:
    // Up to 20 lines of text broken at x 40, scale 0.4, centred on 320 and
    // stacked 20 units apart round y 224; an empty text draws nothing.
    virtual void drawText(eDrawContext* dc, eFont* font, const unsigned short* text);
};

// The owner of the memory-card message texts.
class eTextMenu : public eBaseTextMenu {
public:
    static eStringW boot_no_room, boot_no_card, save_unformated, save_no_room, save_no_card, saving,
        ps2_overwrite_do_not_remove, ps2_overwrite_successful, save_success, load_no_format, load_no_card,
        loading, save_no_space_accept_overwrite, save_failed, load_failed, card_checking, gcn_file_corrupted,
        formatting, empty_slot, wrong_device, card_damaged, format_failed, ps2_boot_no_card, ps2_boot_no_room;

    // Fills the texts this console shows from the language table (a missing
    // tag is fatal); the texts of the other consoles stay empty.
    static void localize();
};

// A page that polls the memory card in slot A and keeps its state. After
// every change it shows the "checking" text for CHECK_TIME, then asks the
// question of the card's problem; the answer is acted on by the next
// preupdate, before update polls again.
class eBootMenu : public eTextMenu {
public:
    enum State : int {
        MCS_OK = 0,
        MCS_NO_CARD = 2,
        MCS_NO_ROOM = 3,
        MCS_WRONG_DEVICE = 4,
        MCS_BROKEN = 5,
        MCS_FILE_DAMAGED = 6,
        MCS_UNCHECKED = 7,
    };
    enum : int { RESULT_CARD_READY = 0x1234, RESULT_CARD_SKIPPED = 0x1235 };
    // The save file needs this much free space on the card.
    static constexpr int SAVE_FILE_ROOM = 37952;
    // Scene units (1/30 s) the "checking" text stays up after a change.
    static constexpr float CHECK_TIME = 90.0f;

    int _state = MCS_UNCHECKED;
    int result = 0;
    eMenuListener* listener = nullptr;
    bool roomCheck = true; // MCS_NO_ROOM is possible (off on the load page)
    float checkTimer = 0.0f;
    bool checkMode = false;
    int answer = 0xFFF00; // none
    eMenuItemGroup cardDamagedQuestion, fileCorruptedQuestion, wrongDeviceQuestion, noCardQuestion,
        noRoomQuestion, formatQuestion;

    int getResult() const { return result; }
    eMenuListener* getMenuCb() const { return listener; }
    // States 2 to 6: the card cannot take the save as it is.
    bool hasCardProblem() const { return _state >= MCS_NO_CARD && _state <= MCS_FILE_DAMAGED; }
    // Check mode ends once it has run CHECK_TIME.
    void runCheckTime(float dt);

    // With room check on, a missing, full or foreign card is accepted as a
    // skip (RESULT_CARD_SKIPPED) and the page stays.
    int enterItem(eMenuItemGroup** current, eMenuListener* listener) override;
    // Keeps the selection.
    void setDefaultItem() override;
    // Runs the check time, polls the card and starts check mode on a
    // change; 1 (the menu closes) once the card is usable.
    int update(float dt) override;
    // Retry, skip and delete answers stored by processAnswer.
    int preupdate(float dt) override;
    void enter() override;
    // The "checking" text, nothing under a question, else the list.
    void draw(eDrawContext* dc, eFont* font, float pulse) override;
    void selectionChanged(int, int) override {}
    bool exitEnabled() override { return false; }
    void processAnswer(eQuestionAnswer a) override { answer = int(a); }
    // The question of the card's problem; none in check mode.
    eMenuItemGroup* getQuestion() override;

    virtual eStringW getNoCardMessage();
    // Builds the card questions, offering skip loading when load is set,
    // else skip saving.
    virtual void setupQuestions(bool load);
    virtual eStringW getNoRoomMessage();
    // The "checking" text for CHECK_TIME; no question meanwhile.
    virtual void enterCheckMode();
    // Whether draw may show an empty text in place of the list.
    virtual bool isAllowedEmptyDrawPass() { return false; }
    // Polls the card (while it is busy when wait is set) and updates the
    // state; true when the card is usable and check mode is off.
    virtual bool retrieveState(bool wait);
};

// The front end's root page. Choosing its new-game item runs the card
// check on the page: with a usable card (or once the player skips, or the
// card is formatted) the listener gets the result, then on the next frame
// _mcNewGameCommand, and the menu closes.
class eMainMenu : public eBootMenu {
public:
    eMenuItem* newGameItem = nullptr;
    bool poll = false;       // the front end's level is loaded: new game and load are shown
    bool cardCheck = false;  // the new game's card check runs
    bool resultSent = false;
    int _mcNewGameCommand = 775;
    bool goOn = false;       // skip chosen, or the card was formatted
    eMenuItemGroup ownNoRoomQuestion;
    int formatStep = 0;      // 0 none, 1 format question up, 2 to 5 formatting

    // What the listener gets for "manage card": quit to the console's menu.
    static constexpr int MANAGE_CARD_COMMAND = 771;

    int enterItem(eMenuItemGroup** current, eMenuListener* listener) override;
    void setDefaultItem() override;
    int update(float dt) override;
    void draw(eDrawContext* dc, eFont* font, float pulse) override;
    void enter() override;
    void selectionChanged(int oldIndex, int newIndex) override;
    bool getAccept() override;
    bool exitEnabled() override { return !cardCheck; }
    bool isMovementEnabled() override { return !cardCheck; }
    void processAnswer(eQuestionAnswer a) override;
    eMenuItemGroup* getQuestion() override;
    void setupQuestions(bool load) override;
    void enterCheckMode() override;
    bool isAllowedEmptyDrawPass() override { return true; }
};

// Takes the menu over while the pad is unplugged (entry 0 of the menu's
// table, opening it at once) and keeps the boot page's card state current
// meanwhile.
class eNoPadMenu : public eTextMenu {
public:
    bool unplugged = false;
    eBootMenu* bootPage = nullptr; // polled while set

    // Takes the pad's unplugged flag while the latch is clear.
    bool isActive() override;
    // Polls the boot page; the latch clears once the pad is back.
    int update(float dt) override;
    void draw(eDrawContext*, eFont*, float) override {}
    void setDefaultItem() override {}
    void selectionChanged(int, int) override {}
    int enterItem(eMenuItemGroup**, eMenuListener*) override { return ENTER_HANDLED; }
    bool exitEnabled() override { return false; }
};

// The picture offsets the screen-position page (ui/keyCfgMenu.h) sets; the
// save data keeps them.
extern int ___xofs, ___yofs;

// The save and load pages build on the boot page.
#include "game/pim2mainSave.h"
