// The texture environment's stages over a span: each stage's operands
// resolved once, then one loop of its shape (or of its product or offset
// kernel) over the span's pairs of pixels.
#include "gx/gx_raster_internal.h"

namespace gxr {

namespace {

// Lanes through a swap table: channel k takes channel swap[k], each channel
// spread over its pixel and kept in the lanes that take it. As many pairs at
// a time as V holds (at most one past the span's pairs: the arrays hold
// kPairs).
template <typename V>
GX_LANES void swapRun(const v8s* in, const v8s* take, v8s* out, int pairs)
{
    constexpr int P = sizeof(V) / sizeof(v8s);
    const V t0 = lanesOf<V>(take[0]), t1 = lanesOf<V>(take[1]), t2 = lanesOf<V>(take[2]), t3 = lanesOf<V>(take[3]);
    for (int k = 0; k < pairs; k += P) {
        V v;
        std::memcpy(&v, in + k, sizeof v);
        v = (channelLanes<0>(v) & t0) | (channelLanes<1>(v) & t1) | (channelLanes<2>(v) & t2) |
            (channelLanes<3>(v) & t3);
        std::memcpy(out + k, &v, sizeof v);
    }
}

// An operand's colour lanes from one source (spread from its alpha where
// Bcast), its alpha lane from another; a source with mask 0 is the same at
// every pair.
template <bool Bcast, typename V>
GX_LANES void mixRun(const v8s* cs, size_t cm, const v8s* as, size_t am, v8s* out, int pairs)
{
    constexpr int P = sizeof(V) / sizeof(v8s);
    const V colorLanes = lanesOf<V>(kColorLanes), alphaLanes = lanesOf<V>(kAlphaLanes);
    const V c0 = lanesOf<V>(cs[0]), a0 = lanesOf<V>(as[0]);
    for (int k = 0; k < pairs; k += P) {
        V col = c0, alpha = a0;
        if (cm)
            std::memcpy(&col, cs + k, sizeof col);
        if (am)
            std::memcpy(&alpha, as + k, sizeof alpha);
        if (Bcast)
            col = channelLanes<3>(col);
        const V v = (col & colorLanes) | (alpha & alphaLanes);
        std::memcpy(out + k, &v, sizeof v);
    }
}

#ifdef __x86_64__
// swapRun as one byte shuffle: lane k of a pixel takes the two bytes of the
// channel whose take mask holds it; a lane no channel takes reads as zero
// (byte index with its high bit set), as the masks leave it.
GX_AVX2 void swapWide(const v8s* in, const v8s* take, v8s* out, int pairs)
{
    v8s sel = {}, any = {};
    for (int ch = 0; ch < 4; ++ch) {
        sel |= take[ch] & (v8s{} + (s16)(2 * ch | (2 * ch + 1) << 8));
        any |= take[ch];
    }
    // The second pixel of a pair sits eight bytes on.
    sel += v8s{0, 0, 0, 0, 0x0808, 0x0808, 0x0808, 0x0808};
    sel |= ~any & (v8s{} + (s16)0x8080);
    const __m256i shuffle = (__m256i)widen(sel);
    for (int k = 0; k < pairs; k += 2) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_shuffle_epi8(v, shuffle));
    }
}

template <bool Bcast>
GX_AVX2 void mixWide(const v8s* cs, size_t cm, const v8s* as, size_t am, v8s* out, int pairs)
{
    mixRun<Bcast, v16s>(cs, cm, as, am, out, pairs);
}
#endif

void swapPairs(const v8s* in, const v8s* take, v8s* out, int pairs, bool wide)
{
#ifdef __x86_64__
    if (wide)
        return swapWide(in, take, out, pairs);
#endif
    (void)wide;
    swapRun<v8s>(in, take, out, pairs);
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
inline void swapLanes(const Stage& st, SpanCtx& c, int pairs, bool wide)
{
    if (st.texSwapped)
        swapPairs(c.tex[st.sampler], st.texTake, c.texSwapped, pairs, wide);
    if (st.rasSwapped)
        swapPairs(c.ras[st.ras], st.rasTake, c.rasSwapped, c.rasUniform >> st.ras & 1 ? 1 : pairs, wide);
}

// Operand j over the span (after swapLanes), put together from two sources
// where it takes them.
inline void resolveOne(const Stage& st, SpanCtx& c, int pairs, bool wide, int j, Operands& ops)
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
        // Both the same everywhere: put together once.
        const int n = cm | am ? pairs : 1;
#ifdef __x86_64__
        if (wide)
            o.bcast ? mixWide<true>(cs, cm, as, am, c.mixed[j], n) : mixWide<false>(cs, cm, as, am, c.mixed[j], n);
        else
#endif
            o.bcast ? mixRun<true, v8s>(cs, cm, as, am, c.mixed[j], n)
                    : mixRun<false, v8s>(cs, cm, as, am, c.mixed[j], n);
        ops.at[j] = c.mixed[j];
        ops.mask[j] = n > 1 ? ~(size_t)0 : 0;
    }
}

// Resolves the operands the stage's blend reads for this span; the others
// are left unset.
void resolveOperands(const Stage& st, SpanCtx& c, int pairs, bool wide, Operands& ops)
{
    swapLanes(st, c, pairs, wide);
    for (int j = 0; j < 4; ++j)
        if (st.needs >> j & 1)
            resolveOne(st, c, pairs, wide, j, ops);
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
    resolveOperands(st, c, pairs, false, ops);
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

#ifdef __x86_64__
// runStage four pixels at a time (two pairs in 256-bit lanes), for stages
// without comparisons: the same lane arithmetic, so the same results.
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
    resolveOperands(st, c, pairs, true, ops);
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
    swapLanes(st, c, pairs, true);
    resolveOne(st, c, pairs, true, 1, ops);
    resolveOne(st, c, pairs, true, 2, ops);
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
    swapLanes(st, c, pairs, true);
    resolveOne(st, c, pairs, true, 3, ops);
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
#endif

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

} // namespace

// Whether the blend of a stage reads a register (whose value may leave
// 0..255): samples, rasterised colours and constants never do, and the
// clamp of such a stage's inputs changes nothing.
inline bool blendReadsRegister(const Stage& st)
{
    for (int j = 0; j < 3; ++j)
        if ((st.needs >> j & 1) && (st.in[j].color <= S_REG2 || st.in[j].alpha <= S_REG2))
            return true;
    return false;
}

template <bool Clamp>
void runStages(const Pipe& p, SpanCtx& ctx, int pairs)
{
    for (u32 i = 0; i < p.nStages; ++i) {
        const Stage& st = p.stages[i];
        const bool clamp = Clamp && blendReadsRegister(st);
#ifdef __x86_64__
        if (p.wide && !st.compare) {
            clamp ? runStageWide<true>(st, ctx, pairs) : runStageWide<false>(st, ctx, pairs);
            continue;
        }
#endif
        clamp ? runStage<true>(st, ctx, pairs) : runStage<false>(st, ctx, pairs);
    }
}

template void runStages<false>(const Pipe& p, SpanCtx& ctx, int pairs);
template void runStages<true>(const Pipe& p, SpanCtx& ctx, int pairs);

} // namespace gxr
