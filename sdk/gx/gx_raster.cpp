// The rasteriser: clipping, primitive assembly, triangle set-up with integer
// edge functions (4 bits of sub-pixel precision, top-left fill rule, each
// row's span found without a division), perspective-correct interpolation,
// and the pixel pipeline (texturing, texture environment, alpha compare, fog,
// depth, blending) that the current state compiles into. The pipeline runs
// over spans of up to 32 pixels gathered from a primitive's rows and
// triangles, each step over the whole span with the state's decisions taken
// once, on 16-bit channel vectors two pixels wide; every result is the one
// the per-pixel integer arithmetic gives. Nothing is allocated per pixel.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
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

namespace {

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

struct Stage {
    Operand in[4]; // a, b, c, d
    u8 cOp, aOp, cOut, aOut;
    bool cClamp, aClamp;
    bool compare; // either half compares
    bool readsTex, readsRas;
    s8 sampler; // texture sample feeding this stage, -1 for none
    s8 ras;     // colour channel 0 or 1, -1 for zero
    u8 texSwap[4], rasSwap[4];
    bool texSwapped, rasSwapped; // the swap is not the identity
    Shape shape;
    // Per lane (colour half in r, g, b; alpha half in a): the konst colour,
    // bias, scale as a multiplier before a halving shift, sign of the blend
    // (0 add, -1 subtract) and the clamp range.
    v8s konst, bias, mul, sign, lo, hi;
    v8s value[4]; // the constant operands
};

struct SpanIn;
struct Sampler;
typedef void (*SampleFn)(const Sampler&, const SpanIn&, v8s*, int);

struct Sampler {
    GXSampler tex;
    u32 coord;
    int group; // attribute group of the coordinate
    bool projective;
    SampleFn fn;
};

inline bool pow2(u32 n)
{
    return (n & (n - 1)) == 0;
}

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
    int coordAt[GX_MAX_TEXCOORD];
    // Pixel stage.
    bool alphaTest = false;
    GXCompare aComp[2];
    int aRef[2];
    GXAlphaOp aOp;
    bool zCompare, zUpdate, zEarly;
    GXCompare zFunc;
    bool colorWrite, alphaWrite;
    GXBlendMode blend;
    GXBlendFactor bSrc, bDst;
    GXLogicOp logic;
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
    // Scissor, clamped to the buffer.
    int sx0, sy0, sx1, sy1;
    // Viewport.
    f32 vpX, vpY, vpW, vpH, vpN, vpF;
    GXCullMode cull;
    bool wide; // the processor's wider vectors are used
    f32 lineWidth, pointSize;
};

Pipe g_pipe;

// Colour operand codes: the source and whether it is an alpha replicated.
void colorOperand(u8 code, Operand& o)
{
    static const u8 src[16] = {S_PREV, S_PREV, S_REG0, S_REG0, S_REG1, S_REG1, S_REG2, S_REG2,
                               S_TEX,  S_TEX,  S_RAS,  S_RAS,  S_ONE,  S_HALF, S_KONST, S_ZERO};
    o.color = src[code & 15];
    o.bcast = (code & 15) < 12 && (code & 1);
}

u8 alphaOperand(u8 code)
{
    static const u8 src[8] = {S_PREV, S_REG0, S_REG1, S_REG2, S_TEX, S_RAS, S_KONST, S_ZERO};
    return src[code & 7];
}

int konstValue(u8 sel, int comp, const GXColor* k)
{
    if (sel <= GX_TEV_KCSEL_1_8) {
        static const int frac[8] = {255, 223, 191, 159, 128, 96, 64, 32};
        return frac[sel];
    }
    auto ch = [&](u32 id, u32 c) {
        const GXColor& x = k[id & 3];
        const u8 v[4] = {x.r, x.g, x.b, x.a};
        return (int)v[c];
    };
    if (sel >= GX_TEV_KCSEL_K0 && sel <= GX_TEV_KCSEL_K3)
        return ch(sel - GX_TEV_KCSEL_K0, comp);
    if (sel >= GX_TEV_KCSEL_K0_R)
        return ch((sel - GX_TEV_KCSEL_K0_R) & 3, (sel - GX_TEV_KCSEL_K0_R) >> 2);
    return 0;
}

SampleFn pickSampler(const GXSampler& t);
bool wideVectors();

void compileStage(const GXState& s, u32 i, Stage& c)
{
    const GXTevStage& t = s.tev[i];
    c.readsTex = c.readsRas = false;
    for (int j = 0; j < 4; ++j) {
        colorOperand(t.colorIn[j], c.in[j]);
        c.in[j].alpha = alphaOperand(t.alphaIn[j]);
        c.readsTex |= c.in[j].color == S_TEX || c.in[j].alpha == S_TEX;
        c.readsRas |= c.in[j].color == S_RAS || c.in[j].alpha == S_RAS;
    }
    c.cOp = t.colorOp;
    c.aOp = t.alphaOp;
    c.cClamp = t.colorClamp;
    c.aClamp = t.alphaClamp;
    c.cOut = t.colorOut & 3;
    c.aOut = t.alphaOut & 3;
    c.compare = c.cOp > GX_TEV_SUB || c.aOp > GX_TEV_SUB;
    static const int biases[4] = {0, 128, -128, 0}, muls[4] = {2, 4, 8, 1};
    c.bias = splat4(biases[t.colorBias & 3], biases[t.colorBias & 3], biases[t.colorBias & 3], biases[t.alphaBias & 3]);
    c.mul = splat4(muls[t.colorScale & 3], muls[t.colorScale & 3], muls[t.colorScale & 3], muls[t.alphaScale & 3]);
    int cs = c.cOp == GX_TEV_SUB ? -1 : 0, as = c.aOp == GX_TEV_SUB ? -1 : 0;
    c.sign = splat4(cs, cs, cs, as);
    int cLo = c.cClamp ? 0 : -1024, cHi = c.cClamp ? 255 : 1023;
    int aLo = c.aClamp ? 0 : -1024, aHi = c.aClamp ? 255 : 1023;
    c.lo = splat4(cLo, cLo, cLo, aLo);
    c.hi = splat4(cHi, cHi, cHi, aHi);
    int k[4];
    for (int n = 0; n < 3; ++n)
        k[n] = konstValue(t.kcsel, n, s.kColor);
    k[3] = t.kasel <= GX_TEV_KASEL_1_8 ? konstValue(t.kasel, 3, s.kColor) : konstValue(t.kasel, 0, s.kColor);
    c.konst = splat4(k[0], k[1], k[2], k[3]);
    c.texSwapped = c.rasSwapped = false;
    for (int n = 0; n < 4; ++n) {
        c.rasSwap[n] = s.swapTable[t.rasSwap][n];
        c.texSwap[n] = s.swapTable[t.texSwap][n];
        c.rasSwapped |= c.rasSwap[n] != n;
        c.texSwapped |= c.texSwap[n] != n;
    }
    u32 ch = t.channel;
    c.ras = ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0   ? 0
            : ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1 ? 1
                                                                      : -1;
    if (c.ras >= 0 && (u32)c.ras >= s.numChans)
        c.ras = -1;
}

// A constant source's lanes, or nothing for a source that varies per pixel.
bool constSource(const Stage& c, u8 src, v8s& out)
{
    switch (src) {
    case S_ONE: out = kOne; return true;
    case S_HALF: out = kHalf; return true;
    case S_ZERO: out = kZero; return true;
    case S_KONST: out = c.konst; return true;
    case S_TEX: out = kWhite; return c.sampler < 0; // no texture reads as white
    case S_RAS: out = kZero; return c.ras < 0;      // no colour channel reads as zero
    default: return false;
    }
}

inline v8s bcastAlpha(v8s v)
{
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
}

// Sorts the operands (once the stage's texture is known) and picks its shape.
void classifyOperands(Stage& c)
{
    for (int j = 0; j < 4; ++j) {
        Operand& o = c.in[j];
        v8s cv, av;
        bool cc = constSource(c, o.color, cv), ac = constSource(c, o.alpha, av);
        if (cc && ac) {
            o.kind = Operand::CONST;
            c.value[j] = ((o.bcast ? bcastAlpha(cv) : cv) & kColorLanes) | (av & kAlphaLanes);
            v8s nz = c.value[j] != 0;
            o.zero = true;
            for (int k = 0; k < 8; ++k)
                o.zero &= nz[k] == 0;
        } else {
            o.kind = o.color == o.alpha && !o.bcast ? Operand::PLAIN : Operand::MIXED;
            o.zero = false;
        }
    }
    bool aZero = c.in[0].zero, bZero = c.in[1].zero, cZero = c.in[2].zero;
    c.shape = cZero ? (aZero ? SH_NONE : SH_A) : aZero ? (bZero ? SH_NONE : SH_BC) : SH_FULL;
    if (c.compare)
        c.shape = SH_FULL;
}

