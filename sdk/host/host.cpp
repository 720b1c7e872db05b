/*
 * Takes the host's own flags out of the command line into one shared configuration, then offers
 * the services the rest of the program leans on: a replaceable clock, a frame counter, a retrace
 * hook, text file loading, atomic file writes and an orderly exit. Flags must be taken before
 * hostStart, which reads the configuration to prepare the dump folder and open the window. Errors
 * in the flags end the program directly, while later failures in loading or dumping go through
 * hostExit, so that the registered exit functions run first. File helpers that return to their
 * caller leave errno as they found it.
 */
#include "host/host.h"
#include "host/window.h"
#include "gx/gx.h"
#include "ax/ai.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

// Built on first use, so it is ready even for a caller that runs during static initialisation.
HostConfig& hostConfig()
{
    static HostConfig config;
    return config;
}

namespace {

// The steady clock does not jump when the system time is set, so frame pacing built on it keeps
// its intervals.
struct MachineClock final : HostClock {
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleepUntil(time_point when) override { std::this_thread::sleep_until(when); }
};

MachineClock g_machineClock;
HostClock* g_clock = &g_machineClock;

} // namespace

// Null brings the machine's clock back, so g_clock always points at something. The caller keeps
// ownership, and its clock must live until it is replaced.
void hostSetClock(HostClock* clock)
{
    g_clock = clock ? clock : &g_machineClock;
}

HostClock& hostClock()
{
    return *g_clock;
}

namespace {

// Pad scripts and key maps run to a few kilobytes; a bound far above any real
// one refuses a huge file rather than holding it all in memory.
constexpr off_t kHostTextFileMax = off_t(16) << 20;

u32 g_frame = 0;
HostRetraceHook g_retraceHook = nullptr;
// A function-local list, so that hostAtExit works at any point of start-up, whatever the order in
// which files are initialised.
std::vector<HostExitFn>& exitFns()
{
    static std::vector<HostExitFn> fns;
    return fns;
}

// Both strings are always passed, so every fmt needs two %s; messages with one thing to show end
// in a spare %s for b. This leaves by std::exit, without the functions given to hostAtExit.
SDK_NORETURN void flagError(const char* fmt, const char* a, const char* b = "")
{
    std::fprintf(stderr, "pim2: ");
    std::fprintf(stderr, fmt, a, b);
    std::fprintf(stderr, " (see pim2 --help)\n");
    std::exit(1);
}

// Accepts a number only if it fills the whole text, and leaves out alone on failure. Base 0 takes
// C prefixes: 0x10 is 16 and 010 is 8. Text without characters is refused first, since strtoull
// would report 0 for it with no error.
bool parseWhole(const char* text, u64 max, u64& out)
{
    if (!*text)
        return false;
    // strtoull reports overflow only through errno and never clears it, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 0);
    // strtoull accepts a minus sign and wraps the value round, so -1 would come out as the largest
    // number; the sign is refused by hand.
    if (errno || *end || text[0] == '-' || v > max)
        return false;
    out = v;
    return true;
}

struct Named { const char* name; u32 value; };

const Named kTvFormats[] = {{"ntsc", 0}, {"pal", 1}, {"mpal", 2}, {"eurgb60", 5}};
const Named kLanguages[] = {{"en", 0}, {"de", 1}, {"fr", 2}, {"es", 3}, {"it", 4}, {"nl", 5}};

// Names are tried first, in any letter case, then numbers up to max: for the television format
// both PAL and 0x1 give 1. On failure out keeps its earlier value.
template <size_t N>
bool parseNamedOrNumber(const char* text, const Named (&table)[N], u64 max, u32& out)
{
    for (const Named& n : table)
        if (!strcasecmp(text, n.name)) {
            out = n.value;
            return true;
        }
    u64 v;
    if (!parseWhole(text, max, v))
        return false;
    out = (u32)v;
    return true;
}

void printHelp()
{
    std::printf(
        "usage: pim2 [host flags] [game options]\n"
        "Host flags (taken out before the game sees its arguments):\n"
        "  --disc DIR      folder that stands for the game disc (default: .)\n"
        "  --frames N      stop after N displayed frames (default 0: no limit)\n"
        "  --dump DIR      write every displayed frame to DIR as frame_NNNNNN.png\n"
        "  --pad FILE      scripted controller input (format in README.md)\n"
        "  --card FILE     the memory card in slot A, one host file (format in README.md);\n"
        "                  made as an empty card on the first save when missing (default: no card)\n"
        "  --tv FORMAT     television format: ntsc, pal, mpal, eurgb60 or a number (default ntsc)\n"
        "  --lang CODE     console language: en, de, fr, es, it, nl or a number 0-255 (default en)\n"
        "  --window        show the frames in a window, paced at the television's rate, with\n"
        "                  live keyboard and game-controller input (the clock is then real)\n"
        "  --fullscreen    the same, filling the screen\n"
        "  --virtual-clock keep the virtual clock in a window: frames are not paced, and the sound\n"
        "                  follows that clock unheard (tests, recordings)\n"
        "  --keymap FILE   changes to the window's key map (format in README.md)\n"
        "  --gx-threads N  threads drawing the graphics, 1 or more (default: one per core)\n"
        "  --record-streams DIR\n"
        "                  read the loose files instead of packed level streams and write, per\n"
        "                  stream, the files opened in order to DIR/<stream>.list (paktool's list)\n"
        "  --wav FILE      write the sound output (32 kHz, 16-bit stereo) to FILE from the first\n"
        "                  audio frame\n"
        "  --mono          the console's sound setting is mono\n"
        "  --help          this list\n"
        "Game options begin with a single '-' and are left to the game.\n"
        "\n");
    hostWindowPrintKeymap();
}

} // namespace

