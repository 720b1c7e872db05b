// AR and VM modules of the console stand-in: auxiliary RAM and the virtual
// memory paged from it. On the host the virtual window is one block of host
// memory; the helpers at the end translate between its addresses and pointers.
#pragma once
#include "types.h"

#define AR_SIZE (16u << 20)

u32 ARGetBaseAddress(void);

// Auxiliary RAM is handed out from the base upwards: the first ARAlloc returns
// ARGetBaseAddress(). ARInit keeps the caller's table of blocks (up to
// numEntries) and returns the base; ARAlloc returns 0 when the rest does not
// hold length bytes (rounded up to 32) or the table is full; ARFree gives back
// the newest block, writing its length.
u32 ARInit(u32* stackIndexAddr, u32 numEntries);
BOOL ARCheckInit(void);
u32 ARAlloc(u32 length);
u32 ARFree(u32* length);
u32 ARGetSize(void);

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
// Host pointer of length bytes of auxiliary RAM at address, or null when the
// range does not lie wholly inside the auxiliary RAM.
u8* ARHostPointer(u32 address, u32 length);
// Forgets ARInit and every block.
void ARHostReset(void);