void compile()
{
    const GXState& s = gxState();
    Pipe& p = g_pipe;
    p.nStages = s.numTevStages;
    p.nSamplers = 0;
    p.useColor[0] = p.useColor[1] = false;
    std::fill(std::begin(p.useCoord), std::end(p.useCoord), false);
    std::fill(std::begin(p.regRead), std::end(p.regRead), false);
    p.clampInputs = false;
    for (u32 i = 0; i < p.nStages; ++i) {
        const GXTevStage& t = s.tev[i];
        Stage& c = p.stages[i];
        compileStage(s, i, c);
        for (const Operand& o : c.in)
            for (u8 src : {o.color, o.alpha})
                if (src <= S_REG2)
                    p.regRead[src - S_PREV] = true;
        if (!c.cClamp || !c.aClamp)
            p.clampInputs = true;
        if (c.ras >= 0)
            p.useColor[c.ras] = true;
        c.sampler = -1;
        if (t.texMap < GX_MAX_TEXMAP && t.texCoord < GX_MAX_TEXCOORD && t.texCoord < s.numTexGens) {
            int found = -1;
            GXSampler smp;
            if (gxTextureSampler(t.texMap, smp)) {
                for (u32 k = 0; k < p.nSamplers; ++k)
                    if (p.samplers[k].coord == t.texCoord && p.samplers[k].tex.texels == smp.texels &&
                        p.samplers[k].tex.wrapS == smp.wrapS && p.samplers[k].tex.wrapT == smp.wrapT &&
                        p.samplers[k].tex.linear == smp.linear)
                        found = (int)k;
                if (found < 0) {
                    found = (int)p.nSamplers++;
                    Sampler& sm = p.samplers[found];
                    sm.tex = smp;
                    sm.coord = t.texCoord;
                    sm.projective = s.texGen[t.texCoord].type == GX_TG_MTX3x4;
                    sm.fn = pickSampler(smp);
                }
                p.useCoord[t.texCoord] = true;
            }
            c.sampler = (s8)found;
        }
        classifyOperands(c);
    }
    for (int r = 0; r < 4; ++r) {
        const GXColorS10& v = s.tevReg[r];
        p.regInit[r] = splat4(v.r, v.g, v.b, v.a);
        for (s16 x : {v.r, v.g, v.b, v.a})
            if (x < 0 || x > 255)
                p.clampInputs = true;
    }
    // Pixel stage.
    p.aComp[0] = s.alphaComp[0];
    p.aComp[1] = s.alphaComp[1];
    p.aRef[0] = s.alphaRef[0];
    p.aRef[1] = s.alphaRef[1];
    p.aOp = s.alphaOp;
    p.alphaTest = !((p.aComp[0] == GX_ALWAYS && p.aComp[1] == GX_ALWAYS && p.aOp <= GX_AOP_OR) ||
                    (p.aOp == GX_AOP_OR && (p.aComp[0] == GX_ALWAYS || p.aComp[1] == GX_ALWAYS)));
    p.zCompare = s.zCompare;
    p.zUpdate = s.zUpdate;
    p.zFunc = s.zFunc;
    p.zEarly = s.zCompLoc != GX_FALSE;
    p.pixelFmt = s.pixelFmt;
    bool hasAlpha = s.pixelFmt == GX_PF_RGBA6_Z24;
    p.z16 = s.pixelFmt == GX_PF_RGB565_Z16;
    p.colorWrite = s.colorUpdate;
    p.alphaWrite = s.alphaUpdate && hasAlpha;
    s16 cw = p.colorWrite ? -1 : 0, aw = p.alphaWrite ? -1 : 0;
    p.writeLanes = v8s{cw, cw, cw, aw, cw, cw, cw, aw};
    // Each channel keeps its top bits, and the top bits again below them:
    // (v & keep) | (v * mul) >> 8 | force.
    auto lanes = [](u16 r, u16 g, u16 b, u16 a) { return v8u{r, g, b, a, r, g, b, a}; };
    if (s.pixelFmt == GX_PF_RGBA6_Z24) {
        p.qKeep = lanes(0xfc, 0xfc, 0xfc, 0xfc);
        p.qMul = lanes(4, 4, 4, 4);
        p.qForce = lanes(0, 0, 0, 0);
    } else if (s.pixelFmt == GX_PF_RGB565_Z16) {
        p.qKeep = lanes(0xf8, 0xfc, 0xf8, 0);
        p.qMul = lanes(8, 4, 8, 0);
        p.qForce = lanes(0, 0, 0, 0xff);
    } else {
        p.qKeep = lanes(0xff, 0xff, 0xff, 0);
        p.qMul = lanes(0, 0, 0, 0);
        p.qForce = lanes(0, 0, 0, 0xff);
    }
    p.keepOldAlpha = !p.alphaWrite && hasAlpha;
    p.blend = s.blendMode;
    p.bSrc = s.blendSrc;
    p.bDst = s.blendDst;
    p.logic = s.logicOp;
    p.fog = s.fogType;
    f32 range = s.fogEnd - s.fogStart;
    p.fogA = range != 0 ? 1.0f / range : 0.0f;
    p.fogB = s.fogStart;
    p.fogColor[0] = s.fogColor.r;
    p.fogColor[1] = s.fogColor.g;
    p.fogColor[2] = s.fogColor.b;
    p.fogNear = s.fogNear;
    p.fogFar = s.fogFar;
    p.sx0 = (int)std::min<u32>(s.scissor[0], GX_MAX_EFB_WIDTH);
    p.sy0 = (int)std::min<u32>(s.scissor[1], GX_MAX_EFB_HEIGHT);
    p.sx1 = (int)std::min<u64>((u64)s.scissor[0] + s.scissor[2], GX_MAX_EFB_WIDTH);
    p.sy1 = (int)std::min<u64>((u64)s.scissor[1] + s.scissor[3], GX_MAX_EFB_HEIGHT);
    p.vpX = s.viewport[0];
    p.vpY = s.viewport[1];
    p.vpW = s.viewport[2];
    p.vpH = s.viewport[3];
    p.vpN = s.viewport[4];
    p.vpF = s.viewport[5];
    p.cull = s.cullMode;
    p.wide = wideVectors();
    p.lineWidth = s.lineWidth / 6.0f;
    p.pointSize = s.pointSize / 6.0f;
    p.valid = true;
}

// ---- Pixel pipeline: scalar helpers ----

inline int clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

inline int clampS11(int v)
{
    return v < -1024 ? -1024 : v > 1023 ? 1023 : v;
}

inline u32 wrapCoord(int x, u32 n, u32 mode)
{
    if (mode == GX_REPEAT) {
        if ((n & (n - 1)) == 0) [[likely]]
            return (u32)x & (n - 1);
        int m = x % (int)n;
        return (u32)(m < 0 ? m + (int)n : m);
    }
    if (mode == GX_MIRROR) {
        int p = 2 * (int)n;
        int m = x % p;
        if (m < 0)
            m += p;
        return (u32)(m < (int)n ? m : p - 1 - m);
    }
    return (u32)(x < 0 ? 0 : x >= (int)n ? (int)n - 1 : x);
}

inline bool compareFn(GXCompare f, int a, int b)
{
    switch (f) {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
    }
}

int blendFactor(GXBlendFactor f, bool isSrc, int k, const int* src, const int* dst)
{
    switch (f) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return isSrc ? dst[k] : src[k]; // a source factor reads the destination colour
    case GX_BL_INVSRCCLR: return 255 - (isSrc ? dst[k] : src[k]);
    case GX_BL_SRCALPHA: return src[3];
    case GX_BL_INVSRCALPHA: return 255 - src[3];
    case GX_BL_DSTALPHA: return dst[3];
    default: return 255 - dst[3];
    }
}

int logicOp(GXLogicOp op, int s, int d)
{
    switch (op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & ~d;
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return ~s & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return ~(s | d);
    case GX_LO_EQUIV: return ~(s ^ d);
    case GX_LO_INV: return ~d;
    case GX_LO_REVOR: return s | ~d;
    case GX_LO_INVCOPY: return ~s;
    case GX_LO_INVOR: return ~s | d;
    case GX_LO_NAND: return ~(s & d);
    default: return 255;
    }
}

struct Counters {
    u64 pixels = 0, triangles = 0;
};

// ---- Pixel pipeline: spans ----

// Pixels shaded together (at most 32: liveness is a bit mask); each step of
// the pipeline runs over the whole span with the state's decisions taken once.
// A span gathers the pixels of consecutive rows and triangles of a primitive,
// each at its own buffer index, as long as no two are the same pixel: then
// shading them together gives what shading them in turn would.
const int kSpan = 32;
const int kPairs = kSpan / 2;
// Attribute groups of four floats: two colours and eight coordinates (s, t, q, unused).
const int kMaxGroups = 2 + GX_MAX_TEXCOORD;

// What the triangle traversal hands over: each pixel's perspective-corrected
// attributes, eye depth (1 / w) and window depth.
// depth and at have three spare words for the traversal's groups of four.
struct SpanIn {
    v4f attr[kSpan][kMaxGroups];
    alignas(16) f32 eye[kSpan];
    alignas(16) f32 depth[kSpan + 3];
};

