// The memory-card save file through the card stand-in: its layout, the slot
// table and its check word, the card check as a table of injected results,
// saves that fail or stop at each step of the host write, files that are not the
// game's, slot names that name no slot, and a save that loads back.
#include "game/LevelList.h"
#include "game/SaveGame.h"
#include "game/mcGCN.h"

#include "card/card.h"
#include "dvd/dvd.h"
#include "tpl/tpl.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Bytes = std::string;

// A missing file reads as empty bytes, which the tests also use for a card that does not exist
// yet.
Bytes readHost(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The pointer is valid as long as the string lives and is not changed. The offset is not checked.
const uint8_t* at(const Bytes& b, int offset)
{
    return reinterpret_cast<const uint8_t*>(b.data()) + offset;
}

// A record whose body is `words` words of `value`.
void fillRecord(eSaveGame& record, uint32_t value, int words = 8)
{
    // The record has a 16-byte head before the body, so the default of 8 words gives a size of 16
    // + 32 = 48 bytes.
    record.beginSave();
    for (int i = 0; i < words; ++i)
        record.swap4(&value);
    record.endSave();
}

// Each test gets its own host folder and card file. The tests act through mc and then read the
// card file directly, so they compare what reached the card and not what the object remembers.
class MemoryCard : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("pim2_mc_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "slotA.card";
        // The file need not exist yet: a card without one passes the check as formatted, with its
        // space free.
        CARDHostSetFile(path.string());
        mc = std::make_unique<eMemoryCard>();
        CaptureStdout();
        mc->init();
        GetCapturedStdout();
    }
    void TearDown() override
    {
        // The host card lets go of its file before the folder is removed.
        CARDHostReset();
        fs::remove_all(dir);
    }

    // With true the whole check runs in one call instead of one step per call. An answer of 2
    // alone does not mean the card is usable, as a broken one gives it too, so isFormated() is
    // asked as well. A failed assertion here returns from this helper but not from the calling
    // test.
    void ready()
    {
        ASSERT_EQ(mc->testDeviceStatus(true), 2);
        ASSERT_TRUE(mc->isFormated());
    }
    // The save file on the host card, or "" when there is none.
    Bytes saveFileBytes() const
    {
        // Decodes the host file without going through the game's class. An empty result can mean
        // no card file, an image that does not decode, or no save file in it.
        CARDHostImage image;
        std::string why;
        if (!CARDHostDecode(readHost(path), image, why))
            return "";
        for (const CARDHostFile& f : image.files)
            if (f.name == PimSaveGameFileName)
                return f.data;
        return "";
    }
    // Saves a record of `value` words to each of the given slots.
    void saveSlots(const char* slots)
    {
        eSaveGame record;
        for (const char* s = slots; *s; ++s) {
            // Every slot gets its own pattern, made from the digit's character code: slot '2' is
            // 0x32, so its words are 0x32323232. Data that ends up in the wrong slot is then
            // noticed.
            fillRecord(record, 0x01010101u * uint32_t(*s));
            char name[36];
            // The first character of the name selects the slot. The 27 characters and the
            // terminating zero fit the 36 bytes of a table entry.
            std::snprintf(name, sizeof name, "%c_01_002_0003_004_005_00006", *s);
            ASSERT_EQ(mc->saveFile(name, nullptr, record, false), 0) << name;
        }
    }
    // A card whose only file is the game's, with these bytes and status.
    void writeCard(const Bytes& file, uint32_t commentAddr = 0, uint32_t iconAddr = 64)
    {
        // The default addresses 0 and 64 are those the game writes itself, so a card made with
        // them passes the address checks and the tests change one at a time.
        CARDHostImage image;
        CARDHostFile f;
        f.name = PimSaveGameFileName;
        std::memset(&f.stat, 0, sizeof f.stat);
        f.stat.commentAddr = commentAddr;
        f.stat.iconAddr = iconAddr;
        f.data = file;
        image.files.push_back(f);
        // The temporary stream is closed at the end of this statement, so the image is completely
        // written before the card is set to it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << CARDHostEncode(image);
        CARDHostSetFile(path.string());
    }
    // A 40,960-byte file with a table entry written byte for byte and a
    // check word that matches unless damaged.
    static Bytes fileWithEntry(int slot, const Bytes& name36, uint32_t size, bool damaged = false)
    {
        Bytes file(eMemoryCard::fileSize, '\0');
        uint8_t* p = reinterpret_cast<uint8_t*>(file.data());
        // Takes exactly 36 bytes, so the caller must pad a short name with zeros. An entry is 40
        // bytes, the name followed by the size in big-endian order.
        std::memcpy(p + eMemoryCard::tableOffset + 40 * slot, name36.data(), 36);
        writeBig32(p + eMemoryCard::tableOffset + 40 * slot + 36, size);
        // The check word is computed after the entry is in place, since it covers the whole table.
        // Flipping its lowest bit is enough to make it disagree.
        writeBig32(p + eMemoryCard::checkWordOffset,
                   eMemoryCard::checkWord(p + eMemoryCard::tableOffset) ^ (damaged ? 1u : 0u));
        return file;
    }

    fs::path dir, path;
    std::unique_ptr<eMemoryCard> mc;
};

} // namespace

