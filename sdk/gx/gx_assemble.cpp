// Primitive assembly: the front end's batches decoded and set in window
// space (shared out to the drawing threads when long), clipped, and their
// triangles, lines and points queued in the order sent.
#include "gx/gx_front.h"
#include "gx/gx_queue.h"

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

} // namespace

u8 vertexFlags(const GXVertexOut& v)
{
    return !finite(v) ? 0 : inside(v) ? VF_FINITE | VF_INSIDE : VF_FINITE;
}

namespace {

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

// A triangle reaching past the clip volume: clipped, its vertices set in
// window space, and the fan queued. Apart, so that the triangles inside
// (nearly all) do not set up its storage.
__attribute__((noinline)) void queueClipped(const Pipe& p, const GXVertexOut& a, const GXVertexOut& b,
                                            const GXVertexOut& c)
{
    GXVertexOut poly[10], tmp[10];
    poly[0] = a;
    poly[1] = b;
    poly[2] = c;
    const u32 n = clipPolygon(poly, tmp, 3);
    if (n < 3)
        return;
    const u32 first = reserveWin(n);
    for (u32 i = 0; i < n; ++i)
        toWindow(p, poly[i], winVertices()[first + i]);
    for (u32 i = 1; i + 1 < n; ++i)
        queueTriangle(p, first, first + i, first + i + 1);
}

// Queues the triangle of vertices ia, ib, ic of a primitive whose vertices
// have window slots from base on (flags saying which are finite and inside).
inline void queuePrimTriangle(const Pipe& p, const GXVertexOut* v, const u8* flags, u32 base, u32 ia, u32 ib,
                              u32 ic)
{
    const GXVertexOut &a = v[ia], &b = v[ib], &c = v[ic];
    const u8 f = flags[ia] & flags[ib] & flags[ic];
    if (!(f & VF_FINITE) || culled(p, a, b, c))
        return;
    if (f & VF_INSIDE)
        queueTriangle(p, base + ia, base + ib, base + ic);
    else
        queueClipped(p, a, b, c);
}

// Each vertex of a triangle primitive in window space once, for all the
// triangles that share it, with its flags.
void windowVertices(const Pipe& p, const GXVertexOut* v, u8* flags, WinVtx* win, u32 n)
{
    u32 i = 0;
#ifdef __x86_64__
    if (p.wide)
        for (; i + 8 <= n; i += 8)
            toWindow8(p, v + i, win + i, flags + i);
#endif
    for (; i < n; ++i) {
        flags[i] = vertexFlags(v[i]);
        if (flags[i] & VF_INSIDE)
            toWindow(p, v[i], win[i]);
    }
}

// The triangles of a triangle primitive whose vertices are in window space
// from base on, in order.
void assembleTriangles(const Pipe& p, u32 prim, const GXVertexOut* v, const u8* flags, u32 base, u32 n)
{
    switch (prim) {
    case GX_TRIANGLES:
        for (u32 i = 0; i + 2 < n; i += 3)
            queuePrimTriangle(p, v, flags, base, i, i + 1, i + 2);
        break;
    case GX_TRIANGLESTRIP:
        for (u32 i = 0; i + 2 < n; ++i) {
            if (i & 1)
                queuePrimTriangle(p, v, flags, base, i + 1, i, i + 2);
            else
                queuePrimTriangle(p, v, flags, base, i, i + 1, i + 2);
        }
        break;
    case GX_TRIANGLEFAN:
        for (u32 i = 1; i + 1 < n; ++i)
            queuePrimTriangle(p, v, flags, base, 0, i, i + 1);
        break;
    default: // quads
        for (u32 i = 0; i + 3 < n; i += 4) {
            queuePrimTriangle(p, v, flags, base, i, i + 1, i + 2);
            queuePrimTriangle(p, v, flags, base, i, i + 2, i + 3);
        }
    }
}

// Lines and points become screen-space rectangles, two triangles each.
void queueQuad(const Pipe& p, const WinVtx* quad)
{
    const u32 first = reserveWin(4);
    for (u32 i = 0; i < 4; ++i) {
        WinVtx& w = winVertices()[first + i];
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

bool isTriangles(u32 prim)
{
    return prim == GX_TRIANGLES || prim == GX_TRIANGLESTRIP || prim == GX_TRIANGLEFAN || prim == GX_QUADS;
}

// The lines and points of a primitive.
void queueLinesPoints(const Pipe& p, u32 prim, const GXVertexOut* v, u32 n)
{
    switch (prim) {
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
}

// A batch's storage, grown only: frames after the first allocate nothing.
std::vector<GXVertexOut> g_out;
std::vector<u8> g_flags;
std::vector<u32> g_base; // each primitive's first window vertex

// Below this many vertices a batch is done on the calling thread alone.
const u32 kShareVertices = 256;
// Vertices a drawing thread takes at a time.
const u32 kVertexChunk = 128;

// The vertex work of a batch shared out: chunk by chunk, each vertex decoded
// and set in window space into its own place.
struct VertexJob {
    const Pipe* p;
    const gxv::BatchPrim* prims;
    u32 nPrims, nVerts;
    u32 groups; // the calling thread's attribute groups (each thread has its own)
    u32 chunk0; // chunks before it are done
};

GX_SETS_GROUPS void vertexChunk(void* arg, u32 chunk, u32, u32)
{
    const VertexJob& j = *static_cast<const VertexJob*>(arg);
    g_nGroups = j.groups;
    u32 a = (j.chunk0 + chunk) * kVertexChunk;
    const u32 b = std::min(a + kVertexChunk, j.nVerts);
    // The primitive holding vertex a: the last one starting at or before it.
    u32 k = (u32)(std::upper_bound(j.prims, j.prims + j.nPrims, a,
                                   [](u32 v, const gxv::BatchPrim& pr) { return v < pr.first; }) -
                  j.prims) - 1;
    WinVtx* win = winVertices();
    for (; a < b; ++k) {
        const gxv::BatchPrim& pr = j.prims[k];
        const u32 e = std::min(b, pr.first + pr.n), i0 = a - pr.first;
        if (e > a) {
            gxv::decodeVertices(pr.bytes + (size_t)i0 * pr.layout->size, *pr.layout, e - a, &g_out[a]);
            if (isTriangles(pr.prim))
                windowVertices(*j.p, &g_out[a], &g_flags[a], win + g_base[k] + i0, e - a);
        }
        a = std::max(a, e);
    }
}

} // namespace

} // namespace gxr

namespace gxv {

using namespace gxr;

bool rasterReady()
{
    if (!rasterOn())
        return false;
    if (gxDirty || !g_pipe.valid) {
        // Held primitives take the state they were sent with; queued
        // triangles keep theirs (see compile).
        gxFrontRelease();
        compile();
        buildVarying(g_pipe);
        gxDirty = false;
    }
    const Pipe& p = g_pipe;
    return p.sx0 < p.sx1 && p.sy0 < p.sy1;
}

void drawBatch(const BatchPrim* prims, u32 nPrims, u32 nVerts)
{
    const Pipe& p = g_pipe;
    if (g_out.size() < nVerts) {
        g_out.resize(nVerts);
        g_flags.resize(nVerts);
    }
    if (g_base.size() < nPrims)
        g_base.resize(nPrims);
    if (nVerts < kShareVertices || gxTilesThreads() == 1) {
        // One primitive after the other, as sent.
        for (u32 i = 0; i < nPrims; ++i) {
            const BatchPrim& pr = prims[i];
            GXVertexOut* v = &g_out[pr.first];
            decodeVertices(pr.bytes, *pr.layout, pr.n, v);
            if (isTriangles(pr.prim)) {
                const u32 base = reserveWin(pr.n);
                windowVertices(p, v, &g_flags[pr.first], winVertices() + base, pr.n);
                assembleTriangles(p, pr.prim, v, &g_flags[pr.first], base, pr.n);
            } else {
                queueLinesPoints(p, pr.prim, v, pr.n);
            }
            queuedSome();
        }
        return;
    }
    // The window vertices of the whole batch in the queue being filled (no
    // chunk is handed on before its triangles are queued), then its vertex
    // work, then its triangles queued in order. While the other threads draw
    // a chunk, this thread does the vertex work alone, chunk by chunk, and
    // shares out what is left once they are free (one job at a time on the
    // pool). Every vertex comes out the same on whichever thread.
    u32 need = 0;
    for (u32 i = 0; i < nPrims; ++i)
        need += isTriangles(prims[i].prim) ? prims[i].n : 0;
    roomFor(need);
    for (u32 i = 0; i < nPrims; ++i)
        g_base[i] = isTriangles(prims[i].prim) ? reserveWin(prims[i].n) : 0;
    VertexJob job{&p, prims, nPrims, nVerts, g_nGroups, 0};
    const u32 chunks = (nVerts + kVertexChunk - 1) / kVertexChunk;
    for (; job.chunk0 < chunks && chunkInFlight() && !chunkDrawn(); ++job.chunk0)
        vertexChunk(&job, 0, 1, 0);
    if (job.chunk0 + 1 < chunks) {
        finishChunk();
        gxTilesRun(vertexChunk, &job, chunks - job.chunk0);
    } else if (job.chunk0 < chunks) {
        vertexChunk(&job, 0, 1, 0);
    }
    for (u32 i = 0; i < nPrims; ++i) {
        const BatchPrim& pr = prims[i];
        const GXVertexOut* v = &g_out[pr.first];
        if (isTriangles(pr.prim))
            assembleTriangles(p, pr.prim, v, &g_flags[pr.first], g_base[i], pr.n);
        else
            queueLinesPoints(p, pr.prim, v, pr.n);
    }
    queuedSome();
}

} // namespace gxv
