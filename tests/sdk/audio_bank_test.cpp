// The synthesizer's bank: banktool's description, the ".wt" it writes read
// back, and every count, offset and range of a ".wt" checked against the file
// and the ".pcm" before anything is used.
#include "bank/bankBuild.h"
#include "movie/movieWrite.h"
#include "syn/synWavetable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Builds a mono zone with a fixed rate and release. The loop start is counted in samples here,
// while the parsed bank holds it as a nibble address.
BankZone zone(uint8_t lo, uint8_t hi, uint8_t root, uint32_t samples, bool looped = false, uint32_t loopStart = 0)
{
    BankZone z;
    z.keyLo = lo;
    z.keyHi = hi;
    z.rootKey = root;
    z.rate = 22050;
    z.looped = looped;
    z.loopStart = loopStart;
    z.releaseMs = 120;
    // A repeatable sawtooth-like pattern between -2000 and 1999: sample 0 is -2000, sample 1 is
    // -1003, sample 5 is 985 - 2000 = -1015. The values vary, so the encoder has more than silence
    // to work on.
    for (uint32_t i = 0; i < samples; ++i)
        z.pcm.push_back(int16_t((i * 997) % 4000 - 2000));
    return z;
}

// Program 0 splits the keyboard between two zones at 59 and 60, program 1 stays empty, and program
// 2 covers keys 10 to 20 only. The zones are numbered through in that order: 0 and 1 for program
// 0, 2 for program 2.
Bank twoPrograms()
{
    Bank b;
    b.programs.resize(3);
    b.programs[0].zones = {zone(0, 59, 48, 100, true, 20), zone(60, 127, 72, 33)};
    b.programs[2].zones = {zone(10, 20, 15, 14)};
    return b;
}

TEST(AudioBank, WrittenBankReadsBack)
{
    std::vector<uint8_t> wt, pcm;
    buildBank(twoPrograms(), wt, pcm);
    SYNWavetable t;
    std::string why;
    // The size of the sample data is passed without the data itself: the parser checks the ranges
    // against it but does not need the samples.
    ASSERT_TRUE(SYNParseWavetable(wt.data(), uint32_t(wt.size()), uint32_t(pcm.size()), t, why)) << why;
    ASSERT_EQ(t.programs.size(), 3u);
    ASSERT_EQ(t.zones.size(), 3u);
    EXPECT_EQ(t.programs[1].zoneCount, 0);
    // An empty program takes up no zone, so program 2 starts right after program 0's two.
    EXPECT_EQ(t.programs[2].firstZone, 2);
    // 100 samples: 8 frames (64 bytes); the next zone starts on a 32-byte unit.
    EXPECT_EQ(t.zones[0].offset, 0u);
    EXPECT_EQ(t.zones[1].offset, 64u);
    // A frame is 16 nibbles, two of header and 14 of samples. The last sample is number 99, which
    // is 7 * 14 + 1, so it lies in frame 7 at nibble 7 * 16 + 2 + 1 = 115. The end names the last
    // sample itself, not the place after it.
    EXPECT_EQ(t.zones[0].end, 7u * 16 + 2 + 1);
    EXPECT_TRUE(t.zones[0].looped);
    // Sample 20 is 14 + 6: frame 1, sample 6, nibble 16 + 2 + 6 = 24. Frame 1 begins at byte 8, so
    // that byte is the header the loop has to restart with.
    EXPECT_EQ(t.zones[0].loopStart, 16u + 2 + 6);
    EXPECT_EQ(t.zones[0].loopPredScale, pcm[8]);
    EXPECT_EQ(t.zones[0].rate, 22050u);
    EXPECT_EQ(t.zones[0].releaseMs, 120u);
    // Zone 1's data begins at byte 64, and the first byte of a frame is its header.
    EXPECT_EQ(t.zones[1].predScale, pcm[64]);

    struct Find {
        uint32_t program, key;
        int zone;
    };
    // The keys 59 and 60 test both sides of the split. An empty program, a key below the only zone
    // and a program number beyond the three all find nothing.
    for (const Find& f : {Find{0, 0, 0}, Find{0, 59, 0}, Find{0, 60, 1}, Find{1, 60, -1}, Find{2, 9, -1},
                          Find{2, 15, 2}, Find{3, 15, -1}, Find{200, 15, -1}}) {
        const SYNZone* z = SYNFindZone(t, f.program, f.key);
        // The found zone is turned into its index by its distance from the start of the table; -1
        // stands for the null that means no zone.
        EXPECT_EQ(z ? int(z - t.zones.data()) : -1, f.zone) << f.program << " " << f.key;
    }
}

