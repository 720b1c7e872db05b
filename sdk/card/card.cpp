/*
 * Answers memory card calls from an image of the card that is kept in memory and stored in one
 * host file. The first call that needs the card makes load read and decode that file.
 * CARDMountAsync and CARDCheckAsync only start an operation; repeated CARDGetResultCode calls
 * carry it to its end, and the file calls need a finished mount. Changes are made on a copy of the
 * image and handed to commit, which either writes the copy to the host file or holds it in memory.
 * The host controls script results, write failures and the number of BUSY answers.
 */
#include "card/card.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"

namespace {

constexpr char kMagic[8] = {'P', 'I', 'M', '2', 'C', 'A', 'R', 'D'};
constexpr u32 kVersion = 1;
// The 8 magic bytes and four 32-bit words: version, size, format state and file count.
constexpr u32 kHeaderSize = 24;
constexpr u32 kEntrySize = 64;
constexpr u32 kSectorSize = 8192;
// Sectors the card's own directory and allocation tables take.
constexpr u32 kSystemSectors = 5;
// The largest card the console knows (128 megabits), with its directory: a
// bigger host file is not a card and is not read whole.
constexpr off_t kLargestFile = off_t(kHeaderSize + CARD_MAX_FILE * kEntrySize) + (off_t(128) << 17);

// The operation CARDGetResultCode still has to finish; a new mount or check replaces the one
// before.
enum class Pending { none, mount, check };

// A scripted answer: the first skip calls go through, then times calls get result. With skip 2 and
// times 1, only the third call is answered by it.
struct Injection {
    s32 result = 0;
    u32 times = 0;
    u32 skip = 0;
};

// open runs parallel to image.files, with the same index for the same file, so code that adds or
// removes a file must change both. The index is also the file number handed to callers.
struct State {
    bool configured = false; // the path was taken from the flags or set by a host control
    std::string path;        // empty: slot A is empty
    bool loaded = false;     // image holds what the path gave
    bool readable = false;   // the path held a card (or nothing yet)
    CARDHostImage image;
    // Files of image the host file holds; those after them are held (commit).
    size_t committedFiles = 0;
    bool mounted = false;
    Pending pending = Pending::none;
    u32 pollsLeft = 0;
    s32 last = CARD_RESULT_READY;
    std::vector<bool> open; // per directory entry
    Injection inject[CARD_HOST_CALLS];
    u32 busyRun[CARD_HOST_CALLS] = {};
    Injection writeFail[CARD_HOST_WRITE_STEPS];
    u32 polls = 2;
    s32 sectorSize = kSectorSize;
    u32 writes = 0;
    CARDHostWriteHook writeHook = nullptr;
};

// A static inside the function is built at first use, so the order in which other globals are
// initialised does not matter.
State& st()
{
    static State s;
    return s;
}

// Lowest byte first, whatever the host's byte order: 1 is stored as 01 00 00 00.
void put32(std::string& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
}

// Reads four bytes without a range check; the caller must know that at + 4 lies within the string.
u32 get32(const std::string& in, size_t at)
{
    u32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | u8(in[at + size_t(i)]);
    return v;
}

// Takes one use of an injection: true when this call is to answer it.
bool takeInjection(Injection& in)
{
    if (in.times == 0)
        return false;
    if (in.skip > 0) {
        --in.skip;
        return false;
    }
    // A count of CARD_HOST_FOREVER is never used up.
    if (in.times != CARD_HOST_FOREVER)
        --in.times;
    return true;
}

// Every answer passes here: it becomes the channel's last result, and a run
// of BUSY answers longer than the bound ends in IOERROR.
s32 answer(CARDHostCall call, s32 result)
{
    // Runs are counted for each kind of call separately, and an answer other than BUSY ends the
    // run. The result stored in last is what CARDGetResultCode reports while nothing is pending.
    State& s = st();
    if (result == CARD_RESULT_BUSY) {
        if (s.busyRun[call] >= CARD_HOST_BUSY_LIMIT) {
            s.busyRun[call] = 0;
            result = CARD_RESULT_IOERROR;
        } else {
            ++s.busyRun[call];
        }
    } else {
        s.busyRun[call] = 0;
    }
    s.last = result;
    return result;
}

// Runs once until CARDHostReset clears the state, so later changes to the host file by others are
// not seen. An empty path or a missing file leaves the default image and counts as readable; a
// file that cannot be read or decoded leaves the card broken.
void load()
{
    State& s = st();
    if (s.loaded)
        return;
    HostErrnoKeeper keepErrno;
    s.loaded = true;
    s.readable = true;
    s.image = CARDHostImage();
    s.mounted = false;
    s.pending = Pending::none;
    s.open.clear();
    s.committedFiles = 0;
    if (s.path.empty())
        return;
    // Writes of processes that stopped before their rename left these.
    hostRemoveStaleTemps(s.path);
    // With O_NONBLOCK, opening a named pipe does not wait for a writer, so the file type check
    // below gets to refuse it.
    const int fd = open(s.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        return;
    // Stands for a failed open, a failed fstat and a short read alike; only a complete read clears
    // it.
    std::string why = "cannot be read";
    std::string bytes;
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0) {
        if (!S_ISREG(info.st_mode))
            why = "is not a regular file";
        else if (info.st_size > kLargestFile)
            why = "is larger than any card";
        else {
            bytes.resize(size_t(info.st_size));
            if (pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()))
                why.clear();
        }
    }
    if (fd >= 0)
        close(fd);
    // CARDHostDecode runs only after a complete read, so a read error keeps its own reason.
    if (why.empty() && CARDHostDecode(bytes, s.image, why)) {
        s.open.assign(s.image.files.size(), false);
        s.committedFiles = s.image.files.size();
        return;
    }
    std::printf("WARNING: card file '%s' %s; the card reads as broken until it is formatted.\n", s.path.c_str(),
                why.c_str());
    // The decoder may have filled part of the image before it failed, so that part is thrown away.
    s.image = CARDHostImage();
    s.readable = false;
}

