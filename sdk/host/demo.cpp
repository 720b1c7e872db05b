// The stand-in's demonstration: brings the console up the way a game does,
// lists the disc, and shows frames whose colour follows the A button.
#include <cstdio>

#include "dvd/dvd.h"
#include "gx/gx.h"
#include "host/host.h"
#include "os/os.h"
#include "pad/pad.h"
#include "vi/vi.h"

namespace {

alignas(32) u8 g_xfb[2][640 * 528 * 2];

GXRenderModeObj* modeFor(u32 tv)
{
    switch (tv) {
    case VI_NTSC: return &GXNtsc480IntDf;
    case VI_PAL: return &GXPal528IntDf;
    case VI_MPAL: return &GXMpal480IntDf;
    case VI_EURGB60: return &GXEurgb60Hz480IntDf;
    default: OSPanic(__FILE__, __LINE__, "demo: invalid TV format %u\n", tv);
    }
}

} // namespace

int hostDemo(int, char**)
{
    OSReport("pim2: the game's start-up is not built yet; showing the console stand-in's demonstration.\n");
    OSInit();
    DVDInit();
    VIInit();
    PADInit();

    static GXRenderModeObj mode;
    GXAdjustForOverscan(modeFor(VIGetTvFormat()), &mode, 0, 16);
    VIConfigure(&mode);
    void* fifo = OSAlloc(0x40000);
    GXInit(fifo, 0x40000);
    GXSetViewport(0, 0, mode.fbWidth, mode.efbHeight, 0, 1);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    u32 lines = GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopyDst(mode.fbWidth, (u16)lines);

    OSReport("disc %s:\n", hostConfig().disc.c_str());
    for (const std::string& name : DVDHostListRoot())
        OSReport("  %s\n", name.c_str());

    u32 limit = hostConfig().frames ? 0 : 600; // an endless demo would never end headless
    int current = 0;
    for (u32 frame = 0; !limit || frame < limit; ++frame) {
        PADStatus pads[PAD_MAX_CONTROLLERS];
        PADRead(pads);
        PADClampCircle(pads);
        bool a = false;
        int stickX = 0;
        for (const PADStatus& p : pads)
            if (p.err == PAD_ERR_NONE) {
                a |= (p.button & PAD_BUTTON_A) != 0;
                stickX += p.stickX;
            }
        // Blue at rest, orange while A is held; the main stick shifts the green.
        u8 shade = (u8)(128 + (stickX > 127 ? 127 : stickX < -128 ? -128 : stickX));
        GXColor c = a ? GXColor{240, 140, 20, 255} : GXColor{20, (u8)(shade / 2), 160, 255};
        GXSetCopyClear(c, 0x00ffffff);
        GXCopyDisp(g_xfb[current], GX_TRUE); // fills the embedded buffer with the colour
        GXCopyDisp(g_xfb[current], GX_FALSE);
        GXDrawDone();
        VISetNextFrameBuffer(g_xfb[current]);
        if (frame == 0)
            VISetBlack(FALSE);
        VIFlush();
        VIWaitForRetrace();
        current ^= 1;
    }
    OSFree(fifo);
    return 0;
}