// Working storage of a span. Lanes past the span's end hold values of earlier
// spans: they are computed on but never written out.
struct SpanCtx {
    u32* efb;
    u32* zbuf;
    int n = 0;        // pixels gathered
    u32 at[kSpan + 3]; // their buffer indices
    // Marks the buffer pixels gathered into the current span (mark == current).
    std::vector<u16> marks;
    u16 current = 1;
    SpanIn in;
    alignas(16) u32 z[kSpan];
    v8s tex[GX_MAX_TEVSTAGE][kPairs]; // samples
    v8s ras[2][kPairs];               // rasterised colours
    v8s regs[4][kPairs];
    v8s texSwapped[kPairs], rasSwapped[kPairs];
    v8s mixed[4][kPairs]; // operands put together from two sources
    v8s out[kPairs];      // the last stage's result, then the colour to write
};

// What one drawing thread owns, its span and counts, and the slice of the
// queue it draws now: rows in bands of 8, taken run bands at a time, band
// band0 + k drawn by slice k / run % slices. Each slice draws every queued
// triangle's pixels in its rows in the queue's order, so every pixel sees the
// same sequence of writes as on one thread.
const int kBandShift = 3;
const u32 kSlicesPerThread = 4;

struct Worker {
    SpanCtx span;
    Counters count;
    u32 slice = 0, slices = 1, band0 = 0;
    u32 run = 1; // consecutive bands each slice takes in turn

    u32 owner(int y) const
    {
        return ((u32)(y >> kBandShift) - band0) / run % slices;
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

// Kept from primitive to primitive and frame to frame (grown only).
std::vector<std::unique_ptr<Worker>> g_workers;

// Starts a new span's marks; the buffer of marks is cleared when they wrap.
void nextMarks(SpanCtx& c)
{
    if (++c.current == 0) {
        std::fill(c.marks.begin(), c.marks.end(), 0);
        c.current = 1;
    }
}

// The marks are kept from primitive to primitive (a new span's mark makes
// them stale) unless the buffer's size changes.
void sizeMarks(SpanCtx& c, size_t pixels)
{
    if (c.marks.size() != pixels) {
        c.marks.assign(pixels, 0);
        c.current = 1;
    }
}

void initSpanCtx(SpanCtx& c)
{
    GXFrame& fb = gxFrameRaw();
    c.efb = fb.efb.data();
    c.zbuf = fb.zbuf.data();
    sizeMarks(c, fb.efb.size());
    c.n = 0;
    nextMarks(c);
}

// Depth test of the live pixels against the buffer; returns the pixels that pass.
u32 depthTest(GXCompare f, bool update, u32* zbuf, const u32* at, const u32* z, u32 live)
{
    auto run = [&](auto pass) {
        u32 out = 0;
        for (u32 m = live; m; m &= m - 1) {
            int j = std::countr_zero(m);
            u32& zb = zbuf[at[j]];
            if (pass(z[j], zb)) {
                out |= 1u << j;
                if (update)
                    zb = z[j];
            }
        }
        return out;
    };
    switch (f) {
    case GX_NEVER: return 0;
    case GX_LESS: return run([](u32 a, u32 b) { return a < b; });
    case GX_EQUAL: return run([](u32 a, u32 b) { return a == b; });
    case GX_LEQUAL: return run([](u32 a, u32 b) { return a <= b; });
    case GX_GREATER: return run([](u32 a, u32 b) { return a > b; });
    case GX_NEQUAL: return run([](u32 a, u32 b) { return a != b; });
    case GX_GEQUAL: return run([](u32 a, u32 b) { return a >= b; });
    default: return run([](u32, u32) { return true; });
    }
}

// The depth test of a span whose pixels are n consecutive buffer words from
// zb on: four at a time, each group's passes written back together (lanes
// outside the span or failing keep the buffer's value; only words of the
// span are touched).
template <typename Pass>
u32 depthRun(Pass pass, bool update, u32* zb, const u32* z, u32 live, int n)
{
    const v4u bit = {1, 2, 4, 8};
    u32 out = 0;
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        v4u old, zz;
        std::memcpy(&old, zb + j, sizeof old);
        std::memcpy(&zz, z + j, sizeof zz);
        v4u on = (v4u)(((v4u){live >> j, live >> j, live >> j, live >> j} & bit) != 0);
        v4u ok = (v4u)pass((v4i)zz, (v4i)old) & on;
#ifdef __SSE2__
        u32 m = (u32)_mm_movemask_ps((__m128)ok);
#else
        u32 m = (ok[0] & 1) | (ok[1] & 2) | (ok[2] & 4) | (ok[3] & 8);
#endif
        out |= m << j;
        if (update && m) {
            v4u nz = (zz & ok) | (old & ~ok);
            std::memcpy(zb + j, &nz, sizeof nz);
        }
    }
    for (; j < n; ++j)
        if ((live >> j & 1) && pass(v4i{(s32)z[j]}, v4i{(s32)zb[j]})[0]) {
            out |= 1u << j;
            if (update)
                zb[j] = z[j];
        }
    return out;
}

// depthTest for consecutive pixels (depth values are 24 bits: signed lanes compare them).
u32 depthTestRun(GXCompare f, bool update, u32* zb, const u32* z, u32 live, int n)
{
    switch (f) {
    case GX_NEVER: return 0;
    case GX_LESS: return depthRun([](v4i a, v4i b) { return a < b; }, update, zb, z, live, n);
    case GX_EQUAL: return depthRun([](v4i a, v4i b) { return a == b; }, update, zb, z, live, n);
    case GX_LEQUAL: return depthRun([](v4i a, v4i b) { return a <= b; }, update, zb, z, live, n);
    case GX_GREATER: return depthRun([](v4i a, v4i b) { return a > b; }, update, zb, z, live, n);
    case GX_NEQUAL: return depthRun([](v4i a, v4i b) { return a != b; }, update, zb, z, live, n);
    case GX_GEQUAL: return depthRun([](v4i a, v4i b) { return a >= b; }, update, zb, z, live, n);
    default: return depthRun([](v4i, v4i) { return v4i{} == v4i{}; }, update, zb, z, live, n);
    }
}

// Whether the span's pixels are consecutive words of the buffer, in order.
bool consecutive(const u32* at, int n)
{
    const v4u step = {0, 1, 2, 3};
    const u32 a0 = at[0];
    v4u diff = {};
    for (int j = 0; j + 4 <= n; j += 4) {
        v4u a;
        std::memcpy(&a, at + j, sizeof a);
        diff |= a ^ (step + (a0 + (u32)j));
    }
    for (int j = n & ~3; j < n; ++j)
        diff[0] |= at[j] ^ (a0 + (u32)j);
    return (diff[0] | diff[1] | diff[2] | diff[3]) == 0;
}

// ---- Texture sampling ----

// How a coordinate wraps: a mask (repeat over a power of two), a clamp, or the general rule.
enum Wrap { W_MASK, W_CLAMP, W_OTHER };

Wrap wrapKind(u32 mode, u32 n)
{
    if (mode == GX_REPEAT)
        return pow2(n) ? W_MASK : W_OTHER;
    return mode == GX_MIRROR ? W_OTHER : W_CLAMP;
}

template <Wrap K>
inline v4i wrapv(v4i x, u32 n, u32 mode)
{
    if constexpr (K == W_MASK) {
        return x & (s32)(n - 1);
    } else if constexpr (K == W_CLAMP) {
        x = x < 0 ? 0 : x;
        return x >= (s32)n ? (s32)n - 1 : x;
    } else {
        for (int k = 0; k < 4; ++k)
            x[k] = (s32)wrapCoord(x[k], n, mode);
        return x;
    }
}

// Floor to an integer, for values well inside the int range.
inline v4i floorv(v4f v)
{
    v4i i = __builtin_convertvector(v, v4i);
    return i + (v < __builtin_convertvector(i, v4f)); // a true comparison is -1
}

// Coordinates far outside any texture (or not numbers) read as 0.
inline v4f safeCoord(v4f v)
{
    return (v > -1e6f) & (v < 1e6f) ? v : 0.0f;
}

// Two pixels' bilinear blends: each pair of texels weighed with 0..255 for
// the second, rows after columns; exact in 16-bit lanes.
inline v8u bilinear2(v8u c00, v8u c10, v8u c01, v8u c11, v8u wu, v8u wv)
{
    v8u top = (c00 * (256 - wu) + c10 * wu + 128) >> 8;
    v8u bot = (c01 * (256 - wu) + c11 * wu + 128) >> 8;
    return (top * (256 - wv) + bot * wv + 128) >> 8;
}

// The weights (0..255) of pixels k and k + 1 of four, each across its four
// lanes, from the weights doubled into both halves of their 32 bits.
template <int K>
inline v8u weights2(v4i doubled)
{
    return (v8u)__builtin_shufflevector(doubled, doubled, K, K, K + 1, K + 1);
}

// Samples the span's texture coordinates, four pixels at a time.
template <bool Linear, Wrap WS, Wrap WT>
void sampleSpan(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const GXSampler& t = sm.tex;
    const u32* tex = t.texels;
    const u32 w = t.w;
    for (int j = 0; j < n; j += 4) {
        // Four pixels' (s, t, q, -) to s, t and q of four pixels.
        const v4f a0 = in.attr[j][sm.group], a1 = in.attr[j + 1][sm.group];
        const v4f a2 = in.attr[j + 2][sm.group], a3 = in.attr[j + 3][sm.group];
        v4f lo01 = __builtin_shufflevector(a0, a1, 0, 4, 1, 5), lo23 = __builtin_shufflevector(a2, a3, 0, 4, 1, 5);
        v4f s = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        v4f tc = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        if (sm.projective) {
            v4f q = __builtin_shufflevector(__builtin_shufflevector(a0, a1, 2, 6, 3, 7),
                                            __builtin_shufflevector(a2, a3, 2, 6, 3, 7), 0, 1, 4, 5);
            v4i nz = q != 0.0f;
            v4f iq = 1.0f / q;
            s = nz ? s * iq : s;
            tc = nz ? tc * iq : tc;
        }
        v4f u = safeCoord(s * (f32)w), v = safeCoord(tc * (f32)t.h);
        if constexpr (!Linear) {
            v4i x = wrapv<WS>(floorv(u), w, t.wrapS), y = wrapv<WT>(floorv(v), t.h, t.wrapT);
            for (int k = 0; k < 4; k += 2)
                out[(j + k) / 2] = (v8s)unpack2(tex[(size_t)y[k] * w + x[k]], tex[(size_t)y[k + 1] * w + x[k + 1]]);
        } else {
            // Texel centres sit at half coordinates; 8 bits of fraction.
            v4i fu = floorv(u * 256.0f - 128.0f), fv = floorv(v * 256.0f - 128.0f);
            v4i iu = fu >> 8, iv = fv >> 8, wu = fu & 255, wv = fv & 255;
            v4i x0 = wrapv<WS>(iu, w, t.wrapS), x1 = wrapv<WS>(iu + 1, w, t.wrapS);
            v4i y0 = wrapv<WT>(iv, t.h, t.wrapT), y1 = wrapv<WT>(iv + 1, t.h, t.wrapT);
            auto pair = [&](int k, v8u wu2, v8u wv2) {
                const u32* a0 = tex + (size_t)y0[k] * w;
                const u32* a1 = tex + (size_t)y1[k] * w;
                const u32* b0 = tex + (size_t)y0[k + 1] * w;
                const u32* b1 = tex + (size_t)y1[k + 1] * w;
                out[(j + k) / 2] =
                    (v8s)bilinear2(unpack2(a0[x0[k]], b0[x0[k + 1]]), unpack2(a0[x1[k]], b0[x1[k + 1]]),
                                   unpack2(a1[x0[k]], b1[x0[k + 1]]), unpack2(a1[x1[k]], b1[x1[k + 1]]), wu2, wv2);
            };
            wu |= wu << 16;
            wv |= wv << 16;
            pair(0, weights2<0>(wu), weights2<0>(wv));
            pair(2, weights2<2>(wu), weights2<2>(wv));
        }
    }
}

// ---- Wider vectors ----
// Where the processor has AVX2 (asked once, at run time; the build stays
// portable), the hottest steps take eight pixels at a time. Every result is
// the portable code's: the same operations on the same values.
bool g_wideOff = false;

bool wideVectors()
{
#ifdef __x86_64__
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !g_wideOff;
#else
    return false;
#endif
}

#ifdef __x86_64__
#define GX_AVX2 __attribute__((target("avx2")))

template <Wrap K>
GX_AVX2 inline __m256i wrap8(__m256i x, u32 n)
{
    if constexpr (K == W_MASK)
        return _mm256_and_si256(x, _mm256_set1_epi32((int)n - 1));
    x = _mm256_max_epi32(x, _mm256_setzero_si256());
    return _mm256_min_epi32(x, _mm256_set1_epi32((int)n - 1));
}

GX_AVX2 inline __m256i floor8(__m256 v)
{
    __m256i i = _mm256_cvttps_epi32(v);
    __m256 lt = _mm256_cmp_ps(v, _mm256_cvtepi32_ps(i), _CMP_LT_OQ);
    return _mm256_add_epi32(i, _mm256_castps_si256(lt));
}

GX_AVX2 inline __m256 safeCoord8(__m256 v)
{
    __m256 in = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_set1_ps(-1e6f), _CMP_GT_OQ),
                              _mm256_cmp_ps(v, _mm256_set1_ps(1e6f), _CMP_LT_OQ));
    return _mm256_and_ps(v, in);
}

