// The queue of window-space triangles, drawn on the drawing threads; the
// entry points that draw or read what is drawn.
#include "gx/gx_queue.h"

#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gxr {

namespace {

// ---- The queue ----
// Primitives are not drawn as they come: their triangles are set in window
// space and queued in order, each with the compiled state it is drawn with,
// until something could see the result (a read or copy of the buffers, the
// counts, a change of the drawing threads, a texture being sampled dropped),
// then the whole queue is drawn in one run. Changes of state do not end a
// queue: a frame is drawn in a few runs, not in one per material. Split over
// threads, each slice draws, in queue order, every triangle's pixels in its
// bands of rows, so every pixel sees the writes it would see drawn one
// primitive at a time; and the threads are woken once per queue, not once per
// primitive. A long queue is handed to the other threads in chunks while the
// calling thread goes on queueing into another (and compiling the states it
// needs: a chunk reads copies of its states). Every chunk is split into the
// same slices of rows, its lanes: a drawing thread takes a lane no other
// holds and draws in it every chunk handed on and not yet drawn there, in
// order. That keeps the order of every pixel's writes, while the threads go
// from chunk to chunk by themselves and none waits for another's lane.

// A queued triangle: its window vertices (turning the way rasterTriangle
// takes them), the columns and rows it reaches within the scissor, its state
// (an index into the queue's states) and about the area it covers (pixels).
struct QueuedTri {
    u32 v[3];
    s16 x0, x1; // within the buffer
    s32 y0, y1;
    u32 state;
    f32 area;
};

const u32 kMaxBands = (GX_MAX_EFB_HEIGHT + (1 << kBandShift) - 1) >> kBandShift;
// Past this many window vertices the queue is drawn: it bounds the storage.
const u32 kQueueVertices = 1u << 16;
// On several threads, a queue of this many triangles is started as a chunk.
const size_t kChunkTriangles = 2048;
// ... or one covering about this many pixels: a frame is drawn in a few
// chunks while the calling thread goes on sending the rest.
const f32 kChunkArea = 131072.0f;
// With no chunk in flight, a shorter one is handed on: the other threads
// start early, and then go on while the rest is queued.
const size_t kFirstTriangles = 64;
const f32 kFirstArea = 4096.0f;

struct Queue;

// A compiled state and the number of attribute groups it interpolates.
struct QueuedState {
    const Pipe* pipe;
    u32 groups;
};

const u32 kMaxSlices = kMaxBands;

// A queue's drawing: on one slice, or as a chunk in lanes of run bands each,
// with about what each lane's part costs (in pixels; read by the threads
// choosing a lane while the queue may be reused).
struct QueueJob {
    const Queue* q;
    u32 run, slices;
    std::atomic<f32> cost[kMaxSlices];
    // Set for a chunk of work on the lanes' rows in place of triangles.
    GXRowsFn rows;
    void* rowsArg;
};

// All storage is grown only, so that frames after the first allocate nothing.
struct Queue {
    std::vector<WinVtx> win; // the first nWin in use
    u32 nWin = 0;
    std::vector<QueuedTri> tris;
    // The states the triangles are drawn with, in the order queued: the live
    // compiled state (g_pipe) until it is compiled again or the queue handed
    // on, then a copy of it from copies (the first nCopies in use).
    std::vector<QueuedState> states;
    std::vector<std::unique_ptr<Pipe>> copies;
    u32 nCopies = 0;
    f32 area = 0;             // about the window area the triangles cover
    s32 y0 = GX_MAX_EFB_HEIGHT, y1 = -1; // the rows they reach
    // The triangles reaching each slice's rows, when split over threads (no
    // more slices than bands).
    std::vector<u32> bins[kMaxBands];
    QueueJob job;
};

// The queue being filled, and before it in turn those in flight (chunks
// handed to the drawing threads, the oldest first). Each queue holds about
// 1.5 MB at its largest: more than four would take the game past the
// console's memory for a few per cent of speed.
const u32 kQueues = 4;
Queue g_queues[kQueues];
u32 g_fill = 0;
u32 g_inFlight = 0;

// The chunks handed on since none was in flight (chunk c's drawing is
// g_chunkJobs[c % kQueues]), and each lane's: the chunks drawn in it, and
// whether a thread holds it.
struct Lane {
    std::atomic<u32> drawn{0};
    std::atomic<bool> held{false};
};
std::atomic<u32> g_chunks{0};
std::atomic<const QueueJob*> g_chunkJobs[kQueues];
Lane g_lanes[kMaxSlices];
// Set with the first chunk, while no other thread looks at the lanes.
u32 g_nLanes = 0;
// Drawing threads (the calling one apart) looking for lanes to draw.
std::atomic<u32> g_laneThreads{0};
// Moved on whenever a lane has drawn a chunk: the calling thread waits on it
// (asleep when g_lanesSleeper is set).
std::atomic<u32> g_lanesMoved{0};
std::atomic<u32> g_lanesSleeper{0};
// Something is queued or being drawn (read by the calling thread only).
bool g_pending = false;
u64 g_triangles = 0; // set up since start

inline void spinPause()
{
#ifdef __SSE2__
    _mm_pause();
#endif
}

inline Queue& filling()
{
    return g_queues[g_fill];
}

void startChunk();
void handOn(Queue& q);

} // namespace

