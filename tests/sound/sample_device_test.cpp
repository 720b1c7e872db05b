// The sample cache over a started device: every new sample reads its file
// and is uploaded, whatever its name's slashes and letter case; the header
// lies after the envelope rounded to 32 bytes; the loop flag and loop end
// decide looping; a footstep brings its surface variants; a cache hit is
// answered unchanged. The device's start and restart, and what is fatal.
#include "startedSound.h"

#include "core/CallLog.h"
#include "sound/Sample.h"
#include "sound/sound.h"

#include "ax/am.h"
#include "ax/mix.h"
#include "os/os.h"
#include "vm/vm.h"

#include <gtest/gtest.h>

#include <cstring>

using testing::ExitedWithCode;

namespace {

// A sample file of 700 tone samples with that envelope and header changes.
std::vector<uint8_t> fileWith(uint32_t envelopeCount, void (*change)(dspadpcm::Header&) = nullptr)
{
    // The order matters: a change edits the header first, then the frames are padded with zeros to
    // the upload size of its nibble count, so changing the nibbles also changes the padding.
    // Envelope entry i is 1000 * i + 7, so entry 0 is 7 rather than zero and a lost or shifted
    // entry shows. Past i = 65 the value no longer fits 16 bits.
    std::vector<uint8_t> frames = dspadpcm::encode(StartedSound::tone(700));
    dspadpcm::Header h = dspadpcm::encodedHeader(700, 22050, frames);
    if (change)
        change(h);
    frames.resize(dspadpcm::uploadBytes(h.nibbles), 0);
    std::vector<uint16_t> envelope;
    for (uint32_t i = 0; i < envelopeCount; ++i)
        envelope.push_back(uint16_t(1000 * i + 7));
    return dspadpcm::sampleFile(envelope, h, frames);
}

} // namespace

TEST(SampleCacheStarted, NamesFindOneSampleAndItsFile)
{
    StartedSound sound("smpl_names");
    sound.writeTone("pim/landing.dsp");
    sound.writeTone("objects/motorowka/engine.dsp", 700, 16000, true);
    sound.writeTone("beepdsp");
    struct Case {
        const char* asked;
        const char* key;
        bool looped;
    };
    // Row order matters: the first spelling asked for becomes the key, so the second row finds the
    // first row's sample and still reads "Landing". Slashes are turned one for one, so a double
    // slash stays double in the key, while the file is found under single ones.
    const Case cases[] = {
        {"pim/Landing.wav", "pim\\Landing.wav", false},
        {"PIM\\LANDING.WAV", "pim\\Landing.wav", false},
        {"objects//motorowka//engine.wav", "objects\\\\motorowka\\\\engine.wav", true},
        {"OBJECTS//MOTOROWKA//ENGINE.WAV", "objects\\\\motorowka\\\\engine.wav", true},
        // Without a '.' the extension is appended: the file is "beepdsp".
        {"beep", "beep", false},
    };
    for (const Case& c : cases) {
        eSample* s = createSmpl(c.asked, false, false);
        EXPECT_STREQ(*s->getName(), c.key) << c.asked;
        EXPECT_NE(s->sampleAddress, 0u) << c.asked << ": uploaded";
        EXPECT_EQ(s->isLooped(), c.looped) << c.asked;
        EXPECT_EQ(s->getSampleRate(), 16000u) << c.asked;
    }
    // Five requests leave three entries, because rows two and four are hits on rows one and three.
    EXPECT_EQ(eSoundDevice::samples.count, 3) << "one sample per key ignoring case";
    EXPECT_EQ(eSoundDevice::samples[0]->getRefCount(), 1);

    // The data lies in auxiliary RAM as the file holds it.
    const std::vector<uint8_t> file = dspadpcm::soundFile(StartedSound::tone(700), 16000, false);
    // Entry 0 is the first row's sample, made from the same tone as the file built above. Without
    // an envelope the header starts at byte 32 and takes 96 bytes, so the data begins at 32 + 96 =
    // 128 and what lies before it is not part of the upload.
    const eSample* first = eSoundDevice::samples[0];
    ASSERT_EQ(first->getLength(), file.size() - 128);
    const uint8_t* ram = ARHostPointer(first->sampleAddress, first->getLength());
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(std::memcmp(ram, file.data() + 128, first->getLength()), 0);
}

