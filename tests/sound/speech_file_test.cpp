// Sample files of spoken lines: the header follows the envelope at the next
// multiple of 32 bytes, the envelope reads back unsigned, and counts that the
// file cannot hold stop the load with the file's name instead of reading past
// its end. createSmpl reads a file only for a new uploaded speech sample.
#include "startedSound.h"
#include "core/discFolder.h"
#include "core/fileio.h"
#include "speech/speechFile.h"
#include "sound/Sample.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using testing::ExitedWithCode;

namespace {

// The fixed name is the one the fatal cases look for in the error message. The loader gets a bare
// pointer, so the vector must outlive its last use of the data.
void parse(eGCAdpcm& loader, const std::vector<uint8_t>& bytes)
{
    loader.parse("sound/line.dsp", bytes.data(), uint32_t(bytes.size()));
}

// Writes v lowest byte first over four existing bytes: 100000 is 0x000186A0 and becomes A0 86 01
// 00. The vector must already reach at + 3, since the index is not checked.
void setLE32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + b] = uint8_t(v >> (8 * b));
}

} // namespace

TEST(SpeechFile, TheHeaderStartsAtTheNextMultipleOf32)
{
    const struct {
        // A 4-byte count and 2 bytes per entry come before the header. 14 entries end exactly at 4
        // + 28 = 32, 15 end at 34 and push the header to 64, and 200 end at 404 and push it to
        // 416.
        uint32_t entries, header;
    } cases[] = {{0, 32}, {14, 32}, {15, 64}, {200, 416}};
    for (const auto& c : cases) {
        eGCAdpcm loader;
        parse(loader, speechfile::build(std::vector<uint16_t>(c.entries, 700)));
        EXPECT_EQ(loader.getHeaderOffset(), c.header) << c.entries << " entries";
        EXPECT_EQ(loader.getEnvelopeCount(), c.entries);
        EXPECT_EQ(loader.getFreq(), speechfile::kSampleRate);
        EXPECT_EQ(loader.getLoopStart(), loader.getLoopEnd()) << "a one-shot";
        EXPECT_EQ(loader.getLength() % 32, 0u);
    }
}

TEST(SpeechFile, TheEnvelopeIsCopiedAndReadUnsigned)
{
    // An uploaded sample needs the sound block; the loader reads the bytes
    // until the sample is made.
    StartedSound sound("speech_envelope");
    // Read as a signed 16-bit number, 0xFFFF would come back as -1.
    const std::vector<uint16_t> env = {0, 511, 512, 10000, 0xFFFF};
    const std::vector<uint8_t> bytes = speechfile::build(env);
    eGCAdpcm loader;
    parse(loader, bytes);
    eSample sample(loader, true, false);
    ASSERT_EQ(sample.speechEnvelopeCount, env.size());
    for (unsigned i = 0; i < env.size(); ++i)
        EXPECT_EQ(sample.envelopeAt(i), env[i]) << i;

    // The two passes make a plain sample (false, false) and a speech sample that is not uploaded
    // (true, true), so each lacks one of the two conditions for keeping an envelope.
    for (const bool speech : {false, true}) {
        eGCAdpcm again;
        parse(again, bytes);
        eSample other(again, speech, speech);
        EXPECT_EQ(other.speechEnvelope, nullptr) << "only an uploaded speech sample keeps its envelope";
        EXPECT_EQ(other.speechEnvelopeCount, 0u);
    }
}