TEST(MemoryCardTable, CheckWordOfAnEmptyTableIsAllOnes)
{
    // Adding and rotating zeros leaves zero, and the complement of that is all ones.
    const uint8_t zeros[eMemoryCard::tableBytes] = {};
    EXPECT_EQ(eMemoryCard::checkWord(zeros), 0xFFFFFFFFu);
    // One word: rotate-left(0 + 1, 7) = 0x80, complemented.
    uint8_t one[eMemoryCard::tableBytes] = {};
    // The last byte is the lowest of a big-endian word, so that word is 1. The zero words before
    // it add nothing to the sum.
    one[eMemoryCard::tableBytes - 1] = 1;
    EXPECT_EQ(eMemoryCard::checkWord(one), ~0x80u);
}

TEST_F(MemoryCard, SlotTwoLandsWhereTheLayoutSays)
{
    // The free space can be asked before the card is checked and is the same afterwards: 59 blocks
    // of 8,192 bytes.
    EXPECT_EQ(mc->getFreeSpace(), 483328);
    ready();
    EXPECT_EQ(mc->getFreeSpace(), 483328);
    eSaveGame record;
    fillRecord(record, 0x11223344u);
    CaptureStdout();
    ASSERT_EQ(mc->saveFile("2_01_002_0003_004_005_00006", nullptr, record, false), 0);
    GetCapturedStdout();
    const Bytes file = saveFileBytes();
    // Five blocks of 8,192 bytes, so 59 - 5 = 54 blocks are free at the end of this test.
    ASSERT_EQ(file.size(), 40960u);
    // Two comment texts of 32 bytes each, padded with zeros; together they fill the 64 bytes
    // before the address given for the icon.
    EXPECT_EQ(file.substr(0, 32), Bytes("Pim the marlopee\n") + Bytes(15, '\0'));
    EXPECT_EQ(file.substr(32, 32), Bytes("Quelm 2\n") + Bytes(24, '\0'));
    // Slot data starts at 22836 with 2,560 bytes per slot, so slot 2 is at 22836 + 2 * 2560 =
    // 27956. The body's first word follows the record's 16-byte head.
    EXPECT_EQ(file.substr(27956, 8), "pim2.v4\n");
    EXPECT_EQ(readBig32(at(file, 27956 + 16)), 0x11223344u);
    // Slot 2's entry is 2 * 40 = 80 bytes into the table at 22592, with the record's size after
    // the 36 bytes of the name.
    EXPECT_EQ(file.substr(22592 + 80, 36), Bytes("2_01_002_0003_004_005_00006") + Bytes(9, '\0'));
    EXPECT_EQ(readBig32(at(file, 22592 + 80 + 36)), uint32_t(record.dataSize()));
    // The check word directly follows the six entries: 22592 + 6 * 40 = 22832.
    EXPECT_EQ(readBig32(at(file, 22832)), eMemoryCard::checkWord(at(file, 22592)));

    CARDFileInfo fi;
    ASSERT_EQ(CARDOpen(0, PimSaveGameFileName, &fi), CARD_RESULT_READY);
    CARDStat stat;
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &stat), CARD_RESULT_READY);
    CARDClose(&fi);
    EXPECT_EQ(stat.commentAddr, 0u);
    EXPECT_EQ(stat.iconAddr, 64u);
    EXPECT_EQ(CARDGetBannerFormat(&stat), u32(CARD_STAT_BANNER_RGB5A3));
    EXPECT_EQ(CARDGetIconAnim(&stat), u32(CARD_STAT_ANIM_BOUNCE));
    for (u32 i = 0; i < 8; ++i) {
        EXPECT_EQ(CARDGetIconFormat(&stat, i), u32(CARD_STAT_ICON_RGB5A3));
        EXPECT_EQ(CARDGetIconSpeed(&stat, i), u32(CARD_STAT_SPEED_SLOW));
    }
    // The check runs again after the save, before the free space is compared with the new value.
    EXPECT_EQ(mc->testDeviceStatus(true), 2);
    EXPECT_EQ(mc->getFreeSpace(), 54 * 8192);
}