TEST(SampleCacheStarted, TheHeaderFollowsTheEnvelopeRoundedTo32Bytes)
{
    StartedSound sound("smpl_header");
    struct Case {
        uint32_t entries, header;
    };
    // The counts sit on both sides of a 32-byte step. They fit a 4-byte count followed by 2-byte
    // entries: 4 + 14 * 2 = 32 still ends at 32, while 4 + 15 * 2 = 34 rounds up to 64.
    for (const Case c : {Case{0, 32}, Case{14, 32}, Case{15, 64}}) {
        const std::vector<uint8_t> file = fileWith(c.entries, [](dspadpcm::Header& h) {
            h.gain = 0x1234;
            h.initial = {0x0045, -5, 7};
        });
        sound.disc.write("sound/env.dsp", StartedSound::bytes(file));
        eGCAdpcm loader;
        loader.parse("env", file.data(), uint32_t(file.size()));
        EXPECT_EQ(loader.getHeaderOffset(), c.header) << c.entries;

        // The three rounds reuse one name, so without emptying the cache the second round would be
        // answered with the first round's sample and its envelope.
        eSoundDevice::removeSmpls();
        eSample* s = createSmpl("env.wav", true, false);
        ASSERT_EQ(s->speechEnvelopeCount, c.entries);
        for (uint32_t i = 0; i < c.entries; ++i)
            ASSERT_EQ(s->envelopeAt(i), 1000 * i + 7) << "little-endian entry " << i;
        // The decoder state: header bytes 28 to 67 as host-order words.
        const uint16_t* state = s->getAdpcmDescriptor();
        // The first 16 words are eight coefficient pairs, so word 5 is the second half of pair 2.
        // Gain, initial scale and the two history samples follow as words 16 to 19, which makes 20
        // words or 40 bytes, the length of header bytes 28 to 67.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(int16_t(state[i]), dspadpcm::kCoefs[i / 2][i % 2]) << i;
        EXPECT_EQ(state[16], 0x1234);
        EXPECT_EQ(state[17], 0x0045);
        EXPECT_EQ(int16_t(state[18]), -5);
        EXPECT_EQ(int16_t(state[19]), 7);
        EXPECT_EQ(s->getSampleRate(), 22050u);
    }
}

TEST(SampleCacheStarted, TheLoopFlagAndLoopEndDecideLooping)
{
    StartedSound sound("smpl_loop");
    // A frame of 16 nibbles holds 14 samples, so 700 samples are 50 frames or 800 nibbles, and the
    // last nibble is 799.
    const uint32_t end = dspadpcm::nibbleCount(700) - 1;
    struct Case {
        const char* name;
        void (*change)(dspadpcm::Header&);
        bool looped;
        uint32_t loopStart, loopEnd;
    };
    const Case cases[] = {
        {"oneshot", [](dspadpcm::Header&) {}, false, end, end},
        // A looped sample restarts at its beginning whatever the header says.
        {"looped",
         [](dspadpcm::Header& h) {
             h.looped = 1;
             // A start other than zero is needed here: with 0 in the header the test could not
             // tell a forced restart at the beginning from a start that was read.
             h.loopStart = 300;
         },
         true, 0, end},
        {"endzero",
         [](dspadpcm::Header& h) {
             // The flag alone is not enough: with a loop end of 0 the sample counts as a one-shot.
             h.looped = 1;
             h.loopEnd = 0;
         },
         false, 0, 0},
    };
    for (const Case& c : cases) {
        sound.disc.write(std::string("sound/") + c.name + ".dsp", StartedSound::bytes(fileWith(0, c.change)));
        const eSample* s = createSmpl(eString(c.name) + ".wav", false, false);
        EXPECT_EQ(s->isLooped(), c.looped) << c.name;
        EXPECT_EQ(s->getLoopStart(), c.loopStart) << c.name;
        EXPECT_EQ(s->getLoopEnd(), c.loopEnd) << c.name;
        EXPECT_EQ(s->getEndAddress(), c.loopEnd) << c.name;
    }
}

