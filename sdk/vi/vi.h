// VI module of the console stand-in: video output. Headless, a retrace is
// immediate: it advances the virtual clock by one frame, completes queued disc
// reads, and writes the displayed buffer as PNG when frames are dumped. In a
// window (host/window.h) it also shows the picture, takes the live input and,
// with the real clock, waits for the television's retrace time.
#pragma once
#include "gx/gx.h"
#include <vector>
#include "types.h"

// Television formats (VIGetTvFormat).
#define VI_NTSC 0
#define VI_PAL 1
#define VI_MPAL 2
#define VI_DEBUG 3
#define VI_DEBUG_PAL 4
#define VI_EURGB60 5

// Fields (VIGetNextField).
#define VI_FIELD_ABOVE 1
#define VI_FIELD_BELOW 0

void VIInit(void);
void VIConfigure(const GXRenderModeObj* rm);
u32 VIGetTvFormat(void);
void VISetNextFrameBuffer(void* fb);
void VISetBlack(BOOL black);
void VIFlush(void);
void VIWaitForRetrace(void);
u32 VIGetNextField(void);
u32 VIGetRetraceCount(void);

// ---- Host side ----
// The buffer shown now (null before the first flush) and whether the picture is blanked.
void* VIHostDisplayedBuffer(void);
BOOL VIHostIsBlack(void);
const GXRenderModeObj* VIHostRenderMode(void);
// The displayed picture as 8-bit RGB (black while blanked); false before VIConfigure.
bool VIHostCapture(std::vector<u8>& rgb, u32& width, u32& height);
// Back to the state at power-on: unconfigured, blanked, no retrace yet
// (the frame number with it), for a test that starts the program afresh.
void VIHostRestart(void);
