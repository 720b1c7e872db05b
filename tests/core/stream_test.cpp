// Packed streams: files served in load order from one stream file, the
// language part chosen by code, the rebuild message for files out of order,
// and a broken stream always ending in its fatal message.
#include "core/discFolder.h"
#include "core/fileio.h"
#include "fixture/fixture.h"
#include "platform/fileio_ngc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

using fixture::Bytes;
using fixture::PakFile;
using fixture::PakLanguage;
using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// The product repeats every 256 bytes, but i >> 9 adds 1 per 512 bytes and so 128 per 65536-byte
// chunk: with seed 1, byte 0 is 7 and byte 65536 is 135. Chunks served in swapped order therefore
// fail the comparison.
Bytes pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return b;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A failed build only marks the test as failed; the bytes still come back. With fillNeutral false
// the neutral part stays as short as its files make it.
Bytes pak(const std::vector<PakFile>& neutral, const std::vector<PakLanguage>& langs = {},
          fixture::PakLayout* layout = nullptr, bool fillNeutral = true)
{
    Bytes out;
    std::string error;
    fixture::PakOptions options;
    options.fillNeutral = fillNeutral;
    EXPECT_TRUE(fixture::buildPak("demo", neutral, langs, out, error, layout, options)) << error;
    return out;
}

Bytes load(const char* name)
{
    unsigned size = 0;
    auto* data = static_cast<uint8_t*>(eFS::loadFile(name, size, 0));
    Bytes b(data, data + size);
    eFS::freeBuffer(data);
    return b;
}

struct Progress : eFS::StreamProgressCallback {
    std::vector<std::pair<int, int>> calls;
    void notifyStreamProgress(int position, int total) override { calls.emplace_back(position, total); }
};

class Stream : public testing::Test {
protected:
    // Ending a group with no stream open is fatal, hence the check; a test may stop with its group
    // still open. The callback points at a local of a test body, so it must not stay set for the
    // next test.
    void TearDown() override
    {
        if (eFS::isInStreamMode())
            eFS::endGroup();
        eFS::setStreamProgressCallback(nullptr);
    }
    void put(const Bytes& b) const { disc.write("demo.pak", b); }

    DiscFolder disc{"stream"};
    // Both languages use the same file name with different text, so the text read shows which part
    // was served. English has to stay first, as the unknown-language test expects "hello".
    const std::vector<PakLanguage> langs{{"en", {{"speech\\hello.txt", text("hello")}}},
                                         {"de", {{"speech\\hello.txt", text("hallo")}}}};
};

} // namespace

TEST_F(Stream, ServesNeutralFilesThenTheChosenLanguage)
{
    // A file larger than both buffers together, one ending on a chunk edge.
    const Bytes big = pattern(200000, 1), edge = pattern(65536 - 3 * 128, 2);
    put(pak({{"Levels\\Demo\\misc.ini", text("key = 1")}, {"levels\\demo\\big.bin", big}, {"edge.bin", edge}}, langs));
    Progress progress;
    // Set before beginGroup, because the first progress call comes while the stream is being
    // opened.
    eFS::setStreamProgressCallback(&progress);
    eFS::beginGroup("demo", "de");
    EXPECT_TRUE(eFS::isInStreamMode());
    EXPECT_EQ(load("levels\\demo\\MISC.INI"), text("key = 1")); // names match in any case
    EXPECT_EQ(load("levels\\demo\\big.bin"), big);
    EXPECT_EQ(load("edge.bin"), edge);
    eFS::startLang();
    EXPECT_EQ(load("speech\\hello.txt"), text("hallo"));
    eFS::endGroup();
    EXPECT_FALSE(eFS::isInStreamMode());

    // Progress: the first chunk at opening, then each chunk as it becomes
    // current, against the neutral part plus the German part.
    ASSERT_GE(progress.calls.size(), 3u);
    // The first total is the reference for all later calls, and the last position must reach it
    // exactly. Positions must strictly grow, so a chunk reported twice fails.
    const int total = progress.calls[0].second;
    EXPECT_EQ(progress.calls[0].first, 65536);
    for (size_t i = 1; i < progress.calls.size(); ++i) {
        EXPECT_GT(progress.calls[i].first, progress.calls[i - 1].first);
        EXPECT_EQ(progress.calls[i].second, total);
    }
    EXPECT_EQ(progress.calls.back().first, total);
}

TEST_F(Stream, UnknownLanguageReadsTheFirstPartWithANotice)
{
    put(pak({{"a", text("A")}}, langs));
    testing::internal::CaptureStdout();
    eFS::beginGroup("demo", "xx");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Lang not found: using 1st one..."));
    EXPECT_EQ(load("a"), text("A"));
    eFS::startLang();
    EXPECT_EQ(load("speech\\hello.txt"), text("hello"));
}

