// Host side of the console stand-in: the settings taken from pim2's command
// line, the frame counter shared by the modules, and the orderly exit.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include "types.h"

struct HostConfig {
    std::string disc = ".";   // folder that stands for the game disc
    u64 frames = 0;           // stop after this many displayed frames; 0: no limit
    std::string dumpDir;      // write every displayed frame as PNG here
    std::string padFile;      // scripted controller input
    std::string cardFile;     // the memory card in slot A; empty: no card
    u32 tvFormat = 0;         // VIGetTvFormat's answer (any value, to reach bad-format paths)
    u32 language = 0;         // OSGetLanguage's answer
    bool window = false;      // show the frames in a window and take live input
    bool fullscreen = false;  // the window fills the screen
    bool virtualClock = false; // keep the virtual clock (and no pacing) in a window
    std::string keymapFile;   // changes to the window's default key map
    u32 gxThreads = 0;        // threads drawing the graphics; 0: one per core
    std::string recordStreams; // the game notes its packed streams' files here instead of reading them
    std::string wavFile;      // write the audio output here, from the first audio frame
    bool mono = false;        // the console's sound setting is mono
};

HostConfig& hostConfig();

// Removes the host flags from argv (argv[0] stays) and applies them. Bad flags
// print a message and end the program with status 1; --help lists them and ends with 0.
void hostTakeFlags(int& argc, char** argv);

// Prepares the dump folder and opens the window when the flags ask for them
// (the start-up code calls it once the flags are taken). A dump folder or a
// window that cannot be used ends the program with status 1.
void hostStart();

// Makes the dump folder (hostConfig().dumpDir) if need be and proves that a
// file can be written in it, once per folder; a folder that cannot take the
// frames ends the program with a message and status 1.
void hostPrepareDumpFolder();

// Number of retraces since start: the stand-in's frame number.
u32 hostFrameNumber();
void hostAdvanceFrame();
void hostRestartFrames();

// For tests and measurements: called at every retrace with the frame number,
// after the frame is dumped and before a window shows it and takes its input
// (events pushed to the window here count from that frame on).
typedef void (*HostRetraceHook)(u32 frame);
void hostSetRetraceHook(HostRetraceHook hook);
void hostRunRetraceHook(u32 frame);

// The host's clock: the real time base of a window and the window's pacing
// read it. Tests put in a clock of their own (hostSetClock) so that the
// pacing is checked on times they choose, not on how busy the machine is;
// null puts back the machine's steady clock.
struct HostClock {
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~HostClock() = default;
    virtual time_point now() = 0;
    virtual void sleepUntil(time_point when) = 0;
};
void hostSetClock(HostClock* clock);
HostClock& hostClock();

// The console's libraries never touch the C library's error number; the
// stand-in's host calls would. Each entry point that calls the host keeps the
// caller's value with one of these.
struct HostErrnoKeeper {
    int saved;
    HostErrnoKeeper();
    ~HostErrnoKeeper();
};

// Functions run by hostExit before the process ends (dumps, saves).
typedef void (*HostExitFn)();
void hostAtExit(HostExitFn fn);
SDK_NORETURN void hostExit(int status);

// Host text files of lines (pad scripts, key maps): reads FILE and hands its
// text to parse. A file that cannot be read prints "pim2: cannot read WHAT
// 'FILE'"; one that is not a regular file or is larger than 16 MiB, or a
// parse error, "pim2: WHAT 'FILE' MESSAGE"; all end with status 1.
typedef bool (*HostTextParser)(const std::string& text, std::string& message);
void hostLoadTextFile(const std::string& file, const char* what, HostTextParser parse);
// Hands the words of each line of such a text to take ('#' starts a comment;
// lines without words are skipped). When take refuses a line (setting why),
// message becomes "line N: why" and the result is false.
typedef std::function<bool(const std::vector<std::string>& words, int line, std::string& why)> HostLineTaker;
bool hostParseLines(const std::string& text, std::string& message, const HostLineTaker& take);

// Writes a whole host file atomically: into a temporary file beside it
// ("PATH.tmpPID"), which is flushed to the disk and then renamed over path,
// and the folder is synced so that the rename outlives a power cut: path
// holds wholly the old contents or wholly the new ones. failStep (0 open,
// 1 write, 2 flush, 3 rename; -1 none) makes that step fail, for tests of the
// callers; afterStep, when given, is called after each step that succeeded
// (a test that ends the process there stands for a power cut). The temporary
// file never outlives a failure, only a process that stopped. True on success.
typedef void (*HostWriteStepFn)(int step);
bool hostWriteAtomic(const std::string& path, const void* data, size_t size, int failStep = -1,
                     HostWriteStepFn afterStep = nullptr);
// Removes the temporary files that writes of path by stopped processes left
// beside it: those of this process and of pids that name no live process (a
// second instance's write in flight is kept).
void hostRemoveStaleTemps(const std::string& path);

// Writes an 8-bit RGB image as PNG. Returns false (after printing why) on failure.
bool hostWritePng(const std::string& path, u32 width, u32 height, const u8* rgb);

// The program's entry, called by the stand-in's start-up code once the host
// flags are taken out of the argument list.
int gameMain(int argc, char** argv);

// The stand-in's own demonstration, drawn into frames the game's video layer
// sets up and presents: lists the disc and sets up the drawing for the mode;
// per frame, polls the pads for the background colour (channels 0..1, the
// colour following the A button), then draws a rotating cube.
struct GXRenderModeObj;
void hostDemoBegin(const GXRenderModeObj& mode);
void hostDemoBackground(f32 rgb[3]);
void hostDemoDraw(u32 frame);
