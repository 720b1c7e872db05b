/*
 * Turns stick and button input into stepped settings and pushes each new value straight to the
 * pad, the sound output, the music manager or the picture offset. outerUpdate reads the input and,
 * on a fresh push, calls the virtual incrementValue or decrementValue; a subclass changes the
 * value through its base and then applies the effect. directionLatch makes a held stick count
 * once, and eMIGCounter clears it to get a repeat. eSCMenu takes another path: it runs stepAxis
 * for each axis with separate latches.
 */
#include "ui/keyCfgMenu.h"

#include "core/Logf.h"
#include "core/theLang.h"
#include "effects/FSOp.h"
#include "gadgets/vibration.h"
#include "platform/pad_gcn.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"
#include "ui/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int ___xofs = 0, ___yofs = 0;

namespace {

// Left and right among the logical buttons.
constexpr int kButtonLeft = 11, kButtonRight = 12;

void stopRumble()
{
    eInputManager::getPad(0)->setVibrateParams(0, 0, 1, 0);
}

} // namespace

void eInteractiveMIG::incrementValue()
{
    std::printf(" inc \n");
}

void eInteractiveMIG::decrementValue()
{
    std::printf(" dec \n");
}

void eInteractiveMIG::playMoveSound()
{
    eSample* sample = createSmpl("mnu_move.wav", false, false);
    if (emitter)
        emitter->play(sample, 1.0f, 1.0f, 0.0f);
}

void eMIGOnOff::incrementValue()
{
    value = !value;
    playMoveSound();
}

void eMIGOnOff::decrementValue()
{
    value = !value;
    playMoveSound();
}

void eVibrationOnOff::apply()
{
    eVibrate::_isVibrationEnabled = value;
    // The count restarts whenever the setting is applied as on; outerUpdate measures its 40 frames
    // from here.
    if (value)
        framesOn = 0;
    stopRumble();
}

void eVibrationOnOff::incrementValue()
{
    eMIGOnOff::incrementValue();
    apply();
}

void eVibrationOnOff::decrementValue()
{
    eMIGOnOff::decrementValue();
    apply();
}

void eVibrationOnOff::restoreBackupValue()
{
    // Writing value alone would leave the global vibration flag at the cancelled setting, so the
    // restore goes through apply as a step does.
    value = backup;
    apply();
}

void eSoundModeMenuItem::incrementValue()
{
    eMIGOnOff::incrementValue();
    forceMonoOutput = value;
    std::printf(" forceMonoOutput =%d\n", forceMonoOutput ? 1 : 0);
}

void eSoundModeMenuItem::decrementValue()
{
    // With two states either direction is the same toggle, so the increment does the flip and the
    // write to forceMonoOutput for both.
    incrementValue();
}

void eSoundModeMenuItem::restoreBackupValue()
{
    value = backup;
    forceMonoOutput = value;
}

void eMIGCounter::incrementValue()
{
    // At the limit the method returns before the sound, so a push against the end is silent: 9
    // becomes 10 with a sound, 10 stays 10 without one.
    if (value + 1 > maximum) {
        value = maximum;
        return;
    }
    value++;
    playMoveSound();
}

void eMIGCounter::decrementValue()
{
    if (value - 1 < 0) {
        value = 0;
        return;
    }
    value--;
    playMoveSound();
}

void eSoundVolumeCounter::incrementValue()
{
    eMIGCounter::incrementValue();
    // Sent even when the counter did not move. The casts keep the fraction: 7 of 10 gives 0.7,
    // where integer division would give 0. The maximum must not be zero.
    theMusicManager.setMasterSFXVolume(float(value) / float(maximum));
}

void eSoundVolumeCounter::decrementValue()
{
    eMIGCounter::decrementValue();
    theMusicManager.setMasterSFXVolume(float(value) / float(maximum));
}

void eSoundVolumeCounter::restoreBackupValue()
{
    value = backup;
    theMusicManager.setMasterSFXVolume(float(value) / float(maximum));
}

void eMusicVolumeCounter::incrementValue()
{
    eMIGCounter::incrementValue();
    theMusicManager.setMasterMusicVolume(float(value) / float(maximum));
}

void eMusicVolumeCounter::decrementValue()
{
    eMIGCounter::decrementValue();
    theMusicManager.setMasterMusicVolume(float(value) / float(maximum));
}