TEST_F(Stream, SmallNeutralPartNeverReadsLanguageBytes)
{
    // Neutral parts under 64 KB and between 64 and 128 KB, written without the
    // fill a literal reader would need.
    for (size_t size : {size_t(300), size_t(90000)}) {
        const Bytes data = pattern(size, 3);
        put(pak({{"n.bin", data}}, langs, nullptr, false));
        eFS::beginGroup("demo", "de");
        // The first chunk holds neutral bytes only; the read in flight is the
        // rest of the neutral part, or else the start of the language part.
        const unsigned n = eFS::_StreamNSize;
        // Opening has already consumed the 128-byte stream header, so a full first chunk shows
        // 65536 - 128 = 65408 bytes left.
        EXPECT_EQ(eFS::_BytesLeftInBuffer + 128, std::min(n, 65536u));
        EXPECT_EQ(eFS::_BytesPending, n > 65536 ? n - 65536 : std::min(eFS::_StreamLSize, 65536u));
        EXPECT_EQ(eFS::_PendingInLPart, n <= 65536);
        EXPECT_EQ(load("n.bin"), data);
        eFS::startLang();
        EXPECT_EQ(load("speech\\hello.txt"), text("hallo")) << size;
        eFS::endGroup();
    }
}

TEST_F(Stream, StartLangDropsTheRestOfAPartlyUsedBufferOnly)
{
    // A language part of more than one chunk: once its first chunk is
    // current and untouched, a second switch drops nothing of it.
    const Bytes speech = pattern(70000, 7);
    // The neutral part is short and unfilled, so the first startLang has leftover neutral bytes to
    // drop before the language part becomes current.
    put(pak({{"n.bin", text("N")}}, {{"en", {{"speech.raw", speech}}}}, nullptr, false));
    eFS::beginGroup("demo", "en");
    EXPECT_EQ(load("n.bin"), text("N"));
    eFS::startLang();
    EXPECT_TRUE(eFS::_CurrentInLPart);
    EXPECT_EQ(eFS::_BytesLeftInBuffer, 65536u);
    // Dropping this buffer would lose the entry of speech.raw and its first bytes, and the load
    // below would fail.
    eFS::startLang();
    EXPECT_EQ(eFS::_BytesLeftInBuffer, 65536u);
    EXPECT_EQ(load("speech.raw"), speech);
}

TEST_F(Stream, FilesOutOfOrderAreSkippedWithTheRebuildMessage)
{
    put(pak({{"a", text("A")}, {"b", pattern(70000, 4)}, {"c", text("C")}}));
    eFS::beginGroup("demo", "en");
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("c"), text("C"));
    const std::string out = testing::internal::GetCapturedStdout();
    // The message puts the requested name first and the name found in the stream second. Each
    // skipped file gives its own message, a and then b, hence the count of two below.
    EXPECT_THAT(out, HasSubstr("order of files has changed. please rebuild...\nexpected file:\n   <c>\n - vs -  \n"
                               "  stream file:\n   <a>."));
    EXPECT_THAT(out, HasSubstr("<b>."));
    size_t messages = 0;
    for (size_t at = out.find("please rebuild"); at != std::string::npos; at = out.find("please rebuild", at + 1))
        ++messages;
    EXPECT_EQ(messages, 2u);
    // Nothing is left: a missing file runs into the closing entry.
    EXPECT_EXIT(load("a"), ExitedWithCode(1), "a: file not found.");
}

TEST_F(Stream, ItemsOpenOneAtATimeAndReadInPlace)
{
    const Bytes big = pattern(100000, 5);
    put(pak({{"empty", {}}, {"big", big}}));
    eFS::beginGroup("demo", "en");
    const int h = eFS::openFile("empty");
    EXPECT_EQ(eFS::fileSize(h), 0);
    // The second open runs in the forked child, so here "empty" is still the open item and must be
    // closed before "big" is opened.
    EXPECT_EXIT(eFS::openFile("big"), ExitedWithCode(1), "2 files at some time: empty and big");
    eFS::closeFile(h);

    // grabData hands out the stream's own buffer, as far as the buffer goes.
    const int b = eFS::openFile("big");
    EXPECT_EQ(eFS::fileSize(b), 100000);
    Bytes got;
    while (got.size() < big.size()) {
        unsigned char* p = nullptr;
        // n goes in as the wish and comes back as the number of bytes granted. 0x40000 is more
        // than a buffer holds, so the call is cut to what the current buffer can give.
        unsigned n = 0x40000;
        eFS::grabData(b, p, n);
        ASSERT_GT(n, 0u);
        const bool inBuffer = (p >= eFS::_Buffers[0] && p + n <= eFS::_Buffers[0] + 0x10000) ||
                              (p >= eFS::_Buffers[1] && p + n <= eFS::_Buffers[1] + 0x10000);
        EXPECT_TRUE(inBuffer);
        // Copied before the next grabData, since p points into a buffer that is refilled as
        // reading goes on.
        got.insert(got.end(), p, p + n);
    }
    EXPECT_EQ(got, big);
    unsigned char* p;
    unsigned n = 10;
    // At the end of the file grabData grants 0 bytes, where readFile ends in a fatal error.
    eFS::grabData(b, p, n);
    EXPECT_EQ(n, 0u);
    eFS::closeFile(b);
}

