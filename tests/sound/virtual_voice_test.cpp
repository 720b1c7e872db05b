// Virtual voices over the console's voice library: a start programs the
// voice from the sample, silent until its first parameters; five voices of
// one sample at most, none once the library has no voice left; setAll sends
// only what changed (volume by more than 0.001, pan and pitch at all) in the
// mixer's levels; a paused voice holds by ratio 0 and keeps a pitch change
// for its resume; the frame's dirty marks.
#include "startedSound.h"

#include "sound/Sample.h"
#include "sound/sound.h"

#include "ax/am.h"
#include "ax/mix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The resampling ratio is 16.16 fixed point in two halves: 0x10000 is 1.0, one input sample per
// output sample.
uint32_t ratioOf(const AXVPB* v)
{
    return uint32_t(v->pb.src.ratioHi) << 16 | v->pb.src.ratioLo;
}

uint32_t join(uint16_t hi, uint16_t lo)
{
    return uint32_t(hi) << 16 | lo;
}

// Keeps sounds and their voices alive for a whole test and restores the global volume and mono
// setting afterwards. The old values are saved by the member initialisers, before SetUp changes
// them.
class VirtualVoice : public testing::Test {
protected:
    StartedSound sound{"voices"};
    float oldVolume = mVol;
    bool oldMono = forceMonoOutput;

    void SetUp() override
    {
        sound.writeTone("tone.dsp");
        sound.writeTone("loop.dsp", 700, 16000, true);
        forceMonoOutput = false;
        mVol = 1.0f;
    }
    void TearDown() override
    {
        // Voices point at their sounds, so they go first. Left to the destructor, the order would
        // be the reverse, since owners is declared after voices.
        voices.clear();
        owners.clear();
        mVol = oldVolume;
        forceMonoOutput = oldMono;
    }
    // A voice of a new sound of that sample, kept until the test ends.
    eVirtualSound& voiceOf(const char* name)
    {
        // createSmpl returns the cached sample for a repeated name, so repeated calls give several
        // voices of one sample. The returned reference survives later calls because the vector
        // holds pointers, not the voices themselves.
        owners.push_back(std::make_unique<eSound>(createSmpl(name, false, false), nullptr));
        voices.push_back(std::make_unique<eVirtualSound>(owners.back().get()));
        return *voices.back();
    }
    std::vector<std::unique_ptr<eVirtualSound>> voices;
    std::vector<std::unique_ptr<eSound>> owners;
};

} // namespace