// a (256 - w) + b w + 128 >> 8 in unsigned 16-bit lanes (exact: see bilinear2).
GX_AVX2 inline __m256i lerp16(__m256i a, __m256i b, __m256i w)
{
    __m256i iw = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// Eight pixels' lanes (lo: pixels 0, 1 | 4, 5; hi: 2, 3 | 6, 7) to the span's pairs.
GX_AVX2 inline void storePairs8(v8s* out, __m256i lo, __m256i hi)
{
    _mm_storeu_si128((__m128i*)&out[0], _mm256_castsi256_si128(lo));
    _mm_storeu_si128((__m128i*)&out[1], _mm256_castsi256_si128(hi));
    _mm_storeu_si128((__m128i*)&out[2], _mm256_extracti128_si256(lo, 1));
    _mm_storeu_si128((__m128i*)&out[3], _mm256_extracti128_si256(hi, 1));
}

// The even (0x88) or odd (0xdd) 32-bit halves of a's and b's 64-bit lanes, per 128 bits.
template <int Imm>
GX_AVX2 inline __m256i dwords8(__m256i a, __m256i b)
{
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), Imm));
}

// The texture sampling of sampleSpan, eight pixels at a time, texels gathered.
template <bool Linear, Wrap WS, Wrap WT>
GX_AVX2 void sampleSpan8(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const GXSampler& t = sm.tex;
    const int* tex = reinterpret_cast<const int*>(t.texels);
    const __m256i width = _mm256_set1_epi32((int)t.w), zero = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 8) {
        __m128 r0 = (__m128)in.attr[j][sm.group], r1 = (__m128)in.attr[j + 1][sm.group];
        __m128 r2 = (__m128)in.attr[j + 2][sm.group], r3 = (__m128)in.attr[j + 3][sm.group];
        __m128 r4 = (__m128)in.attr[j + 4][sm.group], r5 = (__m128)in.attr[j + 5][sm.group];
        __m128 r6 = (__m128)in.attr[j + 6][sm.group], r7 = (__m128)in.attr[j + 7][sm.group];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(r4, r5, r6, r7);
        __m256 s = _mm256_set_m128(r4, r0), tc = _mm256_set_m128(r5, r1);
        if (sm.projective) {
            __m256 q = _mm256_set_m128(r6, r2);
            __m256 nz = _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_NEQ_UQ);
            __m256 iq = _mm256_div_ps(_mm256_set1_ps(1.0f), q);
            s = _mm256_blendv_ps(s, _mm256_mul_ps(s, iq), nz);
            tc = _mm256_blendv_ps(tc, _mm256_mul_ps(tc, iq), nz);
        }
        __m256 u = safeCoord8(_mm256_mul_ps(s, _mm256_set1_ps((f32)t.w)));
        __m256 v = safeCoord8(_mm256_mul_ps(tc, _mm256_set1_ps((f32)t.h)));
        if constexpr (!Linear) {
            __m256i x = wrap8<WS>(floor8(u), t.w), y = wrap8<WT>(floor8(v), t.h);
            __m256i c = _mm256_i32gather_epi32(tex, _mm256_add_epi32(_mm256_mullo_epi32(y, width), x), 4);
            storePairs8(out + j / 2, _mm256_unpacklo_epi8(c, zero), _mm256_unpackhi_epi8(c, zero));
        } else {
            const __m256 k256 = _mm256_set1_ps(256.0f), k128 = _mm256_set1_ps(128.0f);
            __m256i fu = floor8(_mm256_sub_ps(_mm256_mul_ps(u, k256), k128));
            __m256i fv = floor8(_mm256_sub_ps(_mm256_mul_ps(v, k256), k128));
            __m256i iu = _mm256_srai_epi32(fu, 8), iv = _mm256_srai_epi32(fv, 8), one = _mm256_set1_epi32(1);
            __m256i x0 = wrap8<WS>(iu, t.w), x1 = wrap8<WS>(_mm256_add_epi32(iu, one), t.w);
            __m256i y0 = _mm256_mullo_epi32(wrap8<WT>(iv, t.h), width);
            __m256i y1 = _mm256_mullo_epi32(wrap8<WT>(_mm256_add_epi32(iv, one), t.h), width);
            __m256i wu = _mm256_and_si256(fu, _mm256_set1_epi32(255)), wv = _mm256_and_si256(fv, _mm256_set1_epi32(255));
            __m256i c00, c10, c01, c11;
            bool paired = false;
            __m256i adjacent = _mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one));
            if (_mm256_movemask_epi8(adjacent) == -1) {
                // Each texel with its right neighbour in one 64-bit load:
                // pixels come out in the order 0, 1, 4, 5 | 2, 3, 6, 7.
                __m256i i0 = _mm256_add_epi32(y0, x0), i1 = _mm256_add_epi32(y1, x0);
                const long long* tq = reinterpret_cast<const long long*>(tex);
                __m256i r0a = _mm256_i32gather_epi64(tq, _mm256_castsi256_si128(i0), 4);
                __m256i r0b = _mm256_i32gather_epi64(tq, _mm256_extracti128_si256(i0, 1), 4);
                __m256i r1a = _mm256_i32gather_epi64(tq, _mm256_castsi256_si128(i1), 4);
                __m256i r1b = _mm256_i32gather_epi64(tq, _mm256_extracti128_si256(i1, 1), 4);
                c00 = dwords8<0x88>(r0a, r0b);
                c10 = dwords8<0xdd>(r0a, r0b);
                c01 = dwords8<0x88>(r1a, r1b);
                c11 = dwords8<0xdd>(r1a, r1b);
                const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
                wu = _mm256_permutevar8x32_epi32(wu, order);
                wv = _mm256_permutevar8x32_epi32(wv, order);
                paired = true;
            } else {
                c00 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(y0, x0), 4);
                c10 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(y0, x1), 4);
                c01 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(y1, x0), 4);
                c11 = _mm256_i32gather_epi32(tex, _mm256_add_epi32(y1, x1), 4);
            }
            // Each weight twice in its 32 bits, then across its pixel's four lanes.
            wu = _mm256_or_si256(wu, _mm256_slli_epi32(wu, 16));
            wv = _mm256_or_si256(wv, _mm256_slli_epi32(wv, 16));
            __m256i wuLo = _mm256_unpacklo_epi32(wu, wu), wuHi = _mm256_unpackhi_epi32(wu, wu);
            __m256i wvLo = _mm256_unpacklo_epi32(wv, wv), wvHi = _mm256_unpackhi_epi32(wv, wv);
            __m256i lo = lerp16(lerp16(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c10, zero), wuLo),
                                lerp16(_mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c11, zero), wuLo), wvLo);
            __m256i hi = lerp16(lerp16(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c10, zero), wuHi),
                                lerp16(_mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c11, zero), wuHi), wvHi);
            if (!paired) {
                storePairs8(out + j / 2, lo, hi);
            } else {
                // lo: pixels 0, 1 | 2, 3; hi: 4, 5 | 6, 7.
                v8s* o = out + j / 2;
                _mm_storeu_si128((__m128i*)&o[0], _mm256_castsi256_si128(lo));
                _mm_storeu_si128((__m128i*)&o[1], _mm256_extracti128_si256(lo, 1));
                _mm_storeu_si128((__m128i*)&o[2], _mm256_castsi256_si128(hi));
                _mm_storeu_si128((__m128i*)&o[3], _mm256_extracti128_si256(hi, 1));
            }
        }
    }
}