// A card is in the slot once a path is set, even if no host file exists there yet.
bool present()
{
    load();
    return !st().path.empty();
}

// What mount and check find on the card itself.
s32 cardCondition()
{
    const State& s = st();
    // Format state 0 or an unreadable file is BROKEN, 1 is READY, and any other state is ENCODING.
    if (!s.readable || s.image.formatted == 0)
        return CARD_RESULT_BROKEN;
    if (s.image.formatted != 1)
        return CARD_RESULT_ENCODING;
    return CARD_RESULT_READY;
}

// The checks every file call makes first; READY when the call may go on.
s32 usable(s32 chan)
{
    if (chan != CARD_SLOT_A)
        return CARD_RESULT_FATAL_ERROR;
    if (!present() || !st().mounted)
        return CARD_RESULT_NOCARD;
    return cardCondition();
}

// The start of every file call: an injected result, bad arguments, the card.
s32 firstChecks(CARDHostCall call, s32 chan, bool argumentsOk)
{
    State& s = st();
    // Injections come before the checks, so a scripted result is given even when the arguments are
    // bad or no card is mounted. Callers test the result as a condition, which relies on READY
    // being 0.
    if (takeInjection(s.inject[call]))
        return s.inject[call].result;
    if (!argumentsOk)
        return CARD_RESULT_FATAL_ERROR;
    return usable(chan);
}

// The index found is the file number, valid only until a delete or a format changes the directory;
// -1 means no such name.
s32 findFile(const char* name)
{
    const auto& files = st().image.files;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].name == name)
            return s32(i);
    return -1;
}

// The flag belongs to the directory entry, so handles on the same file share it. A closed handle
// fails here because CARDClose sets its fileNo to -1.
bool openFile(const CARDFileInfo* info)
{
    const State& s = st();
    return info && info->chan == CARD_SLOT_A && info->fileNo >= 0 && size_t(info->fileNo) < s.open.size() &&
           s.open[size_t(info->fileNo)];
}

