// The threads that draw a primitive's screen tiles together: a small fixed
// pool, the calling thread taking part 0. Parts write disjoint pixels and
// read shared state only, so the result never depends on the thread count.
#pragma once
#include "types.h"

// Sets the number of drawing threads (0: the machine's); takes effect at the next run.
void gxTilesSetThreads(u32 n);
u32 gxTilesThreads();
// Runs fn(arg, part, parts) for every part < parts (at most gxTilesThreads()),
// part 0 on the calling thread; returns once every part is done.
typedef void (*GXTileFn)(void* arg, u32 part, u32 parts);
void gxTilesRun(GXTileFn fn, void* arg, u32 parts);
