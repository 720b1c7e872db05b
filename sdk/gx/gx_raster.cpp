// The rasteriser's state: the GX state compiled into the pipeline's
// decisions (stages and their loops, samplers, the pixel stage), whether
// the 256-bit code runs, and the pixel stage's settings.
#include "gx/gx_queue.h"

namespace gxr {

// The one live compiled state. compile() rewrites it in place, and queued triangles may still
// point at it, so whoever changes it must first let the queue take a copy through pipeChanging().
Pipe g_pipe;

namespace {

// Colour operand codes: the source and whether it is an alpha replicated.
void colorOperand(u8 code, Operand& o)
{
    static const u8 src[16] = {S_PREV, S_PREV, S_REG0, S_REG0, S_REG1, S_REG1, S_REG2, S_REG2,
                               S_TEX,  S_TEX,  S_RAS,  S_RAS,  S_ONE,  S_HALF, S_KONST, S_ZERO};
    o.color = src[code & 15];
    // Up to code 11 the codes come in pairs, a source's colour and then its alpha replicated, so
    // the low bit decides; from 12 on each code is a source of its own. Code 9 gives S_TEX with
    // bcast set, code 13 gives S_HALF without it.
    o.bcast = (code & 15) < 12 && (code & 1);
}

u8 alphaOperand(u8 code)
{
    static const u8 src[8] = {S_PREV, S_REG0, S_REG1, S_REG2, S_TEX, S_RAS, S_KONST, S_ZERO};
    return src[code & 7];
}

// Turns a constant selector into a value: a fraction in eighths, channel comp of a whole register,
// or one fixed channel of a register. comp counts only for the K0 to K3 selectors. Selectors
// between the fractions and K0 give 0.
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
    // The low two bits of the distance from K0_R pick the register and the bits above them the
    // channel: a distance of 6 is register 2, channel 1 (green).
    if (sel >= GX_TEV_KCSEL_K0_R)
        return ch((sel - GX_TEV_KCSEL_K0_R) & 3, (sel - GX_TEV_KCSEL_K0_R) >> 2);
    return 0;
}

// Fills in what follows from the stage's settings alone. It leaves c.sampler to compile(), which
// needs the readsTex found here to decide on one; classifyOperands comes after both and narrows
// readsTex and readsRas.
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
    // One compare operation, in colour or in alpha, marks the whole stage, since both halves run
    // through the same loop.
    c.compare = c.cOp > GX_TEV_SUB || c.aOp > GX_TEV_SUB;
    // Multipliers are held doubled so that the halving scale is a whole number: code 0 (times one)
    // is 2 and code 3 (a half) is 1. That is why classifyOperands tests for 2 to find an unscaled
    // stage.
    static const int biases[4] = {0, 128, -128, 0}, muls[4] = {2, 4, 8, 1};
    c.bias = splat4(biases[t.colorBias & 3], biases[t.colorBias & 3], biases[t.colorBias & 3], biases[t.alphaBias & 3]);
    c.mul = splat4(muls[t.colorScale & 3], muls[t.colorScale & 3], muls[t.colorScale & 3], muls[t.alphaScale & 3]);
    // The sign is a mask, applied as (x ^ sign) - sign: 0 leaves x alone and -1 negates it, so 5
    // becomes -6 and then -5.
    int cs = c.cOp == GX_TEV_SUB ? -1 : 0, as = c.aOp == GX_TEV_SUB ? -1 : 0;
    c.sign = splat4(cs, cs, cs, as);
    // Without its clamp a half still saturates, to the signed range -1024..1023 of the registers.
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
    const v8s rasFrom = splat4(c.rasSwap[0], c.rasSwap[1], c.rasSwap[2], c.rasSwap[3]);
    const v8s texFrom = splat4(c.texSwap[0], c.texSwap[1], c.texSwap[2], c.texSwap[3]);
    // The swap turned round: take[ch] masks the lanes fed from channel ch. With a swap of 2, 1, 0,
    // 3, take[2] covers lane 0 of each pixel and take[0] covers lane 2.
    for (int ch = 0; ch < 4; ++ch) {
        c.rasTake[ch] = rasFrom == splat4(ch, ch, ch, ch);
        c.texTake[ch] = texFrom == splat4(ch, ch, ch, ch);
    }
    u32 ch = t.channel;
    c.ras = ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0   ? 0
            : ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1 ? 1
                                                                      : -1;
    // A channel the state does not generate counts as none: with numChans 1, GX_COLOR1A1 ends as
    // -1, and constSource then reads it as zero.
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
    // Here and for S_RAS out is written even when the answer is false, so the caller may use it
    // only after a true.
    case S_TEX: out = kWhite; return c.sampler < 0; // no texture reads as white
    case S_RAS: out = kZero; return c.ras < 0;      // no colour channel reads as zero
    default: return false;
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
        // Colour and alpha are judged apart, but the operand is constant only if both halves are:
        // the loops take an operand's four lanes together.
        if (cc && ac) {
            o.kind = Operand::CONST;
            // Colour lanes come from the colour source, with its alpha spread over them if bcast,
            // and alpha lanes from the alpha source. This value is what the zero test below and
            // the constant blend work on.
            c.value[j] = ((o.bcast ? bcastAlpha(cv) : cv) & kColorLanes) | (av & kAlphaLanes);
            v8s nz = c.value[j] != 0;
            o.zero = true;
            for (int k = 0; k < 8; ++k)
                o.zero &= nz[k] == 0;
        } else {
            // PLAIN means all four lanes come unchanged from one source, so it can be read whole;
            // anything else must be put together from two sources or a replicated alpha.
            o.kind = o.color == o.alpha && !o.bcast ? Operand::PLAIN : Operand::MIXED;
            o.zero = false;
        }
    }
    bool aZero = c.in[0].zero, bZero = c.in[1].zero, cZero = c.in[2].zero;
    // The blend runs from a to b by c. With c zero only a is left; with a zero only b times c;
    // with neither left the stage is just d. A zero b alone saves nothing here and stays SH_FULL.
    c.shape = cZero ? (aZero ? SH_NONE : SH_A) : aZero ? (bZero ? SH_NONE : SH_BC) : SH_FULL;
    // Those simplifications hold for the blend only: a compare needs a, b and c even when they are
    // zero.
    if (c.compare)
        c.shape = SH_FULL;
    static const u8 needs[4] = {8, 9, 14, 15}; // by shape; d always
    // Bit j stands for operand j, so 9 is a and d, and 14 is b, c and d. The table is indexed by
    // shape: the order of the SH_ values must match it.
    c.needs = needs[c.shape];
    auto all = [](v8s m) {
        bool r = true;
        for (int k = 0; k < 8; ++k)
            r &= m[k] != 0;
        return r;
    };
    c.scaled = !all(c.mul == 2);
    c.kernel = K_ANY;
    // Operands the shape does not need cannot spoil this, so a stage that only passes d on
    // (SH_NONE) also counts as a constant blend, of zero.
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
        // All but d is folded into one number to add. A blend of 40 under GX_TEV_SUB with a bias
        // of 128 gives -40 + 128 = 88.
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
    // Narrower than what compileStage found: with the texture only in b and c zero, the shape is
    // SH_A, needs is 9, and the stage no longer reads the texture.
    for (int j = 0; j < 4; ++j)
        if (c.needs >> j & 1) {
            c.readsTex |= c.in[j].color == S_TEX || c.in[j].alpha == S_TEX;
            c.readsRas |= c.in[j].color == S_RAS || c.in[j].alpha == S_RAS;
        }
    // A swap is also dropped when no sampler or channel stands behind the source: white or zero in
    // every lane is the same however it is swapped.
    c.texSwapped &= c.readsTex && c.sampler >= 0;
    c.rasSwapped &= c.readsRas && c.ras >= 0;
}

