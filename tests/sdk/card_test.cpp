// The memory-card stand-in: the host file's format, mount and check polled to
// their end, files that outlive the program, injected results, writes that
// leave the host file wholly old or wholly new (a made file with its data and
// status together), the folder synced after each rename, temporary files of
// stopped writes removed, and the bound on BUSY runs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "card/card.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// An absent or unreadable file gives an empty string, not an error, so a comparison of two reads
// proves something only when the card file is known to exist.
std::string readHost(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The process id in the folder's name keeps test programs that run at once apart. Tests of one
// process share the path, so each starts by emptying it and ends by removing it.
class CardTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("pim2_card_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "slotA.card";
        // Only names the card: the host file does not exist yet, and a test that wants one writes
        // it or makes a change on the card.
        CARDHostSetFile(path.string());
    }
    void TearDown() override
    {
        CARDHostReset();
        fs::remove_all(dir);
    }

    // Probe, mount and poll to the end; the mount's result.
    static s32 mount()
    {
        s32 mem = 0, sector = 0;
        const s32 probe = CARDProbeEx(0, &mem, &sector);
        // A failed probe is returned as it is, and no mount is started, so a caller that sees
        // NOCARD here has no result to poll for.
        if (probe != CARD_RESULT_READY)
            return probe;
        // READY here only says that the mount was started; how it ended comes from
        // CARDGetResultCode.
        EXPECT_EQ(CARDMountAsync(0, work, nullptr, nullptr), CARD_RESULT_READY);
        s32 r;
        int polls = 0;
        while ((r = CARDGetResultCode(0)) == CARD_RESULT_BUSY)
            ++polls;
        // A plain mount answers BUSY exactly twice before its result, also when that result is
        // BROKEN or ENCODING. A test that injects more BUSY answers must therefore poll for
        // itself.
        EXPECT_EQ(polls, 2);
        return r;
    }
    // Needs a mount first. Unlike mount() it does not count the BUSY answers, and the result can
    // still be read with CARDGetResultCode afterwards.
    static s32 check()
    {
        EXPECT_EQ(CARDCheckAsync(0, nullptr), CARD_RESULT_READY);
        s32 r;
        while ((r = CARDGetResultCode(0)) == CARD_RESULT_BUSY) {
        }
        return r;
    }
    // A file of n sectors filled with c, left closed.
    static void makeFile(const char* name, int sectors, char c)
    {
        // The ASSERTs leave only this helper, not the test that called it; a failure here is
        // recorded and the test goes on.
        CARDFileInfo fi;
        ASSERT_EQ(CARDCreate(0, name, u32(sectors) * 8192, &fi), CARD_RESULT_READY);
        const std::string data(size_t(sectors) * 8192, c);
        ASSERT_EQ(CARDWrite(&fi, data.data(), s32(data.size()), 0), CARD_RESULT_READY);
        // The close is what brings the new file to the host, so one makeFile costs one host write,
        // however many sectors it fills.
        ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);
    }

    fs::path dir, path;
    static inline u8 work[CARD_WORKAREA_SIZE];
};

} // namespace

TEST_F(CardTest, NoFileNameMeansNoCard)
{
    CARDHostReset();
    s32 mem, sector;
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_NOCARD);
    // With no card the mount is refused at once, instead of being started and failing in a poll.
    EXPECT_EQ(CARDMountAsync(0, work, nullptr, nullptr), CARD_RESULT_NOCARD);
    CARDFileInfo fi;
    EXPECT_EQ(CARDOpen(0, "x", &fi), CARD_RESULT_NOCARD);
}