// Removing a slot clears its data and its table entry but keeps the file. The other slots must
// stay the same byte for byte, which the different pattern in each of them makes visible.
TEST_F(MemoryCard, ErasingSlotTwoLeavesTheOtherFive)
{
    ready();
    CaptureStdout();
    saveSlots("012345");
    const Bytes before = saveFileBytes();
    ASSERT_EQ(mc->removeFile("2"), 0);
    GetCapturedStdout();
    const Bytes after = saveFileBytes();
    EXPECT_EQ(after.substr(27956, 2560), Bytes(2560, '\0'));
    EXPECT_EQ(after.substr(22592 + 80, 40), Bytes(40, '\0'));
    for (int s : {0, 1, 3, 4, 5}) {
        EXPECT_EQ(after.substr(22836 + 2560 * s, 2560), before.substr(22836 + 2560 * s, 2560)) << s;
        EXPECT_EQ(after.substr(22592 + 40 * s, 40), before.substr(22592 + 40 * s, 40)) << s;
    }
    // The table has changed, so its check word must be written anew; with the old one the whole
    // table would count as damaged at the next load.
    EXPECT_EQ(readBig32(at(after, 22832)), eMemoryCard::checkWord(at(after, 22592)));
}

TEST_F(MemoryCard, FindSlotIndexComparesOverThePrefix)
{
    ready();
    CaptureStdout();
    saveSlots("13");
    GetCapturedStdout();
    // An empty prefix compares no characters, so it matches the first entry even though slot 0 is
    // empty here. A result of 0 for "" therefore does not say that a save exists.
    EXPECT_EQ(mc->findSlotIndex(""), 0);
    EXPECT_EQ(mc->findSlotIndex("3"), 3);
    EXPECT_EQ(mc->findSlotIndex("3_01"), 3);
    EXPECT_EQ(mc->findSlotIndex("3_02"), -1);
    EXPECT_EQ(mc->findSlotIndex("2"), -1);
    char name[36];
    mc->getSlotName(1, name);
    EXPECT_STREQ(name, "1_01_002_0003_004_005_00006");
    // 48 bytes are the record's 16-byte head and 8 words of body. An empty slot has length 0.
    EXPECT_EQ(mc->getSlotLength(3), 48);
    EXPECT_EQ(mc->getSlotLength(2), 0);
}

TEST_F(MemoryCard, TheCardCheckAsATable)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        // One digit per call of testDeviceStatus(): 1 while the check goes on, 2 when it has
        // finished, 3 for a wrong device or sector size, 4 for no card and 5 for a fatal error.
        // The position of the last digit shows at which step the check ended.
        const char* answers; // one call each
        int state;
        bool formatted;
    } cases[] = {
        {"a good card", [] {}, "111111112", 0, true},
        {"no card", [] { CARDHostReset(); }, "4", 0, false},
        {"wrong device", [] { CARDHostInject(CARD_HOST_PROBE, CARD_RESULT_WRONGDEVICE); }, "3", 0, false},
        {"sector size 16,384", [] { CARDHostSetSectorSize(16384); }, "3", 0, false},
        {"fatal probe", [] { CARDHostInject(CARD_HOST_PROBE, CARD_RESULT_FATAL_ERROR); }, "5", 0, false},
        {"probe busy twice", [] { CARDHostInject(CARD_HOST_PROBE, CARD_RESULT_BUSY, 2); }, "11111111112", 0, true},
        {"mount ends fatally", [] { CARDHostInject(CARD_HOST_MOUNT, CARD_RESULT_FATAL_ERROR); }, "11115", 0, false},
        {"mount I/O error", [] { CARDHostInject(CARD_HOST_MOUNT, CARD_RESULT_IOERROR); }, "11115", 0, false},
        {"mount finds no card", [] { CARDHostInject(CARD_HOST_MOUNT, CARD_RESULT_NOCARD); }, "11114", 0, false},
        {"mount wrong device", [] { CARDHostInject(CARD_HOST_MOUNT, CARD_RESULT_WRONGDEVICE); }, "11113", 0, false},
        {"check ends fatally", [] { CARDHostInject(CARD_HOST_CHECK, CARD_RESULT_FATAL_ERROR); }, "11111115", 3, false},
        {"check no card", [] { CARDHostInject(CARD_HOST_CHECK, CARD_RESULT_NOCARD); }, "11111114", 0, false},
        {"broken card", [] { CARDHostInject(CARD_HOST_CHECK, CARD_RESULT_BROKEN); }, "1111111222", 3, false},
        {"encoding", [] { CARDHostInject(CARD_HOST_CHECK, CARD_RESULT_ENCODING); }, "1111111222", 3, false},
        {"free blocks fail", [] { CARDHostInject(CARD_HOST_FREEBLOCKS, CARD_RESULT_FATAL_ERROR); }, "111111115", 0,
         true},
    };
    // A good card takes eight pending answers before the 2, and two busy probes add two more. A
    // broken or wrongly encoded card also ends in 2, but with state 3 and not formatted, and it
    // keeps giving that answer when asked again.
    for (const Case& c : cases) {
        // The "no card" row takes the card away, so it is put back before each row.
        CARDHostSetFile(path.string());
        eMemoryCard card;
        CaptureStdout();
        // The object is set up before the failure is injected, so the failure is met by the check
        // itself.
        card.init();
        c.setup();
        std::string got;
        for (size_t i = 0; c.answers[i]; ++i)
            got += char('0' + card.testDeviceStatus());
        GetCapturedStdout();
        EXPECT_EQ(got, c.answers) << c.name;
        EXPECT_EQ(card.state, c.state) << c.name;
        EXPECT_EQ(card.isFormated(), c.formatted) << c.name;
    }
}

