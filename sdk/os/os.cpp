#include "os/os.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/host.h"

namespace {

// Virtual time base; starts at an arbitrary nonzero value like a console that ran a while.
u64 g_time = 0x10000000ull;
// With real time (a window), the time base is g_time plus the host time since realStart.
bool g_realTime = false;
HostClock::time_point g_realStart;
BOOL g_resetDown = FALSE;
BOOL g_interrupts = TRUE;

// Heap block header: keeps the size for the live-byte count, and keeps the
// block behind it 32-byte aligned.
struct alignas(32) BlockHeader {
    u64 size;
    u32 magic;
};
constexpr u32 kBlockMagic = 0x4f534842; // "OSHB"
constexpr u64 kHeapNominalSize = 16u << 20;
u32 g_liveBlocks = 0;
u64 g_liveBytes = 0;

alignas(32) u8 g_arena[1 << 20];
void* g_arenaLo = g_arena;
void* g_arenaHi = g_arena + sizeof(g_arena);

} // namespace

u32 OSGetCoreClock(void)
{
    return OS_CORE_CLOCK;
}

void OSInit(void) {}

namespace {

u64 timeBase()
{
    if (!g_realTime)
        return g_time;
    const auto elapsed = hostClock().now() - g_realStart;
    const u64 us = (u64)std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // The timer clock is 40.5 ticks per microsecond.
    return g_time + us * (OS_TIMER_CLOCK / 500000u) / 2u;
}

} // namespace

OSTime OSGetTime(void)
{
    return (OSTime)timeBase();
}

OSTick OSGetTick(void)
{
    return (OSTick)timeBase();
}

void OSHostSetTime(OSTime t)
{
    g_time = (u64)t;
    g_realStart = hostClock().now();
}

void OSHostUseRealTime(BOOL real)
{
    if ((bool)real == g_realTime)
        return;
    g_time = timeBase();
    g_realStart = hostClock().now();
    g_realTime = real;
}

BOOL OSHostIsRealTime(void)
{
    return g_realTime;
}

void OSHostAdvanceTime(OSTime ticks)
{
    g_time += (u64)ticks;
}

OSTime OSHostFrameTicks(void)
{
    return OS_TIMER_CLOCK / 60;
}

u8 OSGetLanguage(void)
{
    return (u8)hostConfig().language;
}

void OSReport(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}

void OSPanic(const char* file, int line, const char* fmt, ...)
{
    std::fflush(stdout);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    const char* base = std::strrchr(file, '/');
    std::fprintf(stderr, " in \"%s\" on line %d.\n", base ? base + 1 : file, line);
    hostExit(1);
}

OSHeapHandle OSGetCurrentHeap(void)
{
    return 0;
}

void* OSAllocFromHeap(OSHeapHandle heap, u32 size)
{
    HostErrnoKeeper keepErrno;
    if (heap != 0)
        return nullptr;
    u64 rounded = ((u64)size + 31) & ~31ull;
    if (rounded == 0)
        rounded = 32;
    void* raw = std::aligned_alloc(32, sizeof(BlockHeader) + rounded);
    if (!raw)
        return nullptr;
    auto* h = static_cast<BlockHeader*>(raw);
    h->size = rounded;
    h->magic = kBlockMagic;
    ++g_liveBlocks;
    g_liveBytes += rounded;
    return h + 1;
}

void OSFreeToHeap(OSHeapHandle heap, void* ptr)
{
    HostErrnoKeeper keepErrno;
    if (!ptr)
        return;
    auto* h = static_cast<BlockHeader*>(ptr) - 1;
    if (heap != 0 || h->magic != kBlockMagic)
        OSPanic(__FILE__, __LINE__, "OSFreeToHeap(): %p is not a block of heap %d", ptr, heap);
    h->magic = 0;
    --g_liveBlocks;
    g_liveBytes -= h->size;
    OSHostBlockFreed(ptr, h->size);
    std::free(h);
}

long OSCheckHeap(OSHeapHandle heap)
{
    if (heap != 0)
        return -1;
    return g_liveBytes >= kHeapNominalSize ? 0 : (long)(kHeapNominalSize - g_liveBytes);
}