TEST_F(Stream, ZeroSizeLoadAndSizeLimits)
{
    const Bytes smallest = pak({{"a", {}}});
    // Three blocks of 128 bytes: the stream header, the entry of a and the closing entry. The same
    // bytes less one are refused for their size.
    ASSERT_EQ(smallest.size(), 384u);
    put(smallest);
    eFS::beginGroup("demo", "en");
    EXPECT_EXIT(load("a"), ExitedWithCode(1), "file 'a' was null - not reading");
    eFS::endGroup();

    put(Bytes(smallest.begin(), smallest.end() - 1));
    EXPECT_EXIT(eFS::beginGroup("demo", "en"), ExitedWithCode(1),
                "eFS::beginGroup\\(\\): demo: stream broken \\(has 383 bytes\\).");
}

TEST_F(Stream, FailedDiscReadsInsideAStreamAreRepeated)
{
    const Bytes big = pattern(150000, 6);
    put(pak({{"big", big}}));
    eFS::beginGroup("demo", "en");
    // Asked for after beginGroup, so the failures meet a stream that is already open. The full
    // comparison shows that repeating a read neither loses a chunk nor serves one twice.
    DVDHostFailReads(3);
    EXPECT_EQ(load("big"), big);
}

TEST_F(Stream, OpenAndCloseMisuse)
{
    EXPECT_EXIT(eFS::endGroup(), ExitedWithCode(1), "eFS::endGroup\\(\\): no stream to close.");
    put(pak({{"a", text("A")}}));
    eFS::beginGroup("demo", "en");
    EXPECT_EXIT(eFS::beginGroup("demo", "en"), ExitedWithCode(1), "eFS::beginGroup\\(\\): demo: stream already opened.");
    const int h = eFS::openFile("a");
    char buf[8];
    EXPECT_EXIT(eFS::readFile(h, buf, 2), ExitedWithCode(1), "a: read past the end of the file");
}

TEST_F(Stream, BrokenStreamsStopWithTheirMessage)
{
    fixture::PakLayout layout;
    const Bytes good = pak({{"a", text("A")}, {"b", text("B")}}, langs, &layout);
    const size_t itemA = layout.entries[0], itemB = layout.entries[1];
    struct Case {
        const char* what;
        std::function<void(Bytes&)> breakIt;
        const char* open; // the file to open after beginGroup, or null
        // A regular expression matched against the child's error output, hence the escaped
        // brackets. The same 0xFFFFFFFF prints as -1 for the language count and as 4294967295 for
        // an item size.
        const char* message;
    };
    // The stream header has its magic at 0, the neutral size at 4, the language count at 12 and a
    // 48-byte name at 16. The language table starts at 64 with 8 bytes each, so 64 + 8 + 4 is the
    // size of language 1. Numbers are little-endian: 'X' in byte 3 becomes the top byte of
    // 0x58524F56. An item has its size at 4 and a 112-byte name at 16; filled completely, the name
    // has no terminator and does not match "a".
    const Case cases[] = {
        {"magic", [](Bytes& b) { b[3] = 'X'; }, nullptr, "demo: stream magic \\(0x58524F56\\) invalid."},
        {"languages", [](Bytes& b) { fixture::set32(b, 12, 9); }, nullptr, "demo: too many langs \\(9\\)."},
        {"negative languages", [](Bytes& b) { fixture::set32(b, 12, 0xFFFFFFFF); }, nullptr,
         "demo: too many langs \\(-1\\)."},
        {"neutral beyond the file", [&](Bytes& b) { fixture::set32(b, 4, uint32_t(b.size() + 128)); }, nullptr,
         "stream broken \\(neutral part of"},
        {"neutral not whole entries", [](Bytes& b) { fixture::set32(b, 4, fixture::get32(b, 4) - 4); }, nullptr,
         "stream broken \\(neutral part of"},
        {"language part beyond the file", [](Bytes& b) { fixture::set32(b, 64 + 8 + 4, 0x7FFFFF80); }, nullptr,
         "stream broken \\(language part 1 of"},
        {"name case", [](Bytes& b) { b[16] = 'D'; }, nullptr, "demo: stream name is invalid."},
        {"name unterminated", [](Bytes& b) { std::memset(b.data() + 16, 'x', 48); }, nullptr,
         "demo: stream name is invalid."},
        {"item magic", [&](Bytes& b) { b[itemA] = 'I'; }, "a", "a: invalid magic."},
        {"item larger than its part", [&](Bytes& b) { fixture::set32(b, itemA + 4, 0x01000000); }, "a",
         "a: stream broken \\(item of 16777216 bytes\\)."},
        {"item size negative", [&](Bytes& b) { fixture::set32(b, itemB + 4, 0xFFFFFFFF); }, "b",
         "b: stream broken \\(item of 4294967295 bytes\\)."},
        {"item name unterminated", [&](Bytes& b) { std::memset(b.data() + itemA + 16, 'a', 112); }, "a",
         "a: file not found."},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.breakIt(b);
        put(b);
        // The stream is opened in the child only, so the test itself has none open between cases.
        // Where open is null, beginGroup alone must end the child.
        EXPECT_EXIT(
            {
                eFS::beginGroup("demo", "en");
                if (c.open) {
                    // Opening b first skips a, which prints the rebuild message; the capture keeps
                    // it out of the test's output.
                    testing::internal::CaptureStdout();
                    load(c.open);
                }
            },
            ExitedWithCode(1), c.message)
            << c.what;
    }
}