TEST_F(MemoryCard, ABrokenCardAnswersTwoUntilRestartedOrFormatted)
{
    CARDHostImage blank;
    // An image marked as unformatted is still a valid host file, so the check gets past the mount
    // and finds the broken content.
    blank.formatted = 0;
    std::ofstream(path, std::ios::binary) << CARDHostEncode(blank);
    CARDHostSetFile(path.string());
    EXPECT_EQ(mc->testDeviceStatus(true), 2);
    EXPECT_FALSE(mc->isFormated());
    EXPECT_EQ(mc->getFreeSpace(), 483328);
    // Asking again does not repeat the check: the state stays 3 until the check is restarted or
    // the card is formatted.
    EXPECT_EQ(mc->testDeviceStatus(), 2);
    EXPECT_EQ(mc->state, 3);
    // The restart flag starts the check over from the probe.
    emc::resetPendingDefferedOp();
    EXPECT_EQ(mc->testDeviceStatus(), 1);
    EXPECT_EQ(mc->state, 1);
    EXPECT_EQ(mc->testDeviceStatus(true), 2);
    EXPECT_FALSE(mc->isFormated());
    // Formatting sets the state back to 0 but does not mark the card as formatted for the caller
    // here; the check is run again before that is asked.
    ASSERT_TRUE(mc->format());
    EXPECT_EQ(mc->state, 0);
    EXPECT_EQ(mc->testDeviceStatus(true), 2);
    EXPECT_TRUE(mc->isFormated());
    // Formatting a card that is already formatted answers true too.
    EXPECT_TRUE(mc->format());
}

// Each row makes one step of a save fail, then checks the answer, the slot in memory and the card
// file. Failed host writes give 1, whereas the device errors give 1 or 2 depending on the call.
TEST_F(MemoryCard, AFailedWriteStepAnswersAndLeavesTheCardFile)
{
    ready();
    CaptureStdout();
    saveSlots("01");
    GetCapturedStdout();
    const Bytes before = readHost(path);
    eSaveGame record;
    fillRecord(record, 0x22222222u);
    struct Case {
        const char* name;
        std::function<void()> fail;
        int answer;
    } cases[] = {
        {"open", [] { CARDHostFailWrite(CARD_HOST_WRITE_OPEN); }, 1},
        {"write", [] { CARDHostFailWrite(CARD_HOST_WRITE_DATA); }, 1},
        {"flush", [] { CARDHostFailWrite(CARD_HOST_WRITE_FLUSH); }, 1},
        {"rename", [] { CARDHostFailWrite(CARD_HOST_WRITE_RENAME); }, 1},
        {"CARDWrite broken", [] { CARDHostInject(CARD_HOST_WRITE, CARD_RESULT_BROKEN); }, 2},
        // An open that fails makes the game create the file, which exists.
        {"CARDOpen I/O error",
         [] {
             CARDHostInject(CARD_HOST_OPEN, CARD_RESULT_IOERROR);
             CARDHostInject(CARD_HOST_CREATE, CARD_RESULT_EXIST);
         },
         2},
        {"CARDRead I/O error", [] { CARDHostInject(CARD_HOST_READ, CARD_RESULT_IOERROR); }, 1},
        {"CARDGetStatus fatal", [] { CARDHostInject(CARD_HOST_GETSTATUS, CARD_RESULT_FATAL_ERROR); }, 2},
        {"CARDClose I/O error", [] { CARDHostInject(CARD_HOST_CLOSE, CARD_RESULT_IOERROR); }, 1},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        // The table is read before the failure is set, so the failure hits the save and not this
        // search.
        const bool found = mc->beginSearch("");
        c.fail();
        const int answer = mc->saveFile("2_x", nullptr, record, false);
        GetCapturedStdout();
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        // A failed save must not leave a name behind, or the game would offer a slot that has no
        // data on the card.
        EXPECT_EQ(mc->_fileStruct.slot[2].name[0], '\0') << c.name;
        EXPECT_EQ(mc->getSlotLength(2), 0) << c.name;
        // Drops the injected results, then puts the card back and checks it again, so that the
        // next row starts from a working card.
        CARDHostReset();
        CARDHostSetFile(path.string());
        ASSERT_EQ(mc->testDeviceStatus(true), 2);
        // The close comes after the data has been written, so the card file may already have
        // changed by then and is not compared.
        if (std::string(c.name) != "CARDClose I/O error") {
            EXPECT_EQ(readHost(path), before) << c.name;
        }
    }
    // A status write that fails leaves the slot empty in memory.
    CARDHostFailWrite(CARD_HOST_WRITE_RENAME, 1, 1);
    CaptureStdout();
    const int answer = mc->saveFile("2_x", nullptr, record, false);
    GetCapturedStdout();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(mc->getSlotLength(2), 0);
}

