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

// The save and load pages build on the boot page.
#include "game/pim2mainSave.h"
