// The transform unit's settings: matrix memory, projection, lighting channels and light
// objects, texture coordinate generators (gx_decode.cpp applies them).
#include <cmath>
#include <cstring>

#include "gx/gx.h"
#include "gx/gx_state.h"

// The whole 4 x 4 matrix is kept, while the record takes the eight entries in which projections
// differ: the x and y scales, their offsets in column 2 (perspective) or column 3 (orthographic),
// and the two depth terms. The type stands for the bottom row.
void GXSetProjection(const Mtx44 mtx, GXProjectionType type)
{
    gxRecordTransform("GXSetProjection", mtx[0][0], mtx[0][2], mtx[0][3], mtx[1][1], mtx[1][2], mtx[1][3], mtx[2][2],
                      mtx[2][3], type);
    GXState& s = gxState();
    std::memcpy(s.projection, mtx, sizeof(Mtx44));
    s.projType = type;
}

// id counts rows of four floats, not matrices: a load at id 3 fills rows 3 to 5, so neighbouring
// matrices lie three ids apart.
void GXLoadPosMtxImm(const Mtx mtx, u32 id)
{
    gxRecordTransform("GXLoadPosMtxImm", mtx[0][0], mtx[0][1], mtx[0][2], mtx[0][3], mtx[1][0], mtx[1][1], mtx[1][2],
                      mtx[1][3], mtx[2][0], mtx[2][1], mtx[2][2], mtx[2][3], id);
    // Three rows from 57 end at row 59, the last of 60. A higher id is recorded but changes
    // nothing.
    if (id > 57)
        return;
    std::memcpy(gxState().xfMem[id], mtx, sizeof(Mtx));
}

// Keeps the left 3 x 3 and drops the translation column. Dividing the id by 3 gives the slot: 27
// goes to slot 9, the last, and an id between multiples rounds down, 4 to slot 1.
void GXLoadNrmMtxImm(const Mtx mtx, u32 id)
{
    gxRecordTransform("GXLoadNrmMtxImm", mtx[0][0], mtx[0][1], mtx[0][2], mtx[1][0], mtx[1][1], mtx[1][2], mtx[2][0],
                      mtx[2][1], mtx[2][2], id);
    if (id / 3 >= 10)
        return;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            gxState().nrmMem[id / 3][r][c] = mtx[r][c];
}

// One id range covers two memories. Ids below GX_PTTEXMTX0 address the rows GXLoadPosMtxImm also
// writes, so a texture matrix can overwrite a position matrix; the others address post-transform
// rows, counted from 64.
void GXLoadTexMtxImm(const Mtx mtx, u32 id, GXTexMtxType type)
{
    gxRecordTransform("GXLoadTexMtxImm", mtx[0][0], mtx[0][1], mtx[0][2], mtx[0][3], mtx[1][0], mtx[1][1], mtx[1][2],
                      mtx[1][3], mtx[2][0], mtx[2][1], mtx[2][2], mtx[2][3], id, type);
    u32 rows = type == GX_MTX2x4 ? 2 : 3;
    GXState& s = gxState();
    if (id >= GX_PTTEXMTX0) {
        // Id 122 is the last to pass: index 58, rows 58 to 60.
        if (id - 64 + 3 > 61) // the identity at the top stays
            return;
        std::memcpy(s.postMem[id - 64], mtx, sizeof(f32) * 4 * 3);
        return;
    }
    if (id + rows > 60)
        return;
    std::memcpy(s.xfMem[id], mtx, sizeof(f32) * 4 * rows);
    if (rows == 2) {
        // A 2 x 4 matrix leaves q at 1 when the generator asks for 3 rows.
        s.xfMem[id + 2][0] = s.xfMem[id + 2][1] = s.xfMem[id + 2][2] = 0;
        s.xfMem[id + 2][3] = 1;
    }
}

// Stores the row index, not a copy of the matrix; an id whose three rows would run past the end
// leaves the earlier choice in force.
void GXSetCurrentMtx(u32 id)
{
    gxRecordTransform("GXSetCurrentMtx", id);
    if (id <= 57)
        gxState().currentMtx = id;
}

