// SEQ module of the console stand-in: the MIDI sequencer. Each sequence plays
// a standard MIDI file (seq/midiFile.h) on a synth of its own (syn/syn.h),
// advancing once per audio frame by the ticks the frame's 5 ms make at the
// file's tempo, times the master tempo factor (this system's one addition to
// the sequencer, which the music player sets).
//
// States: 0 stop (notes released; the next run starts from the beginning),
// 2 run and loop (at the end of the song it starts again), 3 pause (notes
// released; the position is kept). State and volume changes are made with
// the audio frame held off, so a frame never sees half of one.
#pragma once
#include "syn/syn.h"

#include <string>
#include <vector>

#define SEQ_STATE_STOP 0
#define SEQ_STATE_RUNLOOPED 2
#define SEQ_STATE_PAUSE 3

struct SEQHostSequence;
struct SEQSEQUENCE {
    SEQHostSequence* host;
};

void SEQInit(void);
// Forgets every sequence (their synths are the synthesizer's to stop).
void SEQQuit(void);
// Once per audio frame: every running sequence plays the events its new
// position has reached.
void SEQRunAudioFrame(void);

// midiStream: a MIDI file in main memory, named with its size through
// SYNHostSetSource, as the wavetable is; the rest goes to the sequence's
// synth (SYNInitSynth). A file this sequencer cannot play, or one whose
// chunks, numbers or running status reach past its end, is fatal, naming
// the file. The sequence starts stopped, at 0 dB.
void SEQAddSequence(SEQSEQUENCE* sequence, u8* midiStream, u8* wavetable, u32 aramBase, u32 zeroBase,
                    u32 priorityVoiceAlloc, u32 priorityNoteOn, u32 priorityNoteRelease);
void SEQRemoveSequence(SEQSEQUENCE* sequence);
void SEQSetState(SEQSEQUENCE* sequence, u32 state);
u32 SEQGetState(SEQSEQUENCE* sequence);
// Level in tenths of a decibel (0 at most, -960 silent).
void SEQSetVolume(SEQSEQUENCE* sequence, s32 dB);
s32 SEQGetVolume(SEQSEQUENCE* sequence);
// Factor on the ticks every sequence advances per audio frame (1 at start;
// 0 or below holds them).
void setMasterTempo(f32 factor);

// ---- Host side ----
// The sequence's position in whole ticks.
u64 SEQHostGetTick(SEQSEQUENCE* sequence);
// The sequence's synth.
SYNSYNTH* SEQHostSynth(SEQSEQUENCE* sequence);
// Appends a line to *log for every call into the sequencer from now on (null
// stops): "SEQAddSequence #N FILE PRIORITIES", "SEQSetState #N STATE",
// "SEQSetVolume #N LEVEL", "SEQRemoveSequence #N", "setMasterTempo FACTOR".
// Sequences are numbered from 1 in the order they are added while traced
// ("#0" for one added before).
void SEQHostTraceCalls(std::vector<std::string>* log);