TEST_F(CardTest, MissingFileIsAnEmptyCardWrittenOnTheFirstChange)
{
    s32 mem = 0, sector = 0;
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_READY);
    EXPECT_EQ(mem, 4);
    EXPECT_EQ(sector, 8192);
    EXPECT_EQ(mount(), CARD_RESULT_READY);
    EXPECT_EQ(check(), CARD_RESULT_READY);
    s32 bytes = 0, entries = 0;
    EXPECT_EQ(CARDFreeBlocks(0, &bytes, &entries), CARD_RESULT_READY);
    // 4 megabits are 524288 bytes, or 64 sectors of 8192. Files get 59 of them: 59 x 8192 =
    // 483328.
    EXPECT_EQ(bytes, 483328);
    EXPECT_EQ(entries, 127);
    // Probing, mounting, checking and counting are no changes, so none of them may create the host
    // file.
    EXPECT_FALSE(fs::exists(path));
    makeFile("game", 5, 'g');
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(CARDFreeBlocks(0, &bytes, &entries), CARD_RESULT_READY);
    // 59 free sectors less the 5 of "game"; the directory loses one of its 127 entries.
    EXPECT_EQ(bytes, 54 * 8192);
    EXPECT_EQ(entries, 126);
}

TEST_F(CardTest, FilesAndStatusOutliveTheProgram)
{
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    makeFile("one", 1, '1');
    makeFile("two", 2, '2');
    CARDFileInfo fi;
    ASSERT_EQ(CARDOpen(0, "two", &fi), CARD_RESULT_READY);
    CARDStat stat;
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &stat), CARD_RESULT_READY);
    EXPECT_STREQ(stat.fileName, "two");
    EXPECT_EQ(stat.length, 16384u);
    CARDSetCommentAddress(&stat, 0);
    CARDSetIconAddress(&stat, 64);
    CARDSetBannerFormat(&stat, CARD_STAT_BANNER_RGB5A3);
    CARDSetIconAnim(&stat, CARD_STAT_ANIM_BOUNCE);
    CARDSetIconFormat(&stat, 7, CARD_STAT_ICON_RGB5A3);
    CARDSetIconSpeed(&stat, 7, CARD_STAT_SPEED_SLOW);
    ASSERT_EQ(CARDSetStatus(0, fi.fileNo, &stat), CARD_RESULT_READY);
    ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);
    // Deleted only now that its neighbour has its status, so the next run must find "two" by name
    // with data and status intact, though the file before it is gone.
    EXPECT_EQ(CARDDelete(0, "one"), CARD_RESULT_READY);

    // As the next run finds it.
    CARDHostSetFile(path.string());
    // Setting the same path again drops the state in memory and the mount with it; what is read
    // from here on comes from the host file.
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    EXPECT_EQ(CARDOpen(0, "one", &fi), CARD_RESULT_NOFILE);
    ASSERT_EQ(CARDOpen(0, "two", &fi), CARD_RESULT_READY);
    CARDStat back;
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &back), CARD_RESULT_READY);
    EXPECT_EQ(back.commentAddr, 0u);
    EXPECT_EQ(back.iconAddr, 64u);
    EXPECT_EQ(CARDGetBannerFormat(&back), u32(CARD_STAT_BANNER_RGB5A3));
    EXPECT_EQ(CARDGetIconAnim(&back), u32(CARD_STAT_ANIM_BOUNCE));
    EXPECT_EQ(CARDGetIconFormat(&back, 7), u32(CARD_STAT_ICON_RGB5A3));
    EXPECT_EQ(CARDGetIconSpeed(&back, 7), u32(CARD_STAT_SPEED_SLOW));
    // Icon 6 was never given a speed: setting icon 7 must not spill into the bits of its
    // neighbour.
    EXPECT_EQ(CARDGetIconSpeed(&back, 6), u32(CARD_STAT_SPEED_END));
    std::string data(16384, '\0');
    ASSERT_EQ(CARDRead(&fi, data.data(), 16384, 0), CARD_RESULT_READY);
    EXPECT_EQ(data, std::string(16384, '2'));
}

