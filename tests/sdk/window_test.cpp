// The window under SDL's dummy video driver: key map, keyboard and game
// controllers (virtual joysticks) into PADRead, hot-plugging, rumble, the
// reset key, closing, pacing on the host's clock and the picture's placement.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "gx/gx.h"
#include "host/host.h"
#include "host/window.h"
#include "os/os.h"
#include "pad/pad.h"
#include "vi/vi.h"

namespace {

// Opens the window on the dummy driver with the virtual clock, and puts the
// stand-in back as it was afterwards.
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = hostConfig();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        PADHostReset();
        hostWindowResetKeymap();
        hostConfig().virtualClock = true;
        hostWindowOpen();
    }
    void TearDown() override
    {
        hostWindowClose();
        hostWindowResetKeymap();
        PADHostReset();
        hostConfig() = saved_;
    }

    static void key(SDL_Scancode code, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // One retrace (the window takes its input), then the ports as the game reads them.
    static PADStatus read(int port)
    {
        VIWaitForRetrace();
        PADStatus s[PAD_MAX_CONTROLLERS];
        PADRead(s);
        return s[port];
    }

    HostConfig saved_;
};

struct Rumble {
    int calls = 0;
    Uint16 low = 0, high = 0;
};

int rumbleInto(void* userdata, Uint16 low, Uint16 high)
{
    Rumble* r = static_cast<Rumble*>(userdata);
    ++r->calls;
    r->low = low;
    r->high = high;
    return 0;
}

// A virtual game controller with the standard buttons and axes.
struct VirtualPad {
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    Rumble rumble;

    void attach()
    {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "virtual pad";
        d.userdata = &rumble;
        d.Rumble = &rumbleInto;
        index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        // Triggers at rest: their axes run from -32768 (released) to 32767.
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    void detach()
    {
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
            }
        }
    }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick, a, v); }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down); }
};

} // namespace

TEST_F(WindowTest, DefaultKeysDriveThePortZeroAndTheResetButton)
{
    EXPECT_EQ(read(0).err, PAD_ERR_NONE) << "the keyboard is always on port 0";
    EXPECT_EQ(read(1).err, PAD_ERR_NO_CONTROLLER);

    key(SDL_SCANCODE_RIGHT, true);
    key(SDL_SCANCODE_I, true);
    key(SDL_SCANCODE_X, true);
    key(SDL_SCANCODE_Q, true);
    PADStatus s = read(0);
    EXPECT_EQ(s.stickX, 127);
    EXPECT_EQ(s.stickY, 0);
    EXPECT_EQ(s.substickX, 0);
    EXPECT_EQ(s.substickY, 127);
    EXPECT_EQ(s.button, PAD_BUTTON_A | PAD_TRIGGER_L);
    EXPECT_EQ(s.triggerLeft, 255);
    EXPECT_EQ(s.triggerRight, 0);

    // Opposite directions cancel; released keys let go.
    key(SDL_SCANCODE_LEFT, true);
    key(SDL_SCANCODE_X, false);
    key(SDL_SCANCODE_Q, false);
    key(SDL_SCANCODE_I, false);
    s = read(0);
    EXPECT_EQ(s.stickX, 0);
    EXPECT_EQ(s.substickY, 0);
    EXPECT_EQ(s.button, 0);
    EXPECT_EQ(s.triggerLeft, 0);

    key(SDL_SCANCODE_BACKSPACE, true);
    read(0);
    EXPECT_EQ(OSGetResetButtonState(), 1u);
    key(SDL_SCANCODE_BACKSPACE, false);
    read(0);
    EXPECT_EQ(OSGetResetButtonState(), 0u);
}

TEST_F(WindowTest, KeymapChangesTheDefaultsOrRefusesWithTheLine)
{
    std::string why;
    ASSERT_TRUE(hostWindowLoadKeymap("# mine\n"
                                     "space      a        # keys and buttons in any case\n"
                                     "Left Shift reset\n"
                                     "X          none\n"
                                     "Keypad 8   cstick-up\n",
                                     why))
        << why;
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_X, true);
    key(SDL_SCANCODE_KP_8, true);
    key(SDL_SCANCODE_LSHIFT, true);
    PADStatus s = read(0);
    EXPECT_EQ(s.button, PAD_BUTTON_A);
    EXPECT_EQ(s.substickY, 127);
    EXPECT_EQ(OSGetResetButtonState(), 1u);

    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"Space A\nFoo B\n", "line 2: unknown key 'Foo'"},
        {"Space Q\n", "line 1: unknown button 'Q'"},
        {"\n\nSpace\n", "line 3: a line names a key, then the button"},
        {"Left Shft A\n", "line 1: unknown key 'Left Shft'"},
    };
    for (const Case& c : cases) {
        why.clear();
        EXPECT_FALSE(hostWindowLoadKeymap(c.text, why)) << c.text;
        EXPECT_EQ(why.rfind(c.message, 0), 0u) << why;
    }
    // A refused file changes nothing: Space still stands for A.
    EXPECT_EQ(read(0).button, PAD_BUTTON_A);
}

