// Program entry, frame timing and presentation. The game's start-up sequence
// is not in place yet; until it is, the entry shows the console stand-in's
// demonstration through the engine's video layer.
#include "platform/gcn_starter.h"

#include "host/host.h"
#include "os/os.h"
#include "platform/demo_mw.h"
#include "platform/gcn_reset.h"

u8 _PrevBGColor[4] = {0, 0, 0, 0};

namespace {

u8 channel(float c)
{
    // Channels are 0..1; anything outside is held to the byte's range.
    float v = c * 255.0f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : (u8)v;
}

GXColor toGXColor(float r, float g, float b)
{
    return GXColor{channel(r), channel(g), channel(b), 255};
}

} // namespace

u32 timerStart()
{
    return (u32)OSGetTime();
}

float timerStop(u32 start)
{
    const u32 ticks = (u32)OSGetTime() - start;
    const u32 rate = OSGetCoreClock() / 12u;
    return (float)ticks / (float)rate;
}

void gleFlip()
{
    GXSetAlphaUpdate(GX_TRUE);
    DEMODoneRenderMW(false);
    egcn_reset::checkRestartDemand();
    GXSetAlphaUpdate(GX_FALSE);
}

void gleClear3f(float r, float g, float b)
{
    GXColor c = toGXColor(r, g, b);
    c.a = 127;
    GXSetAlphaUpdate(GX_TRUE);
    if (c.r != _PrevBGColor[0] || c.g != _PrevBGColor[1] || c.b != _PrevBGColor[2] || c.a != _PrevBGColor[3]) {
        GXSetCopyClear(c, 0x00FFFFFF);
        GXCopyDisp(DEMOGetCurrentBuffer(), GX_TRUE);
        _PrevBGColor[0] = c.r;
        _PrevBGColor[1] = c.g;
        _PrevBGColor[2] = c.b;
        _PrevBGColor[3] = c.a;
    }
    DEMOBeforeRender();
    GXSetAlphaUpdate(GX_FALSE);
}

float gleWindowAspect()
{
    return 640.0f / 448.0f;
}

int gleWindowHeight()
{
    return 640;
}

int gameMain(int, char**)
{
    DEMOInitCW(nullptr);
    hostDemoBegin(*DEMOGetRenderModeObj());
    const u32 limit = hostConfig().frames ? 0 : 600; // an endless demo would never end headless
    for (u32 frame = 0; !limit || frame < limit; ++frame) {
        f32 background[3];
        hostDemoBackground(background);
        gleClear3f(background[0], background[1], background[2]);
        hostDemoDraw(frame);
        gleFlip();
    }
    return 0;
}