// Files take whole sectors, so each size is rounded up before adding.
u32 usedSectors(const CARDHostImage& image)
{
    u32 used = 0;
    for (const CARDHostFile& f : image.files)
        used += CARDHostSectorsOf(u32(f.data.size()));
    return used;
}

// Whether a file is held: made by CARDCreate and not yet written to the host.
bool held(s32 fileNo)
{
    // New files are added at the end, so one count separates the files on the host from the held
    // ones behind them.
    return fileNo >= 0 && size_t(fileNo) >= st().committedFiles;
}

// Makes next the card. A new file is held in memory from its CARDCreate
// until its status is set or it is closed, and then goes to the host file
// with its data and status in one write: a program stopped in between leaves
// the card without the file, never with a file whose data has no status.
// Every other change is written to the host file at once, the held files
// with it; when that write fails, the held files are dropped too, so that the
// card is again what the host file holds.
s32 commit(CARDHostImage next, bool hold = false)
{
    State& s = st();
    if (hold) {
        s.image = std::move(next);
        return CARD_RESULT_READY;
    }
    // The new image is encoded before the state changes, so a failed write still has the old image
    // to fall back on.
    const std::string bytes = CARDHostEncode(next);
    // The search stops at the first step whose injection fires, so injections of later steps keep
    // their counts. -1 asks for no failure.
    int failStep = -1;
    for (int step = 0; step < CARD_HOST_WRITE_STEPS && failStep < 0; ++step)
        if (takeInjection(s.writeFail[step]))
            failStep = step;
    // Counts attempts, failed ones included; held changes do not count.
    ++s.writes;
    if (!hostWriteAtomic(s.path, bytes.data(), bytes.size(), failStep, s.writeHook)) {
        // Held changes touch only held files, so cutting those off leaves what the last successful
        // write or load gave. Handles to the dropped files then fail in openFile.
        s.image.files.resize(s.committedFiles);
        s.open.resize(s.committedFiles);
        return CARD_RESULT_IOERROR;
    }
    s.image = std::move(next);
    s.committedFiles = s.image.files.size();
    // A card that read as broken becomes usable here, after CARDFormat has written a new image
    // over it.
    s.readable = true;
    return CARD_RESULT_READY;
}

} // namespace

// ---- the host format ----------------------------------------------------------

u32 CARDHostUserSectors(u32 memSize)
{
    // A megabit is 2^17 bytes: a card of 4 has 524288 bytes, or 64 sectors, which leaves 59 for
    // files.
    return memSize * (u32(1) << 17) / kSectorSize - kSystemSectors;
}

u32 CARDHostSectorsOf(u32 length)
{
    // Rounds up: 8192 bytes take one sector, 8193 take two.
    return (length + kSectorSize - 1) / kSectorSize;
}

// Writes the header, then all directory entries, then the file data in the same order without
// gaps. No offsets are stored; the decoder derives them from the lengths, so the two orders must
// stay equal.
std::string CARDHostEncode(const CARDHostImage& image)
{
    std::string out(kMagic, sizeof kMagic);
    put32(out, kVersion);
    put32(out, image.memSize);
    put32(out, image.formatted);
    put32(out, u32(image.files.size()));
    for (const CARDHostFile& f : image.files) {
        // Names are cut or filled with zeros to a fixed width; one of full length has no
        // terminator.
        std::string name = f.name.substr(0, CARD_FILENAME_MAX);
        name.resize(CARD_FILENAME_MAX, '\0');
        out += name;
        put32(out, u32(f.data.size()));
        put32(out, f.stat.commentAddr);
        put32(out, f.stat.iconAddr);
        out.push_back(char(f.stat.bannerFormat));
        // A filler byte at offset 45 of the entry, which the decoder skips.
        out.push_back('\0');
        out.push_back(char(f.stat.iconFormat));
        out.push_back(char(f.stat.iconFormat >> 8));
        out.push_back(char(f.stat.iconSpeed));
        out.push_back(char(f.stat.iconSpeed >> 8));
        // The 18 bytes are three 32-bit words, the banner format, the filler and two 16-bit
        // values. Zeros fill the rest of the entry.
        out.append(kEntrySize - CARD_FILENAME_MAX - 18, '\0');
    }
    for (const CARDHostFile& f : image.files)
        out += f.data;
    return out;
}