u32 reserveWin(u32 k)
{
    Queue& q = filling();
    if (q.nWin + k > q.win.size())
        q.win.resize(std::max<size_t>({q.win.size() * 2, (size_t)q.nWin + k, 1024}));
    const u32 first = q.nWin;
    q.nWin += k;
    return first;
}

// Unless it draws nothing: no area (not counted either), or none of its rows
// and columns within the scissor (counted, as set up). The tests are
// rasterTriangle's own, done here once for it.
void queueTriangle(const Pipe& p, u32 a, u32 b, u32 c)
{
    Queue& q = filling();
    const WinVtx &A = q.win[a], &B = q.win[b], &C = q.win[c];
    const s64 area = (B.sx - A.sx) * (C.sy - A.sy) - (C.sx - A.sx) * (B.sy - A.sy);
    if (area == 0)
        return;
    ++g_triangles;
    const s64 minX = std::min({A.sx, B.sx, C.sx}), maxX = std::max({A.sx, B.sx, C.sx});
    const s64 minY = std::min({A.sy, B.sy, C.sy}), maxY = std::max({A.sy, B.sy, C.sy});
    const s64 x0 = std::max<s64>(p.sx0, (minX - 8 + 15) >> 4), x1 = std::min<s64>(p.sx1 - 1, (maxX - 8) >> 4);
    const s64 y0 = std::max<s64>(p.sy0, (minY - 8 + 15) >> 4), y1 = std::min<s64>(p.sy1 - 1, (maxY - 8) >> 4);
    if (x0 > x1 || y0 > y1)
        return;
    if (q.states.empty() || q.states.back().pipe != &g_pipe)
        q.states.push_back({&g_pipe, g_nGroups});
    // Snapped units: twice the area in 1/256 pixels; a triangle reaching past the scissor counts at most all of it.
    const f32 most = (f32)(p.sx1 - p.sx0) * (f32)(p.sy1 - p.sy0);
    const f32 pixels = std::min((f32)(area < 0 ? -area : area) * (1.0f / 512.0f), most);
    const u32 order[3] = {a, area < 0 ? c : b, area < 0 ? b : c};
    q.tris.push_back(
        {{order[0], order[1], order[2]}, (s16)x0, (s16)x1, (s32)y0, (s32)y1, (u32)q.states.size() - 1, pixels});
    q.area += pixels;
    q.y0 = std::min(q.y0, (s32)y0);
    q.y1 = std::max(q.y1, (s32)y1);
    g_pending = true;
}

WinVtx* winVertices()
{
    return filling().win.data();
}

