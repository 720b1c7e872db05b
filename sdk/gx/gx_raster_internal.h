// The rasteriser: clipping, primitive assembly, triangle set-up with integer
// edge functions (4 bits of sub-pixel precision, top-left fill rule, each
// row's span found without a division), perspective-correct interpolation,
// and the pixel pipeline (texturing, texture environment, alpha compare, fog,
// depth, blending) that the current state compiles into. The pipeline runs
// over spans of up to 64 pixels gathered from a primitive's rows and
// triangles, each step over the whole span with the state's decisions taken
// once, on 16-bit channel vectors two pixels wide; every result is the one
// the per-pixel integer arithmetic gives. Nothing is allocated per pixel.
//
// What the rasteriser's files share, for them alone: the vectors, the
// compiled state, a span's storage, the hot helpers (inline, so that they
// stay inlined in every file) and the few calls from one file to another.
// gx_raster.cpp compiles the state, gx_sample.cpp samples textures,
// gx_combine.cpp runs the texture environment's stages, gx_span.cpp the
// pixel stage, gx_triangle.cpp sets up and walks triangles, and gx_queue.cpp
// clips and queues primitives and draws the queue.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_state.h"
#include "gx/gx_tiles.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

// Helpers shared by the portable and the 256-bit code are always inlined
// (a call passing 256-bit vectors to code built without AVX would pass them
// wrongly): the note on such calls concerns none that exists.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace gxr {

// ---- Vectors ----
// GCC vector extensions: SSE2 code on x86-64, plain code elsewhere. A v8s
// holds two pixels' r, g, b, a.
typedef s16 v8s __attribute__((vector_size(16)));
typedef u16 v8u __attribute__((vector_size(16)));
typedef s32 v4i __attribute__((vector_size(16)));
typedef f32 v4f __attribute__((vector_size(16)));
typedef u8 v8b __attribute__((vector_size(8)));
typedef u32 v2u __attribute__((vector_size(8)));
typedef u32 v4u __attribute__((vector_size(16)));
typedef u8 v16b __attribute__((vector_size(16)));

const v8s kColorLanes = {-1, -1, -1, 0, -1, -1, -1, 0};
const v8s kAlphaLanes = {0, 0, 0, -1, 0, 0, 0, -1};

const v8s kWhite = {255, 255, 255, 255, 255, 255, 255, 255}, kOne = kWhite;
const v8s kHalf = {128, 128, 128, 128, 128, 128, 128, 128}, kZero = {};

inline v8s splat4(int r, int g, int b, int a)
{
    return v8s{(s16)r, (s16)g, (s16)b, (s16)a, (s16)r, (s16)g, (s16)b, (s16)a};
}

inline v8s vmin(v8s a, v8s b)
{
    return a < b ? a : b;
}

inline v8s vmax(v8s a, v8s b)
{
    return a > b ? a : b;
}