TEST_F(CardTest, CallsRefuseBadArgumentsAndRanges)
{
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    makeFile("f", 1, 'f');
    CARDFileInfo fi;
    ASSERT_EQ(CARDOpen(0, "f", &fi), CARD_RESULT_READY);
    char buf[16384];
    // The calls run while the array is built, in the order written and before the first EXPECT.
    // They share one handle, so a refused create or open must leave it on "f", or later cases and
    // the close below would fail. Reads go in units of 512 bytes and writes in whole sectors, so
    // 100 and 512 are refused as such, while 512 bytes at 8192 break the file's length. "big" asks
    // for 59 sectors when "f" has left 58.
    struct Case {
        s32 result;
        s32 expected;
    } cases[] = {
        {CARDRead(&fi, buf, 512, 8192), CARD_RESULT_LIMIT},
        {CARDRead(&fi, buf, 100, 0), CARD_RESULT_FATAL_ERROR},
        {CARDRead(&fi, buf, 512, -512), CARD_RESULT_FATAL_ERROR},
        {CARDWrite(&fi, buf, 16384, 0), CARD_RESULT_LIMIT},
        {CARDWrite(&fi, buf, 512, 0), CARD_RESULT_FATAL_ERROR},
        {CARDCreate(0, "f", 8192, &fi), CARD_RESULT_EXIST},
        {CARDCreate(0, "g", 100, &fi), CARD_RESULT_FATAL_ERROR},
        {CARDCreate(0, "a name longer than thirty-two chars", 8192, &fi), CARD_RESULT_NAMETOOLONG},
        {CARDCreate(0, "big", 59 * 8192, &fi), CARD_RESULT_INSSPACE},
        {CARDDelete(0, "f"), CARD_RESULT_NOPERM},
        {CARDGetStatus(0, 5, nullptr), CARD_RESULT_FATAL_ERROR},
        {CARDOpen(1, "f", &fi), CARD_RESULT_FATAL_ERROR},
    };
    // The number in a failure message counts from 0: case 8 is the file "big".
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i;
    ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);
    // A closed handle no longer names a file, even though "f" is still on the card.
    EXPECT_EQ(CARDRead(&fi, buf, 512, 0), CARD_RESULT_NOFILE);
}

TEST_F(CardTest, InjectedResultsAnswerInsteadOfTheCall)
{
    // The last two numbers are how often to answer and how many calls to let through first: of
    // four probes the first is real, two are WRONGDEVICE and the fourth is real again.
    CARDHostInject(CARD_HOST_PROBE, CARD_RESULT_WRONGDEVICE, 2, 1);
    s32 mem, sector;
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_READY);
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_WRONGDEVICE);
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_WRONGDEVICE);
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_READY);

    CARDHostSetSectorSize(16384);
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_READY);
    EXPECT_EQ(sector, 16384);

    // A mount's result after its polls; busy twice more first.
    CARDHostInject(CARD_HOST_MOUNT, CARD_RESULT_BUSY, 2);
    // The injected BUSY does not touch the start of the mount; it lengthens the polling.
    ASSERT_EQ(CARDMountAsync(0, work, nullptr, nullptr), CARD_RESULT_READY);
    int busy = 0;
    s32 r;
    while ((r = CARDGetResultCode(0)) == CARD_RESULT_BUSY)
        ++busy;
    // The usual two BUSY answers and the two injected ones.
    EXPECT_EQ(busy, 4);
    EXPECT_EQ(r, CARD_RESULT_READY);
    CARDHostInject(CARD_HOST_CHECK, CARD_RESULT_ENCODING);
    EXPECT_EQ(check(), CARD_RESULT_ENCODING);
    // Asking again gives the same result: reading it does not use it up.
    EXPECT_EQ(CARDGetResultCode(0), CARD_RESULT_ENCODING);

    CARDHostInject(CARD_HOST_CREATE, CARD_RESULT_INSSPACE);
    CARDFileInfo fi;
    EXPECT_EQ(CARDCreate(0, "f", 8192, &fi), CARD_RESULT_INSSPACE);
    EXPECT_FALSE(fs::exists(path));
    // The injection answered once, its default, and the refused call made no entry; otherwise this
    // would be EXIST.
    EXPECT_EQ(CARDCreate(0, "f", 8192, &fi), CARD_RESULT_READY);
}

