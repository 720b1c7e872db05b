// THP module of the console stand-in: the simple movie player. It reads a
// movie (see thp/thpFile.h) from the disc, keeps a few frames read ahead in
// the buffer the caller hands it, decodes one frame a call and draws the
// current one through the graphics processor. Failures are return values.
//
// Reads are the disc's own asynchronous reads: the ones issued ahead complete
// at the disc's usual points (a retrace, a drive-status query); a decode that
// needs a frame still in flight waits for it.
#pragma once
#include <vector>

#include "gx/gx.h"
#include "thp/thpFile.h"
#include "types.h"

struct THPVideoInfo {
    u32 xSize, ySize;
    u32 videoType;
};

struct THPAudioInfo {
    u32 sndChannels;
    u32 sndFrequency;
    u32 sndNumSamples;   // samples per channel of the whole movie
    u32 sndNumTracks;
};

// Frames read ahead of the one being decoded.
#define THP_READ_BUFFERS 4

// THPSimpleDecode's results.
#define THP_DECODE_OK 0
#define THP_DECODE_FAILED 1
// A movie preloaded without looping has no frame left; the last one stays current.
#define THP_DECODE_END 2

// Starts the player (audioSystem is not used). FALSE when it already runs.
BOOL THPSimpleInit(s32 audioSystem);
// Stops it, closing a movie still open.
void THPSimpleQuit(void);
// Opens a movie of the disc and checks its header and frame table. FALSE for
// a file the disc lacks, a movie that does not check out, or one already open.
BOOL THPSimpleOpen(const char* fileName);
// Closes the movie, first stopping its reads. FALSE when none is open.
BOOL THPSimpleClose(void);
BOOL THPSimpleGetVideoInfo(THPVideoInfo* videoInfo);
BOOL THPSimpleGetAudioInfo(THPAudioInfo* audioInfo);
// Frames of the open movie, 0 without one.
u32 THPSimpleGetTotalFrame(void);
// Bytes of the buffer the open movie needs (32-byte aligned), 0 without one.
u32 THPSimpleCalcNeedMemory(void);
// Hands the player its buffer (32-byte aligned, at least the need above).
BOOL THPSimpleSetBuffer(u8* buffer);
// Reads the first frames into the buffer and waits for them. With loop the
// movie starts over after its last frame. FALSE on a failed read, or without
// an open movie and buffer.
BOOL THPSimplePreLoad(BOOL loop);
// Stops reading ahead; queued reads are dropped.
void THPSimpleLoadStop(void);
// Decodes the next frame into the picture drawn next, and hands that frame's
// samples of audioTrack to the audio output (movies without audio ignore the
// track). THP_DECODE_FAILED for a failed read, a corrupt frame or a track the
// movie lacks.
s32 THPSimpleDecode(s32 audioTrack);
// Draws the decoded picture into the embedded frame buffer as a polygonW x
// polygonH rectangle at (x, y) of rmode's frame, blended over what is there
// with the opacity alpha (0 to 1). Returns the movie's number of the frame
// drawn, or -1 when none has been decoded.
s32 THPSimpleDrawCurrentFrame(const GXRenderModeObj* rmode, u32 x, u32 y, u32 polygonW, u32 polygonH, f32 alpha);
void THPSimpleAudioStart(void);
void THPSimpleAudioStop(void);

// ---- Host side: what the player hands the audio output is also recorded, for tests ----
struct THPHostAudioFrame {
    u32 frame;      // the movie's frame number
    s32 track;
    u32 samples;    // per channel
};

struct THPHostAudioLog {
    u32 starts = 0, stops = 0;
    bool playing = false;
    u32 startRetrace = 0;                 // VIGetRetraceCount at the last start
    std::vector<THPHostAudioFrame> frames; // one entry a decoded frame with audio
    std::vector<s16> samples;             // every sample handed out, channels interleaved
};

const THPHostAudioLog& THPHostAudio(void);
void THPHostResetAudio(void);
// Why the last failed call failed ("" when none has).
const char* THPHostLastError(void);
