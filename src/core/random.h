// The one shared pseudo-random state of the whole game. Every draw advances it
// in place, so the order of draws across users decides the values.
#pragma once

#include <cstdint>

struct eRnd {
    // 18 at start.
    static uint32_t randomSeed;

    // Advances the state (state * 214013 + 2531011, modulo 2^32) and answers the
    // new state times 2^-32 in single precision. The conversion to float rounds,
    // so states from 0xFFFFFF80 up answer exactly 1.0: callers that index with
    // the result clamp it, as drawIndex does.
    static float draw()
    {
        randomSeed = randomSeed * 214013u + 2531011u;
        return (float)randomSeed * 0x1p-32f;
    }

    // One draw made an index below count: int(count × r), held to count - 1
    // when the draw answered 1.0. count must be at least 1.
    static int drawIndex(int count)
    {
        const int i = int(float(count) * draw());
        return i < count ? i : count - 1;
    }
};
