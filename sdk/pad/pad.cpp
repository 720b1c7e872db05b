/*
 * Answers the game's pad calls for four ports, either from a timed script or from the host window.
 * A script is parsed and fully checked into a list of events when it loads; PADRead then applies
 * the events that have come due and copies the port states out. The state sits in one global
 * record, g_pad, which also notes motor, reset and recalibrate requests for the host controls to
 * report. Events are applied without a second check, so checkEvent() and apply() must agree on the
 * commands they know.
 */
#include "pad/pad.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "host/host.h"
#include "host/window.h"
#include "os/os.h"

namespace {

struct Port {
    bool connected = false;
    PADStatus state{};
};

// One script line: at frame, what changes on one port (port -1: the reset button).
struct Event {
    u32 frame;
    int port;
    std::string command;
    std::vector<std::string> args;
    int line;
};

struct PadHost {
    Port ports[PAD_MAX_CONTROLLERS];
    std::vector<Event> events;
    // Index of the first event not applied yet; it only moves forward until the whole record is
    // replaced.
    size_t next = 0;
    u32 motorCommand[PAD_MAX_CONTROLLERS] = {};
    u32 motorCount[PAD_MAX_CONTROLLERS] = {};
    u32 resetMask = 0, recalibrateMask = 0;
    // Kept apart from events: a loaded script shuts out the window's input even after its last
    // event has been applied.
    bool scriptLoaded = false;
};

PadHost atRest()
{
    PadHost p;
    p.ports[0].connected = true;
    return p;
}

PadHost g_pad = atRest();

// Replaces the whole record, so script, motor counts and request masks go together. The reset
// button's state lives in the OS module and keeps its value.
void defaults()
{
    g_pad = atRest();
}

struct ButtonName {
    const char* name;
    u16 bit;
};

const ButtonName kButtons[] = {
    {"A", PAD_BUTTON_A},         {"B", PAD_BUTTON_B},           {"X", PAD_BUTTON_X},
    {"Y", PAD_BUTTON_Y},         {"Z", PAD_TRIGGER_Z},          {"L", PAD_TRIGGER_L},
    {"R", PAD_TRIGGER_R},        {"START", PAD_BUTTON_START},   {"UP", PAD_BUTTON_UP},
    {"DOWN", PAD_BUTTON_DOWN},   {"LEFT", PAD_BUTTON_LEFT},     {"RIGHT", PAD_BUTTON_RIGHT},
};

} // namespace

// Leaves bit untouched when the name is unknown; apply() relies on that to make "none" count as 0.
bool PADHostButtonBit(const std::string& name, u16& bit)
{
    for (const ButtonName& b : kButtons)
        if (!strcasecmp(name.c_str(), b.name)) {
            bit = b.bit;
            return true;
        }
    return false;
}