void eMusicVolumeCounter::restoreBackupValue()
{
    value = backup;
    theMusicManager.setMasterMusicVolume(float(value) / float(maximum));
}

void eSCMenu::backupValue()
{
    backupX = offsetX;
    backupY = offsetY;
    std::printf("backupValue: %f %f\n", backupX, backupY);
}

void eSCMenu::applyOffset()
{
    // An offset of (3, 4) gives 6 and -8: a push up raises offsetY and so lowers ___yofs.
    ___xofs = int(offsetX * 2.0f);
    ___yofs = int(offsetY * -2.0f);
    std::printf(" eScreenCalibrateMIG::setScreenPos() %f %f\n", offsetX, offsetY);
}

void eSCMenu::restoreBackupValue()
{
    offsetX = backupX;
    offsetY = backupY;
    applyOffset();
    std::printf("restoreBackupValue %f %f\n", offsetX, offsetY);
}

int eInteractiveMIG::enterItem(eMenuItemGroup**, eMenuListener*)
{
    errorf("xx");
}

void eInteractiveMIG::outerUpdate()
{
    // Stick and buttons are summed, so opposite inputs cancel: full right with the left button
    // held gives 0, which also releases the latch.
    stick = eInputManager::getLX() + (eInputManager::isDown(kButtonRight) ? 1.0f : 0.0f) -
            (eInputManager::isDown(kButtonLeft) ? 1.0f : 0.0f);
    if (std::fabs(stick) < 0.85f) {
        directionLatch = 0.0f;
        return;
    }
    // The latch is compared with the direction, not just with zero, so swinging straight from
    // right to left steps at once without passing through a centred frame.
    if (stick > 0.85f && directionLatch != 1.0f) {
        directionLatch = 1.0f;
        incrementValue();
    } else if (stick <= -0.85f && directionLatch != -1.0f) {
        decrementValue();
        directionLatch = -1.0f;
    }
}

void eInteractiveMIG::cursorOn()
{
    cursor = true;
    std::printf("cursor on\n");
}

void eInteractiveMIG::cursorOff()
{
    cursor = false;
    std::printf("cursor off\n");
}

void eInteractiveMIG::drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g, float b)
{
    if (cursor)
        r = 1.0f, g = 0.0f, b = 0.0f;
    font->drawString(label, int(item->slidePosition), int(y), scale, item->placement, r, g, b, 0.0f, 1.0f);
}

void eInteractiveMIG::drawValue(float y, float scale, eFont* font, eMenuItem* item, float r, float g, float b,
                                const eStringW& text)
{
    // The qualified call draws the label only. A virtual call would land in the subclass's
    // drawMenuItem, which calls drawValue again without end.
    eInteractiveMIG::drawMenuItem(y, scale, font, item, r, g, b);
    if (cursor)
        r = 1.0f, g = 0.0f, b = 0.0f;
    // The value moves with its label: at slide position 40 it stands at x 490, at 650 it stands at
    // 1100.
    font->drawString(text, int(490.0f + (item->slidePosition - 40.0f)), int(y), scale, 1, r, g, b, 0.0f, 1.0f);
}

void eMIGOnOff::outerUpdate()
{
    eInteractiveMIG::outerUpdate();
    const bool accept = eInputManager::isDown(eMenu::BUTTON_ACCEPT);
    // Only the change from up to down toggles. incrementValue is virtual, so a subclass's effect
    // is applied as well.
    if (accept && !acceptHeld)
        incrementValue();
    acceptHeld = accept;
}

void eMIGOnOff::cursorOn()
{
    eInteractiveMIG::cursorOn();
    acceptHeld = eInputManager::isDown(eMenu::BUTTON_ACCEPT);
}

void eMIGOnOff::drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g, float b)
{
    drawValue(y, scale, font, item, r, g, b, theLang.convert(value ? "vibrations_on" : "vibrations_off"));
}

void eVibrationOnOff::cursorOff()
{
    eInteractiveMIG::cursorOff();
    stopRumble();
}

void eVibrationOnOff::outerUpdate()
{
    eMIGOnOff::outerUpdate();
    if (!value)
        return;
    // The count rests at 40, and from then on the stop is sent again each frame while the setting
    // is on.
    if (framesOn < 40)
        framesOn++;
    else
        stopRumble();
}

