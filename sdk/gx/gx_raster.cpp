// The rasteriser: clipping, primitive assembly, triangle set-up with integer
// edge functions (4 bits of sub-pixel precision, top-left fill rule, each
// row's span found without a division), perspective-correct interpolation,
// and the pixel pipeline (texturing, texture environment, alpha compare, fog,
// depth, blending) that the current state compiles into. The pipeline runs
// over spans of up to 64 pixels gathered from a primitive's rows and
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
    u32 colorGroups = 0; // the colours' groups come first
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
    bool outClamped;   // the last stage clamps both halves: its result is already 0..255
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

// Sorts the operands (once the stage's texture is known), picks its shape
// and loop.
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
    static const u8 needs[4] = {8, 9, 14, 15}; // by shape; d always
    c.needs = needs[c.shape];
    auto all = [](v8s m) {
        bool r = true;
        for (int k = 0; k < 8; ++k)
            r &= m[k] != 0;
        return r;
    };
    c.scaled = !all(c.mul == 2);
    c.kernel = K_ANY;
    bool constBlend = !c.compare;
    for (int j = 0; j < 3; ++j)
        constBlend &= !(c.needs >> j & 1) || c.in[j].kind == Operand::CONST;
    if (constBlend) {
        // Constants lie within 0..255, where the clamp changes nothing; in 16
        // bits (d + x) + bias is d + (x + bias).
        auto val = [&](int j) { return c.needs >> j & 1 ? c.value[j] : kZero; };
        v8s a = val(0), b = val(1), x = val(2);
        v8s l = c.shape == SH_NONE ? blendLanes<true, SH_NONE>(a, b, x)
                : c.shape == SH_A  ? blendLanes<true, SH_A>(a, b, x)
                : c.shape == SH_BC ? blendLanes<true, SH_BC>(a, b, x)
                                   : blendLanes<true, SH_FULL>(a, b, x);
        c.offset = ((l ^ c.sign) - c.sign) + c.bias;
        c.kernel = K_OFFSET;
    } else if (!c.compare && c.shape == SH_BC && c.in[3].zero && all(c.bias == 0) && all(c.sign == 0) &&
               !c.scaled) {
        // The blend lies within 0..255, and so within either clamp range.
        c.kernel = K_PRODUCT;
    }
    // What the loop reads (the other loops read less, no more than constants
    // besides), and so which swaps it needs.
    c.readsTex = c.readsRas = false;
    for (int j = 0; j < 4; ++j)
        if (c.needs >> j & 1) {
            c.readsTex |= c.in[j].color == S_TEX || c.in[j].alpha == S_TEX;
            c.readsRas |= c.in[j].color == S_RAS || c.in[j].alpha == S_RAS;
        }
    c.texSwapped &= c.readsTex && c.sampler >= 0;
    c.rasSwapped &= c.readsRas && c.ras >= 0;
}

