// The synthesizer on the voices: a note takes a voice programmed from its
// program's zone (loop, rate from the root key, levels from velocity and
// channel volume, pan), a release fades it out at the release priority, a
// one-shot gives its voice back at its end, and effects at priority 31 take
// the music's voices, released notes first.
#include "audioSong.h"

#include <algorithm>
#include <cmath>

namespace {

class AudioSynth : public AudioStage {
protected:
    void SetUp() override
    {
        AudioStage::SetUp();
        SYNInitSynth(&synth, wt.data(), bankAddress, AMGetZeroBuffer(), 16, 15, 1);
    }
    void TearDown() override
    {
        SYNQuitSynth(&synth);
        AudioStage::TearDown();
    }
    void midi(u8 status, u8 d1, u8 d2 = 0)
    {
        const u8 m[3] = {status, d1, d2};
        SYNMidiInput(&synth, m);
    }
    AXVPB* voice(u32 i = 0) { return SYNHostNoteVoice(&synth, i, nullptr, nullptr); }
    static u32 join(u16 hi, u16 lo) { return u32(hi) << 16 | lo; }

    SYNSYNTH synth{};
};

TEST_F(AudioSynth, NoteTakesAVoiceProgrammedFromItsZone)
{
    midi(0x90, 72, 127);
    AXVPB* v = voice();
    ASSERT_NE(v, nullptr);
    const AXPB& pb = v->pb;
    EXPECT_EQ(pb.state, AX_PB_STATE_RUN);
    EXPECT_EQ(v->priority, 15u);
    EXPECT_EQ(pb.addr.loopFlag, AX_PB_LOOP_ON);
    // 280 samples from sample 28: nibble addresses from the bank's, twice its byte address.
    EXPECT_EQ(join(pb.addr.currentAddressHi, pb.addr.currentAddressLo), 2 * bankAddress + 2);
    EXPECT_EQ(join(pb.addr.loopAddressHi, pb.addr.loopAddressLo), 2 * bankAddress + 2 * 16 + 2);
    EXPECT_EQ(join(pb.addr.endAddressHi, pb.addr.endAddressLo), 2 * bankAddress + 19 * 16 + 2 + 13);
    EXPECT_EQ(pb.srcSelect, AX_SRC_TYPE_4TAP_8K);
    EXPECT_EQ(pb.ve.currentVolume, AX_VE_UNITY);
    // An octave above the root at the recorded 32 kHz: ratio 2.
    EXPECT_EQ(join(pb.src.ratioHi, pb.src.ratioLo), 0x20000u);
    // Velocity 127 is 0 dB; channel volume 100 is 400 log10(100/127).
    EXPECT_EQ(MIXGetInput(v), -41);
    EXPECT_EQ(MIXGetPan(v), 64);
    EXPECT_EQ(MIXGetFader(v), 0);

    // Program 1 on channel 1: the one-shot at 16 kHz, from the root key.
    midi(0xC1, 1);
    midi(0x91, 60, 64);
    AXVPB* w = voice(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pb.addr.loopFlag, AX_PB_LOOP_OFF);
    EXPECT_EQ(join(w->pb.addr.loopAddressHi, w->pb.addr.loopAddressLo), 2 * AMGetZeroBuffer() + 2);
    EXPECT_EQ(join(w->pb.addr.currentAddressHi, w->pb.addr.currentAddressLo), 2 * (bankAddress + 160) + 2);
    EXPECT_EQ(join(w->pb.src.ratioHi, w->pb.src.ratioLo), 0x8000u);
    EXPECT_EQ(MIXGetInput(w), int(400.0f * std::log10(64.0f / 127.0f)) - 41);

    // Channel volume and pan reach the channel's notes only.
    midi(0xB1, 7, 127);
    midi(0xB1, 10, 0);
    EXPECT_EQ(MIXGetInput(w), int(400.0f * std::log10(64.0f / 127.0f)));
    EXPECT_EQ(MIXGetPan(w), 0);
    EXPECT_EQ(MIXGetInput(v), -41);
    EXPECT_EQ(MIXGetPan(v), 64);

    // A program without the key's zone plays nothing.
    midi(0xC2, 9);
    midi(0x92, 60, 100);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 2u);
}

TEST_F(AudioSynth, ReleaseFadesAtTheReleasePriorityThenFreesTheVoice)
{
    midi(0xC0, 1);
    midi(0x90, 60, 100);
    AXVPB* v = voice();
    ASSERT_NE(v, nullptr);
    frames(1);
    midi(0x80, 60);
    EXPECT_EQ(v->priority, 1u);
    int last = MIXGetFader(v);
    for (int f = 1; f < 10; ++f) {
        frames(1);
        ASSERT_EQ(SYNHostActiveNotes(&synth), 1u) << f;
        EXPECT_LT(MIXGetFader(v), last) << f;
        last = MIXGetFader(v);
    }
    frames(1);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 0u);
    EXPECT_EQ(v->priority, u32(AX_PRIORITY_FREE));

    // The looped program has no release: its note off frees the voice at once.
    midi(0xC0, 0);
    midi(0x90, 60, 100);
    midi(0x90, 60, 0);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 0u);
}

TEST_F(AudioSynth, OneShotGivesItsVoiceBackAtItsEnd)
{
    midi(0xC0, 1);
    midi(0x90, 60, 100);
    AXVPB* v = voice();
    ASSERT_NE(v, nullptr);
    frames(17);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 1u);
    frames(2);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 0u);
    EXPECT_EQ(v->priority, u32(AX_PRIORITY_FREE));
}

int g_effectDrops = 0;
void effectDropped(void*)
{
    ++g_effectDrops;
}

TEST_F(AudioSynth, EffectsTakeTheMusicsVoicesReleasedFirst)
{
    midi(0x90, 60, 100);
    midi(0x90, 62, 100);
    midi(0xC1, 1);
    midi(0x91, 64, 100);
    midi(0x81, 64);
    ASSERT_EQ(SYNHostActiveNotes(&synth), 3u);
    g_effectDrops = 0;
    std::vector<AXVPB*> effects;
    for (int i = 0; i < AX_MAX_VOICES - 3; ++i)
        effects.push_back(AXAcquireVoice(31, effectDropped, 0));
    EXPECT_EQ(std::count(effects.begin(), effects.end(), nullptr), 0);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 3u);
    // The released note (priority 1) goes first, then the held ones (15).
    effects.push_back(AXAcquireVoice(31, effectDropped, 0));
    ASSERT_NE(effects.back(), nullptr);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 2u);
    u8 key = 0;
    SYNHostNoteVoice(&synth, 0, nullptr, &key);
    EXPECT_EQ(key, 60);
    effects.push_back(AXAcquireVoice(31, effectDropped, 0));
    effects.push_back(AXAcquireVoice(31, effectDropped, 0));
    EXPECT_EQ(SYNHostActiveNotes(&synth), 0u);
    // Every voice an effect's: neither effects nor music get one, and no
    // effect was dropped.
    EXPECT_EQ(AXAcquireVoice(31, effectDropped, 0), nullptr);
    midi(0x90, 67, 100);
    EXPECT_EQ(SYNHostActiveNotes(&synth), 0u);
    EXPECT_EQ(g_effectDrops, 0);
    frames(3);
    for (AXVPB* v : effects)
        AXFreeVoice(v);
}

} // namespace