// Checks each part before reading what depends on it. On failure, why holds a phrase that follows
// the file's name in the warning load prints, and image may be partly filled.
bool CARDHostDecode(const std::string& in, CARDHostImage& image, std::string& why)
{
    image = CARDHostImage();
    if (in.size() < kHeaderSize || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
        why = "is not a card file (no \"PIM2CARD\" header)";
        return false;
    }
    if (get32(in, 8) != kVersion) {
        why = "has format version " + std::to_string(get32(in, 8)) + ", not 1";
        return false;
    }
    const u32 memSize = get32(in, 12), formatted = get32(in, 16), count = get32(in, 20);
    // A power of two shares no bit with the number below it: 16 & 15 is 0, while 12 & 11 is 8 and
    // is refused.
    if (memSize < 4 || memSize > 128 || (memSize & (memSize - 1)) != 0) {
        why = "has a size of " + std::to_string(memSize) + " megabits, not 4, 8, 16, 32, 64 or 128";
        return false;
    }
    if (formatted > 2) {
        why = "has format state " + std::to_string(formatted) + ", not 0, 1 or 2";
        return false;
    }
    if (count > CARD_MAX_FILE || (formatted != 1 && count != 0)) {
        why = "has " + std::to_string(count) + " files, more than its directory holds";
        return false;
    }
    // The loop below reads entries with get32, which does not check the range, so the whole
    // directory must be there first.
    if (in.size() < kHeaderSize + size_t(count) * kEntrySize) {
        why = "ends inside its directory";
        return false;
    }
    image.memSize = memSize;
    image.formatted = formatted;
    // Offset of the next file's data, which starts right behind the directory.
    size_t data = kHeaderSize + size_t(count) * kEntrySize;
    u64 sectors = 0;
    for (u32 i = 0; i < count; ++i) {
        const size_t at = kHeaderSize + size_t(i) * kEntrySize;
        CARDHostFile f;
        f.name.assign(in.data() + at, strnlen(in.data() + at, CARD_FILENAME_MAX));
        const u32 length = get32(in, at + 32);
        // The name and length inside stat stay zero; CARDGetStatus fills them from the file
        // itself.
        std::memset(&f.stat, 0, sizeof f.stat);
        f.stat.commentAddr = get32(in, at + 36);
        f.stat.iconAddr = get32(in, at + 40);
        f.stat.bannerFormat = u8(in[at + 44]);
        f.stat.iconFormat = u16(u8(in[at + 46]) | u8(in[at + 47]) << 8);
        f.stat.iconSpeed = u16(u8(in[at + 48]) | u8(in[at + 49]) << 8);
        // Bytes after the first zero must be zero too, so a name field of "AB", a zero and "C" is
        // refused.
        const std::string tail = in.substr(at + f.name.size(), CARD_FILENAME_MAX - f.name.size());
        if (f.name.empty() || tail.find_first_not_of('\0') != std::string::npos) {
            why = "has a bad name in directory entry " + std::to_string(i);
            return false;
        }
        // findFile returns the first match, so a second file of the same name could not be reached
        // by name.
        for (const CARDHostFile& other : image.files)
            if (other.name == f.name) {
                why = "holds the file '" + f.name + "' twice";
                return false;
            }
        // The sum runs over the files so far, since together they must fit the card.
        sectors += CARDHostSectorsOf(length);
        if (length == 0 || sectors > CARDHostUserSectors(memSize)) {
            why = "has a file '" + f.name + "' of " + std::to_string(length) + " bytes that the card cannot hold";
            return false;
        }
        // data never passes the end of the input, so the subtraction cannot wrap below zero.
        if (in.size() - data < length) {
            why = "ends early: its file '" + f.name + "' has " + std::to_string(in.size() - data) + " of its " +
                  std::to_string(length) + " bytes";
            return false;
        }
        f.data = in.substr(data, length);
        data += length;
        image.files.push_back(std::move(f));
    }
    // The last file must end exactly at the end of the input.
    if (data != in.size()) {
        why = "has " + std::to_string(in.size() - data) + " bytes after its last file";
        return false;
    }
    return true;
}

