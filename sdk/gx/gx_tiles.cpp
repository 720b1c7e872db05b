// The drawing threads. The caller publishes jobs into a small ring (each a
// function, its slices and a count of those done); one atomic word says which
// job's slices are being claimed and how many of it are: a thread that finds
// a job's slices all claimed moves the word on to the next job published, so
// the workers go from job to job without the caller. A slice goes to
// whichever thread claims it first, so a worker the machine is slow to
// schedule delays nothing; the caller claims slices too whenever it waits.
// Between jobs a worker spins a little (jobs come in quick succession), then
// sleeps.
#include "gx/gx_tiles.h"

#include <pthread.h>
#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const u32 kMaxThreads = 64;
const int kSpins = 128;
// Jobs held at once (a power of two).
const u32 kRing = 16;

inline void spinPause()
{
#ifdef __SSE2__
    _mm_pause();
#endif
}

u32 askHost()
{
    return std::thread::hardware_concurrency();
}

struct Job {
    // Written by the caller before the job is published, read by those who claim its slices.
    GXTileFn fn = nullptr;
    void* arg = nullptr;
    // Atomic only because a thread with an outdated claim word may read it
    // while the place is used again (its claim then fails).
    std::atomic<u32> slices{0};
    std::atomic<u32> done{0};
};

struct Pool {
    u32 wanted = 0; // 0: the machine's count
    // The machine's count, asked once (the C library reads a system file
    // each time, and the count is needed for every job): 0 until asked.
    GXCoreCountFn askCores = askHost;
    u32 cores = 0;
    std::vector<std::thread>* workers = nullptr;
    Job ring[kRing];
    // Jobs published (job t is ring[t % kRing]).
    std::atomic<u32> published{0};
    // Moved on for every job published and to stop: the workers wait on it.
    std::atomic<u32> wake{0};
    std::atomic<u32> wakeSleepers{0}; // workers asleep on it
    // The caller asleep on a job's count of slices done.
    std::atomic<u32> doneSleepers{0};
    // The job being claimed << 32 | its slices << 16 | slices claimed; at
    // first a job before the first, of no slices.
    std::atomic<u64> claim{(u64)0xffffffffu << 32};
    std::atomic<bool> stop{false};
    // Workers between jobs (spinning or asleep): such a worker holds no lock
    // of the thread library or the allocator, so a fork may go ahead.
    std::atomic<u32> idle{0};
    // Jobs known done (the caller's alone): their places may be used again.
    u32 retired = 0;
};

// Never destroyed: the process may end (or a forked child run) with
// workers asleep, which must be neither joined nor destroyed then.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

// Workers lost to a fork (they do not exist in the child): kept reachable, never touched.
std::vector<std::vector<std::thread>*>& lost()
{
    static auto* l = new std::vector<std::vector<std::thread>*>;
    return *l;
}

void waitAll();

// The child of a fork has no workers to finish a job: none may be left
// running. Nor may one be starting, or between a job and its sleep: the
// child would find any lock it held then held for ever.
void beforeFork()
{
    waitAll();
    Pool& p = pool();
    if (p.workers)
        while (p.idle.load(std::memory_order_acquire) < p.workers->size())
            std::this_thread::yield();
}

void afterForkInChild()
{
    Pool& p = pool();
    if (p.workers) {
        lost().push_back(p.workers);
        p.workers = nullptr;
        p.idle.store(0, std::memory_order_relaxed);
    }
}

u32 effectiveThreads(Pool& p, u32 wanted)
{
    if (!wanted && !p.cores)
        p.cores = std::max<u32>(p.askCores(), 1);
    return std::clamp<u32>(wanted ? wanted : p.cores, 1, kMaxThreads);
}