TEST(SpeechFile, CountsTheFileCannotHoldAreFatal)
{
    // 20 entries end at 4 + 40 = 44, so the header starts at 64 and its 96 bytes run to 160. The
    // two cuts below rest on this: 64 + 50 ends inside the header, 64 + 96 + 8 leaves eight bytes
    // of data.
    const std::vector<uint8_t> good = speechfile::build(std::vector<uint16_t>(20, 3000));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"three bytes", {1, 0, 0}, "has no envelope count"});
    std::vector<uint8_t> huge = good;
    // In 32 bits, 4 + 2 * 0xFFFFFFFF wraps round to 2, which would pass a plain comparison with
    // the file's size.
    setLE32(huge, 0, 0xFFFFFFFFu);
    cases.push_back({"a count that would wrap", huge, "4294967295 envelope entries"});
    std::vector<uint8_t> longer = good;
    setLE32(longer, 0, 100000);
    cases.push_back({"more entries than bytes", longer, "100000 envelope entries"});
    cases.push_back({"the header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 64 + 50),
                     "envelope entries and the sample header"});
    cases.push_back({"the data cut short", std::vector<uint8_t>(good.begin(), good.begin() + 64 + 96 + 8),
                     "ADPCM nibbles need more"});
    // Each load runs in a child process, so its exit ends neither the loop nor the test program.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                eGCAdpcm loader;
                parse(loader, c.bytes);
            },
            ExitedWithCode(1), std::string("sound/line.dsp.*") + c.message)
            << c.what;
}

// Samples are cached by name beyond a single test, so the cache is emptied on both sides; a
// leftover sample would be returned without its file being read.
class SpeechSamples : public testing::Test {
protected:
    DiscFolder disc{"speech_samples"};
    void SetUp() override { eSoundDevice::removeSmpls(); }
    void TearDown() override { eSoundDevice::removeSmpls(); }
    void writeLine(const char* path, uint32_t entries)
    {
        const auto bytes = speechfile::build(speechfile::syntheticEnvelope(entries, 12000));
        disc.write(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
};

TEST_F(SpeechSamples, OnlyANewUploadedSpeechSampleReadsItsFile)
{
    // The file is written in lower case with .dsp, though the sample is asked for as Talker.wav;
    // the sample's own name keeps its capitals and only turns the slash.
    writeLine("sound/voices_en/talker.dsp", 90);
    eSample* line = createSmpl("voices_en/Talker.wav", true, false);
    EXPECT_STREQ(*line->getName(), "voices_en\\Talker.wav");
    EXPECT_EQ(line->speechEnvelopeCount, 90u);
    EXPECT_EQ(createSmpl("VOICES_EN\\talker.wav", false, false), line) << "the cached sample, unchanged";

    // No file for these: the cache answers them by name alone.
    EXPECT_EQ(createSmpl("voices_en/absent.wav", true, true)->speechEnvelope, nullptr);
    // Made without speech first, so the second request finds it in the cache and its speech flag
    // changes nothing.
    eSample* first = createSmpl("voices_en/plain.wav", false, false);
    EXPECT_EQ(createSmpl("voices_en/plain.wav", true, false), first)
        << "a sample first made without speech keeps no envelope";
    EXPECT_EQ(first->speechEnvelope, nullptr);
}

TEST_F(SpeechSamples, ASampleNameMayNotLeaveTheDiscFolder)
{
    eGCAdpcm loader;
    // No such file is written, so the message tells a path refused for its form from one that was
    // merely not found.
    EXPECT_EXIT(loader.load("../../secret.dsp"), ExitedWithCode(1), "may not lead out of the disc folder");
}

TEST(SpeechFileTool, TheSyntheticVoiceSpeaksAndEndsSilent)
{
    const std::vector<uint16_t> env = speechfile::syntheticEnvelope(200, 12000);
    unsigned loud = 0, silentTail = 0;
    for (unsigned i = 0; i < env.size(); ++i) {
        loud += env[i] >= 10000;
        // Entries 180 to 199 are the last 20 of 200, and all of them must be exactly 0.
        if (i >= 180)
            silentTail += env[i] == 0;
    }
    EXPECT_GT(loud, 0u);
    EXPECT_EQ(silentTail, 20u) << "the mouth is shut before the line ends";
    EXPECT_TRUE(speechfile::syntheticEnvelope(0, 12000).empty());
}