// An alpha compare as lane masks: a comparison with the reference passes a
// range of alphas (0..255), or all but one.
void compileAlphaCompare(const GXState& s, AlphaLanes& out)
{
    for (int i = 0; i < 2; ++i) {
        const int ref = s.alphaRef[i];
        // Starts as the full range, which the default case (always) keeps. An empty range needs no
        // special case: GX_LESS with reference 0 gives hi = -1 and GX_GREATER with 255 gives lo =
        // 256, and no alpha lies in either.
        int lo = 0, hi = 255, inv = 0;
        switch (s.alphaComp[i]) {
        case GX_NEVER: lo = 1, hi = 0; break;
        case GX_LESS: hi = ref - 1; break;
        case GX_EQUAL: lo = hi = ref; break;
        case GX_LEQUAL: hi = ref; break;
        case GX_GREATER: lo = ref + 1; break;
        case GX_NEQUAL: lo = hi = ref, inv = -1; break;
        case GX_GEQUAL: lo = ref; break;
        default: break;
        }
        out.lo[i] = splat4(lo, lo, lo, lo);
        out.hi[i] = splat4(hi, hi, hi, hi);
        out.inv[i] = splat4(inv, inv, inv, inv);
    }
    // and: both; or: either or both; xor: either; xnor: either, flipped.
    const GXAlphaOp op = s.alphaOp;
    // Here either means exactly one test passing and both means the two of them. The comparisons
    // rely on the operations being numbered and, or, xor, xnor.
    const int either = op != GX_AOP_AND ? -1 : 0, both = op <= GX_AOP_OR ? -1 : 0, flip = op > GX_AOP_XOR ? -1 : 0;
    out.either = splat4(either, either, either, either);
    out.both = splat4(both, both, both, both);
    out.flip = splat4(flip, flip, flip, flip);
}

