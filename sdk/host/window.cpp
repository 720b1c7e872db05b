/*
 * Shows captured frames in an SDL window and turns the keyboard and game controllers into pad
 * states. Opening creates one shared Window behind g_window; the entry points that use it test
 * that pointer first and do nothing, or answer empty, without it. Each retrace waits for its time
 * if paced, draws the picture, then drains the SDL events, which update the held keys, the
 * controller ports and the reset button. Pad reads combine that stored state with the controllers'
 * current axes and buttons. The key map is kept apart from the window, so it can be loaded before
 * the window exists.
 */
#include "host/window.h"

#include <SDL.h>
#include <strings.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gx/gx.h"
#include "host/host.h"
#include "os/os.h"
#include "pad/pad.h"
#include "vi/vi.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a key stands for.
enum ControlKind : u8 { kNone, kButton, kStick, kCStick, kReset };
// These values index the four flags per stick in addKeyboard, so they must stay 0 to 3.
enum Direction : u8 { kUp, kDown, kLeft, kRight };

// A default Control is an unbound key, which is why a freshly sized Keymap maps nothing.
struct Control {
    ControlKind kind = kNone;
    u16 value = 0; // the button bit, or the direction
};

struct ControlName {
    const char* name;
    Control control;
};

// Besides the pad's buttons.
const ControlName kControls[] = {
    {"stick-up", {kStick, kUp}},
    {"stick-down", {kStick, kDown}},
    {"stick-left", {kStick, kLeft}},
    {"stick-right", {kStick, kRight}},
    {"cstick-up", {kCStick, kUp}},
    {"cstick-down", {kCStick, kDown}},
    {"cstick-left", {kCStick, kLeft}},
    {"cstick-right", {kCStick, kRight}},
    {"reset", {kReset, 0}},
    {"none", {kNone, 0}},
};

// The control is spelled as in a key-map file, so one table both fills the default map and is
// printed by hostWindowPrintKeymap.
struct DefaultKey {
    SDL_Scancode key;
    const char* control;
};

// Keys by position on a US layout: the arrows and IJKL for the sticks, the
// face buttons on the bottom-left letters, the D-pad on TFGH.
const DefaultKey kDefaultKeys[] = {
    {SDL_SCANCODE_UP, "stick-up"},      {SDL_SCANCODE_DOWN, "stick-down"},
    {SDL_SCANCODE_LEFT, "stick-left"},  {SDL_SCANCODE_RIGHT, "stick-right"},
    {SDL_SCANCODE_I, "cstick-up"},      {SDL_SCANCODE_K, "cstick-down"},
    {SDL_SCANCODE_J, "cstick-left"},    {SDL_SCANCODE_L, "cstick-right"},
    {SDL_SCANCODE_X, "A"},              {SDL_SCANCODE_Z, "B"},
    {SDL_SCANCODE_C, "X"},              {SDL_SCANCODE_S, "Y"},
    {SDL_SCANCODE_D, "Z"},              {SDL_SCANCODE_Q, "L"},
    {SDL_SCANCODE_W, "R"},              {SDL_SCANCODE_RETURN, "START"},
    {SDL_SCANCODE_T, "UP"},             {SDL_SCANCODE_G, "DOWN"},
    {SDL_SCANCODE_F, "LEFT"},           {SDL_SCANCODE_H, "RIGHT"},
    {SDL_SCANCODE_BACKSPACE, "reset"},
};

// Tries the pad's buttons first, then kControls without regard to case. When nothing matches, out
// keeps its old value.
bool findControl(const std::string& name, Control& out)
{
    u16 bit;
    if (PADHostButtonBit(name, bit)) {
        out = {kButton, bit};
        return true;
    }
    for (const ControlName& n : kControls)
        if (!strcasecmp(name.c_str(), n.name)) {
            out = n.control;
            return true;
        }
    return false;
}

// Holds SDL_NUM_SCANCODES entries, as Window::held does, so one index serves both.
typedef std::vector<Control> Keymap; // by scancode

Keymap defaultKeymap()
{
    Keymap map(SDL_NUM_SCANCODES);
    for (const DefaultKey& k : kDefaultKeys)
        findControl(k.control, map[k.key]);
    return map;
}

// A full stick or trigger from a key.
constexpr int kKeyStick = 127;
constexpr u8 kFullTrigger = 255;
// Controller axes nearer the centre than this read as centred (stick noise).
constexpr int kDeadZone = 2048;
// An analog trigger pressed this far also gives the digital L or R.
constexpr u8 kTriggerClick = 230;
// Rumble is asked for a while and renewed before it runs out.
constexpr Uint32 kRumbleMs = 60000;
// At 60 frames a second this is 30 s and at 50 it is 36 s, well inside the 60 s that each request
// lasts.
constexpr u32 kRumbleRenewFrames = 1800;