// ---- Lighting ----

void GXSetNumChans(u8 nChans)
{
    gxRecord("GXSetNumChans", nChans);
    gxState().numChans = nChans > 2 ? 2 : nChans;
}

// Colour settings sit at 0 and 1, their alpha settings at 2 and 3. A combined channel writes both,
// replacing what was set for either half before.
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc amb_src, GXColorSrc mat_src, u32 light_mask,
                   GXDiffuseFn diff_fn, GXAttnFn attn_fn)
{
    gxRecordTransform("GXSetChanCtrl", chan, enable, amb_src, mat_src, light_mask, diff_fn, attn_fn);
    GXChanCtrl c{enable, amb_src, mat_src, light_mask & 0xff, diff_fn, attn_fn};
    GXState& s = gxState();
    switch (chan) {
    case GX_COLOR0:
    case GX_COLOR1:
    case GX_ALPHA0:
    case GX_ALPHA1: s.chan[chan] = c; break;
    case GX_COLOR0A0: s.chan[0] = s.chan[2] = c; break;
    case GX_COLOR1A1: s.chan[1] = s.chan[3] = c; break;
    default: break;
    }
}

namespace {

// Colour channels 0/1 and their alpha halves 2/3 share one register each.
void setChanColor(GXColor* regs, GXChannelID chan, GXColor c)
{
    // Each half leaves the other alone: with {50, 50, 60, 255} stored, GX_ALPHA0 and an alpha of 0
    // give {50, 50, 60, 0}. The combined channels replace all four components.
    switch (chan) {
    case GX_COLOR0:
    case GX_COLOR1: regs[chan] = {c.r, c.g, c.b, regs[chan].a}; break;
    case GX_ALPHA0:
    case GX_ALPHA1: regs[chan - 2].a = c.a; break;
    case GX_COLOR0A0:
    case GX_COLOR1A1: regs[chan - 4] = c; break;
    default: break;
    }
}

} // namespace

void GXSetChanAmbColor(GXChannelID chan, GXColor amb_color)
{
    gxRecordTransform("GXSetChanAmbColor", chan, amb_color);
    setChanColor(gxState().ambColor, chan, amb_color);
}

void GXSetChanMatColor(GXChannelID chan, GXColor mat_color)
{
    gxRecordTransform("GXSetChanMatColor", chan, mat_color);
    setChanColor(gxState().matColor, chan, mat_color);
}

// The GXInitLight functions fill only the caller's object. GXLoadLightObjImm copies it into the
// state, so a later change needs another load.
void GXInitLightColor(GXLightObj* lt_obj, GXColor color)
{
    lt_obj->color = color;
}

void GXInitLightPos(GXLightObj* lt_obj, f32 x, f32 y, f32 z)
{
    lt_obj->pos[0] = x;
    lt_obj->pos[1] = y;
    lt_obj->pos[2] = z;
}

void GXInitLightDir(GXLightObj* lt_obj, f32 nx, f32 ny, f32 nz)
{
    lt_obj->dir[0] = nx;
    lt_obj->dir[1] = ny;
    lt_obj->dir[2] = nz;
}

void GXInitLightAttnK(GXLightObj* lt_obj, f32 k0, f32 k1, f32 k2)
{
    lt_obj->k[0] = k0;
    lt_obj->k[1] = k1;
    lt_obj->k[2] = k2;
}

// Sets a0 + a1 x + a2 x^2 over the cosine x. GXInitLightSpot writes the same three fields, so the
// later call of the two wins.
void GXInitLightAttnA(GXLightObj* lt_obj, f32 a0, f32 a1, f32 a2)
{
    lt_obj->a[0] = a0;
    lt_obj->a[1] = a1;
    lt_obj->a[2] = a2;
}

