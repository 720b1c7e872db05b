// AX module of the console stand-in: the 64 voices of the audio processor.
// Each voice plays DSP ADPCM data from auxiliary RAM through a resampler into
// the mixer (mix/mix.h); the audio frame (160 samples at 32 kHz, 5 ms) first
// runs the registered callback, then mixes every running voice.
//
// Addresses in the voice blocks are nibble addresses in auxiliary RAM (byte
// address x 2), given as high and low 16-bit halves. All values are in host
// order. A voice plays from its current address to its end address
// (inclusive); then it goes on at its loop address with the loop block's
// decoder state when looped, and stops (run state 0) when not. A voice that
// reaches an address outside auxiliary RAM stops there.
#pragma once
#include "types.h"

#define AX_MAX_VOICES 64

// Priorities 1 (lowest) to 31 (highest); a voice asked for at priority p takes
// a free voice, else the lowest-priority voice below p.
#define AX_PRIORITY_STACKS 32
#define AX_PRIORITY_NODROP 31
#define AX_PRIORITY_LOWEST 1
#define AX_PRIORITY_FREE 0

// Audio frame: 160 stereo samples at 32 kHz.
#define AX_SAMPLE_RATE 32000
#define AX_FRAME_SAMPLES 160

// Run state.
#define AX_PB_STATE_STOP 0
#define AX_PB_STATE_RUN 1

// Voice type.
#define AX_PB_TYPE_NORMAL 0
#define AX_PB_TYPE_STREAM 1

// Sample format of the address block. Only ADPCM plays; a voice of another
// format stops at its first frame.
#define AX_PB_FORMAT_ADPCM 0x0000
#define AX_PB_FORMAT_PCM16 0x000A
#define AX_PB_FORMAT_PCM8 0x0019

// Loop flag of the address block.
#define AX_PB_LOOP_OFF 0
#define AX_PB_LOOP_ON 1

// Resampler types. 0 takes the newest sample at each output step; 1 (and the
// wider filters 2 and 3, which behave as 1 here) interpolates the four
// history samples with a cubic through them.
#define AX_SRC_TYPE_NONE 0
#define AX_SRC_TYPE_4TAP_8K 1
#define AX_SRC_TYPE_4TAP_12K 2
#define AX_SRC_TYPE_4TAP_16K 3

// Compressor and mixing mode (accepted, kept).
#define AX_COMPRESSOR_OFF 0
#define AX_COMPRESSOR_ON 1
#define AX_MODE_STEREO 0
#define AX_MODE_SURROUND 1
#define AX_MODE_DPL2 2

// Envelope volume 0x8000 is unity.
#define AX_VE_UNITY 0x8000

struct AXPBADDR {
    u16 loopFlag;
    u16 format;
    u16 loopAddressHi, loopAddressLo;
    u16 endAddressHi, endAddressLo;
    u16 currentAddressHi, currentAddressLo;
};

// The 40-byte decoder state: eight coefficient pairs, gain, the predictor and
// scale of the frame being decoded, and the two newest decoded samples.
struct AXPBADPCM {
    u16 a[8][2];
    u16 gain;
    u16 pred_scale;
    u16 yn1;
    u16 yn2;
};
static_assert(sizeof(AXPBADPCM) == 40, "the ADPCM block is 40 bytes");

// Loaded into the decoder whenever the voice loops.
struct AXPBADPCMLOOP {
    u16 loop_pred_scale;
    u16 loop_yn1;
    u16 loop_yn2;
};

// Resampler: 16.16 step per output sample, the fraction of the position, and
// the four newest input samples (oldest first).
struct AXPBSRC {
    u16 ratioHi, ratioLo;
    u16 currentAddressFrac;
    u16 last_samples[4];
};

struct AXPBVE {
    u16 currentVolume;
    s16 currentDelta;
};

struct AXPB {
    u16 state;     // AX_PB_STATE_*: the frame sets it to 0 when a one-shot ends
    u16 type;      // AX_PB_TYPE_*
    u16 srcSelect; // AX_SRC_TYPE_*
    AXPBVE ve;
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBSRC src;
    AXPBADPCMLOOP adpcmLoop;
};

struct AXVPB;
// Called with the voice when a higher priority takes it away.
typedef void (*AXVoiceCallback)(void* vpb);
typedef void (*AXUserCallback)(void);
// Auxiliary effect callbacks: accepted and kept; the stand-in sends nothing to them.
typedef void (*AXAuxCallback)(void* data, void* context);

struct AXVPB {
    u32 index;               // 0 to 63
    u32 priority;            // AX_PRIORITY_FREE while free
    AXVoiceCallback callback;
    uintptr_t userContext;
    AXPB pb;
};

void AXInit(void);
void AXQuit(void);
// The function the audio frame calls first; returns the one it replaces.
AXUserCallback AXRegisterCallback(AXUserCallback callback);
void AXRegisterAuxACallback(AXAuxCallback callback, void* context);
void AXRegisterAuxBCallback(AXAuxCallback callback, void* context);
void AXSetCompressor(u32 compressor);
void AXSetMode(u32 mode);
u32 AXGetMode(void);

// A free voice, else the voice of the lowest priority below priority (its
// callback is called, then it is handed out anew), else null. The voice starts
// stopped, with unity envelope and no mixer channel.
AXVPB* AXAcquireVoice(u32 priority, AXVoiceCallback callback, uintptr_t userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoicePriority(AXVPB* voice, u32 priority);

void AXSetVoiceType(AXVPB* voice, u16 type);
void AXSetVoiceState(AXVPB* voice, u16 state);
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src);
void AXSetVoiceSrcType(AXVPB* voice, u32 type);
// ratio: input samples per output sample, kept as 16.16 (truncated); 0 holds
// the position. The frame steps at most 16 input samples per output sample.
void AXSetVoiceSrcRatio(AXVPB* voice, f32 ratio);
void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve);
// Single fields of the address block (nibble addresses).
void AXSetVoiceLoop(AXVPB* voice, u16 loop);
void AXSetVoiceLoopAddr(AXVPB* voice, u32 address);
void AXSetVoiceEndAddr(AXVPB* voice, u32 address);
void AXSetVoiceCurrentAddr(AXVPB* voice, u32 address);

// ---- Host side ----
// Runs one audio frame on this thread now (callback, voices, mixer output).
void AXHostRunFrame(void);
// Audio frames run since start; atomic, so any thread may read it.
u32 AXHostFrameCount(void);
// For a wait on the frame counter: makes sure one more frame runs before it
// returns (on this thread when headless, else by the output's thread or, if
// that does not come within a moment, here). Always advances the counter.
void AXHostPoll(void);
// Runs the frames the virtual clock has crossed since the audio clock started
// (headless; the video retrace calls it). A frame run by AXHostPoll counts
// among them.
void AXHostRunDueFrames(void);
// Where each frame's mixed output goes: 160 stereo pairs, left first.
typedef void (*AXHostOutputFn)(const s16* stereo, u32 frames, void* context);
void AXHostSetOutput(AXHostOutputFn output, void* context);
// The voice of that index (0 to 63), for tests and logs.
AXVPB* AXHostVoice(u32 index);