TEST_F(VirtualVoice, AStartProgramsTheVoiceFromTheSampleSilent)
{
    for (const bool looped : {false, true}) {
        eVirtualSound& v = voiceOf(looped ? "loop.wav" : "tone.wav");
        const eSample* s = v.getSample();
        EXPECT_FALSE(v.isActive());
        v.play();
        ASSERT_TRUE(v.isActive());
        const AXVPB* hw = v.getVoice();
        EXPECT_EQ(hw->priority, 31u);
        // The voice library addresses ADPCM data in nibbles, hence twice the byte address. Each
        // 8-byte ADPCM frame opens with a one-byte header, so the first sample lies two nibbles
        // further on.
        const uint32_t at = 2 * s->sampleAddress;
        EXPECT_EQ(hw->pb.addr.loopFlag, looped ? 1 : 0);
        EXPECT_EQ(join(hw->pb.addr.currentAddressHi, hw->pb.addr.currentAddressLo), at + 2);
        EXPECT_EQ(join(hw->pb.addr.endAddressHi, hw->pb.addr.endAddressLo), at + s->getEndAddress());
        // A one-shot gets the block of zeros as its loop address, so whatever is read after its
        // end is silence.
        EXPECT_EQ(join(hw->pb.addr.loopAddressHi, hw->pb.addr.loopAddressLo),
                  looped ? at + 2 : 2 * AMGetZeroBuffer() + 2);
        // 40 bytes are sixteen 16-bit coefficients, the gain, the predictor and scale, and the two
        // history samples.
        EXPECT_EQ(std::memcmp(&hw->pb.adpcm, s->getAdpcmDescriptor(), 40), 0);
        // The loop returns to the first sample, so the decoder state at the loop point equals the
        // one at the start.
        EXPECT_EQ(hw->pb.adpcmLoop.loop_pred_scale, hw->pb.adpcm.pred_scale);
        EXPECT_EQ(hw->pb.adpcmLoop.loop_yn1, hw->pb.adpcm.yn1);
        EXPECT_EQ(hw->pb.adpcmLoop.loop_yn2, hw->pb.adpcm.yn2);
        EXPECT_EQ(ratioOf(hw), 0x8000u) << "16 kHz over 32 kHz";
        EXPECT_EQ(hw->pb.srcSelect, 1);
        // The voice's own envelope is already at full volume; the silence comes from the mixer
        // input of -960 below.
        EXPECT_EQ(hw->pb.ve.currentVolume, 0x8000);
        EXPECT_EQ(hw->pb.state, 1);
        EXPECT_EQ(MIXGetInput(v.getVoice()), -960);
        EXPECT_EQ(MIXGetPan(v.getVoice()), 64);
        EXPECT_EQ(MIXGetFader(v.getVoice()), 0);
        EXPECT_EQ(eVirtualSound::playedSounds[eVirtualSound::playedSounds.count - 1], &v);
    }
    // 700 samples at half the output rate end within ten frames; the loop plays on.
    for (int i = 0; i < 12; ++i)
        AXHostRunFrame();
    // A frame is 160 output samples and takes 80 from the sample at ratio 0.5, so the 700 run out
    // in the ninth frame and twelve leave some room.
    EXPECT_FALSE(voices[0]->isPlaying()) << "the one-shot reached its end";
    EXPECT_TRUE(voices[1]->isPlaying());
}

TEST_F(VirtualVoice, TheSixthStartOfOneSampleAndAStartWithoutVoiceAreSilent)
{
    for (int i = 0; i < 6; ++i)
        voiceOf("tone.wav").play();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(voices[size_t(i)]->isActive()) << i;
    EXPECT_FALSE(voices[5]->isActive()) << "five voices per sample";
    EXPECT_FALSE(voices[5]->isPlaying());
    EXPECT_EQ(eVirtualSound::playedSounds.count, 5);
    // Slots are the lowest free ones; a stopped voice gives its slot back.
    voices[1]->stop();
    eVirtualSound& other = voiceOf("loop.wav");
    other.play();
    // The slot freed by a voice of tone.wav goes to one of loop.wav, so slots are shared between
    // samples.
    EXPECT_EQ(other.getSlot(), 1);
    // Removal does not keep the order, so an index into playedSounds is neither a voice's slot nor
    // its place in the order of starts.
    EXPECT_EQ(eVirtualSound::playedSounds[1], voices[4].get()) << "the last entry moved into the gap";

    // 64 hardware voices, all of the highest priority: the next start gets none.
    std::vector<std::string> names;
    // Five voices are playing, so 59 more are needed. s0 to s10 give 55 and s11 the last four,
    // which leaves s12 without a voice.
    for (int n = 0; n < 13; ++n) {
        names.push_back("s" + std::to_string(n) + ".wav");
        sound.writeTone("s" + std::to_string(n) + ".dsp");
    }
    for (const std::string& n : names)
        for (int i = 0; i < 5 && eVirtualSound::playedSounds.count < 64; ++i)
            voiceOf(n.c_str()).play();
    ASSERT_EQ(eVirtualSound::playedSounds.count, 64);
    // This sample has no voice playing, so the limit of five cannot be the reason for the refusal.
    eVirtualSound& late = voiceOf(names.back().c_str());
    late.play();
    EXPECT_FALSE(late.isActive());
    EXPECT_EQ(late.getVoice(), nullptr);
    voices.clear();
    EXPECT_EQ(eVirtualSound::playedSounds.count, 0) << "a voice going away frees its hardware voice";
}