namespace {

// The host write step at which a save is stopped, counted over all its writes.
int stopAtStep = 0;
// These are globals because the hook is a plain function. They are changed in the child process,
// so every fork starts counting from 0 again.
int stepsDone = 0;
// Differs from the answers 0, 1 and 2 of saveFile(), because the child passes that answer on as
// its exit code.
constexpr int kStopped = 3;

void stopAtCountedStep(int)
{
    // The old count is compared, so a stop of 0 ends the process at the first step. _exit runs no
    // destructors and flushes no streams, which leaves the host files as they are at that moment.
    if (stepsDone++ == stopAtStep)
        _exit(kStopped);
}

} // namespace

TEST_F(MemoryCard, ASaveStoppedAtAnyHostWriteStepLeavesTheOldOrTheNewSave)
{
    // A power cut after each step of each host write a save makes (a child
    // process that ends there): a fresh start finds slot 1 as it was or as
    // the save left it, never a save file it cannot read, and no temporary
    // file beside the card.
    eSaveGame oldRecord, newRecord;
    // The bodies differ in length as well as in content, 48 against 64 bytes with the head, so the
    // loaded size also tells which save was found.
    fillRecord(oldRecord, 0x0A0A0A0Au);
    fillRecord(newRecord, 0x0B0B0B0Bu, 12);
    const Bytes oldBytes(reinterpret_cast<const char*>(oldRecord.buffer), 2560);
    const Bytes newBytes(reinterpret_cast<const char*>(newRecord.buffer), 2560);
    // The first save has to create the file and the second changes an existing one, so both ways
    // of writing are stopped at each step.
    for (const bool existing : {false, true}) {
        const char* what = existing ? "a save over the file" : "a first save";
        fs::remove(path);
        CARDHostSetFile(path.string());
        ready();
        if (existing) {
            CaptureStdout();
            ASSERT_EQ(mc->saveFile("1_old", nullptr, oldRecord, false), 0);
            GetCapturedStdout();
        }
        // Empty bytes stand for a card file that does not exist; each attempt below goes back to
        // this state.
        const Bytes before = fs::exists(path) ? readHost(path) : Bytes();
        bool finished = false, wasNew = false;
        // Stops one step later on each pass until a save runs through. The limit of 40 ends the
        // loop if that does not happen, and the check of finished after it then fails.
        for (int stop = 0; !finished && stop < 40; ++stop) {
            if (before.empty())
                fs::remove(path);
            else
                std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
            CARDHostSetFile(path.string());
            ready();
            // The child inherits unwritten output, which would appear twice if both processes
            // flushed it.
            std::fflush(stdout);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::freopen("/dev/null", "w", stdout);
                stopAtStep = stop;
                CARDHostSetWriteHook(stopAtCountedStep);
                mc->beginSearch("");
                // Leaves without running the fixture's cleanup, which would remove the folder the
                // parent still needs.
                _exit(mc->saveFile("1_new", nullptr, newRecord, false));
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A child that was ended by a signal has no exit code, so this comes before the code
            // is looked at.
            ASSERT_TRUE(WIFEXITED(status)) << what << ", stop " << stop;
            // Any other code than kStopped means that the hook was not reached at this count: the
            // save made all its writes, and the next line requires its answer to be 0.
            finished = WEXITSTATUS(status) != kStopped;
            ASSERT_TRUE(!finished || WEXITSTATUS(status) == 0) << what << ", stop " << stop;

            // Sets and checks the card again, so the parent reads what the child left and not what
            // it knew before the fork.
            CARDHostSetFile(path.string());
            ready();
            char out[2560];
            int size = 0;
            CaptureStdout();
            mc->beginSearch("");
            const bool loads = mc->loadFile("1", out, size);
            const std::string printed = GetCapturedStdout();
            EXPECT_EQ(printed.find("check failed"), std::string::npos) << what << ", stop " << stop << ": " << printed;
            EXPECT_FALSE(mc->tableDamaged) << what << ", stop " << stop;
            const bool isNew = loads && Bytes(out, sizeof out) == newBytes && size == newRecord.dataSize();
            // With an earlier save, the old state is that record with its own size. For a first
            // save it is the absence of a save file, which shows as a table that was not loaded.
            const bool isOld = existing ? loads && Bytes(out, sizeof out) == oldBytes && size == oldRecord.dataSize()
                                        : !mc->tableLoaded;
            EXPECT_TRUE(isNew || isOld) << what << ", stop " << stop;
            // Once the save has reached the card, later stops keep it.
            EXPECT_TRUE(isNew || !wasNew) << what << ", stop " << stop;
            // Remembers that the new save has been seen, so a later stop that brings back the old
            // one is noticed.
            wasNew = wasNew || isNew;
            if (finished) {
                EXPECT_TRUE(isNew) << what;
            }
            // The folder may hold the card file and nothing else, or nothing at all when the save
            // was stopped before the card file existed.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), fs::exists(path) ? 1 : 0)
                << what << ", stop " << stop << ": a temporary file is left";
        }
        EXPECT_TRUE(finished) << what;
        EXPECT_TRUE(wasNew) << what;
    }
}

