// MIX module of the console stand-in: one mixer channel per voice. Levels are
// in tenths of a decibel: a channel's gain is 10^((input + fader) / 200), and
// a sum of -960 or below is silence. Pan runs 0 (left) to 127 (right), 64 the
// centre, clamped; the law is constant power,
//     left = cos(pan / 127 * pi / 2), right = sin(pan / 127 * pi / 2),
// scaled so that the centre gives both sides unity (x sqrt 2): a centred voice
// sounds at its own level on each side. In mono mode both sides get the sum
// of the two gains halved. Auxiliary sends, span and mode are kept but
// nothing is sent to the auxiliary buses. Settings take effect at the next
// MIXUpdateSettings (the frame callback calls it), the sound mode too.
#pragma once
#include "ax/ax.h"

#define MIX_SOUND_MODE_MONO 0
#define MIX_SOUND_MODE_STEREO 1
#define MIX_SOUND_MODE_SURROUND 2
#define MIX_SOUND_MODE_DPL2 3

// Levels at or below this are silent.
#define MIX_SILENCE -960

void MIXInit(void);
void MIXQuit(void);
void MIXSetSoundMode(u32 mode);
u32 MIXGetSoundMode(void);

void MIXInitChannel(AXVPB* voice, u32 mode, int input, int auxA, int auxB, int pan, int span, int fader);
void MIXReleaseChannel(AXVPB* voice);
void MIXSetInput(AXVPB* voice, int input);
void MIXAdjustInput(AXVPB* voice, int delta);
int MIXGetInput(AXVPB* voice);
void MIXSetAuxA(AXVPB* voice, int level);
void MIXSetAuxB(AXVPB* voice, int level);
void MIXSetPan(AXVPB* voice, int pan);
int MIXGetPan(AXVPB* voice);
void MIXSetSPan(AXVPB* voice, int span);
void MIXSetFader(AXVPB* voice, int fader);
void MIXAdjustFader(AXVPB* voice, int delta);
int MIXGetFader(AXVPB* voice);
// Makes the settings given since the last call the ones the voices play with.
void MIXUpdateSettings(void);

// ---- Host side ----
// Gain of a level in tenths of a decibel (0 at or below MIX_SILENCE).
f32 MIXHostGain(int level);
// The left and right gains of a pan value (clamped to 0..127), before mono.
void MIXHostPanGains(int pan, f32* left, f32* right);
// The gains a voice plays with now (after the last MIXUpdateSettings), both 0
// without a channel.
void MIXHostVoiceGains(const AXVPB* voice, f32* left, f32* right);