TEST_F(CardTest, BusyForeverEndsInAnIOError)
{
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    makeFile("f", 1, 'f');
    for (CARDHostCall call : {CARD_HOST_OPEN, CARD_HOST_FORMAT}) {
        CARDHostInject(call, CARD_RESULT_BUSY, CARD_HOST_FOREVER);
        CARDFileInfo fi;
        int calls = 0;
        s32 r;
        do {
            r = call == CARD_HOST_OPEN ? CARDOpen(0, "f", &fi) : CARDFormat(0);
        } while (r == CARD_RESULT_BUSY && ++calls < 10 * CARD_HOST_BUSY_LIMIT);
        EXPECT_EQ(r, CARD_RESULT_IOERROR) << "call " << call;
        EXPECT_EQ(calls, CARD_HOST_BUSY_LIMIT) << "call " << call;
        CARDHostInject(call, CARD_RESULT_READY, 0);
    }
    // A mount that never ends, too.
    CARDHostInject(CARD_HOST_MOUNT, CARD_RESULT_BUSY, CARD_HOST_FOREVER);
    ASSERT_EQ(CARDMountAsync(0, work, nullptr, nullptr), CARD_RESULT_READY);
    int polls = 0;
    while (CARDGetResultCode(0) == CARD_RESULT_BUSY && polls < 10 * CARD_HOST_BUSY_LIMIT)
        ++polls;
    // The limit covers the whole run of BUSY answers; the two of a plain mount are not added on
    // top.
    EXPECT_EQ(polls, CARD_HOST_BUSY_LIMIT);
    // The loop has already read the error once, so this also shows that it stays.
    EXPECT_EQ(CARDGetResultCode(0), CARD_RESULT_IOERROR);
}

// Breaks the host write at each of its steps in turn. After each, the open card, the host file and
// the folder must look as if the write had never been tried.
TEST_F(CardTest, AFailedHostWriteLeavesTheOldCard)
{
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    makeFile("f", 1, 'a');
    const std::string before = readHost(path);
    const std::string changed(8192, 'b');
    for (int step = 0; step < CARD_HOST_WRITE_STEPS; ++step) {
        CARDHostFailWrite(CARDHostWriteStep(step));
        CARDFileInfo fi;
        ASSERT_EQ(CARDOpen(0, "f", &fi), CARD_RESULT_READY);
        // "f" is already on the host, so its data goes there with the write itself and the failure
        // shows here, not at the close.
        EXPECT_EQ(CARDWrite(&fi, changed.data(), 8192, 0), CARD_RESULT_IOERROR) << "step " << step;
        std::string now(8192, '\0');
        ASSERT_EQ(CARDRead(&fi, now.data(), 8192, 0), CARD_RESULT_READY);
        // The change is taken back in memory too; otherwise the program would see data that the
        // next run does not find.
        EXPECT_EQ(now, std::string(8192, 'a')) << "step " << step;
        ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);
        EXPECT_EQ(readHost(path), before) << "step " << step;
        // The one entry allowed is the card file itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "a temporary file is left at step " << step;
    }
    // The skip lets the first write through: the file made, filled and closed.
    const u32 writes = CARDHostWriteCount();
    // Fails one rename after letting one pass. makeFile uses up the pass, as it writes the host
    // once, so the failure falls on the delete.
    CARDHostFailWrite(CARD_HOST_WRITE_RENAME, 1, 1);
    makeFile("g", 1, 'g');
    EXPECT_EQ(CARDHostWriteCount(), writes + 1);
    EXPECT_EQ(CARDDelete(0, "g"), CARD_RESULT_IOERROR);
    CARDFileInfo fi;
    // A delete that did not reach the host has not happened: the file can still be opened.
    EXPECT_EQ(CARDOpen(0, "g", &fi), CARD_RESULT_READY);
}

