#include "game/pim2mainPages.h"

#include "core/CallLog.h"
#include "core/theLang.h"
#include "game/mcGCN.h"
#include "gadgets/vibration.h"
#include "platform/pad_gcn.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int ___xofs = 0, ___yofs = 0;

eStringW eTextMenu::boot_no_room, eTextMenu::boot_no_card, eTextMenu::save_unformated, eTextMenu::save_no_room,
    eTextMenu::save_no_card, eTextMenu::saving, eTextMenu::ps2_overwrite_do_not_remove,
    eTextMenu::ps2_overwrite_successful, eTextMenu::save_success, eTextMenu::load_no_format,
    eTextMenu::load_no_card, eTextMenu::loading, eTextMenu::save_no_space_accept_overwrite, eTextMenu::save_failed,
    eTextMenu::load_failed, eTextMenu::card_checking, eTextMenu::gcn_file_corrupted, eTextMenu::formatting,
    eTextMenu::empty_slot, eTextMenu::wrong_device, eTextMenu::card_damaged, eTextMenu::format_failed,
    eTextMenu::ps2_boot_no_card, eTextMenu::ps2_boot_no_room;

void eTextMenu::localize()
{
    static const struct {
        eStringW* text;
        const char* tag;
    } table[] = {
        {&empty_slot, "empty_slot"},
        {&load_failed, "gcn_load_failed"},
        {&save_failed, "gcn_save_failed"},
        {&card_checking, "gcn_checking"},
        {&formatting, "gcn_formatting"},
        {&gcn_file_corrupted, "gcn_file_corrupted"},
        {&boot_no_room, "gcn_boot_no_room"},
        {&boot_no_card, "gcn_save_no_card"},
        {&save_unformated, "gcn_save_unformated"},
        {&save_no_room, "gcn_save_no_room"},
        {&save_no_card, "gcn_save_no_card"},
        {&load_no_format, "gcn_load_no_format"},
        {&load_no_card, "gcn_load_no_card"},
        {&save_no_space_accept_overwrite, "save_no_space_accept_overwrite"},
        {&saving, "gcn_saving"},
        {&loading, "gcn_loading"},
        {&wrong_device, "gcn_wrong_device"},
        {&card_damaged, "gcn_card_damaged"},
        {&save_success, "save_succes"},
    };
    for (const auto& row : table)
        *row.text = theLang.convert(row.tag);
}

void eBootMenu::setupQuestions(bool load)
{
    recordCall("eBootMenu::setupQuestions(%d)", load ? 1 : 0);
}

bool eBootMenu::retrieveState(bool wait)
{
    result = 0;
    const int r = theMC.testDeviceStatus(wait);
    switch (r) {
    case 1:
        break;
    case 4:
        _state = MCS_NO_CARD;
        break;
    case 5:
        _state = MCS_BROKEN;
        break;
    case 3:
        _state = MCS_WRONG_DEVICE;
        break;
    default: {
        const bool lowOnRoom = roomCheck && theMC.getFreeSpace() < SAVE_FILE_ROOM;
        theMC.beginSearch("");
        emc::resetPendingDefferedOp();
        if (lowOnRoom && !theMC.tableLoaded) {
            _state = MCS_NO_ROOM;
        } else if (theMC.tableDamaged) {
            _state = MCS_FILE_DAMAGED;
        } else {
            _state = MCS_OK;
            if (lowOnRoom || theMC.isFormated())
                result = RESULT_CARD_READY;
        }
        break;
    }
    }
    return _state == MCS_OK && !checkMode;
}

void eMainMenu::setupQuestions(bool load)
{
    eBootMenu::setupQuestions(load);
    recordCall("eMainMenu::setupQuestions(%d)", load ? 1 : 0);
}

bool eNoPadMenu::isActive()
{
    if (!unplugged)
        unplugged = eInputManager::_IsUnplugged;
    return unplugged;
}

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

namespace {

// Left and right among the logical buttons.
constexpr int kButtonLeft = 11, kButtonRight = 12;

void stopRumble()
{
    eInputManager::getPad(0)->setVibrateParams(0, 0, 1, 0);
}

} // namespace

void eVibrationOnOff::apply()
{
    eVibrate::_isVibrationEnabled = value;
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
    incrementValue();
}

void eSoundModeMenuItem::restoreBackupValue()
{
    value = backup;
    forceMonoOutput = value;
}

void eMIGCounter::incrementValue()
{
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
    stick = eInputManager::getLX() + (eInputManager::isDown(kButtonRight) ? 1.0f : 0.0f) -
            (eInputManager::isDown(kButtonLeft) ? 1.0f : 0.0f);
    if (std::fabs(stick) < 0.85f) {
        directionLatch = 0.0f;
        return;
    }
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
    eInteractiveMIG::drawMenuItem(y, scale, font, item, r, g, b);
    if (cursor)
        r = 1.0f, g = 0.0f, b = 0.0f;
    font->drawString(text, int(490.0f + (item->slidePosition - 40.0f)), int(y), scale, 1, r, g, b, 0.0f, 1.0f);
}

void eMIGOnOff::outerUpdate()
{
    eInteractiveMIG::outerUpdate();
    const bool accept = eInputManager::isDown(eMenu::BUTTON_ACCEPT);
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
    if (directionLatch != 0.0f && repeatFrames > 120 && repeatFrames % 20 == 0)
        directionLatch = 0.0f;
    eInteractiveMIG::outerUpdate();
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
    text.printf("%d %%", value * 10);
    drawValue(y, scale, font, item, r, g, b, text);
}