TEST(SampleCacheStarted, AFootstepBringsItsSurfaceVariantsInMaterialOrder)
{
    StartedSound sound("smpl_variants");
    // The files are lower case while the request below has a capital S, so the variants must also
    // be found whatever their letter case.
    for (const char* f : {"stepsoft1", "stepwood1", "stepmetal1", "stepstone1", "stepsnow1", "stepsand1"})
        sound.writeTone(std::string("pim/") + f + ".dsp");
    eSample* base = createSmpl("pim/stepSoft1.wav", false, false);
    const char* const expected[] = {"pim\\stepSoft1.wav",  "pim\\stepWood1.wav", "pim\\stepMetal1.wav",
                                    "pim\\stepStone1.wav", "pim\\stepSnow1.wav", "pim\\stepSand1.wav"};
    ASSERT_EQ(eSoundDevice::samples.count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(*eSoundDevice::samples[i]->getName(), expected[i]);
        EXPECT_NE(eSoundDevice::samples[i]->sampleAddress, 0u) << expected[i];
    }
    EXPECT_EQ(eSoundDevice::samples[0], base);
    // Already resident: translating reads nothing more.
    EXPECT_EQ(eSoundDevice::transTbl.convertSample(base, 0x2000), eSoundDevice::samples[2]);
    // Material 0x2000 gave entry 2, the metal step. The unchanged count shows that it was found in
    // the cache and not created a second time.
    EXPECT_EQ(eSoundDevice::samples.count, 6);
}

TEST(SampleCacheStarted, ACacheHitIsAnsweredUnchangedWhateverTheFlags)
{
    StartedSound sound("smpl_hit");
    sound.disc.write("sound/voices/line.dsp", StartedSound::bytes(fileWith(20)));
    eSample* plain = createSmpl("voices/line.wav", false, false);
    EXPECT_EQ(plain->speechEnvelope, nullptr);
    EXPECT_EQ(createSmpl("voices/line.wav", true, false), plain);
    EXPECT_EQ(plain->speechEnvelope, nullptr) << "a later speech request keeps no envelope";
    EXPECT_EQ(plain->speechEnvelopeCount, 0u);

    // Registered without upload: the name and length only.
    sound.disc.write("sound/voices/other.dsp", StartedSound::bytes(fileWith(20)));
    // Taken before the registration, so that the comparison at the end shows that no auxiliary RAM
    // was used for it.
    const uint32_t used = AMHostUsed();
    eSample* registered = createSmpl("voices/other.wav", true, true);
    EXPECT_TRUE(registered->notUploaded);
    EXPECT_EQ(registered->sampleAddress, 0u);
    EXPECT_EQ(registered->speechEnvelope, nullptr);
    EXPECT_EQ(registered->getLength(), dspadpcm::uploadBytes(dspadpcm::nibbleCount(700)));
    EXPECT_FALSE(registered->isLooped());
    EXPECT_EQ(AMHostUsed(), used);
}

TEST(SampleCacheStarted, StartUpFollowsTheConsolesSoundSetting)
{
    for (const bool mono : {true, false}) {
        // The setting must be made before the device starts, because the start reads it. Stereo
        // comes second, so that is the mode left behind for later tests.
        OSSetSoundMode(mono ? OS_SOUND_MODE_MONO : OS_SOUND_MODE_STEREO);
        StartedSound sound("smpl_mode");
        EXPECT_FALSE(eSoundDevice::isNoSound);
        EXPECT_EQ(forceMonoOutput, mono);
        EXPECT_EQ(MIXGetSoundMode(), mono ? u32(MIX_SOUND_MODE_MONO) : u32(MIX_SOUND_MODE_STEREO));
        EXPECT_EQ(aramSize, 0x800000u);
        EXPECT_EQ(aramBase, ARGetBaseAddress()) << "the first block of auxiliary RAM";
        EXPECT_EQ(AMGetZeroBuffer(), aramBase);
    }
}

