// The front end's pages and option items, built and held by the game's
// application object: the memory-card pages (boot, main, save and load,
// no-pad) with their message texts, the option entries (vibration, sound
// mode, the two volumes) and the screen-position page. For now each keeps
// its fields, its value logic and the calls the application makes; the
// card questions, drawing and the pad come with the menu system.
#pragma once

#include "core/StringW.h"
#include "ui/menu.h"

// A page that can draw a full-screen message text.
class eBaseTextMenu : public eMenuItemGroup {};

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

// A page that polls the memory card in slot A and keeps its state.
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
    bool hasCardProblem() const { return _state >= MCS_NO_CARD && _state <= MCS_FILE_DAMAGED; }

    // Builds the card questions (for loading when load is set).
    virtual void setupQuestions(bool load);
    // Polls the card (while it is busy when wait is set) and updates the
    // state; true when the card is usable and check mode is off.
    virtual bool retrieveState(bool wait);
};

// The front end's root page.
class eMainMenu : public eBootMenu {
public:
    eMenuItem* newGameItem = nullptr;
    bool poll = false;       // the front end's level is loaded: new game and load are shown
    bool cardCheck = false;  // the new game's card check runs
    bool resultSent = false;
    int _mcNewGameCommand = 775;
    bool goOn = false;       // skip chosen, or the card was formatted
    eMenuItemGroup ownNoRoomQuestion;
    int formatStep = 0;

    void setupQuestions(bool load) override;
};

// The load (save false) or save page: six slots of the save file on the card
// in slot A. Entering checks the card and reads its slot table; choosing a
// slot saves the game into it or loads the game from it, with the card's
// message texts on screen meanwhile and after a failure.
class eSaveMenuGroup : public eBootMenu {
public:
    enum PageState : int {
        IDLE = 0,
        CHOOSE = 3,
        ASK = 4,
        EXEC = 5,
        EXEC_WAIT = 6,
        EXEC_RUN = 8,
        ASK_FORMAT = 9,
        FORMAT_WAIT = 10,
        FORMAT_RUN = 13,
        INFO = 14,
        INFO_START = 15,
        INFO_FAILED = 16,
        ASK_CARD_DAMAGED = 17,
        ASK_SAVE_FAILED = 18,
    };
    // What saveGame answers beside the card's 0, 1 and 2: the card's slot
    // table is damaged, and writing would put an empty table over the other
    // saves.
    enum : int { SAVE_REFUSED_DAMAGED = 3 };
    static constexpr int SLOTS = 6;
    // Scene units (1/30 s) the card check's text stays up, and an
    // information text without wait.
    static constexpr float CHECK_TIME = 90.0f;
    static constexpr float INFO_TIME = 30.0f;
    // Slot names (up to 33 characters, empty for an empty slot) and data
    // lengths, shared by both pages.
    static char _SlotsNames[SLOTS][34];
    static int _SlotsLengths[SLOTS];
    // A slot's name: slot, last level (99 for none), progress in percent,
    // the three item totals and the play time in minutes.
    static constexpr const char* kSlotNameFormat = "%d_%02d_%03d_%04d_%03d_%03d_%05d";

    int state = IDLE;
    eMenuItem* slotItems = nullptr; // the six slot items, in slot order
    bool save = false;
    int chosenSlot = 0;
    float infoTimer = 0.0f;
    eMenuListener* loadListener = nullptr; // the listener last passed to enterItem
    eStringW infoText;
    bool refresh = true;
    bool askByQuestion = false;
    bool saved = false;
    bool checkPending = false;
    bool formatAskedAtRefresh = false;
    eMenuItemGroup overwriteQuestion, loadQuestion, writeDamagedQuestion, saveFailedQuestion;

    explicit eSaveMenuGroup(bool saving = false) : save(saving) { roomCheck = saving; }

    // The base questions for loading or saving as the page does; the flag is
    // not used.
    void setupQuestions(bool load) override;

    // The page becomes the menu's current page: the card is checked anew.
    void enter() override;
    // One frame of the page, dt in scene units; 1 when the menu closes.
    int update(float dt) override;
    // Accept on the page: ENTER_HANDLED, ENTER_NEW_PAGE with *current set to
    // the main page, 0, or what the cancel item does.
    int enterItem(eMenuItemGroup** current, eMenuListener* listener) override;
    // The page's text while it has one, else the slot list.
    void draw(eDrawContext* dc, eFont* font, float pulse) override;
    // No accept while the card is checked.
    bool getAccept() override;
    bool isMovementEnabled() override;
    bool canLeaveMenu() override { return state == IDLE || state == CHOOSE; }
    // The text the page shows instead of its list; empty when the list shows.
    eStringW getMessage();
    // Starts the card check: its text shows for CHECK_TIME, then the slots
    // are read again.
    void enterCheckMode();
    // The text up with the state it leads to (a failure waits for accept,
    // any other text goes after INFO_TIME, or stays with wait).
    void showInfo(const eStringW& text, bool wait);

