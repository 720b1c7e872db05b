// The file service over the disc: paths, whole-file loads into rounded
// buffers, recovery from drive problems, and saving.
#include "core/fileio.h"
#include "core/discFolder.h"
#include "platform/fileio_ngc.h"
#include "platform/gcn_reset.h"
#include "host/host.h"
#include "os/os.h"
#include "vi/vi.h"
#include "ui/boxScreen.h"
#include "ui/errorBox.h"

#include <gtest/gtest.h>

#include <cstring>

using testing::ExitedWithCode;

namespace {

// Returns the kinds of the recorded boxes in drawing order, and checks on the way that each was
// shown for 10 frames, fully opaque and centred at height 240.
std::vector<int> boxKinds()
{
    std::vector<int> kinds;
    for (const eErrorBoxCall& c : errorBoxCalls()) {
        EXPECT_EQ(c.frames, 10);
        EXPECT_EQ(c.alpha, 1.0f);
        EXPECT_EQ(c.centreY, 240.0f);
        kinds.push_back(c.kind);
    }
    return kinds;
}

// The letters step by 7 modulo 26 and repeat only after 26, so data read from a wrong offset shows
// up as a mismatch: offset 64 is 12 places into the cycle. Different seeds give different texts.
std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + seed) % 26);
    return s;
}

// A blocked drive's boxes are drawn and presented.
class FileService : public BoxScreen {
protected:
    // Built afresh for each test, which also resets the scripted drive states and the failing
    // reads.
    DiscFolder disc{"fileio"};
};

} // namespace

// Runs of either slash become one backslash and leading ones are dropped. A trailing one stays and
// leaves the name empty. With lower set to false the path is put into upper case, not left as it
// was.
TEST(FilePaths, Normalize)
{
    struct Case {
        const char* in;
        bool lower;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"Levels//Foo\\Bar.AR", true, "levels\\foo\\bar.ar", "bar.ar"},
        {"//a\\b/", true, "a\\b\\", ""},
        {"Textures\\Logo.EB", false, "TEXTURES\\LOGO.EB", "LOGO.EB"},
        {"", true, "", ""},
        {"\\\\x", true, "x", "x"},
    };
    for (const Case& c : cases) {
        eString path, name;
        eFS::normalizeFilePath(path, name, c.in, c.lower);
        EXPECT_STREQ(*path, c.path) << c.in;
        EXPECT_STREQ(*name, c.name) << c.in;
    }

    eString path, name;
    // The limit applies to one component: "d/" does not count towards it, 1032 characters pass and
    // one more is fatal.
    const std::string longest(1032, 'a');
    eFS::normalizeFilePath(path, name, ("d/" + longest).c_str(), true);
    EXPECT_EQ(name.length(), 1032);
    EXPECT_EXIT(eFS::normalizeFilePath(path, name, ("d/" + longest + "a").c_str(), true), ExitedWithCode(1),
                "path component is longer than 1032 characters");
}

TEST(FilePaths, AddExtAndCommonPaths)
{
    // The name is cut at its first dot, so "a.b.c" becomes "a.x". Without a dot the extension is
    // appended as it is, with no dot put in.
    EXPECT_STREQ(*eFS::addExt("voice.wav", "dsp"), "voice.dsp");
    EXPECT_STREQ(*eFS::addExt("voice", "dsp"), "voicedsp");
    EXPECT_STREQ(*eFS::addExt("a.b.c", "x"), "a.x");
    EXPECT_STREQ(*eFS::getCommonPath(), "output/");
    EXPECT_STREQ(*eFS::getLocalCommonPath(), "output/");
    EXPECT_STREQ(*eFS::getBuildPath(), "build/gcn/");
    // The build path is shared by the whole program, so it is set back below for the tests that
    // follow.
    eFS::setBuildPath("build/pc/");
    EXPECT_STREQ(*eFS::getBuildPath(), "build/pc/");
    eFS::setBuildPath("build/gcn/");
}

