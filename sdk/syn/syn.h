// SYN module of the console stand-in: the MIDI synthesizer. Each synth plays
// the notes given to it on the AX voices (ax/ax.h), from a bank whose
// wavetable (syn/synWavetable.h) lies in main memory and whose ADPCM data
// lies in auxiliary RAM. A note takes a voice at the allocation priority,
// holds it at the note-on priority and, once released, at the release
// priority; effects asking at a higher priority take the music's voices.
//
// What a note does: the channel's program picks the zone (key range) that
// plays it, resampled from the zone's root key; velocity, channel volume
// (controller 7) and pan (controller 10) set its mixer input and pan; a
// looped zone loops until the note is released; a release fades the note out
// over the zone's release time (none: it stops at once); a one-shot that
// reaches its end frees its voice. Controller 123 releases the channel's
// notes. Other messages are ignored.
#pragma once
#include "ax/ax.h"
#include "syn/synWavetable.h"

#define SYN_CHANNELS 16
// Notes one synth holds at once: every voice there is.
#define SYN_MAX_NOTES AX_MAX_VOICES

struct SYNHostSynth;
struct SYNSYNTH {
    SYNHostSynth* host;
};

void SYNInit(void);
// Stops every synth's notes and forgets the synths.
void SYNQuit(void);
// Once per audio frame, after the sequencer: releases fade, ended one-shots
// give back their voices, volume changes reach the mixer.
void SYNRunAudioFrame(void);

// wavetable: a ".wt" in main memory (its size and file name given before
// through SYNHostSetSource); aramBase: the auxiliary-RAM byte address of its
// ".pcm"; zeroBase: that of a block of silence. A wavetable that does not fit
// its file or the uploaded ".pcm" is fatal, naming the file.
void SYNInitSynth(SYNSYNTH* synth, u8* wavetable, u32 aramBase, u32 zeroBase, u32 priorityVoiceAlloc,
                  u32 priorityNoteOn, u32 priorityNoteRelease);
// Stops the synth's notes at once and gives back their voices.
void SYNQuitSynth(SYNSYNTH* synth);
// One channel message: status, then its one or two data bytes.
void SYNMidiInput(SYNSYNTH* synth, const u8* input);
// The synth's master level in tenths of a decibel (the voices' fader).
void SYNSetMasterVolume(SYNSYNTH* synth, s32 dB);
s32 SYNGetMasterVolume(SYNSYNTH* synth);
// Releases every note of every channel.
void SYNAllNotesOff(SYNSYNTH* synth);

// ---- Host side ----
// The console reads its files into memory and hands the synthesizer and the
// sequencer bare addresses; here the loader names what it read: size bytes
// of the file name lie at data. A later call for the same address replaces
// the earlier one; SYNQuit forgets them all.
void SYNHostSetSource(const void* data, u32 size, const char* name);
// The size and name given for data; false when none was.
bool SYNHostSourceOf(const void* data, u32* size, std::string* name);
// Notes that hold a voice now.
u32 SYNHostActiveNotes(const SYNSYNTH* synth);
// The voice of the synth's i-th sounding note (in the order they started),
// or null; with its channel and key.
AXVPB* SYNHostNoteVoice(const SYNSYNTH* synth, u32 i, u8* channel, u8* key);
