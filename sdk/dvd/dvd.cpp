/*
 * Serves disc file calls from a host folder: opened files are host descriptors, and reads wait in
 * one queue until a poll carries them out. DVDReadAsyncPrio only appends to the queue;
 * DVDHostPoll, called directly or through DVDGetDriveStatus, does the reading and runs the
 * callbacks on the caller's own stack. A program that waits for a read must therefore keep asking
 * for the drive status. Names are resolved beneath a canonical root folder, set on first use if
 * nothing set it earlier. Scripted drive states and injected read failures share the same
 * file-level state.
 */
#include "dvd/dvd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "host/host.h"
#include "os/os.h"

namespace fs = std::filesystem;

namespace {

// One queued read. It holds bare pointers, so the file info and the buffer must stay alive until
// the read completes, is cancelled or is dropped by DVDClose.
struct Request {
    DVDFileInfo* file;
    u8* dst;
    u32 length;
    u32 offset;
    DVDCallback callback;
};

std::string g_root;          // canonical disc folder, without a trailing '/'
std::deque<Request> g_queue; // in issue order
std::deque<s32> g_script;
u32 g_failReads = 0;
// Counts down only while g_failReads is above zero.
u32 g_goodReadsFirst = 0;
BOOL g_autoFatal = FALSE;

// Tells in which states queued reads may progress; in any other scripted state they stay queued.
bool driveReady(s32 state)
{
    return state == DVD_STATE_END || state == DVD_STATE_BUSY;
}

// Carries out one read and reports it. Failure reaches the caller only through the callback's
// result, since the state becomes END either way and transferredSize keeps the 0 set at queueing.
void complete(const Request& r)
{
    s32 result;
    bool fail = false;
    if (g_failReads > 0) {
        if (g_goodReadsFirst > 0) {
            --g_goodReadsFirst;
        } else {
            --g_failReads;
            fail = true;
        }
    }
    if (fail) {
        result = DVD_RESULT_FATAL_ERROR;
    } else {
        // Reads may run past the end of the file. With a length of 100, a read of 64 bytes at
        // offset 64 takes 36 from the host and zeroes the other 28, yet reports 64. At or beyond
        // the end the whole buffer is zeroed.
        u32 have = 0;
        if (r.offset < r.file->length)
            have = std::min(r.length, r.file->length - r.offset);
        ssize_t got = have ? pread(r.file->hostFd, r.dst, have, r.offset) : 0;
        // Catches both a host error (-1) and a file that has become shorter since it was opened.
        if (got != (ssize_t)have) {
            result = DVD_RESULT_FATAL_ERROR;
        } else {
            std::memset(r.dst + have, 0, r.length - have);
            result = (s32)r.length;
            r.file->cb.transferredSize = r.length;
        }
    }
    // The drive wrote memory behind the processor's back (a failed read
    // perhaps part of it): whatever was decoded from it is read anew.
    DCFlushRange(r.dst, r.length);
    // Set before the callback, which may start another read on the same file; setting it
    // afterwards would overwrite that read's BUSY.
    r.file->cb.state = DVD_STATE_END;
    if (r.callback)
        r.callback(result, r.file);
}

// The components of a path, split at '/' and '\\' (empty ones included).
std::vector<std::string> pathParts(const std::string& p)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a trailing separator yield a last empty part: "a/" gives "a" and "".
    while (start <= p.size()) {
        size_t end = p.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = p.size();
        parts.push_back(p.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Accepts relative names only. A part is refused only when it is exactly "..", so "a..b" passes.
// Links are not looked at here; callers resolve those themselves.
bool pathAllowed(const char* name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\')
        return false;
    for (const std::string& part : pathParts(name))
        if (part == "..")
            return false;
    return true;
}

bool insideRoot(const fs::path& p)
{
    const std::string c = p.string();
    // The separator after the prefix matters: with root /x/disc, /x/disc2 shares the prefix but
    // lies outside.
    return c == g_root || (c.size() > g_root.size() && c.compare(0, g_root.size(), g_root) == 0 && c[g_root.size()] == '/');
}

// Makes the folders of a relative path one by one, so none is made through a
// link that leads out of the disc; returns the canonical folder.
bool makeFolders(const std::vector<std::string>& parts, fs::path& folder)
{
    std::error_code ec;
    folder = g_root;
    for (const std::string& part : parts) {
        fs::path next = folder / part;
        if (!fs::exists(next, ec))
            fs::create_directory(next, ec);
        if (ec)
            return false;
        // Resolved before the next part is added, so each new folder is made under a parent
        // already known to be inside the root.
        next = fs::canonical(next, ec);
        if (ec || !insideRoot(next) || !fs::is_directory(next, ec))
            return false;
        folder = next;
    }
    return true;
}

} // namespace

// Stores the resolved path because later containment checks compare it, as text, with other
// canonical paths. A missing folder ends the program.
void DVDHostSetRoot(const std::string& folder)
{
    HostErrnoKeeper keepErrno;
    std::error_code ec;
    fs::path canon = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(canon)) {
        std::fprintf(stderr, "pim2: disc folder '%s' not found\n", folder.c_str());
        hostExit(1);
    }
    g_root = canon.string();
}

std::string DVDHostRoot(void)
{
    if (g_root.empty())
        DVDInit();
    return g_root;
}

void DVDInit(void)
{
    // A root set earlier is kept, so calling this again changes nothing.
    if (g_root.empty())
        DVDHostSetRoot(hostConfig().disc);
}

BOOL DVDOpen(const char* fileName, DVDFileInfo* fi)
{
    HostErrnoKeeper keepErrno;
    if (g_root.empty())
        DVDInit();
    // Set before any refusal, so a failed open leaves the info closed and DVDClose can still be
    // called on it.
    fi->hostFd = -1;
    fi->length = 0;
    fi->cb.state = DVD_STATE_END;
    if (!pathAllowed(fileName))
        return FALSE;
    std::string full = g_root + "/" + fileName;
    // Links inside the disc folder must not lead out of it.
    std::error_code ec;
    fs::path canon = fs::canonical(full, ec);
    if (ec)
        return FALSE;
    std::string c = canon.string();
    if (c.size() <= g_root.size() || c.compare(0, g_root.size(), g_root) != 0 || c[g_root.size()] != '/')
        return FALSE;
    // Opened without waiting, so a pipe or device in the disc folder is refused
    // as a folder is rather than waited on for ever; reads then block as usual.
    int fd = open(c.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FALSE;
    struct stat st;
    // The size limit keeps every position in the file within the signed 32-bit offsets that reads
    // take.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x7fffffff ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return FALSE;
    }
    fi->hostFd = fd;
    fi->length = (u32)st.st_size;
    fi->startAddr = 0;
    fi->callback = nullptr;
    fi->cb.transferredSize = 0;
    return TRUE;
}

// Unlike DVDCancel, this drops queued reads without calling their callbacks.
BOOL DVDClose(DVDFileInfo* fi)
{
    HostErrnoKeeper keepErrno;
    // A read still queued for this file is dropped: its buffer may be gone.
    g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(),
                                 [fi](const Request& r) { return r.file == fi; }),
                  g_queue.end());
    if (fi->hostFd >= 0)
        close(fi->hostFd);
    fi->hostFd = -1;
    fi->cb.state = DVD_STATE_END;
    return TRUE;
}