template <bool Linear>
SampleFn pickWide(Wrap ws, Wrap wt)
{
    if (ws == W_MASK)
        return wt == W_MASK ? sampleSpan8<Linear, W_MASK, W_MASK> : sampleSpan8<Linear, W_MASK, W_CLAMP>;
    return wt == W_MASK ? sampleSpan8<Linear, W_CLAMP, W_MASK> : sampleSpan8<Linear, W_CLAMP, W_CLAMP>;
}
#endif

template <bool Linear, Wrap WS>
SampleFn pickT(Wrap wt)
{
    switch (wt) {
    case W_MASK: return sampleSpan<Linear, WS, W_MASK>;
    case W_CLAMP: return sampleSpan<Linear, WS, W_CLAMP>;
    default: return sampleSpan<Linear, WS, W_OTHER>;
    }
}

template <bool Linear>
SampleFn pickST(Wrap ws, Wrap wt)
{
    switch (ws) {
    case W_MASK: return pickT<Linear, W_MASK>(wt);
    case W_CLAMP: return pickT<Linear, W_CLAMP>(wt);
    default: return pickT<Linear, W_OTHER>(wt);
    }
}

SampleFn pickSampler(const GXSampler& t)
{
    Wrap ws = wrapKind(t.wrapS, t.w), wt = wrapKind(t.wrapT, t.h);
#ifdef __x86_64__
    if (wideVectors() && ws != W_OTHER && wt != W_OTHER)
        return t.linear ? pickWide<true>(ws, wt) : pickWide<false>(ws, wt);
#endif
    return t.linear ? pickST<true>(ws, wt) : pickST<false>(ws, wt);
}

// Rasterised colour 0..255 per channel, rounded; not-a-number as 0.
inline v4i rasColor(v4f c)
{
    v4f x = c < 255.0f ? c : 255.0f; // 255 itself for not-a-number, masked below
    return __builtin_convertvector(x + 0.5f, v4i) & (c > 0.0f);
}