void compile()
{
    const GXState& s = gxState();
    Pipe& p = g_pipe;
    gxTextureTrim();
    p.nStages = s.numTevStages;
    p.nSamplers = 0;
    p.useColor[0] = p.useColor[1] = false;
    std::fill(std::begin(p.useCoord), std::end(p.useCoord), false);
    std::fill(std::begin(p.regRead), std::end(p.regRead), false);
    p.clampInputs = false;
    // Registers whose colour and alpha halves earlier stages have written
    // need no starting value.
    bool written[2][4] = {};
    for (u32 i = 0; i < p.nStages; ++i) {
        const GXTevStage& t = s.tev[i];
        Stage& c = p.stages[i];
        compileStage(s, i, c);
        if (!c.cClamp || !c.aClamp)
            p.clampInputs = true;
        if (c.ras >= 0)
            p.useColor[c.ras] = true;
        c.sampler = -1;
        // A stage that reads no texture samples none.
        if (c.readsTex && t.texMap < GX_MAX_TEXMAP && t.texCoord < GX_MAX_TEXCOORD && t.texCoord < s.numTexGens) {
            int found = -1;
            GXSampler smp;
            if (gxTextureSampler(t.texMap, smp, wideVectors())) {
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
        for (int j = 0; j < 4; ++j)
            if (c.needs >> j & 1)
                for (u8 src : {c.in[j].color, c.in[j].alpha})
                    if (src <= S_REG2 && !(written[0][src - S_PREV] && written[1][src - S_PREV]))
                        p.regRead[src - S_PREV] = true;
        written[0][c.cOut] = written[1][c.aOut] = true;
        c.last = i + 1 == p.nStages;
        c.fuseNext = c.fused = false;
        // The offset reads the product's register whole, and nothing after
        // it reads that register before the offset's result replaces it.
        if (i > 0) {
            Stage& b = p.stages[i - 1];
            if (b.kernel == K_PRODUCT && b.cOut == b.aOut && !b.fused && c.kernel == K_OFFSET &&
                c.in[3].kind == Operand::PLAIN && c.in[3].color == S_PREV + b.cOut &&
                (c.last || (c.cOut == b.cOut && c.aOut == b.cOut)))
                b.fuseNext = c.fused = true;
        }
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
    p.outClamped = p.nStages > 0 && p.stages[p.nStages - 1].cClamp && p.stages[p.nStages - 1].aClamp &&
                   !p.stages[p.nStages - 1].compare;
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
// Attribute groups of four floats: two colours and eight coordinates (s, t, q, unused).
const int kMaxGroups = 2 + GX_MAX_TEXCOORD;

// What the triangle traversal hands over: each pixel's perspective-corrected
// attributes, eye depth (1 / w) and window depth.
// depth, at and z have seven spare words for the traversal's groups of four or eight.
struct SpanIn {
    v4f attr[kSpan][kMaxGroups];
    alignas(16) f32 eye[kSpan];
    alignas(16) f32 depth[kSpan + 7];
};

// Working storage of a span. Lanes past the span's end hold values of earlier
// spans: they are computed on but never written out.
struct SpanCtx {
    u32* efb;
    u32* zbuf;
    int n = 0;        // pixels gathered
    u32 at[kSpan + 7]; // their buffer indices
    bool run = false; // they are consecutive words of the buffer, in order
    u32 runEnd = 0;   // one past the last of them
    // Colour groups with one value at every pixel of the span: held here,
    // not stored per pixel.
    u32 uniform = 0;
    v4f uniformValue[2];
    // Marks the buffer pixels gathered into the current span (mark == current).
    std::vector<u16> marks;
    u16 current = 1;
    SpanIn in;
    alignas(16) u32 z[kSpan + 7]; // their window depth
    v8s tex[GX_MAX_TEVSTAGE][kPairs]; // samples
    v8s ras[2][kPairs];               // rasterised colours
    u32 rasUniform = 0;               // colours held in their first pair alone, the same everywhere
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
    return ((v > -1e6f) & (v < 1e6f)) ? v : 0.0f;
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

// Floor to an integer (values well inside the int range, as floorv).
GX_AVX2 inline __m256i floor8(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// safeCoord of coordinates scaled by a power of two, bound 1e6 as scaled:
// |v| < bound is false for not-a-number as the two comparisons are.
GX_AVX2 inline __m256 safeCoord8(__m256 v, __m256 bound)
{
    __m256 mag = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
    return _mm256_and_ps(v, _mm256_cmp_ps(mag, bound, _CMP_LT_OQ));
}

// Eight pixels' coordinates (s, t and, projected, divided by q) from their
// attribute groups (a, kMaxGroups apart) scaled by the texture's size (times
// a power of two: see safeCoord8), far values as 0; in the pixel order 0, 1,
// 4, 5 | 2, 3, 6, 7, where a 128-bit half's unpacking gives pixels 0, 1 | 2, 3.
GX_AVX2 inline void coords8(const v4f* a, bool projective, __m256 sizeS, __m256 sizeT, __m256 bound, __m256& u,
                            __m256& v)
{
    const int g = kMaxGroups;
    // Pixels k | k + 2 in each; s, t of 0, 1 then 4, 5 (| 2, 3 then 6, 7).
    const __m256 p04 = _mm256_set_m128((__m128)a[2 * g], (__m128)a[0]);
    const __m256 p15 = _mm256_set_m128((__m128)a[3 * g], (__m128)a[g]);
    const __m256 p26 = _mm256_set_m128((__m128)a[6 * g], (__m128)a[4 * g]);
    const __m256 p37 = _mm256_set_m128((__m128)a[7 * g], (__m128)a[5 * g]);
    const __m256 st01 = _mm256_unpacklo_ps(p04, p15), st23 = _mm256_unpacklo_ps(p26, p37);
    __m256 s = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(st01), _mm256_castps_pd(st23)));
    __m256 tc = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(st01), _mm256_castps_pd(st23)));
    if (projective) {
        const __m256 q01 = _mm256_unpackhi_ps(p04, p15), q23 = _mm256_unpackhi_ps(p26, p37);
        __m256 q = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(q01), _mm256_castps_pd(q23)));
        __m256 nz = _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_NEQ_UQ);
        __m256 iq = _mm256_div_ps(_mm256_set1_ps(1.0f), q);
        s = _mm256_blendv_ps(s, _mm256_mul_ps(s, iq), nz);
        tc = _mm256_blendv_ps(tc, _mm256_mul_ps(tc, iq), nz);
    }
    u = safeCoord8(_mm256_mul_ps(s, sizeS), bound);
    v = safeCoord8(_mm256_mul_ps(tc, sizeT), bound);
}

// The footprint entry of a bilinear footprint's first texel x along an axis
// of n texels (see gxTextureSampler).
template <Wrap K>
GX_AVX2 inline __m256i footprint8(__m256i x, u32 n)
{
    if constexpr (K == W_MASK)
        return _mm256_and_si256(x, _mm256_set1_epi32((int)n - 1));
    x = _mm256_max_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_setzero_si256());
    return _mm256_min_epi32(x, _mm256_set1_epi32((int)n));
}

// The row blends of two pixels, one per 128 bits, each given as its
// footprint entry and its weight w as bytes 255 - w, w: per channel and row
// (r, g, b, a of the first row, then of the second) the word t + 32768
// holds, where t is the blend before its final shift, so that its high byte
// is the result less 128.
GX_AVX2 inline __m256i rowBlend(__m256i entries, __m256i weights)
{
    // (255 - w) (c0 - 128) + w (c1 - 128) (within 16 bits), plus c0, is
    // c0 (256 - w) + c1 w + 128 - 32768.
    const __m256i prod = _mm256_maddubs_epi16(weights, entries);
    const __m256i c0 = _mm256_xor_si256(_mm256_and_si256(entries, _mm256_set1_epi16(255)), _mm256_set1_epi16(128));
    return _mm256_add_epi16(prod, c0);
}

// The column blend of rowBlend's results for pixels 0 | 2 (a) and 1 | 3 (b),
// weights as in rowBlend (pixel 0's in the first 64 bits, then 1's | 2's,
// 3's): pixels 0, 1 | 2, 3 as the span's pairs.
GX_AVX2 inline __m256i columnBlend(__m256i a, __m256i b, __m256i weights)
{
    // High bytes: the two rows' results less 128, beside each other per channel.
    const __m256i lo = _mm256_setr_epi8(1, 9, 3, 11, 5, 13, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, 1, 9, 3, 11, 5,
                                        13, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i hi = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 1, 9, 3, 11, 5, 13, 7, 15, -1, -1, -1, -1,
                                        -1, -1, -1, -1, 1, 9, 3, 11, 5, 13, 7, 15);
    const __m256i rows = _mm256_or_si256(_mm256_shuffle_epi8(a, lo), _mm256_shuffle_epi8(b, hi));
    // As in rowBlend; the first row's result r0 is its byte + 128, and
    // r0 + 32768 its byte ^ 0x8080.
    const __m256i prod = _mm256_maddubs_epi16(weights, rows);
    const __m256i first = _mm256_xor_si256(_mm256_and_si256(rows, _mm256_set1_epi16(255)), _mm256_set1_epi16(-32640));
    return _mm256_srli_epi16(_mm256_add_epi16(prod, first), 8);
}