TEST_F(WindowTest, ControllersFillPortsAndComeAndGo)
{
    VirtualPad first, second;
    first.attach();
    second.attach();
    read(0);
    first.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    first.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    first.axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    first.axis(SDL_CONTROLLER_AXIS_RIGHTY, 1000); // inside the dead zone
    first.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    first.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0); // a virtual trigger's axis runs from -32768
    first.button(SDL_CONTROLLER_BUTTON_B, true);
    first.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    second.button(SDL_CONTROLLER_BUTTON_START, true);

    PADStatus s = read(0);
    EXPECT_EQ(s.err, PAD_ERR_NONE);
    EXPECT_EQ(s.stickX, 127);
    EXPECT_EQ(s.stickY, 127) << "up is positive on the console";
    EXPECT_EQ(s.substickX, -128);
    EXPECT_EQ(s.substickY, 0);
    EXPECT_EQ(s.triggerLeft, 255);
    EXPECT_EQ(s.triggerRight, 127);
    EXPECT_EQ(s.button, PAD_BUTTON_B | PAD_TRIGGER_Z | PAD_TRIGGER_L) << "a full trigger clicks, a half one not";
    // The keyboard's stick keys take the stick over from the controller.
    key(SDL_SCANCODE_DOWN, true);
    s = read(0);
    EXPECT_EQ(s.stickX, 0);
    EXPECT_EQ(s.stickY, -127);

    PADStatus all[PAD_MAX_CONTROLLERS];
    PADRead(all);
    EXPECT_EQ(all[1].err, PAD_ERR_NONE);
    EXPECT_EQ(all[1].button, PAD_BUTTON_START);
    EXPECT_EQ(all[2].err, PAD_ERR_NO_CONTROLLER);

    // Unplugged, port 1 is empty; plugged in again, it is back at rest.
    second.detach();
    EXPECT_EQ(read(1).err, PAD_ERR_NO_CONTROLLER);
    EXPECT_EQ(read(0).triggerLeft, 255) << "port 0 keeps its controller";
    second.attach();
    s = read(1);
    EXPECT_EQ(s.err, PAD_ERR_NONE);
    EXPECT_EQ(s.button, 0);

    // Without its controller port 0 still has the keyboard.
    first.detach();
    s = read(0);
    EXPECT_EQ(s.err, PAD_ERR_NONE);
    EXPECT_EQ(s.triggerLeft, 0);
    EXPECT_EQ(read(1).err, PAD_ERR_NONE);
    second.detach();
}

TEST_F(WindowTest, MotorCommandsRumbleTheControllerOfThePort)
{
    VirtualPad first, second;
    first.attach();
    second.attach();
    read(0);
    PADControlMotor(1, PAD_MOTOR_RUMBLE);
    EXPECT_EQ(first.rumble.calls, 0);
    EXPECT_EQ(second.rumble.calls, 1);
    EXPECT_GT(second.rumble.low, 0);
    PADControlMotor(1, PAD_MOTOR_STOP);
    EXPECT_EQ(second.rumble.low, 0);
    EXPECT_EQ(second.rumble.high, 0);
    PADControlMotor(0, PAD_MOTOR_RUMBLE);
    EXPECT_GT(first.rumble.high, 0);
    const u32 stops[4] = {PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD};
    PADControlAllMotors(stops);
    EXPECT_EQ(first.rumble.low, 0);
    PADControlMotor(3, PAD_MOTOR_RUMBLE); // an empty port: nothing to rumble
    first.detach();
    second.detach();
}

TEST_F(WindowTest, AScriptDrivesThePortsInAWindow)
{
    std::string why;
    ASSERT_TRUE(PADHostLoadScript("0 0 press Y\n0 2 connect\n", why)) << why;
    key(SDL_SCANCODE_X, true);
    PADStatus s = read(0);
    EXPECT_EQ(s.button, PAD_BUTTON_Y);
    EXPECT_EQ(read(2).err, PAD_ERR_NONE);
}

TEST(WindowDeathTest, ClosingTheWindowEndsAfterTheFrame)
{
    auto closeIt = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        hostConfig().virtualClock = true;
        hostWindowOpen();
        const u32 before = VIGetRetraceCount();
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        VIWaitForRetrace();
        std::fprintf(stderr, "still running after %u\n", before);
        std::exit(2);
    };
    EXPECT_EXIT(closeIt(), testing::ExitedWithCode(0), "");
}

