// The save data record: its bytes (big-endian, unaligned entries, padding,
// header), the refusals of beginLoad, level lists longer and shorter than
// the record's, and loads that fail leaving the level list as it was.
#include "game/LevelList.h"
#include "game/SaveGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Bytes = std::vector<uint8_t>;

// The levels are named lv0, lv1 and so on, and keep their default fields. A test that loads into
// such a list can tell what the record brought from what was there.
std::unique_ptr<eLevelList> makeList(int levels)
{
    auto list = std::make_unique<eLevelList>();
    for (int i = 0; i < levels; ++i)
        list->levels.add(new eLevelDesc(eString(("lv" + std::to_string(i)).c_str())));
    list->lastLevel = 0;
    return list;
}

// Progress that touches every field of the body.
void play(eLevelList& list)
{
    list.lastLevel = list.levels.length() - 1;
    list.playTime = 150.5f;
    // Quarter steps from -1.0 to 6.75 are exact in a float, so neither the byte comparison nor the
    // decimal text made by state() depends on rounding.
    for (int id = 0; id < 32; ++id)
        list.persistentFloats[id] = float(id) * 0.25f - 1.0f;
    list.numItems[0] = 7;
    // Four different bytes, so that a wrong byte order would show; the -2 after it checks that a
    // negative count keeps its sign.
    list.numItems[1] = 0x01020304;
    list.numItems[2] = -2;
    // The values depend on the level's index, so an entry read into the wrong level is noticed.
    // Level 0 gets a tracked count of 258, which is 0x0102 and so has two different low bytes.
    for (int i = 0; i < list.levels.length(); ++i) {
        eLevelDesc& l = *list.levels[i];
        l.accessible = i % 2 == 0;
        l.trackedCount = 258 + i;
        l.goneSet[0] = 0x80000001u + unsigned(i);
        l.goneSet[15] = 0x00ff0000u;
        l.collectedItems[0] = i;
        l.collectedItems[1] = 10 + i;
        l.collectedItems[2] = 20 + i;
    }
}

// Runs a whole save in the order the record needs: begin, the list's fields, end. The bytes
// returned are a copy that includes the padding endSave adds; the record keeps its own, so callers
// can go on to damage or load it.
Bytes save(eLevelList& list, eSaveGame& record)
{
    record.beginSave();
    EXPECT_TRUE(list.serialize(record));
    record.endSave();
    return Bytes(record.buffer, record.buffer + record.dataSize());
}

// Saves a played list of `levels` levels; answers the record's length.
int savePlayed(eSaveGame& record, int levels, int lastLevel)
{
    auto list = makeList(levels);
    play(*list);
    // Must come after play(), which sets the last level to the highest index.
    list->lastLevel = lastLevel;
    return int(save(*list, record).size());
}

// Builds the expected bytes by shifts alone, without the record's own writer, so the two check
// each other: 258 gives 0, 0, 1, 2.
void putBig(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

// Copies the bits instead of converting the value, so 150.5 is compared as its stored pattern and
// a NaN or an infinity can be written into a record.
uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Writes a new size and word sum into the header, as a record of that length.
void restamp(eSaveGame& record, int size)
{
    // The size sits at byte 8 and the sum at byte 12 of the 16-byte header. A changed body no
    // longer matches its sum and would be refused by beginLoad; restamping lets the fault get as
    // far as serialize.
    writeBig32(record.buffer + 8, uint32_t(size));
    writeBig32(record.buffer + 12, record.wordSum(size));
}

// Everything the body can change, to compare lists before and after a load.
std::string state(const eLevelList& list)
{
    // The current level is included although the record doesn't store it, because a successful
    // load resets it. Floats are printed with six decimals, so a smaller difference would not be
    // seen.
    std::string s = std::to_string(list.lastLevel) + " " + std::to_string(list.currentLevel) + " " +
                    std::to_string(list.playTime);
    for (float f : list.persistentFloats)
        s += " " + std::to_string(f);
    for (int t : list.numItems)
        s += " " + std::to_string(t);
    for (int i = 0; i < list.levels.length(); ++i) {
        const eLevelDesc& l = *list.levels[i];
        s += " |" + std::to_string(l.accessible) + " " + std::to_string(l.trackedCount);
        for (uint32_t w : l.goneSet)
            s += " " + std::to_string(w);
        for (int c : l.collectedItems)
            s += " " + std::to_string(c);
    }
    return s;
}

} // namespace