// A null controller marks a free port. SDL names a controller by device index when it is added but
// by instance id when it is removed, so the id is kept here for unplug.
struct Port {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool motorOn = false;
    u32 motorFrame = 0; // when the rumble was last asked for
};

// Owns its SDL handles, but has no destructor to release them: hostWindowClose must do so before
// the delete.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    u32 textureW = 0, textureH = 0;
    bool controllers = false;
    Port ports[PAD_MAX_CONTROLLERS];
    std::vector<bool> held = std::vector<bool>(SDL_NUM_SCANCODES);
    std::vector<u8> picture;
    // The time the current retrace is due. It advances by whole periods rather than from the
    // moment of waking, so small sleep errors do not add up.
    Clock::time_point nextRetrace;
    bool paced = false;
    HostWindowStats stats;
};

// Filled before main runs, through PADHostButtonBit, so that function must not depend on objects
// another source file constructs at start-up.
Keymap g_keymap = defaultKeymap();
Window* g_window = nullptr;

// Once hostWindowOpen has registered hostWindowClose, the exit also releases whatever was opened
// before the failure.
SDK_NORETURN void fail(const char* what)
{
    std::fprintf(stderr, "pim2: %s: %s\n", what, SDL_GetError());
    hostExit(1);
}

// The state is recorded even for an empty port; plugIn clears it, so a controller plugged in later
// does not start rumbling. Noting the frame restarts the renewal interval that takeInput checks.
void setMotor(Port& p, bool on)
{
    p.motorOn = on;
    p.motorFrame = hostFrameNumber();
    if (p.controller)
        SDL_GameControllerRumble(p.controller, on ? 0xffff : 0, on ? 0xffff : 0, on ? kRumbleMs : 0);
}

void plugIn(int deviceIndex)
{
    Window& w = *g_window;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller announced a second time must not take a second port.
    for (const Port& p : w.ports)
        if (p.controller && p.id == id)
            return;
    // The lowest free port is taken, so the first controller shares port 0 with the keyboard.
    for (Port& p : w.ports) {
        if (p.controller)
            continue;
        p.controller = SDL_GameControllerOpen(deviceIndex);
        if (!p.controller) {
            std::fprintf(stderr, "WARNING: cannot open game controller %d: %s\n", deviceIndex, SDL_GetError());
            return;
        }
        p.id = id;
        p.motorOn = false;
        return;
    }
    // More controllers than ports: this one is left out.
}

// The other controllers keep their ports; the freed one goes to the next controller plugged in.
// Resetting the whole Port also forgets its rumble.
void unplug(SDL_JoystickID id)
{
    for (Port& p : g_window->ports)
        if (p.controller && p.id == id) {
            SDL_GameControllerClose(p.controller);
            p = Port();
        }
}

void takeInput()
{
    Window& w = *g_window;
    SDL_Event e;
    bool quit = false;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        // Only noted here, so the remaining events are handled before the program ends below.
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The scancode becomes an index into held, so values outside the array are dropped.
            if (e.key.keysym.scancode > SDL_SCANCODE_UNKNOWN && e.key.keysym.scancode < SDL_NUM_SCANCODES)
                w.held[e.key.keysym.scancode] = e.type == SDL_KEYDOWN;
            break;
        case SDL_WINDOWEVENT:
            // Keys let go in another window would otherwise stay held.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                w.held.assign(w.held.size(), false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            plugIn(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            unplug(e.cdevice.which);
            break;
        default:
            break;
        }
    }
    // A script drives the reset button too when there is one.
    if (!PADHostScriptLoaded()) {
        // All held keys are combined because several may be bound to reset: letting go of one
        // keeps the button down while another is held.
        bool reset = false;
        for (size_t k = 0; k < w.held.size(); ++k)
            reset |= w.held[k] && g_keymap[k].kind == kReset;
        OSHostSetResetButton(reset);
    }
    // The difference is unsigned: if the frame number has fallen below motorFrame it becomes huge,
    // and the rumble is renewed at once instead of waiting.
    for (Port& p : w.ports)
        if (p.controller && p.motorOn && hostFrameNumber() - p.motorFrame >= kRumbleRenewFrames)
            setMotor(p, true);
    if (quit) {
        std::printf("pim2: window closed after %u frames\n", VIGetRetraceCount());
        hostExit(0);
    }
}