// Compacts argv in place: out is where the next kept argument goes and never passes i. From pim2
// --frames 10 -x the game sees pim2 -x and an argc of 2. A flag given twice takes its last value.
void hostTakeFlags(int& argc, char** argv)
{
    HostConfig& c = hostConfig();
    int out = argc > 0 ? 1 : 0;
    for (int i = out; i < argc; ++i) {
        const char* arg = argv[i];
        // Only two dashes mark a host flag; a single dash or a plain word stays, in its order.
        if (std::strncmp(arg, "--", 2) != 0) {
            argv[out++] = argv[i];
            continue;
        }
        std::string name(arg);
        const char* value = nullptr;
        // Splits at the first '=', so a value may hold more of them: --disc=a=b names the folder
        // a=b.
        size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = arg + eq + 1;
            name.resize(eq);
        }
        if (name == "--help") {
            printHelp();
            std::exit(0);
        }
        if (name == "--window" || name == "--fullscreen" || name == "--virtual-clock" || name == "--mono") {
            if (value)
                flagError("%s takes no value%s", name.c_str());
            if (name == "--virtual-clock") {
                c.virtualClock = true;
            } else if (name == "--mono") {
                c.mono = true;
            } else {
                c.window = true;
                // Or-ed in, so a --window after --fullscreen does not undo it.
                c.fullscreen |= name == "--fullscreen";
            }
            continue;
        }
        static const char* const kWithValue[] = {"--disc", "--frames", "--dump", "--pad", "--card", "--tv", "--lang", "--keymap", "--gx-threads", "--record-streams", "--wav"};
        bool known = false;
        for (const char* k : kWithValue)
            known |= name == k;
        // An unknown flag stops the program here rather than reaching the game.
        if (!known)
            flagError("unknown host flag %s%s", name.c_str());
        if (!value) {
            if (i + 1 >= argc)
                flagError("%s needs a value%s", name.c_str());
            // The next argument is taken as the value whatever it looks like, even with dashes in
            // front, and the loop then skips it.
            value = argv[++i];
        }
        u64 number;
        if (name == "--disc")
            c.disc = value;
        else if (name == "--dump")
            c.dumpDir = value;
        else if (name == "--pad")
            c.padFile = value;
        else if (name == "--card")
            c.cardFile = value;
        else if (name == "--keymap")
            c.keymapFile = value;
        else if (name == "--record-streams")
            c.recordStreams = value;
        else if (name == "--wav")
            c.wavFile = value;
        else if (name == "--frames") {
            if (!parseWhole(value, UINT32_MAX, number))
                flagError("--frames needs a whole number, not '%s'%s", value);
            c.frames = number;
        } else if (name == "--tv") {
            if (!parseNamedOrNumber(value, kTvFormats, UINT32_MAX, c.tvFormat))
                flagError("--tv needs ntsc, pal, mpal, eurgb60 or a number, not '%s'%s", value);
        } else if (name == "--lang") {
            if (!parseNamedOrNumber(value, kLanguages, 255, c.language))
                flagError("--lang needs en, de, fr, es, it, nl or a number 0-255, not '%s'%s", value);
        } else if (name == "--gx-threads") {
            // parseWhole has no lower bound, so 0 is refused separately.
            if (!parseWhole(value, 64, number) || number == 0)
                flagError("--gx-threads needs a whole number from 1 to 64, not '%s'%s", value);
            c.gxThreads = (u32)number;
            GXHostSetThreads(c.gxThreads);
        }
    }
    // Clears the slots left behind by the taken flags, which also keeps argv[argc] null, as C
    // programs expect.
    for (int i = out; i < argc; ++i)
        argv[i] = nullptr;
    argc = out;
}