// The shortcut that gives what the blend's lane masks give, if any.
inline Shortcut shortcutOf(BlendKind kind, const BlendLanes& b)
{
    const v8s ones = ~kZero;
    // Folds the upper half of the vector onto the lower and ORs the two words left, so a single
    // test covers all eight lanes.
    auto none = [](v8s v) {
        const v2u folded = (v2u)__builtin_shufflevector((v4u)v, (v4u)v, 0, 1) |
                           (v2u)__builtin_shufflevector((v4u)v, (v4u)v, 2, 3);
        return (folded[0] | folded[1]) == 0;
    };
    // Only the term for both bits set is on, in every lane: a plain AND of source and buffer.
    if (kind == BK_LOGIC)
        return none((b.minterm[0] ^ kWhite) | b.minterm[1] | b.minterm[2] | b.minterm[3]) ? SC_AND : SC_NONE;
    if (kind != BK_BLEND)
        return SC_NONE;
    // What both shortcuts ask for: no colour factors, a source factor not inverted and a buffer
    // factor inverted. Any bit left over means some lane differs.
    const v8s common = b.srcColor[0] | b.srcColor[1] | b.dstColor[0] | b.dstColor[1] | b.invert[0] |
                       (b.invert[1] ^ kWhite);
    // Source times its alpha plus buffer times the inverse of the source's alpha.
    if (none(common | b.dstAlpha[0] | b.dstAlpha[1] | (b.srcAlpha[0] ^ ones) | (b.srcAlpha[1] ^ ones)))
        return SC_OVER;
    // Source factor zero, and the buffer times the inverse of its own alpha: the source's colour
    // does not count.
    if (none(common | b.srcAlpha[0] | b.srcAlpha[1] | b.dstAlpha[0] | (b.dstAlpha[1] ^ ones)))
        return SC_DARKEN;
    return SC_NONE;
}