// The footprint entries at byte offsets i | k.
GX_AVX2 inline __m256i entries(const u8* f, u32 i, u32 k)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + k)), 1);
}

// Pixels' weights w (the low bytes of their 32 bits) as bytes 255 - w, w:
// in each 128-bit half, the pixel at byte A over the first 64 bits, the one
// at byte B over the rest.
template <int A, int B>
GX_AVX2 inline __m256i weights8(__m256i w)
{
    const __m256i sel = _mm256_setr_epi8(A, A, A, A, A, A, A, A, B, B, B, B, B, B, B, B, A, A, A, A, A, A, A, A, B,
                                         B, B, B, B, B, B, B);
    return _mm256_xor_si256(_mm256_shuffle_epi8(w, sel), _mm256_set1_epi16(255));
}

// Bilinear sampling of sampleSpan, eight pixels at a time, from the
// texture's footprint entries: one 16-byte load per pixel, and blends of
// byte products giving the same integer arithmetic.
template <Wrap WS, Wrap WT>
GX_AVX2 void sampleLinear8(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    // Everything the loop reads of the sampler, read once: the stores may alias it.
    const GXSampler& t = sm.tex;
    const u8* f = t.footprints;
    const u32 w = t.w, h = t.h;
    const bool projective = sm.projective;
    const v4f* a = &in.attr[0][sm.group];
    // Coordinates in 1/256 texel: s (w 256) rounds to (s w) 256, as 256 is a
    // power of two (and below the smallest normal numbers both lead to the
    // same -128 below).
    const __m256 sizeS = _mm256_set1_ps((f32)w * 256.0f), sizeT = _mm256_set1_ps((f32)h * 256.0f);
    const __m256 bound = _mm256_set1_ps(1e6f * 256.0f), k128 = _mm256_set1_ps(128.0f);
    const __m256i stride = _mm256_set1_epi32((int)t.stride);
    for (int j = 0; j < n; j += 8, a += 8 * kMaxGroups) {
        // Pixels in the order 0, 1, 4, 5 | 2, 3, 6, 7 (see coords8).
        __m256 u, v;
        coords8(a, projective, sizeS, sizeT, bound, u, v);
        // Texel centres sit at half coordinates; 8 bits of fraction.
        const __m256i fu = floor8(_mm256_sub_ps(u, k128)), fv = floor8(_mm256_sub_ps(v, k128));
        const __m256i x = footprint8<WS>(_mm256_srai_epi32(fu, 8), w), y = footprint8<WT>(_mm256_srai_epi32(fv, 8), h);
        const __m256i at = _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(y, stride), x), 4);
        const __m128i at0 = _mm256_castsi256_si128(at), at1 = _mm256_extracti128_si256(at, 1);
        const u64 i01 = (u64)_mm_cvtsi128_si64(at0), i45 = (u64)_mm_extract_epi64(at0, 1);
        const u64 i23 = (u64)_mm_cvtsi128_si64(at1), i67 = (u64)_mm_extract_epi64(at1, 1);
        const __m256i r0 = rowBlend(entries(f, (u32)i01, (u32)i23), weights8<0, 0>(fu));
        const __m256i r1 = rowBlend(entries(f, (u32)(i01 >> 32), (u32)(i23 >> 32)), weights8<4, 4>(fu));
        const __m256i r4 = rowBlend(entries(f, (u32)i45, (u32)i67), weights8<8, 8>(fu));
        const __m256i r5 = rowBlend(entries(f, (u32)(i45 >> 32), (u32)(i67 >> 32)), weights8<12, 12>(fu));
        // Pixels 0, 1 | 2, 3 and 4, 5 | 6, 7: the span's pairs in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2), columnBlend(r0, r1, weights8<0, 4>(fv)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2 + 2), columnBlend(r4, r5, weights8<8, 12>(fv)));
    }
}

// Nearest sampling of sampleSpan, eight pixels at a time, texels gathered.
template <Wrap WS, Wrap WT>
GX_AVX2 void sampleNearest8(const Sampler& sm, const SpanIn& in, v8s* out, int n)
{
    const GXSampler& t = sm.tex;
    const int* tex = reinterpret_cast<const int*>(t.texels);
    const u32 w = t.w, h = t.h;
    const bool projective = sm.projective;
    const v4f* a = &in.attr[0][sm.group];
    const __m256 sizeS = _mm256_set1_ps((f32)w), sizeT = _mm256_set1_ps((f32)h), bound = _mm256_set1_ps(1e6f);
    const __m256i width = _mm256_set1_epi32((int)w), zero = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 8, a += 8 * kMaxGroups) {
        __m256 u, v;
        coords8(a, projective, sizeS, sizeT, bound, u, v);
        __m256i x = wrap8<WS>(floor8(u), w), y = wrap8<WT>(floor8(v), h);
        __m256i c = _mm256_i32gather_epi32(tex, _mm256_add_epi32(_mm256_mullo_epi32(y, width), x), 4);
        // Pixels 0, 1 | 2, 3 and 4, 5 | 6, 7 (see coords8): the span's pairs in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2), _mm256_unpacklo_epi8(c, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 2 + 2), _mm256_unpackhi_epi8(c, zero));
    }
}