// ---- host controls ------------------------------------------------------------

void CARDHostSetFile(const std::string& path)
{
    // The reset also clears injections, the write hook and the poll count, so those must be set
    // after the path. The file itself is read at the next call that needs the card.
    CARDHostReset();
    st().path = path;
}

void CARDHostReset(void)
{
    State& s = st();
    s = State();
    // Keeps a later CARDInit from replacing the path with the configured one.
    s.configured = true;
}

void CARDHostInject(CARDHostCall call, s32 result, u32 times, u32 skip)
{
    // Replaces what was injected for this call before; injections do not queue up.
    if (call >= 0 && call < CARD_HOST_CALLS)
        st().inject[call] = Injection{result, times, skip};
}

void CARDHostFailWrite(CARDHostWriteStep step, u32 times, u32 skip)
{
    // The result is not used: a failed write is reported as IOERROR by commit.
    if (step >= 0 && step < CARD_HOST_WRITE_STEPS)
        st().writeFail[step] = Injection{0, times, skip};
}

void CARDHostSetPolls(u32 polls)
{
    // With more polls than the limit, answer would turn the run into IOERROR before the operation
    // could finish.
    st().polls = std::min<u32>(polls, CARD_HOST_BUSY_LIMIT);
}

void CARDHostSetSectorSize(s32 bytes)
{
    // Changes only what CARDProbeEx reports; sizes and offsets are still checked against
    // kSectorSize.
    st().sectorSize = bytes;
}

u32 CARDHostWriteCount(void)
{
    return st().writes;
}

void CARDHostSetWriteHook(CARDHostWriteHook hook)
{
    st().writeHook = hook;
}

// ---- the library --------------------------------------------------------------

void CARDInit(void)
{
    State& s = st();
    if (!s.configured) {
        s.configured = true;
        s.path = hostConfig().cardFile;
    }
}

s32 CARDProbeEx(s32 chan, s32* memSize, s32* sectorSize)
{
    // Needs no mount and does not look at the card's condition, so a broken card also answers
    // READY with its size.
    State& s = st();
    if (takeInjection(s.inject[CARD_HOST_PROBE]))
        return answer(CARD_HOST_PROBE, s.inject[CARD_HOST_PROBE].result);
    if (chan != CARD_SLOT_A)
        return answer(CARD_HOST_PROBE, CARD_RESULT_FATAL_ERROR);
    if (!present())
        return answer(CARD_HOST_PROBE, CARD_RESULT_NOCARD);
    if (memSize)
        *memSize = s32(s.image.memSize);
    if (sectorSize)
        *sectorSize = s.sectorSize;
    return answer(CARD_HOST_PROBE, CARD_RESULT_READY);
}

// READY here means only that the mount has begun. The callbacks are not called; the caller must
// poll CARDGetResultCode, which also delivers an injected mount result.
s32 CARDMountAsync(s32 chan, void* workArea, CARDCallback, CARDCallback)
{
    State& s = st();
    if (chan != CARD_SLOT_A || !workArea)
        return answer(CARD_HOST_MOUNT, CARD_RESULT_FATAL_ERROR);
    if (!present())
        return answer(CARD_HOST_MOUNT, CARD_RESULT_NOCARD);
    s.mounted = false;
    s.pending = Pending::mount;
    s.pollsLeft = s.polls;
    s.last = CARD_RESULT_BUSY;
    return CARD_RESULT_READY;
}

s32 CARDCheckAsync(s32 chan, CARDCallback)
{
    State& s = st();
    if (chan != CARD_SLOT_A)
        return answer(CARD_HOST_CHECK, CARD_RESULT_FATAL_ERROR);
    if (!present() || !s.mounted)
        return answer(CARD_HOST_CHECK, CARD_RESULT_NOCARD);
    // The card stays mounted during the check; the result decides whether it remains so.
    s.pending = Pending::check;
    s.pollsLeft = s.polls;
    s.last = CARD_RESULT_BUSY;
    return CARD_RESULT_READY;
}

