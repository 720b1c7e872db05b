/*
 * Brings the program up, repeats frames until the loop flag falls, then deletes the application
 * and idles. startUp runs its steps in a fixed order and returns the application that runFrame
 * drives. The frame step is the distance from _prevTicks, which startUp, nextFrameTime and
 * gleRestartTime all write.
 */
#include "platform/gcn_starter.h"

#include "core/Application.h"
#include "core/parseConfigFile.h"
#include "core/theLang.h"
#include "game/pim2main.h"
#include "os/os.h"
#include "vi/vi.h"
#include "platform/demo_mw.h"
#include "platform/gcn_reset.h"
#include "platform/pad_gcn.h"
#include "platform/vmuser.h"
#include "render/gcn/backend.h"
#include "render/gcn/colors.h"
#include "scene/Scene.h"
#include "scene/engineRegistration.h"
#include "ui/errorBox.h"
#include "ui/fonts.h"

#include <cstdio>

bool _DoLoop = true;
u32 _prevTicks = 0;
u8 _PrevBGColor[4] = {0, 0, 0, 0};
void (*_PostAACallback)() = nullptr;

namespace {

u32 timeBaseRate()
{
    // The time base ticks at a quarter of the bus clock, itself a third of the core clock, hence
    // 12: a 486 MHz core gives 40.5 million ticks a second.
    return OSGetCoreClock() / 12u;
}

} // namespace

u32 timerStart()
{
    return (u32)OSGetTime();
}

float timerStop(u32 start)
{
    // Unsigned subtraction survives one wrap of the low word: from 0xFFFFFFF0 to 0x10 is 32 ticks.
    const u32 ticks = (u32)OSGetTime() - start;
    return (float)ticks / (float)timeBaseRate();
}

float frameTimeStep(u32 ticks, u32 rate)
{
    float dt = (float)ticks / (float)rate;
    if (dt < 0.0001f)
        dt = 0.0001f;
    if (dt > 1.0f / 15.0f)
        dt = 1.0f / 15.0f;
    return dt;
}

float nextFrameTime()
{
    const u32 now = (u32)OSGetTime();
    const u32 ticks = now - _prevTicks;
    _prevTicks = now;
    return frameTimeStep(ticks, timeBaseRate());
}

float bootSplashAlpha(int i)
{
    // Steps outside 0 to 60 come out negative and are held at 0: step 5 gives 0.5, step 55 gives
    // 0.5, step 62 gives -0.2 and so 0.
    float alpha = 1.0f;
    if (i < 10)
        alpha = (float)i / 10.0f;
    else if (i > 50)
        alpha = (float)(60 - i) / 10.0f;
    return alpha < 0.0f ? 0.0f : alpha;
}

const char* consoleLanguageCode(u8 language)
{
    switch (language) {
    case 1:
        return "de";
    case 2:
        return "fr";
    case 3:
        return "es";
    case 4:
        return "it";
    default:
        return "en";
    }
}

eApplication* startUp(int& argc, char**& argv, eApplication* (*make)())
{
    static char dot[] = ".";
    // Static because argv is a reference, so the caller still uses this list after startUp
    // returns.
    static char* dotList[] = {dot, nullptr};
    if (argc == 0) {
        argc = 1;
        argv = dotList;
    }
    DEMOInitCW(nullptr);
    drawInit();
    engineRegistration();
    theLang.setLangID(eString(consoleLanguageCode(OSGetLanguage())));
    // The font comes from the program's own image, before virtual memory
    // takes that storage over.
    createTheFont();
    vminit();
    eApplication* app = make ? make() : create();

    ets_setVtxAlphaMode(true);
    for (int i = -5; i < 65; ++i)
        errorBox(ERRORBOX_LICENSE, 1, bootSplashAlpha(i), 320.0f);
    ets_setVtxAlphaMode(false);

    parseConfigFile(&argc, &argv, nullptr);
    app->parseOptions(argc, argv);
    app->init();
    eInputManager::create();
    // Read last, so the first frame's step leaves out the time start-up took.
    _prevTicks = (u32)OSGetTime();
    return app;
}

void runFrame(eApplication* app)
{
    const float* bg = app->getScene()->bgColour;
    gleClear3f(bg[0], bg[1], bg[2]);
    const float dt = nextFrameTime();
    app->preTick();
    app->tick(dt);
    app->postTick();
    app->postFrame();
}

int gameMain(int argc, char** argv)
{
    eApplication* app = startUp(argc, argv);
    while (_DoLoop)
        runFrame(app);
    delete app;
    std::printf("theEnd\n");
    // The console idles here for ever; the stand-in's retraces still count,
    // so a run limited to a number of frames still ends.
    for (;;)
        VIWaitForRetrace();
}

void gleClose()
{
    _DoLoop = false;
}

void gleRestartTime()
{
    _prevTicks = (u32)OSGetTime();
}

void gleFlip()
{
    // Alpha writes are on for the present and for the clear in gleClear3f; both leave them off for
    // the drawing that follows.
    GXSetAlphaUpdate(GX_TRUE);
    DEMODoneRenderMW(false);
    egcn_reset::checkRestartDemand();
    GXSetAlphaUpdate(GX_FALSE);
}

void gleClear3f(float r, float g, float b)
{
    GXColor c = toGXColor(ePoint3(r, g, b));
    c.a = 127;
    GXSetAlphaUpdate(GX_TRUE);
    // The frame buffer is cleared as part of a copy, so a new colour needs a copy of its own to
    // show in this frame. The saved alpha starts at 0 while c.a is 127, so the first call copies
    // whatever its colour.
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

void gleSetPostAACallback(void (*fn)())
{
    _PostAACallback = fn;
}

void processFSSprite()
{
    if (_PostAACallback)
        _PostAACallback();
}

float gleWindowAspect()
{
    return 640.0f / 448.0f;
}

int gleWindowHeight()
{
    return 640;
}

void* gleWindowHandle()
{
    return nullptr;
}

void gleShowWindow() {}
void gleSetFSMBAlphaCtrl(eFloatValue*) {}
void beginUpdateEvent() {}
void endUpdateEvent() {}
void beginDrawEvent() {}
void endDrawEvent() {}
