// For tests that start the game on the sample disc as the program does: the
// engine registered, the disc and the video up, the built-in font made, the
// language table empty for the disc's English texts and the level list empty
// for the disc's levels (start-up adds them to what is there), whatever
// earlier tests of the program left there.
#pragma once

#include "core/theLang.h"
#include "dvd/dvd.h"
#include "engineReady.h"
#include "game/LevelList.h"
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
    theGame.levels.create(0, 0);
}
