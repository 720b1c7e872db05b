/*
 * Sets up video and graphics output, then presents frames by swapping two external buffers.
 * DEMOInitCW must run first, as it settles the render mode, FIFO and buffers that the other
 * functions use. After that DEMOBeforeRender prepares a frame, and DEMODoneRenderMW copies it to
 * DemoCurrentBuffer, shows that buffer and makes the other one current, so that the next copy goes
 * to the buffer not on display.
 */
#include "platform/demo_mw.h"

#include "dvd/dvd.h"
#include "os/os.h"
#include "pad/pad.h"
#include "platform/gcn_starter.h"
#include "vi/vi.h"

namespace {

// Large enough for the tallest mode (640 x 528, 2 bytes a pixel), and static
// so the arena is left to the rest of the program.
constexpr u32 kFrameBufferBytes = 640 * 528 * 2;
alignas(32) u8 FB1[kFrameBufferBytes];
alignas(32) u8 FB2[kFrameBufferBytes];

// A writable copy is needed because the overscan adjustment changes the mode, while the library's
// modes and the caller's stay untouched.
GXRenderModeObj rmodeobj;
constexpr u32 kFifoBytes = 0x40000;
void* DefaultFifo = nullptr;
bool DemoFirstFrame = true;

} // namespace

GXRenderModeObj* rmode = nullptr;
void* DemoFrameBuffer1 = nullptr;
void* DemoFrameBuffer2 = nullptr;
void* DemoCurrentBuffer = nullptr;
u32 allocatedFrameBufferSize = 0;
bool isNTSC = false;
float lastVU1Time = 0.0f;
float lastVSyncTime = 0.0f;

void DEMOPadInit()
{
    PADInit();
}

void DEMOInitCW(GXRenderModeObj* mode)
{
    OSInit();
    DVDInit();
    VIInit();
    DEMOPadInit();

    const GXRenderModeObj* chosen = mode;
    if (mode) {
        rmodeobj = *mode;
        chosen = &rmodeobj;
    } else {
        switch (VIGetTvFormat()) {
        case VI_NTSC: chosen = &GXNtsc480IntDf; break;
        case VI_PAL: chosen = &GXPal528IntDf; break;
        case VI_MPAL: chosen = &GXMpal480IntDf; break;
        case VI_EURGB60: chosen = &GXEurgb60Hz480IntDf; break;
        default: OSPanic(__FILE__, __LINE__, "DEMOInit: invalid TV format\n");
        }
    }
    isNTSC = true;
    GXAdjustForOverscan(chosen, &rmodeobj, 0, 16);
    rmode = &rmodeobj;

    // Two bytes a pixel, with the width rounded up to a multiple of 16: 640 by 480 gives 614400
    // bytes, within the 675840 of a static buffer.
    allocatedFrameBufferSize = ((rmode->fbWidth + 15u) & ~15u) * rmode->xfbHeight * 2u;
    OSReport("fbSize = %i\n", (int)allocatedFrameBufferSize);
    // A mode of its own could ask for more than the static buffers hold.
    if (allocatedFrameBufferSize > kFrameBufferBytes)
        OSPanic(__FILE__, __LINE__, "DEMOInit: frame buffer of %u bytes too large\n", allocatedFrameBufferSize);
    DemoFrameBuffer1 = FB1;
    DemoFrameBuffer2 = FB2;
    DemoCurrentBuffer = DemoFrameBuffer2;

    VIConfigure(rmode);
    // Once: a second set-up keeps the FIFO of the first.
    if (!DefaultFifo)
        DefaultFifo = OSAllocFromHeap(OSGetCurrentHeap(), kFifoBytes);
    GXInit(DefaultFifo, kFifoBytes);

    GXSetViewport(0.0f, 0.0f, rmode->fbWidth, rmode->efbHeight, 0.0f, 1.0f);
    GXSetScissor(0, 0, rmode->fbWidth, rmode->efbHeight);
    const u32 lines = GXSetDispCopyYScale(GXGetYScaleFactor(rmode->efbHeight, rmode->xfbHeight));
    GXSetDispCopySrc(0, 0, rmode->fbWidth, rmode->efbHeight);
    GXSetDispCopyDst(rmode->fbWidth, (u16)lines);
    GXSetCopyFilter(rmode->aa, rmode->sample_pattern, GX_TRUE, rmode->vfilter);
    // Antialiasing works only with the 16-bit colour and depth format.
    GXSetPixelFmt(rmode->aa ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);

    GXCopyDisp(DemoCurrentBuffer, GX_TRUE);
    GXSetDispCopyGamma(GX_GM_1_0);
    VISetNextFrameBuffer(DemoFrameBuffer1);
    DemoCurrentBuffer = DemoFrameBuffer2;
    VIFlush();
    VIWaitForRetrace();
    if (rmode->viTVmode & 1)
        VIWaitForRetrace();
}

void DEMOBeforeRender()
{
    if (rmode->field_rendering)
        GXSetViewportJitter(0.0f, 0.0f, rmode->fbWidth, rmode->efbHeight, 0.0f, 1.0f, VIGetNextField());
    else
        GXSetViewport(0.0f, 0.0f, rmode->fbWidth, rmode->efbHeight, 0.0f, 1.0f);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
}

void DEMODoneRenderMW(bool)
{
    // The copy also clears the drawing buffer, and that clear obeys the depth and colour write
    // masks. If the last draw had left one off, old contents would remain for the next frame.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    GXCopyDisp(DemoCurrentBuffer, GX_TRUE);

    u32 start = timerStart();
    // The graphics processor must have finished the copy before the buffer is shown.
    GXDrawDone();
    lastVU1Time = timerStop(start);

    start = timerStart();
    VISetNextFrameBuffer(DemoCurrentBuffer);
    if (DemoFirstFrame) {
        VISetBlack(FALSE);
        DemoFirstFrame = false;
    }
    VIFlush();
    VIWaitForRetrace();
    // After the retrace the buffer shown before is free, so it takes the next copy.
    DemoCurrentBuffer = DemoCurrentBuffer == DemoFrameBuffer1 ? DemoFrameBuffer2 : DemoFrameBuffer1;
    lastVSyncTime = timerStop(start);
}

void* DEMOGetCurrentBuffer()
{
    return DemoCurrentBuffer;
}

GXRenderModeObj* DEMOGetRenderModeObj()
{
    return rmode;
}