s32 CARDGetResultCode(s32 chan)
{
    State& s = st();
    if (chan != CARD_SLOT_A)
        return CARD_RESULT_FATAL_ERROR;
    // With nothing pending, this repeats the last answer of whichever call came before.
    if (s.pending == Pending::none)
        return s.last;
    const CARDHostCall call = s.pending == Pending::mount ? CARD_HOST_MOUNT : CARD_HOST_CHECK;
    s32 result;
    // Time passes only by polling: with 2 polls the caller sees BUSY twice and the real result at
    // the third call.
    if (s.pollsLeft > 0) {
        --s.pollsLeft;
        result = CARD_RESULT_BUSY;
    } else if (takeInjection(s.inject[call])) {
        result = s.inject[call].result;
    } else {
        result = cardCondition();
    }
    result = answer(call, result);
    // BUSY, injected or counted, leaves the operation pending, so the next call asks again.
    if (result == CARD_RESULT_BUSY)
        return result;
    s.pending = Pending::none;
    // BROKEN and ENCODING still count as mounted, because CARDFormat needs a mounted card to
    // repair them. Other results, such as IOERROR, unmount it.
    s.mounted = result == CARD_RESULT_READY || result == CARD_RESULT_BROKEN || result == CARD_RESULT_ENCODING;
    return result;
}

s32 CARDFreeBlocks(s32 chan, s32* bytesNotUsed, s32* filesNotUsed)
{
    State& s = st();
    if (const s32 r = firstChecks(CARD_HOST_FREEBLOCKS, chan, true))
        return answer(CARD_HOST_FREEBLOCKS, r);
    // An empty card of 4 megabits reports 59 x 8192 = 483328 bytes.
    if (bytesNotUsed)
        *bytesNotUsed = s32((CARDHostUserSectors(s.image.memSize) - usedSectors(s.image)) * kSectorSize);
    if (filesNotUsed)
        *filesNotUsed = s32(CARD_MAX_FILE - s.image.files.size());
    return answer(CARD_HOST_FREEBLOCKS, CARD_RESULT_READY);
}

s32 CARDOpen(s32 chan, const char* fileName, CARDFileInfo* fileInfo)
{
    State& s = st();
    if (const s32 r = firstChecks(CARD_HOST_OPEN, chan, fileName && fileInfo))
        return answer(CARD_HOST_OPEN, r);
    const s32 no = findFile(fileName);
    if (no < 0)
        return answer(CARD_HOST_OPEN, CARD_RESULT_NOFILE);
    s.open[size_t(no)] = true;
    fileInfo->chan = chan;
    fileInfo->fileNo = no;
    return answer(CARD_HOST_OPEN, CARD_RESULT_READY);
}

s32 CARDCreate(s32 chan, const char* fileName, u32 size, CARDFileInfo* fileInfo)
{
    State& s = st();
    if (const s32 r = firstChecks(CARD_HOST_CREATE, chan, fileName && fileInfo && size > 0 && size % kSectorSize == 0))
        return answer(CARD_HOST_CREATE, r);
    const size_t length = std::strlen(fileName);
    // An empty name gets the same answer as one that is too long.
    if (length == 0 || length > CARD_FILENAME_MAX)
        return answer(CARD_HOST_CREATE, CARD_RESULT_NAMETOOLONG);
    if (findFile(fileName) >= 0)
        return answer(CARD_HOST_CREATE, CARD_RESULT_EXIST);
    if (s.image.files.size() >= CARD_MAX_FILE)
        return answer(CARD_HOST_CREATE, CARD_RESULT_NOENT);
    if (usedSectors(s.image) + CARDHostSectorsOf(size) > CARDHostUserSectors(s.image.memSize))
        return answer(CARD_HOST_CREATE, CARD_RESULT_INSSPACE);
    // Works on a copy, as the other changing calls do, and lets commit put it in place.
    CARDHostImage next = s.image;
    CARDHostFile f;
    f.name = fileName;
    std::memset(&f.stat, 0, sizeof f.stat);
    // A file without a status has no comment and no icon.
    f.stat.commentAddr = f.stat.iconAddr = 0xFFFFFFFFu;
    f.data.assign(size, '\0');
    next.files.push_back(std::move(f));
    // A held commit does not write and returns READY, so its result needs no check.
    commit(std::move(next), true);
    // Keeps the flags in step with the file just added; the new file starts open.
    s.open.push_back(true);
    fileInfo->chan = chan;
    fileInfo->fileNo = s32(s.image.files.size() - 1);
    return answer(CARD_HOST_CREATE, CARD_RESULT_READY);
}