TEST_F(FileService, WholeFileLoadsRoundUpToThirtyTwoBytes)
{
    // 33 bytes is one more than a 32-byte block, so the read must cover two blocks, 64 bytes,
    // while the size handed back stays 33.
    const std::string text = pattern(33, 1);
    disc.write("textures/logo.eb", text);
    for (int terminate : {0, 1}) {
        unsigned size = 0;
        // The file on disc has a lower-case name, so this spelling finds it only through path
        // normalization.
        auto* buf = static_cast<unsigned char*>(eFS::loadFile("Textures\\Logo.EB", size, terminate));
        ASSERT_NE(buf, nullptr);
        EXPECT_EQ(size, 33u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buf) % 32, 0u);
        // The count is the same with a terminator, as 34 bytes still fit into 64.
        EXPECT_EQ(eFSRaw::_ireadFile_Count32, 64u);
        EXPECT_EQ(std::memcmp(buf, text.data(), 33), 0);
        // The byte after the data is checked only when a terminator was asked for.
        if (terminate) {
            EXPECT_EQ(buf[33], 0);
        }
        EXPECT_EQ(eFSRaw::_Offset, -1);
        eFS::freeBuffer(buf);
    }
    EXPECT_TRUE(errorBoxCalls().empty());
}

TEST_F(FileService, MissingAndEmptyFilesAreFatal)
{
    disc.write("empty.bin", "");
    unsigned size;
    // These are about the messages: with the video up each fatal error would
    // show its panic screen for a thousand frames; a frame limit just ahead
    // cuts it to one (it still ends with status 1).
    const u64 savedLimit = hostConfig().frames;
    hostConfig().frames = u64(VIGetRetraceCount()) + 2;
    // An empty file is reported under the name the caller passed, a missing one under its
    // normalized path with forward slashes.
    EXPECT_EXIT(eFS::loadFile("Empty.bin", size, 0), ExitedWithCode(1), "'Empty.bin': empty file.");
    EXPECT_EXIT(eFS::openFile("Levels\\NotThere.ar"), ExitedWithCode(1), "'levels/notthere.ar': File not found.");
    // Names from data never leave the disc folder.
    EXPECT_EXIT(eFS::openFile("../../etc/passwd"), ExitedWithCode(1), "File not found.");
    // The host settings outlive this test, so the limit has to be put back or later tests would
    // run into it.
    hostConfig().frames = savedLimit;
}

TEST_F(FileService, DriveStatesShowTheirBoxAndTheReadStillCompletes)
{
    // Each scripted state is met once and draws its own box, so three open covers give three boxes
    // of kind 0. A busy drive is waited for without a box.
    struct Case {
        std::vector<s32> states;
        std::vector<int> boxes;
    };
    const Case cases[] = {
        {{DVD_STATE_COVER_OPEN, DVD_STATE_COVER_OPEN, DVD_STATE_COVER_OPEN}, {0, 0, 0}},
        {{DVD_STATE_NO_DISK}, {1}},
        {{DVD_STATE_WRONG_DISK}, {2}},
        {{DVD_STATE_RETRY}, {3}},
        {{DVD_STATE_FATAL_ERROR}, {4}},
        {{DVD_STATE_BUSY, DVD_STATE_BUSY}, {}},
        {{DVD_STATE_COVER_OPEN, DVD_STATE_RETRY, DVD_STATE_NO_DISK}, {0, 3, 1}},
    };
    const std::string text = pattern(100, 2);
    disc.write("data.bin", text);
    for (const Case& c : cases) {
        // The recorded boxes pile up across cases, so they are cleared before each load.
        errorBoxClearCalls();
        DVDHostScriptDriveStatus(c.states);
        unsigned size = 0;
        auto* buf = static_cast<char*>(eFS::loadFile("data.bin", size, 0));
        EXPECT_EQ(std::string(buf, size), text);
        EXPECT_EQ(boxKinds(), c.boxes);
        // No read may still be pending when the buffer is freed, since it could write into
        // released memory.
        EXPECT_EQ(DVDHostPendingReads(), 0u);
        eFS::freeBuffer(buf);
    }
}

TEST_F(FileService, FailedReadIsIssuedAgainIntoTheSameBufferAtTheSameOffset)
{
    const std::string text = pattern(100, 3);
    disc.write("data.bin", text);
    const int h = eFS::openFile("data.bin");
    EXPECT_EQ(eFS::fileSize(h), 100);
    auto* first = static_cast<char*>(eFS::allocBuffer(64));
    auto* second = static_cast<char*>(eFS::allocBuffer(36));
    // Moves the file position to 64, so the next read has an offset other than 0 to keep through
    // its retries.
    ASSERT_EQ(eFS::readFile(h, first, 64), 64u);
    // The next two reads fail and the third attempt succeeds. The caller sees only the full count
    // of 36.
    DVDHostFailReads(2);
    ASSERT_EQ(eFS::readFile(h, second, 36), 36u);
    // These hold the target and offset of the last read issued. A retry that moved on would show
    // an offset other than 64, or another buffer.
    EXPECT_EQ(eFSRaw::_ireadFile_Buffer, second);
    EXPECT_EQ(eFSRaw::_ireadFile_Offset, 64);
    // The first buffer is compared as well, to show that the retries did not write over it.
    EXPECT_EQ(std::string(first, 64), text.substr(0, 64));
    EXPECT_EQ(std::string(second, 36), text.substr(64));
    eFS::closeFile(h);
    eFS::freeBuffer(first);
    eFS::freeBuffer(second);
}

