// The vibration item's hold on the rumble motor, and the screen-position
// page's offset steps, limits and picture offsets under the pad.
#include "ui/keyCfgMenu.h"

#include "core/theLang.h"
#include "emptiedScope.h"
#include "gadgets/vibration.h"
#include "platform/pad_gcn.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Port 0 active, holding these logical buttons and the main stick at x, y.
void holdPad(std::initializer_list<int> buttons, signed char x = 0, signed char y = 0)
{
    eInputManager::_activePad = 0;
    PADStatus& pad = eInputManager::Pad[0];
    // Cleared before the loop below, which only ORs bits in; otherwise buttons from an earlier
    // frame would stay held.
    pad = PADStatus{};
    pad.stickX = x;
    pad.stickY = y;
    for (int b : buttons)
        pad.button |= eInputManager::buttonBit(b);
}

// Port 0 holding that logical button alone, or nothing for 0.
void holdButton(int button)
{
    // Button 0 still leaves port 0 active, with no buttons and a centred stick, so it is a release
    // frame; releasePad instead leaves no port active.
    if (button)
        holdPad({button});
    else
        holdPad({});
}

// The pad state is static and outlives a test, so tests that hold buttons end with this call.
void releasePad()
{
    eInputManager::Pad[0] = PADStatus{};
    eInputManager::_activePad = -1;
}

constexpr int kUp = 10, kLeft = 11, kRight = 12, kDown = 13;

bool rumbleStopped()
{
    return eInputManager::motorStatus == eInputManager::kMotorStop;
}

} // namespace

TEST(VibrationItem, TheRumbleRunsFortyFramesAfterSwitchingOnAndStopsAtOnceOtherwise)
{
    // The printed text is dropped at the end, but the capture must still be closed: gtest allows
    // only one stdout capture at a time.
    CaptureStdout();
    releasePad();
    eVibrationOnOff item;
    // The backup is taken while the value is off; the cancelled case below relies on that.
    item.setDefaultValue(false);
    item.backupValue();
    item.cursorOn();
    // Set running first, so that a stopped motor afterwards can only come from incrementValue.
    eInputManager::motorStatus = eInputManager::kMotorStart;
    item.incrementValue();
    EXPECT_TRUE(eVibrate::_isVibrationEnabled);
    EXPECT_TRUE(rumbleStopped()) << "switching stops the motor";
    // Something starts the motor every frame; the item lets it run 40.
    int running = 0;
    // Frames 0 to 39 leave the motor running and are counted; the call in frame 40 stops it, so
    // running ends at 40. The bound of 100 ends the loop even if the item never stops the motor.
    for (int frame = 0; frame < 100; frame++) {
        eInputManager::motorStatus = eInputManager::kMotorStart;
        item.outerUpdate();
        if (rumbleStopped())
            break;
        running++;
    }
    EXPECT_EQ(running, 40);

    struct Case {
        const char* name;
        void (*act)(eVibrationOnOff&);
    };
    const Case stops[] = {
        {"cursor off", [](eVibrationOnOff& i) { i.cursorOff(); }},
        {"switched off", [](eVibrationOnOff& i) { i.decrementValue(); }},
        {"cancelled", [](eVibrationOnOff& i) { i.restoreBackupValue(); }},
    };
    for (const Case& c : stops) {
        SCOPED_TRACE(c.name);
        // Every case starts switched on, with a zero frame count and a running motor, so nothing
        // carries over from the forty-frame run or the case before.
        item.setDefaultValue(true);
        item.framesOn = 0;
        eInputManager::motorStatus = eInputManager::kMotorStart;
        c.act(item);
        EXPECT_TRUE(rumbleStopped());
    }
    // Holds because the cancelled case runs last: it was set to true just before, and restoring
    // the backup turned it off.
    EXPECT_FALSE(item.value) << "the backup was off";
    EXPECT_FALSE(eVibrate::_isVibrationEnabled);
    GetCapturedStdout();
    // These statics are shared with other tests, so they are put back by hand.
    eVibrate::_isVibrationEnabled = true;
    eInputManager::motorStatus = eInputManager::kMotorNone;
    eSoundDevice::removeSmpls();
}

// One step changes the offset by 1 and the picture offset by 2, with the vertical sign reversed:
// 25 pushes up stop at offsetY 20 and ___yofs -40.
TEST(ScreenPosition, OneStepPerPushWithinTwentyFiveAndTwentySteps)
{
    struct Case {
        const char* name;
        std::vector<int> held; // per frame: a logical button, 0 for none, -1 the stick 40 right, -2 full right
        float offsetX, offsetY;
        int xofs, yofs;
    };
    // Each push is a pressed frame followed by a released one, so n pushes take 2n frames. Without
    // the release they would count as one held push, which moves a single step.
    auto pushes = [](int button, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; i++)
            out.insert(out.end(), {button, 0});
        return out;
    };
    // The push counts exceed the limits by five, so these rows check the clamping as well as the
    // step size.
    const Case cases[] = {
        {"right, 30 pushes", pushes(kRight, 30), 25, 0, 50, 0},
        {"left, 30 pushes", pushes(kLeft, 30), -25, 0, -50, 0},
        {"up, 25 pushes", pushes(kUp, 25), 0, 20, 0, -40},
        {"down, 25 pushes", pushes(kDown, 25), 0, -20, 0, 40},
        {"a held push", std::vector<int>(50, kRight), 1, 0, 2, 0},
        {"the stick held full right", std::vector<int>(50, -2), 1, 0, 2, 0},
        {"the stick short of 0.85", std::vector<int>(50, -1), 0, 0, 0, 0},
    };
    CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eSCMenu page;
        // These globals outlive the page, so a new page alone would not clear the previous case's
        // picture offset.
        ___xofs = ___yofs = 0;
        for (int what : c.held) {
            if (what == -1)
                holdPad({}, 40);
            else if (what == -2)
                holdPad({}, 127);
            else
                holdButton(what);
            EXPECT_EQ(page.update(1.0f), 0);
        }
        EXPECT_EQ(page.offsetX, c.offsetX);
        EXPECT_EQ(page.offsetY, c.offsetY);
        EXPECT_EQ(___xofs, c.xofs);
        EXPECT_EQ(___yofs, c.yofs);
    }
    GetCapturedStdout();
    releasePad();
    ___xofs = ___yofs = 0;
}

TEST(ScreenPosition, CancelPutsTheOffsetOfEnteringBack)
{
    CaptureStdout();
    eSCMenu page;
    page.backupValue();
    // Even frames push and odd frames release: 30 pushes, clamped to 25 steps, give the picture
    // offset of 50 expected below.
    for (int i = 0; i < 60; i++) {
        holdButton(i % 2 ? 0 : kRight);
        page.update(1.0f);
    }
    // Copied now because restoreBackupValue overwrites ___xofs.
    const int moved = ___xofs;
    page.restoreBackupValue();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(moved, 50);
    EXPECT_EQ(page.offsetX, 0.0f);
    EXPECT_EQ(___xofs, 0);
    EXPECT_NE(out.find("backupValue: "), std::string::npos);
    releasePad();
}

TEST(ScreenPosition, WithoutItsTextTheLanguageTableStopsTheGame)
{
    // The statement runs in a child process, so neither the emptied table nor the exit reaches the
    // other tests. The message is matched against stderr.
    EXPECT_EXIT(
        {
            EmptiedScope texts(theLang.table.pairs);
            eSCMenu page;
            page.draw(nullptr, nullptr, 0.0f);
        },
        testing::ExitedWithCode(1), "tag <ps2_calibrate_screen> not found");
}