// Two packed r | g << 8 | b << 16 | a << 24 pixels to channel lanes, and back
// (lanes already within 0..255).
inline v8u unpack2(u32 a, u32 b)
{
    // Bytes interleaved with zeros (one unpack instruction on x86-64).
    v16b p = (v16b)v4u{a, b, 0, 0}, z = {};
    return (v8u)__builtin_shufflevector(p, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}

inline v2u pack2(v8u v)
{
    return (v2u)__builtin_convertvector(v, v8b);
}

#ifdef __x86_64__
// The 256-bit code: built for AVX2 function by function, and run only where
// the processor has it (see wideVectors).
#define GX_AVX2 __attribute__((target("avx2")))

typedef s16 v16s __attribute__((vector_size(32)));
typedef u16 v16u __attribute__((vector_size(32)));
typedef f32 v8f __attribute__((vector_size(32)));
typedef s32 v8i __attribute__((vector_size(32)));

GX_AVX2 inline v16s widen(v8s x)
{
    return __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
}
#endif

// Lane arithmetic written once for the portable pairs (v8s) and the 256-bit
// pairs of pairs (v16s) is always inlined, so that each use is compiled for
// its caller's width; it calls nothing built for another width.
#define GX_LANES __attribute__((always_inline)) inline

// A pair's lanes in every pair of V.
template <typename V>
GX_LANES V lanesOf(const v8s& v)
{
#ifdef __x86_64__
    if constexpr (sizeof(V) == sizeof(v16s))
        return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    else
#endif
        return v;
}

// Each pixel's channel Ch in its four lanes.
template <int Ch, typename V>
GX_LANES V channelLanes(V v)
{
#ifdef __x86_64__
    if constexpr (sizeof(V) == sizeof(v16s))
        return __builtin_shufflevector(v, v, Ch, Ch, Ch, Ch, 4 + Ch, 4 + Ch, 4 + Ch, 4 + Ch, 8 + Ch, 8 + Ch, 8 + Ch,
                                       8 + Ch, 12 + Ch, 12 + Ch, 12 + Ch, 12 + Ch);
    else
#endif
        return __builtin_shufflevector(v, v, Ch, Ch, Ch, Ch, 4 + Ch, 4 + Ch, 4 + Ch, 4 + Ch);
}

// ---- Compiled state ----

// Where a stage operand comes from: the four registers, this stage's texture
// and rasterised colours, the constants.
enum Src : u8 { S_PREV, S_REG0, S_REG1, S_REG2, S_TEX, S_RAS, S_ONE, S_HALF, S_ZERO, S_KONST, S_COUNT };

struct Operand {
    u8 color;   // source of the r, g, b lanes
    bool bcast; // they take the source's alpha
    u8 alpha;   // source of the a lane
    // How the operand is read over a span: one value, one source's lanes as
    // they are, or lanes put together from two sources first.
    enum Kind : u8 { CONST, PLAIN, MIXED } kind;
    bool zero; // constant zero in every lane
};

// How much of the blend a (1 - c) + b c a stage needs: none (c and a, or a
// and b, zero), a alone (c zero), b c (a zero), all of it.
enum Shape : u8 { SH_NONE, SH_A, SH_BC, SH_FULL };

// The loops a stage without comparisons can run: any blend; b c alone (a
// and d zero, no bias, scale or subtraction); d plus a constant (the blend's
// inputs all constant).
enum Kernel : u8 { K_ANY, K_PRODUCT, K_OFFSET };

struct Stage {
    Operand in[4]; // a, b, c, d
    u8 cOp, aOp, cOut, aOut;
    bool cClamp, aClamp;
    bool compare; // either half compares
    bool readsTex, readsRas; // once classified: what its loop reads
    s8 sampler; // texture sample feeding this stage, -1 for none
    s8 ras;     // colour channel 0 or 1, -1 for zero
    u8 texSwap[4], rasSwap[4];
    bool texSwapped, rasSwapped; // the swap is not the identity (once classified: and is read)
    v8s texTake[4], rasTake[4];  // the lanes that take each channel through the swap
    Shape shape;
    Kernel kernel;
    u8 needs;    // operands the blend reads (bit j for in[j])
    bool scaled; // some lane's scale is not 1
    bool last;   // the result goes to the span's output, not to registers
    // A product whose result only the next stage, an offset, reads: the two
    // run as one loop (fuseNext here, fused there).
    bool fuseNext, fused;
    // Per lane (colour half in r, g, b; alpha half in a): the konst colour,
    // bias, scale as a multiplier before a halving shift, sign of the blend
    // (0 add, -1 subtract) and the clamp range.
    v8s konst, bias, mul, sign, lo, hi;
    v8s value[4]; // the constant operands
    v8s offset;   // K_OFFSET: the constant blend, signed, plus the bias
};

struct SpanIn;
struct Sampler;
typedef void (*SampleFn)(const Sampler&, const SpanIn&, v8s*, int);
// Two samplers' loop in one: the textures' samples at the same coordinates.
typedef void (*SamplePairFn)(const Sampler&, const Sampler&, const SpanIn&, v8s*, v8s*, int);

struct Sampler {
    GXSampler tex;
    u32 coord;
    int group; // attribute group of the coordinate
    bool projective;
    SampleFn fn;
    // Set where the next sampler reads a texture of the same size, wrap and
    // filter at the same coordinate: both sampled by one loop, which finds
    // the texels' places once.
    SamplePairFn pairFn = nullptr;
};

inline bool pow2(u32 n)
{
    return (n & (n - 1)) == 0;
}

// The pixel stage's choices, made once per state (see gx_span.cpp). The
// alpha compare: each comparison as the range of alphas it passes, inverted
// where inv is set; the two joined as ((c0 ^ c1) & either | c0 & c1 & both) ^ flip.
struct AlphaLanes {
    v8s lo[2], hi[2], inv[2];
    v8s either, both, flip;
};

// The blend: each factor ([0] the source's, [1] the buffer's) as the lanes
// it takes of the source's and the buffer's colours and alphas, then
// inverted (x ^ 255 is 255 - x); a logic operation as its four minterms
// (the bits where both, the source alone, the buffer alone, neither are set).
enum BlendKind : u8 { BK_NONE, BK_BLEND, BK_SUBTRACT, BK_LOGIC };
// Blends common enough to have loops of their own, where the general lane
// masks cost more than the arithmetic: translucency by the source's alpha
// (source alpha, inverse source alpha), darkening by the buffer's alpha
// (zero, inverse buffer alpha) and the logic and. In the two blends each
// lane's factors add up to at most 255, so s s' + d d' stays within
// 255 * 255, its 256th and the rounding within 65535, and no sum needs
// saturating.
enum Shortcut : u8 { SC_NONE, SC_OVER, SC_DARKEN, SC_AND };
struct BlendLanes {
    v8s srcColor[2], dstColor[2], srcAlpha[2], dstAlpha[2], invert[2];
    v8s minterm[4];
};

struct Pipe {
    bool valid = false;
    u32 nStages = 0;
    Stage stages[GX_MAX_TEVSTAGE];
    u32 nSamplers = 0;
    Sampler samplers[GX_MAX_TEVSTAGE];
    bool useColor[2] = {};
    bool useCoord[GX_MAX_TEXCOORD] = {};
    v8s regInit[4];
    bool regRead[4] = {}; // some stage reads the register
    // Stage inputs can leave 0..255 only through unclamped stages or registers set out of range.
    bool clampInputs = false;
    // Attribute groups (four floats each) of the colours and coordinates.
    int colorAt[2] = {-1, -1};
    u32 colorGroups = 0; // the colours' groups come first
    int coordAt[GX_MAX_TEXCOORD];
    // Pixel stage.
    bool alphaTest = false;
    bool zCompare, zUpdate, zEarly;
    GXCompare zFunc;
    bool colorWrite, alphaWrite;
    AlphaLanes alphaLanes;
    BlendKind blend;
    BlendLanes blendLanes;
    Shortcut shortcut; // of the blend, chosen once per state
    GXFogType fog;
    f32 fogA = 0, fogB = 0;
    int fogColor[3];
    f32 fogNear, fogFar;
    u32 pixelFmt;
    bool z16;
    // The write: lanes taken from the new colour (the rest keep the buffer's),
    // then what the pixel format keeps of each channel (see quantizeLanes).
    v8s writeLanes;
    v8u qKeep, qMul, qForce;
    bool keepOldAlpha; // the format has alpha and its update is off
    bool outClamped;   // the last stage clamps both halves: its result is already 0..255
    // Scissor, clamped to the buffer.
    int sx0, sy0, sx1, sy1;
    // Viewport.
    f32 vpX, vpY, vpW, vpH, vpN, vpF;
    GXCullMode cull;
    bool wide; // the processor's wider vectors are used
    // Runs of one colour under a blend shortcut, no texture, fog, alpha
    // compare or depth update (full-screen darkening passes): depth test
    // and write in one pass over the buffers (see shadeSpan).
    bool fillRuns;
    f32 lineWidth, pointSize;
};

extern Pipe g_pipe;

// Whether the fog reads each pixel's 1 / w (the perspective kinds): else
// the traversal leaves it unset.
inline bool readsEye(const Pipe& p)
{
    return p.fog != GX_FOG_NONE && p.fog < GX_FOG_ORTHO_LIN;
}

inline v8s bcastAlpha(v8s v)
{
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
}

inline v8s clampByte(v8s v)
{
    return vmin(vmax(v, kZero), kWhite);
}

// The blend a (1 - c) + b c of a shape's inputs (0..255 after Clamp's clamp),
// c taken as c + c / 128 so that 255 weighs 256, rounded.
template <bool Clamp, Shape S>
inline v8s blendLanes(v8s a, v8s b, v8s c)
{
    if constexpr (S == SH_NONE) {
        return kZero;
    } else if constexpr (S == SH_A) {
        return Clamp ? clampByte(a) : a;
    } else {
        if (Clamp) {
            b = clampByte(b);
            c = clampByte(c);
        }
        v8u cw = (v8u)(c + (c >> 7));
        v8u sum = (v8u)b * cw + 128;
        if constexpr (S == SH_FULL)
            sum += (v8u)(Clamp ? clampByte(a) : a) * (256 - cw);
        return (v8s)(sum >> 8);
    }
}

inline int clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

inline int clampS11(int v)
{
    return v < -1024 ? -1024 : v > 1023 ? 1023 : v;
}

struct Counters {
    u64 pixels = 0;
};

// ---- Pixel pipeline: spans ----

// Pixels shaded together (at most 64: liveness is a bit mask); each step of
// the pipeline runs over the whole span with the state's decisions taken once.
// A span gathers the pixels of consecutive rows and triangles of a primitive,
// each at its own buffer index, as long as no two are the same pixel: then
// shading them together gives what shading them in turn would.
const int kSpan = 64;
typedef u64 Mask; // a bit per pixel of a span
const int kPairs = kSpan / 2;
// Bits of a span's record of its pixels: rows this many pixels apart in the
// widest buffer first meet in one bit 32 rows apart.
const u32 kTakenBits = 4096;
static_assert(kSpan <= 64 && kTakenBits % 64 == 0 && kTakenBits / 64 <= 64);
// Attribute groups of four floats: two colours and eight coordinates (s, t, q, unused).
const int kMaxGroups = 2 + GX_MAX_TEXCOORD;

// What the triangle traversal hands over: each pixel's perspective-corrected
// attributes, eye depth (1 / w: set only where the fog reads it) and window
// depth.
// depth, at and z have seven spare words for the traversal's groups of four or eight.
struct SpanIn {
    v4f attr[kSpan][kMaxGroups];
    alignas(32) f32 eye[kSpan];
    alignas(32) f32 depth[kSpan + 7];
};

// Working storage of a span. Lanes past the span's end hold values of earlier
// spans: they are computed on but never written out.
struct SpanCtx {
    u32* efb;
    u32* zbuf;
    int n = 0;        // pixels gathered
    alignas(32) u32 at[kSpan + 7]; // their buffer indices (aligned, as z, for whole 256-bit stores)
    bool run = false; // they are consecutive words of the buffer, in order
    u32 runEnd = 0;   // one past the last of them
    // Colour groups with one value at every pixel of the span: held here,
    // not stored per pixel.
    u32 uniform = 0;
    v4f uniformValue[2];
    // The pixels gathered into the current span, a bit each by buffer index
    // modulo kTakenBits (see claimPiece).
    u64 taken[kTakenBits / 64] = {};
    u64 takenWords = 0; // the words of taken in use, a bit each
    SpanIn in;
    alignas(32) u32 z[kSpan + 7]; // their window depth
    // The arrays of pairs below are read and written two pairs at a time
    // by the 256-bit code: aligned, so that no access straddles cache lines.
    alignas(32) v8s tex[GX_MAX_TEVSTAGE][kPairs]; // samples
    alignas(32) v8s ras[2][kPairs];               // rasterised colours
    u32 rasUniform = 0;               // colours held in their first pair alone, the same everywhere
    // The stages' last result over one colour at every pixel (see
    // shadeSpan): the state and colours it was for, and whether it passed
    // the alpha compare. A state is not changed while spans are drawn with
    // it; a drawing thread forgets the result before each queue it draws.
    const Pipe* sameFor = nullptr;
    v8s sameRas[2], sameOut;
    bool samePass = true;
    alignas(32) v8s regs[4][kPairs];
    alignas(32) v8s texSwapped[kPairs];
    alignas(32) v8s rasSwapped[kPairs];
    alignas(32) v8s mixed[4][kPairs]; // operands put together from two sources
    alignas(32) v8s out[kPairs];      // the last stage's result, then the colour to write
};

// What one drawing thread owns, its span and counts, and the slice of the
// queue it draws now: rows in bands of 8, taken run bands at a time, band k
// drawn by slice k / run % slices. Each slice draws every queued
// triangle's pixels in its rows in the queue's order, so every pixel sees the
// same sequence of writes as on one thread.
const int kBandShift = 3;
const u32 kSlicesPerThread = 4;

struct Worker {
    SpanCtx span;
    Counters count;
    u32 slice = 0, slices = 1;
    u32 run = 1; // consecutive bands each slice takes in turn

    u32 owner(int y) const
    {
        return (u32)(y >> kBandShift) / run % slices;
    }
    bool ownsRow(int y) const
    {
        return slices == 1 || owner(y) == slice;
    }
    bool ownsAny(int y0, int y1) const
    {
        u32 b0 = (u32)y0 >> kBandShift, b1 = (u32)y1 >> kBandShift;
        if (slices == 1 || b1 - b0 + 1 >= slices * run)
            return true;
        for (int y = y0; (u32)y >> kBandShift <= b1; y += 1 << kBandShift)
            if (owner(y) == slice)
                return true;
        return false;
    }
};

// Starts a new span's record of the pixels it holds.
inline void nextMarks(SpanCtx& c)
{
    for (u64 words = c.takenWords; words; words &= words - 1)
        c.taken[std::countr_zero(words)] = 0;
    c.takenWords = 0;
}

// Records the row piece of m pixels (1..kSpan) from buffer index at0 as the
// span's, unless the span may hold one of them already: then it returns
// false and records nothing. Pixels kTakenBits apart share a bit, so a
// span may be shaded early, which gives the same pixels; the record stays
// within the first cache lines rather than a table the buffer's size.
inline bool claimPiece(SpanCtx& c, u32 at0, int m)
{
    const u32 b = at0 % kTakenBits, word = b / 64, off = b % 64;
    const u32 next = (word + 1) % (kTakenBits / 64);
    const u64 bits = m >= 64 ? ~0ull : (1ull << m) - 1;
    const u64 lo = bits << off, hi = off ? bits >> (64 - off) : 0;
    if ((c.taken[word] & lo) | (c.taken[next] & hi))
        return false;
    c.taken[word] |= lo;
    c.taken[next] |= hi;
    c.takenWords |= 1ull << word | 1ull << next;
    return true;
}

// Attribute groups interpolated (gx_triangle.cpp): each thread's own, as
// the threads draw queued triangles of several states while the calling
// thread compiles another.
extern thread_local u32 g_nGroups;
// For functions that set another thread's count: GCC's null-pointer check
// of a thread-local store may test the offset alone and report a store
// through null that is not one.
#define GX_SETS_GROUPS __attribute__((no_sanitize("null")))

// gx_raster.cpp: whether the 256-bit code runs, and the compiled state.
bool wideVectors();
void compile();

// gx_sample.cpp: the sampling loop of a texture.
SampleFn pickSampler(const GXSampler& t, bool projective);
// The loop of two samplers read at one coordinate (projective or not), or
// null where there is none for them.
SamplePairFn pickSamplerPair(const GXSampler& a, const GXSampler& b, bool projective);

// gx_combine.cpp: the stages over a span, one after the other (Clamp: their
// inputs may leave 0..255 and are clamped).
template <bool Clamp>
void runStages(const Pipe& p, SpanCtx& ctx, int pairs);

// gx_span.cpp: a gathered span through the stages and the pixel stage.
template <bool Clamp>
void shadeSpan(const Pipe& p, SpanCtx& ctx, Counters& count);

// Shades what is gathered and starts a new span.
inline void flushSpan(const Pipe& p, Worker& w)
{
    SpanCtx& ctx = w.span;
    if (ctx.n) {
        if (p.clampInputs)
            shadeSpan<true>(p, ctx, w.count);
        else
            shadeSpan<false>(p, ctx, w.count);
        ctx.n = 0;
    }
    nextMarks(ctx);
}

// ---- Window vertices ----

// A vertex in window space; the attribute groups are divided by w.
struct WinVtx {
    f32 x, y, z, invW;
    s64 sx, sy;   // position snapped to 1/16 pixel
    f32 fsx, fsy; // the same in pixels
    v4f a[kMaxGroups];
};

// Rounds half away from zero, as std::lround, without the library call
// for the values a window position takes.
inline s64 roundHalfAway(f32 v)
{
    if (!(std::fabs(v) < 1e15f))
        return (s64)std::lround(v);
    s64 i = (s64)v;
    f32 d = v - (f32)i; // exact: the integer part of a float is a float
    return i + (d >= 0.5f) - (d <= -0.5f);
}

// Snaps the position (once per vertex: triangles share them).
inline void snap(WinVtx& w)
{
    w.sx = roundHalfAway(w.x * 16.0f);
    w.sy = roundHalfAway(w.y * 16.0f);
    w.fsx = w.sx / 16.0f;
    w.fsy = w.sy / 16.0f;
}

// gx_triangle.cpp: the attribute groups the state interpolates, vertices
// to window space, and a triangle drawn into a drawing thread's spans.
void buildVarying(Pipe& p);
void toWindow(const Pipe& p, const GXVertexOut& v, WinVtx& w);
// A triangle primitive's per-vertex flags: finite, and inside the clip volume
// (only those are set in window space).
enum : u8 { VF_FINITE = 1, VF_INSIDE = 2 };
u8 vertexFlags(const GXVertexOut& v); // gx_assemble.cpp
#ifdef __x86_64__
// Eight vertices' flags, and those inside set in window space, as toWindow
// sets them (built for AVX2).
void toWindow8(const Pipe& p, const GXVertexOut* v, WinVtx* w, u8* flags);
#endif
// The triangle has a positive area in snapped units (v0, v1, v2 turning
// that way) and reaches columns x0..x1 and rows y0..y1 within the scissor.
void rasterTriangle(const Pipe& p, Worker& w, const WinVtx* v0, const WinVtx* v1, const WinVtx* v2, int x0, int x1,
                    int y0, int y1);

} // namespace gxr