TEST(SaveRecord, OneLevelBytes)
{
    auto list = makeList(1);
    play(*list);
    eSaveGame record;
    const Bytes got = save(*list, record);

    Bytes body;
    putBig(body, 1);                 // level count
    putBig(body, 0);                 // last level
    putBig(body, bitsOf(150.5f));    // play time
    putBig(body, 3);                 // item type count
    // Four 4-byte fields, 32 floats and three item counts make 16 + 128 + 12 = 156 bytes ahead of
    // the first level entry.
    for (int id = 0; id < 32; ++id)
        putBig(body, bitsOf(float(id) * 0.25f - 1.0f));
    putBig(body, 7);
    putBig(body, 0x01020304);
    putBig(body, uint32_t(-2));
    // One byte only, which puts the rest of the entry off alignment. An entry takes 1 + 4 + 64 +
    // 12 = 81 bytes.
    body.push_back(1);               // accessible
    putBig(body, 258);               // tracked count
    putBig(body, 0x80000001u);
    // play() sets only words 0 and 15 of the 16, so the 14 between them must still be zero from
    // the new level.
    for (int w = 1; w < 15; ++w)
        putBig(body, 0);
    putBig(body, 0x00ff0000u);
    putBig(body, 0);
    putBig(body, 10);
    putBig(body, 20);
    ASSERT_EQ(body.size(), 156u + 81u);
    // 237 bytes become 240. This has to happen before the sum below, which reads four bytes at a
    // time and would otherwise run past the end.
    body.insert(body.end(), 3, 0);   // up to a multiple of 4

    Bytes want = {'p', 'i', 'm', '2', '.', 'v', '4', '\n'};
    putBig(want, 256);
    // Adds the padded body as big-endian words, wrapping at 32 bits. The header is not part of the
    // sum.
    uint32_t sum = 0;
    for (size_t i = 0; i < body.size(); i += 4)
        sum += uint32_t(body[i]) << 24 | uint32_t(body[i + 1]) << 16 | uint32_t(body[i + 2]) << 8 | body[i + 3];
    putBig(want, sum);
    want.insert(want.end(), body.begin(), body.end());
    EXPECT_EQ(got, want);
    // The entry is not aligned: the accessible byte, then the tracked count.
    EXPECT_EQ(got[172], 1);
    EXPECT_EQ(Bytes(got.begin() + 173, got.begin() + 177), (Bytes{0, 0, 1, 2}));
}

// Each size is 16 + 156 + 81 per level, rounded up to a multiple of 4: two levels give 334, hence
// 336, and 29 give 2521, hence 2524, which still fits in 2560.
TEST(SaveRecord, SizeGrowsWithLevelsUpTo29)
{
    const struct {
        int levels;
        int size;
    } cases[] = {{0, 172}, {1, 256}, {2, 336}, {3, 416}, {29, 2524}};
    for (const auto& c : cases) {
        auto list = makeList(c.levels);
        eSaveGame record;
        EXPECT_EQ(int(save(*list, record).size()), c.size) << c.levels << " levels";
    }
}

// Thirty levels would take 172 + 30 × 81 = 2602 bytes, more than the 2560 of the buffer.
TEST(SaveRecord, ThirtyLevelsFailTheSave)
{
    auto list = makeList(30);
    eSaveGame record;
    record.beginSave();
    CaptureStdout();
    EXPECT_FALSE(list->serialize(record));
    EXPECT_EQ(GetCapturedStdout(), "WARNING: 30 levels do not fit the save record, which holds 29.\n");
}

TEST(SaveRecord, SwapStopsAtTheBuffersEnd)
{
    eSaveGame record;
    record.beginSave();
    // The header takes 16 bytes, so this block of 2544 fills the buffer to its last byte and must
    // still be accepted; the single byte after it is the first that doesn't fit.
    std::vector<uint8_t> big(eSaveGame::E_SAVEGAME_SIZE - 16);
    EXPECT_TRUE(record.swap(big.data(), int(big.size())));
    uint8_t one = 1;
    CaptureStdout();
    EXPECT_FALSE(record.swap(&one, 1));
    EXPECT_EQ(GetCapturedStdout(), "WARNING: the save record is full: 1 more bytes do not fit its 2560.\n");
    EXPECT_EQ(record.dataSize(), eSaveGame::E_SAVEGAME_SIZE);
    EXPECT_TRUE(record.hasFailed());
}

TEST(SaveRecord, RoundTrip)
{
    auto a = makeList(3);
    play(*a);
    eSaveGame record;
    save(*a, record);
    // Not played, so whatever matches the saved list's progress afterwards came from the record.
    auto b = makeList(3);
    ASSERT_TRUE(record.beginLoad(record.dataSize()));
    ASSERT_TRUE(b->serialize(record));
    EXPECT_EQ(record.endLoad(), 0);
    a->currentLevel = -1; // a load ends any session
    EXPECT_EQ(state(*b), state(*a));
}

