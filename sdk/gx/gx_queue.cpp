// Primitives clipped, set in window space and queued, and the queue drawn
// on the drawing threads; the entry points that draw or read what is drawn.
#include "gx/gx_raster_internal.h"

namespace gxr {

namespace {

// ---- Clipping ----

// Planes: near (z >= -w), far (z <= 0), w > 0, and a guard band in x and y.
const f32 kGuard = 4.0f;

f32 planeDist(const GXVertexOut& v, int plane)
{
    const f32* c = v.clip;
    switch (plane) {
    case 0: return c[2] + c[3];
    case 1: return -c[2];
    case 2: return c[3] - 1e-6f;
    case 3: return kGuard * c[3] - c[0];
    case 4: return kGuard * c[3] + c[0];
    case 5: return kGuard * c[3] - c[1];
    default: return kGuard * c[3] + c[1];
    }
}

void lerpVertex(const GXVertexOut& a, const GXVertexOut& b, f32 t, GXVertexOut& o)
{
    const f32* pa = reinterpret_cast<const f32*>(&a);
    const f32* pb = reinterpret_cast<const f32*>(&b);
    f32* po = reinterpret_cast<f32*>(&o);
    for (u32 i = 0; i < sizeof(GXVertexOut) / sizeof(f32); ++i)
        po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

// Clips a convex polygon; returns the vertex count left.
u32 clipPolygon(GXVertexOut* poly, GXVertexOut* tmp, u32 n)
{
    GXVertexOut* in = poly;
    GXVertexOut* out = tmp;
    for (int plane = 0; plane < 7 && n >= 3; ++plane) {
        u32 m = 0;
        for (u32 i = 0; i < n; ++i) {
            const GXVertexOut& a = in[i];
            const GXVertexOut& b = in[(i + 1) % n];
            f32 da = planeDist(a, plane), db = planeDist(b, plane);
            if (da >= 0)
                out[m++] = a;
            if ((da >= 0) != (db >= 0))
                lerpVertex(a, b, da / (da - db), out[m++]);
        }
        std::swap(in, out);
        n = m;
    }
    if (in != poly)
        std::memcpy(poly, in, sizeof(GXVertexOut) * n);
    return n;
}

bool finite(const GXVertexOut& v)
{
    for (f32 c : v.clip)
        if (!(c > -1e30f && c < 1e30f))
            return false;
    return true;
}

bool inside(const GXVertexOut& v)
{
    for (int plane = 0; plane < 7; ++plane)
        if (planeDist(v, plane) < 0)
            return false;
    return true;
}

// Front faces are the ones that run clockwise as seen (y up), the console's rule.
bool culled(const Pipe& p, const GXVertexOut& a, const GXVertexOut& b, const GXVertexOut& c)
{
    if (p.cull == GX_CULL_NONE)
        return false;
    if (p.cull == GX_CULL_ALL)
        return true;
    // Orientation of the homogeneous triangle (valid whatever the signs of w).
    f32 det = a.clip[0] * (b.clip[1] * c.clip[3] - c.clip[1] * b.clip[3]) -
              b.clip[0] * (a.clip[1] * c.clip[3] - c.clip[1] * a.clip[3]) +
              c.clip[0] * (a.clip[1] * b.clip[3] - b.clip[1] * a.clip[3]);
    bool front = det < 0;
    return p.cull == GX_CULL_FRONT ? front : !front;
}

// The per-vertex work of a primitive, done once for the triangles that share
// each vertex: whether it is finite and inside the clip volume.
enum : u8 { VF_FINITE = 1, VF_INSIDE = 2 };

// ---- The queue ----
// Primitives are not drawn as they come: their triangles are set in window
// space and queued in order until something could see the result (a read or
// copy of the buffers, the counts, a change of the compiled state or of the
// drawing threads, a texture being sampled dropped), then the whole queue is
// drawn in one run. Split over threads, each slice draws, in queue order,
// every triangle's pixels in its bands of rows, so every pixel sees the
// writes it would see drawn one primitive at a time; and the threads are woken
// once per queue, not once per primitive. A long queue is handed to the
// other threads in chunks while the calling thread goes on queueing into a
// second one; a chunk is finished before the next starts, which keeps the
// order of every pixel's writes.

// A queued triangle: its window vertices and the rows it reaches within the scissor.
struct QueuedTri {
    u32 v[3];
    s32 y0, y1;
};

const u32 kMaxBands = (GX_MAX_EFB_HEIGHT + (1 << kBandShift) - 1) >> kBandShift;
// Past this many window vertices the queue is drawn: it bounds the storage.
const u32 kQueueVertices = 1u << 16;
// On several threads, a queue of this many triangles is started as a chunk.
const size_t kChunkTriangles = 2048;

struct Queue;

// A queue's drawing: its rows from band band0 on, in slices of run bands.
struct QueueJob {
    const Queue* q;
    u32 band0, run, slices;
};

// All storage is grown only, so that frames after the first allocate nothing.
struct Queue {
    std::vector<WinVtx> win; // the first nWin in use
    u32 nWin = 0;
    std::vector<u8> flags; // per vertex of the primitive being queued
    std::vector<QueuedTri> tris;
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
// Something is queued or being drawn (read by the calling thread only).
bool g_pending = false;
u64 g_triangles = 0; // set up since start

inline Queue& filling()
{
    return g_queues[g_fill];
}

// Room for k more window vertices; returns the first one's index.
u32 reserveWin(u32 k)
{
    Queue& q = filling();
    if (q.nWin + k > q.win.size())
        q.win.resize(std::max<size_t>({q.win.size() * 2, (size_t)q.nWin + k, 1024}));
    const u32 first = q.nWin;
    q.nWin += k;
    return first;
}

// Queues the triangle of window vertices a, b, c unless it draws nothing: no
// area (not counted either), or none of its rows and columns within the
// scissor (counted, as set up). The tests are rasterTriangle's own.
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
    q.tris.push_back({{a, b, c}, (s32)y0, (s32)y1});
    // Snapped units: twice the area in 1/256 pixels; a triangle reaching past the scissor counts at most all of it.
    const f32 most = (f32)(p.sx1 - p.sx0) * (f32)(p.sy1 - p.sy0);
    q.area += std::min((f32)(area < 0 ? -area : area) * (1.0f / 512.0f), most);
    q.y0 = std::min(q.y0, (s32)y0);
    q.y1 = std::max(q.y1, (s32)y1);
    g_pending = true;
}

// Queues the triangle of vertices ia, ib, ic of a primitive whose vertices
// have window slots from base on (flags saying which are finite and inside).
void queuePrimTriangle(const Pipe& p, const GXVertexOut* v, u32 base, u32 ia, u32 ib, u32 ic)
{
    const Queue& q = filling();
    const GXVertexOut &a = v[ia], &b = v[ib], &c = v[ic];
    const u8 f = q.flags[ia] & q.flags[ib] & q.flags[ic];
    if (!(f & VF_FINITE) || culled(p, a, b, c))
        return;
    if (f & VF_INSIDE) {
        queueTriangle(p, base + ia, base + ib, base + ic);
        return;
    }
    GXVertexOut poly[10], tmp[10];
    poly[0] = a;
    poly[1] = b;
    poly[2] = c;
    const u32 n = clipPolygon(poly, tmp, 3);
    if (n < 3)
        return;
    const u32 first = reserveWin(n);
    for (u32 i = 0; i < n; ++i)
        toWindow(p, poly[i], filling().win[first + i]);
    for (u32 i = 1; i + 1 < n; ++i)
        queueTriangle(p, first, first + i, first + i + 1);
}

// Triangles, strips, fans and quads: each vertex set in window space once,
// for all the triangles that share it.
void queueTriangles(const Pipe& p, u32 prim, const GXVertexOut* v, u32 n)
{
    Queue& q = filling();
    if (q.flags.size() < n)
        q.flags.resize(n);
    const u32 base = reserveWin(n);
    for (u32 i = 0; i < n; ++i) {
        u8 f = 0;
        if (finite(v[i])) {
            f = VF_FINITE;
            if (inside(v[i])) {
                f |= VF_INSIDE;
                toWindow(p, v[i], q.win[base + i]);
            }
        }
        q.flags[i] = f;
    }
    switch (prim) {
    case GX_TRIANGLES:
        for (u32 i = 0; i + 2 < n; i += 3)
            queuePrimTriangle(p, v, base, i, i + 1, i + 2);
        break;
    case GX_TRIANGLESTRIP:
        for (u32 i = 0; i + 2 < n; ++i) {
            if (i & 1)
                queuePrimTriangle(p, v, base, i + 1, i, i + 2);
            else
                queuePrimTriangle(p, v, base, i, i + 1, i + 2);
        }
        break;
    case GX_TRIANGLEFAN:
        for (u32 i = 1; i + 1 < n; ++i)
            queuePrimTriangle(p, v, base, 0, i, i + 1);
        break;
    default: // quads
        for (u32 i = 0; i + 3 < n; i += 4) {
            queuePrimTriangle(p, v, base, i, i + 1, i + 2);
            queuePrimTriangle(p, v, base, i, i + 2, i + 3);
        }
    }
}

// Lines and points become screen-space rectangles, two triangles each.
void queueQuad(const Pipe& p, const WinVtx* quad)
{
    const u32 first = reserveWin(4);
    for (u32 i = 0; i < 4; ++i) {
        WinVtx& w = filling().win[first + i];
        w = quad[i];
        snap(w);
    }
    queueTriangle(p, first, first + 1, first + 2);
    queueTriangle(p, first, first + 2, first + 3);
}

bool clipSegment(GXVertexOut& a, GXVertexOut& b)
{
    for (int plane = 0; plane < 3; ++plane) {
        f32 da = planeDist(a, plane), db = planeDist(b, plane);
        if (da < 0 && db < 0)
            return false;
        if (da < 0)
            lerpVertex(a, b, da / (da - db), a);
        else if (db < 0)
            lerpVertex(a, b, da / (da - db), b);
    }
    return true;
}

void queueLine(const Pipe& p, GXVertexOut a, GXVertexOut b)
{
    if (!finite(a) || !finite(b) || !clipSegment(a, b))
        return;
    WinVtx q[4];
    toWindow(p, a, q[0]);
    toWindow(p, b, q[2]);
    q[1] = q[0];
    q[3] = q[2];
    f32 h = p.lineWidth * 0.5f;
    bool xMajor = std::fabs(q[2].x - q[0].x) >= std::fabs(q[2].y - q[0].y);
    f32 ox = xMajor ? 0 : h, oy = xMajor ? h : 0;
    q[0].x -= ox, q[0].y -= oy;
    q[1].x += ox, q[1].y += oy;
    q[2].x += ox, q[2].y += oy;
    q[3].x -= ox, q[3].y -= oy;
    queueQuad(p, q);
}

void queuePoint(const Pipe& p, const GXVertexOut& a)
{
    if (!finite(a) || !inside(a))
        return;
    WinVtx q[4];
    toWindow(p, a, q[0]);
    q[1] = q[2] = q[3] = q[0];
    f32 h = p.pointSize * 0.5f;
    q[0].x -= h, q[0].y -= h;
    q[1].x += h, q[1].y -= h;
    q[2].x += h, q[2].y += h;
    q[3].x -= h, q[3].y += h;
    queueQuad(p, q);
}

// Kept from primitive to primitive and frame to frame (grown only).
std::vector<std::unique_ptr<Worker>> g_workers;

void initSpanCtx(SpanCtx& c)
{
    GXFrame& fb = gxFrameRaw();
    c.efb = fb.efb.data();
    c.zbuf = fb.zbuf.data();
    sizeMarks(c, fb.efb.size());
    c.n = 0;
    nextMarks(c);
}

// The queue drawn by one slice: on a single slice every triangle in turn;
// else the triangles reaching the slice's run of consecutive bands, in queue
// order (a run, not bands scattered over the screen, so that few triangles
// are set up by more than one slice).
void drawSlice(void* arg, u32 slice, u32 slices, u32 thread)
{
    const QueueJob& j = *static_cast<const QueueJob*>(arg);
    const Queue& q = *j.q;
    const Pipe& p = g_pipe;
    const WinVtx* win = q.win.data();
    Worker& w = *g_workers[thread];
    initSpanCtx(w.span);
    w.slice = slice;
    w.slices = slices;
    w.band0 = j.band0;
    w.run = j.run;
    if (slices == 1) {
        for (const QueuedTri& t : q.tris)
            rasterTriangle(p, w, &win[t.v[0]], &win[t.v[1]], &win[t.v[2]]);
    } else {
        for (u32 i : q.bins[slice]) {
            const QueuedTri& t = q.tris[i];
            rasterTriangle(p, w, &win[t.v[0]], &win[t.v[1]], &win[t.v[2]]);
        }
    }
    flushSpan(p, w);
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
        // Every thread's storage is sized now, not when a thread first
        // gets a slice: which threads get slices depends on the machine's
        // timing, and later frames must not allocate.
        for (u32 t = 0; t < threads; ++t)
            sizeMarks(g_workers[t]->span, gxFrameRaw().efb.size());
    }
    q.job = {&q, band0, run, slices};
}

void resetQueue(Queue& q)
{
    q.nWin = 0;
    q.tris.clear();
    q.area = 0;
    q.y0 = GX_MAX_EFB_HEIGHT;
    q.y1 = -1;
}

// Waits for the chunk being drawn, if any.
void finishChunk()
{
    if (!g_inFlight)
        return;
    gxTilesWait();
    resetQueue(g_queues[g_fill ^ 1]);
    g_inFlight = false;
}

// Hands the queue being filled to the other threads and goes on with the other.
void startChunk()
{
    finishChunk();
    Queue& q = filling();
    if (q.tris.empty()) {
        resetQueue(q);
        return;
    }
    planRun(q, true);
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

} // namespace gxr

using namespace gxr;

void gxRasterFlush()
{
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

void gxDrawPrimitive(u32 prim, const GXVertexOut* v, u32 n)
{
    if (!g_rasterize || gxFrameRaw().efb.empty())
        return;
    if (gxDirty || !g_pipe.valid) {
        // The queue was made with the state compiled so far.
        gxRasterFlush();
        compile();
        buildVarying(g_pipe);
        gxDirty = false;
    }
    const Pipe& p = g_pipe;
    if (p.sx0 >= p.sx1 || p.sy0 >= p.sy1)
        return;
    switch (prim) {
    case GX_TRIANGLES:
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN:
    case GX_QUADS: queueTriangles(p, prim, v, n); break;
    case GX_LINES:
        for (u32 i = 0; i + 1 < n; i += 2)
            queueLine(p, v[i], v[i + 1]);
        break;
    case GX_LINESTRIP:
        for (u32 i = 0; i + 1 < n; ++i)
            queueLine(p, v[i], v[i + 1]);
        break;
    case GX_POINTS:
        for (u32 i = 0; i < n; ++i)
            queuePoint(p, v[i]);
        break;
    default: break;
    }
    // On one thread nothing is gained by waiting: each primitive is drawn at
    // once, its window vertices still in cache. On several, a long queue goes
    // to the other threads in chunks (drawn while this thread goes on).
    const Queue& q = filling();
    if (gxTilesThreads() == 1)
        drawQueue();
    else if (q.tris.size() >= kChunkTriangles || q.nWin >= kQueueVertices)
        startChunk();
}