TEST_F(CardTest, AMadeFileReachesTheHostWithItsStatusOrItsClose)
{
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    makeFile("old", 1, 'o');
    const u32 writes = CARDHostWriteCount();
    const std::string before = readHost(path);
    const std::string data(8192, 'n');
    CARDStat stat;

    // Made and filled: the program sees the file, the host file not yet.
    CARDFileInfo fi;
    ASSERT_EQ(CARDCreate(0, "new", 8192, &fi), CARD_RESULT_READY);
    ASSERT_EQ(CARDWrite(&fi, data.data(), 8192, 0), CARD_RESULT_READY);
    s32 bytes = 0, entries = 0;
    EXPECT_EQ(CARDFreeBlocks(0, &bytes, &entries), CARD_RESULT_READY);
    // 59 sectors less one each for "old" and "new": the space is taken at the create, before the
    // host file knows of it.
    EXPECT_EQ(bytes, 57 * 8192);
    CARDFileInfo again;
    EXPECT_EQ(CARDCreate(0, "new", 8192, &again), CARD_RESULT_EXIST);
    EXPECT_EQ(readHost(path), before);
    EXPECT_EQ(CARDHostWriteCount(), writes);

    // The status set writes the file, its data and its status at once.
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &stat), CARD_RESULT_READY);
    // A new file's comment and icon addresses are 0xFFFFFFFF until a status is set.
    EXPECT_EQ(stat.commentAddr, 0xFFFFFFFFu);
    CARDSetCommentAddress(&stat, 0);
    CARDSetIconAddress(&stat, 64);
    ASSERT_EQ(CARDSetStatus(0, fi.fileNo, &stat), CARD_RESULT_READY);
    EXPECT_EQ(CARDHostWriteCount(), writes + 1);
    ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);
    // The status set has already written the file, so its close has nothing left to bring to the
    // host.
    EXPECT_EQ(CARDHostWriteCount(), writes + 1);

    // Made and closed without data or status: it stays as made.
    ASSERT_EQ(CARDCreate(0, "blank", 8192, &fi), CARD_RESULT_READY);
    ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);
    EXPECT_EQ(CARDHostWriteCount(), writes + 2);

    // Made and filled, then the program stops: the card has no such file.
    ASSERT_EQ(CARDCreate(0, "cut", 8192, &fi), CARD_RESULT_READY);
    ASSERT_EQ(CARDWrite(&fi, data.data(), 8192, 0), CARD_RESULT_READY);
    CARDHostSetFile(path.string());
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    EXPECT_EQ(CARDOpen(0, "cut", &fi), CARD_RESULT_NOFILE);
    ASSERT_EQ(CARDOpen(0, "blank", &fi), CARD_RESULT_READY);
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &stat), CARD_RESULT_READY);
    EXPECT_EQ(stat.iconAddr, 0xFFFFFFFFu);
    std::string read(8192, 'x');
    ASSERT_EQ(CARDRead(&fi, read.data(), 8192, 0), CARD_RESULT_READY);
    // A sector never written reads as zeros, also after a trip through the host file.
    EXPECT_EQ(read, std::string(8192, '\0'));
    ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);
    ASSERT_EQ(CARDOpen(0, "new", &fi), CARD_RESULT_READY);
    ASSERT_EQ(CARDRead(&fi, read.data(), 8192, 0), CARD_RESULT_READY);
    EXPECT_EQ(read, data);
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &stat), CARD_RESULT_READY);
    EXPECT_EQ(stat.iconAddr, 64u);
    ASSERT_EQ(CARDClose(&fi), CARD_RESULT_READY);

    // A status set whose host write fails takes the made file with it.
    const std::string kept = readHost(path);
    ASSERT_EQ(CARDCreate(0, "failed", 8192, &fi), CARD_RESULT_READY);
    ASSERT_EQ(CARDWrite(&fi, data.data(), 8192, 0), CARD_RESULT_READY);
    CARDHostFailWrite(CARD_HOST_WRITE_RENAME);
    // The status passed is the one just read from "new"; any valid one serves, since the failure
    // comes from the host write.
    EXPECT_EQ(CARDSetStatus(0, fi.fileNo, &stat), CARD_RESULT_IOERROR);
    // The handle went with the file, so there is nothing left to close.
    EXPECT_EQ(CARDClose(&fi), CARD_RESULT_NOFILE);
    EXPECT_EQ(CARDOpen(0, "failed", &fi), CARD_RESULT_NOFILE);
    EXPECT_EQ(CARDFreeBlocks(0, &bytes, &entries), CARD_RESULT_READY);
    // 59 sectors less "old", "new" and "blank": the lost file has given its sector back.
    EXPECT_EQ(bytes, 56 * 8192);
    EXPECT_EQ(readHost(path), kept);
    // And one whose close fails.
    ASSERT_EQ(CARDCreate(0, "failed", 8192, &fi), CARD_RESULT_READY);
    CARDHostFailWrite(CARD_HOST_WRITE_DATA);
    // This time the close is the first host write for the file, so it is the call that reports the
    // failure. That the create above was not answered with EXIST shows the earlier "failed" left
    // no entry.
    EXPECT_EQ(CARDClose(&fi), CARD_RESULT_IOERROR);
    EXPECT_EQ(CARDOpen(0, "failed", &fi), CARD_RESULT_NOFILE);
    EXPECT_EQ(readHost(path), kept);
}