TEST_F(FileService, ResetStaysLiveWhileTheDriveIsBlocked)
{
    disc.write("data.bin", "x");
    // The demand is made before the load, so the child can end with this status only if the wait
    // for the drive checks for a reset. The demand value 2 comes back added to the exit base.
    EXPECT_EXIT(
        {
            DVDHostScriptDriveStatus({DVD_STATE_COVER_OPEN, DVD_STATE_COVER_OPEN});
            egcn_reset::setRestartDemand(2);
            unsigned size;
            eFS::loadFile("data.bin", size, 0);
        },
        ExitedWithCode(OS_RESET_EXIT_BASE + 2), "");
}

TEST_F(FileService, PollDeviceStatusReportsARetry)
{
    // Both states are handled in one call, and the result is true because a retry was among them.
    // With the script used up, the second call returns false.
    DVDHostScriptDriveStatus({DVD_STATE_COVER_OPEN, DVD_STATE_RETRY});
    EXPECT_TRUE(pollDeviceStatus());
    EXPECT_EQ(boxKinds(), (std::vector<int>{0, 3}));
    EXPECT_FALSE(pollDeviceStatus());
}

TEST_F(FileService, SaveWritesWholeFilesInsideTheDisc)
{
    // The second text is much shorter than the first, so bytes left over from the old file would
    // be noticed after saving over it.
    const std::string a = pattern(5000, 4), b = pattern(10, 5);
    ASSERT_EQ(eFS::saveFile("Saves\\Quick.QS", a.data(), int(a.size())), 1);
    EXPECT_EQ(disc.read("saves/quick.qs"), std::vector<unsigned char>(a.begin(), a.end()));
    // Saved over: the new contents, and no temporary file left beside it.
    ASSERT_EQ(eFS::saveFile("saves/quick.qs", b.data(), int(b.size())), 1);
    EXPECT_EQ(disc.read("saves/quick.qs"), std::vector<unsigned char>(b.begin(), b.end()));
    // Counts the regular files in the folder. A leftover temporary file would make it 2.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(disc.root / "output/saves"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    unsigned size;
    void* back = eFS::loadFile("saves/quick.qs", size, 0);
    EXPECT_EQ(size, b.size());
    eFS::freeBuffer(back);
}

TEST_F(FileService, SaveFailuresAreReported)
{
    // A directory already has the name that one of the saves below asks for.
    std::filesystem::create_directories(disc.root / "output/adir");
    // This folder lies beside the disc folder, not in it, so the DiscFolder destructor does not
    // remove it and the test has to.
    const auto outside = disc.root.parent_path() / (disc.root.filename().string() + "_outside");
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, disc.root / "output/link");
    testing::internal::CaptureStdout();
    // The path passes through the link and names a folder that does not exist yet, so the refusal
    // must come before any folder is created on the other side.
    EXPECT_EQ(eFS::saveFile("link/new/x.bin", "x", 1), 0);
    EXPECT_EQ(eFS::saveFile("../../outside.bin", "x", 1), 0);
    EXPECT_EQ(eFS::saveFile("adir", "x", 1), 0);
    // Null data with a length above 0 must also be reported as a failure.
    EXPECT_EQ(eFS::saveFile("x.bin", nullptr, 4), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: '../../outside.bin': could not be saved."), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING: 'adir': could not be saved."), std::string::npos) << out;
    // Returning 0 is not enough: nothing may have been written above the disc folder or behind the
    // link.
    EXPECT_FALSE(std::filesystem::exists(disc.root.parent_path() / "outside.bin"));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    std::filesystem::remove_all(outside);
    // The failed save must leave the directory in place, not replace it with a file.
    EXPECT_TRUE(std::filesystem::is_directory(disc.root / "output/adir"));
}