// The blend mode as its kind and lane masks. A colour factor of the source
// reads the buffer's colour and one of the buffer the source's; factors past
// the last read the buffer's alpha inverted, operations past the last set
// every bit.
BlendKind compileBlend(const GXState& s, BlendLanes& out)
{
    auto lanes = [](bool on) { return on ? splat4(-1, -1, -1, -1) : kZero; };
    auto bytes = [](bool on) { return on ? kWhite : kZero; };
    const GXBlendFactor f[2] = {s.blendSrc, s.blendDst};
    for (int i = 0; i < 2; ++i) {
        const u32 x = std::min<u32>(f[i], GX_BL_INVDSTALPHA);
        const bool color = x == GX_BL_SRCCLR || x == GX_BL_INVSRCCLR;
        // One factor code serves both sides, so its meaning depends on the slot: i is 0 for the
        // source's factor and 1 for the buffer's.
        out.srcColor[i] = lanes(color && i == 1);
        out.dstColor[i] = lanes(color && i == 0);
        out.srcAlpha[i] = lanes(x == GX_BL_SRCALPHA || x == GX_BL_INVSRCALPHA);
        out.dstAlpha[i] = lanes(x == GX_BL_DSTALPHA || x == GX_BL_INVDSTALPHA);
        // A factor of one is the zero that no mask picks, inverted to 255. Likewise a source alpha
        // of 100 inverted is 155.
        out.invert[i] =
            bytes(x == GX_BL_ONE || x == GX_BL_INVSRCCLR || x == GX_BL_INVSRCALPHA || x == GX_BL_INVDSTALPHA);
    }
    // Bit 3 of the operation for both bits set, 2 the source's alone, 1 the
    // buffer's alone, 0 neither.
    const u32 op = std::min<u32>(s.logicOp, GX_LO_SET);
    static const u8 table[16] = {0x0, 0x8, 0x4, 0xc, 0x2, 0xa, 0x6, 0xe, 0x1, 0x9, 0x5, 0xd, 0x3, 0xb, 0x7, 0xf};
    // Term m takes bit 3 - m. Operation 6 has the entry 0x6, which turns on terms 1 and 2: a
    // result bit is set where just one of source and buffer has it.
    for (int m = 0; m < 4; ++m)
        out.minterm[m] = bytes(table[op] >> (3 - m) & 1);
    switch (s.blendMode) {
    case GX_BM_BLEND: return BK_BLEND;
    case GX_BM_SUBTRACT: return BK_SUBTRACT;
    case GX_BM_LOGIC: return BK_LOGIC;
    default: return BK_NONE;
    }
}

// ---- Wider vectors ----
// Where the processor has AVX2 (asked once, at run time; the build stays
// portable), the hottest steps take eight pixels at a time. Every result is
// the portable code's: the same operations on the same values.
bool g_wideOff = false;

} // namespace

bool wideVectors()
{
#ifdef __x86_64__
    static const bool has = __builtin_cpu_supports("avx2");
    // compile() copies the answer into the pipe, so a change of g_wideOff takes effect only with
    // the next compile.
    return has && !g_wideOff;
#else
    return false;
#endif
}

