// The sequencer: its states (pause keeps the position, stop rewinds, run
// loops), the ticks a frame advances at the file's tempo times the master
// tempo factor, and the files it refuses, by name.
#include "audioSong.h"

#include <atomic>
#include <thread>

namespace {

using midiwrite::Track;

// A note on channel 0 at tick t, held for 96 ticks, then the song's end at 4 × 96.
Track noteAt(uint32_t t)
{
    Track tr;
    tr.at(t, {0x90, 60, 100}).at(96, {0x80, 60, 0}).end(4 * 96 - t - 96);
    return tr;
}

using AudioSeq = AudioStage;

TEST_F(AudioSeq, PauseKeepsTheTickAndStopRewinds)
{
    Track t;
    t.at(0, {0x90, 60, 100}).end(96 * 40);
    SEQSEQUENCE* s = add({t});
    frames(5);
    EXPECT_EQ(SEQHostGetTick(s), 0u) << "a stopped song does not move";
    SEQSetState(s, SEQ_STATE_RUNLOOPED);
    frames(100);
    // 96 ticks a quarter at 120 beats a minute: 0.96 a 5 ms frame.
    EXPECT_EQ(SEQHostGetTick(s), 96u);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(s)), 1u);
    SEQSetState(s, SEQ_STATE_PAUSE);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(s)), 0u) << "pause lets the notes go";
    frames(50);
    EXPECT_EQ(SEQHostGetTick(s), 96u);
    SEQSetState(s, SEQ_STATE_RUNLOOPED);
    frames(50);
    EXPECT_EQ(SEQHostGetTick(s), 144u);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(s)), 0u) << "a paused note is not played again";
    SEQSetState(s, SEQ_STATE_STOP);
    EXPECT_EQ(SEQHostGetTick(s), 0u);
    frames(10);
    EXPECT_EQ(SEQHostGetTick(s), 0u);
    SEQSetState(s, SEQ_STATE_RUNLOOPED);
    frames(1);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(s)), 1u) << "the run after a stop starts from the beginning";
}

TEST_F(AudioSeq, MasterTempoScalesTheFramesToANote)
{
    struct Case {
        float factor;
        u32 frames;
    };
    // Tick 960 at 0.96 a frame: reached after 1,000 frames, played in the next;
    // at 1.5 after 667 (2/3 of them); at 0.5 after 2,000.
    for (const Case& c : {Case{1.0f, 1001}, Case{1.5f, 668}, Case{0.5f, 2001}}) {
        Track t;
        t.at(960, {0x90, 60, 100}).end(96);
        SEQSEQUENCE* s = add({t});
        setMasterTempo(c.factor);
        SEQSetState(s, SEQ_STATE_RUNLOOPED);
        EXPECT_EQ(framesUntilANote(s, 3000), c.frames) << c.factor;
        SEQSetState(s, SEQ_STATE_STOP);
    }
    Track t;
    t.at(1, {0x90, 60, 100}).end(96);
    SEQSEQUENCE* s = add({t});
    setMasterTempo(0.0f);
    SEQSetState(s, SEQ_STATE_RUNLOOPED);
    EXPECT_EQ(framesUntilANote(s, 100), 0u) << "a factor of 0 holds the song";
}

TEST_F(AudioSeq, TempoEventsChangeTheTicksAFrame)
{
    // Format 1: the tempo doubles (250,000 us a quarter) at tick 96; the
    // note at tick 288 comes after 100 frames to tick 96, then 192 ticks at
    // 1.92 a frame: 100 more.
    Track conductor, notes;
    conductor.tempo(0, 500000).tempo(96, 250000).end(400);
    notes.at(288, {0x90, 60, 100}).end(200);
    SEQSEQUENCE* s = add({conductor, notes});
    SEQSetState(s, SEQ_STATE_RUNLOOPED);
    EXPECT_EQ(framesUntilANote(s, 1000), 201u);
}

TEST_F(AudioSeq, RunningSongLoopsFromItsStart)
{
    SEQSEQUENCE* s = add({noteAt(0)}, 96, 0);
    SEQSetState(s, SEQ_STATE_RUNLOOPED);
    EXPECT_EQ(framesUntilANote(s, 10), 1u);
    frames(150);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(s)), 0u) << "released at tick 96";
    // The end at tick 384: 400 frames; the next frame plays tick 0 again.
    EXPECT_EQ(framesUntilANote(s, 1000), 400u - 151u + 1u);
    EXPECT_LT(SEQHostGetTick(s), 2u);
}