namespace {

// The checks of a status call: the card and the file number.
s32 statusCheck(CARDHostCall call, s32 chan, s32 fileNo, const CARDStat* stat)
{
    if (const s32 r = firstChecks(call, chan, stat != nullptr))
        return r;
    // A file number is enough here; the file need not be open.
    if (fileNo < 0 || size_t(fileNo) >= st().image.files.size())
        return CARD_RESULT_NOFILE;
    return CARD_RESULT_READY;
}

} // namespace

s32 CARDGetStatus(s32 chan, s32 fileNo, CARDStat* stat)
{
    State& s = st();
    if (const s32 r = statusCheck(CARD_HOST_GETSTATUS, chan, fileNo, stat))
        return answer(CARD_HOST_GETSTATUS, r);
    const CARDHostFile& f = s.image.files[size_t(fileNo)];
    *stat = f.stat;
    std::memset(stat->fileName, 0, sizeof stat->fileName);
    std::memcpy(stat->fileName, f.name.data(), std::min<size_t>(f.name.size(), CARD_FILENAME_MAX));
    stat->length = u32(f.data.size());
    return answer(CARD_HOST_GETSTATUS, CARD_RESULT_READY);
}

s32 CARDSetStatus(s32 chan, s32 fileNo, CARDStat* stat)
{
    State& s = st();
    if (const s32 r = statusCheck(CARD_HOST_SETSTATUS, chan, fileNo, stat))
        return answer(CARD_HOST_SETSTATUS, r);
    CARDHostImage next = s.image;
    // Only these five fields are taken over; the caller's name and length are ignored, so this
    // call cannot rename or resize a file.
    CARDStat& to = next.files[size_t(fileNo)].stat;
    to.commentAddr = stat->commentAddr;
    to.iconAddr = stat->iconAddr;
    to.bannerFormat = stat->bannerFormat;
    to.iconFormat = stat->iconFormat;
    to.iconSpeed = stat->iconSpeed;
    // Commits without holding, so this writes a new file with its data, and other held files along
    // with it.
    return answer(CARD_HOST_SETSTATUS, commit(std::move(next)));
}

namespace {

// The checks of a read or write: the handle, the card and the range.
s32 transferCheck(CARDHostCall call, CARDFileInfo* info, const void* buf, s32 length, s32 offset, s32 unit)
{
    // A null handle has no channel to pass, so slot A stands in and the argument check refuses the
    // call.
    if (const s32 r = firstChecks(call, info ? info->chan : CARD_SLOT_A, info && buf))
        return r;
    if (!openFile(info))
        return CARD_RESULT_NOFILE;
    // Negative values are refused before the casts below could turn them into huge ones.
    if (length <= 0 || offset < 0 || length % unit != 0 || offset % unit != 0)
        return CARD_RESULT_FATAL_ERROR;
    // Added in 64 bits, so a large offset plus length cannot overflow.
    if (u64(offset) + u64(length) > st().image.files[size_t(info->fileNo)].data.size())
        return CARD_RESULT_LIMIT;
    return CARD_RESULT_READY;
}

} // namespace

