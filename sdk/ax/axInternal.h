// What the audio modules of the stand-in share among themselves.
#pragma once
#include "ax/ax.h"
#include "os/os.h"

// One call's change to the voices, the mixer or the stream is never seen half
// done by a frame.
struct AXExclusive {
    BOOL old = OSDisableInterrupts();
    ~AXExclusive() { OSRestoreInterrupts(old); }
};

// Renders the next AX_FRAME_SAMPLES samples of a running voice (envelope
// applied) into out, advancing its blocks; a voice that ends or reads outside
// auxiliary RAM stops and renders silence from there.
void axRenderVoice(AXVPB* voice, f32* out);

// The voice's mixer channel was released or the voice handed out anew.
void mixHostResetChannel(u32 index);

// The output mode the mixer applied last (MIX_SOUND_MODE_*).
u32 mixHostAppliedMode(void);

// Adds the streamed track's next AX_FRAME_SAMPLES stereo samples to left and right.
void aiHostMixStream(f32* left, f32* right);
// Hands a finished frame's output to the WAV file.
void aiHostFrameDone(const s16* stereo);

// The registered frame callback.
AXUserCallback axHostCallback(void);
// The output of the frame run last: AX_FRAME_SAMPLES stereo pairs.
const s16* axHostLastFrame(void);
// Starts counting the frames the clock owes from now.
void axHostStartClock(void);
