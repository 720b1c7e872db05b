// Global memory: operator new and delete over the C library heap. A failed
// allocation is fatal ("Failed to allocate %u bytes\n"), so callers never test
// for null.
#pragma once

#include <atomic>

// The counts are atomic: the drawing threads allocate too, and counts updated
// from two threads at once would drift.
// Allocations made through the global operators and not yet deleted.
extern std::atomic<int> eMem_LiveAllocations;
// Every allocation made through them so far, freed or not: what a stretch of
// work allocated is the difference across it.
extern std::atomic<unsigned long long> eMem_Allocations;
// Bytes held by live allocations (as the C library sized the blocks), and
// the most held at once since the last eMem_resetPeak.
extern std::atomic<unsigned long long> eMem_LiveBytes;
extern std::atomic<unsigned long long> eMem_PeakBytes;
void eMem_resetPeak();

// Memory dump and statistics hooks; the game calls them after frames and
// while loading levels. They do nothing on this console.
void mdump();
void memInfo();