// Two pixels' colours as lanes (the low halves of the 32-bit values).
inline v8s rasPair(v4f c0, v4f c1)
{
#ifdef __SSE2__
    return (v8s)_mm_packs_epi32((__m128i)rasColor(c0), (__m128i)rasColor(c1)); // 0..255: no saturation
#else
    return __builtin_shufflevector((v8s)rasColor(c0), (v8s)rasColor(c1), 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}

// ---- Texture environment ----

// Lanes through a swap table: channel k takes channel swap[k].
void swapPairs(const v8s* in, const u8* swap, v8s* out, int pairs)
{
    for (int k = 0; k < pairs; ++k)
        for (int px = 0; px < 8; px += 4)
            for (int ch = 0; ch < 4; ++ch)
                out[k][px + ch] = in[k][px + swap[ch]];
}

inline v8s clampByte(v8s v)
{
    return vmin(vmax(v, kZero), kWhite);
}

// A comparison half of one pixel: d + (a op b ? c : 0), where a and b compare
// per channel or as packed red, green-red or blue-green-red values.
void compareHalf(const Stage& st, const v8s* op, int px, bool alpha, v8s& out)
{
    u8 code = alpha ? st.aOp : st.cOp;
    int base = 4 * px;
    auto val = [&](int j, int k) { return clamp255(op[j][base + k]); };
    auto packed = [&](int j, int n) {
        int v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | val(j, alpha ? 3 : k);
        return v;
    };
    bool eq = code & 1;
    int first = alpha ? 3 : 0, last = alpha ? 3 : 2;
    for (int k = first; k <= last; ++k) {
        bool pass;
        switch (code & 14) {
        case 8: pass = eq ? val(0, first) == val(1, first) : val(0, first) > val(1, first); break; // R8
        case 10: pass = eq ? packed(0, 2) == packed(1, 2) : packed(0, 2) > packed(1, 2); break;   // GR16
        case 12: pass = eq ? packed(0, 3) == packed(1, 3) : packed(0, 3) > packed(1, 3); break;   // BGR24
        default: pass = eq ? val(0, k) == val(1, k) : val(0, k) > val(1, k); break;                // per channel
        }
        int v = op[3][base + k] + (pass ? val(2, k) : 0);
        out[base + k] = (s16)((alpha ? st.aClamp : st.cClamp) ? clamp255(v) : clampS11(v));
    }
}

// Each operand of a stage as an array over the span's pairs, read at
// k & mask (mask 0 for a constant).
struct Operands {
    const v8s* at[4];
    size_t mask[4];
};

// Resolves the stage's operands for this span: the texture and colour lanes
// (swapped where the stage says so), two-source operands put together.
void resolveOperands(const Stage& st, SpanCtx& c, int pairs, Operands& ops)
{
    const v8s* src[S_COUNT] = {c.regs[0], c.regs[1], c.regs[2], c.regs[3], nullptr, nullptr,
                               &kOne,     &kHalf,     &kZero,     &st.konst};
    size_t mask[S_COUNT] = {~(size_t)0, ~(size_t)0, ~(size_t)0, ~(size_t)0, 0, 0, 0, 0, 0, 0};
    if (st.sampler >= 0) {
        src[S_TEX] = c.tex[st.sampler];
        mask[S_TEX] = ~(size_t)0;
        if (st.readsTex && st.texSwapped) {
            swapPairs(src[S_TEX], st.texSwap, c.texSwapped, pairs);
            src[S_TEX] = c.texSwapped;
        }
    } else {
        src[S_TEX] = &kWhite;
    }
    if (st.ras >= 0) {
        src[S_RAS] = c.ras[st.ras];
        mask[S_RAS] = ~(size_t)0;
        if (st.readsRas && st.rasSwapped) {
            swapPairs(src[S_RAS], st.rasSwap, c.rasSwapped, pairs);
            src[S_RAS] = c.rasSwapped;
        }
    } else {
        src[S_RAS] = &kZero;
    }
    for (int j = 0; j < 4; ++j) {
        const Operand& o = st.in[j];
        if (o.kind == Operand::CONST) {
            ops.at[j] = &st.value[j];
            ops.mask[j] = 0;
        } else if (o.kind == Operand::PLAIN) {
            ops.at[j] = src[o.color];
            ops.mask[j] = ~(size_t)0;
        } else {
            const v8s *cs = src[o.color], *as = src[o.alpha];
            size_t cm = mask[o.color], am = mask[o.alpha];
            for (int k = 0; k < pairs; ++k) {
                v8s col = o.bcast ? bcastAlpha(cs[k & cm]) : cs[k & cm];
                c.mixed[j][k] = (col & kColorLanes) | (as[k & am] & kAlphaLanes);
            }
            ops.at[j] = c.mixed[j];
            ops.mask[j] = ~(size_t)0;
        }
    }
}

// One stage over the span: d ± (a (1 - c) + b c) with bias, scale and clamp
// in every lane, the blend cut to the shape the operands leave; comparison
// halves replaced pixel by pixel. Clamp: a, b and c may leave 0..255 (set
// by unclamped stages or registers) and are clamped first. With them in
// 0..255 the blend's products and their sum stay below 65536, exact in
// unsigned 16-bit lanes; d ± the blend plus the bias, times at most 8, stays
// within signed 16 bits.
template <bool Clamp, Shape S>
void runStage(const Stage& st, SpanCtx& c, int pairs)
{
    Operands ops;
    resolveOperands(st, c, pairs, ops);
    const v8s *A = ops.at[0], *B = ops.at[1], *C = ops.at[2], *D = ops.at[3];
    const size_t am = ops.mask[0], bm = ops.mask[1], cm = ops.mask[2], dm = ops.mask[3];
    const v8s sign = st.sign, bias = st.bias, mul = st.mul, lo = st.lo, hi = st.hi;
    v8s* cDst = c.regs[st.cOut];
    v8s* aDst = c.regs[st.aOut];
    const bool split = cDst != aDst;
    for (int k = 0; k < pairs; ++k) {
        v8s l = kZero;
        if constexpr (S == SH_A) {
            l = Clamp ? clampByte(A[k & am]) : A[k & am];
        } else if constexpr (S == SH_BC || S == SH_FULL) {
            v8s b = B[k & bm], cc = C[k & cm];
            if (Clamp) {
                b = clampByte(b);
                cc = clampByte(cc);
            }
            v8u cw = (v8u)(cc + (cc >> 7));
            v8u sum = (v8u)b * cw + 128;
            if constexpr (S == SH_FULL) {
                v8s a = A[k & am];
                if (Clamp)
                    a = clampByte(a);
                sum += (v8u)a * (256 - cw);
            }
            l = (v8s)(sum >> 8);
        }
        v8s v = D[k & dm] + ((l ^ sign) - sign) + bias;
        v = vmin(vmax((v * mul) >> 1, lo), hi);
        if (st.compare) {
            const v8s op[4] = {A[k & am], B[k & bm], C[k & cm], D[k & dm]};
            for (int px = 0; px < 2; ++px) {
                if (st.cOp > GX_TEV_SUB)
                    compareHalf(st, op, px, false, v);
                if (st.aOp > GX_TEV_SUB)
                    compareHalf(st, op, px, true, v);
            }
        }
        if (!split) {
            cDst[k] = v;
        } else {
            cDst[k] = (cDst[k] & kAlphaLanes) | (v & kColorLanes);
            aDst[k] = (aDst[k] & kColorLanes) | (v & kAlphaLanes);
        }
        c.out[k] = v;
    }
}

template <bool Clamp>
void runStage(const Stage& st, SpanCtx& c, int pairs)
{
    // Comparison stages clamp their inputs whatever the others do.
    if (st.compare)
        return runStage<true, SH_FULL>(st, c, pairs);
    switch (st.shape) {
    case SH_NONE: return runStage<Clamp, SH_NONE>(st, c, pairs);
    case SH_A: return runStage<Clamp, SH_A>(st, c, pairs);
    case SH_BC: return runStage<Clamp, SH_BC>(st, c, pairs);
    default: return runStage<Clamp, SH_FULL>(st, c, pairs);
    }
}

#ifdef __x86_64__
// runStage four pixels at a time (two pairs in 256-bit lanes), for stages
// without comparisons: the same lane arithmetic, so the same results.
typedef s16 v16s __attribute__((vector_size(32)));
typedef u16 v16u __attribute__((vector_size(32)));

GX_AVX2 inline v16s widen(v8s x)
{
    return __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Pairs k and k + 1 of an operand, or its constant.
GX_AVX2 inline v16s load2(const v8s* at, size_t mask, int k, v16s constant)
{
    if (!mask)
        return constant;
    v16s v;
    std::memcpy(&v, at + k, sizeof v);
    return v;
}

GX_AVX2 inline void store2(v8s* at, int k, v16s v)
{
    std::memcpy(at + k, &v, sizeof v);
}

GX_AVX2 inline v16s clampByte16(v16s v)
{
    const v16s zero = {}, white = widen(kWhite);
    v = v > zero ? v : zero;
    return v < white ? v : white;
}

template <bool Clamp, Shape S>
GX_AVX2 void runStageWide(const Stage& st, SpanCtx& c, int pairs)
{
    Operands ops;
    resolveOperands(st, c, pairs, ops);
    v16s cst[4];
    for (int j = 0; j < 4; ++j)
        cst[j] = widen(ops.at[j][0]);
    const v16s sign = widen(st.sign), bias = widen(st.bias), mul = widen(st.mul), lo = widen(st.lo),
               hi = widen(st.hi);
    const v16s colorLanes = widen(kColorLanes), alphaLanes = widen(kAlphaLanes);
    v8s* cDst = c.regs[st.cOut];
    v8s* aDst = c.regs[st.aOut];
    const bool split = cDst != aDst;
    for (int k = 0; k < pairs; k += 2) {
        v16s l = {};
        if constexpr (S == SH_A) {
            v16s a = load2(ops.at[0], ops.mask[0], k, cst[0]);
            l = Clamp ? clampByte16(a) : a;
        } else if constexpr (S == SH_BC || S == SH_FULL) {
            v16s b = load2(ops.at[1], ops.mask[1], k, cst[1]), cc = load2(ops.at[2], ops.mask[2], k, cst[2]);
            if (Clamp) {
                b = clampByte16(b);
                cc = clampByte16(cc);
            }
            v16u cw = (v16u)(cc + (cc >> 7));
            v16u sum = (v16u)b * cw + 128;
            if constexpr (S == SH_FULL) {
                v16s a = load2(ops.at[0], ops.mask[0], k, cst[0]);
                if (Clamp)
                    a = clampByte16(a);
                sum += (v16u)a * (256 - cw);
            }
            l = (v16s)(sum >> 8);
        }
        v16s v = load2(ops.at[3], ops.mask[3], k, cst[3]) + ((l ^ sign) - sign) + bias;
        v = (v * mul) >> 1;
        v = v > lo ? v : lo;
        v = v < hi ? v : hi;
        if (!split) {
            store2(cDst, k, v);
        } else {
            v16s cOld, aOld;
            std::memcpy(&cOld, cDst + k, sizeof cOld);
            std::memcpy(&aOld, aDst + k, sizeof aOld);
            store2(cDst, k, (cOld & alphaLanes) | (v & colorLanes));
            store2(aDst, k, (aOld & colorLanes) | (v & alphaLanes));
        }
        store2(c.out, k, v);
    }
}

template <bool Clamp>
void runStageWide(const Stage& st, SpanCtx& c, int pairs)
{
    switch (st.shape) {
    case SH_NONE: return runStageWide<Clamp, SH_NONE>(st, c, pairs);
    case SH_A: return runStageWide<Clamp, SH_A>(st, c, pairs);
    case SH_BC: return runStageWide<Clamp, SH_BC>(st, c, pairs);
    default: return runStageWide<Clamp, SH_FULL>(st, c, pairs);
    }
}
#endif

// ---- The pixel stage ----

u32 alphaTest(const Pipe& p, const v8s* src, u32 live)
{
    for (u32 m = live; m; m &= m - 1) {
        int j = std::countr_zero(m);
        int a = src[j >> 1][(j & 1) * 4 + 3];
        bool c0 = compareFn(p.aComp[0], a, p.aRef[0]);
        bool c1 = compareFn(p.aComp[1], a, p.aRef[1]);
        bool pass;
        switch (p.aOp) {
        case GX_AOP_AND: pass = c0 && c1; break;
        case GX_AOP_OR: pass = c0 || c1; break;
        case GX_AOP_XOR: pass = c0 != c1; break;
        default: pass = c0 == c1; break;
        }
        if (!pass)
            live &= ~(1u << j);
    }
    return live;
}

void applyFog(const Pipe& p, const SpanIn& in, v8s* src, u32 live)
{
    for (u32 m = live; m; m &= m - 1) {
        int j = std::countr_zero(m);
        f32 zd = in.depth[j] > 0 ? (in.depth[j] < 1 ? in.depth[j] : 1) : 0;
        f32 ze = p.fog >= GX_FOG_ORTHO_LIN ? p.fogNear + zd * (p.fogFar - p.fogNear) : in.eye[j];
        f32 t = (ze - p.fogB) * p.fogA;
        t = t > 0 ? (t < 1 ? t : 1) : 0;
        switch (p.fog & 7) {
        case 4: t = 1.0f - std::exp2(-8.0f * t); break;
        case 5: t = 1.0f - std::exp2(-8.0f * t * t); break;
        case 6: t = std::exp2(-8.0f * (1.0f - t)); break;
        case 7: t = std::exp2(-8.0f * (1.0f - t) * (1.0f - t)); break;
        default: break;
        }
        int w = (int)(t * 256.0f);
        v8s& v = src[j >> 1];
        int b = (j & 1) * 4;
        for (int k = 0; k < 3; ++k)
            v[b + k] = (s16)((v[b + k] * (256 - w) + p.fogColor[k] * w + 128) >> 8);
    }
}

inline void blendFactors(GXBlendFactor f, bool isSrc, const int* src, const int* dst, int* out)
{
    switch (f) {
    case GX_BL_ZERO: out[0] = out[1] = out[2] = out[3] = 0; return;
    case GX_BL_ONE: out[0] = out[1] = out[2] = out[3] = 255; return;
    case GX_BL_SRCALPHA: out[0] = out[1] = out[2] = out[3] = src[3]; return;
    case GX_BL_INVSRCALPHA: out[0] = out[1] = out[2] = out[3] = 255 - src[3]; return;
    case GX_BL_DSTALPHA: out[0] = out[1] = out[2] = out[3] = dst[3]; return;
    case GX_BL_INVDSTALPHA: out[0] = out[1] = out[2] = out[3] = 255 - dst[3]; return;
    default:
        for (int k = 0; k < 4; ++k)
            out[k] = blendFactor(f, isSrc, k, src, dst);
    }
}

// Blending, subtraction or a logic operation with the buffer's colour, in place.
void blendSpan(const Pipe& p, const u32* efb, const u32* at, v8s* src, u32 live)
{
    for (u32 m = live; m; m &= m - 1) {
        int j = std::countr_zero(m);
        v8s& v = src[j >> 1];
        int b = (j & 1) * 4;
        u32 old = efb[at[j]];
        int s[4] = {v[b], v[b + 1], v[b + 2], v[b + 3]};
        int dst[4] = {(int)(old & 255), (int)((old >> 8) & 255), (int)((old >> 16) & 255), (int)(old >> 24)};
        int out[4];
        switch (p.blend) {
        case GX_BM_BLEND: {
            int sf[4], df[4];
            blendFactors(p.bSrc, true, s, dst, sf);
            blendFactors(p.bDst, false, s, dst, df);
            for (int k = 0; k < 4; ++k) {
                int x = s[k] * sf[k] + dst[k] * df[k];
                x = (x + (x >> 8) + 128) >> 8;
                out[k] = x > 255 ? 255 : x;
            }
            break;
        }
        case GX_BM_SUBTRACT:
            for (int k = 0; k < 4; ++k)
                out[k] = clamp255(dst[k] - s[k]);
            break;
        default:
            for (int k = 0; k < 4; ++k)
                out[k] = logicOp(p.logic, s[k], dst[k]) & 255;
        }
        for (int k = 0; k < 4; ++k)
            v[b + k] = (s16)out[k];
    }
}

// Every pixel of a span of n.
inline u32 allLive(int n)
{
    return n == 32 ? ~0u : (1u << n) - 1;
}

// Keeps what the pixel format keeps of each channel, expanded back to 8 bits.
inline v8u quantizeLanes(const Pipe& p, v8u v)
{
    return (v & p.qKeep) | ((v * p.qMul) >> 8) | p.qForce;
}

// The write of the live pixels: channels whose update is off keep the
// buffer's value (still reduced to the format), an alpha the format keeps
// but may not update keeps its old bits. Only then is the buffer read.
template <bool ReadsOld>
void writeSpan(const Pipe& p, u32* efb, const u32* at, const v8s* src, int n, u32 live, bool run)
{
    // Every pixel written, to consecutive words: stored pair by pair.
    if (!ReadsOld && run && live == allLive(n)) {
        u32* out = efb + at[0];
        for (int k = 0; 2 * k < n; ++k) {
            const v2u px = pack2(quantizeLanes(p, (v8u)src[k]));
            std::memcpy(out + 2 * k, &px, 2 * k + 1 < n ? sizeof px : sizeof(u32));
        }
        return;
    }
    for (int k = 0; 2 * k < n; ++k) {
        u32 both = live >> (2 * k) & 3;
        if (!both)
            continue;
        v8u mixed = (v8u)src[k];
        u32 old0 = 0, old1 = 0;
        if (ReadsOld) {
            old0 = efb[at[2 * k]];
            old1 = 2 * k + 1 < n ? efb[at[2 * k + 1]] : 0;
            v8s dst = (v8s)unpack2(old0, old1);
            mixed = (v8u)((src[k] & p.writeLanes) | (dst & ~p.writeLanes));
        }
        v2u px = pack2(quantizeLanes(p, mixed));
        if (ReadsOld && p.keepOldAlpha) {
            px[0] = (px[0] & 0x00ffffffu) | (old0 & 0xff000000u);
            px[1] = (px[1] & 0x00ffffffu) | (old1 & 0xff000000u);
        }
        if (both & 1)
            efb[at[2 * k]] = px[0];
        if (both & 2)
            efb[at[2 * k + 1]] = px[1];
    }
}

u32 g_nGroups = 0; // attribute groups interpolated

// Moves the live pixels of the span to its front (hidden ones need no
// texturing); returns how many there are.
int compactSpan(SpanCtx& ctx, u32 live)
{
    SpanIn& in = ctx.in;
    int m = 0;
    for (u32 b = live; b; b &= b - 1, ++m) {
        int j = std::countr_zero(b);
        if (j == m)
            continue;
        ctx.at[m] = ctx.at[j];
        ctx.z[m] = ctx.z[j];
        in.depth[m] = in.depth[j];
        in.eye[m] = in.eye[j];
        for (u32 g = 0; g < g_nGroups; ++g)
            in.attr[m][g] = in.attr[j][g];
    }
    return m;
}

// The gathered span, its inputs in ctx.in.
template <bool Clamp>
void shadeSpan(const Pipe& p, SpanCtx& ctx, Counters& count)
{
    int n = ctx.n;
    u32 live = allLive(n);
    // Window depth to 24 bits (the top 16 kept in 16-bit formats).
    const s32 zMask = p.z16 ? 0xffff00 : 0xffffff;
    for (int j = 0; j < n; j += 4) {
        v4f d;
        std::memcpy(&d, &ctx.in.depth[j], sizeof d);
        v4f zd = d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f;
        v4i z = __builtin_convertvector(zd * 16777215.0f + 0.5f, v4i) & zMask;
        std::memcpy(&ctx.z[j], &z, sizeof z);
    }
    const bool run = consecutive(ctx.at, n);
    // Depth before texturing when the compare location says so.
    if (p.zEarly && p.zCompare) {
        live = run ? depthTestRun(p.zFunc, p.zUpdate, ctx.zbuf + ctx.at[0], ctx.z, live, n)
                   : depthTest(p.zFunc, p.zUpdate, ctx.zbuf, ctx.at, ctx.z, live);
        if (!live)
            return;
        if (live != allLive(n)) {
            n = compactSpan(ctx, live);
            live = allLive(n);
        }
    }
    for (u32 i = 0; i < p.nSamplers; ++i)
        p.samplers[i].fn(p.samplers[i], ctx.in, ctx.tex[i], n);
    int pairs = (n + 1) / 2;
    for (int c = 0; c < 2; ++c)
        if (p.colorAt[c] >= 0)
            for (int k = 0; k < pairs; ++k)
                ctx.ras[c][k] = rasPair(ctx.in.attr[2 * k][p.colorAt[c]], ctx.in.attr[2 * k + 1][p.colorAt[c]]);
    for (int r = 0; r < 4; ++r)
        if (p.regRead[r])
            for (int k = 0; k < pairs; ++k)
                ctx.regs[r][k] = p.regInit[r];
    for (u32 i = 0; i < p.nStages; ++i) {
#ifdef __x86_64__
        if (p.wide && !p.stages[i].compare) {
            runStageWide<Clamp>(p.stages[i], ctx, pairs);
            continue;
        }
#endif
        runStage<Clamp>(p.stages[i], ctx, pairs);
    }
    // Alpha compare, late depth, fog, blending, the write.
    v8s* src = ctx.out;
    for (int k = 0; k < pairs; ++k)
        src[k] = clampByte(src[k]);
    if (p.alphaTest)
        live = alphaTest(p, src, live);
    if (!p.zEarly && p.zCompare)
        live = run && n == ctx.n ? depthTestRun(p.zFunc, p.zUpdate, ctx.zbuf + ctx.at[0], ctx.z, live, n)
                                 : depthTest(p.zFunc, p.zUpdate, ctx.zbuf, ctx.at, ctx.z, live);
    if (!live)
        return;
    if (p.fog != GX_FOG_NONE)
        applyFog(p, ctx.in, src, live);
    if (p.blend == GX_BM_BLEND || p.blend == GX_BM_SUBTRACT || p.blend == GX_BM_LOGIC)
        blendSpan(p, ctx.efb, ctx.at, src, live);
    // An alpha lane whose update is off never decides the write: the format
    // either drops it or the old bits are put back.
    if (!p.colorWrite || p.keepOldAlpha)
        writeSpan<true>(p, ctx.efb, ctx.at, src, n, live, false);
    else
        writeSpan<false>(p, ctx.efb, ctx.at, src, n, live, run && n == ctx.n);
    count.pixels += (u64)std::popcount(live);
}

// Shades what is gathered and starts a new span.
void flushSpan(const Pipe& p, Worker& w)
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

// ---- Triangle set-up and traversal ----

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
void snap(WinVtx& w)
{
    w.sx = roundHalfAway(w.x * 16.0f);
    w.sy = roundHalfAway(w.y * 16.0f);
    w.fsx = w.sx / 16.0f;
    w.fsy = w.sy / 16.0f;
}

u8 g_groupSrc[kMaxGroups];    // first float of each in GXVertexOut
u8 g_groupLen[kMaxGroups];    // floats it takes (the rest of the group is 0)

void buildVarying(Pipe& p)
{
    g_nGroups = 0;
    for (int c = 0; c < 2; ++c) {
        p.colorAt[c] = p.useColor[c] ? (int)g_nGroups : -1;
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

inline s64 floorDiv(s64 a, s64 b)
{
    s64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// floor(K / D) for D > 0 as K grows by a fixed step each row: quotient and
// remainder carried along, two divisions per edge (the step's only once a
// second row needs it) instead of one per row.
struct EdgeStep {
    s64 q, r, d;   // K = q d + r, 0 <= r < d
    s64 step;      // K's step
    s64 dq, dr;    // the step as quotient and remainder
    bool split = false;
    void init(s64 k, s64 den, s64 stepK)
    {
        d = den;
        q = floorDiv(k, d);
        r = k - q * d;
        step = stepK;
        split = false;
    }
    void next()
    {
        if (!split) {
            dq = floorDiv(step, d);
            dr = step - dq * d;
            split = true;
        }
        q += dq;
        r += dr;
        s64 carry = r >= d;
        q += carry;
        r -= d & -carry;
    }
};

// Whether any of the m marks from mark on is the current span's.
inline bool anyMarked(const u16* mark, int m, u16 current)
{
    const v8u cur = {current, current, current, current, current, current, current, current};
    int i = 0;
    for (; i + 8 <= m; i += 8) {
        v8u v;
        std::memcpy(&v, mark + i, sizeof v);
        v8s eq = (v8s)(v == cur);
        u64 half[2];
        std::memcpy(half, &eq, sizeof half);
        if (half[0] | half[1])
            return true;
    }
    for (; i < m; ++i)
        if (mark[i] == current)
            return true;
    return false;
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

// Walks the rows of a triangle, adding each covered pixel to the span
// (shading it whenever it fills, or before a pixel it already holds);
// perspective-correct at every pixel: the attributes over w, divided by
// 1 / w. NG is the number of attribute groups, or -1 for any.
template <int NG>
void traverse(const Pipe& p, Worker& w, const TriSetup& t, u32 ng)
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
    EdgeStep step[3];
    s64 K[3];
    bool left[3], right[3], flat[3];
    for (int i = 0; i < 3; ++i) {
        left[i] = t.A[i] > 0;
        right[i] = t.A[i] < 0;
        flat[i] = t.A[i] == 0;
        if (flat[i])
            step[i].init(0, 1, 0); // never read
    }
    // The edges at row y, found directly (exactly what stepping gives).
    auto start = [&](int y) {
        for (int i = 0; i < 3; ++i) {
            K[i] = t.B[i] * ((s64)y * 16 + 8) + t.C[i] + 8 * t.A[i];
            if (!flat[i])
                step[i].init(K[i], left[i] ? 16 * t.A[i] : -16 * t.A[i], 16 * t.B[i]);
        }
    };
    // The rows in one run on a single slice; else the bands this slice owns,
    // the others passed over without stepping through them.
    for (int yb = t.y0; yb <= t.y1;) {
        const int ye = w.slices == 1 ? t.y1 : std::min(t.y1, yb | ((1 << kBandShift) - 1));
        if (!w.ownsRow(yb)) {
            yb = ye + 1;
            continue;
        }
        start(yb);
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
            f32 vw = t.w0 + t.wdx * cx + t.wdy * cy;
            v4f vary[kMaxGroups];
            for (u32 g = 0; g < count; ++g)
                vary[g] = a0[g] + gdx[g] * cx + gdy[g] * cy;
            const f32 zrow = t.z0 + t.zdy * cy;
            const u32 row = (u32)y * GX_MAX_EFB_WIDTH;
            const f32 wConst = 1.0f / vw;
            // The row in pieces that fit the span; a piece holding a pixel the
            // span already has is shaded after what is gathered.
            int n = ctx.n;
            for (s64 x = lo; x <= hi;) {
                const int m = (int)std::min<s64>(hi - x + 1, kSpan - n);
                const u32 at0 = row + (u32)x;
                u16* mark = ctx.marks.data() + at0;
                if (n > 0 && anyMarked(mark, m, ctx.current)) {
                    ctx.n = n;
                    flushSpan(p, w);
                    n = 0;
                }
                std::fill_n(mark, m, ctx.current);
                // Indices and window depth need no running sum: four lanes
                // at a time, each lane the scalar's operations (the arrays
                // have room for the last group's spare lanes).
                const v4i lanes = {0, 1, 2, 3};
                for (int i = 0; i < m; i += 4) {
                    const v4i xi = lanes + (s32)(x + i);
                    const v4f d = zrow + t.zdx * (__builtin_convertvector(xi, v4f) + 0.5f - t.fx0);
                    const v4u a = (v4u)(lanes + (s32)(at0 + (u32)i));
                    std::memcpy(&in.depth[n + i], &d, sizeof d);
                    std::memcpy(&ctx.at[n + i], &a, sizeof a);
                }
                // 1 / w and the attributes are running sums, added in the
                // same order as pixel by pixel.
                f32* eye = in.eye + n;
                if (t.affine) {
                    std::fill_n(eye, m, wConst);
                } else {
                    for (int i = 0; i < m; ++i) {
                        eye[i] = 1.0f / vw;
                        vw += t.wdx;
                    }
                }
                for (int i = 0; i < m; ++i)
                    for (u32 g = 0; g < count; ++g) {
                        in.attr[n + i][g] = vary[g] * eye[i];
                        vary[g] += gdx[g];
                    }
                n += m;
                x += m;
                if (n == kSpan) {
                    ctx.n = n;
                    flushSpan(p, w);
                    n = 0;
                }
            }
            ctx.n = n;
        }
        yb = ye + 1;
    }
}

void rasterTriangle(const Pipe& p, Worker& w, const WinVtx* v0, const WinVtx* v1, const WinVtx* v2)
{
    // Positions snapped to 1/16 pixel.
    s64 X[3], Y[3];
    const WinVtx* v[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
        X[i] = v[i]->sx;
        Y[i] = v[i]->sy;
    }
    s64 area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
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
    s64 minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    s64 minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int x0 = (int)std::max<s64>(p.sx0, (minX - 8 + 15) >> 4);
    int x1 = (int)std::min<s64>(p.sx1 - 1, (maxX - 8) >> 4);
    int y0 = (int)std::max<s64>(p.sy0, (minY - 8 + 15) >> 4);
    int y1 = (int)std::min<s64>(p.sy1 - 1, (maxY - 8) >> 4);
    if (x0 > x1 || y0 > y1 || !w.ownsAny(y0, y1))
        return;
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
    case 0: traverse<0>(p, w, t, ng); break;
    case 1: traverse<1>(p, w, t, ng); break;
    case 2: traverse<2>(p, w, t, ng); break;
    case 3: traverse<3>(p, w, t, ng); break;
    default: traverse<-1>(p, w, t, ng); break;
    }
}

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

bool gxDirty = true;

void gxRasterDirty()
{
    gxDirty = true;
}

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

void GXHostSetWideVectors(bool on)
{
    gxRasterFlush();
    g_wideOff = !on;
    gxDirty = true;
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

// ---- Pixel stage settings ----

void GXSetCullMode(GXCullMode mode)
{
    gxRecord("GXSetCullMode", mode);
    gxState().cullMode = mode;
}

void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1)
{
    gxRecord("GXSetAlphaCompare", comp0, ref0, op, comp1, ref1);
    GXState& s = gxState();
    s.alphaComp[0] = comp0;
    s.alphaRef[0] = ref0;
    s.alphaOp = op;
    s.alphaComp[1] = comp1;
    s.alphaRef[1] = ref1;
}

void GXSetZCompLoc(GXBool before_tex)
{
    gxRecord("GXSetZCompLoc", before_tex);
    gxState().zCompLoc = before_tex;
}

void GXSetBlendMode(GXBlendMode type, GXBlendFactor src_factor, GXBlendFactor dst_factor, GXLogicOp op)
{
    gxRecord("GXSetBlendMode", type, src_factor, dst_factor, op);
    GXState& s = gxState();
    s.blendMode = type;
    s.blendSrc = src_factor;
    s.blendDst = dst_factor;
    s.logicOp = op;
}

void GXSetFog(GXFogType type, f32 startz, f32 endz, f32 nearz, f32 farz, GXColor color)
{
    gxRecord("GXSetFog", type, startz, endz, nearz, farz, color);
    GXState& s = gxState();
    s.fogType = type;
    s.fogStart = startz;
    s.fogEnd = endz;
    s.fogNear = nearz;
    s.fogFar = farz;
    s.fogColor = color;
}

void GXSetDither(GXBool dither)
{
    gxRecord("GXSetDither", dither);
    gxState().dither = dither;
}

void GXSetLineWidth(u8 width, u32 texOffsets)
{
    gxRecord("GXSetLineWidth", width, texOffsets);
    gxState().lineWidth = width;
}

void GXSetPointSize(u8 pointSize, u32 texOffsets)
{
    gxRecord("GXSetPointSize", pointSize, texOffsets);
    gxState().pointSize = pointSize;
}
