// Triangle set-up and traversal: vertices to window space, integer edge
// functions, and each row's pixels gathered into spans with their depth and
// perspective-correct attributes.
#include "gx/gx_raster_internal.h"

namespace gxr {

thread_local u32 g_nGroups = 0; // attribute groups interpolated

namespace {

u8 g_groupSrc[kMaxGroups];    // first float of each in GXVertexOut
u8 g_groupLen[kMaxGroups];    // floats it takes (the rest of the group is 0)

} // namespace

void buildVarying(Pipe& p)
{
    g_nGroups = 0;
    p.colorGroups = 0;
    for (int c = 0; c < 2; ++c) {
        p.colorAt[c] = p.useColor[c] ? (int)g_nGroups : -1;
        p.colorGroups += p.useColor[c];
        if (p.useColor[c]) {
            g_groupSrc[g_nGroups] = (u8)(offsetof(GXVertexOut, color) / sizeof(f32) + 4 * c);
            g_groupLen[g_nGroups++] = 4;
        }
    }
    for (u32 t = 0; t < GX_MAX_TEXCOORD; ++t) {
        p.coordAt[t] = p.useCoord[t] ? (int)g_nGroups : 0;
        if (p.useCoord[t]) {
            g_groupSrc[g_nGroups] = (u8)(offsetof(GXVertexOut, tex) / sizeof(f32) + 3 * t);
            g_groupLen[g_nGroups++] = 3;
        }
    }
    for (u32 i = 0; i < p.nSamplers; ++i)
        p.samplers[i].group = p.coordAt[p.samplers[i].coord];
}

void toWindow(const Pipe& p, const GXVertexOut& v, WinVtx& w)
{
    f32 iw = 1.0f / v.clip[3];
    w.invW = iw;
    w.x = p.vpX + p.vpW * 0.5f * (1.0f + v.clip[0] * iw);
    w.y = p.vpY + p.vpH * 0.5f * (1.0f - v.clip[1] * iw);
    w.z = p.vpN + (p.vpF - p.vpN) * (1.0f + v.clip[2] * iw);
    const f32* f = reinterpret_cast<const f32*>(&v);
    for (u32 g = 0; g < g_nGroups; ++g) {
        const f32* s = f + g_groupSrc[g];
        v4f a = {s[0], s[1], s[2], g_groupLen[g] == 4 ? s[3] : 0.0f};
        w.a[g] = a * iw;
    }
    snap(w);
}

#ifdef __x86_64__
namespace {

// snap's rounding of eight 16ths, where they fit 32 bits (clearing fits
// where not): the same integers.
GX_AVX2 __attribute__((always_inline)) inline v8i roundLanes(v8f v, v8i& fits)
{
    fits &= (v8f)((v8i)v & 0x7fffffff) < 1e9f;
    // The lanes that do not fit are rounded as 0 (and thrown away): their
    // integers would overflow below.
    const v8f f = (v8f)((v8i)v & fits);
    const v8i i = __builtin_convertvector(f, v8i);
    const v8f d = f - __builtin_convertvector(i, v8f);
    return i - (d >= 0.5f) + (d <= -0.5f);
}

} // namespace

GX_AVX2 void toWindow8(const Pipe& p, const GXVertexOut* v, WinVtx* w, u8* flags)
{
    v8f c[4];
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 4; ++k)
            c[k][j] = v[j].clip[k];
    // The flags as finite() and inside() find them (a finite vertex's
    // distances are numbers).
    const v8f big = v8f{} + 1e30f, guard = v8f{} + 4.0f;
    v8i fin = (c[0] > -big) & (c[0] < big);
    for (int k = 1; k < 4; ++k)
        fin &= (c[k] > -big) & (c[k] < big);
    const v8f dist[7] = {c[2] + c[3], -c[2], c[3] - 1e-6f, guard * c[3] - c[0], guard * c[3] + c[0],
                         guard * c[3] - c[1], guard * c[3] + c[1]};
    v8i in = fin;
    for (const v8f& d : dist)
        in &= d >= 0.0f;
    const v8f one = v8f{} + 1.0f;
    const v8f iw = one / c[3];
    const v8f x = p.vpX + p.vpW * 0.5f * (one + c[0] * iw);
    const v8f y = p.vpY + p.vpH * 0.5f * (one - c[1] * iw);
    const v8f z = p.vpN + (p.vpF - p.vpN) * (one + c[2] * iw);
    v8i fits = in;
    const v8i sx = roundLanes(x * 16.0f, fits), sy = roundLanes(y * 16.0f, fits);
    const v8f fsx = __builtin_convertvector(sx, v8f) / 16.0f, fsy = __builtin_convertvector(sy, v8f) / 16.0f;
    // The groups' places read once (the stores below might be to them, for all the compiler knows).
    const u32 ng = g_nGroups;
    u8 src[kMaxGroups];
    bool four[kMaxGroups];
    for (u32 g = 0; g < ng; ++g) {
        src[g] = g_groupSrc[g];
        four[g] = g_groupLen[g] == 4;
    }
    for (int j = 0; j < 8; ++j) {
        flags[j] = (u8)((fin[j] & VF_FINITE) | (in[j] & VF_INSIDE));
        if (!in[j])
            continue;
        if (!fits[j]) {
            toWindow(p, v[j], w[j]);
            continue;
        }
        WinVtx& o = w[j];
        o.invW = iw[j];
        o.x = x[j];
        o.y = y[j];
        o.z = z[j];
        o.sx = sx[j];
        o.sy = sy[j];
        o.fsx = fsx[j];
        o.fsy = fsy[j];
        const f32* f = reinterpret_cast<const f32*>(&v[j]);
        for (u32 g = 0; g < ng; ++g) {
            const f32* s = f + src[g];
            const v4f a = {s[0], s[1], s[2], four[g] ? s[3] : 0.0f};
            o.a[g] = a * iw[j];
        }
    }
}
#endif

