// The queue of window-space triangles, drawn on the drawing threads; the
// entry points that draw or read what is drawn.
#include "gx/gx_queue.h"

#include <atomic>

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
// calling thread goes on queueing into a second one (and compiling the states
// it needs: a chunk reads copies of its states); a chunk is finished before
// the next starts, which keeps the order of every pixel's writes.

// A queued triangle: its window vertices, the rows it reaches within the
// scissor and its state (an index into the queue's states).
struct QueuedTri {
    u32 v[3];
    s32 y0, y1;
    u32 state;
};

const u32 kMaxBands = (GX_MAX_EFB_HEIGHT + (1 << kBandShift) - 1) >> kBandShift;
// Past this many window vertices the queue is drawn: it bounds the storage.
const u32 kQueueVertices = 1u << 16;
// On several threads, a queue of this many triangles is started as a chunk.
const size_t kChunkTriangles = 2048;
// ... or one covering about this many pixels: a frame is drawn in a few
// chunks while the calling thread goes on sending the rest.
const f32 kChunkArea = 131072.0f;

struct Queue;

// A compiled state and the number of attribute groups it interpolates.
struct QueuedState {
    const Pipe* pipe;
    u32 groups;
};

// A queue's drawing: its rows from band band0 on, in slices of run bands.
struct QueueJob {
    const Queue* q;
    u32 band0, run, slices;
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

// The queue being filled, and the other one, which may be a chunk being drawn.
Queue g_queues[2];
u32 g_fill = 0;
bool g_inFlight = false;
// Slices of the chunk in flight drawn so far: the calling thread polls it to
// share its own work out as soon as the other threads are free.
std::atomic<u32> g_slicesDrawn{0};
// Something is queued or being drawn (read by the calling thread only).
bool g_pending = false;
u64 g_triangles = 0; // set up since start

inline Queue& filling()
{
    return g_queues[g_fill];
}

void startChunk();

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
// rasterTriangle's own.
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
    q.tris.push_back({{a, b, c}, (s32)y0, (s32)y1, (u32)q.states.size() - 1});
    // Snapped units: twice the area in 1/256 pixels; a triangle reaching past the scissor counts at most all of it.
    const f32 most = (f32)(p.sx1 - p.sx0) * (f32)(p.sy1 - p.sy0);
    q.area += std::min((f32)(area < 0 ? -area : area) * (1.0f / 512.0f), most);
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
    nextMarks(c);
}

// The queue drawn by one slice: on a single slice every triangle in turn;
// else the triangles reaching the slice's run of consecutive bands, in queue
// order (a run, not bands scattered over the screen, so that few triangles
// are set up by more than one slice).
GX_SETS_GROUPS void drawSlice(void* arg, u32 slice, u32 slices, u32 thread)
{
    const QueueJob& j = *static_cast<const QueueJob*>(arg);
    const Queue& q = *j.q;
    const WinVtx* win = q.win.data();
    Worker& w = *g_workers[thread];
    initSpanCtx(w.span);
    w.slice = slice;
    w.slices = slices;
    w.band0 = j.band0;
    w.run = j.run;
    // A span holds pixels of one state: it is shaded where the state changes.
    // The calling thread's own group count is the live state's.
    u32& groups = g_nGroups;
    const u32 liveGroups = groups;
    u32 state = ~0u;
    const Pipe* p = nullptr;
    const u32 n = slices == 1 ? (u32)q.tris.size() : (u32)q.bins[slice].size();
    for (u32 k = 0; k < n; ++k) {
        const QueuedTri& t = q.tris[slices == 1 ? k : q.bins[slice][k]];
        if (t.state != state) {
            if (p)
                flushSpan(*p, w);
            state = t.state;
            p = q.states[state].pipe;
            groups = q.states[state].groups;
        }
        rasterTriangle(*p, w, &win[t.v[0]], &win[t.v[1]], &win[t.v[2]]);
    }
    if (p)
        flushSpan(*p, w);
    groups = liveGroups;
    g_slicesDrawn.fetch_add(1, std::memory_order_release);
}

// Below this many pixels of window area a queue is drawn on the calling
// thread alone: waking the others would cost more than it saves.
const f32 kParallelArea = 65536.0f;
f32 g_parallelArea = kParallelArea;

// Plans a queue's drawing: on one slice, or (allowed, and worth it by its
// area unless forced) on several slices of consecutive bands, each with the
// triangles reaching it.
void planRun(Queue& q, bool force)
{
    const u32 threads = gxTilesThreads();
    while (g_workers.size() < threads)
        g_workers.push_back(std::make_unique<Worker>());
    const u32 band0 = (u32)q.y0 >> kBandShift, bands = ((u32)q.y1 >> kBandShift) - band0 + 1;
    u32 slices = 1, run = 1;
    if (threads > 1 && bands > 1 && (force || g_parallelArea <= 0 || q.area >= g_parallelArea)) {
        // Several slices per thread, so that a thread the machine is slow
        // to run holds up little.
        run = (bands + kSlicesPerThread * threads - 1) / (kSlicesPerThread * threads);
        slices = (bands + run - 1) / run;
        for (u32 k = 0; k < slices; ++k)
            q.bins[k].clear();
        for (u32 i = 0; i < (u32)q.tris.size(); ++i) {
            const u32 k0 = (((u32)q.tris[i].y0 >> kBandShift) - band0) / run;
            const u32 k1 = (((u32)q.tris[i].y1 >> kBandShift) - band0) / run;
            for (u32 k = k0; k <= k1; ++k)
                q.bins[k].push_back(i);
        }
    }
    q.job = {&q, band0, run, slices};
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

} // namespace

void finishChunk()
{
    if (!g_inFlight)
        return;
    gxTilesWait();
    resetQueue(g_queues[g_fill ^ 1]);
    g_inFlight = false;
}

bool chunkInFlight()
{
    return g_inFlight;
}

bool chunkDrawn()
{
    return g_inFlight && g_slicesDrawn.load(std::memory_order_acquire) >= g_queues[g_fill ^ 1].job.slices;
}

namespace {

// Hands the queue being filled to the other threads and goes on with the other.
void startChunk()
{
    finishChunk();
    Queue& q = filling();
    if (q.tris.empty()) {
        resetQueue(q);
        return;
    }
    // Drawn while the state is compiled anew: it reads none of the live one.
    keepLiveState(q);
    planRun(q, true);
    g_slicesDrawn.store(0, std::memory_order_relaxed);
    gxTilesStart(drawSlice, &q.job, q.job.slices);
    g_inFlight = true;
    g_fill ^= 1;
}

void drawQueue()
{
    finishChunk();
    Queue& q = filling();
    if (!q.tris.empty()) {
        planRun(q, false);
        gxTilesRun(drawSlice, &q.job, q.job.slices);
    }
    resetQueue(q);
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
    else if (q.tris.size() >= kChunkTriangles || q.nWin >= kQueueVertices || q.area >= kChunkArea)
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
