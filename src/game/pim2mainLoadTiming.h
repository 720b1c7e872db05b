// What the last level load cost, phase by phase, for the level-load
// benchmark. The loader fills it; nothing in the game reads it.
#pragma once

struct ePim2LoadTiming {
    int level = -1; // the level number the record is of
    // Seconds of host time spent in each phase, in load order:
    double stream = 0;  // the stream opened, the loading screen, misc.ini and the logo
    double archive = 0; // the level archive read and the hero's script loaded
    double proxies = 0; // the proxies uploaded and the hero put at its start
    double passes = 0;  // menu, interface actor, texture merge, batching, the compile-time passes, water
    double begin = 0;   // static pool, every node's begin, shadows, verification, broad phase
    double compile = 0; // second merge, display lists, speeches, stream close, restart and the end of the load
    // Bytes of the game's heap in use when the load began (after the free)
    // and the most in use at once during it.
    unsigned long long startBytes = 0;
    unsigned long long peakBytes = 0;

    double total() const { return stream + archive + proxies + passes + begin + compile; }
};

// The last load's record.
extern ePim2LoadTiming thePim2LoadTiming;
