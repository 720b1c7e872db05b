// Texture environment settings: stages, inputs, operations, registers,
// konstant colours, swap tables.
#include "gx/gx.h"
#include "gx/gx_state.h"

namespace {

// Writes the texture environment part of the shared GXState. Each setter calls gxRecord before it
// touches a field: that draws held primitives with the settings they were sent with and marks the
// pipeline for recompiling, so the write must stay second. Stage setters then look up their stage
// here and get null for an id past the last one, which leaves the state unchanged although the
// call was logged. Most selectors are masked to their field's width, so too large a value wraps.
GXTevStage* stage(u32 id)
{
    return id < GX_MAX_TEVSTAGE ? &gxState().tev[id] : nullptr;
}

} // namespace

void GXSetNumTevStages(u8 nStages)
{
    gxRecord("GXSetNumTevStages", nStages);
    // Kept in 1..16: 0 becomes 1 and 20 becomes 16, while the log keeps the number as passed.
    gxState().numTevStages = nStages < 1 ? 1 : nStages > 16 ? 16 : nStages;
}

// The shortcuts take the rasterised colour and alpha in every stage.
void GXSetTevOp(GXTevStageID id, GXTevMode mode)
{
    gxRecord("GXSetTevOp", id, mode);
    GXTevStage* t = stage(id);
    if (!t)
        return;
    // Columns are the inputs a, b, c, d of d + (1 - c) * a + c * b. Blend with raster 0.5 and
    // texture 0.5 gives 0.5 * 0.5 + 0.5 * 1 = 0.75.
    static const u8 colors[5][4] = {
        {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO}, // modulate
        {GX_CC_RASC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO}, // decal
        {GX_CC_RASC, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO},  // blend
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, // replace
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC}, // pass colour
    };
    // Rows follow the same mode order; decal passes the raster alpha through, and blend multiplies
    // the alphas as modulate does.
    static const u8 alphas[5][4] = {
        {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO},
        {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA},
        {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO},
        {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA},
        {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA},
    };
    // A mode past the last row falls back to pass colour, which keeps the table index in range.
    u32 m = mode <= GX_PASSCLR ? mode : GX_PASSCLR;
    for (int i = 0; i < 4; ++i) {
        t->colorIn[i] = colors[m][i];
        t->alphaIn[i] = alphas[m][i];
    }
    // The input rows assume a plain add, so whatever an earlier operation call left is
    // overwritten. Order, konstant selections and swap modes stay.
    t->colorOp = t->alphaOp = GX_TEV_ADD;
    t->colorBias = t->alphaBias = GX_TB_ZERO;
    t->colorScale = t->alphaScale = GX_CS_SCALE_1;
    t->colorClamp = t->alphaClamp = GX_TRUE;
    t->colorOut = t->alphaOut = GX_TEVPREV;
}

