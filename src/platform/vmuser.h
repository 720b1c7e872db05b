// The arena in auxiliary memory into which level loading places animation key
// data. It is one bump allocator over a fixed window of virtual addresses;
// nothing in it is freed one by one, and each level load starts it afresh.
//
// On this host the window is one region of host memory (the stand-in's VM
// module maps it), so vmalloc hands out real pointers. Whether a pointer lies
// in the arena is told by that region's range (vmIsArenaPointer), never by
// comparing console addresses.
#pragma once

#include "types.h"

constexpr u32 VM_BASE = 0x7E000000;
constexpr u32 VM_SIZE = 0x5FC000; // 6,275,072 bytes
constexpr u32 VM_END = VM_BASE + VM_SIZE;

// The next free virtual address of the allocator.
extern u32 _VMTop;
// Page-miss latencies reported by the VM library since the frame statistics
// last read (and reset) it.
extern u32 _VMMissLatency;

// Sets the arena up once at start-up, after the font has been created.
void vminit();
// Around a level load: the arena starts empty; at the end its use is printed
// and every page is written back.
void vmbeginLoad();
void vmendLoad();
// Null for size 0; otherwise size bytes rounded up to a multiple of 4. An
// allocation that would pass the end of the window is fatal.
void* vmalloc(unsigned long size);
// The free space from the top rounded up to a page of 4,096 bytes: its start,
// and in size its bytes up to the end of the window. The top does not move.
void* vmallocKeyData(unsigned long& size);
// The VM library's statistics callback.
void myVMLogStats(u32 virtualAddress, u32 physicalAddress, u32 pageNumber, u32 pageMissLatency,
                  BOOL pageSwappedOut);

// Host side: true when p points into the arena's region.
bool vmIsArenaPointer(const void* p);