void roomFor(u32 k)
{
    if (filling().nWin + k > kQueueVertices && !filling().tris.empty())
        startChunk();
}

namespace {

// Kept from primitive to primitive and frame to frame (grown only).
std::vector<std::unique_ptr<Worker>> g_workers;

void initSpanCtx(SpanCtx& c)
{
    GXFrame& fb = gxFrameRaw();
    c.efb = fb.efb.data();
    c.zbuf = fb.zbuf.data();
    c.n = 0;
    c.sameFor = nullptr;
    nextMarks(c);
}

// A queue's drawing in one slice: on a single slice every triangle in turn;
// else the triangles reaching the slice's run of consecutive bands, in queue
// order (a run, not bands scattered over the screen, so that few triangles
// are set up by more than one slice).
GX_SETS_GROUPS void drawSlice(const QueueJob& j, u32 slice, u32 thread)
{
    if (j.rows) {
        const u32 y0 = (slice * j.run) << kBandShift;
        j.rows(j.rowsArg, y0, std::min<u32>(y0 + (j.run << kBandShift), GX_MAX_EFB_HEIGHT));
        return;
    }
    const Queue& q = *j.q;
    const WinVtx* win = q.win.data();
    Worker& w = *g_workers[thread];
    initSpanCtx(w.span);
    w.slice = slice;
    w.slices = j.slices;
    w.run = j.run;
    // A span holds pixels of one state: it is shaded where the state changes.
    // The calling thread's own group count is the live state's.
    u32& groups = g_nGroups;
    const u32 liveGroups = groups;
    u32 state = ~0u;
    const Pipe* p = nullptr;
    const u32 n = j.slices == 1 ? (u32)q.tris.size() : (u32)q.bins[slice].size();
    for (u32 k = 0; k < n; ++k) {
        const QueuedTri& t = q.tris[j.slices == 1 ? k : q.bins[slice][k]];
        if (t.state != state) {
            if (p)
                flushSpan(*p, w);
            state = t.state;
            p = q.states[state].pipe;
            groups = q.states[state].groups;
        }
        rasterTriangle(*p, w, &win[t.v[0]], &win[t.v[1]], &win[t.v[2]], t.x0, t.x1, t.y0, t.y1);
    }
    if (p)
        flushSpan(*p, w);
    groups = liveGroups;
}

// Takes lanes with chunks below limit to draw, the dearest first, and draws
// them until none is left that no other thread holds.
void drawLanes(u32 thread, u32 limit = ~0u)
{
    for (;;) {
        const u32 chunks = std::min(g_chunks.load(std::memory_order_acquire), limit);
        u32 best = ~0u;
        f32 most = -1;
        for (u32 k = 0; k < g_nLanes; ++k) {
            const u32 d = g_lanes[k].drawn.load(std::memory_order_acquire);
            if (d >= chunks || g_lanes[k].held.load(std::memory_order_relaxed))
                continue;
            const QueueJob& next = *g_chunkJobs[d % kQueues].load(std::memory_order_relaxed);
            const f32 cost = next.cost[k].load(std::memory_order_relaxed);
            if (cost > most) {
                most = cost;
                best = k;
            }
        }
        if (best == ~0u)
            return;
        Lane& lane = g_lanes[best];
        if (lane.held.exchange(true, std::memory_order_acquire))
            continue;
        // A chunk handed on just before the lane is let go is taken up here
        // or by whoever takes the lane next.
        do {
            for (u32 d = lane.drawn.load(std::memory_order_relaxed);
                 d < std::min(g_chunks.load(std::memory_order_acquire), limit);) {
                drawSlice(*g_chunkJobs[d % kQueues].load(std::memory_order_relaxed), best, thread);
                lane.drawn.store(++d, std::memory_order_release);
                g_lanesMoved.fetch_add(1, std::memory_order_seq_cst);
                gxWakeSleepers(g_lanesMoved, g_lanesSleeper);
            }
            lane.held.store(false, std::memory_order_seq_cst);
        } while (lane.drawn.load(std::memory_order_relaxed) < std::min(g_chunks.load(std::memory_order_seq_cst), limit) &&
                 !lane.held.exchange(true, std::memory_order_acquire));
    }
}

// Whether a lane no thread holds has a chunk to draw.
bool laneFree()
{
    const u32 chunks = g_chunks.load(std::memory_order_seq_cst);
    for (u32 k = 0; k < g_nLanes; ++k)
        if (g_lanes[k].drawn.load(std::memory_order_acquire) < chunks &&
            !g_lanes[k].held.load(std::memory_order_relaxed))
            return true;
    return false;
}

// A drawing thread's job: lanes until none is free. A chunk handed on is
// seen either by a thread still counted here or, by its handing, as a need
// to wake the threads.
void laneJob(void*, u32, u32, u32 thread)
{
    do {
        g_laneThreads.fetch_add(1, std::memory_order_seq_cst);
        drawLanes(thread);
        g_laneThreads.fetch_sub(1, std::memory_order_seq_cst);
    } while (laneFree());
}

// Whether every lane has drawn the first chunks chunks.
bool lanesDrawn(u32 chunks)
{
    for (u32 k = 0; k < g_nLanes; ++k)
        if (g_lanes[k].drawn.load(std::memory_order_acquire) < chunks)
            return false;
    return true;
}

// The calling thread draws lanes until the first chunks chunks are drawn in
// every lane, none of the later ones: those are the other threads' while it
// goes on queueing.
void waitLanes(u32 chunks)
{
    for (;;) {
        const u32 moved = g_lanesMoved.load(std::memory_order_acquire);
        drawLanes(0, chunks);
        if (lanesDrawn(chunks))
            return;
        // The rest are held by other threads.
        u32 spins = 0;
        while (g_lanesMoved.load(std::memory_order_acquire) == moved && ++spins < 256)
            spinPause();
        gxSleepWhile(g_lanesMoved, moved, g_lanesSleeper);
    }
}

// Below this many pixels of window area a queue is drawn on the calling
// thread alone: waking the others would cost more than it saves.
const f32 kParallelArea = 65536.0f;
f32 g_parallelArea = kParallelArea;
// What setting up a triangle in a slice costs, in pixels drawn.
const f32 kSetupPixels = 32.0f;
// ... and what a row of work on the lanes' rows (a display copy) costs.
const f32 kRowPixels = 160.0f;

// Plans a queue's drawing: on one slice, or as a chunk (on several threads)
// in lanes of consecutive bands, each with the triangles reaching it. The
// lanes are the same for every chunk, whatever rows it reaches.
void planRun(Queue& q, bool chunk)
{
    const u32 threads = gxTilesThreads();
    while (g_workers.size() < threads)
        g_workers.push_back(std::make_unique<Worker>());
    QueueJob& j = q.job;
    j.q = &q;
    j.run = 1;
    j.slices = 1;
    j.rows = nullptr;
    if (!chunk || threads == 1)
        return;
    // Several lanes per thread, so that a thread the machine is slow to run
    // holds up little.
    j.run = (kMaxBands + kSlicesPerThread * threads - 1) / (kSlicesPerThread * threads);
    j.slices = (kMaxBands + j.run - 1) / j.run;
    f32 cost[kMaxSlices];
    for (u32 k = 0; k < j.slices; ++k) {
        q.bins[k].clear();
        cost[k] = 0;
    }
    const s32 rows = (s32)j.run << kBandShift;
    for (u32 i = 0; i < (u32)q.tris.size(); ++i) {
        const QueuedTri& t = q.tris[i];
        const u32 k0 = ((u32)t.y0 >> kBandShift) / j.run, k1 = ((u32)t.y1 >> kBandShift) / j.run;
        // Its area shared out by the rows each lane holds.
        const f32 perRow = t.area / (f32)(t.y1 - t.y0 + 1);
        for (u32 k = k0; k <= k1; ++k) {
            q.bins[k].push_back(i);
            const s32 r0 = std::max(t.y0, (s32)k * rows), r1 = std::min(t.y1, (s32)(k + 1) * rows - 1);
            cost[k] += kSetupPixels + perRow * (f32)(r1 - r0 + 1);
        }
    }
    for (u32 k = 0; k < j.slices; ++k)
        j.cost[k].store(cost[k], std::memory_order_relaxed);
}

// The queue's triangles of the live state take a copy of it.
void keepLiveState(Queue& q)
{
    if (q.states.empty() || q.states.back().pipe != &g_pipe)
        return;
    if (q.nCopies == q.copies.size())
        q.copies.push_back(std::make_unique<Pipe>());
    Pipe& copy = *q.copies[q.nCopies++];
    copy = g_pipe;
    q.states.back().pipe = &copy;
}

void resetQueue(Queue& q)
{
    q.nWin = 0;
    q.tris.clear();
    q.states.clear();
    q.nCopies = 0;
    q.area = 0;
    q.y0 = GX_MAX_EFB_HEIGHT;
    q.y1 = -1;
}

// With no chunk in flight, gives every queue the storage the largest has of
// each kind: how many queues a frame fills depends on how fast the threads
// draw, and one filled for the first time must not allocate.
void matchStorage()
{
    size_t win = 0, tris = 0, states = 0, copies = 0, bins[kMaxBands] = {};
    for (const Queue& q : g_queues) {
        win = std::max(win, q.win.size());
        tris = std::max(tris, q.tris.capacity());
        states = std::max(states, q.states.capacity());
        copies = std::max(copies, q.copies.size());
        for (u32 k = 0; k < kMaxBands; ++k)
            bins[k] = std::max(bins[k], q.bins[k].capacity());
    }
    for (Queue& q : g_queues) {
        if (q.win.size() < win)
            q.win.resize(win);
        q.tris.reserve(tris);
        q.states.reserve(states);
        while (q.copies.size() < copies)
            q.copies.push_back(std::make_unique<Pipe>());
        for (u32 k = 0; k < kMaxBands; ++k)
            q.bins[k].reserve(bins[k]);
    }
}

inline u32 oldestInFlight()
{
    return (g_fill + kQueues - g_inFlight) % kQueues;
}

void wakeLaneThreads();

void finishOldest()
{
    waitLanes(g_chunks.load(std::memory_order_relaxed) - g_inFlight + 1);
    // Lanes this thread let go with later chunks to draw are seen by the
    // threads still drawing lanes, or by threads woken for them.
    wakeLaneThreads();
    resetQueue(g_queues[oldestInFlight()]);
    --g_inFlight;
}

} // namespace