TEST_F(MemoryCard, ANewFileHasEmptyDataAreas)
{
    // Another card's file passes through the transfer buffer first.
    ready();
    CaptureStdout();
    saveSlots("012345");
    ASSERT_TRUE(mc->beginSearch(""));
    char out[2560];
    int size = 0;
    // Loading slot 5 makes sure that bytes of the old card have passed through the object before
    // it creates a file on another card.
    ASSERT_TRUE(mc->loadFile("5", out, size));
    CARDHostSetFile((dir / "fresh.card").string());
    ready();
    eSaveGame record;
    fillRecord(record, 0x33333333u);
    ASSERT_EQ(mc->saveFile("0_new", nullptr, record, false), 0);
    GetCapturedStdout();
    CARDHostImage image;
    std::string why;
    ASSERT_TRUE(CARDHostDecode(readHost(dir / "fresh.card"), image, why)) << why;
    ASSERT_EQ(image.files.size(), 1u);
    const Bytes& file = image.files[0].data;
    // Just slot 0 was saved, so the five areas after it must be zero and must not carry the other
    // card's patterns.
    EXPECT_EQ(file.substr(22836 + 2560, 5 * 2560), Bytes(5 * 2560, '\0'));
    // The sixth area ends at 22836 + 6 * 2560 = 38196; the rest up to 40,960 belongs to no slot
    // and must be zero too.
    EXPECT_EQ(file.substr(38196), Bytes(40960 - 38196, '\0'));
}

TEST_F(MemoryCard, NamesThatNameNoSlotAreRefused)
{
    ready();
    CaptureStdout();
    saveSlots("01");
    GetCapturedStdout();
    const Bytes before = readHost(path);
    const eMemoryCard::FileStruct table = mc->_fileStruct;
    eSaveGame record;
    fillRecord(record, 0x44444444u);
    // Slots are named by the digits 0 to 5. '6' and '/' are the characters directly beside that
    // range, the empty name has just its terminating zero, and "\xff" is negative where char is
    // signed.
    for (const char* name : {"6", "9_01", "a", "", "/0", "\xff"}) {
        char out[2560];
        // An unusual start value shows that a refused load leaves the caller's size alone.
        int size = -7;
        CaptureStdout();
        EXPECT_FALSE(mc->loadFile(name, out, size)) << name;
        EXPECT_EQ(size, -7);
        EXPECT_EQ(mc->saveFile(name, nullptr, record, false), 2) << name;
        EXPECT_EQ(mc->removeFile(name), 2) << name;
        EXPECT_NE(GetCapturedStdout().find("WARNING: the save slot name"), std::string::npos) << name;
        // A refused name must change neither the card nor the table in memory, so both are
        // compared with copies taken before the loop.
        EXPECT_EQ(readHost(path), before) << name;
        EXPECT_EQ(std::memcmp(&mc->_fileStruct, &table, sizeof table), 0) << name;
    }
}

TEST_F(MemoryCard, NamesFromTheCardAreCutAndTerminated)
{
    // A name that fills its 36 bytes, then a size whose first byte in memory is not 0.
    writeCard(fileWithEntry(0, "0" + Bytes(35, 'A'), 0x41));
    ready();
    CaptureStdout();
    ASSERT_TRUE(mc->beginSearch(""));
    GetCapturedStdout();
    EXPECT_FALSE(mc->tableDamaged);
    char name[64];
    // The buffer is larger than a name and filled with 'z', so a copy without a terminating zero
    // would give a length other than 35.
    std::memset(name, 'z', sizeof name);
    mc->getSlotName(0, name);
    EXPECT_EQ(std::strlen(name), 35u);
    EXPECT_EQ(name, "0" + Bytes(34, 'A'));
    // The name is cut to 35 characters to make room for the zero. The full 36 no longer match it,
    // while the first 35 still do.
    EXPECT_EQ(mc->findSlotIndex(("0" + Bytes(35, 'A')).c_str()), -1);
    EXPECT_EQ(mc->findSlotIndex(("0" + Bytes(34, 'A')).c_str()), 0);
}

