// Shared by the tests that play movies: the console brought up for the
// player, and the 320 x 224 movie picture shown in the middle of the last
// frame checked against its reviewed golden in tests/data/movie/.
#pragma once

#include "gx_util.h"
#include "pad/pad.h"
#include "platform/demo_mw.h"
#include "platform/pad_gcn.h"
#include "render/gcn/backend.h"
#include "thp/thp.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Video and the engine's drawing set up, the pads at rest without a script,
// the audio log empty.
inline void prepareMoviePlayer()
{
    DEMOInitCW(nullptr);
    drawInit();
    eInputManager::create();
    PADHostReset();
    THPHostResetAudio();
}

inline void expectShownMovie(const std::string& golden)
{
    std::vector<u8> rgb;
    u32 w = 0, h = 0;
    ASSERT_TRUE(VIHostCapture(rgb, w, h));
    ASSERT_GE(w, 480u);
    ASSERT_GE(h, 336u);
    std::vector<u8> movie;
    for (u32 y = 112; y < 336; ++y)
        movie.insert(movie.end(), &rgb[3 * (y * w + 160)], &rgb[3 * (y * w + 480)]);
    gxt::expectGolden(golden, movie, 320, 224, "movie");
}