namespace {

// What the process syncs while a test watches: fsync passes here first.
bool watchSyncs = false;
// Holds what fstat said at the time of each sync, in order, because a descriptor may be closed and
// its number reused before the test looks.
std::vector<struct stat> synced;

} // namespace

extern "C" int fsync(int fd)
{
    // RTLD_NEXT asks for the next definition after this one, the library's; a plain call to fsync
    // would come back here for ever.
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info;
    if (watchSyncs && fstat(fd, &info) == 0)
        synced.push_back(info);
    return real(fd);
}

// The order matters: the data must be on disk before the rename makes it the card, and the rename
// itself lasts through a power cut only once the folder is synced.
TEST_F(CardTest, AChangeSyncsTheCardFileAndThenItsFolder)
{
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    synced.clear();
    watchSyncs = true;
    makeFile("f", 1, 'f');
    watchSyncs = false;
    struct stat folder, card;
    ASSERT_EQ(stat(dir.c_str(), &folder), 0);
    ASSERT_EQ(stat(path.c_str(), &card), 0);
    // The temporary file, which the rename made the card file, then the folder.
    ASSERT_EQ(synced.size(), 2u);
    // A rename keeps the inode number, so the file synced under its temporary name can be known
    // again as the card file.
    EXPECT_EQ(synced[0].st_ino, card.st_ino);
    EXPECT_TRUE(S_ISDIR(synced[1].st_mode));
    EXPECT_EQ(synced[1].st_ino, folder.st_ino);
    // Inode numbers are unique only within one device, so both are compared.
    EXPECT_EQ(synced[1].st_dev, folder.st_dev);
}