s8 axisValue(SDL_GameController* c, SDL_GameControllerAxis axis, bool up)
{
    int v = SDL_GameControllerGetAxis(c, axis);
    if (v > -kDeadZone && v < kDeadZone)
        return 0;
    // The host's y axes grow downwards, the console's upwards.
    if (up)
        v = v == -32768 ? 32767 : -v;
    // Keeps the high byte, -128 to 127; the first value past the dead zone, 2048, gives 8. Plain
    // negation of -32768 would give 32768 and so 128, which s8 cannot hold, hence the special case
    // above.
    return (s8)(v >> 8);
}

u8 triggerValue(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    int v = SDL_GameControllerGetAxis(c, axis);
    // Scales 0..32767 to 0..255, rounding down: 16384 gives 127. With kTriggerClick at 230 the
    // digital press begins at 29555, about nine tenths of the travel.
    return v <= 0 ? 0 : (u8)(v * 255 / 32767);
}

PADStatus controllerState(SDL_GameController* c)
{
    struct ButtonMap {
        SDL_GameControllerButton from;
        u16 to;
    };
    static const ButtonMap kButtons[] = {
        {SDL_CONTROLLER_BUTTON_A, PAD_BUTTON_A},          {SDL_CONTROLLER_BUTTON_B, PAD_BUTTON_B},
        {SDL_CONTROLLER_BUTTON_X, PAD_BUTTON_X},          {SDL_CONTROLLER_BUTTON_Y, PAD_BUTTON_Y},
        {SDL_CONTROLLER_BUTTON_START, PAD_BUTTON_START},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_TRIGGER_Z},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_BUTTON_UP},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_BUTTON_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_BUTTON_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_BUTTON_RIGHT},
    };
    // Zeroed first, so err stays 0 and marks the port as working.
    PADStatus s{};
    for (const ButtonMap& b : kButtons)
        if (SDL_GameControllerGetButton(c, b.from))
            s.button |= b.to;
    s.stickX = axisValue(c, SDL_CONTROLLER_AXIS_LEFTX, false);
    s.stickY = axisValue(c, SDL_CONTROLLER_AXIS_LEFTY, true);
    s.substickX = axisValue(c, SDL_CONTROLLER_AXIS_RIGHTX, false);
    s.substickY = axisValue(c, SDL_CONTROLLER_AXIS_RIGHTY, true);
    s.triggerLeft = triggerValue(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s.triggerRight = triggerValue(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    if (s.triggerLeft >= kTriggerClick)
        s.button |= PAD_TRIGGER_L;
    if (s.triggerRight >= kTriggerClick)
        s.button |= PAD_TRIGGER_R;
    return s;
}

// Adds the held keys to port 0; a stick with a key held follows the keys.
void addKeyboard(PADStatus& s)
{
    const std::vector<bool>& held = g_window->held;
    // Row 0 is the main stick and row 1 the C-stick, chosen by the comparison with kCStick below;
    // the columns follow Direction.
    int stick[2][4] = {};
    for (size_t k = 0; k < held.size(); ++k) {
        if (!held[k])
            continue;
        const Control c = g_keymap[k];
        if (c.kind == kButton) {
            s.button |= c.value;
            // A key has no travel, so the analog value is set to full along with the digital bit,
            // for code that reads only one of them.
            if (c.value == PAD_TRIGGER_L)
                s.triggerLeft = kFullTrigger;
            if (c.value == PAD_TRIGGER_R)
                s.triggerRight = kFullTrigger;
        } else if (c.kind == kStick || c.kind == kCStick) {
            stick[c.kind == kCStick][c.value] = 1;
        }
    }
    s8* xy[2][2] = {{&s.stickX, &s.stickY}, {&s.substickX, &s.substickY}};
    for (int i = 0; i < 2; ++i) {
        // A stick with no key held keeps the controller's value. Otherwise both axes are replaced:
        // right and up give 127, 127, while left and right together cancel to 0.
        if (!(stick[i][kUp] | stick[i][kDown] | stick[i][kLeft] | stick[i][kRight]))
            continue;
        *xy[i][0] = (s8)(kKeyStick * (stick[i][kRight] - stick[i][kLeft]));
        *xy[i][1] = (s8)(kKeyStick * (stick[i][kUp] - stick[i][kDown]));
    }
}

// The television's screen, 4:3, in the render mode's units: a line is 640
// units wide from x origin 40, and PAL has 574 lines to the others' 480.
constexpr int kScreenWidth = 640;
constexpr int kScreenLeft = 40;

int screenLines(const GXRenderModeObj& mode)
{
    // The low two bits of viTVmode hold the scan mode; the television format lies above them.
    const u32 format = mode.viTVmode >> 2;
    return format == VI_PAL || format == VI_DEBUG_PAL ? 574 : 480;
}

} // namespace