TEST(SaveRecord, BeginLoadRefusals)
{
    auto list = makeList(1);
    eSaveGame good;
    const Bytes bytes = save(*list, good);
    const int n = int(bytes.size());
    const struct {
        const char* what;
        int size;
        void (*change)(eSaveGame&, int);
        // Null means that the record must be accepted.
        const char* why;
    } cases[] = {
        {"accepted as saved", n, [](eSaveGame&, int) {}, nullptr},
        {"magic", n, [](eSaveGame& r, int) { r.buffer[3] = '3'; }, "its magic is not \"pim2.v4\\n\""},
        {"body byte", n, [](eSaveGame& r, int) { r.buffer[200] ^= 0x10; }, "its word sum does not match the header's"},
        {"padding byte", n, [](eSaveGame& r, int s) { r.buffer[s - 1] = 1; },
         "its word sum does not match the header's"},
        // The sum of the whole words is the same, the size is not.
        {"size not a multiple of 4", n + 1, [](eSaveGame& r, int s) { restamp(r, s); },
         "its length is not a multiple of 4"},
        {"size against the header", n - 4, [](eSaveGame& r, int) { writeBig32(r.buffer + 12, r.wordSum(252)); },
         "the size in its header differs from its length"},
        {"below the header", 12, [](eSaveGame& r, int s) { restamp(r, s); }, "its length lies outside 16 to 2560 bytes"},
        {"negative", -4, [](eSaveGame&, int) {}, "its length lies outside 16 to 2560 bytes"},
        {"beyond the buffer", 2564, [](eSaveGame& r, int s) { writeBig32(r.buffer + 8, uint32_t(s)); },
         "its length lies outside 16 to 2560 bytes"},
        {"header alone", 16, [](eSaveGame& r, int s) { restamp(r, s); }, nullptr},
    };
    // Each case starts from the same valid 256 bytes, and its change repairs whatever header
    // fields would trip a different check. At size 252, for example, the sum is made right for 252
    // bytes while the header still says 256, so only the size can be at fault.
    for (const auto& c : cases) {
        eSaveGame record;
        std::memcpy(record.buffer, bytes.data(), bytes.size());
        c.change(record, c.size);
        // EXPECT_STREQ takes two null pointers as equal, so accepted cases need no branch.
        // beginLoad must then agree with the reason given.
        const char* why = record.refusal(c.size);
        EXPECT_STREQ(why, c.why) << c.what;
        EXPECT_EQ(record.beginLoad(c.size), c.why == nullptr) << c.what;
    }
}

TEST(SaveRecord, MoreStoredLevelsThanListed)
{
    eSaveGame record;
    savePlayed(record, 3, 1); // 416 bytes; a last level the shorter list has
    auto b = makeList(2);
    ASSERT_TRUE(record.beginLoad(record.dataSize()));
    CaptureStdout();
    EXPECT_TRUE(b->serialize(record));
    EXPECT_EQ(GetCapturedStdout(), "WARNING: number of levels changed.\n");
    // The third entry is not read: 16 + 156 + 2 × 81 = 334, padded to 336.
    EXPECT_EQ(record.endLoad(), 80);
    // Entries are matched by index: level 1 was saved with 258 + 1 and 20 + 1.
    EXPECT_EQ(b->levels[1]->trackedCount, 259);
    EXPECT_EQ(b->levels[1]->collectedItems[2], 21);
}

TEST(SaveRecord, FewerStoredLevelsKeepTheOthers)
{
    eSaveGame record;
    savePlayed(record, 1, 0);
    auto b = makeList(3);
    // Marks on a level the record has no entry for; the load must leave them alone.
    b->levels[2]->trackedCount = 44;
    b->levels[2]->collectedItems[1] = 5;
    b->levels[2]->goneSet[3] = 9;
    ASSERT_TRUE(record.beginLoad(record.dataSize()));
    EXPECT_TRUE(b->serialize(record));
    EXPECT_EQ(record.endLoad(), 0);
    EXPECT_EQ(b->levels[0]->trackedCount, 258);
    EXPECT_EQ(b->levels[2]->trackedCount, 44);
    EXPECT_EQ(b->levels[2]->collectedItems[1], 5);
    EXPECT_EQ(b->levels[2]->goneSet[3], 9u);
}

