// The threads that draw the screen's tiles together: a small fixed
// pool, the calling thread one of them. Slices write disjoint pixels and read
// shared state only, so the result never depends on the thread count or on
// which thread draws which slice.
#pragma once
#include "types.h"

#include <atomic>

// Sets the number of drawing threads (0: the machine's); takes effect at the next run.
void gxTilesSetThreads(u32 n);
u32 gxTilesThreads();
// How the machine's count is asked (null: the standard library's way), for
// tests; it is asked once, at the next use.
typedef u32 (*GXCoreCountFn)();
void gxTilesSetCoreCount(GXCoreCountFn ask);
// Runs fn(arg, slice, slices, thread) for every slice < slices (at most 65535),
// each on whichever thread claims it first; thread (below gxTilesThreads(),
// 0 the caller's) says which. Returns once every slice is done (and every
// job's chained before it).
typedef void (*GXTileFn)(void* arg, u32 slice, u32 slices, u32 thread);
void gxTilesRun(GXTileFn fn, void* arg, u32 slices);
// Jobs in a chain: gxTilesChain hands a job to the workers and returns at
// once; they take up its slices as soon as those of the jobs before it are
// all claimed, without waiting for the caller. A few jobs are held at once:
// past that, the caller first helps finish the oldest.
void gxTilesChain(GXTileFn fn, void* arg, u32 slices);
// The caller claims slices until every job is done. A change of the thread
// count, a fork or the process's exit first waits too.
void gxTilesWait();

// Sleeping until a word moves, for the drawing threads and whoever waits for
// them. A waker makes a system call only while someone sleeps (sleepers
// counts them): the word moves far more often than anyone sleeps on it.
// The sleeper gives up its processor at once, with no rounds of yielding
// first: it has spun already where that pays.
void gxSleepWhile(std::atomic<u32>& word, u32 seen, std::atomic<u32>& sleepers);
// After word moved (sequentially consistent): wakes its sleepers, if any.
void gxWakeSleepers(std::atomic<u32>& word, const std::atomic<u32>& sleepers);
