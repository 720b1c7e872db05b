// The video layer: set-up of the console's video and graphics processor with
// static frame buffers, frame preparation and presentation.
#pragma once

#include "gx/gx.h"

// The render mode in use, after set-up.
extern GXRenderModeObj* rmode;
extern void* DemoFrameBuffer1;
extern void* DemoFrameBuffer2;
// The buffer the next display copy fills.
extern void* DemoCurrentBuffer;
extern u32 allocatedFrameBufferSize;
// True after set-up for every television format, PAL included.
extern bool isNTSC;
// Seconds the last presentation waited for the graphics processor, and for
// the retrace.
extern float lastVU1Time;
extern float lastVSyncTime;

// Brings the console up: OS, disc, video, pads; mode (copied) or, when null,
// the one the television format asks for (any other format panics); then the
// graphics processor, and one cleared frame shown.
void DEMOInitCW(GXRenderModeObj* mode);
// Viewport (jittered when rendering fields) and cache invalidation.
void DEMOBeforeRender();
// Copies the frame out, waits for the drawing and for the retrace and shows
// it; the first one also un-blanks the display.
void DEMODoneRenderMW(bool);
void* DEMOGetCurrentBuffer();
GXRenderModeObj* DEMOGetRenderModeObj();
// Starts the pads (the console SDK's demonstration library has one too).
void DEMOPadInit();