void hostWindowOpen()
{
    if (g_window)
        return;
    const HostConfig& config = hostConfig();
    // Read before SDL starts, so a bad file ends the program without a window flashing up.
    if (!config.keymapFile.empty())
        hostLoadTextFile(config.keymapFile, "key map", &hostWindowLoadKeymap);

    // Ctrl-C stops the program as it does headless; a controller keeps
    // working when the window is not in front.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        fail("cannot open a window");
    // Set before the remaining steps, and the close function registered right after, so that a
    // failure further down still cleans up a half-opened window.
    g_window = new Window;
    Window& w = *g_window;
    hostAtExit(&hostWindowClose);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (config.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow("pim2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, flags);
    if (!w.window)
        fail("cannot open a window");
    w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    // Falls back to drawing on the CPU when no default renderer can be made.
    if (!w.renderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer)
        fail("cannot draw into the window");
    if (config.fullscreen)
        SDL_ShowCursor(SDL_DISABLE);
    // Without controllers the keyboard still plays.
    w.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!w.controllers)
        std::fprintf(stderr, "WARNING: no game controllers: %s\n", SDL_GetError());
    if (!config.virtualClock)
        OSHostUseRealTime(TRUE);
    w.paced = !config.virtualClock;
    // Pacing counts from here, so the first retrace is due one period after opening.
    w.nextRetrace = hostClock().now();
    // Controllers already plugged in come as events; take them now.
    takeInput();
}

void hostWindowClose()
{
    if (!g_window)
        return;
    // This may run on a half-opened window, so each handle is tested. The texture goes before its
    // renderer and the renderer before its window, since each belongs to the next.
    Window& w = *g_window;
    for (Port& p : w.ports)
        if (p.controller)
            SDL_GameControllerClose(p.controller);
    if (w.texture)
        SDL_DestroyTexture(w.texture);
    if (w.renderer)
        SDL_DestroyRenderer(w.renderer);
    if (w.window)
        SDL_DestroyWindow(w.window);
    if (w.controllers)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    delete g_window;
    g_window = nullptr;
    OSHostUseRealTime(FALSE);
    // Lets go of the button, or a reset key held while closing would leave it pressed with nothing
    // left to release it.
    OSHostSetResetButton(FALSE);
}

bool hostWindowIsOpen()
{
    return g_window != nullptr;
}

void hostWindowRetrace()
{
    if (!g_window)
        return;
    Window& w = *g_window;
    if (w.paced) {
        const u32 format = VIGetTvFormat();
        const auto period = std::chrono::microseconds(format == VI_PAL || format == VI_DEBUG_PAL ? 20000 : 16667);
        // Say the period is 16.7 ms and a retrace is due at 100. Reached at 110, it keeps its
        // schedule and the next is due at 116.7, so a small delay is absorbed. Reached at 120,
        // more than a period late, the schedule restarts there and the next is due at 136.7.
        w.nextRetrace += period;
        const auto now = hostClock().now();
        // A frame that took too long is not made up for by rushing the next ones.
        if (w.nextRetrace + period < now)
            w.nextRetrace = now;
        else
            hostClock().sleepUntil(w.nextRetrace);
    }
    u32 width, height;
    // With no mode set or nothing captured the window keeps its last picture, but input is still
    // taken, so it goes on responding.
    const GXRenderModeObj* mode = VIHostRenderMode();
    if (mode && VIHostCapture(w.picture, width, height))
        hostWindowShow(w.picture.data(), width, height, *mode);
    takeInput();
}

void hostWindowShow(const u8* rgb, u32 width, u32 height, const GXRenderModeObj& mode)
{
    if (!g_window)
        return;
    Window& w = *g_window;
    // Uses the real steady clock, not hostClock, because the statistics measure actual time spent.
    const auto start = Clock::now();
    // The texture is reused until the picture's size changes. If creating it failed, the pointer
    // is null and the next call tries again.
    if (!w.texture || w.textureW != width || w.textureH != height) {
        if (w.texture)
            SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, (int)width,
                                      (int)height);
        w.textureW = width;
        w.textureH = height;
    }
    // Black fills the letterbox bars and whatever the picture leaves uncovered; it is also all
    // that shows if the upload fails.
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    if (w.texture && SDL_UpdateTexture(w.texture, nullptr, rgb, (int)width * 3) == 0) {
        int outW = 0, outH = 0;
        // Asked for at each picture because the window can be resized at any time.
        SDL_GetRendererOutputSize(w.renderer, &outW, &outH);
        const HostRect r = hostWindowPictureRect(outW, outH, mode);
        const SDL_Rect dst = {r.x, r.y, r.w, r.h};
        SDL_RenderCopy(w.renderer, w.texture, nullptr, &dst);
    }
    SDL_RenderPresent(w.renderer);
    ++w.stats.shown;
    w.stats.showSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

HostRect hostWindowPictureRect(int outW, int outH, const GXRenderModeObj& mode)
{
    // The largest 4:3 screen the window holds, centred.
    const double screenW = outW * 3 <= outH * 4 ? outW : outH * 4.0 / 3.0;
    // A 1280 x 720 window is too wide for 4:3, so the screen becomes 960 x 720 with left 160 and
    // top 0. With 480 lines both scales are 1.5, and a 640 x 480 picture at origin 40, 0 lands at
    // 160, 0 with size 960 x 720.
    const double screenH = screenW * 3.0 / 4.0;
    const double left = (outW - screenW) / 2, top = (outH - screenH) / 2;
    const double sx = screenW / kScreenWidth, sy = screenH / screenLines(mode);
    HostRect r;
    // An origin below 40 gives a negative offset, placing the picture's left edge outside the 4:3
    // screen: 24 moves it 24 pixels left at scale 1.5.
    r.x = (int)std::lround(left + ((int)mode.viXOrigin - kScreenLeft) * sx);
    r.y = (int)std::lround(top + mode.viYOrigin * sy);
    r.w = (int)std::lround(mode.viWidth * sx);
    r.h = (int)std::lround(mode.viHeight * sy);
    return r;
}

// Fills PAD_MAX_CONTROLLERS entries, so status must have room for them. With a window open port 0
// never reports a missing controller; without one every port does.
void hostWindowReadPads(PADStatus* status)
{
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        PADStatus& s = status[i];
        s = PADStatus();
        SDL_GameController* c = g_window ? g_window->ports[i].controller : nullptr;
        if (c)
            s = controllerState(c);
        // The keyboard is always plugged into port 0.
        if (i == 0 && g_window)
            addKeyboard(s);
        else if (!c)
            s.err = PAD_ERR_NO_CONTROLLER;
    }
}