// Reads the whole file, then hands it to parse in one piece. Any failure, parse's included, prints
// one message and ends the program, so a return means the text was accepted.
void hostLoadTextFile(const std::string& file, const char* what, HostTextParser parse)
{
    HostErrnoKeeper keepErrno;
    // Opened without waiting, so a pipe is refused below rather than waited on.
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const std::string named = std::string(what) + " '" + file + "'";
    // Holds fd by reference, so it sees whether the file is open at the time of the failure.
    const auto stop = [&fd](const std::string& message) {
        if (fd >= 0)
            close(fd);
        std::fprintf(stderr, "pim2: %s\n", message.c_str());
        hostExit(1);
    };
    const std::string tooLarge = named + " is larger than " + std::to_string(kHostTextFileMax >> 20) + " MiB";
    struct stat st;
    if (fd < 0)
        stop("cannot read " + named);
    // Asks about the open descriptor, not the path, so the file checked is the one read even if
    // the name is changed meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        stop(named + " is not a regular file");
    if (st.st_size > kHostTextFileMax)
        stop(tooLarge);
    // Read to the end, which lies past the size just seen if the file grows.
    std::string text;
    char chunk[65536];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
        // A signal interrupted the read before any data came; the loop's condition reads again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            stop("cannot read " + named);
        // Checked before appending, so text never grows past the bound; exactly 16 MiB still
        // passes.
        if ((off_t)(text.size() + n) > kHostTextFileMax)
            stop(tooLarge);
        text.append(chunk, (size_t)n);
    }
    close(fd);
    // Marks the file as closed, so that a stop after a failed parse does not close the number a
    // second time.
    fd = -1;
    std::string why;
    if (!parse(text, why))
        stop(named + " " + why);
}

bool hostParseLines(const std::string& text, std::string& message, const HostLineTaker& take)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        std::string why;
        if (!w.empty() && !take(w, number, why)) {
            message = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

// Remembers the last folder that passed, so repeated calls cost only a comparison, and a changed
// folder is tested again.
void hostPrepareDumpFolder()
{
    static std::string prepared;
    const std::string& dir = hostConfig().dumpDir;
    if (dir.empty() || dir == prepared)
        return;
    HostErrnoKeeper keepErrno;
    // A file made and removed again proves the folder takes files whoever
    // runs this; permission bits alone would not stop the superuser.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // On POSIX systems this is an errno value, so the one strerror below serves both this failure
    // and mkstemp's.
    int why = ec.value();
    if (!ec) {
        std::string probe = dir + "/.pim2_dump_XXXXXX";
        // mkstemp writes the name it chose over the X's in probe itself, which is why unlink below
        // finds the file.
        const int fd = mkstemp(probe.data());
        why = fd < 0 ? errno : 0;
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
        }
    }
    if (why) {
        std::fprintf(stderr, "pim2: cannot write frames into dump folder '%s': %s\n", dir.c_str(), std::strerror(why));
        hostExit(1);
    }
    prepared = dir;
}

void hostStart()
{
    // Comes first, so an unusable folder ends the program before a window opens.
    hostPrepareDumpFolder();
    if (hostConfig().window)
        hostWindowOpen();
    AIHostStart();
}