namespace {

inline s64 floorDiv(s64 a, s64 b)
{
    // Below 2^52 both are exact doubles and the rounded quotient never
    // reaches the next integer (it is at least 1 / b away, more than the
    // rounding error), so its floor is the integers' own: a division unit
    // that is far quicker than the 64-bit integer one on most processors.
    const s64 kExact = (s64)1 << 52;
    if (a > -kExact && a < kExact && b > -kExact && b < kExact) {
        const double q = (double)a / (double)b;
        const s64 t = (s64)q; // towards zero
        return t - ((double)t > q);
    }
    s64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// floor(K / D) for D > 0 as K grows by a fixed step each row: quotient and
// remainder carried along, two divisions per edge (the step's only where a
// second row needs it) instead of one per row.
struct EdgeStep {
    s64 q, r, d;   // K = q d + r, 0 <= r < d
    s64 dq, dr;    // the step as quotient and remainder
    // more: another row follows (the two divisions then run side by side,
    // rather than the step's waiting for the next row).
    void init(s64 k, s64 den, s64 stepK, bool more)
    {
        d = den;
        q = floorDiv(k, d);
        r = k - q * d;
        if (more) {
            dq = floorDiv(stepK, d);
            dr = stepK - dq * d;
        }
    }
    void next()
    {
        q += dq;
        r += dr;
        s64 carry = r >= d;
        q += carry;
        r -= d & -carry;
    }
};

// Window depth to 24 bits (the top 16 kept in 16-bit formats).
template <typename VF, typename VI>
__attribute__((always_inline)) inline VI windowDepth(VF d, s32 zMask)
{
    const VF zd = d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f;
    return __builtin_convertvector(zd * 16777215.0f + 0.5f, VI) & zMask;
}

// The buffer indices and window depth of a row piece of m pixels from x on,
// gathered from span index n on: no running sum, so as many lanes at a time
// as V holds, each lane the scalar's operations (the arrays have room for
// the last group's spare lanes). Fog alone reads the depth as it was.
template <typename VF, typename VI>
__attribute__((always_inline)) inline void pieceDepthLanes(SpanCtx& ctx, int n, int m, s32 x, u32 at0, f32 zrow,
                                                           f32 zdx, f32 fx0, s32 zMask, bool fog)
{
    constexpr int N = sizeof(VI) / sizeof(s32);
    VI lanes;
    for (int k = 0; k < N; ++k)
        lanes[k] = k;
    // A plane facing the screen has one depth along the row (zrow + 0 x).
    const bool level = zdx == 0.0f;
    const VF dLevel = VF{} + (zrow + 0.0f);
    const VI zLevel = windowDepth<VF, VI>(dLevel, zMask);
    for (int i = 0; i < m; i += N) {
        const VI a = lanes + (s32)(at0 + (u32)i);
        VF d = dLevel;
        VI z = zLevel;
        if (!level) {
            const VI xi = lanes + (x + i);
            d = zrow + zdx * (__builtin_convertvector(xi, VF) + 0.5f - fx0);
            z = windowDepth<VF, VI>(d, zMask);
        }
        if (fog)
            std::memcpy(&ctx.in.depth[n + i], &d, sizeof d);
        std::memcpy(&ctx.z[n + i], &z, sizeof z);
        std::memcpy(&ctx.at[n + i], &a, sizeof a);
    }
}

// Whether every lane of a comparison's result is set.
inline bool allLanes(v4i eq)
{
#ifdef __SSE2__
    return _mm_movemask_ps((__m128)eq) == 15;
#else
    return eq[0] & eq[1] & eq[2] & eq[3] & 1;
#endif
}

// A triangle ready for traversal: its rows, edges and attribute planes.
struct TriSetup {
    int x0, x1, y0, y1;    // bounds within the scissor
    s64 A[3], B[3], C[3];  // edge functions
    f32 fx0, fy0;          // first vertex, where the planes start
    f32 w0, wdx, wdy;      // 1 / w
    bool affine;           // 1 / w the same at every pixel
    f32 z0, zdx, zdy;      // window depth
    const v4f* a0;         // attribute groups over w at the first vertex
    v4f gdx[kMaxGroups], gdy[kMaxGroups];
};

// The running sums of a row piece from its first pixel: 1 / w and the
// attribute groups over w (perPixel: the groups it writes at each pixel,
// stepped: those that change along the row), and where they go in the span.
struct Chain {
    int n = 0, m = 0;
    f32 vw = 0, wConst = 0;
    u32 perPixel = 0, stepped = 0;
    v4f vary[kMaxGroups];
};

// One pixel of a piece: the sums' values, then their next step, in the
// order pixel-by-pixel stepping takes (Eye: 1 / w kept for the fog).
template <int NG, bool Affine, bool Eye>
__attribute__((always_inline)) inline void chainPixel(SpanIn& in, Chain& c, int i, u32 count, const v4f* gdx,
                                                     f32 wdx)
{
    if constexpr (Affine) {
        for (u32 g = 0; g < count; ++g)
            if (c.stepped >> g & 1) {
                in.attr[c.n + i][g] = c.vary[g] * c.wConst;
                c.vary[g] += gdx[g];
            }
    } else {
        const f32 e = 1.0f / c.vw;
        if (Eye)
            in.eye[c.n + i] = e;
        c.vw += wdx;
        for (u32 g = 0; g < count; ++g)
            if (c.perPixel >> g & 1) {
                in.attr[c.n + i][g] = c.vary[g] * e;
                if (c.stepped >> g & 1)
                    c.vary[g] += gdx[g];
            }
    }
}

// The pieces a and (when both) b to their ends. Each sum is a chain of
// additions that waits on its own last one: two pieces stepped side by
// side take little longer than one.
template <int NG, bool Affine, bool Eye>
__attribute__((always_inline)) inline void runChains(SpanIn& in, Chain& a, Chain* b, u32 count, const v4f* gdx,
                                                    f32 wdx)
{
    // A piece with no sum to write (every group the same along the row, and
    // no 1 / w kept) needs no step.
    auto idle = [](const Chain& c) { return Affine ? !c.stepped : !Eye && !c.perPixel; };
    if (b && idle(*b))
        b = nullptr;
    if (idle(a)) {
        if (b)
            for (int j = 0; j < b->m; ++j)
                chainPixel<NG, Affine, Eye>(in, *b, j, count, gdx, wdx);
        return;
    }
    int i = 0;
    if (b) {
        for (const int k = std::min(a.m, b->m); i < k; ++i) {
            chainPixel<NG, Affine, Eye>(in, a, i, count, gdx, wdx);
            chainPixel<NG, Affine, Eye>(in, *b, i, count, gdx, wdx);
        }
        for (int j = i; j < b->m; ++j)
            chainPixel<NG, Affine, Eye>(in, *b, j, count, gdx, wdx);
    }
    for (; i < a.m; ++i)
        chainPixel<NG, Affine, Eye>(in, a, i, count, gdx, wdx);
}

// Walks the rows of a triangle, adding each covered pixel to the span
// (shading it whenever it fills, or before a pixel it already holds);
// perspective-correct at every pixel: the attributes over w, divided by
// 1 / w. NG is the number of attribute groups, or -1 for any.
// Wide: the 256-bit lanes for depth (the caller is built for them).
// Affine: 1 / w the same at every pixel. Eye: the fog reads 1 / w.
template <int NG, bool Wide, bool Affine, bool Eye>
__attribute__((always_inline)) inline void traverseLanes(const Pipe& p, Worker& w, const TriSetup& t, u32 ng)
{
    SpanCtx& ctx = w.span;
    SpanIn& in = ctx.in;
    const u32 count = NG >= 0 ? (u32)NG : ng;
    v4f gdx[kMaxGroups], gdy[kMaxGroups], a0[kMaxGroups];
    for (u32 g = 0; g < count; ++g) {
        gdx[g] = t.gdx[g];
        gdy[g] = t.gdy[g];
        a0[g] = t.a0[g];
    }
    // Per row, the pixels x with E(16 x + 8, py) >= 0 for every edge: for
    // K = B py + C + 8 A, x >= ceil(-K / 16 A) where A > 0, x <= floor(K / -16 A)
    // where A < 0, and no pixel where A = 0 and K < 0.
    // The per-row choices are selects rather than branches: the edges' signs
    // change from triangle to triangle.
    const s32 zMask = p.z16 ? 0xffff00 : 0xffffff;
    const bool fog = p.fog != GX_FOG_NONE;
    EdgeStep step[3];
    s64 K[3];
    bool left[3], right[3], flat[3];
    for (int i = 0; i < 3; ++i) {
        left[i] = t.A[i] > 0;
        right[i] = t.A[i] < 0;
        flat[i] = t.A[i] == 0;
        if (flat[i])
            step[i].init(0, 1, 0, true); // stepped with the others, never read
    }
    // The edges at row y, found directly (exactly what stepping gives), to
    // be stepped to row ye.
    auto start = [&](int y, int ye) {
        for (int i = 0; i < 3; ++i) {
            K[i] = t.B[i] * ((s64)y * 16 + 8) + t.C[i] + 8 * t.A[i];
            if (!flat[i])
                step[i].init(K[i], left[i] ? 16 * t.A[i] : -16 * t.A[i], 16 * t.B[i], ye > y);
        }
    };
    // A row's last piece waits for the next row's, so that the two are
    // stepped together; it is stepped alone before the span is shaded.
    Chain cur, pend;
    for (u32 g = 0; g < count; ++g)
        cur.vary[g] = pend.vary[g] = v4f{}; // the groups in use alone
    bool pending = false;
    auto settle = [&] {
        if (pending)
            runChains<NG, Affine, Eye>(in, pend, nullptr, count, gdx, t.wdx);
        pending = false;
    };
    // The rows in one run on a single slice; else the bands this slice owns,
    // the others passed over without stepping through them.
    for (int yb = t.y0; yb <= t.y1;) {
        const int ye = w.slices == 1 ? t.y1 : std::min(t.y1, yb | ((1 << kBandShift) - 1));
        if (!w.ownsRow(yb)) {
            yb = ye + 1;
            continue;
        }
        start(yb, ye);
        for (int y = yb; y <= ye; ++y) {
            s64 lo = t.x0, hi = t.x1;
            bool empty = false;
            for (int i = 0; i < 3; ++i) {
                s64 q = step[i].q;
                lo = left[i] && -q > lo ? -q : lo; // ceil(-K / D) = -floor(K / D)
                hi = right[i] && q < hi ? q : hi;
                empty |= flat[i] && K[i] < 0;
            }
            if (y < ye)
                for (int i = 0; i < 3; ++i) {
                    step[i].next();
                    K[i] += 16 * t.B[i];
                }
            if (empty || lo > hi)
                continue;
            f32 cx = (f32)lo + 0.5f - t.fx0, cy = (f32)y + 0.5f - t.fy0;
            cur.vw = t.w0 + t.wdx * cx + t.wdy * cy;
            v4f* const vary = cur.vary;
            for (u32 g = 0; g < count; ++g)
                vary[g] = a0[g] + gdx[g] * cx + gdy[g] * cy;
            const f32 zrow = t.z0 + t.zdy * cy;
            const u32 row = (u32)y * GX_MAX_EFB_WIDTH;
            // Read only without perspective: a division per row spared otherwise.
            const f32 wConst = Affine ? 1.0f / cur.vw : 0.0f;
            cur.wConst = wConst;
            // The row in pieces that fit the span; a piece holding a pixel the
            // span already has is shaded after what is gathered.
            // A group whose step leaves it unchanged (a constant colour, say)
            // is the same at every pixel of the row: no running sum. With
            // perspective each pixel is still divided, and stepping such a sum
            // gives it back bit for bit: not looked for.
            u32 fixedGroups = 0;
            if (Affine)
                for (u32 g = 0; g < count; ++g) {
                    // Bit for bit (a sign of zero or a NaN counts), in registers.
                    const v4i eq = (v4i)(vary[g] + gdx[g]) == (v4i)vary[g];
                    fixedGroups |= (u32)allLanes(eq) << g;
                }
            int n = ctx.n;
            // A row long enough to fill a span starts one of its own rather
            // than break the run gathered so far: runs take the fast paths.
            if (n > 0 && ctx.run && row + (u32)lo != ctx.runEnd && hi - lo + 1 >= kSpan) {
                ctx.n = n;
                settle();
                flushSpan(p, w);
                n = 0;
            }
            for (s64 x = lo; x <= hi;) {
                const int m = (int)std::min<s64>(hi - x + 1, kSpan - n);
                const u32 at0 = row + (u32)x;
                // Pieces of one triangle never share a pixel (each row's
                // span is its own), but triangles of a primitive may: a
                // mesh folding over itself, or a strip drawn twice.
                if (!claimPiece(ctx, at0, m)) {
                    ctx.n = n;
                    settle();
                    flushSpan(p, w);
                    n = 0;
                    claimPiece(ctx, at0, m);
                }
                ctx.run = n == 0 || (ctx.run && at0 == ctx.runEnd);
                ctx.runEnd = at0 + (u32)m;
#ifdef __x86_64__
                if constexpr (Wide)
                    pieceDepthLanes<v8f, v8i>(ctx, n, m, (s32)x, at0, zrow, t.zdx, t.fx0, zMask, fog);
                else
#endif
                    pieceDepthLanes<v4f, v4i>(ctx, n, m, (s32)x, at0, zrow, t.zdx, t.fx0, zMask, fog);
                f32* eye = in.eye + n;
                if (n == 0)
                    ctx.uniform = 0;
                // Groups whose value at each pixel is their value over w times 1 / w.
                u32 perPixel = 0;
                for (u32 g = 0; g < count; ++g) {
                    const bool same = Affine && (fixedGroups >> g & 1);
                    const v4f u = vary[g] * wConst; // every pixel's value when same
                    if (g < p.colorGroups) {
                        if (same && n == 0) {
                            ctx.uniform |= 1u << g;
                            ctx.uniformValue[g] = u;
                            continue;
                        }
                        if (ctx.uniform >> g & 1) {
                            if (same && !std::memcmp(&u, &ctx.uniformValue[g], sizeof u))
                                continue;
                            // The span's pixels so far take the value they were spared.
                            for (int i = 0; i < n; ++i)
                                in.attr[i][g] = ctx.uniformValue[g];
                            ctx.uniform &= ~(1u << g);
                        }
                    }
                    if (same)
                        for (int i = 0; i < m; ++i)
                            in.attr[n + i][g] = u;
                    else
                        perPixel |= 1u << g;
                }
                // 1 / w and the attributes over w are running sums, added in
                // the same order as pixel by pixel.
                if (Affine && Eye)
                    std::fill_n(eye, m, wConst);
                cur.n = n;
                cur.m = m;
                cur.perPixel = perPixel;
                cur.stepped = perPixel & ~fixedGroups;
                if (x + m > hi && !pending && y < ye) {
                    // The row's last piece, another row to come.
                    pend.n = n;
                    pend.m = m;
                    pend.vw = cur.vw;
                    pend.wConst = wConst;
                    pend.perPixel = cur.perPixel;
                    pend.stepped = cur.stepped;
                    for (u32 g = 0; g < count; ++g)
                        pend.vary[g] = vary[g];
                    pending = true;
                } else {
                    runChains<NG, Affine, Eye>(in, cur, pending ? &pend : nullptr, count, gdx, t.wdx);
                    pending = false;
                }
                n += m;
                x += m;
                if (n == kSpan) {
                    ctx.n = n;
                    settle();
                    flushSpan(p, w);
                    n = 0;
                }
            }
            ctx.n = n;
        }
        yb = ye + 1;
    }
    settle();
}

template <int NG>
void traverse(const Pipe& p, Worker& w, const TriSetup& t, u32 ng)
{
    const bool eye = readsEye(p);
    if (t.affine)
        eye ? traverseLanes<NG, false, true, true>(p, w, t, ng) : traverseLanes<NG, false, true, false>(p, w, t, ng);
    else
        eye ? traverseLanes<NG, false, false, true>(p, w, t, ng) : traverseLanes<NG, false, false, false>(p, w, t, ng);
}

#ifdef __x86_64__
template <int NG>
GX_AVX2 void traverseWide(const Pipe& p, Worker& w, const TriSetup& t, u32 ng)
{
    const bool eye = readsEye(p);
    if (t.affine)
        eye ? traverseLanes<NG, true, true, true>(p, w, t, ng) : traverseLanes<NG, true, true, false>(p, w, t, ng);
    else
        eye ? traverseLanes<NG, true, false, true>(p, w, t, ng) : traverseLanes<NG, true, false, false>(p, w, t, ng);
}
#endif

template <int NG>
void traverseAny(const Pipe& p, Worker& w, const TriSetup& t, u32 ng)
{
#ifdef __x86_64__
    if (p.wide) {
        traverseWide<NG>(p, w, t, ng);
        return;
    }
#endif
    traverse<NG>(p, w, t, ng);
}

} // namespace

void rasterTriangle(const Pipe& p, Worker& w, const WinVtx* v0, const WinVtx* v1, const WinVtx* v2, int x0, int x1,
                    int y0, int y1)
{
    if (!w.ownsAny(y0, y1))
        return;
    // Positions snapped to 1/16 pixel.
    s64 X[3], Y[3];
    const WinVtx* v[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
        X[i] = v[i]->sx;
        Y[i] = v[i]->sy;
    }
    // Edge i runs from vertex i to vertex i+1: E = A x + B y + C, positive inside.
    s64 A[3], B[3], C[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        A[i] = -(Y[j] - Y[i]);
        B[i] = X[j] - X[i];
        C[i] = -(A[i] * X[i] + B[i] * Y[i]);
        bool topLeft = A[i] > 0 || (A[i] == 0 && B[i] > 0);
        C[i] -= !topLeft;
    }
    // Attribute planes over snapped positions: value = a0 + dx * (x - x0) + dy * (y - y0).
    const f32 fx[3] = {v[0]->fsx, v[1]->fsx, v[2]->fsx}, fy[3] = {v[0]->fsy, v[1]->fsy, v[2]->fsy};
    f32 ex1 = fx[1] - fx[0], ey1 = fy[1] - fy[0], ex2 = fx[2] - fx[0], ey2 = fy[2] - fy[0];
    f32 inv = 1.0f / (ex1 * ey2 - ex2 * ey1);
    auto plane = [&](auto a0, auto a1, auto a2, auto& dx, auto& dy) {
        auto d1 = a1 - a0, d2 = a2 - a0;
        dx = (d1 * ey2 - d2 * ey1) * inv;
        dy = (d2 * ex1 - d1 * ex2) * inv;
    };
    const u32 ng = g_nGroups;
    f32 wdx, wdy, zdx, zdy;
    plane(v[0]->invW, v[1]->invW, v[2]->invW, wdx, wdy);
    plane(v[0]->z, v[1]->z, v[2]->z, zdx, zdy);
    TriSetup t;
    for (u32 g = 0; g < ng; ++g)
        plane(v[0]->a[g], v[1]->a[g], v[2]->a[g], t.gdx[g], t.gdy[g]);
    // Without perspective (w the same at every corner) 1 / w is one value.
    const bool affine = wdx == 0 && wdy == 0;
    t.x0 = x0;
    t.x1 = x1;
    t.y0 = y0;
    t.y1 = y1;
    for (int i = 0; i < 3; ++i) {
        t.A[i] = A[i];
        t.B[i] = B[i];
        t.C[i] = C[i];
    }
    t.fx0 = fx[0];
    t.fy0 = fy[0];
    t.w0 = v[0]->invW;
    t.wdx = wdx;
    t.wdy = wdy;
    t.affine = affine;
    t.z0 = v[0]->z;
    t.zdx = zdx;
    t.zdy = zdy;
    t.a0 = v[0]->a;
    switch (ng) {
    case 0: traverseAny<0>(p, w, t, ng); break;
    case 1: traverseAny<1>(p, w, t, ng); break;
    case 2: traverseAny<2>(p, w, t, ng); break;
    case 3: traverseAny<3>(p, w, t, ng); break;
    default: traverseAny<-1>(p, w, t, ng); break;
    }
}

} // namespace gxr