void hostWindowMotor(s32 chan, bool on)
{
    if (g_window && chan >= 0 && chan < PAD_MAX_CONTROLLERS)
        setMotor(g_window->ports[chan], on);
}

bool hostWindowLoadKeymap(const std::string& text, std::string& message)
{
    // Edits a copy, so an error on a later line leaves g_keymap untouched. Starting from the
    // current map lets successive loads build on each other.
    Keymap map = g_keymap;
    auto take = [&](const std::vector<std::string>& w, int, std::string& why) {
        if (w.size() < 2)
            return why = "a line names a key, then the button or control it stands for", false;
        // Key names may have spaces ("Left Shift", "Keypad 8").
        std::string key = w[0];
        // The last word is the control and those before it are rejoined: "Left Shift A" binds the
        // key "Left Shift" to A.
        for (size_t i = 1; i + 1 < w.size(); ++i)
            key += " " + w[i];
        const SDL_Scancode code = SDL_GetScancodeFromName(key.c_str());
        if (code == SDL_SCANCODE_UNKNOWN)
            return why = "unknown key '" + key + "'", false;
        // Written straight into the copy, so the last line naming a key wins, and "none" unbinds
        // it.
        if (!findControl(w.back(), map[code]))
            return why = "unknown button '" + w.back() +
                         "' (A B X Y Z L R START UP DOWN LEFT RIGHT, stick-up/down/left/right, "
                         "cstick-up/down/left/right, reset or none)",
                   false;
        return true;
    };
    if (!hostParseLines(text, message, take))
        return false;
    g_keymap = std::move(map);
    return true;
}

void hostWindowResetKeymap()
{
    g_keymap = defaultKeymap();
}

void hostWindowPrintKeymap()
{
    std::printf("Default key map of the window (a --keymap file's lines change it):\n");
    for (const DefaultKey& k : kDefaultKeys)
        std::printf("  %-12s %s\n", SDL_GetScancodeName(k.key), k.control);
}

HostWindowStats hostWindowStats()
{
    // The counts live in the Window, so they must be read before it closes; afterwards they are
    // zero.
    return g_window ? g_window->stats : HostWindowStats();
}