// Rebuilds g_pipe from the GX state. Stages are compiled first to last, because the registers
// already written and the fusing of neighbours depend on the stages before.
void compile()
{
    const GXState& s = gxState();
    Pipe& p = g_pipe;
    gxTextureTrim();
    // Must come before the first write to p: triangles queued with the live state point at g_pipe
    // itself and would otherwise be drawn with the new settings.
    pipeChanging();
    p.nStages = s.numTevStages;
    p.nSamplers = 0;
    p.useColor[0] = p.useColor[1] = false;
    std::fill(std::begin(p.useCoord), std::end(p.useCoord), false);
    std::fill(std::begin(p.regRead), std::end(p.regRead), false);
    // Set below when a register may hold a value outside 0..255, through an unclamped stage or a
    // starting value.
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
        // Stays -1 when the stage reads no texture, its map or coordinate is out of range, or
        // gxTextureSampler fails; classifyOperands then takes the texture as constant white.
        c.sampler = -1;
        // A stage that reads no texture samples none.
        if (c.readsTex && t.texMap < GX_MAX_TEXMAP && t.texCoord < GX_MAX_TEXCOORD && t.texCoord < s.numTexGens) {
            int found = -1;
            GXSampler smp;
            if (gxTextureSampler(t.texMap, smp)) {
                // Stages sampling the same texels with the same coordinate, wrapping and filter
                // share one sampler, so the texture is sampled once for them.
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
                    sm.fn = pickSampler(smp, sm.projective);
                    sm.pairFn = nullptr;
                    // Samplers are numbered by first use, and only direct neighbours on one
                    // coordinate are paired. The pair function sits on the earlier of the two.
                    if (found > 0 && p.samplers[found - 1].coord == sm.coord)
                        p.samplers[found - 1].pairFn = pickSamplerPair(p.samplers[found - 1].tex, smp, sm.projective);
                }
                p.useCoord[t.texCoord] = true;
            }
            c.sampler = (s8)found;
        }
        // Needs c.sampler and c.ras settled: both decide whether a source is constant, and with it
        // the shape and the kernel.
        classifyOperands(c);
        // Registers are tracked whole: if earlier stages wrote only the colour of S_PREV, a read
        // of that colour still asks for its starting value, since the alpha half is unwritten.
        for (int j = 0; j < 4; ++j)
            if (c.needs >> j & 1)
                for (u8 src : {c.in[j].color, c.in[j].alpha})
                    if (src <= S_REG2 && !(written[0][src - S_PREV] && written[1][src - S_PREV]))
                        p.regRead[src - S_PREV] = true;
        // Marked only after the reads above, because a stage reads its registers before its own
        // result replaces them.
        written[0][c.cOut] = written[1][c.aOut] = true;
        c.last = i + 1 == p.nStages;
        c.fuseNext = c.fused = false;
        // The offset reads the product's register whole, and nothing after
        // it reads that register before the offset's result replaces it.
        if (i > 0) {
            // For example, a stage writing texture times colour to S_PREV, followed by one adding
            // a constant to S_PREV and writing it back. If the second writes elsewhere and is not
            // the last, a later stage could still read the product, so they stay apart.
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
    p.alphaTest = !((s.alphaComp[0] == GX_ALWAYS && s.alphaComp[1] == GX_ALWAYS && s.alphaOp <= GX_AOP_OR) ||
                    (s.alphaOp == GX_AOP_OR && (s.alphaComp[0] == GX_ALWAYS || s.alphaComp[1] == GX_ALWAYS)));
    compileAlphaCompare(s, p.alphaLanes);
    p.zCompare = s.zCompare;
    p.zUpdate = s.zUpdate;
    p.zFunc = s.zFunc;
    p.zEarly = s.zCompLoc != GX_FALSE;
    p.pixelFmt = s.pixelFmt;
    bool hasAlpha = s.pixelFmt == GX_PF_RGBA6_Z24;
    p.z16 = s.pixelFmt == GX_PF_RGB565_Z16;
    p.colorWrite = s.colorUpdate;
    p.alphaWrite = s.alphaUpdate && hasAlpha;
    // A vector holds two RGBA pixels, hence the same four masks twice.
    s16 cw = p.colorWrite ? -1 : 0, aw = p.alphaWrite ? -1 : 0;
    p.writeLanes = v8s{cw, cw, cw, aw, cw, cw, cw, aw};
    // Each channel keeps its top bits, and the top bits again below them:
    // (v & keep) | (v * mul) >> 8 | force.
    auto lanes = [](u16 r, u16 g, u16 b, u16 a) { return v8u{r, g, b, a, r, g, b, a}; };
    if (s.pixelFmt == GX_PF_RGBA6_Z24) {
        // Six bits a channel: 200 keeps 200 and adds 200 * 4 >> 8 = 3, giving 203. In the five-bit
        // channels below, 200 * 8 >> 8 = 6 gives 206.
        p.qKeep = lanes(0xfc, 0xfc, 0xfc, 0xfc);
        p.qMul = lanes(4, 4, 4, 4);
        p.qForce = lanes(0, 0, 0, 0);
    } else if (s.pixelFmt == GX_PF_RGB565_Z16) {
        p.qKeep = lanes(0xf8, 0xfc, 0xf8, 0);
        p.qMul = lanes(8, 4, 8, 0);
        // A format without alpha always yields 255 for it: keep and mul clear the lane and force
        // fills it.
        p.qForce = lanes(0, 0, 0, 0xff);
    } else {
        p.qKeep = lanes(0xff, 0xff, 0xff, 0);
        p.qMul = lanes(0, 0, 0, 0);
        p.qForce = lanes(0, 0, 0, 0xff);
    }
    // Only a format that stores alpha has an old one to keep when alpha writes are off.
    p.keepOldAlpha = !p.alphaWrite && hasAlpha;
    // The stage count is tested first, as with no stages the index would fall before the array.
    p.outClamped = p.nStages > 0 && p.stages[p.nStages - 1].cClamp && p.stages[p.nStages - 1].aClamp &&
                   !p.stages[p.nStages - 1].compare;
    p.blend = compileBlend(s, p.blendLanes);
    p.shortcut = shortcutOf(p.blend, p.blendLanes);
    p.fog = s.fogType;
    f32 range = s.fogEnd - s.fogStart;
    // The reciprocal of the fog range, 0.005 for 100 to 300. An empty range gives 0 instead of a
    // division by zero.
    p.fogA = range != 0 ? 1.0f / range : 0.0f;
    p.fogB = s.fogStart;
    p.fogColor[0] = s.fogColor.r;
    p.fogColor[1] = s.fogColor.g;
    p.fogColor[2] = s.fogColor.b;
    p.fogNear = s.fogNear;
    p.fogFar = s.fogFar;
    p.sx0 = (int)std::min<u32>(s.scissor[0], GX_MAX_EFB_WIDTH);
    p.sy0 = (int)std::min<u32>(s.scissor[1], GX_MAX_EFB_HEIGHT);
    // The right and bottom edges are exclusive. The sum is made in 64 bits so that a large origin
    // plus size cannot wrap round to a small edge; a scissor wholly outside the buffer ends up
    // empty, and queueTriangle drops what falls in it.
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
    // Only flat work qualifies: nothing sampled, fogged or alpha tested, and no depth test that
    // also writes depth. Opaque drawing does not, as shortcutOf gives SC_NONE for it.
    p.fillRuns = p.wide && p.nSamplers == 0 && p.fog == GX_FOG_NONE && !p.alphaTest &&
                 !(p.zCompare && p.zUpdate) && p.shortcut != SC_NONE;
    // Widths come in sixths of a pixel: 9 is 1.5 pixels.
    p.lineWidth = s.lineWidth / 6.0f;
    p.pointSize = s.pointSize / 6.0f;
    p.valid = true;
}

} // namespace gxr