TEST_F(MemoryCard, FilesThatAreNotTheGamesOrDamaged)
{
    struct Case {
        // A wrong address means the file is not taken as the game's, so nothing is loaded. A wrong
        // check word clears the table but still counts as loaded. A slot size may be 2,560 at
        // most: 2,561 is refused when the slot is loaded, not when the table is read.
        const char* name;
        Bytes file;
        uint32_t commentAddr, iconAddr;
        const char* printed;
        bool loaded, damaged, loads;
    } cases[] = {
        {"wrong comment address", fileWithEntry(1, "1" + Bytes(35, '\0'), 256), 32, 64,
         "checkCardStat comment address check failed.\n", false, false, false},
        {"wrong icon address", fileWithEntry(1, "1" + Bytes(35, '\0'), 256), 0, 0,
         "checkCardStat comment check failed.\n", false, false, false},
        // The cleared table gives the slot length 0, which the record then refuses.
        {"damaged check word", fileWithEntry(1, "1" + Bytes(35, '\0'), 256, true), 0, 64, "", true, true, true},
        {"size above 2,560", fileWithEntry(1, "1" + Bytes(35, '\0'), 2561), 0, 64, "", true, false, false},
        {"size 2,560", fileWithEntry(1, "1" + Bytes(35, '\0'), 2560), 0, 64, "", true, false, true},
        {"a table-only file", fileWithEntry(1, "1" + Bytes(35, '\0'), 256).substr(0, 23040), 0, 64, "", true, false,
         true},
    };
    for (const Case& c : cases) {
        writeCard(c.file, c.commentAddr, c.iconAddr);
        ready();
        CaptureStdout();
        EXPECT_EQ(mc->beginSearch(""), c.loaded) << c.name;
        const std::string printed = GetCapturedStdout();
        EXPECT_NE(printed.find("cardStat.length " + std::to_string(c.file.size()) + "\nMC_FREE_SPACE : 114688\n" +
                               c.printed),
                  std::string::npos)
            << c.name << ": " << printed;
        EXPECT_EQ(mc->tableLoaded, c.loaded) << c.name;
        EXPECT_EQ(mc->tableDamaged, c.damaged) << c.name;
        // The entry is found when the table was read and its check word agrees; a cleared table
        // has no name left to match.
        EXPECT_EQ(mc->findSlotIndex("1"), c.loaded && !c.damaged ? 1 : -1) << c.name;
        char out[2560];
        // The filling shows that a successful load writes all 2,560 bytes. That includes the
        // table-only file, which ends at 23040, before slot 1's data at 22836 + 2560 = 25396.
        std::memset(out, 'x', sizeof out);
        int size = 0;
        CaptureStdout();
        const bool loads = mc->loadFile("1", out, size);
        GetCapturedStdout();
        EXPECT_EQ(loads, c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(Bytes(out, sizeof out), Bytes(2560, '\0')) << c.name;
        }
    }
}

TEST_F(MemoryCard, StuckDeviceCallsEnd)
{
    ready();
    CaptureStdout();
    saveSlots("0");
    GetCapturedStdout();
    // The device stays busy for good, so each call must give up by itself; if one waited for the
    // end, the test would hang.
    CARDHostInject(CARD_HOST_OPEN, CARD_RESULT_BUSY, CARD_HOST_FOREVER);
    EXPECT_FALSE(mc->beginSearch(""));
    eSaveGame record;
    fillRecord(record, 1);
    // The save creates the file when it cannot open it, so the creation has to stay busy as well
    // for the save to fail.
    CARDHostInject(CARD_HOST_CREATE, CARD_RESULT_BUSY, CARD_HOST_FOREVER);
    EXPECT_EQ(mc->saveFile("1", nullptr, record, false), 2);
    // A formatted card would be accepted without work, so the flag is cleared to make format()
    // turn to the device.
    mc->formatted = false;
    CARDHostInject(CARD_HOST_FORMAT, CARD_RESULT_BUSY, CARD_HOST_FOREVER);
    EXPECT_FALSE(mc->format());
}

TEST_F(MemoryCard, DeleteMasterFileClearsTheTable)
{
    ready();
    CaptureStdout();
    saveSlots("4");
    ASSERT_TRUE(mc->beginSearch(""));
    GetCapturedStdout();
    // Deleting removes the whole file and must also forget the table in memory, or slot 4 would
    // still be found. A second call has nothing to delete and answers false.
    EXPECT_TRUE(mc->deleteMasterFile());
    EXPECT_FALSE(mc->tableLoaded);
    EXPECT_EQ(mc->findSlotIndex("4"), -1);
    EXPECT_EQ(saveFileBytes(), "");
    EXPECT_FALSE(mc->deleteMasterFile());
}

