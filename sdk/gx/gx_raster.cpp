// The rasteriser: clipping, primitive assembly, triangle set-up with integer
// edge functions (4 bits of sub-pixel precision, top-left fill rule, spans
// solved per row), perspective-correct interpolation, and the pixel pipeline
// (texturing, texture environment, alpha compare, fog, depth, blending) that
// the current state compiles into. Nothing is allocated per pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gx/gx.h"
#include "gx/gx_state.h"

namespace {

// ---- Compiled state ----

// Flat per-pixel operand storage of the texture environment: four-component
// vectors, each operand code resolved to offsets into it.
enum Vec : u8 { V_PREV, V_REG0, V_REG1, V_REG2, V_TEX, V_RAS, V_ONE, V_HALF, V_ZERO, V_KONST0, V_COUNT = V_KONST0 + 16 };

struct Stage {
    u8 cOff[4][3]; // operand a, b, c, d: offsets of the three colour components
    u8 aOff[4];    // operand a, b, c, d: offset of the alpha component
    u8 cOp, cBias, cScale, cClamp, cOut;
    u8 aOp, aBias, aScale, aClamp, aOut;
    bool compare; // either half uses a comparison
    // Shape of each half's a (1 - c) + b c: 0 nothing (c or both a and b zero),
    // 1 only b c (a zero), 2 the whole blend.
    u8 cShape, aShape;
    // Bias, scale multiplier and shift of each half, and the sign of the blend.
    int cBiasV, cMul, cShift, cSign;
    int aBiasV, aMul, aShift, aSign;
    bool readsTex, readsRas; // any operand is the texture or the rasterised colour
    s8 sampler;   // texture sample feeding this stage, -1 for none
    s8 ras;       // colour channel 0 or 1, -1 for zero
    u8 rasSwap[4], texSwap[4];
    int konst[4];
};

struct Sampler {
    GXSampler tex;
    u32 coord;
    bool projective;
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
    int regInit[4][4];
    // Stage inputs can leave 0..255 only through unclamped stages or registers set out of range.
    bool clampInputs = false;
    // Where the interpolated attributes sit in the per-pixel array.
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
    // Scissor, clamped to the buffer.
    int sx0, sy0, sx1, sy1;
    // Viewport.
    f32 vpX, vpY, vpW, vpH, vpN, vpF;
    GXCullMode cull;
    f32 lineWidth, pointSize;
};

Pipe g_pipe;

// Each stage reads its konst colour from a slot of its own.
u8 colorOffset(u8 code, int comp, u32 stage)
{
    // Code -> (vector, alpha replicated?)
    static const u8 vec[16] = {V_PREV, V_PREV, V_REG0, V_REG0, V_REG1, V_REG1, V_REG2, V_REG2,
                               V_TEX,  V_TEX,  V_RAS,  V_RAS,  V_ONE,  V_HALF, 0,       V_ZERO};
    bool alpha = code < 12 && (code & 1);
    u32 v = (code & 15) == GX_CC_KONST ? V_KONST0 + stage : vec[code & 15];
    return (u8)(v * 4 + (alpha ? 3 : comp));
}

u8 alphaOffset(u8 code, u32 stage)
{
    static const u8 vec[8] = {V_PREV, V_REG0, V_REG1, V_REG2, V_TEX, V_RAS, 0, V_ZERO};
    u32 v = (code & 7) == GX_CA_KONST ? V_KONST0 + stage : vec[code & 7];
    return (u8)(v * 4 + 3);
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

void compile()
{
    const GXState& s = gxState();
    Pipe& p = g_pipe;
    p.nStages = s.numTevStages;
    p.nSamplers = 0;
    p.useColor[0] = p.useColor[1] = false;
    std::fill(std::begin(p.useCoord), std::end(p.useCoord), false);
    for (u32 i = 0; i < p.nStages; ++i) {
        const GXTevStage& t = s.tev[i];
        Stage& c = p.stages[i];
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 3; ++k)
                c.cOff[j][k] = colorOffset(t.colorIn[j], k, i);
            c.aOff[j] = alphaOffset(t.alphaIn[j], i);
        }
        c.cOp = t.colorOp;
        c.cBias = t.colorBias;
        c.cScale = t.colorScale;
        c.cClamp = t.colorClamp;
        c.cOut = t.colorOut;
        c.aOp = t.alphaOp;
        c.aBias = t.alphaBias;
        c.aScale = t.alphaScale;
        c.aClamp = t.alphaClamp;
        c.aOut = t.alphaOut;
        c.compare = c.cOp > GX_TEV_SUB || c.aOp > GX_TEV_SUB;
        c.readsTex = c.readsRas = false;
        for (int j = 0; j < 4; ++j) {
            u8 cc = t.colorIn[j], ca = t.alphaIn[j];
            c.readsTex |= cc == GX_CC_TEXC || cc == GX_CC_TEXA || ca == GX_CA_TEXA;
            c.readsRas |= cc == GX_CC_RASC || cc == GX_CC_RASA || ca == GX_CA_RASA;
        }
        auto shape = [](u8 a, u8 b, u8 cc, u8 zero) { return cc == zero ? (a == zero ? 0 : 2) : a == zero && b == zero ? 0 : a == zero ? 1 : 2; };
        c.cShape = (u8)shape(t.colorIn[0], t.colorIn[1], t.colorIn[2], GX_CC_ZERO);
        c.aShape = (u8)shape(t.alphaIn[0], t.alphaIn[1], t.alphaIn[2], GX_CA_ZERO);
        static const int biases[4] = {0, 128, -128, 0}, muls[4] = {1, 2, 4, 1}, shifts[4] = {0, 0, 0, 1};
        c.cBiasV = biases[c.cBias & 3];
        c.cMul = muls[c.cScale & 3];
        c.cShift = shifts[c.cScale & 3];
        c.cSign = c.cOp == GX_TEV_SUB ? -1 : 1;
        c.aBiasV = biases[c.aBias & 3];
        c.aMul = muls[c.aScale & 3];
        c.aShift = shifts[c.aScale & 3];
        c.aSign = c.aOp == GX_TEV_SUB ? -1 : 1;
        for (int k = 0; k < 4; ++k) {
            c.rasSwap[k] = s.swapTable[t.rasSwap][k];
            c.texSwap[k] = s.swapTable[t.texSwap][k];
        }
        for (int k = 0; k < 3; ++k)
            c.konst[k] = konstValue(t.kcsel, k, s.kColor);
        c.konst[3] = t.kasel <= GX_TEV_KASEL_1_8 ? konstValue(t.kasel, 3, s.kColor)
                                                 : konstValue(t.kasel, 0, s.kColor);
        u32 ch = t.channel;
        c.ras = ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0   ? 0
                : ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1 ? 1
                                                                          : -1;
        if (c.ras >= 0 && (u32)c.ras >= s.numChans)
            c.ras = -1;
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
                }
                p.useCoord[t.texCoord] = true;
            }
            c.sampler = (s8)found;
        }
    }
    p.clampInputs = false;
    for (u32 i = 0; i < p.nStages; ++i)
        if (!p.stages[i].cClamp || !p.stages[i].aClamp)
            p.clampInputs = true;
    for (int r = 0; r < 4; ++r) {
        const GXColorS10& v = s.tevReg[r];
        p.regInit[r][0] = v.r;
        p.regInit[r][1] = v.g;
        p.regInit[r][2] = v.b;
        p.regInit[r][3] = v.a;
        for (int k = 0; k < 4; ++k)
            if (p.regInit[r][k] < 0 || p.regInit[r][k] > 255)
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
    p.lineWidth = s.lineWidth / 6.0f;
    p.pointSize = s.pointSize / 6.0f;
    p.valid = true;
}