TEST_F(AudioSeq, VolumeReachesTheVoicesFader)
{
    SEQSEQUENCE* s = add({noteAt(0)});
    SEQSetVolume(s, -900);
    SEQSetState(s, SEQ_STATE_RUNLOOPED);
    frames(1);
    AXVPB* v = SYNHostNoteVoice(SEQHostSynth(s), 0, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(MIXGetFader(v), -900);
    SEQSetVolume(s, -2);
    EXPECT_EQ(MIXGetFader(v), -2);
    EXPECT_EQ(SEQGetVolume(s), -2);
}

// The game's thread changes states, volume and tempo while another thread
// runs the frames, as a window's audio thread does: every change holds the
// frame off, so the frames never see a sequence half changed (the sanitizer
// build checks the memory) and the song's notes follow its last state.
TEST_F(AudioSeq, StateChangesHoldTheFrameOff)
{
    Track a, b;
    for (int i = 0; i < 16; ++i) {
        a.at(i ? 12 : 0, {0x90, u8(48 + i), 100}).at(12, {0x80, u8(48 + i), 0});
        b.at(6, {0x91, u8(60 + i), 90}).at(18, {0x81, u8(60 + i), 0});
    }
    a.end();
    b.end();
    SEQSEQUENCE* s = add({a, b});
    SEQSEQUENCE* t = add({b});
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done)
            AXHostRunFrame();
    });
    for (int i = 0; i < 3000; ++i) {
        SEQSetState(i % 7 == 0 ? t : s, u32(i % 3 == 0 ? SEQ_STATE_STOP : i % 3 == 1 ? SEQ_STATE_RUNLOOPED : SEQ_STATE_PAUSE));
        SEQSetVolume(s, -(i % 50));
        setMasterTempo(0.5f + float(i % 5));
        if (i % 500 == 0)
            std::this_thread::yield();
    }
    SEQSetState(s, SEQ_STATE_PAUSE);
    SEQSetState(t, SEQ_STATE_STOP);
    done = true;
    audio.join();
    frames(2);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(s)), 0u);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(t)), 0u);
    EXPECT_EQ(SEQHostGetTick(t), 0u);
}

using AudioSeqDeathTest = AudioStage;

TEST_F(AudioSeqDeathTest, BrokenSongsAreFatalNamingTheFile)
{
    Track t;
    t.at(0, {0x90, 60, 100}).end();
    const std::vector<u8> good = midiwrite::file(0, 96, {t});
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"chunk", std::vector<u8>(good.begin(), good.end() - 1), "'music\\\\song.mid': a chunk runs past the end"},
        {"number", midiwrite::file(0, 96, {Track{{0x00, 0x90, 60, 100, 0x85}}}),
         "'music\\\\song.mid': a variable-length number runs past the end of track 0"},
        {"running status", midiwrite::file(0, 96, {Track{{0x00, 0x90, 60, 100, 0x00, 61}}}),
         "'music\\\\song.mid': a channel message runs past the end of track 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                SYNHostSetSource(c.bytes.data(), u32(c.bytes.size()), "music\\song.mid");
                SEQSEQUENCE s;
                SEQAddSequence(&s, const_cast<u8*>(c.bytes.data()), wt.data(), bankAddress, AMGetZeroBuffer(), 16,
                               15, 1);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.name;
    }
    EXPECT_EXIT(
        {
            SEQSEQUENCE s;
            SEQAddSequence(&s, const_cast<u8*>(good.data()), wt.data(), bankAddress, AMGetZeroBuffer(), 16, 15, 1);
        },
        ::testing::ExitedWithCode(1), "was not named with its size");
}

TEST_F(AudioSeqDeathTest, BanksThatDoNotFitAreFatalNamingTheFile)
{
    Track t;
    t.end();
    const std::vector<u8> song = midiwrite::file(0, 96, {t});
    struct Case {
        const char* name;
        u32 at;
        u32 value;
        u32 bankDelta;
        const char* message;
    };
    const u32 zone0 = SYN_WT_HEADER_BYTES + 2 * SYN_WT_PROGRAM_BYTES;
    const Case cases[] = {
        {"zone past the pcm", zone0 + 4, 1u << 20, 0, "'music/gcbanks/test.wt': zone 0: its samples run past"},
        {"more pcm than uploaded", 4, 1u << 20, 0, "'music/gcbanks/test.wt': its samples need 1048576 bytes"},
        {"bank address past the upload", 0, 0, 1u << 22, "'music/gcbanks/test.wt': its samples need"},
        {"zone count", 10, 3, 0, "'music/gcbanks/test.wt': its counts make"},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = wt;
        if (c.at)
            for (int i = 0; i < (c.at == 10 ? 2 : 4); ++i)
                bytes[c.at + i] = u8(c.value >> (8 * i));
        EXPECT_EXIT(
            {
                SYNHostSetSource(bytes.data(), u32(bytes.size()), "music/gcbanks/test.wt");
                SYNHostSetSource(song.data(), u32(song.size()), "music\\song.mid");
                SEQSEQUENCE s;
                SEQAddSequence(&s, const_cast<u8*>(song.data()), bytes.data(), bankAddress + c.bankDelta,
                               AMGetZeroBuffer(), 16, 15, 1);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.name;
    }
}

} // namespace
