// The program entry's helpers: frame timing, presentation, the frame clear,
// and the window figures the engine draws by.
#pragma once

#include "types.h"

// The last clear colour handed to the copy unit (r, g, b, a).
extern u8 _PrevBGColor[4];

// Low word of the time base now.
u32 timerStart();
// Seconds since start (the low word's difference, unsigned).
float timerStop(u32 start);

// Presents the frame drawn since the last clear, then checks the reset button.
void gleFlip();
// Prepares a new frame with a clear colour (channels 0..1): the display
// buffer is cleared only when the colour changes.
void gleClear3f(float r, float g, float b);

// 640 / 448.
float gleWindowAspect();
int gleWindowHeight();