template <Wrap WS>
SampleFn pickWide(bool linear, Wrap wt)
{
    if (linear)
        return wt == W_MASK ? sampleLinear8<WS, W_MASK> : sampleLinear8<WS, W_CLAMP>;
    return wt == W_MASK ? sampleNearest8<WS, W_MASK> : sampleNearest8<WS, W_CLAMP>;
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
    // Linear sampling needs the footprint entries, which these wrap modes have.
    if (wideVectors() && ws != W_OTHER && wt != W_OTHER && (!t.linear || t.footprints))
        return ws == W_MASK ? pickWide<W_MASK>(t.linear, wt) : pickWide<W_CLAMP>(t.linear, wt);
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

// The lanes of one source over the span (mask as in Operands).
const v8s* sourceLanes(const Stage& st, SpanCtx& c, u8 src, size_t& mask)
{
    mask = ~(size_t)0;
    switch (src) {
    case S_TEX:
        if (st.sampler >= 0)
            return st.texSwapped ? c.texSwapped : c.tex[st.sampler];
        mask = 0;
        return &kWhite;
    case S_RAS:
        if (st.ras >= 0) {
            if (c.rasUniform >> st.ras & 1) // the same at every pixel: held in the first pair
                mask = 0;
            return st.rasSwapped ? c.rasSwapped : c.ras[st.ras];
        }
        mask = 0;
        return &kZero;
    case S_ONE: mask = 0; return &kOne;
    case S_HALF: mask = 0; return &kHalf;
    case S_ZERO: mask = 0; return &kZero;
    case S_KONST: mask = 0; return &st.konst;
    default: return c.regs[src - S_PREV];
    }
}

// The swapped texture and colour lanes the stage reads, for this span.
inline void swapLanes(const Stage& st, SpanCtx& c, int pairs)
{
    if (st.texSwapped)
        swapPairs(c.tex[st.sampler], st.texSwap, c.texSwapped, pairs);
    if (st.rasSwapped)
        swapPairs(c.ras[st.ras], st.rasSwap, c.rasSwapped, c.rasUniform >> st.ras & 1 ? 1 : pairs);
}

// Operand j over the span (after swapLanes), put together from two sources
// where it takes them.
inline void resolveOne(const Stage& st, SpanCtx& c, int pairs, int j, Operands& ops)
{
    const Operand& o = st.in[j];
    if (o.kind == Operand::CONST) {
        ops.at[j] = &st.value[j];
        ops.mask[j] = 0;
    } else if (o.kind == Operand::PLAIN) {
        ops.at[j] = sourceLanes(st, c, o.color, ops.mask[j]);
    } else {
        size_t cm, am;
        const v8s *cs = sourceLanes(st, c, o.color, cm), *as = sourceLanes(st, c, o.alpha, am);
        for (int k = 0; k < pairs; ++k) {
            v8s col = o.bcast ? bcastAlpha(cs[k & cm]) : cs[k & cm];
            c.mixed[j][k] = (col & kColorLanes) | (as[k & am] & kAlphaLanes);
        }
        ops.at[j] = c.mixed[j];
        ops.mask[j] = ~(size_t)0;
    }
}

// Resolves the operands the stage's blend reads for this span; the others
// are left unset.
void resolveOperands(const Stage& st, SpanCtx& c, int pairs, Operands& ops)
{
    swapLanes(st, c, pairs);
    for (int j = 0; j < 4; ++j)
        if (st.needs >> j & 1)
            resolveOne(st, c, pairs, j, ops);
}

// Where a stage's result goes: the last stage's to the span's output, the
// others' to their registers (colour and alpha halves to their own). Taken
// before a loop: its stores may alias the stage.
struct Dest {
    v8s* color;
    v8s* alpha;
    bool split;
};

inline Dest destOf(const Stage& st, SpanCtx& c)
{
    if (st.last)
        return {c.out, c.out, false};
    return {c.regs[st.cOut], c.regs[st.aOut], st.cOut != st.aOut};
}

inline void putResult(const Dest& d, int k, v8s v)
{
    if (!d.split) {
        d.color[k] = v;
    } else {
        d.color[k] = (d.color[k] & kAlphaLanes) | (v & kColorLanes);
        d.alpha[k] = (d.alpha[k] & kColorLanes) | (v & kAlphaLanes);
    }
}

// One stage over the span: d ± (a (1 - c) + b c) with bias, scale and clamp
// in every lane, the blend cut to the shape the operands leave (blendLanes);
// comparison halves replaced pixel by pixel. Clamp: a, b and c may leave
// 0..255 (set by unclamped stages or registers) and are clamped first. With
// them in 0..255 the blend's products and their sum stay below 65536, exact
// in unsigned 16-bit lanes; d ± the blend plus the bias, times at most 8,
// stays within signed 16 bits.
template <bool Clamp, Shape S>
void runStage(const Stage& st, SpanCtx& c, int pairs)
{
    Operands ops;
    resolveOperands(st, c, pairs, ops);
    const v8s *A = ops.at[0], *B = ops.at[1], *C = ops.at[2], *D = ops.at[3];
    const size_t am = ops.mask[0], bm = ops.mask[1], cm = ops.mask[2], dm = ops.mask[3];
    const v8s sign = st.sign, bias = st.bias, mul = st.mul, lo = st.lo, hi = st.hi;
    const Dest dst = destOf(st, c);
    for (int k = 0; k < pairs; ++k) {
        v8s l = blendLanes<Clamp, S>(S == SH_A || S == SH_FULL ? A[k & am] : kZero,
                                     S >= SH_BC ? B[k & bm] : kZero, S >= SH_BC ? C[k & cm] : kZero);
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
        putResult(dst, k, v);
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
typedef f32 v8f __attribute__((vector_size(32)));
typedef s32 v8i __attribute__((vector_size(32)));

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

// putResult for pairs k and k + 1.
GX_AVX2 inline void putResult2(const Dest& d, int k, v16s v)
{
    if (!d.split) {
        std::memcpy(d.color + k, &v, sizeof v);
        return;
    }
    const v16s colorLanes = widen(kColorLanes), alphaLanes = widen(kAlphaLanes);
    v16s cOld, aOld;
    std::memcpy(&cOld, d.color + k, sizeof cOld);
    std::memcpy(&aOld, d.alpha + k, sizeof aOld);
    cOld = (cOld & alphaLanes) | (v & colorLanes);
    aOld = (aOld & colorLanes) | (v & alphaLanes);
    std::memcpy(d.color + k, &cOld, sizeof cOld);
    std::memcpy(d.alpha + k, &aOld, sizeof aOld);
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
        if (st.needs >> j & 1)
            cst[j] = widen(ops.at[j][0]);
    const v16s sign = widen(st.sign), bias = widen(st.bias), mul = widen(st.mul), lo = widen(st.lo),
               hi = widen(st.hi);
    const Dest dst = destOf(st, c);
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
        putResult2(dst, k, v);
    }
}

// K_PRODUCT's operands b and c over the span, and their constants.
struct ProductIn {
    const v8s *b, *c;
    size_t bm, cm;
    v16s cb, cc;
};

GX_AVX2 inline ProductIn productIn(const Stage& st, SpanCtx& c, int pairs)
{
    Operands ops;
    swapLanes(st, c, pairs);
    resolveOne(st, c, pairs, 1, ops);
    resolveOne(st, c, pairs, 2, ops);
    return {ops.at[1], ops.at[2], ops.mask[1], ops.mask[2], widen(ops.at[1][0]), widen(ops.at[2][0])};
}

// K_PRODUCT at pairs k and k + 1: b c alone, which stays within 0..255 (see
// classifyOperands).
template <bool Clamp>
GX_AVX2 inline v16s product2(const ProductIn& in, int k)
{
    v16s b = load2(in.b, in.bm, k, in.cb), x = load2(in.c, in.cm, k, in.cc);
    if (Clamp) {
        b = clampByte16(b);
        x = clampByte16(x);
    }
    v16u cw = (v16u)(x + (x >> 7));
    return (v16s)(((v16u)b * cw + 128) >> 8);
}

// K_OFFSET's lanes: d plus a constant, scaled where some lane scales, clamped.
struct Offset {
    v16s offset, mul, lo, hi;
};

GX_AVX2 inline Offset offsetOf(const Stage& st)
{
    return {widen(st.offset), widen(st.mul), widen(st.lo), widen(st.hi)};
}

template <bool Scaled>
GX_AVX2 inline v16s offset2(const Offset& o, v16s d)
{
    v16s v = d + o.offset;
    if (Scaled)
        v = (v * o.mul) >> 1;
    v = v > o.lo ? v : o.lo;
    return v < o.hi ? v : o.hi;
}

template <bool Clamp>
GX_AVX2 void productWide(const Stage& st, SpanCtx& c, int pairs)
{
    const ProductIn in = productIn(st, c, pairs);
    const Dest dst = destOf(st, c);
    for (int k = 0; k < pairs; k += 2)
        putResult2(dst, k, product2<Clamp>(in, k));
}

template <bool Scaled>
GX_AVX2 void offsetWide(const Stage& st, SpanCtx& c, int pairs)
{
    Operands ops;
    swapLanes(st, c, pairs);
    resolveOne(st, c, pairs, 3, ops);
    const v8s* D = ops.at[3];
    const size_t dm = ops.mask[3];
    const v16s cd = widen(D[0]);
    const Offset o = offsetOf(st);
    const Dest dst = destOf(st, c);
    if (!dm) { // d the same everywhere (a constant, or a colour the same at every pixel)
        const v16s v = offset2<Scaled>(o, cd);
        for (int k = 0; k < pairs; k += 2)
            putResult2(dst, k, v);
        return;
    }
    for (int k = 0; k < pairs; k += 2)
        putResult2(dst, k, offset2<Scaled>(o, load2(D, dm, k, cd)));
}

// A K_PRODUCT stage and the K_OFFSET stage after it (see Stage::fuseNext),
// the product kept in registers between them.
template <bool Clamp, bool Scaled>
GX_AVX2 void productOffsetWide(const Stage& st, SpanCtx& c, int pairs)
{
    const Stage& next = (&st)[1];
    const ProductIn in = productIn(st, c, pairs);
    const Offset o = offsetOf(next);
    const Dest dst = destOf(next, c);
    for (int k = 0; k < pairs; k += 2)
        putResult2(dst, k, offset2<Scaled>(o, product2<Clamp>(in, k)));
}

template <bool Clamp>
void runStageWide(const Stage& st, SpanCtx& c, int pairs)
{
    if (st.fused)
        return; // run with the stage before
    if (st.fuseNext)
        return (&st)[1].scaled ? productOffsetWide<Clamp, true>(st, c, pairs)
                               : productOffsetWide<Clamp, false>(st, c, pairs);
    switch (st.kernel) {
    case K_PRODUCT: return productWide<Clamp>(st, c, pairs);
    case K_OFFSET: return st.scaled ? offsetWide<true>(st, c, pairs) : offsetWide<false>(st, c, pairs);
    default: break;
    }
    switch (st.shape) {
    case SH_NONE: return runStageWide<Clamp, SH_NONE>(st, c, pairs);
    case SH_A: return runStageWide<Clamp, SH_A>(st, c, pairs);
    case SH_BC: return runStageWide<Clamp, SH_BC>(st, c, pairs);
    default: return runStageWide<Clamp, SH_FULL>(st, c, pairs);
    }
}
#endif

// ---- The pixel stage ----

Mask alphaTest(const Pipe& p, const v8s* src, Mask live)
{
    for (Mask m = live; m; m &= m - 1) {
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
            live &= ~((Mask)1 << j);
    }
    return live;
}

#ifdef __x86_64__
// Linear fog over every pixel of a span of n (those not written are computed
// on but never written out), eight weights then four pixels at a time: the
// scalar code's float operations lane by lane, and its blend, which stays
// below 65536 in unsigned 16-bit lanes (the weights add up to 256).
GX_AVX2 void applyLinearFogWide(const Pipe& p, const SpanIn& in, v8s* src, int n)
{
    alignas(32) s32 weight[kSpan];
    for (int j = 0; j < n; j += 8) {
        v8f ze;
        if (p.fog >= GX_FOG_ORTHO_LIN) {
            v8f d;
            std::memcpy(&d, in.depth + j, sizeof d);
            const v8f zd = d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f;
            ze = p.fogNear + zd * (p.fogFar - p.fogNear);
        } else {
            std::memcpy(&ze, in.eye + j, sizeof ze);
        }
        v8f t = (ze - p.fogB) * p.fogA;
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
        const v8i w = __builtin_convertvector(t * 256.0f, v8i);
        std::memcpy(weight + j, &w, sizeof w);
    }
    const v16u color = {(u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0,
                        (u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0,
                        (u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0,
                        (u16)p.fogColor[0], (u16)p.fogColor[1], (u16)p.fogColor[2], 0};
    const v16u alpha = (v16u)widen(kAlphaLanes);
    for (int k = 0; 2 * k < n; k += 2) {
        const u16 w0 = (u16)weight[2 * k], w1 = (u16)weight[2 * k + 1], w2 = (u16)weight[2 * k + 2],
                  w3 = (u16)weight[2 * k + 3];
        const v16u w = {w0, w0, w0, w0, w1, w1, w1, w1, w2, w2, w2, w2, w3, w3, w3, w3};
        v16u v;
        std::memcpy(&v, src + k, sizeof v);
        const v16u fogged = (v * (256 - w) + color * w + 128) >> 8;
        v = (fogged & ~alpha) | (v & alpha);
        std::memcpy(src + k, &v, sizeof v);
    }
}
#endif

void applyFog(const Pipe& p, const SpanIn& in, v8s* src, Mask live)
{
    for (Mask m = live; m; m &= m - 1) {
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
void blendSpan(const Pipe& p, const u32* efb, const u32* at, v8s* src, Mask live)
{
    for (Mask m = live; m; m &= m - 1) {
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
inline Mask allLive(int n)
{
    return n == kSpan ? ~(Mask)0 : ((Mask)1 << n) - 1;
}

// Keeps what the pixel format keeps of each channel, expanded back to 8 bits.
inline v8u quantizeLanes(const Pipe& p, v8u v)
{
    return (v & p.qKeep) | ((v * p.qMul) >> 8) | p.qForce;
}

#ifdef __x86_64__
// writeSpan four pixels at a time: the same lane arithmetic, packed to bytes
// (lanes are 0..255: no saturation). Over a run (at[0] on) a group with
// pixels not written puts the buffer's words back there (the run's words are
// this thread's alone); elsewhere the buffer's words are gathered where they
// are read and the written pixels stored one by one. Returns the pairs done:
// the rest go pair by pair.
template <bool ReadsOld, bool Run>
GX_AVX2 int writeWide(const Pipe& p, u32* efb, const u32* at, const v8s* src, int n, Mask live)
{
    const v16u keep = (v16u)widen((v8s)p.qKeep), mul = (v16u)widen((v8s)p.qMul), force = (v16u)widen((v8s)p.qForce);
    const v16u taken = (v16u)widen(p.writeLanes), alpha = (v16u)widen(kAlphaLanes);
    const v4i pixelBit = {1, 2, 4, 8};
    u32* run = efb + at[0];
    int k = 0;
    for (; 2 * k + 4 <= n; k += 2) {
        const s32 bits = (s32)(live >> (2 * k) & 15);
        if (!bits)
            continue;
        const v4i on = ((v4i{} + bits) & pixelBit) != 0;
        __m128i old = {};
        if (Run && (ReadsOld || bits != 15)) // a group written whole needs nothing of the buffer
            old = _mm_loadu_si128((const __m128i*)(run + 2 * k));
        else if (ReadsOld)
            old = _mm_mask_i32gather_epi32(old, (const int*)efb, _mm_loadu_si128((const __m128i*)(at + 2 * k)),
                                           (__m128i)on, 4);
        v16u v;
        std::memcpy(&v, src + k, sizeof v);
        const v16u o = (v16u)_mm256_cvtepu8_epi16(old);
        if (ReadsOld)
            v = (v & taken) | (o & ~taken);
        v = (v & keep) | ((v * mul) >> 8) | force;
        if (ReadsOld && p.keepOldAlpha)
            v = (v & ~alpha) | (o & alpha);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16((__m256i)v, (__m256i)v), 0x08);
        __m128i px = _mm256_castsi256_si128(bytes);
        if (Run) {
            if (bits != 15)
                px = _mm_blendv_epi8(old, px, (__m128i)on);
            _mm_storeu_si128((__m128i*)(run + 2 * k), px);
        } else {
            alignas(16) u32 word[4];
            _mm_store_si128((__m128i*)word, px);
            for (u32 b = (u32)bits; b; b &= b - 1) {
                const int i = std::countr_zero(b);
                efb[at[2 * k + i]] = word[i];
            }
        }
    }
    return k;
}
#endif

template <bool ReadsOld>
void writeSpan(const Pipe& p, u32* efb, const u32* at, const v8s* src, int n, Mask live, bool run)
{
    int k = 0;
#ifdef __x86_64__
    if (p.wide)
        k = run ? writeWide<ReadsOld, true>(p, efb, at, src, n, live) : writeWide<ReadsOld, false>(p, efb, at, src, n, live);
    else
#endif
    // Every pixel written, to consecutive words: stored pair by pair.
    if (!ReadsOld && run && live == allLive(n)) {
        u32* out = efb + at[0];
        for (; 2 * k < n; ++k) {
            const v2u px = pack2(quantizeLanes(p, (v8u)src[k]));
            std::memcpy(out + 2 * k, &px, 2 * k + 1 < n ? sizeof px : sizeof(u32));
        }
        return;
    }
    for (; 2 * k < n; ++k) {
        u32 both = (u32)(live >> (2 * k) & 3);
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
int compactSpan(SpanCtx& ctx, Mask live, bool fog)
{
    SpanIn& in = ctx.in;
    int m = 0;
    for (Mask b = live; b; b &= b - 1, ++m) {
        int j = std::countr_zero(b);
        if (j == m)
            continue;
        ctx.at[m] = ctx.at[j];
        ctx.z[m] = ctx.z[j];
        if (fog) // the float depth is kept for fog alone
            in.depth[m] = in.depth[j];
        in.eye[m] = in.eye[j];
        for (u32 g = 0; g < g_nGroups; ++g)
            in.attr[m][g] = in.attr[j][g];
    }
    return m;
}

#ifdef __x86_64__

// rasPair for two pairs at a time (one 256-bit store each, as the stages read them).
GX_AVX2 void rasSpanWide(const SpanIn& in, int group, v8s* out, int pairs)
{
    int k = 0;
    for (; k + 2 <= pairs; k += 2) {
        const v4f* px[4] = {&in.attr[2 * k][group], &in.attr[2 * k + 1][group], &in.attr[2 * k + 2][group],
                            &in.attr[2 * k + 3][group]};
        // Lanes px0 | px2 and px1 | px3: the pack interleaves them back per 128 bits.
        const v8f c0 = (v8f)_mm256_set_m128((__m128)*px[2], (__m128)*px[0]);
        const v8f c1 = (v8f)_mm256_set_m128((__m128)*px[3], (__m128)*px[1]);
        const v8f x0 = c0 < 255.0f ? c0 : 255.0f, x1 = c1 < 255.0f ? c1 : 255.0f;
        const v8i i0 = __builtin_convertvector(x0 + 0.5f, v8i) & (c0 > 0.0f);
        const v8i i1 = __builtin_convertvector(x1 + 0.5f, v8i) & (c1 > 0.0f);
        const __m256i both = _mm256_packs_epi32((__m256i)i0, (__m256i)i1);
        std::memcpy(out + k, &both, sizeof both);
    }
    for (; k < pairs; ++k)
        out[k] = rasPair(in.attr[2 * k][group], in.attr[2 * k + 1][group]);
}

#endif

// ---- Depth ----

// Whether depth a passes against the buffer's b under compare function F,
// lane by lane (depth values are 24 bits: signed lanes compare them too).
template <int F, typename V>
__attribute__((always_inline)) inline auto depthPasses(V a, V b)
{
    if constexpr (F == GX_LESS)
        return a < b;
    else if constexpr (F == GX_EQUAL)
        return a == b;
    else if constexpr (F == GX_LEQUAL)
        return a <= b;
    else if constexpr (F == GX_GREATER)
        return a > b;
    else if constexpr (F == GX_NEQUAL)
        return a != b;
    else if constexpr (F == GX_GEQUAL)
        return a >= b;
    else
        return V{} == V{};
}

// Calls run with the compare function as a constant (never: nothing passes).
template <typename Run>
Mask byCompare(GXCompare f, Run run)
{
    switch (f) {
    case GX_NEVER: return 0;
    case GX_LESS: return run(std::integral_constant<int, GX_LESS>());
    case GX_EQUAL: return run(std::integral_constant<int, GX_EQUAL>());
    case GX_LEQUAL: return run(std::integral_constant<int, GX_LEQUAL>());
    case GX_GREATER: return run(std::integral_constant<int, GX_GREATER>());
    case GX_NEQUAL: return run(std::integral_constant<int, GX_NEQUAL>());
    case GX_GEQUAL: return run(std::integral_constant<int, GX_GEQUAL>());
    default: return run(std::integral_constant<int, GX_ALWAYS>());
    }
}

// The lanes of a comparison's result as bits.
inline u32 maskBits(v4i ok)
{
#ifdef __SSE2__
    return (u32)_mm_movemask_ps((__m128)ok);
#else
    return (ok[0] & 1) | (ok[1] & 2) | (ok[2] & 4) | (ok[3] & 8);
#endif
}

#ifdef __x86_64__
// By reference: the portable depth run calls it (once inlined into 256-bit
// code, where this is inlined too), and a 256-bit vector passed by value to
// code built with AVX from code built without would be passed wrongly.
GX_AVX2 inline u32 maskBits(const v8i& ok)
{
    return (u32)_mm256_movemask_ps((__m256)ok);
}
#endif

// Depth test of the live pixels against the buffer; returns the pixels that pass.
Mask depthTest(GXCompare f, bool update, u32* zbuf, const u32* at, const u32* z, Mask live)
{
    return byCompare(f, [&](auto F) {
        Mask out = 0;
        for (Mask m = live; m; m &= m - 1) {
            int j = std::countr_zero(m);
            u32& zb = zbuf[at[j]];
            if (depthPasses<F()>(z[j], zb)) {
                out |= (Mask)1 << j;
                if (update)
                    zb = z[j];
            }
        }
        return out;
    });
}

// The depth test of a span whose pixels are n consecutive buffer words from
// zb on: as many at a time as V holds (the rest four at a time, then one by
// one), each group's passes written back together (lanes outside the span
// or failing keep the buffer's value; only words of the span are touched).
template <int F, typename V>
__attribute__((always_inline)) inline Mask depthRun(bool update, u32* zb, const u32* z, Mask live, int n)
{
    constexpr int N = sizeof(V) / sizeof(s32);
    V bit;
    for (int k = 0; k < N; ++k)
        bit[k] = 1 << k;
    Mask out = 0;
    int j = 0;
    for (; j + N <= n; j += N) {
        V old, zz;
        std::memcpy(&old, zb + j, sizeof old);
        std::memcpy(&zz, z + j, sizeof zz);
        const V ok = depthPasses<F>(zz, old) & (((V{} + (s32)(u32)(live >> j)) & bit) != 0);
        const u32 m = maskBits(ok);
        out |= (Mask)m << j;
        if (update && m) {
            const V nz = (zz & ok) | (old & ~ok);
            std::memcpy(zb + j, &nz, sizeof nz);
        }
    }
    if constexpr (N > 4) {
        if (j < n)
            out |= depthRun<F, v4i>(update, zb + j, z + j, live >> j, n - j) << j;
    } else {
        for (; j < n; ++j)
            if ((live >> j & 1) && depthPasses<F>(z[j], zb[j])) {
                out |= (Mask)1 << j;
                if (update)
                    zb[j] = z[j];
            }
    }
    return out;
}

#ifdef __x86_64__
template <int F>
GX_AVX2 Mask depthRun8(bool update, u32* zb, const u32* z, Mask live, int n)
{
    return depthRun<F, v8i>(update, zb, z, live, n);
}
#endif

// depthTest for a span of consecutive pixels, on the widest vectors allowed.
Mask depthTestRun(GXCompare f, bool wide, bool update, u32* zb, const u32* z, Mask live, int n)
{
    return byCompare(f, [&](auto F) {
#ifdef __x86_64__
        if (wide)
            return depthRun8<F()>(update, zb, z, live, n);
#endif
        (void)wide;
        return depthRun<F(), v4i>(update, zb, z, live, n);
    });
}

// The gathered span, its inputs in ctx.in.
template <bool Clamp>
void shadeSpan(const Pipe& p, SpanCtx& ctx, Counters& count)
{
    int n = ctx.n;
    Mask live = allLive(n);
    const bool run = ctx.run;
    auto testRun = [&](Mask mask, int count) {
        return depthTestRun(p.zFunc, p.wide, p.zUpdate, ctx.zbuf + ctx.at[0], ctx.z, mask, count);
    };
    // Depth before texturing when the compare location says so.
    if (p.zEarly && p.zCompare) {
        live = run ? testRun(live, n) : depthTest(p.zFunc, p.zUpdate, ctx.zbuf, ctx.at, ctx.z, live);
        if (!live)
            return;
        if (live != allLive(n)) {
            n = compactSpan(ctx, live, p.fog != GX_FOG_NONE);
            live = allLive(n);
        }
    }
    for (u32 i = 0; i < p.nSamplers; ++i)
        p.samplers[i].fn(p.samplers[i], ctx.in, ctx.tex[i], n);
    int pairs = (n + 1) / 2;
    for (int c = 0; c < 2; ++c) {
        if (p.colorAt[c] < 0)
            continue;
        const bool uniform = ctx.uniform >> p.colorAt[c] & 1;
        ctx.rasUniform = (ctx.rasUniform & ~(1u << c)) | (u32)uniform << c;
        if (uniform) {
            const v4f u = ctx.uniformValue[p.colorAt[c]];
            ctx.ras[c][0] = rasPair(u, u);
            continue;
        }
#ifdef __x86_64__
        if (p.wide) {
            rasSpanWide(ctx.in, p.colorAt[c], ctx.ras[c], pairs);
            continue;
        }
#endif
        for (int k = 0; k < pairs; ++k)
            ctx.ras[c][k] = rasPair(ctx.in.attr[2 * k][p.colorAt[c]], ctx.in.attr[2 * k + 1][p.colorAt[c]]);
    }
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
    if (!p.outClamped)
        for (int k = 0; k < pairs; ++k)
            src[k] = clampByte(src[k]);
    if (p.alphaTest)
        live = alphaTest(p, src, live);
    if (!p.zEarly && p.zCompare)
        live = run && n == ctx.n ? testRun(live, n) : depthTest(p.zFunc, p.zUpdate, ctx.zbuf, ctx.at, ctx.z, live);
    if (!live)
        return;
    if (p.fog != GX_FOG_NONE) {
#ifdef __x86_64__
        if (p.wide && (p.fog & 7) < 4)
            applyLinearFogWide(p, ctx.in, src, n);
        else
#endif
            applyFog(p, ctx.in, src, live);
    }
    if (p.blend == GX_BM_BLEND || p.blend == GX_BM_SUBTRACT || p.blend == GX_BM_LOGIC)
        blendSpan(p, ctx.efb, ctx.at, src, live);
    // An alpha lane whose update is off never decides the write: the format
    // either drops it or the old bits are put back.
    if (!p.colorWrite || p.keepOldAlpha)
        writeSpan<true>(p, ctx.efb, ctx.at, src, n, live, run && n == ctx.n);
    else
        writeSpan<false>(p, ctx.efb, ctx.at, src, n, live, run && n == ctx.n);
    count.pixels += live == allLive(n) ? (u64)n : (u64)std::popcount(live);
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

void pieceDepth(SpanCtx& ctx, int n, int m, s32 x, u32 at0, f32 zrow, f32 zdx, f32 fx0, s32 zMask, bool fog)
{
    pieceDepthLanes<v4f, v4i>(ctx, n, m, x, at0, zrow, zdx, fx0, zMask, fog);
}

#ifdef __x86_64__
GX_AVX2 void pieceDepthWide(SpanCtx& ctx, int n, int m, s32 x, u32 at0, f32 zrow, f32 zdx, f32 fx0, s32 zMask,
                            bool fog)
{
    pieceDepthLanes<v8f, v8i>(ctx, n, m, x, at0, zrow, zdx, fx0, zMask, fog);
}
#endif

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
            // A group whose step leaves it unchanged (a constant colour, say)
            // is the same at every pixel of the row: no running sum.
            u32 fixedGroups = 0;
            for (u32 g = 0; g < count; ++g) {
                const v4f next = vary[g] + gdx[g];
                fixedGroups |= (u32)!std::memcmp(&next, &vary[g], sizeof next) << g;
            }
            int n = ctx.n;
            // A row long enough to fill a span starts one of its own rather
            // than break the run gathered so far: runs take the fast paths.
            if (n > 0 && ctx.run && row + (u32)lo != ctx.runEnd && hi - lo + 1 >= kSpan) {
                ctx.n = n;
                flushSpan(p, w);
                n = 0;
            }
            for (s64 x = lo; x <= hi;) {
                const int m = (int)std::min<s64>(hi - x + 1, kSpan - n);
                const u32 at0 = row + (u32)x;
                // A piece that fills a span alone is shaded before any other
                // pixel joins it: its pixels need no marks.
                if (m < kSpan) {
                    u16* mark = ctx.marks.data() + at0;
                    if (n > 0 && anyMarked(mark, m, ctx.current)) {
                        ctx.n = n;
                        flushSpan(p, w);
                        n = 0;
                    }
                    std::fill_n(mark, m, ctx.current);
                }
                ctx.run = n == 0 || (ctx.run && at0 == ctx.runEnd);
                ctx.runEnd = at0 + (u32)m;
#ifdef __x86_64__
                if (p.wide)
                    pieceDepthWide(ctx, n, m, (s32)x, at0, zrow, t.zdx, t.fx0, zMask, fog);
                else
#endif
                    pieceDepth(ctx, n, m, (s32)x, at0, zrow, t.zdx, t.fx0, zMask, fog);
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
                if (n == 0)
                    ctx.uniform = 0;
                for (u32 g = 0; g < count; ++g) {
                    const bool same = t.affine && (fixedGroups >> g & 1);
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
                    else if (fixedGroups >> g & 1)
                        for (int i = 0; i < m; ++i)
                            in.attr[n + i][g] = vary[g] * eye[i];
                }
                if (fixedGroups != (1u << count) - 1)
                    for (int i = 0; i < m; ++i)
                        for (u32 g = 0; g < count; ++g)
                            if (!(fixedGroups >> g & 1)) {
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
