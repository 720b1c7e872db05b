// The program in a window (SDL's dummy video driver, virtual clock) over the
// sample level with the free camera, flown by keys and a game controller,
// shows the same frames as the headless run flown by the equivalent pad script.
#include "dvd/dvd.h"
#include "host/host.h"
#include "host/window.h"
#include "vi/vi.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The level's first frame is 414 (after the splash, the logo movies and the
// legal screen): from there on, input and compared pictures.
const u32 kFirstFrame = 414;
const u32 kLastFrame = 424;

struct KeyAt {
    u32 frame;
    SDL_Scancode key;
    bool down;
};
struct AxisAt {
    u32 frame;
    SDL_GameControllerAxis axis;
    Sint16 value;
};

// Default keys: Right is the stick's right, D is Z, I the C stick's up.
const KeyAt kKeys[] = {
    {415, SDL_SCANCODE_RIGHT, true}, {416, SDL_SCANCODE_RIGHT, false}, {416, SDL_SCANCODE_D, true},
    {417, SDL_SCANCODE_D, false},    {420, SDL_SCANCODE_I, true},      {422, SDL_SCANCODE_I, false},
};
const AxisAt kAxes[] = {
    {417, SDL_CONTROLLER_AXIS_LEFTY, -32768},  {418, SDL_CONTROLLER_AXIS_LEFTY, 0},
    {418, SDL_CONTROLLER_AXIS_RIGHTX, -32768}, {419, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767},
    {420, SDL_CONTROLLER_AXIS_RIGHTX, 0},      {421, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768},
};
const char kScript[] = "415 0 stick 127 0\n"
                       "416 0 stick 0 0\n"
                       "416 0 press Z\n"
                       "417 0 release Z\n"
                       "417 0 stick 0 127\n"
                       "418 0 stick 0 0\n"
                       "418 0 cstick -128 0\n"
                       "419 0 triggers 255 0\n"
                       "419 0 press L\n"
                       "420 0 cstick 0 127\n"
                       "421 0 triggers 0 0\n"
                       "421 0 release L\n"
                       "422 0 cstick 0 0\n";

std::string g_out;
std::vector<u64> g_hashes;
SDL_Joystick* g_joystick = nullptr;

void recordPicture(u32 frame)
{
    if (frame < kFirstFrame)
        return;
    std::vector<u8> rgb;
    u32 w, h;
    u64 hash = 14695981039346656037ull;
    if (VIHostCapture(rgb, w, h)) {
        // A word at a time (the picture's size is a multiple of 8 bytes).
        for (size_t i = 0; i + 8 <= rgb.size(); i += 8) {
            u64 word;
            std::memcpy(&word, rgb.data() + i, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
    }
    g_hashes.push_back(hash);
}

void headlessHook(u32 frame)
{
    recordPicture(frame);
}

void windowHook(u32 frame)
{
    recordPicture(frame);
    for (const KeyAt& k : kKeys) {
        if (k.frame != frame)
            continue;
        SDL_Event e{};
        e.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = k.key;
        SDL_PushEvent(&e);
    }
    for (const AxisAt& a : kAxes)
        if (a.frame == frame)
            SDL_JoystickSetVirtualAxis(g_joystick, a.axis, a.value);
}

void writeHashes()
{
    std::ofstream out(g_out);
    for (u64 h : g_hashes)
        out << h << "\n";
}

std::vector<u64> readHashes(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<u64> hashes;
    for (u64 h; in >> h;)
        hashes.push_back(h);
    return hashes;
}

// Runs the program up to its frame limit, which ends the process.
void run(const fs::path& out, bool window, const fs::path& script)
{
    HostConfig& c = hostConfig();
    c.disc = PIM2_BINARY_DIR "/disc";
    c.frames = kLastFrame;
    g_out = out.string();
    // The program starts at frame 0 on its own disc, whatever frames and disc
    // the tests before it in this process left.
    VIHostRestart();
    DVDHostSetRoot(c.disc);
    if (window) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        c.window = true;
        c.virtualClock = true;
        hostStart();
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        g_joystick = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&d));
        // Triggers rest at the low end of their axes.
        SDL_JoystickSetVirtualAxis(g_joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(g_joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        hostSetRetraceHook(&windowHook);
    } else {
        c.padFile = script.string();
        hostSetRetraceHook(&headlessHook);
    }
    hostAtExit(&writeHashes);
    static char name[] = "pim2", freeCamera[] = "-fc";
    char* argv[] = {name, freeCamera, nullptr};
    gameMain(2, argv);
}

TEST(WindowRunDeathTest, KeysAndControllerGiveTheFramesOfThePadScript)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_window_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "flight.pad") << kScript;
    EXPECT_EXIT(run(dir / "window.txt", true, ""), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(run(dir / "headless.txt", false, dir / "flight.pad"), testing::ExitedWithCode(0), "");
    const std::vector<u64> window = readHashes(dir / "window.txt");
    const std::vector<u64> headless = readHashes(dir / "headless.txt");
    const size_t n = kLastFrame - kFirstFrame + 1;
    ASSERT_EQ(window.size(), n);
    ASSERT_EQ(headless.size(), n);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(window[i], headless[i]) << "frame " << kFirstFrame + i;
    fs::remove_all(dir);
}

} // namespace