    void dumpSlots() const;
    // Reads the names and lengths of the six slots from the card's table.
    void refreshSlots();
    // The slot item's text and whether it can be chosen, from the slot's name.
    void updateSlot(int slot, bool used);
    // Reads the slot into the level list; false (with the failure shown)
    // when the card or the record refuses, and then nothing changed.
    bool loadGame(int slot);
    // Writes the level list into the slot: the card's 0, 1, 2, or
    // SAVE_REFUSED_DAMAGED.
    int saveGame(int slot);
    // The slot name of the level list's progress for that slot.
    static void slotName(int slot, char* out, int size);
    // The progress in percent the slot name carries.
    static int computeProgress();
    // The seven values of a slot name; false when it does not parse.
    static bool parseSlotName(const char* name, int values[7]);
};

// Takes the menu over while the pad is unplugged.
class eNoPadMenu : public eTextMenu {
public:
    bool unplugged = false;
    eBootMenu* bootPage = nullptr; // polled while set

    // Takes the pad's unplugged flag while the latch is clear.
    bool isActive() override;
};

// An option entry: a page that lives inside the list as one item. While its
// entry is selected the list runs outerUpdate every frame: left and right
// (main stick x, logical buttons 11 and 12) step the value once per push.
class eInteractiveMIG : public eMenuItemGroup {
public:
    eStringW label; // the setting's name
    bool cursor = false;
    float directionLatch = 0.0f;
    float stick = 0.0f;

    // Never called: getAccept answers false (fatal).
    int enterItem(eMenuItemGroup** current, eMenuListener* listener) override;
    void setDefaultItem() override {}
    int update(float) override { return 0; }
    bool isNextLevelAllowed() override { return false; }
    bool isSelfDrawable() override { return true; }
    // The label at the item's slide position, red under the cursor.
    void drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g, float b) override;
    bool getAccept() override { return false; }
    bool isInteractive() override { return true; }
    // The stick step.
    void outerUpdate() override;
    void cursorOn() override;
    void cursorOff() override;
    virtual void incrementValue();
    virtual void decrementValue();
    virtual void backupValue() {}
    virtual void restoreBackupValue() {}

protected:
    // "mnu_move.wav" on the menu's emitter.
    void playMoveSound();
    // The label, then text at the value column, in the label's colour.
    void drawValue(float y, float scale, eFont* font, eMenuItem* item, float r, float g, float b,
                   const eStringW& text);
};

class eMIGOnOff : public eInteractiveMIG {
public:
    bool value = true;
    bool backup = false;
    bool acceptHeld = false;

    void incrementValue() override;
    void decrementValue() override;
    void backupValue() override { backup = value; }
    void restoreBackupValue() override { value = backup; }
    // Sets the value without applying it.
    virtual void setDefaultValue(bool v) { value = v; }
    // The stick step; A pressed anew toggles too.
    void outerUpdate() override;
    // The press that moved the cursor here does not toggle.
    void cursorOn() override;
    // The label and "vibrations_on" or "vibrations_off".
    void drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g, float b) override;
};

// Pad vibration (eVibrate::_isVibrationEnabled).
class eVibrationOnOff : public eMIGOnOff {
public:
    int framesOn = 0;

    void incrementValue() override;
    void decrementValue() override;
    void restoreBackupValue() override;
    void cursorOff() override;
    // As the switch; the rumble stops 40 frames after it was switched on.
    void outerUpdate() override;

private:
    void apply();
};

// Mono output (forceMonoOutput).
class eSoundModeMenuItem : public eMIGOnOff {
public:
    void incrementValue() override;
    void decrementValue() override;
    void restoreBackupValue() override;
    // The label and "mono" or "stereo".
    void drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g, float b) override;
};

// A value from 0 to the maximum.
class eMIGCounter : public eInteractiveMIG {
public:
    int value = 10;
    int maximum = 10;
    int repeatFrames = 0;
    int backup = 0;

    void incrementValue() override;
    void decrementValue() override;
    void backupValue() override { backup = value; }
    void restoreBackupValue() override { value = backup; }
    // Sets the value without applying it.
    virtual void setDefaultValue(int v) { value = v; }
    // A held push steps again 140, 160, 180 ... frames after it began.
    void outerUpdate() override;
    void cursorOn() override;
    // The label and the value x 10 as a percentage.
    void drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g, float b) override;
};

// The music manager's master sound-effect volume, value / maximum.
class eSoundVolumeCounter : public eMIGCounter {
public:
    void incrementValue() override;
    void decrementValue() override;
    void restoreBackupValue() override;
};

// The music manager's master music volume, value / maximum.
class eMusicVolumeCounter : public eMIGCounter {
public:
    void incrementValue() override;
    void decrementValue() override;
    void restoreBackupValue() override;
};

// The screen-position page: moves the picture offset.
class eSCMenu : public eBaseTextMenu {
public:
    float rangeX = 25.0f, rangeY = 20.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    float backupX = 0.0f, backupY = 0.0f;
    float step = 1.0f;
    float latchX = 0.0f, latchY = 0.0f;
    float stickX = 0.0f, stickY = 0.0f;

    void backupValue();
    // Puts the backup back and applies it.
    void restoreBackupValue();
    // ___xofs = offset x x 2, ___yofs = offset y x -2.
    void applyOffset();
};

// The picture offsets the screen-position page sets (kept in the save data).
extern int ___xofs, ___yofs;
