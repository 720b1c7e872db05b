// Global memory: operator new and delete over the C library heap. A failed
// allocation is fatal ("Failed to allocate %u bytes\n"), so callers never test
// for null.
#pragma once

// Allocations made through the global operators and not yet deleted.
extern int eMem_LiveAllocations;

// Memory dump and statistics hooks; the game calls them after frames and
// while loading levels. They do nothing on this console.
void mdump();
void memInfo();