TEST_F(CardTest, OpeningTheCardRemovesTemporaryFilesOfStoppedWrites)
{
    // A process that has ended, and one that runs (our parent).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    // Until it is waited for, an ended child remains as a zombie and its process id still counts
    // as existing.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string card = path.filename().string();
    // Removed are names made of the card's name, ".tmp" and the id of a process that is gone, or
    // of this one, which has no write under way. The parent runs, so its file stays. The other
    // names miss the pattern: no number, a leading zero, a trailing letter, a minus sign, a number
    // too big for a process id, another card.
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {card + ".tmp" + std::to_string(child), true},
        {card + ".tmp" + std::to_string(getpid()), true},
        {card + ".tmp" + std::to_string(getppid()), false}, // a write in flight
        {card + ".tmp", false},
        {card + ".tmp0" + std::to_string(child), false},
        {card + ".tmp" + std::to_string(child) + "x", false},
        {card + ".tmp-1", false},
        {card + ".tmp99999999999999999999", false},
        {"other.card.tmp" + std::to_string(child), false},
    };
    for (const Case& c : cases)
        std::ofstream(dir / c.name) << "x";
    s32 mem, sector;
    // SetUp named the card before these files were made, so it is the first probe that opens the
    // card and clears them, even with no card file there.
    ASSERT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_READY);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
}

TEST_F(CardTest, FormatEmptiesTheCard)
{
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    makeFile("f", 1, 'a');
    EXPECT_EQ(CARDFormat(0), CARD_RESULT_READY);
    // Reads the host file anew, to show that the format reached it and did not only clear the
    // memory.
    CARDHostSetFile(path.string());
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    CARDFileInfo fi;
    EXPECT_EQ(CARDOpen(0, "f", &fi), CARD_RESULT_NOFILE);
}

TEST_F(CardTest, HostFormatRoundTripsAndRefusesDamage)
{
    CARDHostImage image;
    image.memSize = 8;
    CARDHostFile f;
    // The longest name allowed, which fills its 32 bytes and leaves no room for a closing zero.
    f.name = std::string(32, 'n');
    std::memset(&f.stat, 0, sizeof f.stat);
    f.stat.commentAddr = 0;
    f.stat.iconAddr = 64;
    f.stat.bannerFormat = 6;
    f.stat.iconFormat = 0xAAAA;
    f.stat.iconSpeed = 0xFFFF;
    f.data = std::string(23040, 'd');
    image.files.push_back(f);
    const std::string bytes = CARDHostEncode(image);
    // A header of 24 bytes, one directory entry of 64 and the data, stored at its own length and
    // not filled up to a whole sector.
    ASSERT_EQ(bytes.size(), 24u + 64 + 23040);
    CARDHostImage back;
    std::string why;
    ASSERT_TRUE(CARDHostDecode(bytes, back, why)) << why;
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.memSize, 8u);
    EXPECT_EQ(back.files[0].name, f.name);
    EXPECT_EQ(back.files[0].data, f.data);
    EXPECT_EQ(back.files[0].stat.iconAddr, 64u);
    EXPECT_EQ(back.files[0].stat.bannerFormat, 6);
    EXPECT_EQ(back.files[0].stat.iconFormat, 0xAAAA);
    EXPECT_EQ(back.files[0].stat.iconSpeed, 0xFFFF);

    // One byte changed at a time, with a piece of the message it must cause. Numbers are stored
    // low byte first: a 1 at 21, the second byte of the file count, turns 1 file into 257. A 0 at
    // 24 empties the first name.
    struct Damage {
        size_t at;
        char byte;
        const char* why;
    } damages[] = {
        {0, 'X', "no \"PIM2CARD\" header"},
        {8, 2, "format version 2"},
        {12, 3, "size of 3 megabits"},
        {16, 3, "format state 3"},
        {21, 1, "more than its directory holds"},
        {24, 0, "bad name"},
        {24 + 32 + 2, 0x7F, "cannot hold"},
    };
    for (const Damage& d : damages) {
        std::string bad = bytes;
        bad[d.at] = d.byte;
        EXPECT_FALSE(CARDHostDecode(bad, back, why)) << d.why;
        EXPECT_NE(why.find(d.why), std::string::npos) << why;
    }
    EXPECT_FALSE(CARDHostDecode(bytes + "x", back, why));
    EXPECT_NE(why.find("1 bytes after its last file"), std::string::npos) << why;
    // 23040 - 512 = 22528: the message must give the bytes found and the bytes promised.
    EXPECT_FALSE(CARDHostDecode(bytes.substr(0, bytes.size() - 512), back, why));
    EXPECT_NE(why.find("ends early: its file '" + f.name + "' has 22528 of its 23040 bytes"), std::string::npos)
        << why;
    EXPECT_FALSE(CARDHostDecode(bytes.substr(0, 10), back, why));
    // 50 bytes are the header and 26 of the entry's 64.
    EXPECT_FALSE(CARDHostDecode(bytes.substr(0, 50), back, why));
    EXPECT_NE(why.find("ends inside its directory"), std::string::npos) << why;
}