// Angle attenuation shapes over the cosine between the spot direction and the
// light-to-vertex direction; each is 1 on the axis and 0 at the cutoff angle.
void GXInitLightSpot(GXLightObj* lt_obj, f32 cutoff, GXSpotFn spot_func)
{
    // An angle outside the range falls to the default case, whose 1, 0, 0 makes the light
    // independent of angle.
    if (cutoff <= 0.0f || cutoff > 90.0f)
        spot_func = GX_SP_OFF;
    f32 cr = std::cos(cutoff * 3.14159265f / 180.0f);
    f32 a0 = 1, a1 = 0, a2 = 0;
    f32 d = (1 - cr) * (1 - cr);
    switch (spot_func) {
    // 1000 (x - cr): a steep line from 0 at the cutoff that passes 1 when the cosine is 0.001
    // further in.
    case GX_SP_FLAT:
        a0 = -1000 * cr;
        a1 = 1000;
        break;
    case GX_SP_COS:
        a0 = -cr / (1 - cr);
        a1 = 1 / (1 - cr);
        break;
    case GX_SP_COS2:
        a0 = 0;
        a1 = -cr / (1 - cr);
        a2 = 1 / (1 - cr);
        break;
    // 1 - (1 - x)^2 / d. At a cutoff of 60 degrees cr is 0.5 and d 0.25, giving -3, 8, -4: 1 at x
    // = 1 and 0 at x = 0.5.
    case GX_SP_SHARP:
        a0 = cr * (cr - 2) / d;
        a1 = 2 / d;
        a2 = -1 / d;
        break;
    // 4 (1 - x)(x - cr) / d: 0 both on the axis and at the cutoff, with its peak of 1 at the
    // cosine halfway between them.
    case GX_SP_RING1:
        a0 = -4 * cr / d;
        a1 = 4 * (1 + cr) / d;
        a2 = -4 / d;
        break;
    case GX_SP_RING2:
        a0 = 1 - 2 * cr * cr / d;
        a1 = 4 * cr / d;
        a2 = -2 / d;
        break;
    default: break;
    }
    GXInitLightAttnA(lt_obj, a0, a1, a2);
}

void GXLoadLightObjImm(const GXLightObj* lt_obj, GXLightID light)
{
    gxRecordTransform("GXLoadLightObjImm", lt_obj->pos[0], lt_obj->pos[1], lt_obj->pos[2], lt_obj->color, lt_obj->k[0],
                      lt_obj->k[1], lt_obj->k[2], lt_obj->a[0], lt_obj->a[1], lt_obj->a[2], light);
    // light is a single bit, not an index: bit 3 fills slot 3. A value with several bits or none
    // matches no slot and is ignored.
    for (u32 i = 0; i < 8; ++i)
        if (light == (1u << i))
            gxState().lights[i] = *lt_obj;
}

// ---- Texture coordinate generation ----

void GXSetNumTexGens(u8 nTexGens)
{
    gxRecord("GXSetNumTexGens", nTexGens);
    gxState().numTexGens = nTexGens > 8 ? 8 : nTexGens;
}

void GXSetTexCoordGen2(GXTexCoordID dst_coord, GXTexGenType func, GXTexGenSrc src_param, u32 mtx, GXBool normalize,
                       u32 postmtx)
{
    gxRecord("GXSetTexCoordGen2", dst_coord, func, src_param, mtx, normalize, postmtx);
    // A coordinate past the last generator, such as GX_TEXCOORD_NULL, is recorded but stores
    // nothing.
    if (dst_coord < GX_MAX_TEXCOORD)
        gxState().texGen[dst_coord] = {func, src_param, mtx, normalize, postmtx};
}

// The short form turns normalizing off and selects the identity post matrix, which GXLoadTexMtxImm
// never overwrites. It is recorded as a GXSetTexCoordGen2 call.
void GXSetTexCoordGen(GXTexCoordID dst_coord, GXTexGenType func, GXTexGenSrc src_param, u32 mtx)
{
    GXSetTexCoordGen2(dst_coord, func, src_param, mtx, GX_FALSE, GX_PTIDENTITY);
}
