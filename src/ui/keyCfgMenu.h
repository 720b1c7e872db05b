// The options page's items and the screen-position page. Each option is a
// page that lives inside the options list as one item: while its entry is
// selected the list runs outerUpdate every frame, and left and right (main
// stick x, logical buttons 11 and 12) step its value once per push. The
// value takes effect as it changes; the shell backs it up on entering the
// options and restores it (effect included) on cancel.
#pragma once

#include "core/StringW.h"
#include "game/pim2mainPages.h"
#include "ui/menu.h"

// An option entry; the base steps nothing.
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

// The screen-position page: a calibration text in a frame; the stick and
// the pad's cross move the picture offset one step per push, within
// -range to +range steps on each axis.
class eSCMenu : public eBaseTextMenu {
public:
    float rangeX = 25.0f, rangeY = 20.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    float backupX = 0.0f, backupY = 0.0f;
    float step = 1.0f;
    float latchX = 0.0f, latchY = 0.0f;
    float stickX = 0.0f, stickY = 0.0f;

    // One step per push on each axis; 0.
    int update(float dt) override;
    // The text of "ps2_calibrate_screen" inside a white frame.
    void draw(eDrawContext* dc, eFont* font, float pulse) override;

    void backupValue();
    // Puts the backup back and applies it.
    void restoreBackupValue();
    // ___xofs = offset x x 2, ___yofs = offset y x -2.
    void applyOffset();
};
