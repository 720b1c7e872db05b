// AR and VM modules of the console stand-in: auxiliary RAM and the virtual
// memory paged from it. On the host the virtual window is one block of host
// memory; the helpers at the end translate between its addresses and pointers.
#pragma once
#include "types.h"

#define AR_SIZE (16u << 20)

u32 ARGetBaseAddress(void);

typedef void (*VMLogStatsCallback)(u32 virtualAddress, u32 physicalAddress, u32 pageNumber,
                                   u32 pageMissLatency, BOOL pageSwappedOut);

// Takes the page cache from the OS arena and backs the virtual memory with
// auxiliary RAM from aramBase, aramSize bytes.
void VMInit(u32 mainMemoryCacheSize, u32 aramBase, u32 aramSize);
// Maps size bytes of virtual addresses from virtualAddress. False when VMInit was
// not called, the range wraps or overlaps a mapped one, or it exceeds the auxiliary RAM given.
BOOL VMAlloc(u32 virtualAddress, u32 size);
void VMStoreAllPages(void);
void VMSetLogStatsCallback(VMLogStatsCallback callback);

// ---- Host side ----
// Host pointer of a mapped virtual address, or null.
void* VMHostPointer(u32 virtualAddress);
// Virtual address of a host pointer inside a mapped range, or 0.
u32 VMHostAddress(const void* p);
// True when p points into a mapped range.
BOOL VMHostContains(const void* p);
VMLogStatsCallback VMHostLogStatsCallback(void);
void VMHostReset(void);
