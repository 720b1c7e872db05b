// AI module of the console stand-in: the audio output. The mixer's frames go
// to the host: to a WAV file (--wav), to SDL2's audio device in a window, or
// nowhere. A streamed track (the movie player's sound) is resampled to 32 kHz
// and added to the output of each frame.
#pragma once
#include "types.h"

#define AI_SAMPLERATE_32KHZ 0
#define AI_SAMPLERATE_48KHZ 1

// Starts the audio output (stack is not used).
void AIInit(u8* stack);
BOOL AICheckInit(void);
u32 AIGetDSPSampleRate(void);

// ---- Host side ----
// Starts the output: the WAV file of --wav from the first frame, and in a
// window on the real clock SDL2's audio device, whose callback then runs the
// frames (without a device one "WARNING: " line, and the frames run on the
// main thread). The
// start-up code calls it; tests may call it again after AIHostStop.
void AIHostStart(void);
// Stops the device's thread and closes the WAV file with its header filled in.
void AIHostStop(void);
// True while a device's thread runs the frames.
BOOL AIHostThreaded(void);
// The movie's sound: samples (16-bit, channels interleaved, 1 or 2 channels)
// at rate Hz join the output from the next frame; a stop drops what is left.
void AIHostStreamStart(void);
void AIHostStreamPush(const s16* samples, u32 count, u32 channels, u32 rate);
void AIHostStreamStop(void);
// Fills out with frames stereo pairs as the device's callback does: runs
// frames as they are needed and hands out their output in order.
void AIHostPull(s16* out, u32 frames);