namespace {

// Syncs the folder holding path, so that a rename in it reaches the disk. A
// file system that cannot sync folders (EINVAL) has nothing more to give.
bool syncFolder(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A path without a folder part has an empty parent and means the current folder.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

// Shared by hostWriteAtomic, which builds names such as save.tmp1234, and hostRemoveStaleTemps,
// which recognises them by it.
const char kTempMark[] = ".tmp";

} // namespace

// Writes a temporary file beside path and renames it over path, so a reader finds the old contents
// or the new, never a part. Steps 0 to 3 are open, write, sync and rename: failStep makes that
// step fail on purpose, and afterStep is told of each one that succeeded.
bool hostWriteAtomic(const std::string& path, const void* data, size_t size, int failStep, HostWriteStepFn afterStep)
{
    HostErrnoKeeper keepErrno;
    const auto done = [afterStep](int step) {
        if (afterStep)
            afterStep(step);
        return true;
    };
    // In the same folder because rename cannot cross file systems; the pid keeps two processes
    // from sharing one temporary file.
    const std::string temp = path + kTempMark + std::to_string(getpid());
    int fd = failStep == 0 ? -1 : open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    done(0);
    bool ok = failStep != 1;
    // write may take only part of the data, so the loop moves on by what it took. A result of 0
    // counts as failure, which keeps the loop from spinning; a size of 0 skips it and leaves an
    // empty file.
    for (const char* p = static_cast<const char*>(data); ok && size > 0;) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            p += n;
            size -= size_t(n);
        }
    }
    // The data must reach the disk before the rename, or a power cut could leave the name on a
    // file without its contents. done always returns true, so it only reports within the chain.
    ok = ok && done(1) && failStep != 2 && fsync(fd) == 0 && done(2);
    // close stands on the left so that it runs even after a failure.
    ok = close(fd) == 0 && ok;
    if (ok && failStep != 3 && rename(temp.c_str(), path.c_str()) == 0)
        // The file is whole either way; failing to sync the folder says
        // the change may not outlive a power cut.
        return syncFolder(path) && done(3);
    // Reached only when the rename did not happen: path still has its old contents, and the
    // temporary file goes.
    unlink(temp.c_str());
    return false;
}

// Clears up after processes that died inside hostWriteAtomic. The running process's own pid counts
// as stale too, since pids are reused, so do not call this while a write to the same path is under
// way.
void hostRemoveStaleTemps(const std::string& path)
{
    HostErrnoKeeper keepErrno;
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const std::string prefix = file.filename().string() + kTempMark;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // A pid as getpid prints it: no sign, no leading zero, at most 9 digits.
        const std::string digits = name.substr(prefix.size());
        // Nine digits always fit pid_t. Refusing a leading zero also rules out pid 0, which kill
        // would take as the caller's whole process group.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits[0] == '0')
            continue;
        const pid_t pid = pid_t(std::stol(digits));
        // kill with no signal asks only whether the process exists.
        if (pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH))
            continue;
        struct stat info;
        // lstat does not follow links, so a symbolic link with a matching name is left alone.
        if (lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(it->path().c_str());
    }
}

// Saves errno for a scope; the destructor puts it back on every way out of the function, early
// returns included.
HostErrnoKeeper::HostErrnoKeeper() : saved(errno) {}

HostErrnoKeeper::~HostErrnoKeeper()
{
    errno = saved;
}

u32 hostFrameNumber()
{
    return g_frame;
}

void hostAdvanceFrame()
{
    ++g_frame;
}

void hostRestartFrames()
{
    g_frame = 0;
}

// One hook at a time: a new one replaces the old, and null removes it.
void hostSetRetraceHook(HostRetraceHook hook)
{
    g_retraceHook = hook;
}

void hostRunRetraceHook(u32 frame)
{
    if (g_retraceHook)
        g_retraceHook(frame);
}

// Functions run in reverse order of registration, so a later one can still use what an earlier one
// will take down.
void hostAtExit(HostExitFn fn)
{
    exitFns().push_back(fn);
}

void hostExit(int status)
{
    // Run each function once, even if one of them ends up here again.
    std::vector<HostExitFn> fns;
    // Swapping empties the shared list before anything runs. A nested hostExit therefore finds
    // only functions registered since, runs those and exits.
    fns.swap(exitFns());
    for (auto it = fns.rbegin(); it != fns.rend(); ++it)
        (*it)();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}