TEST_F(CardTest, AHostFileThatIsNoCardReadsAsBroken)
{
    std::ofstream(path, std::ios::binary) << "not a card";
    // The warning comes when the card is first opened, so the capture has to surround this first
    // probe, which still answers READY.
    CaptureStdout();
    s32 mem, sector;
    EXPECT_EQ(CARDProbeEx(0, &mem, &sector), CARD_RESULT_READY);
    EXPECT_NE(GetCapturedStdout().find("WARNING: card file '" + path.string() + "' is not a card file"),
              std::string::npos);
    EXPECT_EQ(mount(), CARD_RESULT_BROKEN);
    EXPECT_EQ(check(), CARD_RESULT_BROKEN);
    CARDFileInfo fi;
    EXPECT_EQ(CARDOpen(0, "f", &fi), CARD_RESULT_BROKEN);
    // None of the calls so far may touch a file that is not a card: it could be something the user
    // named by mistake. Only the format below replaces it.
    EXPECT_EQ(readHost(path), "not a card");
    EXPECT_EQ(CARDFormat(0), CARD_RESULT_READY);
    EXPECT_EQ(check(), CARD_RESULT_READY);

    // An unformatted card (0) mounts as BROKEN, one in another encoding (2) as ENCODING.
    for (u32 state : {0u, 2u}) {
        CARDHostImage image;
        image.formatted = state;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the card is set again.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << CARDHostEncode(image);
        CARDHostSetFile(path.string());
        EXPECT_EQ(mount(), state ? CARD_RESULT_ENCODING : CARD_RESULT_BROKEN);
    }
}

TEST_F(CardTest, AFullDirectoryRefusesAnotherFile)
{
    CARDHostImage image;
    // 127 files need a sector each. A card of 8 megabits has 128 - 5 = 123 for files, too few; 16
    // megabits give 256 - 5 = 251.
    image.memSize = 16;
    for (int i = 0; i < CARD_MAX_FILE; ++i) {
        CARDHostFile f;
        f.name = "f" + std::to_string(i);
        std::memset(&f.stat, 0, sizeof f.stat);
        f.data = "x";
        image.files.push_back(f);
    }
    std::ofstream(path, std::ios::binary) << CARDHostEncode(image);
    CARDHostSetFile(path.string());
    ASSERT_EQ(mount(), CARD_RESULT_READY);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    s32 bytes = 0, entries = -1;
    EXPECT_EQ(CARDFreeBlocks(0, &bytes, &entries), CARD_RESULT_READY);
    EXPECT_EQ(entries, 0);
    // Each one-byte file takes a whole sector, so 124 of 251 are left.
    EXPECT_EQ(bytes, (251 - 127) * 8192);
    CARDFileInfo fi;
    // There is space for the file, so the refusal is about the directory and not INSSPACE.
    EXPECT_EQ(CARDCreate(0, "one more", 8192, &fi), CARD_RESULT_NOENT);
    ASSERT_EQ(CARDOpen(0, "f126", &fi), CARD_RESULT_READY);
    char buf[512];
    // The range is checked against the file's length of 1 byte, not the sector it takes, so even
    // the smallest read goes past the end.
    EXPECT_EQ(CARDRead(&fi, buf, 512, 0), CARD_RESULT_LIMIT);
}