TEST(AudioBank, EveryFieldFromTheFileIsChecked)
{
    std::vector<uint8_t> wt, pcm;
    buildBank(twoPrograms(), wt, pcm);
    const uint32_t pcmBytes = uint32_t(pcm.size());
    // Byte positions of the first two zone records: the header comes first, then three program
    // records, then the zones. The edits add field offsets to these, so they hold only for a bank
    // with three programs.
    const size_t zones = SYN_WT_HEADER_BYTES + 3 * SYN_WT_PROGRAM_BYTES, z1 = zones + SYN_WT_ZONE_BYTES;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> edit;
        // The size of the sample data as the caller claims it. One row lowers this and leaves the
        // file untouched.
        uint32_t uploaded;
        const char* why;
    };
    // Values are picked to get past the neighbouring checks. Offset 0xFFFFFFF8 is a multiple of 8,
    // so only the range check can refuse it, even though adding a length would overflow 32 bits.
    // Loop start 7 * 16 + 4 = 116 is a sample nibble just after the end at 115, while 33 is 2 * 16
    // + 1, a header nibble.
    const Case cases[] = {
        {"short", [](auto& b) { b.resize(31); }, pcmBytes, "shorter than its header"},
        {"magic", [](auto& b) { b[0] = 'X'; }, pcmBytes, "not a wavetable"},
        {"no programs", [](auto& b) { put16(b, 8, 0); }, pcmBytes, "program count 0"},
        {"129 programs", [](auto& b) { put16(b, 8, 129); }, pcmBytes, "program count 129"},
        {"too many zones", [](auto& b) { put16(b, 10, 5000); }, pcmBytes, "zone count 5000"},
        {"one zone more than the file", [](auto& b) { put16(b, 10, 4); }, pcmBytes, "the file has"},
        {"a byte more", [](auto& b) { b.push_back(0); }, pcmBytes, "the file has"},
        {"pcm larger than uploaded", [](auto&) {}, pcmBytes - 32, "were uploaded"},
        {"program past the zones", [](auto& b) { put16(b, SYN_WT_HEADER_BYTES + 8, 3); }, pcmBytes,
         "program 2's zones lie past"},
        {"program zone count", [](auto& b) { put16(b, SYN_WT_HEADER_BYTES + 2, 4); }, pcmBytes,
         "program 0's zones lie past"},
        {"keys reversed", [=](auto& b) { b[zones] = 70; }, pcmBytes, "zone 0: keys"},
        {"key 128", [=](auto& b) { b[z1 + 1] = 128; }, pcmBytes, "zone 1: keys"},
        {"root 200", [=](auto& b) { b[z1 + 2] = 200; }, pcmBytes, "zone 1: keys"},
        {"offset not on a frame", [=](auto& b) { put32(b, z1 + 4, 68); }, pcmBytes, "zone 1: its data does not"},
        {"offset past the pcm", [=](auto& b) { put32(b, z1 + 4, 0xFFFFFFF8u); }, pcmBytes,
         "zone 1: its samples run past"},
        {"end past the pcm", [=](auto& b) { put32(b, zones + 8, 0x7FFFFFF2u); }, pcmBytes,
         "zone 0: its samples run past"},
        {"end on a header nibble", [=](auto& b) { put32(b, zones + 8, 16); }, pcmBytes, "zone 0: its end"},
        {"loop after the end", [=](auto& b) { put32(b, zones + 12, 7 * 16 + 4); }, pcmBytes, "its loop start"},
        {"loop on a header nibble", [=](auto& b) { put32(b, zones + 12, 33); }, pcmBytes, "its loop start"},
        {"rate 0", [=](auto& b) { put32(b, zones + 16, 0); }, pcmBytes, "sample rate 0"},
        {"release", [=](auto& b) { put16(b, zones + 20, 10001); }, pcmBytes, "release 10001"},
        {"predictor 8", [=](auto& b) { put16(b, zones + 58, 0x80); }, pcmBytes, "a predictor above 7"},
        {"loop predictor 9", [=](auto& b) { put16(b, zones + 64, 0x93); }, pcmBytes, "a predictor above 7"},
    };
    for (const Case& c : cases) {
        // Every row edits a fresh copy, so each file has one fault and the rows do not depend on
        // their order.
        std::vector<uint8_t> bytes = wt;
        c.edit(bytes);
        SYNWavetable t;
        std::string why;
        EXPECT_FALSE(SYNParseWavetable(bytes.data(), uint32_t(bytes.size()), c.uploaded, t, why)) << c.name;
        // A refusal alone is not enough: the reason shows that the intended check made it, and not
        // another one that happened to fail too.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

TEST(AudioBank, DescriptionGivesProgramsAndZones)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "audio_bank_desc";
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(writeWav((dir / "a.wav").string(), 16000, 1, std::vector<int16_t>(300, 500), error)) << error;
    ASSERT_TRUE(writeWav((dir / "st.wav").string(), 16000, 2, std::vector<int16_t>(300, 500), error)) << error;
    // Writes the text to the description file and reads it back. The stream is a temporary, so the
    // file is flushed and closed before the reader opens it. A failure is returned as 0 programs
    // together with the reason.
    auto describe = [&](const std::string& text) {
        std::ofstream(dir / "bank.txt") << text;
        Bank bank;
        std::string why;
        const bool ok = readBankText((dir / "bank.txt").string(), bank, why);
        return std::pair{ok ? bank.programs.size() : 0, why};
    };
    // The programs may come in any order, here 1 before 0, and a comment line is skipped. The WAV
    // is named without a folder and is found beside the description.
    const auto [programs, why] = describe("# two programs\nprogram 1\nzone 0 127 60 a.wav loop 10 release 50\n"
                                          "program 0\nzone 0 63 60 a.wav\nzone 64 127 70 a.wav\n");
    EXPECT_EQ(programs, 2u) << why;
    struct Case {
        const char* text;
        const char* why;
    };
    for (const Case& c : {
             // Line numbers count from 1. The loop at 300 is the first position outside the file's
             // 300 samples, numbered 0 to 299. A `loop` without a number and a release of 20000
             // end in the same message, because both fail as options of the zone line.
             Case{"zone 0 127 60 a.wav\n", "line 1: a zone before any program"},
             Case{"program 128\n", "line 1: \"program N\""},
             Case{"program 0\nzone 5 4 60 a.wav\n", "line 2: \"zone LO HI ROOT FILE\""},
             Case{"program 0\nzone 0 127 60 missing.wav\n", "line 2: cannot read"},
             Case{"program 0\nzone 0 127 60 st.wav\n", "st.wav is not a mono WAV"},
             Case{"program 0\nzone 0 127 60 a.wav loop 300\n", "the loop starts past"},
             Case{"program 0\nzone 0 127 60 a.wav release 20000\n", "only \"loop START\""},
             Case{"program 0\nzone 0 127 60 a.wav loop\n", "only \"loop START\""},
             Case{"sample x\n", "unknown statement 'sample'"},
             Case{"# nothing\n", "no program"},
         }) {
        const auto [n, text] = describe(c.text);
        EXPECT_EQ(n, 0u) << c.text;
        EXPECT_NE(text.find(c.why), std::string::npos) << c.text << ": " << text;
    }
    // Removed last, since each call of the lambda rewrites the description in this folder and the
    // zones read their WAV files from it.
    std::filesystem::remove_all(dir);
}

} // namespace