// Recording: a group read from loose files instead of its stream lists the
// files it opened, in order, in paktool's list format, so the stream can be
// packed from a load.
class StreamRecording : public Stream {
protected:
    // No demo.pak is written: with a record folder set, the group is read from these loose files.
    void SetUp() override
    {
        disc.write("levels/demo/misc.ini", text("nearPlane = 8"));
        disc.write("build/gcn/demo.ar", pattern(300, 1));
        disc.write("speech/hello.txt", text("hello"));
        eFS::setRecordFolder(eString(lists.c_str()));
    }
    void TearDown() override
    {
        // A recording group is not in stream mode, so the base TearDown would leave it open. It is
        // ended here while the record folder is still set.
        if (eFS::_RecordingGroup)
            eFS::endGroup();
        eFS::setRecordFolder(eString());
        Stream::TearDown();
    }
    std::string list() const
    {
        std::ifstream in(lists / "demo.list");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const std::filesystem::path lists = disc.root / "lists";
};

TEST_F(StreamRecording, ListsEveryOpenInOrderWithTheLanguagePartAfterStartLang)
{
    eFS::beginGroup("demo", "de");
    // No ".PAK" is needed: the loose files are read.
    EXPECT_FALSE(eFS::isInStreamMode());
    EXPECT_EQ(load("levels/demo/misc.ini"), text("nearPlane = 8"));
    // The list keeps the name as the loader gave it, backslashes included; the source path after
    // the equals sign gets forward slashes.
    const int handle = eFS::openFile("build\\gcn\\demo.ar");
    EXPECT_EQ(eFS::fileSize(handle), 300);
    eFS::closeFile(handle);
    // A file opened twice is packed twice: the stream serves it twice.
    load("levels/demo/misc.ini");
    // Adds the [de] line, from the code given to beginGroup, so the files opened after it are
    // listed under that language.
    eFS::startLang();
    EXPECT_EQ(load("speech\\hello.txt"), text("hello"));
    eFS::endGroup();
    EXPECT_EQ(list(), "# demo: the files the loader opened, in order\n"
                      "levels/demo/misc.ini = ../output/levels/demo/misc.ini\n"
                      "build\\gcn\\demo.ar = ../output/build/gcn/demo.ar\n"
                      "levels/demo/misc.ini = ../output/levels/demo/misc.ini\n"
                      "[de]\n"
                      "speech\\hello.txt = ../output/speech/hello.txt\n");
    // Outside a group nothing is noted, and the list stays as written.
    load("levels/demo/misc.ini");
    EXPECT_THAT(list(), testing::EndsWith("hello.txt\n"));
}

TEST_F(StreamRecording, NamesAListCannotHoldAreFatal)
{
    testing::internal::CaptureStdout();
    struct Case {
        const char* group;
        const char* open;
        const char* message;
    };
    // A list puts " = " between name and source, # before its heading and [ before a language, so
    // names with these would read back as something else. The group names the list file, so a path
    // in it is refused.
    const Case cases[] = {
        {"../demo", nullptr, "'../demo' cannot name a stream list"},
        {"sub/demo", nullptr, "'sub/demo' cannot name a stream list"},
        {"demo", "a = b", "'a = b': this name cannot be recorded in the stream demo"},
        {"demo", "#notes", "'#notes': this name cannot be recorded"},
        {"demo", "[en]", "'\\[en\\]': this name cannot be recorded"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                eFS::beginGroup(c.group, "en");
                if (c.open)
                    eFS::openFile(c.open);
            },
            ExitedWithCode(1), c.message)
            << c.group << " " << (c.open ? c.open : "");
    testing::internal::GetCapturedStdout();
}
