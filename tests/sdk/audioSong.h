// The sequencer and synthesizer tests' stage: the voices, mixer and
// auxiliary-RAM manager started, a bank built with the tools' writer and
// uploaded, songs added from MIDI bytes; frames run one by one as the game's
// audio-frame callback runs them.
#pragma once

#include "ax/am.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "bank/bankBuild.h"
#include "bank/midiWrite.h"
#include "seq/seq.h"
#include "vm/vm.h"

#include <gtest/gtest.h>

#include <memory>

// Program 0: a looped zone (root 60) that stops at once when released;
// program 1: a one-shot of 1,400 samples at 16 kHz (root 60: 2,800 output
// samples, 17.5 frames) with a 50 ms release (10 frames).
inline Bank audioTestBank()
{
    Bank b;
    b.programs.resize(2);
    BankZone loop;
    loop.rate = 32000;
    loop.looped = true;
    loop.loopStart = 28;
    for (int i = 0; i < 280; ++i)
        loop.pcm.push_back(int16_t(i % 28 < 14 ? 6000 : -6000));
    BankZone shot;
    shot.rate = 16000;
    shot.releaseMs = 50;
    for (int i = 0; i < 1400; ++i)
        shot.pcm.push_back(int16_t((i * 211) % 8000 - 4000));
    b.programs[0].zones = {loop};
    b.programs[1].zones = {shot};
    return b;
}

inline void audioTestFrameCallback()
{
    SEQRunAudioFrame();
    SYNRunAudioFrame();
    MIXUpdateSettings();
}

class AudioStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        static u32 table[2];
        ARInit(table, 2);
        // The block the game allocates first: auxiliary RAM from its base.
        aram = ARGetBaseAddress();
        AXInit();
        MIXInit();
        SYNInit();
        SEQInit();
        AMInit(aram, 0x800000);
        AXRegisterCallback(audioTestFrameCallback);
        buildBank(audioTestBank(), wt, pcm);
        bankAddress = AMPushData(pcm.data(), u32(pcm.size()));
        ASSERT_NE(bankAddress, 0u);
        SYNHostSetSource(wt.data(), u32(wt.size()), "music/gcbanks/test.wt");
    }
    void TearDown() override
    {
        for (auto& s : songs)
            SEQRemoveSequence(s.get());
        SEQQuit();
        SYNQuit();
        MIXQuit();
        AXQuit();
        setMasterTempo(1.0f);
    }

    // A song from its tracks, added stopped.
    SEQSEQUENCE* add(std::vector<midiwrite::Track> tracks, u16 division = 96, u16 format = 1)
    {
        midi.push_back(std::make_unique<std::vector<u8>>(midiwrite::file(format, division, tracks)));
        SYNHostSetSource(midi.back()->data(), u32(midi.back()->size()), "music\\song.mid");
        songs.push_back(std::make_unique<SEQSEQUENCE>());
        SEQAddSequence(songs.back().get(), midi.back()->data(), wt.data(), bankAddress, AMGetZeroBuffer(), 16, 15,
                       1);
        return songs.back().get();
    }

    void frames(u32 n)
    {
        for (u32 i = 0; i < n; ++i)
            AXHostRunFrame();
    }

    // Frames run until the song's synth sounds a note (at most limit).
    u32 framesUntilANote(SEQSEQUENCE* s, u32 limit)
    {
        for (u32 i = 1; i <= limit; ++i) {
            AXHostRunFrame();
            if (SYNHostActiveNotes(SEQHostSynth(s)) > 0)
                return i;
        }
        return 0;
    }

    u32 aram = 0, bankAddress = 0;
    std::vector<u8> wt, pcm;
    std::vector<std::unique_ptr<std::vector<u8>>> midi;
    std::vector<std::unique_ptr<SEQSEQUENCE>> songs;
};