void finishChunk()
{
    if (!g_inFlight)
        return;
    waitLanes(g_chunks.load(std::memory_order_relaxed));
    // No thread is left looking at the lanes once their jobs are done.
    gxTilesWait();
    for (; g_inFlight; --g_inFlight)
        resetQueue(g_queues[oldestInFlight()]);
    for (u32 k = 0; k < g_nLanes; ++k)
        g_lanes[k].drawn.store(0, std::memory_order_relaxed);
    g_chunks.store(0, std::memory_order_relaxed);
    matchStorage();
}

bool chunkInFlight()
{
    return g_inFlight != 0;
}

bool chunkDrawn()
{
    return g_inFlight != 0 && lanesDrawn(g_chunks.load(std::memory_order_relaxed));
}

namespace {

// Wakes the threads not already drawing lanes, if a lane waits for one.
void wakeLaneThreads()
{
    const u32 workers = gxTilesThreads() - 1;
    if (g_laneThreads.load(std::memory_order_seq_cst) < workers && laneFree())
        gxTilesChain(laneJob, nullptr, workers);
}

// Hands the queue being filled to the drawing threads and goes on with the
// next (the oldest in flight finished first if all are).
void startChunk()
{
    Queue& q = filling();
    if (q.tris.empty()) {
        resetQueue(q);
        return;
    }
    if (g_inFlight == kQueues - 1)
        finishOldest();
    // Drawn while the state is compiled anew: it reads none of the live one.
    keepLiveState(q);
    planRun(q, true);
    handOn(q);
}

// Hands the planned queue q (the one being filled) to the drawing threads
// and goes on with the next.
void handOn(Queue& q)
{
    const u32 c = g_chunks.load(std::memory_order_relaxed);
    g_chunkJobs[c % kQueues].store(&q.job, std::memory_order_relaxed);
    if (c == 0)
        g_nLanes = q.job.slices;
    g_chunks.store(c + 1, std::memory_order_seq_cst);
    wakeLaneThreads();
    ++g_inFlight;
    g_fill = (g_fill + 1) % kQueues;
}

void drawQueue()
{
    Queue& q = filling();
    // Worth the other threads: it follows the chunks in flight without a
    // pause between. With chunks in flight they are awake and drawing
    // anyway: the rest goes after them rather than being drawn here alone
    // once they are done.
    if (gxTilesThreads() > 1 && (g_parallelArea <= 0 || q.area >= g_parallelArea || chunkInFlight()))
        startChunk();
    finishChunk();
    Queue& last = filling();
    if (!last.tris.empty()) {
        planRun(last, false);
        drawSlice(last.job, 0, 0);
    }
    resetQueue(last);
    // Each run of queueing starts on the same queue, so that the same frame
    // needs the same storage of each, whatever came before.
    g_fill = 0;
    g_pending = false;
}

bool g_rasterize = true;

} // namespace