// ---- Pixel pipeline ----

inline int clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Float to 0..255, not-a-number as 0.
inline int toByte(f32 v)
{
    return v > 0 ? (v < 255 ? (int)(v + 0.5f) : 255) : 0;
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

inline f32 safeCoord(f32 v)
{
    return v > -1e6f && v < 1e6f ? v : 0.0f;
}

// Floor to an integer, for values well inside the int range.
inline int floorInt(f32 v)
{
    int i = (int)v;
    return i - (v < (f32)i);
}

// Blends two packed texels with a weight of 0..256 for b, two channels per multiply.
inline u32 lerpTexel(u32 a, u32 b, u32 w)
{
    u32 iw = 256 - w;
    u32 rb = (((a & 0xff00ffu) * iw + (b & 0xff00ffu) * w + 0x800080u) >> 8) & 0xff00ffu;
    u32 ga = ((((a >> 8) & 0xff00ffu) * iw + ((b >> 8) & 0xff00ffu) * w + 0x800080u) >> 8) & 0xff00ffu;
    return rb | ga << 8;
}

inline u32 sampleTexel(const GXSampler& t, f32 s, f32 tc)
{
    f32 u = safeCoord(s * (f32)t.w), v = safeCoord(tc * (f32)t.h);
    u32 c;
    if (!t.linear) {
        u32 x = wrapCoord(floorInt(u), t.w, t.wrapS);
        u32 y = wrapCoord(floorInt(v), t.h, t.wrapT);
        c = t.texels[(size_t)y * t.w + x];
    } else {
        // Texel centres sit at half coordinates; 8 bits of fraction.
        int fu = floorInt(u * 256.0f - 128.0f), fv = floorInt(v * 256.0f - 128.0f);
        int iu = fu >> 8, iv = fv >> 8;
        u32 wu = (u32)fu & 255, wv = (u32)fv & 255;
        u32 x0 = wrapCoord(iu, t.w, t.wrapS), x1 = wrapCoord(iu + 1, t.w, t.wrapS);
        const u32* r0 = t.texels + (size_t)wrapCoord(iv, t.h, t.wrapT) * t.w;
        const u32* r1 = t.texels + (size_t)wrapCoord(iv + 1, t.h, t.wrapT) * t.w;
        c = lerpTexel(lerpTexel(r0[x0], r0[x1], wu), lerpTexel(r1[x0], r1[x1], wu), wv);
    }
    return c;
}

template <bool Clamp>
inline int tevLerp(int a, int b, int c)
{
    if (Clamp) {
        a = clamp255(a);
        b = clamp255(b);
        c = clamp255(c);
    }
    c += c >> 7;
    return (a * (256 - c) + b * c + 128) >> 8;
}

inline int tevFinish(int v, u8 bias, u8 scale, u8 clamp)
{
    static const int biases[4] = {0, 128, -128, 0};
    static const int muls[4] = {1, 2, 4, 1};
    static const int shifts[4] = {0, 0, 0, 1};
    v = ((v + biases[bias & 3]) * muls[scale & 3]) >> shifts[scale & 3];
    return clamp ? clamp255(v) : clampS11(v);
}

// Comparison stages: d + (a op b ? c : 0), per component or on packed channels.
void tevCompare(const int* V, const Stage& st, bool alpha, int* out)
{
    u8 op = alpha ? st.aOp : st.cOp;
    auto val = [&](int j, int k) { return clamp255(V[alpha ? st.aOff[j] : st.cOff[j][k]]); };
    auto packed = [&](int j, int n) {
        int v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | val(j, alpha ? 0 : k);
        return v;
    };
    int comps = alpha ? 1 : 3;
    bool eq = op & 1;
    for (int k = 0; k < comps; ++k) {
        bool pass;
        switch (op & 14) {
        case 8: pass = eq ? val(0, 0) == val(1, 0) : val(0, 0) > val(1, 0); break;           // R8
        case 10: pass = eq ? packed(0, 2) == packed(1, 2) : packed(0, 2) > packed(1, 2); break; // GR16
        case 12: pass = eq ? packed(0, 3) == packed(1, 3) : packed(0, 3) > packed(1, 3); break; // BGR24
        default: pass = eq ? val(0, k) == val(1, k) : val(0, k) > val(1, k); break;          // per channel
        }
        int d = alpha ? V[st.aOff[3]] : V[st.cOff[3][k]];
        int c = alpha ? V[st.aOff[2]] : V[st.cOff[2][k]];
        out[k] = (alpha ? st.aClamp : st.cClamp) ? clamp255(d + (pass ? clamp255(c) : 0))
                                                 : clampS11(d + (pass ? clamp255(c) : 0));
    }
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

inline bool zPass(GXCompare f, u32 z, u32 old)
{
    switch (f) {
    case GX_NEVER: return false;
    case GX_LESS: return z < old;
    case GX_EQUAL: return z == old;
    case GX_LEQUAL: return z <= old;
    case GX_GREATER: return z > old;
    case GX_NEQUAL: return z != old;
    case GX_GEQUAL: return z >= old;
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

// Keeps what the pixel format keeps of a channel, expanded back to 8 bits.
inline u32 quantize(int v, u32 bits)
{
    u32 q = (u32)v >> (8 - bits);
    return bits == 6 ? (q << 2) | (q >> 4) : bits == 5 ? (q << 3) | (q >> 2) : q;
}

inline __attribute__((always_inline)) u32 packPixel(const int* c, u32 fmt)
{
    switch (fmt) {
    case GX_PF_RGBA6_Z24:
        return quantize(c[0], 6) | quantize(c[1], 6) << 8 | quantize(c[2], 6) << 16 | quantize(c[3], 6) << 24;
    case GX_PF_RGB565_Z16:
        return quantize(c[0], 5) | quantize(c[1], 6) << 8 | quantize(c[2], 5) << 16 | 0xffu << 24;
    default: return (u32)c[0] | (u32)c[1] << 8 | (u32)c[2] << 16 | 0xffu << 24;
    }
}

struct Counters {
    u64 pixels = 0, triangles = 0;
};
Counters g_count;

// Pixels shaded together: each step of the pipeline runs over the whole span,
// so that a stage's settings are decoded once per span rather than per pixel.
const int kSpan = 16;
const int kMaxAttr = 32;

// The operand vectors of every pixel of a span; the constant parts (one, half,
// zero, each stage's konst) are set once.
struct SpanCtx {
    u32* efb;
    u32* zbuf;
    int P[kSpan][V_COUNT * 4];
};

// Set up again whenever the pipeline is compiled.
SpanCtx g_span;

void initSpanCtx(const Pipe& p, SpanCtx& c)
{
    GXFrame& fb = gxFrame();
    c.efb = fb.efb.data();
    c.zbuf = fb.zbuf.data();
    for (int j = 0; j < kSpan; ++j) {
        int* V = c.P[j];
        for (int k = 0; k < 4; ++k) {
            V[V_ONE * 4 + k] = 255;
            V[V_HALF * 4 + k] = 128;
            V[V_ZERO * 4 + k] = 0;
        }
        for (u32 i = 0; i < p.nStages; ++i)
            std::memcpy(V + (V_KONST0 + i) * 4, p.stages[i].konst, sizeof p.stages[i].konst);
    }
}

template <bool Clamp>
inline __attribute__((always_inline)) void tevStage(int* V, const Stage& st, int* outC, int& outA)
{
    if (st.compare) {
        int cc[3] = {0, 0, 0}, ca[1] = {0};
        if (st.cOp > GX_TEV_SUB)
            tevCompare(V, st, false, cc);
        if (st.aOp > GX_TEV_SUB)
            tevCompare(V, st, true, ca);
        for (int k = 0; k < 3; ++k)
            if (st.cOp <= GX_TEV_SUB) {
                int l = tevLerp<true>(V[st.cOff[0][k]], V[st.cOff[1][k]], V[st.cOff[2][k]]);
                int d = V[st.cOff[3][k]];
                cc[k] = tevFinish(st.cOp == GX_TEV_SUB ? d - l : d + l, st.cBias, st.cScale, st.cClamp);
            }
        if (st.aOp <= GX_TEV_SUB) {
            int l = tevLerp<true>(V[st.aOff[0]], V[st.aOff[1]], V[st.aOff[2]]);
            int d = V[st.aOff[3]];
            ca[0] = tevFinish(st.aOp == GX_TEV_SUB ? d - l : d + l, st.aBias, st.aScale, st.aClamp);
        }
        outC[0] = cc[0];
        outC[1] = cc[1];
        outC[2] = cc[2];
        outA = ca[0];
        return;
    }
    for (int k = 0; k < 3; ++k) {
        int l = 0;
        if (st.cShape == 1) {
            int b = V[st.cOff[1][k]], c = V[st.cOff[2][k]];
            if (Clamp)
                b = clamp255(b), c = clamp255(c);
            l = (b * (c + (c >> 7)) + 128) >> 8;
        } else if (st.cShape == 2) {
            l = tevLerp<Clamp>(V[st.cOff[0][k]], V[st.cOff[1][k]], V[st.cOff[2][k]]);
        }
        int v = ((V[st.cOff[3][k]] + st.cSign * l + st.cBiasV) * st.cMul) >> st.cShift;
        outC[k] = st.cClamp ? clamp255(v) : clampS11(v);
    }
    int l = 0;
    if (st.aShape == 1) {
        int b = V[st.aOff[1]], c = V[st.aOff[2]];
        if (Clamp)
            b = clamp255(b), c = clamp255(c);
        l = (b * (c + (c >> 7)) + 128) >> 8;
    } else if (st.aShape == 2) {
        l = tevLerp<Clamp>(V[st.aOff[0]], V[st.aOff[1]], V[st.aOff[2]]);
    }
    int v = ((V[st.aOff[3]] + st.aSign * l + st.aBiasV) * st.aMul) >> st.aShift;
    outA = st.aClamp ? clamp255(v) : clampS11(v);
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

// A span of n pixels from buffer index at0: attr holds each pixel's
// perspective-corrected attributes, eye its eye depth, depth its window depth.
template <bool Clamp>
void shadeSpan(const Pipe& p, SpanCtx& ctx, size_t at0, int n, const f32 (*attr)[kMaxAttr], const f32* eye,
               const f32* depth)
{
    int live[kSpan];
    u32 zv[kSpan];
    int nl = 0;
    // Depth, before texturing when the compare location says so.
    for (int j = 0; j < n; ++j) {
        f32 zd = depth[j] > 0 ? (depth[j] < 1 ? depth[j] : 1) : 0;
        u32 z = (u32)(zd * 16777215.0f + 0.5f);
        if (p.z16)
            z &= 0xffff00u;
        zv[j] = z;
        if (p.zEarly && p.zCompare) {
            u32& zb = ctx.zbuf[at0 + j];
            if (!zPass(p.zFunc, z, zb))
                continue;
            if (p.zUpdate)
                zb = z;
        }
        live[nl++] = j;
    }
    if (!nl)
        return;
    for (int l = 0; l < nl; ++l)
        std::memcpy(ctx.P[live[l]], p.regInit, sizeof p.regInit);
    // Texture samples and rasterised colours, packed r | g << 8 | b << 16 | a << 24.
    u32 tex[GX_MAX_TEVSTAGE][kSpan];
    for (u32 i = 0; i < p.nSamplers; ++i) {
        const Sampler sm = p.samplers[i];
        int at = p.coordAt[sm.coord];
        for (int l = 0; l < nl; ++l) {
            const f32* t = attr[live[l]] + at;
            f32 s = t[0], tt = t[1];
            if (sm.projective && t[2] != 0) {
                f32 q = 1.0f / t[2];
                s *= q;
                tt *= q;
            }
            tex[i][live[l]] = sampleTexel(sm.tex, s, tt);
        }
    }
    u32 ras[2][kSpan];
    for (int c = 0; c < 2; ++c)
        if (p.colorAt[c] >= 0)
            for (int l = 0; l < nl; ++l) {
                const f32* a = attr[live[l]] + p.colorAt[c];
                ras[c][live[l]] = (u32)toByte(a[0]) | (u32)toByte(a[1]) << 8 | (u32)toByte(a[2]) << 16 |
                                  (u32)toByte(a[3]) << 24;
            }
    // Texture environment, stage by stage over the span.
    int outC[kSpan][3], outA[kSpan];
    for (u32 i = 0; i < p.nStages; ++i) {
        const Stage st = p.stages[i];
        u32 ts[4] = {8u * st.texSwap[0], 8u * st.texSwap[1], 8u * st.texSwap[2], 8u * st.texSwap[3]};
        u32 rs[4] = {8u * st.rasSwap[0], 8u * st.rasSwap[1], 8u * st.rasSwap[2], 8u * st.rasSwap[3]};
        for (int l = 0; l < nl; ++l) {
            int j = live[l];
            int* V = ctx.P[j];
            if (st.readsTex) {
                u32 t = st.sampler >= 0 ? tex[st.sampler][j] : 0xffffffffu;
                for (int k = 0; k < 4; ++k)
                    V[V_TEX * 4 + k] = (int)((t >> ts[k]) & 255);
            }
            if (st.readsRas) {
                u32 r = st.ras >= 0 ? ras[st.ras][j] : 0u;
                for (int k = 0; k < 4; ++k)
                    V[V_RAS * 4 + k] = (int)((r >> rs[k]) & 255);
            }
            tevStage<Clamp>(V, st, outC[j], outA[j]);
            int* dc = V + st.cOut * 4;
            dc[0] = outC[j][0];
            dc[1] = outC[j][1];
            dc[2] = outC[j][2];
            V[st.aOut * 4 + 3] = outA[j];
        }
    }
    // Alpha compare, late depth, fog, blending, the write.
    for (int l = 0; l < nl; ++l) {
        int j = live[l];
        size_t at = at0 + j;
        int src[4] = {clamp255(outC[j][0]), clamp255(outC[j][1]), clamp255(outC[j][2]), clamp255(outA[j])};
        if (p.alphaTest) {
            bool c0 = compareFn(p.aComp[0], src[3], p.aRef[0]);
            bool c1 = compareFn(p.aComp[1], src[3], p.aRef[1]);
            bool pass;
            switch (p.aOp) {
            case GX_AOP_AND: pass = c0 && c1; break;
            case GX_AOP_OR: pass = c0 || c1; break;
            case GX_AOP_XOR: pass = c0 != c1; break;
            default: pass = c0 == c1; break;
            }
            if (!pass)
                continue;
        }
        if (!p.zEarly && p.zCompare) {
            u32& zb = ctx.zbuf[at];
            if (!zPass(p.zFunc, zv[j], zb))
                continue;
            if (p.zUpdate)
                zb = zv[j];
        }
        if (p.fog != GX_FOG_NONE) {
            f32 zd = depth[j] > 0 ? (depth[j] < 1 ? depth[j] : 1) : 0;
            f32 ze = p.fog >= GX_FOG_ORTHO_LIN ? p.fogNear + zd * (p.fogFar - p.fogNear) : eye[j];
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
            for (int k = 0; k < 3; ++k)
                src[k] = (src[k] * (256 - w) + p.fogColor[k] * w + 128) >> 8;
        }
        u32& cb = ctx.efb[at];
        u32 old = cb;
        int dst[4] = {(int)(old & 255), (int)((old >> 8) & 255), (int)((old >> 16) & 255), (int)(old >> 24)};
        int out[4];
        switch (p.blend) {
        case GX_BM_BLEND: {
            int sf[4], df[4];
            blendFactors(p.bSrc, true, src, dst, sf);
            blendFactors(p.bDst, false, src, dst, df);
            for (int k = 0; k < 4; ++k) {
                int v = src[k] * sf[k] + dst[k] * df[k];
                v = (v + (v >> 8) + 128) >> 8;
                out[k] = v > 255 ? 255 : v;
            }
            break;
        }
        case GX_BM_SUBTRACT:
            for (int k = 0; k < 4; ++k)
                out[k] = clamp255(dst[k] - src[k]);
            break;
        case GX_BM_LOGIC:
            for (int k = 0; k < 4; ++k)
                out[k] = logicOp(p.logic, src[k], dst[k]) & 255;
            break;
        default:
            for (int k = 0; k < 4; ++k)
                out[k] = src[k];
        }
        if (!p.colorWrite)
            out[0] = dst[0], out[1] = dst[1], out[2] = dst[2];
        if (!p.alphaWrite)
            out[3] = dst[3];
        cb = packPixel(out, p.pixelFmt);
        if (!p.alphaWrite && p.pixelFmt == GX_PF_RGBA6_Z24)
            cb = (cb & 0x00ffffffu) | (old & 0xff000000u);
        ++g_count.pixels;
    }
}

// ---- Triangle set-up and traversal ----

// A vertex in window space; the attributes are divided by w.
struct WinVtx {
    f32 x, y, z, invW;
    f32 a[1 + 8 + 24];
};

u32 g_nVary = 0;          // attributes interpolated
u8 g_varySrc[1 + 8 + 24]; // where each comes from in GXVertexOut (float index), see buildVarying

void buildVarying(Pipe& p)
{
    g_nVary = 0;
    for (int c = 0; c < 2; ++c) {
        p.colorAt[c] = p.useColor[c] ? (int)g_nVary : -1;
        if (p.useColor[c])
            for (int k = 0; k < 4; ++k)
                g_varySrc[g_nVary++] = (u8)(4 + c * 4 + k);
    }
    for (u32 t = 0; t < GX_MAX_TEXCOORD; ++t) {
        p.coordAt[t] = p.useCoord[t] ? (int)g_nVary : 0;
        if (p.useCoord[t])
            for (int k = 0; k < 3; ++k)
                g_varySrc[g_nVary++] = (u8)(12 + t * 3 + k);
    }
}

inline f32 outField(const GXVertexOut& v, u32 i)
{
    return reinterpret_cast<const f32*>(&v)[i];
}

void toWindow(const Pipe& p, const GXVertexOut& v, WinVtx& w)
{
    f32 iw = 1.0f / v.clip[3];
    w.invW = iw;
    w.x = p.vpX + p.vpW * 0.5f * (1.0f + v.clip[0] * iw);
    w.y = p.vpY + p.vpH * 0.5f * (1.0f - v.clip[1] * iw);
    w.z = p.vpN + (p.vpF - p.vpN) * (1.0f + v.clip[2] * iw);
    for (u32 i = 0; i < g_nVary; ++i)
        w.a[i] = outField(v, g_varySrc[i]) * iw;
}

inline s64 floorDiv(s64 a, s64 b)
{
    s64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

inline s64 ceilDiv(s64 a, s64 b)
{
    return -floorDiv(-a, b);
}

void rasterTriangle(const Pipe& p, const WinVtx* v0, const WinVtx* v1, const WinVtx* v2)
{
    // Snap to 1/16 pixel.
    s64 X[3], Y[3];
    const WinVtx* v[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
        X[i] = (s64)std::lround(v[i]->x * 16.0f);
        Y[i] = (s64)std::lround(v[i]->y * 16.0f);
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
    ++g_count.triangles;
    // Edge i runs from vertex i to vertex i+1: E = A x + B y + C, positive inside.
    s64 A[3], B[3], C[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        A[i] = -(Y[j] - Y[i]);
        B[i] = X[j] - X[i];
        C[i] = -(A[i] * X[i] + B[i] * Y[i]);
        bool topLeft = A[i] > 0 || (A[i] == 0 && B[i] > 0);
        if (!topLeft)
            C[i] -= 1;
    }
    s64 minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    s64 minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int x0 = (int)std::max<s64>(p.sx0, (minX - 8 + 15) >> 4);
    int x1 = (int)std::min<s64>(p.sx1 - 1, (maxX - 8) >> 4);
    int y0 = (int)std::max<s64>(p.sy0, (minY - 8 + 15) >> 4);
    int y1 = (int)std::min<s64>(p.sy1 - 1, (maxY - 8) >> 4);
    if (x0 > x1 || y0 > y1)
        return;
    // Attribute planes over snapped positions: value = a0 + dx * (x - x0) + dy * (y - y0).
    f32 fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        fx[i] = X[i] / 16.0f;
        fy[i] = Y[i] / 16.0f;
    }
    f32 ex1 = fx[1] - fx[0], ey1 = fy[1] - fy[0], ex2 = fx[2] - fx[0], ey2 = fy[2] - fy[0];
    f32 inv = 1.0f / (ex1 * ey2 - ex2 * ey1);
    u32 nv = g_nVary + 1;
    f32 base[1 + 32], ddx[1 + 32], ddy[1 + 32];
    auto plane = [&](f32 a0, f32 a1, f32 a2, f32& b, f32& dx, f32& dy) {
        f32 d1 = a1 - a0, d2 = a2 - a0;
        dx = (d1 * ey2 - d2 * ey1) * inv;
        dy = (d2 * ex1 - d1 * ex2) * inv;
        b = a0;
    };
    plane(v[0]->invW, v[1]->invW, v[2]->invW, base[0], ddx[0], ddy[0]);
    for (u32 i = 0; i < g_nVary; ++i)
        plane(v[0]->a[i], v[1]->a[i], v[2]->a[i], base[i + 1], ddx[i + 1], ddy[i + 1]);
    f32 zb, zdx, zdy;
    plane(v[0]->z, v[1]->z, v[2]->z, zb, zdx, zdy);
    SpanCtx& ctx = g_span;
    f32 vary[1 + kMaxAttr], attr[kSpan][kMaxAttr], eye[kSpan], depth[kSpan];
    for (int y = y0; y <= y1; ++y) {
        s64 py = (s64)y * 16 + 8;
        s64 lo = x0, hi = x1;
        for (int i = 0; i < 3; ++i) {
            s64 K = B[i] * py + C[i] + 8 * A[i];
            if (A[i] > 0)
                lo = std::max(lo, ceilDiv(-K, 16 * A[i]));
            else if (A[i] < 0)
                hi = std::min(hi, floorDiv(K, -16 * A[i]));
            else if (K < 0)
                hi = lo - 1;
        }
        if (lo > hi)
            continue;
        f32 cx = (f32)lo + 0.5f - fx[0], cy = (f32)y + 0.5f - fy[0];
        for (u32 i = 0; i < nv; ++i)
            vary[i] = base[i] + ddx[i] * cx + ddy[i] * cy;
        f32 zrow = zb + zdy * cy;
        size_t row = (size_t)y * GX_MAX_EFB_WIDTH;
        for (s64 x = lo; x <= hi;) {
            s64 spanStart = x;
            int n = 0;
            // Perspective-correct at every pixel: the attributes over w, divided by 1 / w.
            for (; n < kSpan && x <= hi; ++n, ++x) {
                f32 w = 1.0f / vary[0];
                depth[n] = zrow + zdx * ((f32)x + 0.5f - fx[0]);
                eye[n] = w;
                for (u32 i = 1; i < nv; ++i)
                    attr[n][i - 1] = vary[i] * w;
                for (u32 i = 0; i < nv; ++i)
                    vary[i] += ddx[i];
            }
            if (p.clampInputs)
                shadeSpan<true>(p, ctx, row + (size_t)spanStart, n, attr, eye, depth);
            else
                shadeSpan<false>(p, ctx, row + (size_t)spanStart, n, attr, eye, depth);
        }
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

void drawTriangle(const Pipe& p, const GXVertexOut& a, const GXVertexOut& b, const GXVertexOut& c)
{
    if (!finite(a) || !finite(b) || !finite(c) || culled(p, a, b, c))
        return;
    WinVtx w[9];
    if (inside(a) && inside(b) && inside(c)) {
        toWindow(p, a, w[0]);
        toWindow(p, b, w[1]);
        toWindow(p, c, w[2]);
        rasterTriangle(p, &w[0], &w[1], &w[2]);
        return;
    }
    GXVertexOut poly[10], tmp[10];
    poly[0] = a;
    poly[1] = b;
    poly[2] = c;
    u32 n = clipPolygon(poly, tmp, 3);
    if (n < 3)
        return;
    for (u32 i = 0; i < n; ++i)
        toWindow(p, poly[i], w[i]);
    for (u32 i = 1; i + 1 < n; ++i)
        rasterTriangle(p, &w[0], &w[i], &w[i + 1]);
}

// Lines and points become screen-space rectangles.
void drawQuadWin(const Pipe& p, WinVtx* q)
{
    rasterTriangle(p, &q[0], &q[1], &q[2]);
    rasterTriangle(p, &q[0], &q[2], &q[3]);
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

void drawLine(const Pipe& p, GXVertexOut a, GXVertexOut b)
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
    drawQuadWin(p, q);
}

void drawPoint(const Pipe& p, const GXVertexOut& a)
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
    drawQuadWin(p, q);
}

bool g_rasterize = true;

} // namespace

bool gxDirty = true;

void gxRasterDirty()
{
    gxDirty = true;
}

void GXHostSetRasterize(bool on)
{
    g_rasterize = on;
}

void GXHostRasterCounts(u64& triangles, u64& pixels)
{
    triangles = g_count.triangles;
    pixels = g_count.pixels;
}

void gxDrawPrimitive(u32 prim, const GXVertexOut* v, u32 n)
{
    if (!g_rasterize || gxFrame().efb.empty())
        return;
    if (gxDirty || !g_pipe.valid) {
        compile();
        buildVarying(g_pipe);
        initSpanCtx(g_pipe, g_span);
        gxDirty = false;
    }
    const Pipe& p = g_pipe;
    if (p.sx0 >= p.sx1 || p.sy0 >= p.sy1)
        return;
    switch (prim) {
    case GX_TRIANGLES:
        for (u32 i = 0; i + 2 < n; i += 3)
            drawTriangle(p, v[i], v[i + 1], v[i + 2]);
        break;
    case GX_TRIANGLESTRIP:
        for (u32 i = 0; i + 2 < n; ++i) {
            if (i & 1)
                drawTriangle(p, v[i + 1], v[i], v[i + 2]);
            else
                drawTriangle(p, v[i], v[i + 1], v[i + 2]);
        }
        break;
    case GX_TRIANGLEFAN:
        for (u32 i = 1; i + 1 < n; ++i)
            drawTriangle(p, v[0], v[i], v[i + 1]);
        break;
    case GX_QUADS:
        for (u32 i = 0; i + 3 < n; i += 4) {
            drawTriangle(p, v[i], v[i + 1], v[i + 2]);
            drawTriangle(p, v[i], v[i + 2], v[i + 3]);
        }
        break;
    case GX_LINES:
        for (u32 i = 0; i + 1 < n; i += 2)
            drawLine(p, v[i], v[i + 1]);
        break;
    case GX_LINESTRIP:
        for (u32 i = 0; i + 1 < n; ++i)
            drawLine(p, v[i], v[i + 1]);
        break;
    case GX_POINTS:
        for (u32 i = 0; i < n; ++i)
            drawPoint(p, v[i]);
        break;
    default: break;
    }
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