// Each body fault fails the load, and the list keeps all it had, its
// session included.
TEST(SaveRecord, FailedLoadLeavesTheListUntouched)
{
    // Being constexpr, these can be used in the table's lambdas without a capture, which those
    // need to convert to plain function pointers.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The tracked count follows the one-byte accessible flag, hence the + 1 in the cases below;
    // the last of three entries starts at 172 + 2 × 81 = 334.
    constexpr int entry = 16 + 156; // the first level entry
    const struct {
        const char* what;
        void (*change)(eSaveGame&);
        int size; // 0: as saved
        // The exact console output; an empty text means the load fails without a warning.
        const char* out;
    } cases[] = {
        {"item type count 4", [](eSaveGame& r) { writeBig32(r.buffer + 28, 4); }, 0, ""},
        {"tracked count 513", [](eSaveGame& r) { writeBig32(r.buffer + entry + 1, 513); }, 0, ""},
        {"tracked count -1", [](eSaveGame& r) { writeBig32(r.buffer + entry + 1, uint32_t(-1)); }, 0, ""},
        {"tracked count of the last entry",
         [](eSaveGame& r) { writeBig32(r.buffer + entry + 2 * 81 + 1, 600); }, 0, ""},
        {"last level 3 of 3", [](eSaveGame& r) { writeBig32(r.buffer + 20, 3); }, 0,
         "WARNING: the save record's last level 3 is not one of the 3 levels.\n"},
        {"last level -2", [](eSaveGame& r) { writeBig32(r.buffer + 20, uint32_t(-2)); }, 0,
         "WARNING: the save record's last level -2 is not one of the 3 levels.\n"},
        {"persistent float NaN", [](eSaveGame& r) { writeBig32(r.buffer + 32 + 4 * 5, bitsOf(nan)); }, 0,
         "WARNING: the save record's persistent float 5 is not a finite number.\n"},
        {"persistent float infinite", [](eSaveGame& r) { writeBig32(r.buffer + 32 + 4 * 31, bitsOf(-inf)); }, 0,
         "WARNING: the save record's persistent float 31 is not a finite number.\n"},
        {"play time NaN", [](eSaveGame& r) { writeBig32(r.buffer + 24, bitsOf(nan)); }, 0,
         "WARNING: the save record's play time is not a finite number.\n"},
        {"play time infinite", [](eSaveGame& r) { writeBig32(r.buffer + 24, bitsOf(inf)); }, 0,
         "WARNING: the save record's play time is not a finite number.\n"},
        // A negative count would read no entries and take the rest as read.
        {"level count -1", [](eSaveGame& r) { writeBig32(r.buffer + 16, uint32_t(-1)); }, 0,
         "WARNING: the save record's level count -1 is negative.\n"},
        {"item type count -1", [](eSaveGame& r) { writeBig32(r.buffer + 28, uint32_t(-1)); }, 0,
         "WARNING: the save record's item type count -1 is negative.\n"},
        // Cut inside the last entry's collected counts: 16 + 156 + 3 × 81 = 415.
        {"record shorter than its fields", [](eSaveGame&) {}, 412,
         "WARNING: the save record ends at 412 bytes, inside its fields.\n"},
        {"record of the header alone", [](eSaveGame&) {}, 16,
         "WARNING: the save record ends at 16 bytes, inside its fields.\n"},
    };
    for (const auto& c : cases) {
        eSaveGame record;
        const int n = savePlayed(record, 3, 2);
        c.change(record);
        const int size = c.size ? c.size : n;
        // Comes after the change, so that the sum covers it. For a shortened record it covers only
        // the bytes up to the new size.
        restamp(record, size);

        auto list = makeList(3);
        // These differ from the record's 259 and 0.25, so a load that wrote some fields before
        // failing would be caught.
        list->levels[1]->trackedCount = 3;
        list->persistentFloats[5] = 0.5f;
        list->currentLevel = 2; // a session runs
        const std::string before = state(*list);
        ASSERT_TRUE(record.beginLoad(size)) << c.what;
        CaptureStdout();
        // The result is kept and checked once the capture has ended, so that a failure message
        // doesn't end up in the captured text.
        const bool ok = list->serialize(record);
        EXPECT_EQ(GetCapturedStdout(), c.out) << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(state(*list), before) << c.what;
    }
}

TEST(SaveRecord, SuccessfulLoadEndsTheSession)
{
    auto list = makeList(3);
    eSaveGame record;
    save(*list, record);
    // Set after the save, so the reset to -1 comes from the load.
    list->currentLevel = 1;
    ASSERT_TRUE(record.beginLoad(record.dataSize()));
    EXPECT_TRUE(list->serialize(record));
    EXPECT_EQ(list->currentLevel, -1);
}

// Nothing is read after a refusal, even by a caller that goes on.
TEST(SaveRecord, NothingIsReadAfterARefusal)
{
    auto list = makeList(2);
    // Gives the record values the other list lacks, so that any field read would change its state.
    play(*list);
    eSaveGame record;
    save(*list, record);
    record.buffer[0] = 'P';
    auto other = makeList(2);
    const std::string before = state(*other);
    // An EXPECT, not an ASSERT, since the test has to carry on to serialize after the refusal.
    EXPECT_FALSE(record.beginLoad(record.dataSize()));
    EXPECT_FALSE(other->serialize(record));
    EXPECT_EQ(state(*other), before);
}