// The level falls by 115 for each tenfold drop in volume: -26 at 1.0, -141 at 0.1, -256 at 0.01.
// At 0.0001 that would give about -486, so the -920 there is a floor, which zero and negative
// volumes share.
TEST_F(VirtualVoice, TheLevelFormula)
{
    struct Case {
        float volume;
        int level;
    };
    for (const Case c : {Case{1.0f, -26}, Case{0.5f, -61}, Case{0.1f, -141}, Case{0.01f, -256}, Case{0.0001f, -920},
                         Case{0.0f, -920}, Case{-1.0f, -920}})
        EXPECT_EQ(eVirtualSound::level(c.volume), c.level) << c.volume;
}

TEST_F(VirtualVoice, SetAllSendsOnlyWhatChanged)
{
    eVirtualSound& v = voiceOf("tone.wav");
    v.setAll(1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(v.isActive()) << "an inactive voice sends nothing";
    v.play();
    AXVPB* hw = v.getVoice();
    // The same values were passed before the start. They must not have been recorded as sent then,
    // or this call would leave the voice silent.
    v.setAll(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(MIXGetInput(hw), -26);
    EXPECT_EQ(MIXGetFader(hw), -40);
    EXPECT_EQ(MIXGetPan(hw), 64);
    EXPECT_EQ(ratioOf(hw), 0x8000u);
    // Marked, so a second identical call would show by overwriting them.
    MIXSetInput(hw, 5);
    MIXSetFader(hw, 6);
    MIXSetPan(hw, 7);
    AXSetVoiceSrcRatio(hw, 0.25f);
    v.setAll(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(MIXGetInput(hw), 5);
    EXPECT_EQ(MIXGetFader(hw), 6);
    EXPECT_EQ(MIXGetPan(hw), 7);
    EXPECT_EQ(ratioOf(hw), 0x4000u);

    v.setAll(0.5f, 0.0f, 1.0f);
    EXPECT_EQ(MIXGetInput(hw), -61);
    MIXSetInput(hw, 5);
    v.setAll(0.5005f, 0.0f, 1.0f);
    EXPECT_EQ(MIXGetInput(hw), 5) << "a move of 0.0005 sends nothing";
    // 0.502 is 0.002 away from the 0.5 sent last, which is more than the 0.001 threshold.
    v.setAll(0.502f, 0.0f, 1.0f);
    EXPECT_EQ(MIXGetInput(hw), eVirtualSound::level(0.502f));
    // The master volume scales what is sent.
    mVol = 0.5f;
    v.setAll(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(MIXGetInput(hw), -61);

    // The sample's own ratio of 0.5 times pitch 1.5 is 0.75, or 0xC000.
    v.setAll(1.0f, 0.0f, 1.5f);
    EXPECT_EQ(ratioOf(hw), 0xC000u);
    v.setAll(1.0f, 0.5f, 1.5f);
    EXPECT_EQ(MIXGetPan(hw), 96);
}

TEST_F(VirtualVoice, PanRunsFromZeroTo128AndMonoCentres)
{
    // Pan maps to 64 + 64 * pan, so 0.5 gives 96. Full right gives 128, one more than the mixer
    // holds.
    EXPECT_EQ(eVirtualSound::panValue(-1.0f), 0);
    EXPECT_EQ(eVirtualSound::panValue(0.0f), 64);
    EXPECT_EQ(eVirtualSound::panValue(1.0f), 128);
    EXPECT_EQ(eVirtualSound::panValue(-0.5f), 32);
    eVirtualSound& v = voiceOf("tone.wav");
    v.play();
    v.setAll(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(MIXGetPan(v.getVoice()), 127) << "the mixer clamps 128";
    v.setAll(1.0f, -1.0f, 1.0f);
    EXPECT_EQ(MIXGetPan(v.getVoice()), 0);
    forceMonoOutput = true;
    // The pan changes together with the mono switch, because setAll sends a pan only when it
    // differs from the last one.
    v.setAll(1.0f, 0.75f, 1.0f);
    EXPECT_EQ(MIXGetPan(v.getVoice()), 64);
}

TEST_F(VirtualVoice, APausedVoiceHoldsAndKeepsItsPitchForTheResume)
{
    eVirtualSound& v = voiceOf("tone.wav");
    // Pausing works before the start too. The resume clears it again, so that play begins with a
    // voice that is not held.
    v.pause();
    EXPECT_TRUE(v.isPaused());
    EXPECT_FALSE(v.isPlaying()) << "inactive";
    v.resume();
    v.play();
    AXVPB* hw = v.getVoice();
    v.setAll(1.0f, 0.0f, 1.0f);
    v.pause();
    EXPECT_EQ(ratioOf(hw), 0u);
    EXPECT_TRUE(v.isPlaying()) << "a held voice plays on";
    v.setAll(0.5f, 0.5f, 2.0f);
    EXPECT_EQ(ratioOf(hw), 0u) << "the pitch waits";
    EXPECT_EQ(MIXGetInput(hw), -61) << "the levels do not";
    EXPECT_EQ(MIXGetPan(hw), 96);
    v.resume();
    EXPECT_EQ(ratioOf(hw), 0x8000u) << "the pitch sent last";
    // Same arguments as during the pause: the pitch of 2.0 must not have been recorded as sent
    // while held, or it would never reach the voice. 0.5 * 2.0 gives ratio 1.0, 0x10000.
    v.setAll(0.5f, 0.5f, 2.0f);
    EXPECT_EQ(ratioOf(hw), 0x10000u) << "the waiting pitch goes out with the first update";

    eVirtualSound& w = voiceOf("loop.wav");
    w.play();
    w.setAll(1.0f, 0.0f, 1.5f);
    pauseAll();
    EXPECT_EQ(ratioOf(hw), 0u);
    EXPECT_EQ(ratioOf(w.getVoice()), 0u);
    resumeAll();
    // Each voice gets back its own last pitch: 2.0 for the first and 1.5 for the second, both
    // times the sample's 0.5.
    EXPECT_EQ(ratioOf(hw), 0x10000u);
    EXPECT_EQ(ratioOf(w.getVoice()), 0xC000u);
}

TEST_F(VirtualVoice, TheFrameMarksActiveVoicesDirtyAndAnUpdateClearsThem)
{
    eVirtualSound& idle = voiceOf("tone.wav");
    eVirtualSound& on = voiceOf("loop.wav");
    on.play();
    setDirtFlagForSounds();
    EXPECT_TRUE(on.isDirty());
    EXPECT_FALSE(idle.isDirty()) << "only active voices";
    on.setAll(1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(on.isDirty());
    setDirtFlagForSounds();
    on.setAll(1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(on.isDirty()) << "cleared even when nothing is sent";
    // voiceOf adds a sound and its voice together, so both vectors share their indices.
    EXPECT_EQ(on.getOwner(), owners[1].get());
}

TEST_F(VirtualVoice, ASampleWithoutDataPlaysTheBlockOfSilence)
{
    // Made directly, because with sound on createSmpl would look for a file. The references keep
    // the samples alive, and the sounds are declared before the voices so that the voices are
    // destroyed first.
    eRef<eSample> once(new eSample("once.wav"));
    eRef<eSample> held(new eSample("held.wav"));
    held->setLoop(0, 100);
    eSound a(once, nullptr), b(held, nullptr);
    eVirtualSound oneShot(&a), looped(&b);
    oneShot.play();
    looped.play();
    ASSERT_TRUE(oneShot.isActive());
    ASSERT_TRUE(looped.isActive());
    // The same nibble address as for real data: twice the byte address, plus the two nibbles of
    // the frame header.
    const uint32_t silence = 2 * AMGetZeroBuffer() + 2;
    EXPECT_EQ(join(looped.getVoice()->pb.addr.currentAddressHi, looped.getVoice()->pb.addr.currentAddressLo), silence);
    EXPECT_EQ(join(looped.getVoice()->pb.addr.loopAddressHi, looped.getVoice()->pb.addr.loopAddressLo), silence);
    for (int i = 0; i < 4; ++i)
        AXHostRunFrame();
    EXPECT_FALSE(oneShot.isPlaying()) << "ended";
    EXPECT_TRUE(looped.isPlaying()) << "loops on, silent";
}