namespace {

// Writes out only on success. strtol stops at the first character it can't use, so "12x" leaves
// end at the x and is refused.
bool parseInt(const std::string& s, long lo, long hi, long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Checks one event's arguments; apply() relies on them being valid.
bool checkEvent(const Event& e, std::string& why)
{
    const std::string& c = e.command;
    size_t n = e.args.size();
    if (e.port < 0) {
        // The comma expressions here and below set why and still yield false, so message and
        // result come from one return.
        if (c == "down" || c == "up")
            return n == 0 || (why = "reset takes no values", false);
        why = "reset is followed by 'down' or 'up'";
        return false;
    }
    if (c == "connect" || c == "disconnect")
        return n == 0 || (why = c + " takes no values", false);
    if (c == "press" || c == "release" || c == "buttons") {
        for (const std::string& a : e.args) {
            u16 bit;
            // Only "buttons" accepts "none", because it replaces the whole set and needs a way to
            // write an empty one; press and release just add or remove bits.
            if (!PADHostButtonBit(a, bit) && !(c == "buttons" && !strcasecmp(a.c_str(), "none"))) {
                why = "unknown button '" + a + "'";
                return false;
            }
        }
        return n > 0 || (why = c + " needs at least one button", false);
    }
    long lo, hi;
    if (c == "stick" || c == "cstick") {
        lo = -128;
        hi = 127;
    } else if (c == "triggers" || c == "analog") {
        lo = 0;
        hi = 255;
    } else {
        why = "unknown command '" + c + "'";
        return false;
    }
    long v;
    if (n != 2 || !parseInt(e.args[0], lo, hi, v) || !parseInt(e.args[1], lo, hi, v)) {
        why = c + " needs two whole numbers from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    return true;
}

void apply(const Event& e)
{
    if (e.port < 0) {
        OSHostSetResetButton(e.command == "down");
        return;
    }
    Port& p = g_pad.ports[e.port];
    PADStatus& s = p.state;
    const std::string& c = e.command;
    if (c == "connect") {
        p.connected = true;
    } else if (c == "disconnect") {
        p.connected = false;
        // Clearing the state here means a later connect starts with a controller at rest, not with
        // buttons still held.
        s = PADStatus();
    } else if (c == "press" || c == "release" || c == "buttons") {
        u16 bits = 0;
        for (const std::string& a : e.args) {
            u16 bit = 0;
            PADHostButtonBit(a, bit);
            bits |= bit;
        }
        if (c == "press")
            s.button |= bits;
        else if (c == "release")
            s.button &= (u16)~bits;
        else
            s.button = bits;
    } else {
        // checkEvent() has already proved both values whole numbers within the command's range, so
        // the narrowing casts below lose nothing.
        long a = std::strtol(e.args[0].c_str(), nullptr, 10);
        long b = std::strtol(e.args[1].c_str(), nullptr, 10);
        if (c == "stick") {
            s.stickX = (s8)a;
            s.stickY = (s8)b;
        } else if (c == "cstick") {
            s.substickX = (s8)a;
            s.substickY = (s8)b;
        } else if (c == "triggers") {
            s.triggerLeft = (u8)a;
            s.triggerRight = (u8)b;
        } else {
            s.analogA = (u8)a;
            s.analogB = (u8)b;
        }
    }
}

// Catches up with the frame counter, and runs only from PADRead. With a press at frame 10 and its
// release at frame 12, a first read at frame 15 applies both and never shows the press. Events of
// one frame apply in file order.
void advanceScript()
{
    u32 now = hostFrameNumber();
    while (g_pad.next < g_pad.events.size() && g_pad.events[g_pad.next].frame <= now)
        apply(g_pad.events[g_pad.next++]);
}

// Scales both axes by one factor, so the direction is kept but for rounding. With radius 56, (80,
// 60) has length 100 and scale 0.56, giving 44.8 and 33.6, stored as 44 and 33. Cutting toward
// zero keeps the rounded point inside the circle.
void clampStick(s8& x, s8& y, int radius)
{
    int ix = x, iy = y;
    int d2 = ix * ix + iy * iy;
    if (d2 <= radius * radius)
        return;
    double scale = radius / std::sqrt((double)d2);
    x = (s8)std::trunc(ix * scale);
    y = (s8)std::trunc(iy * scale);
}

} // namespace

bool PADHostLoadScript(const std::string& text, std::string& message)
{
    defaults();
    u32 lastFrame = 0;
    // Collected locally and moved into g_pad once the whole text has passed, so a bad line never
    // leaves half a script behind.
    std::vector<Event> events;
    auto take = [&](const std::vector<std::string>& w, int number, std::string& why) {
        long frame, port = -1;
        if (!parseInt(w[0], 0, UINT32_MAX, frame))
            return why = "a line begins with a frame number, not '" + w[0] + "'", false;
        if (w.size() < 3)
            return why = "a line needs a frame, a port (0-3 or 'reset') and a command", false;
        // advanceScript() stops at the first event that is not due, so frames may repeat but must
        // not go back.
        if ((u32)frame < lastFrame)
            return why = "frame " + w[0] + " comes after frame " + std::to_string(lastFrame), false;
        lastFrame = (u32)frame;
        if (w[1] == "reset")
            port = -1;
        else if (!parseInt(w[1], 0, PAD_MAX_CONTROLLERS - 1, port))
            return why = "the port is 0 to 3 or 'reset', not '" + w[1] + "'", false;
        Event e{(u32)frame, (int)port, w[2], std::vector<std::string>(w.begin() + 3, w.end()), number};
        // checkEvent() and apply() compare commands exactly, so the lower case has to be in place
        // before either sees the event.
        for (char& ch : e.command)
            ch = (char)std::tolower((unsigned char)ch);
        if (!checkEvent(e, why))
            return false;
        events.push_back(std::move(e));
        return true;
    };
    if (!hostParseLines(text, message, take)) {
        defaults();
        return false;
    }
    g_pad.events = std::move(events);
    g_pad.scriptLoaded = true;
    return true;
}

void PADHostReset(void)
{
    defaults();
}

BOOL PADInit(void)
{
    // Later calls return at once and leave the ports and script position alone. PADHostReset does
    // not clear this flag, so a PADInit after it does not load the file again.
    static bool loaded = false;
    if (loaded)
        return TRUE;
    loaded = true;
    defaults();
    const std::string& file = hostConfig().padFile;
    if (file.empty())
        return TRUE;
    hostLoadTextFile(file, "pad script", &PADHostLoadScript);
    return TRUE;
}

// status must have room for PAD_MAX_CONTROLLERS records.
u32 PADRead(PADStatus* status)
{
    // A script drives the ports even in a window (demonstrations).
    if (!g_pad.scriptLoaded && hostWindowIsOpen()) {
        hostWindowReadPads(status);
        return 0;
    }
    advanceScript();
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        if (g_pad.ports[i].connected) {
            // The port's own err is not used; it is written on the copy, according to whether the
            // port is connected.
            status[i] = g_pad.ports[i].state;
            status[i].err = PAD_ERR_NONE;
        } else {
            status[i] = PADStatus();
            status[i].err = PAD_ERR_NO_CONTROLLER;
        }
    }
    return 0;
}

void PADClampCircle(PADStatus* status)
{
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        // Ports reporting an error are left as they are.
        if (status[i].err != PAD_ERR_NONE)
            continue;
        clampStick(status[i].stickX, status[i].stickY, PAD_STICK_RADIUS);
        clampStick(status[i].substickX, status[i].substickY, PAD_SUBSTICK_RADIUS);
    }
}