// Claims and runs slices of published jobs until none is left to claim.
// A job's place is not used again before it is done, so a claimed slice's
// job stays what the claim word named.
void runSlices(Pool& p, u32 thread)
{
    u64 c = p.claim.load(std::memory_order_acquire);
    for (;;) {
        const u32 job = (u32)(c >> 32), slices = (u32)(c >> 16) & 0xffff, slice = (u32)c & 0xffff;
        if (slice >= slices) {
            // Its slices all claimed: on to the next job, if published.
            if (job + 1 - p.published.load(std::memory_order_acquire) < 0x80000000u)
                return;
            const u64 next = (u64)(job + 1) << 32 |
                             (u64)p.ring[(job + 1) % kRing].slices.load(std::memory_order_relaxed) << 16;
            p.claim.compare_exchange_weak(c, next, std::memory_order_acq_rel, std::memory_order_acquire);
            continue;
        }
        if (!p.claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        Job& j = p.ring[job % kRing];
        j.fn(j.arg, slice, slices, thread);
        if (j.done.fetch_add(1, std::memory_order_seq_cst) + 1 == slices)
            gxWakeSleepers(j.done, p.doneSleepers);
        c = p.claim.load(std::memory_order_acquire);
    }
}

void workerLoop(u32 thread, u32 seen)
{
    Pool& p = pool();
    for (;;) {
        u32 g;
        p.idle.fetch_add(1, std::memory_order_release);
        for (int spins = 0; (g = p.wake.load(std::memory_order_acquire)) == seen;)
            if (++spins < kSpins)
                spinPause();
            else
                gxSleepWhile(p.wake, seen, p.wakeSleepers);
        p.idle.fetch_sub(1, std::memory_order_relaxed);
        seen = g;
        if (p.stop.load(std::memory_order_acquire))
            return;
        runSlices(p, thread);
    }
}

// The caller claims slices until job ticket and those before it are done.
void waitFor(u32 ticket)
{
    Pool& p = pool();
    if (ticket - p.retired >= p.published.load(std::memory_order_relaxed) - p.retired)
        return;
    runSlices(p, 0);
    for (; p.retired - ticket - 1 >= 0x80000000u; ++p.retired) {
        Job& j = p.ring[p.retired % kRing];
        const u32 slices = j.slices.load(std::memory_order_relaxed);
        u32 done;
        for (int spins = 0; (done = j.done.load(std::memory_order_acquire)) != slices;) {
            if (++spins < kSpins) {
                spinPause();
            } else {
                // A later job's slices may have come up meanwhile: draw them
                // rather than sleep.
                runSlices(p, 0);
                if ((done = j.done.load(std::memory_order_acquire)) != slices)
                    gxSleepWhile(j.done, done, p.doneSleepers);
            }
        }
    }
}

void waitAll()
{
    Pool& p = pool();
    waitFor(p.published.load(std::memory_order_relaxed) - 1);
}

void stopWorkers(Pool& p)
{
    if (!p.workers)
        return;
    p.stop.store(true, std::memory_order_release);
    p.wake.fetch_add(1, std::memory_order_seq_cst);
    gxWakeSleepers(p.wake, p.wakeSleepers);
    for (std::thread& t : *p.workers)
        t.join();
    delete p.workers;
    p.workers = nullptr;
    p.stop.store(false, std::memory_order_release);
}

void startWorkers(Pool& p, u32 n)
{
    // Started jobs are finished before a fork and before the process's
    // statics (which the jobs read) are destroyed.
    static bool handlers = (pthread_atfork(beforeFork, nullptr, afterForkInChild), std::atexit(waitAll), true);
    (void)handlers;
    p.workers = new std::vector<std::thread>;
    p.workers->reserve(n - 1);
    u32 seen = p.wake.load(std::memory_order_acquire);
    for (u32 i = 1; i < n; ++i)
        p.workers->emplace_back(workerLoop, i, seen);
}

} // namespace

// The sleeper counts itself before it looks at the word a last time, the
// waker moves the word before it looks at the count: one of them sees the
// other (both sequentially consistent), so no wake is lost.
void gxSleepWhile(std::atomic<u32>& word, u32 seen, std::atomic<u32>& sleepers)
{
    sleepers.fetch_add(1, std::memory_order_seq_cst);
#ifdef __linux__
    static_assert(sizeof(std::atomic<u32>) == sizeof(u32) && std::atomic<u32>::is_always_lock_free);
    // The kernel sleeps only while the word still holds seen.
    if (word.load(std::memory_order_seq_cst) == seen)
        syscall(SYS_futex, reinterpret_cast<u32*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#else
    word.wait(seen, std::memory_order_seq_cst);
#endif
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void gxWakeSleepers(std::atomic<u32>& word, const std::atomic<u32>& sleepers)
{
    if (!sleepers.load(std::memory_order_seq_cst))
        return;
#ifdef __linux__
    syscall(SYS_futex, reinterpret_cast<u32*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
#else
    word.notify_all();
#endif
}

void gxTilesSetThreads(u32 n)
{
    Pool& p = pool();
    waitAll();
    p.wanted = n;
    if (p.workers && p.workers->size() + 1 != effectiveThreads(p, n))
        stopWorkers(p);
}

void gxTilesSetCoreCount(GXCoreCountFn ask)
{
    Pool& p = pool();
    p.askCores = ask ? ask : askHost;
    p.cores = 0;
    gxTilesSetThreads(p.wanted);
}

u32 gxTilesThreads()
{
    Pool& p = pool();
    return effectiveThreads(p, p.wanted);
}

void gxTilesChain(GXTileFn fn, void* arg, u32 slices)
{
    Pool& p = pool();
    slices = std::clamp<u32>(slices, 1, 0xffff);
    const u32 ticket = p.published.load(std::memory_order_relaxed);
    if (ticket - p.retired >= kRing)
        waitFor(ticket - kRing);
    if (gxTilesThreads() > 1 && !p.workers)
        startWorkers(p, gxTilesThreads());
    Job& j = p.ring[ticket % kRing];
    j.fn = fn;
    j.arg = arg;
    j.slices.store(slices, std::memory_order_relaxed);
    j.done.store(0, std::memory_order_relaxed);
    p.published.store(ticket + 1, std::memory_order_release);
    p.wake.fetch_add(1, std::memory_order_seq_cst);
    gxWakeSleepers(p.wake, p.wakeSleepers);
}

void gxTilesWait()
{
    waitAll();
}

void gxTilesRun(GXTileFn fn, void* arg, u32 slices)
{
    slices = std::min<u32>(slices, 0xffff);
    if (slices <= 1 || gxTilesThreads() == 1) {
        waitAll();
        for (u32 slice = 0; slice < slices; ++slice)
            fn(arg, slice, slices, 0);
        return;
    }
    gxTilesChain(fn, arg, slices);
    waitAll();
}