TEST_F(MemoryCard, ASaveLoadsBackThroughTheCard)
{
    // Both lists are built alike, with the same levels in the same order and the same maximums, so
    // a difference in the listings has to come from the progress that was saved. The maximums are
    // distinct, such as 10 * 3 + 1 = 31 for level 2 and type 1.
    auto makeList = [] {
        auto list = std::make_unique<eLevelList>();
        for (const char* n : {"hub", "meadow", "caves"})
            list->levels.add(new eLevelDesc(eString(n)));
        for (int i = 0; i < 3; ++i)
            for (int t = 0; t < 3; ++t)
                list->levels[i]->maxItems[t] = 10 * (i + 1) + t;
        return list;
    };
    auto played = makeList();
    played->lastLevel = 2;
    played->playTime = 321.5f;
    played->numItems[0] = 12;
    played->numItems[2] = 3;
    // Level 1 stays closed between two open ones, so flags that are lost or shifted show in the
    // listing.
    played->levels[0]->accessible = played->levels[2]->accessible = true;
    played->levels[2]->collectedItems[0] = 7;
    played->levels[2]->collectedItems[1] = 2;
    played->persistentFloats[6] = 1000.0f;

    ready();
    CaptureStdout();
    mc->record.beginSave();
    // The same serialize() writes and reads; whether beginSave() or beginLoad() came before it
    // decides the direction, and the matching end call closes the record.
    ASSERT_TRUE(played->serialize(mc->record));
    mc->record.endSave();
    ASSERT_EQ(mc->saveFile("3_01_002_0003_004_005_00006", nullptr, mc->record, false), 0);

    // A second object knows nothing of the save, so its table and data have to come from the card.
    eMemoryCard again;
    again.init();
    ASSERT_EQ(again.testDeviceStatus(true), 2);
    again.beginSearch("");
    const int slot = again.findSlotIndex("3");
    ASSERT_EQ(slot, 3);
    char name[36];
    again.getSlotName(slot, name);
    int size = 0;
    // Loads straight into the record's own buffer. beginLoad() is then given the size that the
    // table holds for this slot, so the load has to come first.
    ASSERT_TRUE(again.loadFile(name, reinterpret_cast<char*>(again.record.buffer), size));
    auto loaded = makeList();
    ASSERT_TRUE(again.record.beginLoad(size));
    ASSERT_TRUE(loaded->serialize(again.record));
    again.record.endLoad();
    GetCapturedStdout();

    CaptureStdout();
    loaded->dumpItems("loaded from the card");
    const std::string dump = GetCapturedStdout();
    std::ifstream golden(PIM2_TEST_DATA "/game/card_dumpItems.txt", std::ios::binary);
    EXPECT_EQ(dump, std::string((std::istreambuf_iterator<char>(golden)), {}));
    CaptureStdout();
    // The stored listing pins the values themselves. This second comparison uses the same title
    // and shows that the loaded game matches the one that was played.
    played->dumpItems("loaded from the card");
    EXPECT_EQ(dump, GetCapturedStdout());
    // The listing does not show persistent floats, so this one is checked by itself.
    EXPECT_EQ(loaded->persistentFloats[6], 1000.0f);
}

TEST_F(MemoryCard, TheHeaderCarriesTheDiscsBannerAndIcons)
{
    // The disc has to be set before init(), which takes the banner and the icons from it into the
    // header. The fixture ran init() earlier, so it is called again here.
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    CaptureStdout();
    mc->init();
    const std::string printed = GetCapturedStdout();
    EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
    struct {
        const char* path;
        uint32_t images;
        int offset, bytes;
    } palettes[] = {
        {"output/misc/gc/vorn.tpl", 8, eMemoryCard::iconOffset, eMemoryCard::iconFrameBytes},
        {"output/misc/gc/bannerek.tpl", 1, eMemoryCard::bannerOffset, eMemoryCard::bannerBytes},
    };
    for (const auto& p : palettes) {
        TEXPalette* pal = nullptr;
        TEXGetPalette(&pal, p.path);
        ASSERT_NE(pal, nullptr) << p.path;
        // The images of a palette lie one after another in the header: image i starts at the
        // offset plus i times the size of one image.
        for (uint32_t i = 0; i < p.images; ++i)
            EXPECT_EQ(std::memcmp(HeaderRGB5A3 + p.offset + p.bytes * int(i), TEXGet(pal, i)->image->data,
                                  size_t(p.bytes)),
                      0)
                << p.path << " image " << i;
        TEXReleasePalette(&pal);
    }
    ready();
    eSaveGame record;
    fillRecord(record, 5);
    CaptureStdout();
    ASSERT_EQ(mc->saveFile("0", nullptr, record, false), 0);
    GetCapturedStdout();
    // The header goes into the save file unchanged, as its first bytes.
    EXPECT_EQ(saveFileBytes().substr(0, eMemoryCard::headerSize),
              Bytes(reinterpret_cast<const char*>(HeaderRGB5A3), eMemoryCard::headerSize));
    // The comparisons above would also hold for two blank images, so this makes sure that there is
    // picture data at all.
    EXPECT_NE(Bytes(reinterpret_cast<const char*>(HeaderRGB5A3) + 64, 6144), Bytes(6144, '\0'));
}