// Only collects the channel bits for PADHostResetMask; the ports themselves do not change.
BOOL PADReset(u32 mask)
{
    g_pad.resetMask |= mask;
    return TRUE;
}

BOOL PADRecalibrate(u32 mask)
{
    g_pad.recalibrateMask |= mask;
    return TRUE;
}

void PADControlMotor(s32 chan, u32 command)
{
    if (chan < 0 || chan >= PAD_MAX_CONTROLLERS)
        return;
    g_pad.motorCommand[chan] = command;
    // Counts every command for a valid port, including one that repeats the last.
    ++g_pad.motorCount[chan];
    // The window gets just on or off, so both stop commands arrive as off.
    hostWindowMotor(chan, command == PAD_MOTOR_RUMBLE);
}

void PADControlAllMotors(const u32* commands)
{
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i)
        PADControlMotor(i, commands[i]);
}

bool PADHostScriptLoaded(void)
{
    return g_pad.scriptLoaded;
}

u32 PADHostMotorCommand(s32 chan)
{
    return chan >= 0 && chan < PAD_MAX_CONTROLLERS ? g_pad.motorCommand[chan] : 0;
}

u32 PADHostMotorCount(s32 chan)
{
    return chan >= 0 && chan < PAD_MAX_CONTROLLERS ? g_pad.motorCount[chan] : 0;
}

u32 PADHostResetMask(void)
{
    return g_pad.resetMask;
}

u32 PADHostRecalibrateMask(void)
{
    return g_pad.recalibrateMask;
}