s32 CARDRead(CARDFileInfo* fileInfo, void* buf, s32 length, s32 offset)
{
    if (const s32 r = transferCheck(CARD_HOST_READ, fileInfo, buf, length, offset, CARD_READ_SIZE))
        return answer(CARD_HOST_READ, r);
    std::memcpy(buf, st().image.files[size_t(fileInfo->fileNo)].data.data() + offset, size_t(length));
    return answer(CARD_HOST_READ, CARD_RESULT_READY);
}

s32 CARDWrite(CARDFileInfo* fileInfo, const void* buf, s32 length, s32 offset)
{
    if (const s32 r = transferCheck(CARD_HOST_WRITE, fileInfo, buf, length, offset, s32(kSectorSize)))
        return answer(CARD_HOST_WRITE, r);
    CARDHostImage next = st().image;
    // As many bytes go in as come out, so the file keeps the size it was created with.
    next.files[size_t(fileInfo->fileNo)].data.replace(size_t(offset), size_t(length), static_cast<const char*>(buf),
                                                       size_t(length));
    // Data for a held file stays in memory until its status or close; data for a file already on
    // the host is written at once.
    return answer(CARD_HOST_WRITE, commit(std::move(next), held(fileInfo->fileNo)));
}

s32 CARDClose(CARDFileInfo* fileInfo)
{
    State& s = st();
    // An injected answer leaves both the handle and the file open.
    if (takeInjection(s.inject[CARD_HOST_CLOSE]))
        return answer(CARD_HOST_CLOSE, s.inject[CARD_HOST_CLOSE].result);
    if (!openFile(fileInfo))
        return answer(CARD_HOST_CLOSE, CARD_RESULT_NOFILE);
    // A file made and closed without a status stays on the card as made.
    const s32 r = held(fileInfo->fileNo) ? commit(s.image) : CARD_RESULT_READY;
    // After a failed commit the held file is gone from the flags as well, so its index must not be
    // used.
    if (r == CARD_RESULT_READY)
        s.open[size_t(fileInfo->fileNo)] = false;
    // The handle is spent even when the write failed.
    fileInfo->fileNo = -1;
    return answer(CARD_HOST_CLOSE, r);
}

s32 CARDDelete(s32 chan, const char* fileName)
{
    State& s = st();
    if (const s32 r = firstChecks(CARD_HOST_DELETE, chan, fileName != nullptr))
        return answer(CARD_HOST_DELETE, r);
    const s32 no = findFile(fileName);
    if (no < 0)
        return answer(CARD_HOST_DELETE, CARD_RESULT_NOFILE);
    // Directory numbers move down behind a deleted file, so no file may be open.
    if (std::find(s.open.begin(), s.open.end(), true) != s.open.end())
        return answer(CARD_HOST_DELETE, CARD_RESULT_NOPERM);
    CARDHostImage next = s.image;
    next.files.erase(next.files.begin() + no);
    // On failure the old directory stays, and the flags must stay with it.
    if (const s32 r = commit(std::move(next)))
        return answer(CARD_HOST_DELETE, r);
    // No flag is set at this point, so dropping the last one matches the shorter directory.
    s.open.pop_back();
    return answer(CARD_HOST_DELETE, CARD_RESULT_READY);
}

s32 CARDFormat(s32 chan)
{
    State& s = st();
    if (takeInjection(s.inject[CARD_HOST_FORMAT]))
        return answer(CARD_HOST_FORMAT, s.inject[CARD_HOST_FORMAT].result);
    if (chan != CARD_SLOT_A)
        return answer(CARD_HOST_FORMAT, CARD_RESULT_FATAL_ERROR);
    // usable would refuse a broken card, the very one to be formatted, so only the mount is
    // checked here.
    if (!present() || !s.mounted)
        return answer(CARD_HOST_FORMAT, CARD_RESULT_NOCARD);
    CARDHostImage next;
    // Everything but the size starts from the default image, so all files go, held ones included.
    next.memSize = s.image.memSize;
    if (const s32 r = commit(std::move(next)))
        return answer(CARD_HOST_FORMAT, r);
    // Cleared only after the write succeeded; from here handles from before the format fail in
    // openFile.
    s.open.clear();
    return answer(CARD_HOST_FORMAT, CARD_RESULT_READY);
}