void GXSetTevColorIn(GXTevStageID id, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    gxRecord("GXSetTevColorIn", id, a, b, c, d);
    if (GXTevStage* t = stage(id)) {
        const GXTevColorArg in[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            t->colorIn[i] = (u8)(in[i] & 15);
    }
}

void GXSetTevAlphaIn(GXTevStageID id, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    gxRecord("GXSetTevAlphaIn", id, a, b, c, d);
    if (GXTevStage* t = stage(id)) {
        const GXTevAlphaArg in[4] = {a, b, c, d};
        // Alpha inputs keep three bits, where colour inputs keep four.
        for (int i = 0; i < 4; ++i)
            t->alphaIn[i] = (u8)(in[i] & 7);
    }
}

void GXSetTevColorOp(GXTevStageID id, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out_reg)
{
    gxRecord("GXSetTevColorOp", id, op, bias, scale, clamp, out_reg);
    if (GXTevStage* t = stage(id)) {
        t->colorOp = (u8)(op & 15);
        t->colorBias = (u8)(bias & 3);
        t->colorScale = (u8)(scale & 3);
        // Any nonzero clamp is stored as GX_TRUE.
        t->colorClamp = clamp ? GX_TRUE : GX_FALSE;
        t->colorOut = (u8)(out_reg & 3);
    }
}

void GXSetTevAlphaOp(GXTevStageID id, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out_reg)
{
    gxRecord("GXSetTevAlphaOp", id, op, bias, scale, clamp, out_reg);
    if (GXTevStage* t = stage(id)) {
        t->alphaOp = (u8)(op & 15);
        t->alphaBias = (u8)(bias & 3);
        t->alphaScale = (u8)(scale & 3);
        t->alphaClamp = clamp ? GX_TRUE : GX_FALSE;
        t->alphaOut = (u8)(out_reg & 3);
    }
}

void GXSetTevOrder(GXTevStageID id, GXTexCoordID coord, GXTexMapID map, GXChannelID color)
{
    gxRecord("GXSetTevOrder", id, coord, map, color);
    if (GXTevStage* t = stage(id)) {
        // Stored unmasked, so the null coordinate and map values survive.
        t->texCoord = coord;
        t->texMap = map;
        t->channel = color;
    }
}

void GXSetTevColor(GXTevRegID id, GXColor color)
{
    gxRecord("GXSetTevColor", id, color);
    // Widened from 8 bits, so this route reaches only 0..255; the S10 call writes the same
    // registers.
    if (id < GX_MAX_TEVREG)
        gxState().tevReg[id] = {color.r, color.g, color.b, color.a};
}

void GXSetTevColorS10(GXTevRegID id, GXColorS10 color)
{
    // Passed by component, as gxFmtArg has no overload for GXColorS10.
    gxRecord("GXSetTevColorS10", id, color.r, color.g, color.b, color.a);
    // Limits to signed 10 bits: 2000 becomes 1023 and -3000 becomes -1024.
    auto s10 = [](s16 v) { return (s16)(v < -1024 ? -1024 : v > 1023 ? 1023 : v); };
    if (id < GX_MAX_TEVREG)
        gxState().tevReg[id] = {s10(color.r), s10(color.g), s10(color.b), s10(color.a)};
}

void GXSetTevKColor(GXTevKColorID id, GXColor color)
{
    gxRecord("GXSetTevKColor", id, color);
    if (id < GX_MAX_KCOLOR)
        gxState().kColor[id] = color;
}

void GXSetTevKColorSel(GXTevStageID id, GXTevKColorSel sel)
{
    gxRecord("GXSetTevKColorSel", id, sel);
    if (GXTevStage* t = stage(id))
        t->kcsel = (u8)(sel & 31);
}

void GXSetTevKAlphaSel(GXTevStageID id, GXTevKAlphaSel sel)
{
    gxRecord("GXSetTevKAlphaSel", id, sel);
    if (GXTevStage* t = stage(id))
        t->kasel = (u8)(sel & 31);
}

void GXSetTevSwapMode(GXTevStageID id, GXTevSwapSel ras_sel, GXTevSwapSel tex_sel)
{
    gxRecord("GXSetTevSwapMode", id, ras_sel, tex_sel);
    if (GXTevStage* t = stage(id)) {
        // Stages hold a table number, not a copy, so changing a swap table affects every stage
        // that names it.
        t->rasSwap = (u8)(ras_sel & 3);
        t->texSwap = (u8)(tex_sel & 3);
    }
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha)
{
    gxRecord("GXSetTevSwapModeTable", table, red, green, blue, alpha);
    if (table < GX_MAX_TEVSWAP) {
        // Position is the output channel, value the source: {0, 0, 0, 3} spreads red over the
        // colour and keeps alpha.
        u8* t = gxState().swapTable[table];
        t[0] = (u8)(red & 3);
        t[1] = (u8)(green & 3);
        t[2] = (u8)(blue & 3);
        t[3] = (u8)(alpha & 3);
    }
}