using namespace gxr;

bool gxDirty = true;

// Only sets the flag; nothing is compiled or drawn here, so calling it repeatedly costs next to
// nothing.
void gxRasterDirty()
{
    gxDirty = true;
}

void GXHostSetWideVectors(bool on)
{
    // What is held or queued is drawn under the old setting before the switch changes.
    gxRasterFlush();
    g_wideOff = !on;
    gxDirty = true;
}

// ---- Pixel stage settings ----

void GXSetCullMode(GXCullMode mode)
{
    gxRecord("GXSetCullMode", mode);
    // Only the GX state changes here, as in the setters below; the pipe keeps the old value until
    // compile() copies it.
    gxState().cullMode = mode;
}

void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1)
{
    gxRecord("GXSetAlphaCompare", comp0, ref0, op, comp1, ref1);
    GXState& s = gxState();
    s.alphaComp[0] = comp0;
    // The references are 8 bits wide, so compileAlphaCompare can build its ranges within one step
    // of 0..255.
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
    // Factors and operation are stored as given; compileBlend limits values past the last one.
    s.blendSrc = src_factor;
    s.blendDst = dst_factor;
    s.logicOp = op;
}

void GXSetFog(GXFogType type, f32 startz, f32 endz, f32 nearz, f32 farz, GXColor color)
{
    gxRecord("GXSetFog", type, startz, endz, nearz, farz, color);
    GXState& s = gxState();
    s.fogType = type;
    // Start and end may be equal: compile() handles the empty range.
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
    // Kept in sixths of a pixel, like the line width; compile() makes pixels of it.
    gxState().pointSize = pointSize;
}
