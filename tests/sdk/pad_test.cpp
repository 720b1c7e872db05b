/*
 * Feeds text scripts to the pad layer and checks what the game would read from the four ports. A
 * script is loaded first, then each advance of the host frame brings in the lines due at that
 * number, and a new Frame samples the ports. Frame numbers in scripts are absolute, so tests that
 * depend on timing build their text from the current one. Tests end or begin with a reset because
 * the pad state outlives them.
 */
#include <gtest/gtest.h>

#include "host/host.h"
#include "os/os.h"
#include "pad/pad.h"

namespace {

// Reads the ports as the game does: read, then clamp.
struct Frame {
    // Filled at construction, so the place where a Frame is declared decides which host frame it
    // samples.
    PADStatus s[PAD_MAX_CONTROLLERS];
    Frame()
    {
        PADRead(s);
        PADClampCircle(s);
    }
};

void load(const char* text)
{
    std::string why;
    ASSERT_TRUE(PADHostLoadScript(text, why)) << why;
}

} // namespace

TEST(PADTest, WithoutAScriptPortZeroIsAtRestAndTheOthersAreEmpty)
{
    PADHostReset();
    Frame f;
    EXPECT_EQ(f.s[0].err, PAD_ERR_NONE);
    EXPECT_EQ(f.s[0].button, 0);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(f.s[i].err, PAD_ERR_NO_CONTROLLER) << i;
        EXPECT_EQ(f.s[i].button, 0) << i;
    }
}

TEST(PADTest, ScriptDrivesPortsFrameByFrame)
{
    // Other tests may already have advanced the counter, so the script is written relative to it.
    // Button names are accepted in either case, and text after # is dropped.
    u32 t = hostFrameNumber();
    std::string text = std::to_string(t) + " 0 disconnect\n" +
                       std::to_string(t) + " 1 connect\n" +
                       std::to_string(t) + " 3 connect   # a second pad\n" +
                       std::to_string(t) + " 3 press a START\n" +
                       std::to_string(t) + " 3 stick 40 -20\n" +
                       std::to_string(t + 1) + " 3 release A\n" +
                       std::to_string(t + 1) + " 1 cstick 0 22\n" +
                       std::to_string(t + 1) + " 1 triggers 255 7\n" +
                       std::to_string(t + 2) + " 3 disconnect\n" +
                       std::to_string(t + 2) + " reset down\n";
    load(text.c_str());
    Frame f0;
    EXPECT_EQ(f0.s[0].err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(f0.s[1].err, PAD_ERR_NONE);
    EXPECT_EQ(f0.s[3].button, PAD_BUTTON_A | PAD_BUTTON_START);
    EXPECT_EQ(f0.s[3].stickX, 40);
    EXPECT_EQ(f0.s[3].stickY, -20);

    hostAdvanceFrame();
    Frame f1;
    // Only A was released, so START is still held from the frame before.
    EXPECT_EQ(f1.s[3].button, PAD_BUTTON_START);
    EXPECT_EQ(f1.s[1].substickY, 22);
    EXPECT_EQ(f1.s[1].triggerLeft, 255);
    EXPECT_EQ(f1.s[1].triggerRight, 7);
    EXPECT_EQ(OSGetResetButtonState(), 0u);

    hostAdvanceFrame();
    Frame f2;
    EXPECT_EQ(f2.s[3].err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(f2.s[3].button, 0) << "an empty port must read all zero";
    EXPECT_EQ(f2.s[3].stickX, 0);
    EXPECT_NE(OSGetResetButtonState(), 0u);
    // Released by hand, so that later tests find the button up.
    OSHostSetResetButton(FALSE);
    PADHostReset();
}

TEST(PADTest, ClampCircleKeepsSticksInTheirCircles)
{
    u32 t = hostFrameNumber();
    std::string text = std::to_string(t) + " 0 stick 127 127\n" + std::to_string(t) + " 0 cstick -100 0\n";
    load(text.c_str());
    Frame f;
    int x = f.s[0].stickX, y = f.s[0].stickY;
    // Equal axes stay equal, so the direction is kept: 39, 39 fits the radius (3042 against 3136),
    // while 40, 40 would not (3200).
    EXPECT_LE(x * x + y * y, 56 * 56);
    EXPECT_EQ(x, y);
    // The C stick has the smaller radius, 44.
    EXPECT_EQ(f.s[0].substickX, -44);
    EXPECT_EQ(f.s[0].substickY, 0);

    // Inside the circle nothing changes.
    load((std::to_string(t) + " 0 stick 0 -56\n" + std::to_string(t) + " 0 cstick 30 -30\n").c_str());
    // The main stick lies exactly on its edge at 56, and the C stick's 30, -30 is inside, as 1800
    // is below 44 squared, 1936.
    Frame g;
    EXPECT_EQ(g.s[0].stickX, 0);
    EXPECT_EQ(g.s[0].substickX, 30);
    EXPECT_EQ(g.s[0].substickY, -30);
    EXPECT_EQ(g.s[0].stickY, -56);
    PADHostReset();
}

TEST(PADTest, BadScriptsAreRefusedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x 0 connect", "line 1: a line begins with a frame number"},
        {"\n5 0 press A\n3 0 release A", "line 3: frame 3 comes after frame 5"},
        {"0 4 connect", "the port is 0 to 3"},
        {"0 0 press Q", "unknown button 'Q'"},
        {"0 0 press", "needs at least one button"},
        {"0 0 stick 200 0", "stick needs two whole numbers from -128 to 127"},
        {"0 0 triggers 1", "triggers needs two whole numbers"},
        {"0 0 jump", "unknown command 'jump'"},
        {"0 reset sideways", "reset is followed by 'down' or 'up'"},
        {"0 0", "a line needs a frame, a port"},
        {"-1 0 connect", "frame number"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(PADHostLoadScript(c.text, why)) << c.text;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.text << " -> " << why;
    }
    // A refused script leaves the ports as without a script.
    Frame f;
    EXPECT_EQ(f.s[0].err, PAD_ERR_NONE);
    EXPECT_EQ(f.s[1].err, PAD_ERR_NO_CONTROLLER);
}

TEST(PADTest, MotorsResetAndRecalibrationAreRecorded)
{
    PADHostReset();
    PADControlMotor(2, PAD_MOTOR_RUMBLE);
    PADControlMotor(7, PAD_MOTOR_RUMBLE); // no such port: ignored
    const u32 all[4] = {PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD};
    EXPECT_EQ(PADHostMotorCommand(2), (u32)PAD_MOTOR_RUMBLE);
    PADControlAllMotors(all);
    EXPECT_EQ(PADHostMotorCommand(2), (u32)PAD_MOTOR_STOP_HARD);
    // Port 2 had its own rumble and then its part of the command to all ports, which makes two;
    // port 0 had just the latter. The command for port 7 adds to neither.
    EXPECT_EQ(PADHostMotorCount(2), 2u);
    EXPECT_EQ(PADHostMotorCount(0), 1u);
    PADReset(PAD_CHAN1_BIT | PAD_CHAN3_BIT);
    PADRecalibrate(PAD_CHAN0_BIT);
    EXPECT_EQ(PADHostResetMask(), PAD_CHAN1_BIT | PAD_CHAN3_BIT);
    EXPECT_EQ(PADHostRecalibrateMask(), PAD_CHAN0_BIT);
}