void pipeChanging()
{
    keepLiveState(filling());
}

bool rasterOn()
{
    return g_rasterize && !gxFrameRaw().efb.empty();
}

// On one thread nothing is gained by waiting: each primitive is drawn at
// once, its window vertices still in cache. On several, a long queue goes
// to the other threads in chunks (drawn while this thread goes on).
void queuedSome()
{
    const Queue& q = filling();
    if (gxTilesThreads() == 1)
        drawQueue();
    else if (q.tris.size() >= kChunkTriangles || q.nWin >= kQueueVertices || q.area >= kChunkArea ||
             ((q.tris.size() >= kFirstTriangles || q.area >= kFirstArea) && !chunkInFlight()))
        startChunk();
}

} // namespace gxr

using namespace gxr;

void gxRasterFlush()
{
    gxFrontRelease();
    if (g_pending)
        drawQueue();
}

void gxRasterFlushThen(GXRowsFn rows, void* arg)
{
    if (gxTilesThreads() == 1) {
        gxRasterFlush();
        rows(arg, 0, GX_MAX_EFB_HEIGHT);
        return;
    }
    gxFrontRelease();
    // The queue follows the chunks in flight as one more; then the rows, as
    // a chunk of their own that each lane runs after the triangles before.
    startChunk();
    if (g_inFlight == kQueues - 1)
        finishOldest();
    Queue& q = filling();
    planRun(q, true);
    q.job.rows = rows;
    q.job.rowsArg = arg;
    // About what a lane's rows cost, in pixels drawn: the lanes with
    // triangles left to draw are taken first.
    const f32 laneCost = (f32)(q.job.run << kBandShift) * kRowPixels;
    for (u32 k = 0; k < q.job.slices; ++k)
        q.job.cost[k].store(laneCost, std::memory_order_relaxed);
    handOn(q);
    finishChunk();
    g_fill = 0;
    g_pending = false;
}

void GXHostSetRasterize(bool on)
{
    gxRasterFlush();
    g_rasterize = on;
}

void GXHostRasterCounts(u64& triangles, u64& pixels)
{
    gxRasterFlush();
    triangles = g_triangles;
    pixels = 0;
    for (const auto& w : g_workers)
        pixels += w->count.pixels;
}

void GXHostSetThreads(u32 n)
{
    gxRasterFlush();
    gxTilesSetThreads(n);
}

void GXHostSetParallelArea(f32 pixels)
{
    g_parallelArea = pixels < 0 ? kParallelArea : pixels;
}