TEST(SampleCacheStarted, TheAudioFrameCountsAndPurgeCacheStartsAfresh)
{
    StartedSound sound("smpl_purge");
    sound.writeTone("a.dsp");
    const uint32_t before = callbackAudioFrameCounter;
    AXHostRunFrame();
    AXHostRunFrame();
    EXPECT_EQ(callbackAudioFrameCounter - before, 2u);

    eSample* a = createSmpl("a.wav", false, false);
    eSound owner(a, nullptr);
    {
        // The inner block ends the voice before removeSmpls, which in a debug build dies while a
        // voice still plays a sample of the cache.
        eVirtualSound voice(&owner);
        voice.play();
        ASSERT_TRUE(voice.isActive());
    }
    EXPECT_GT(AMHostUsed(), uint32_t(AM_ZERO_BUFFER_SIZE));
    eSoundDevice::removeSmpls();
    // Set between the start and the purge, so a mono output afterwards can only come from reading
    // the setting again. It is put back to stereo after the purge, which does not alter the mode
    // already chosen.
    OSSetSoundMode(OS_SOUND_MODE_MONO);
    clearRecordedCalls();
    eSoundDevice::purgeCache();
    OSSetSoundMode(OS_SOUND_MODE_STEREO);
    EXPECT_EQ(recordedCalls(), std::vector<std::string>{"eSoundDevice::purgeCache"});
    EXPECT_EQ(AMHostUsed(), uint32_t(AM_ZERO_BUFFER_SIZE)) << "the sound block is empty again";
    EXPECT_EQ(AMGetZeroBuffer(), aramBase) << "over the same block";
    EXPECT_TRUE(forceMonoOutput) << "the sound mode is chosen again";
    EXPECT_FALSE(eSoundDevice::isNoSound);
    for (u32 i = 0; i < AX_MAX_VOICES; ++i)
        EXPECT_EQ(AXHostVoice(i)->priority, u32(AX_PRIORITY_FREE)) << i;
    // One frame must add exactly one: no step would mean the callback was lost in the purge, two
    // that it was registered twice.
    const uint32_t counted = callbackAudioFrameCounter;
    AXHostRunFrame();
    EXPECT_EQ(callbackAudioFrameCounter, counted + 1) << "the callback is registered again";
}

TEST(SampleCacheStartedDeathTest, BadFilesAndAFullBlockAreFatal)
{
    StartedSound sound("smpl_fatal");
    std::vector<uint8_t> cut = fileWith(0);
    // The cut takes 200 bytes off the end of the tone data. The header stays whole and still
    // claims the full nibble count, which the remaining bytes cannot hold.
    cut.resize(cut.size() - 200);
    sound.disc.write("sound/cut.dsp", StartedSound::bytes(cut));
    EXPECT_EXIT(createSmpl("cut.wav", false, false), ExitedWithCode(1), "ADPCM nibbles need more than the file");
    sound.disc.write("sound/far.dsp", StartedSound::bytes(fileWith(0, [](dspadpcm::Header& h) { h.loopEnd = 5000; })));
    EXPECT_EXIT(createSmpl("far.wav", false, false), ExitedWithCode(1), "the end nibble 5000 lies past");
    sound.writeTone("big.dsp");
    // The braces run in a child process, so the shrunken block does not reach the tests that
    // follow. Beside the zero buffer it leaves 64 bytes, far fewer than the 400 that 800 nibbles
    // need.
    EXPECT_EXIT(
        {
            AMInit(aramBase, AM_ZERO_BUFFER_SIZE + 64);
            createSmpl("big.wav", false, false);
        },
        ExitedWithCode(1), "Cannot allocate aram for sample sound/big.dsp ");
}

#ifndef NDEBUG
TEST(SampleCacheStartedDeathTest, NoVoiceMayHoldASampleWhenTheCacheEmpties)
{
    StartedSound sound("smpl_held");
    sound.writeTone("held.dsp");
    eSound owner(createSmpl("held.wav", false, false), nullptr);
    eVirtualSound voice(&owner);
    voice.play();
    EXPECT_DEATH(eSoundDevice::removeSmpls(), "a voice still plays a sample of the cache");
    // The death happened in a child process; here the voice is still playing and has to be stopped
    // before the device goes away.
    voice.stop();
}
#endif
