// The program entry: start-up, the frame loop and its time step, and the
// helpers that go with them: frame timing, presentation, the frame clear,
// and the window figures the engine draws by.
#pragma once

#include "types.h"

class eApplication;

// The frame loop runs while this is true; gleClose clears it.
extern bool _DoLoop;
// Low word of the time base at the previous frame.
extern u32 _prevTicks;
// The last clear colour handed to the copy unit (r, g, b, a).
extern u8 _PrevBGColor[4];
// Called by processFSSprite when set.
extern void (*_PostAACallback)();

// Low word of the time base now.
u32 timerStart();
// Seconds since start (the low word's difference, unsigned).
float timerStop(u32 start);

// The frame step for ticks of the time base at rate ticks a second, held
// between 0.0001 s and 1/15 s: a long frame slows the game rather than
// making it jump.
float frameTimeStep(u32 ticks, u32 rate);
// Seconds since the previous frame (clamped as above); the low words wrap.
float nextFrameTime();
// The boot splash's alpha at step i (-5 to 64): fades in over 1 s, holds,
// fades out.
float bootSplashAlpha(int i);
// The language code of the console's language setting (its low byte).
const char* consoleLanguageCode(u8 language);

// The start-up sequence up to the frame loop: video, graphics state, engine
// classes, language, font, virtual memory, the application (made by create),
// the boot splash, the developer options, the controllers. argc 0 becomes
// the single argument ".". make stands for create where a harness measures
// an application of its own.
eApplication* startUp(int& argc, char**& argv, eApplication* (*make)() = nullptr);
// One pass of the frame loop: clear, time step, the application's frame.
void runFrame(eApplication* app);

// The loop ends after the current frame.
void gleClose();
// The next frame's step starts now (after a long load).
void gleRestartTime();
// Presents the frame drawn since the last clear, then checks the reset button.
void gleFlip();
// Prepares a new frame with a clear colour (channels 0..1): the display
// buffer is cleared only when the colour changes.
void gleClear3f(float r, float g, float b);
void gleSetPostAACallback(void (*fn)());
void processFSSprite();

// 640 / 448.
float gleWindowAspect();
int gleWindowHeight();
// No window on this console.
void* gleWindowHandle();
void gleShowWindow();
class eFloatValue;
void gleSetFSMBAlphaCtrl(eFloatValue*);

// Around the application's update and draw; hooks for a profiler.
void beginUpdateEvent();
void endUpdateEvent();
void beginDrawEvent();
void endDrawEvent();
