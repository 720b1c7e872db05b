// OS module of the console stand-in: time base, heap and arena, reset,
// interrupts, cache control, reports and the console's language setting.
#pragma once
#include "types.h"

typedef s64 OSTime;
typedef u32 OSTick;
typedef int OSHeapHandle;

// Clock rates. The console keeps its core clock in a word of low memory; here it
// is a function. The time base runs at the core clock / 12 (the bus clock / 4).
#define OS_CORE_CLOCK 486000000u
#define OS_BUS_CLOCK 162000000u
#define OS_TIMER_CLOCK (OS_BUS_CLOCK / 4)
u32 OSGetCoreClock(void);

#define OSSecondsToTicks(sec) ((OSTime)(sec) * OS_TIMER_CLOCK)
#define OSTicksToMilliseconds(ticks) ((ticks) / (OS_TIMER_CLOCK / 1000))

void OSInit(void);

// 64-bit time base and its low word.
OSTime OSGetTime(void);
OSTick OSGetTick(void);

// Console language setting.
#define OS_LANG_ENGLISH 0u
#define OS_LANG_GERMAN 1u
#define OS_LANG_FRENCH 2u
#define OS_LANG_SPANISH 3u
#define OS_LANG_ITALIAN 4u
#define OS_LANG_DUTCH 5u
u8 OSGetLanguage(void);

void OSReport(const char* fmt, ...) SDK_PRINTF(1, 2);
// Prints the message and where it came from, then stops the program (status 1).
SDK_NORETURN void OSPanic(const char* file, int line, const char* fmt, ...) SDK_PRINTF(3, 4);
#define OSHalt(msg) OSPanic(__FILE__, __LINE__, msg)

// Heap: blocks are 32-byte aligned; a failed allocation returns null.
OSHeapHandle OSGetCurrentHeap(void);
void* OSAllocFromHeap(OSHeapHandle heap, u32 size);
void OSFreeToHeap(OSHeapHandle heap, void* ptr);
// Free bytes of the heap (its nominal size less the live blocks), or -1 for a bad handle.
long OSCheckHeap(OSHeapHandle heap);
#define OSAlloc(size) OSAllocFromHeap(OSGetCurrentHeap(), (size))
#define OSFree(ptr) OSFreeToHeap(OSGetCurrentHeap(), (ptr))

// Arena: bounds of the memory not yet given to heaps.
void* OSGetArenaLo(void);
void* OSGetArenaHi(void);
void OSSetArenaLo(void* lo);
void OSSetArenaHi(void* hi);

// Reset button and system reset.
#define OS_RESET_RESTART 0
#define OS_RESET_HOTRESET 1
#define OS_RESET_SHUTDOWN 2
u32 OSGetResetButtonState(void);
// Never returns: prints the request and ends the program with status
// OS_RESET_EXIT_BASE + 2 * reset + (forceMenu ? 1 : 0).
SDK_NORETURN void OSResetSystem(int reset, u32 resetCode, BOOL forceMenu);
#define OS_RESET_EXIT_BASE 80

// Sound output mode of the console's settings (--mono makes it mono).
#define OS_SOUND_MODE_MONO 0u
#define OS_SOUND_MODE_STEREO 1u
u32 OSGetSoundMode(void);
void OSSetSoundMode(u32 mode);

// Interrupts. The audio frame is the one interrupt that runs: while they are
// disabled no frame runs (in a window the audio thread waits for the restore).
BOOL OSDisableInterrupts(void);
BOOL OSEnableInterrupts(void);
BOOL OSRestoreInterrupts(BOOL level);

// Cache control: nothing to do on a coherent host.
void DCFlushRange(void* addr, u32 nBytes);
void DCFlushRangeNoSync(void* addr, u32 nBytes);
void DCInvalidateRange(void* addr, u32 nBytes);
void DCStoreRange(void* addr, u32 nBytes);
// ---- Host side ----
// Called with every flushed range (the graphics stand-in drops stale textures).
typedef void (*OSHostFlushHook)(const void* addr, u32 nBytes);
void OSHostSetFlushHook(OSHostFlushHook hook);
// Called with every block freed, of this heap or of the game's own allocator
// (through OSHostBlockFreed), from whichever thread freed it: the graphics
// stand-in drops what it decoded from the block.
typedef void (*OSHostFreeHook)(const void* addr, u64 nBytes);
void OSHostSetFreeHook(OSHostFreeHook hook);
void OSHostBlockFreed(const void* addr, u64 nBytes);
void PPCSync(void);

// ---- Host controls (tests and the other modules) ----
// Time: virtual unless a module switches to real time.
void OSHostSetTime(OSTime t);
void OSHostAdvanceTime(OSTime ticks);
// Real time: the time base follows the host's monotonic clock from its value now.
void OSHostUseRealTime(BOOL real);
BOOL OSHostIsRealTime(void);
// The time one displayed frame advances the virtual clock (1/60 s by default).
OSTime OSHostFrameTicks(void);
void OSHostSetResetButton(BOOL down);
// The audio frame's side of the interrupts: a thread running a frame enters
// before and leaves after it. It waits while the game has interrupts
// disabled, and the game's OSDisableInterrupts waits for a frame under way.
// On the entering thread the interrupt calls change nothing.
void OSHostEnterInterrupt(void);
void OSHostLeaveInterrupt(void);
BOOL OSHostInInterrupt(void);
// Live blocks and bytes of the heap.
u32 OSHostLiveBlocks(void);
u64 OSHostLiveBytes(void);
