/*
 * Keeps the video output's state and drives the end of each frame. The buffer and blanking set by
 * the caller stay pending until VIFlush latches both together, and captures and display queries
 * see only the latched pair. VIWaitForRetrace is the frame's heartbeat: it counts the retrace,
 * moves time on, lets disc and audio work run, then dumps the picture and ends the program at the
 * frame limit.
 */
#include "vi/vi.h"

#include <cstdio>

#include "ax/ax.h"
#include "dvd/dvd.h"
#include "host/host.h"
#include "host/window.h"
#include "os/os.h"

namespace {

struct VIState {
    bool configured = false;
    GXRenderModeObj mode{};
    void* next = nullptr;       // set by VISetNextFrameBuffer
    void* shown = nullptr;      // latched by VIFlush
    BOOL blackNext = TRUE;      // the display starts blanked
    BOOL black = TRUE;
    u32 retraces = 0;
};

VIState g_vi;

void dumpFrame(u32 number)
{
    const std::string& dir = hostConfig().dumpDir;
    if (dir.empty())
        return;
    // Kept from frame to frame: a dump of every frame allocates nothing.
    static std::vector<u8> rgb;
    u32 w, h;
    // Nothing is dumped until VIConfigure has supplied a mode, so the first dump's number may be
    // above 1.
    if (!VIHostCapture(rgb, w, h))
        return;
    hostPrepareDumpFolder();
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png", number);
    // A dump missing frames would pass for a whole one: stop instead.
    if (!hostWritePng(dir + name, w, h, rgb.data())) {
        std::fprintf(stderr, "pim2: frame %u not written into dump folder '%s', stopping\n", number, dir.c_str());
        hostExit(1);
    }
}

} // namespace

void VIInit(void) {}

void VIConfigure(const GXRenderModeObj* rm)
{
    // A copy, so rm need not outlive the call; unlike the buffer and blanking, it applies without
    // a VIFlush.
    g_vi.mode = *rm;
    g_vi.configured = true;
}

u32 VIGetTvFormat(void)
{
    return hostConfig().tvFormat;
}

void VISetNextFrameBuffer(void* fb)
{
    g_vi.next = fb;
}

void VISetBlack(BOOL black)
{
    g_vi.blackNext = black;
}

void VIFlush(void)
{
    g_vi.shown = g_vi.next;
    g_vi.black = g_vi.blackNext;
}

void VIWaitForRetrace(void)
{
    ++g_vi.retraces;
    hostAdvanceFrame();
    // Outside real time the clock gets one frame's ticks here, before the disc and audio calls
    // below.
    if (!OSHostIsRealTime())
        OSHostAdvanceTime(OSHostFrameTicks());
    DVDHostPoll();
    AXHostRunDueFrames();
    dumpFrame(g_vi.retraces);
    hostRunRetraceHook(g_vi.retraces);
    hostWindowRetrace();
    u64 limit = hostConfig().frames;
    // A limit of 0 means none. With 3, the third call still writes its dump and runs the hook
    // before exiting.
    if (limit && g_vi.retraces >= limit) {
        std::printf("pim2: %u frames shown, stopping\n", g_vi.retraces);
        hostExit(0);
    }
}

u32 VIGetNextField(void)
{
    // Interlaced output alternates fields at every retrace.
    return (g_vi.retraces & 1) ? VI_FIELD_BELOW : VI_FIELD_ABOVE;
}

void VIHostRestart(void)
{
    // Also forgets the mode, so captures fail until the next VIConfigure.
    g_vi = VIState{};
    hostRestartFrames();
}

u32 VIGetRetraceCount(void)
{
    return g_vi.retraces;
}

void* VIHostDisplayedBuffer(void)
{
    return g_vi.shown;
}

BOOL VIHostIsBlack(void)
{
    return g_vi.black;
}

const GXRenderModeObj* VIHostRenderMode(void)
{
    return g_vi.configured ? &g_vi.mode : nullptr;
}

bool VIHostCapture(std::vector<u8>& rgb, u32& width, u32& height)
{
    if (!g_vi.configured)
        return false;
    // Rounds up to a multiple of 16: a width of 600 becomes 608.
    width = (g_vi.mode.fbWidth + 15u) & ~15u;
    height = g_vi.mode.xfbHeight;
    // The zero fill is the picture when the display is blanked or has no buffer; such a capture
    // still succeeds.
    rgb.assign((size_t)width * height * 3, 0);
    if (!g_vi.black && g_vi.shown)
        GXHostDecodeXfb(g_vi.shown, width, height, rgb.data());
    return true;
}