TEST(WindowDeathTest, ABadKeymapFileStopsWithItsLine)
{
    const std::string file = testing::TempDir() + "keymap_" + std::to_string(getpid()) + ".txt";
    std::ofstream(file) << "Space A\nF13 start\nTab nothing\n";
    HostConfig saved = hostConfig();
    hostConfig().keymapFile = file;
    EXPECT_EXIT(hostWindowOpen(), testing::ExitedWithCode(1),
                "key map '" + file + "' line 3: unknown button 'nothing'");
    hostConfig().keymapFile = file + ".missing";
    EXPECT_EXIT(hostWindowOpen(), testing::ExitedWithCode(1), "cannot read key map");
    hostConfig() = saved;
    std::remove(file.c_str());
}

// A host clock that moves only when the window sleeps on it or a test moves
// it: the pacing is checked on the times it asks for, whatever the machine.
struct StepClock final : HostClock {
    time_point t = time_point(std::chrono::seconds(1000));
    std::vector<time_point> sleeps;
    time_point now() override { return t; }
    void sleepUntil(time_point when) override
    {
        sleeps.push_back(when);
        t = std::max(t, when);
    }
};

TEST(WindowClock, RealInAWindowPacedAtTheTelevisionRate)
{
    using us = std::chrono::microseconds;
    struct Case {
        u32 tv;
        us period;
    } cases[] = {{VI_NTSC, us(16667)}, {VI_PAL, us(20000)}, {VI_EURGB60, us(16667)}};
    HostConfig saved = hostConfig();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tv);
        StepClock clock;
        hostSetClock(&clock);
        hostConfig().tvFormat = c.tv;
        hostWindowOpen();
        EXPECT_TRUE(OSHostIsRealTime());
        const StepClock::time_point open = clock.t;
        const OSTime t0 = OSGetTime();
        // Each retrace waits for the next period's start, counted from the
        // window's opening, and the console's clock follows the host's.
        const int n = 6;
        for (int i = 1; i <= n; ++i) {
            VIWaitForRetrace();
            ASSERT_EQ(clock.sleeps.size(), size_t(i));
            EXPECT_EQ(clock.sleeps.back(), open + i * c.period);
        }
        EXPECT_EQ(OSGetTime() - t0, OSTime(n * c.period.count()) * (OS_TIMER_CLOCK / 500000) / 2);
        // A frame a little late is made up at the next retrace, which does
        // not wait: the period's start is already past.
        clock.t += c.period + c.period / 2;
        VIWaitForRetrace();
        EXPECT_EQ(clock.sleeps.back(), open + (n + 1) * c.period);
        EXPECT_EQ(clock.t, open + (n + 1) * c.period + c.period / 2);
        // A frame more than a period late is not made up by rushing the next
        // ones: the pace starts again from the retrace that found it late.
        clock.t += 3 * c.period;
        const size_t sleeps = clock.sleeps.size();
        VIWaitForRetrace();
        EXPECT_EQ(clock.sleeps.size(), sleeps);
        const StepClock::time_point late = clock.t;
        VIWaitForRetrace();
        EXPECT_EQ(clock.sleeps.back(), late + c.period);
        hostWindowClose();
        EXPECT_FALSE(OSHostIsRealTime());
        hostSetClock(nullptr);
    }
    // The virtual clock stays headless in a window: one frame, 1/60 s, and
    // no waiting on the host's clock.
    StepClock clock;
    hostSetClock(&clock);
    hostConfig().virtualClock = true;
    hostWindowOpen();
    const OSTime t0 = OSGetTime();
    VIWaitForRetrace();
    EXPECT_EQ(OSGetTime() - t0, OSHostFrameTicks());
    EXPECT_TRUE(clock.sleeps.empty());
    hostWindowClose();
    hostSetClock(nullptr);
    hostConfig() = saved;
}

TEST(WindowPicture, TheScreenIsLetterboxedAtFourToThree)
{
    GXRenderModeObj ntsc, pal;
    GXAdjustForOverscan(&GXNtsc480IntDf, &ntsc, 0, 16);
    GXAdjustForOverscan(&GXPal528IntDf, &pal, 0, 16);
    struct Case {
        int outW, outH;
        const GXRenderModeObj* mode;
        HostRect expected;
    } cases[] = {
        {640, 480, &GXNtsc480IntDf, {0, 0, 640, 480}},
        {960, 720, &ntsc, {0, 24, 960, 672}},           // 16 lines of overscan above and below
        {1920, 1080, &ntsc, {240, 36, 1440, 1008}},     // wide: bars left and right
        {800, 1000, &ntsc, {0, 220, 800, 560}},         // tall: bars above and below
        {640, 480, &GXPal528IntDf, {0, 19, 640, 442}},  // 528 of PAL's 574 lines
        {1148, 861, &pal, {0, 59, 1148, 744}},
    };
    for (const Case& c : cases) {
        const HostRect r = hostWindowPictureRect(c.outW, c.outH, *c.mode);
        EXPECT_EQ(r.x, c.expected.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.y, c.expected.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.w, c.expected.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.h, c.expected.h) << c.outW << "x" << c.outH;
    }
}
