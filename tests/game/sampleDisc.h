// For tests that start the game on the sample disc as the program does: the
// engine registered, the disc and the video up, the built-in font made, and
// the disc's English texts alone in the language table, whatever earlier
// tests of the program left there.
#pragma once

#include "core/theLang.h"
#include "dvd/dvd.h"
#include "engineReady.h"
#include "platform/demo_mw.h"
#include "render/gcn/backend.h"
#include "ui/fonts.h"

inline void startOnSampleDisc()
{
    ensureEngine();
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    DEMOInitCW(nullptr);
    drawInit();
    createTheFont();
    theLang.table.pairs.create(0, 0);
    theLang.setLangID("en");
}
