// The drawing threads. The caller publishes a job (a number, its slices and a
// counter of the slices claimed, in one atomic word), wakes the workers and
// claims slices itself like any of them (at once, or once it has done other
// work while the workers start); a slice goes to whichever thread claims it
// first, so a worker the machine is slow to schedule delays nothing. The
// caller then waits for the slices others claimed. Between jobs a worker
// spins a little (jobs come in quick succession), then sleeps.
#include "gx/gx_tiles.h"

#include <pthread.h>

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

struct Pool {
    u32 wanted = 0; // 0: the machine's count
    // The machine's count, asked once (the C library reads a system file
    // each time, and the count is needed for every job): 0 until asked.
    GXCoreCountFn askCores = askHost;
    u32 cores = 0;
    std::vector<std::thread>* workers = nullptr;
    std::atomic<u32> generation{0}; // the current job's number
    // The job's number << 32 | its slices << 16 | slices claimed.
    std::atomic<u64> claim{0};
    std::atomic<u32> done{0};
    std::atomic<bool> stop{false};
    // The job, written before its claim word.
    GXTileFn fn = nullptr;
    void* arg = nullptr;
    // A started job not yet waited for: its number and slices.
    bool busy = false;
    u32 job = 0, slices = 0;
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

void waitForJob();

// The child of a fork has no workers to finish a job: none may be left running.
void beforeFork()
{
    waitForJob();
}

void afterForkInChild()
{
    Pool& p = pool();
    if (p.workers) {
        lost().push_back(p.workers);
        p.workers = nullptr;
    }
}

u32 effectiveThreads(Pool& p, u32 wanted)
{
    if (!wanted && !p.cores)
        p.cores = std::max<u32>(p.askCores(), 1);
    return std::clamp<u32>(wanted ? wanted : p.cores, 1, kMaxThreads);
}

// Claims and runs slices of job number job until none is left.
void runSlices(Pool& p, u32 job, u32 thread)
{
    u64 c = p.claim.load(std::memory_order_acquire);
    for (;;) {
        u32 slices = (u32)(c >> 16) & 0xffff, slice = (u32)c & 0xffff;
        if ((u32)(c >> 32) != job || slice >= slices)
            return;
        if (!p.claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        p.fn(p.arg, slice, slices, thread);
        if (p.done.fetch_add(1, std::memory_order_acq_rel) + 1 == slices)
            p.done.notify_one();
        c = p.claim.load(std::memory_order_acquire);
    }
}

void workerLoop(u32 thread, u32 seen)
{
    Pool& p = pool();
    for (;;) {
        u32 g;
        for (int spins = 0; (g = p.generation.load(std::memory_order_acquire)) == seen;)
            if (++spins < kSpins)
                spinPause();
            else
                p.generation.wait(seen, std::memory_order_acquire);
        seen = g;
        if (p.stop.load(std::memory_order_acquire))
            return;
        runSlices(p, g, thread);
    }
}

void stopWorkers(Pool& p)
{
    if (!p.workers)
        return;
    p.stop.store(true, std::memory_order_release);
    p.generation.fetch_add(1, std::memory_order_release);
    p.generation.notify_all();
    for (std::thread& t : *p.workers)
        t.join();
    delete p.workers;
    p.workers = nullptr;
    p.stop.store(false, std::memory_order_release);
}

void startWorkers(Pool& p, u32 n)
{
    // A started job is finished before a fork and before the process's
    // statics (which the job reads) are destroyed.
    static bool handlers = (pthread_atfork(beforeFork, nullptr, afterForkInChild), std::atexit(waitForJob), true);
    (void)handlers;
    p.workers = new std::vector<std::thread>;
    p.workers->reserve(n - 1);
    u32 seen = p.generation.load(std::memory_order_acquire);
    for (u32 i = 1; i < n; ++i)
        p.workers->emplace_back(workerLoop, i, seen);
}

} // namespace

void gxTilesSetThreads(u32 n)
{
    Pool& p = pool();
    waitForJob();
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

void gxTilesStart(GXTileFn fn, void* arg, u32 slices)
{
    Pool& p = pool();
    waitForJob();
    slices = std::min<u32>(slices, 0xffff);
    if (!slices)
        return;
    if (gxTilesThreads() > 1 && !p.workers)
        startWorkers(p, gxTilesThreads());
    const u32 job = p.generation.load(std::memory_order_relaxed) + 1;
    p.fn = fn;
    p.arg = arg;
    p.done.store(0, std::memory_order_relaxed);
    p.busy = true;
    p.job = job;
    p.slices = slices;
    p.claim.store((u64)job << 32 | (u64)slices << 16, std::memory_order_release);
    p.generation.store(job, std::memory_order_release);
    p.generation.notify_all();
}

void gxTilesWait()
{
    waitForJob();
}

void gxTilesRun(GXTileFn fn, void* arg, u32 slices)
{
    slices = std::min<u32>(slices, 0xffff);
    if (slices <= 1 || gxTilesThreads() == 1) {
        waitForJob();
        for (u32 slice = 0; slice < slices; ++slice)
            fn(arg, slice, slices, 0);
        return;
    }
    gxTilesStart(fn, arg, slices);
    waitForJob();
}

namespace {

void waitForJob()
{
    Pool& p = pool();
    if (!p.busy)
        return;
    runSlices(p, p.job, 0);
    const u32 slices = p.slices;
    u32 done;
    for (int spins = 0; (done = p.done.load(std::memory_order_acquire)) != slices;)
        if (++spins < kSpins)
            spinPause();
        else
            p.done.wait(done, std::memory_order_acquire);
    p.busy = false;
}

} // namespace