u32 OSHostLiveBlocks(void)
{
    return g_liveBlocks;
}

u64 OSHostLiveBytes(void)
{
    return g_liveBytes;
}

void* OSGetArenaLo(void)
{
    return g_arenaLo;
}

void* OSGetArenaHi(void)
{
    return g_arenaHi;
}

void OSSetArenaLo(void* lo)
{
    g_arenaLo = lo;
}

void OSSetArenaHi(void* hi)
{
    g_arenaHi = hi;
}

u32 OSGetResetButtonState(void)
{
    return g_resetDown ? 1u : 0u;
}

void OSHostSetResetButton(BOOL down)
{
    g_resetDown = down;
}

void OSResetSystem(int reset, u32 resetCode, BOOL forceMenu)
{
    static const char* const kNames[] = {"restart", "hot reset", "shutdown"};
    const char* name = reset >= 0 && reset <= 2 ? kNames[reset] : "unknown";
    std::printf("OSResetSystem: %s, code %u, menu %d\n", name, resetCode, forceMenu ? 1 : 0);
    int mode = reset >= 0 && reset <= 2 ? reset : 3;
    hostExit(OS_RESET_EXIT_BASE + 2 * mode + (forceMenu ? 1 : 0));
}

u32 OSGetSoundMode(void)
{
    return hostConfig().mono ? OS_SOUND_MODE_MONO : OS_SOUND_MODE_STEREO;
}

void OSSetSoundMode(u32 mode)
{
    hostConfig().mono = mode == OS_SOUND_MODE_MONO;
}

namespace {

// Held by the game's thread while its interrupts are disabled, and by the
// audio frame's thread while a frame runs. Recursive, so that a frame the
// game's own thread runs (headless) may start with interrupts disabled.
std::recursive_mutex& interruptLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}
thread_local bool t_inInterrupt = false;

BOOL setInterrupts(BOOL enabled)
{
    // Inside the frame, as inside the console's interrupt handler, the
    // interrupts are off and stay so.
    if (t_inInterrupt)
        return FALSE;
    const BOOL old = g_interrupts;
    if (old && !enabled)
        interruptLock().lock();
    g_interrupts = enabled ? TRUE : FALSE;
    if (!old && enabled)
        interruptLock().unlock();
    return old;
}

} // namespace

BOOL OSDisableInterrupts(void)
{
    return setInterrupts(FALSE);
}

BOOL OSEnableInterrupts(void)
{
    return setInterrupts(TRUE);
}

BOOL OSRestoreInterrupts(BOOL level)
{
    return setInterrupts(level);
}

void OSHostEnterInterrupt(void)
{
    interruptLock().lock();
    t_inInterrupt = true;
}

void OSHostLeaveInterrupt(void)
{
    t_inInterrupt = false;
    interruptLock().unlock();
}

BOOL OSHostInInterrupt(void)
{
    return t_inInterrupt;
}

namespace {
OSHostFlushHook g_flushHook = nullptr;
std::atomic<OSHostFreeHook> g_freeHook{nullptr};
}

void OSHostSetFlushHook(OSHostFlushHook hook)
{
    g_flushHook = hook;
}

void OSHostSetFreeHook(OSHostFreeHook hook)
{
    g_freeHook.store(hook, std::memory_order_relaxed);
}

void OSHostBlockFreed(const void* addr, u64 nBytes)
{
    if (OSHostFreeHook hook = g_freeHook.load(std::memory_order_relaxed))
        hook(addr, nBytes);
}

// The host has no data cache; a flush only tells readers of the range (the
// graphics processor's texture cache) that it was written.
void DCFlushRange(void* addr, u32 nBytes)
{
    if (g_flushHook)
        g_flushHook(addr, nBytes);
}

void DCFlushRangeNoSync(void* addr, u32 nBytes)
{
    DCFlushRange(addr, nBytes);
}

void DCInvalidateRange(void*, u32) {}

void DCStoreRange(void* addr, u32 nBytes)
{
    DCFlushRange(addr, nBytes);
}
void PPCSync(void) {}
