/*
 * Builds one small folder tree for the whole suite, makes it the disc root and runs the DVD calls
 * against it. DVDReadAsyncPrio only queues a read; a later poll, through DVDGetDriveStatus or
 * VIWaitForRetrace, finishes it and runs its callback, while DVDCancel answers it at once. The
 * callback appends to a shared result list, which the tests compare with the expected order of
 * outcomes. SetUp clears the scripted drive states, the injected failures and that list, so each
 * test starts from a healthy, idle drive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "dvd/dvd.h"
#include "os/os.h"
#include "vi/vi.h"

namespace fs = std::filesystem;

namespace {

// A small disc in a temporary folder, with a file beside it that must stay unreachable.
class DVDTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test runs going on at the same time out of each other's folders.
        // Ids get reused, so a leftover folder of the same name is removed first.
        base = fs::temp_directory_path() / ("pim2_dvd_" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "disc/output/levels");
        write(base / "disc/output/levels/a.bin", 33, 'a');
        write(base / "disc/output/big.bin", 100, 'b');
        write(base / "secret.txt", 8, 's');
        fs::create_symlink(base / "secret.txt", base / "disc/output/link.txt");
        DVDHostSetRoot((base / "disc").string());
    }
    static void TearDownTestSuite() { fs::remove_all(base); }
    void SetUp() override
    {
        DVDHostScriptDriveStatus({});
        DVDHostFailReads(0);
        results.clear();
    }

    static void write(const fs::path& p, size_t n, char c)
    {
        std::ofstream(p, std::ios::binary) << std::string(n, c);
    }
    // The read callback is a plain function with no user pointer, so the results it gathers have
    // to be static.
    static void record(s32 result, DVDFileInfo*) { results.push_back(result); }

    static inline fs::path base;
    static inline std::vector<s32> results;
};

} // namespace

TEST_F(DVDTest, ReadCompletesAtTheNextPollNotInsideTheCall)
{
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("output/levels/a.bin", &fi));
    EXPECT_EQ(fi.length, 33u);
    alignas(32) u8 buf[64];
    // 0xEE is neither the file's 'a' nor the zero padding, so an untouched buffer can be told from
    // a filled one.
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 64, 0, record, 2));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(buf[0], 0xEE) << "data arrived inside the call";
    EXPECT_EQ(fi.cb.state, DVD_STATE_BUSY);
    // This status call is itself the poll: the read finishes and the callback runs before it
    // returns. The callback gets the 64 bytes asked for, not the file's 33.
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    ASSERT_EQ(results, std::vector<s32>{64});
    // The 33 bytes of the file, then zeros up to the rounded length.
    EXPECT_EQ(buf[32], 'a');
    EXPECT_EQ(buf[33], 0);
    EXPECT_EQ(buf[63], 0);
    EXPECT_EQ(fi.cb.state, DVD_STATE_END);

    // A retrace is a poll point too.
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 4, record, 2));
    // The read from offset 4 asks for 32 bytes where only 29 remain, and is still accepted and
    // completed.
    EXPECT_EQ(DVDHostPendingReads(), 1u);
    VIWaitForRetrace();
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(DVDHostPendingReads(), 0u);
    DVDClose(&fi);
}

TEST_F(DVDTest, DriveStatesArriveInOrderAndHoldReadsBack)
{
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("output/big.bin", &fi));
    alignas(32) u8 buf[128];
    // Each poll uses up one scripted state. The first four hold the read back, the fifth (busy)
    // lets it finish, and with the script used up the drive reports the end state again. The 128
    // bytes are the file's 100 rounded up to a multiple of 32.
    DVDHostScriptDriveStatus({DVD_STATE_COVER_OPEN, DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK,
                              DVD_STATE_FATAL_ERROR, DVD_STATE_BUSY});
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 128, 0, record, 2));
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_WRONG_DISK);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_FATAL_ERROR);
    EXPECT_TRUE(results.empty()) << "a read completed while the drive was in trouble";
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
    EXPECT_EQ(results, std::vector<s32>{128});
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    DVDClose(&fi);
}

TEST_F(DVDTest, RetryCancelAndFailedReadsAreReported)
{
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("output/big.bin", &fi));
    alignas(32) u8 buf[128];
    DVDHostScriptDriveStatus({DVD_STATE_RETRY});
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 128, 0, record, 2));
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    EXPECT_TRUE(results.empty());
    // Cancelling answers at once, so a caller waiting on its flag never waits for ever.
    EXPECT_EQ(DVDCancel(&fi.cb), 0);
    // No poll came between the cancel and this check: the callback ran inside DVDCancel.
    EXPECT_EQ(results, std::vector<s32>{DVD_RESULT_CANCELED});
    EXPECT_EQ(DVDHostPendingReads(), 0u);

    DVDHostFailReads(1);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 128, 0, record, 2));
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 128, 0, record, 2));
    DVDGetDriveStatus();
    // One poll finishes both queued reads in the order they were issued, and the failure falls on
    // the first alone.
    EXPECT_EQ(results, (std::vector<s32>{DVD_RESULT_CANCELED, DVD_RESULT_FATAL_ERROR, 128}));
    // A failure after two good reads.
    DVDHostFailReads(1, 2);
    // The second argument above is how many reads succeed before the failures begin, so four reads
    // give 32, 32, an error, 32.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, record, 2));
    DVDGetDriveStatus();
    EXPECT_EQ(std::vector<s32>(results.begin() + 3, results.end()), (std::vector<s32>{32, 32, DVD_RESULT_FATAL_ERROR, 32}));
    // Back to the three earlier results, so that a callback for the closed file would show as a
    // fourth.
    results.resize(3);

    // Closing drops what is still queued: its buffer may already be gone.
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 32, 0, record, 2));
    DVDClose(&fi);
    DVDGetDriveStatus();
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(DVDTest, PathsStayInsideTheDisc)
{
    // A path with a ".." step is refused even where it would end inside the disc, as the second
    // case shows.
    struct Case {
        const char* path;
        bool opens;
    } cases[] = {
        {"output/big.bin", true},
        {"output/levels/../big.bin", false},
        {"../secret.txt", false},
        {"output/../../secret.txt", false},
        {"output\\..\\..\\secret.txt", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"output/link.txt", false}, // a link leading out of the disc folder
        {"output/levels", false},   // a folder is not a file
        {"output/missing.bin", false},
        {"", false},
        {"output/..hidden", false},  // no such file, but not refused as an escape
    };
    for (const Case& c : cases) {
        DVDFileInfo fi;
        EXPECT_EQ(DVDOpen(c.path, &fi) == TRUE, c.opens) << c.path;
        if (c.opens)
            DVDClose(&fi);
    }
}

TEST_F(DVDTest, APipeIsRefusedAsAFolderIsWithoutWaitingForAWriter)
{
    const fs::path pipe = base / "disc/output/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    auto openPipe = [] {
        // Opening a pipe for reading normally blocks until a writer appears. If that happened, the
        // alarm's signal would kill the child, which does not count as exit code 0, so the test
        // would fail rather than hang.
        alarm(5); // a wait for a writer ends this child, not the whole run
        DVDFileInfo fi;
        std::exit(DVDOpen("output/pipe", &fi) ? 2 : 0);
    };
    EXPECT_EXIT(openPipe(), testing::ExitedWithCode(0), "");
    // The disc folder is shared by the suite, so the pipe must not outlive this test.
    fs::remove(pipe);
}

TEST_F(DVDTest, ListsTheDiscRoot)
{
    EXPECT_EQ(DVDHostListRoot(), std::vector<std::string>{"output/"});
}

TEST_F(DVDTest, MisusedReadsStop)
{
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("output/big.bin", &fi));
    alignas(32) static u8 buf[96];
    // Each misused call runs in a child process that exits with the message, so the parent's file
    // stays open for the next check.
    EXPECT_EXIT(DVDReadAsyncPrio(&fi, buf + 4, 32, 0, record, 2), testing::ExitedWithCode(1), "aligned");
    EXPECT_EXIT(DVDReadAsyncPrio(&fi, buf, 33, 0, record, 2), testing::ExitedWithCode(1), "multiple of 32");
    EXPECT_EXIT(DVDReadAsyncPrio(&fi, buf, 32, 2, record, 2), testing::ExitedWithCode(1), "multiple of 4");
    DVDClose(&fi);
    EXPECT_EXIT(DVDReadAsyncPrio(&fi, buf, 32, 0, record, 2), testing::ExitedWithCode(1), "not open");
}

TEST_F(DVDTest, LeavesTheCallersErrorNumberAlone)
{
    // A fatal error prints the C library's error number: disc calls must not leave one behind.
    for (int before : {0, EDOM}) {
        // Starting from 0 catches a call that leaves an error behind; starting from EDOM catches
        // one that resets the caller's value.
        errno = before;
        DVDFileInfo fi;
        DVDOpen("output/missing.bin", &fi);
        DVDOpen("../secret.txt", &fi);
        ASSERT_TRUE(DVDOpen("output/big.bin", &fi));
        alignas(32) u8 buf[128];
        DVDReadAsyncPrio(&fi, buf, 128, 0, record, 2);
        // Finishes the queued read, so the check below covers completion as well as the call that
        // queued it.
        DVDGetDriveStatus();
        DVDClose(&fi);
        DVDHostListRoot();
        EXPECT_EQ(errno, before);
    }
}