// Checks the request and queues it; the last argument, the priority, is ignored and reads run in
// issue order. Broken preconditions panic rather than return FALSE.
BOOL DVDReadAsyncPrio(DVDFileInfo* fi, void* addr, s32 length, s32 offset, DVDCallback callback, s32)
{
    if (fi->hostFd < 0)
        OSPanic(__FILE__, __LINE__, "DVDReadAsync(): file is not open");
    if (((uintptr_t)addr & 31) != 0)
        OSPanic(__FILE__, __LINE__, "DVDReadAsync(): address must be aligned to 32 bytes");
    if (length <= 0 || (length & 31) != 0)
        OSPanic(__FILE__, __LINE__, "DVDReadAsync(): length must be a positive multiple of 32");
    if (offset < 0 || (offset & 3) != 0)
        OSPanic(__FILE__, __LINE__, "DVDReadAsync(): offset must be a multiple of 4");
    fi->callback = callback;
    fi->cb.state = DVD_STATE_BUSY;
    fi->cb.transferredSize = 0;
    g_queue.push_back({fi, static_cast<u8*>(addr), (u32)length, (u32)offset, callback});
    return TRUE;
}

s32 DVDCancel(DVDCommandBlock* block)
{
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (&it->file->cb != block)
            continue;
        // Copied and erased before the callback, which may queue another read and so invalidate
        // the iterator.
        Request r = *it;
        g_queue.erase(it);
        r.file->cb.state = DVD_STATE_END;
        if (r.callback)
            r.callback(DVD_RESULT_CANCELED, r.file);
        break;
    }
    return 0;
}