void eSoundModeMenuItem::drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g,
                                      float b)
{
    drawValue(y, scale, font, item, r, g, b, eStringW(value ? "mono" : "stereo"));
}

void eMIGCounter::outerUpdate()
{
    // Clearing the latch makes the base take the held stick for a new push, so it must come before
    // the base call. The first count above 120 that 20 divides is 140.
    if (directionLatch != 0.0f && repeatFrames > 120 && repeatFrames % 20 == 0)
        directionLatch = 0.0f;
    eInteractiveMIG::outerUpdate();
    // A deflection too small to step counts as well; only a reading of exactly 0 resets the count.
    if (stick != 0.0f)
        repeatFrames++;
    else
        repeatFrames = 0;
}

void eMIGCounter::cursorOn()
{
    eInteractiveMIG::cursorOn();
    repeatFrames = 0;
}

void eMIGCounter::drawMenuItem(float& y, float scale, eFont* font, eMenuItem* item, float r, float g, float b)
{
    eStringW text;
    // The factor 10 matches a maximum of 10: value 7 shows as "70 %". Another maximum would need
    // another factor.
    text.printf("%d %%", value * 10);
    drawValue(y, scale, font, item, r, g, b, text);
}

namespace {

// One push of an axis: the offset moves by step within -range to range.
// Returns whether it moved.
bool stepAxis(float input, float& latch, float& offset, float step, float range)
{
    if (std::fabs(input) < 0.85f)
        latch = 0.0f;
    if (input > 0.85f && latch != 1.0f) {
        latch = 1.0f;
        // A push at the limit returns true too: 25 + 1 is clamped to 25, and the caller applies
        // the same offset again.
        offset = std::min(offset + step, range);
        return true;
    }
    if (input <= -0.85f && latch != -1.0f) {
        offset = std::max(offset - step, -range);
        latch = -1.0f;
        return true;
    }
    return false;
}

// Menu material which, when the menu has it; false with nothing bound.
bool bindMenuMaterial(eDrawContext* dc, eMenu::eMenuMaterials which)
{
    // setMenuMaterial skips a missing material silently, so this check is what lets the caller
    // leave out its rectangles instead of drawing them with whatever was bound before.
    if (!theMenu || !theMenu->getMenuMaterial(which))
        return false;
    theMenu->setMenuMaterial(dc, which);
    return true;
}

} // namespace

int eSCMenu::update(float)
{
    auto button = [](int b) { return eInputManager::isDown(b) ? 1.0f : 0.0f; };
    stickX = eInputManager::getLX() + button(kButtonRight) - button(kButtonLeft);
    if (stepAxis(stickX, latchX, offsetX, step, rangeX))
        applyOffset();
    stickY = eInputManager::getLY() + button(eMenu::BUTTON_UP) - button(eMenu::BUTTON_DOWN);
    if (stepAxis(stickY, latchY, offsetY, step, rangeY))
        applyOffset();
    return 0;
}

void eSCMenu::draw(eDrawContext* dc, eFont* font, float)
{
    drawText(dc, font, *theLang.convert("ps2_calibrate_screen"));
    const ePoint3 white(1.0f, 1.0f, 1.0f);
    if (bindMenuMaterial(dc, eMenu::SEPARATION_BAR_V)) {
        drawTexturedAlphaRect(30.0f, 22.0f, 580.0f, 4.0f, white, 1.0f);
        drawTexturedAlphaRect(30.0f, 420.0f, 580.0f, 4.0f, white, 1.0f);
    }
    if (bindMenuMaterial(dc, eMenu::SEPARATION_BAR)) {
        drawTexturedAlphaRect(30.0f, 22.0f, 4.0f, 398.0f, white, 1.0f);
        // This bar is 402 high, not 398, so it reaches y 424 and closes the corner beside the
        // bottom bar, which ends at x 610.
        drawTexturedAlphaRect(610.0f, 22.0f, 4.0f, 402.0f, white, 1.0f);
    }
    // The bars replaced the bound material, so the font's is put back for text drawn afterwards.
    if (theMenu)
        theMenu->setMenuMaterial(dc, eMenu::FONT_MATERIAL);
}