void DVDHostPoll(void)
{
    HostErrnoKeeper keepErrno;
    // Callbacks may queue new reads; those wait for the next poll.
    std::deque<Request> now;
    now.swap(g_queue);
    while (!now.empty()) {
        Request r = now.front();
        now.pop_front();
        complete(r);
    }
}

s32 DVDGetDriveStatus(void)
{
    // With the script used up, the drive answers END. Each call consumes one scripted state, and
    // the answer is chosen before the poll, so it doesn't reflect what the poll completed.
    s32 state = DVD_STATE_END;
    if (!g_script.empty()) {
        state = g_script.front();
        g_script.pop_front();
    }
    if (driveReady(state))
        DVDHostPoll();
    return state;
}

void DVDSetAutoFatalMessaging(BOOL enable)
{
    g_autoFatal = enable;
}

BOOL DVDHostAutoFatalMessaging(void)
{
    return g_autoFatal;
}

void DVDHostScriptDriveStatus(const std::vector<s32>& states)
{
    g_script.assign(states.begin(), states.end());
}

// With n = 2 and after = 1, the next read succeeds, the two after it fail, and later ones run as
// usual. A new call replaces the earlier counts.
void DVDHostFailReads(u32 n, u32 after)
{
    g_failReads = n;
    g_goodReadsFirst = after;
}

u32 DVDHostPendingReads(void)
{
    return (u32)g_queue.size();
}

// Writes a file below the root, making its folders as needed. Null data is accepted only for an
// empty file.
BOOL DVDHostWriteFile(const char* fileName, const void* data, u32 size)
{
    HostErrnoKeeper keepErrno;
    if (g_root.empty())
        DVDInit();
    if (!pathAllowed(fileName) || (size > 0 && !data))
        return FALSE;
    std::vector<std::string> parts;
    // Empty and "." parts are dropped, so "sub//./x" becomes folder "sub" and leaf "x".
    for (std::string& part : pathParts(fileName))
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
    // A trailing separator names a folder, but its empty part was dropped above, so it has to be
    // caught on the name itself.
    const char last = fileName[std::strlen(fileName) - 1];
    if (parts.empty() || last == '/' || last == '\\')
        return FALSE;
    const std::string leaf = parts.back();
    parts.pop_back();
    fs::path folder;
    if (!makeFolders(parts, folder))
        return FALSE;
    return hostWriteAtomic((folder / leaf).string(), data, size) ? TRUE : FALSE;
}

std::vector<std::string> DVDHostListRoot(void)
{
    HostErrnoKeeper keepErrno;
    if (g_root.empty())
        DVDInit();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_root, ec))
        names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    // Directory iteration has no set order; sorting makes the list repeatable. A folder that can't
    // be read gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}
