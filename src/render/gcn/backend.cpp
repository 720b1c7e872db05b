// The console half of the draw context: fixed state, the TEV programmes,
// material, lighting-state and fog binding, the matrices and the 2D mode.
#include "render/gcn/backend.h"

#include "core/Logf.h"
#include "core/debugKeys.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "render/gcn/colors.h"
#include "os/os.h"

#include <cmath>
#include <cstdint>
#include <vector>

bool _pva = false;
bool _occ = false;
bool _tme = false;
bool _tlut32 = false;
bool _fast = false;
bool _ccbugfix = false;
unsigned char _opacityAsByte = 255;
GXColor _occColor = {255, 255, 255, 255};
ePoint4 _GlobalAmb(0.0f, 0.0f, 0.0f, 0.0f);
GXColor _GlobalAmbAsCXColor = {0, 0, 0, 0};
GXColor _fogColor = {0, 0, 0, 0};
int _CurrentDepthFn = GX_LEQUAL;
ePoint4 _AmbLightTable[3] = {};
alignas(32) unsigned char _IdentitySRTG_IA8_Texture[128 * 128 * 2];
Mtx __LastTexTransform;

namespace {

constexpr GXColor kBlack = {0, 0, 0, 0};
constexpr GXColor kWhite = {255, 255, 255, 255};
constexpr GXColor kKonst1 = {0, 0, 255, 255};
constexpr GXColor kKonst2 = {255, 255, 0, 0};

// Effective material flags (the material's byte as setMaterial widens it).
constexpr unsigned kTwoSided = 1, kTransparency = 6, kAlphaTest = 8, kNoTexture = 16;
constexpr unsigned kBlendFlag = 2;
enum { T_OPAQUE = 0, T_BLEND = 1, T_ADDITIVE = 2 };

unsigned transparencyOf(unsigned flags)
{
    return (flags >> 1) & 3;
}

// ---- TEV stage helpers, in the SDK's numbering.
using C = GXTevColorArg;
using A = GXTevAlphaArg;
constexpr GXTexCoordID kNoCoord = GX_TEXCOORD_NULL;
constexpr GXTexMapID kNoMap = GX_TEXMAP_NULL;
constexpr GXChannelID kNoChannel = GX_COLOR_NULL;

GXTevStageID st(int k)
{
    return static_cast<GXTevStageID>(k);
}

// d + c·b, added, no bias, scale 1, into out (clamped unless told).
void colour(int k, C a, C b, C c, C d, GXTevRegID out = GX_TEVPREV, bool clamp = true)
{
    GXSetTevColorIn(st(k), a, b, c, d);
    GXSetTevColorOp(st(k), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, clamp ? GX_TRUE : GX_FALSE, out);
}

void alpha(int k, A a, A b, A c, A d, GXTevRegID out = GX_TEVPREV)
{
    // The hardware also adds (1 − c)·a, but the callers here pass zero for a, so d + c·b remains.
    // Unlike colour, this has no unclamped form.
    GXSetTevAlphaIn(st(k), a, b, c, d);
    GXSetTevAlphaOp(st(k), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, out);
}

void order(int k, GXTexCoordID coord, GXTexMapID map, GXChannelID channel)
{
    GXSetTevOrder(st(k), coord, map, channel);
}

void swap(int k, GXTevSwapSel ras, GXTevSwapSel tex)
{
    // A stage keeps its swap tables until they are set again, so a programme that samples a plain
    // texture must put GX_TEV_SWAP0 back after a palette or colour-clip programme has used that
    // stage.
    GXSetTevSwapMode(st(k), ras, tex);
}

// Rasterised colour and alpha; the order is left as it was.
void passThrough(int k)
{
    GXSetTevOp(st(k), GX_PASSCLR);
}

// Red and green from map 0's palette (swap table 1 keeps the intensity as
// red and the alpha as green), blue and alpha from map 1's (swap table 2).
void palettePair(int k)
{
    // Example: a palette 0 entry with intensity 200 and alpha 100 gives (200, 100, 0) here,
    // because constant 2 masks out blue. A palette 1 entry with intensity 50 and alpha 255 then
    // adds (0, 0, 50) in stage k + 1, for (200, 100, 50) with alpha 255.
    swap(k, GX_TEV_SWAP0, GX_TEV_SWAP1);
    colour(k, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO, GX_TEVPREV, false);
    GXSetTevKColorSel(st(k), GX_TEV_KCSEL_K2);
    order(k, GX_TEXCOORD0, GX_TEXMAP0, kNoChannel);

    swap(k + 1, GX_TEV_SWAP0, GX_TEV_SWAP2);
    colour(k + 1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
    GXSetTevKColorSel(st(k + 1), GX_TEV_KCSEL_K1);
    alpha(k + 1, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_ZERO);
    order(k + 1, GX_TEXCOORD0, GX_TEXMAP1, kNoChannel);
}

// Colour channels 0 and 1 looked up through the identity texture (map 7):
// red and green of channel 0 and, as blue, the red of channel 1.
void colourClipPair(GXTevRegID out)
{
    // Texture coordinates 1 and 2 are generated from the red and green of colour channels 0 and 1.
    // This therefore needs three coordinate generators and two channels, the counts sent while
    // _ccbugfix is on.
    order(0, GX_TEXCOORD1, GX_TEXMAP7, kNoChannel);
    swap(0, GX_TEV_SWAP0, GX_TEV_SWAP1);
    colour(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevKColorSel(st(0), GX_TEV_KCSEL_K2);
    alpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);

    order(1, GX_TEXCOORD2, GX_TEXMAP7, kNoChannel);
    swap(1, GX_TEV_SWAP0, GX_TEV_SWAP2);
    colour(1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, out);
    GXSetTevKColorSel(st(1), GX_TEV_KCSEL_K1);
    alpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST, out);
}

// Stages k, k + 1 give the texel (or white without texturing).
void texturePart(int k)
{
    // In the untextured and single-texture cases stage k + 1 does not read stage k's result. Stage
    // k is still set up so that the part takes two stages in all three cases and the callers'
    // stage numbers hold.
    if (!_tme) {
        passThrough(k);
        colour(k + 1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
        alpha(k + 1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        order(k + 1, kNoCoord, kNoMap, kNoChannel);
    } else if (_tlut32) {
        palettePair(k);
    } else {
        passThrough(k);
        GXSetTevOp(st(k + 1), GX_REPLACE);
        order(k + 1, GX_TEXCOORD0, GX_TEXMAP0, kNoChannel);
        swap(k + 1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    }
}

void programmeA()
{
    GXSetNumTevStages(1);
    if (!_tme) {
        passThrough(0);
        order(0, kNoCoord, kNoMap, GX_COLOR0A0);
        return;
    }
    // Register 0 holds _occColor, so this one stage multiplies the texel's colour and alpha by it
    // and no separate lighting stage is needed.
    colour(0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    alpha(0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    order(0, GX_TEXCOORD0, GX_TEXMAP0, kNoChannel);
    swap(0, GX_TEV_SWAP0, GX_TEV_SWAP0);
}

void programmeB1a()
{
    GXSetNumTevStages(5);
    // The lit colour is parked in register 1 because palettePair overwrites the previous-stage
    // register; stage 4 reads it back as C1. programmeB1b can leave it in GX_TEVPREV, since its
    // single texture stage multiplies at once.
    colourClipPair(GX_TEVREG1);
    if (_tme) {
        palettePair(2);
    } else {
        passThrough(2);
        colour(3, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
        alpha(3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        order(3, kNoCoord, kNoMap, kNoChannel);
    }
    colour(4, GX_CC_ZERO, GX_CC_C1, GX_CC_CPREV, GX_CC_ZERO);
    alpha(4, GX_CA_ZERO, GX_CA_KONST, GX_CA_APREV, GX_CA_ZERO);
    order(4, kNoCoord, kNoMap, GX_COLOR0A0);
}

void programmeB1b()
{
    GXSetNumTevStages(3);
    colourClipPair(GX_TEVPREV);
    if (_tme) {
        colour(2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
        alpha(2, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
        order(2, kNoCoord, kNoMap, GX_COLOR0A0);
        order(2, GX_TEXCOORD0, GX_TEXMAP0, kNoChannel);
        swap(2, GX_TEV_SWAP0, GX_TEV_SWAP0);
    } else {
        colour(2, GX_CC_ZERO, GX_CC_ONE, GX_CC_CPREV, GX_CC_ZERO);
        alpha(2, GX_CA_ZERO, GX_CA_KONST, GX_CA_APREV, GX_CA_ZERO);
        order(2, kNoCoord, kNoMap, GX_COLOR0A0);
    }
}

void programmeB2()
{
    GXSetNumTevStages(1);
    if (_tme) {
        GXSetTevOp(st(0), GX_MODULATE);
        order(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        swap(0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    } else {
        passThrough(0);
        order(0, kNoCoord, kNoMap, GX_COLOR0A0);
    }
}

void programmeB3()
{
    GXSetNumTevStages(3);
    texturePart(0);
    order(2, kNoCoord, kNoMap, GX_COLOR0A0);
    if (_pva) {
        colour(2, GX_CC_ZERO, GX_CC_RASC, GX_CC_CPREV, GX_CC_ZERO);
        alpha(2, GX_CA_ZERO, GX_CA_RASA, GX_CA_APREV, GX_CA_ZERO);
    } else if (_occ) {
        colour(2, GX_CC_ZERO, GX_CC_C0, GX_CC_CPREV, GX_CC_ZERO);
        alpha(2, GX_CA_ZERO, GX_CA_KONST, GX_CA_APREV, GX_CA_ZERO);
    } else {
        colour(2, GX_CC_ZERO, GX_CC_RASC, GX_CC_CPREV, GX_CC_ZERO);
        alpha(2, GX_CA_ZERO, GX_CA_KONST, GX_CA_APREV, GX_CA_ZERO);
    }
}

void programmeC()
{
    GXSetNumTevStages(4);
    order(0, kNoCoord, kNoMap, GX_COLOR0A0);
    if (_pva) {
        colour(0, GX_CC_ZERO, GX_CC_ONE, GX_CC_RASC, GX_CC_ZERO, GX_TEVREG0);
        alpha(0, GX_CA_ZERO, GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO, GX_TEVREG0);
    } else if (!_occ) {
        // Adds the ambient in register 2 to the lit colour, clamped: red 200 plus ambient 100
        // gives 255. The opacity, register 2's alpha, goes into register 0's alpha, and stage 3
        // multiplies both by the texel.
        colour(0, GX_CC_ZERO, GX_CC_ONE, GX_CC_RASC, GX_CC_C2, GX_TEVREG0);
        alpha(0, GX_CA_ZERO, GX_CA_KONST, GX_CA_A2, GX_CA_ZERO, GX_TEVREG0);
    } else {
        // Register 0 keeps the occlusion colour.
        passThrough(0);
    }
    texturePart(1);
    colour(3, GX_CC_ZERO, GX_CC_C0, GX_CC_CPREV, GX_CC_ZERO);
    alpha(3, GX_CA_ZERO, GX_CA_A0, GX_CA_APREV, GX_CA_ZERO);
    order(3, kNoCoord, kNoMap, GX_COLOR0A0);
}

void rebuildOnChange(bool& state, bool on)
{
    if (on == state)
        return;
    // Stored before the rebuild, because ets_reconfigure reads the switches themselves.
    state = on;
    ets_reconfigure();
}

// Register 2 gets the ambient colour with the opacity as alpha, unless both
// are neutral: then the fast programmes skip adding it.
void ambientRefresh(GXColor ambient)
{
    GXColor c = ambient;
    c.a = _opacityAsByte;
    // A black ambient with opacity 254 is already not fast and sends (0, 0, 0, 254). While fast,
    // register 2 keeps its old contents, which the fast programmes do not read.
    const bool fast = c.r == 0 && c.g == 0 && c.b == 0 && _opacityAsByte == 255;
    rebuildOnChange(_fast, fast);
    if (!fast)
        GXSetTevColor(GX_TEVREG2, c);
}

bool lightingOn(const eDrawContext* dc)
{
    return dc && dc->isA3DEnabled();
}

void ambientRefresh(const eDrawContext* dc)
{
    ambientRefresh(lightingOn(dc) ? _GlobalAmbAsCXColor : kBlack);
}

// The observer's near and far planes of the current frame, for linear fog.
void sendLinearFog(const eFogEnv& fog, GXColor c)
{
    // The planes come from the context in _Current, not from the one binding the fog. The hardware
    // needs them to turn depth values back into distances that can be compared with start and end.
    const eDrawContext* current = eDrawContext::_Current;
    if (!current || !current->observer)
        errorf("fog is bound outside a frame");
    GXSetFog(GX_FOG_LIN, fog.start, fog.end, current->observer->nearPlane, current->observer->farPlane, c);
}

void toMtx(const eMatrix4& m, Mtx out)
{
    // The source stores its columns one after another, so out[1][3], the y translation, comes from
    // element 13; the bottom row is dropped.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = m.m[4 * j + i];
}

} // namespace

// ---- Switches

void ets_setVtxAlphaMode(bool on)
{
    rebuildOnChange(_pva, on);
}

void ets_setTexEnable(bool on)
{
    rebuildOnChange(_tme, on);
}

void ets_setColorClipBugFix(bool on)
{
    if (on == _ccbugfix)
        return;
    GXSetNumTexGens(on ? 3 : 1);
    GXSetNumChans(on ? 2 : 1);
    rebuildOnChange(_ccbugfix, on);
}

void ets_setTlut32Mode(bool on)
{
    if (on == _tlut32)
        return;
    _tlut32 = on;
    if (_tme)
        ets_reconfigure();
}

void ets_setOccMode(bool on)
{
    if (on == _occ)
        return;
    // Reloaded before the switch, because without occlusion programmeC uses register 0 as the
    // output of its first stage.
    GXSetTevColor(GX_TEVREG0, _occColor);
    _occ = on;
    ets_reconfigure();
}

void ets_setOccColor(GXColor c)
{
    // The alpha passed in is ignored; the current opacity takes its place.
    _occColor = {c.r, c.g, c.b, _opacityAsByte};
    GXSetTevColor(GX_TEVREG0, _occColor);
}

void ets_setOpacity(float opacity, eDrawContext* dc)
{
    _opacityAsByte = toGXByte(clamp01(opacity));
    ambientRefresh(dc);
    if (_occ) {
        _occColor.a = _opacityAsByte;
        GXSetTevColor(GX_TEVREG0, _occColor);
    }
}

void ets_recomputeAmbient(eDrawContext* dc)
{
    ePoint4 sum = _GlobalAmb;
    const int n = _numActiveA3DLights < 3 ? _numActiveA3DLights : 3;
    for (int k = 0; k < n; ++k) {
        sum.x += _AmbLightTable[k].x;
        sum.y += _AmbLightTable[k].y;
        sum.z += _AmbLightTable[k].z;
        sum.w += _AmbLightTable[k].w;
    }
    // The colour sums are clamped: 0.4 global plus 0.5 and 0.3 from two lights gives 1, not 1.2.
    // The alpha kept here does not reach register 2, where ambientRefresh writes the opacity
    // instead.
    _GlobalAmbAsCXColor = toGXColor(ePoint4(clamp01(sum.x), clamp01(sum.y), clamp01(sum.z), sum.w));
    if (lightingOn(dc))
        ambientRefresh(dc);
}

// The order of the tests decides. Occlusion without palettes gets programmeA whether or not _fast
// holds. The B programmes need _fast because they do not read the ambient and opacity in register
// 2, so _ccbugfix has no effect on the choice while _fast is false. Example: _fast, _ccbugfix and
// _tlut32 give programmeB1a; adding _pva leads to programmeB3, and clearing _fast to programmeC.
void ets_reconfigure()
{
    const bool b1 = _fast && _ccbugfix && !_occ && !_pva;
    if (_occ && !_tlut32)
        programmeA();
    else if (b1 && _tlut32)
        programmeB1a();
    else if (b1)
        programmeB1b();
    else if (_fast && !_tlut32 && _pva)
        programmeB2();
    else if (_fast)
        programmeB3();
    else
        programmeC();
}

// Replaces the 16-bit integer positions drawInit gave format 0, and the change outlasts the call.
// Each vertex must then be sent as position, colour, texture coordinate: 12 + 4 + 8 = 24 bytes.
void setDirectPosColorTexFormat()
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void setColor0ChannelCtrl(unsigned mask)
{
    // Channel 1 gets the same lights as channel 0 because colourClipPair takes blue from it. A
    // mask of 0 leaves the vertex colour times the material register, which drawInit makes white.
    for (GXChannelID c : {GX_COLOR0, GX_COLOR1})
        GXSetChanCtrl(c, GX_ENABLE, GX_SRC_VTX, GX_SRC_REG, mask, GX_DF_CLAMP, GX_AF_SPOT);
}

// ---- Fixed state

void drawInit()
{
    GXSetCullMode(GX_CULL_FRONT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);

    Mtx identity;
    PSMTXIdentity(identity);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXLoadTexMtxImm(identity, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_SRTG, GX_TG_COLOR1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(_ccbugfix ? 3 : 1);

    GXSetTevKColor(GX_KCOLOR2, kKonst2);
    GXSetTevKColor(GX_KCOLOR1, kKonst1);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);

    // Called directly because ambientRefresh rebuilds just when _fast changes: on a second
    // drawInit with _fast already true, it would send no programme.
    ets_reconfigure();
    ambientRefresh(kBlack);

    GXSetNumChans(_ccbugfix ? 2 : 1);
    for (GXChannelID c : {GX_COLOR0, GX_COLOR1})
        GXSetChanCtrl(c, GX_ENABLE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_SPOT);
    for (GXChannelID c : {GX_ALPHA0, GX_ALPHA1})
        GXSetChanCtrl(c, GX_DISABLE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    for (GXChannelID c : {GX_COLOR0A0, GX_COLOR1A1}) {
        GXSetChanAmbColor(c, kWhite);
        GXSetChanMatColor(c, kWhite);
    }

    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetAlphaUpdate(GX_TRUE);

    // Texel (row y, column x): alpha 255·y / 127, intensity 255·x / 127.
    std::vector<uint16_t> rows(128 * 128);
    // Example: x = 64, y = 127 gives intensity 128 (128.5 cut down) and alpha 255, stored as
    // 0xFF80. Both ends are exact, 0 and 255, so black and full channels survive the lookup.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            rows[y * 128 + x] = static_cast<uint16_t>((255 * y) / 127 * 256 + (255 * x) / 127);
    gcnSwizzle16(_IdentitySRTG_IA8_Texture, reinterpret_cast<const unsigned char*>(rows.data()), 128, 128);
    // The graphics processor reads main memory, not the CPU cache, so the flush must follow the
    // last write and come before any drawing with this texture.
    DCFlushRange(_IdentitySRTG_IA8_Texture, sizeof _IdentitySRTG_IA8_Texture);
    static GXTexObj identityTexture;
    GXInitTexObj(&identityTexture, _IdentitySRTG_IA8_Texture, 128, 128, GX_TF_IA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&identityTexture, GX_TEXMAP7);
}

// ---- The draw context's console half

void eDrawContext::setGlobalAmbient(const ePoint4& ambient)
{
    _GlobalAmb = ambient;
    ets_recomputeAmbient(this);
}

void eDrawContext::setMaterialState(eMaterialState* state)
{
    if (state == boundState)
        return;
    // Lighting is queried before and after the assignment, so the light mask and the ambient
    // register are touched just when it flips.
    const bool wasLit = isA3DEnabled();
    boundState = state;
    const bool lit = isA3DEnabled();
    if (lit == wasLit)
        return;
    const int n = _numActiveA3DLights < 3 ? _numActiveA3DLights : 3;
    for (int k = 0; k < n; ++k) {
        if (lit)
            GXEnableLight(static_cast<unsigned char>(1 << k));
        else
            GXDisableLight(static_cast<unsigned char>(1 << k));
    }
    ambientRefresh(this);
}

// Works out the effective flags for this material and pass, compares them with boundFlags, sends
// the state behind the bits that differ, and then binds the material state. boundFlags must
// therefore match what the hardware holds: state changed behind its back is not sent again while
// the bits stay equal.
void eDrawContext::setMaterial(eMaterial* material, int pass)
{
    ++materialRequests;
    if (material != boundMaterial || pass != boundPass) {
        ++materialChanges;
        unsigned f;
        if (!material) {
            f = kNoTexture;
        } else if (pass < 0 || pass >= material->textures.count) {
            f = material->flags | kNoTexture;
            boundTexture = nullptr;
            textureKnown = true;
        } else {
            f = material->flags;
            eTexture* texture = material->textures[pass];
            if (!texture || !texture->bitmap) {
                // Nothing to bind: the pass draws untextured.
                f |= kNoTexture;
                boundTexture = nullptr;
                textureKnown = true;
            } else if (!textureKnown || texture != boundTexture) {
                texture->apply(this);
                boundTexture = texture;
                textureKnown = true;
            }
        }

        unsigned t = transparencyOf(f);
        if (t == T_BLEND && (f & kAlphaTest)) {
            // Blend with alpha test is drawn opaque with the alpha test.
            t = T_OPAQUE;
            // Flags 10 become 8, so the surface keeps its depth writes and drops pixels by the
            // alpha test instead of blending them.
            f &= ~kBlendFlag;
        } else if (pass > 0 && t == T_OPAQUE) {
            // A later opaque pass is blended over the first.
            t = T_BLEND;
            // On pass 1, flags 0 and flags 8 both become 2; drawn opaque, the later pass would
            // replace the first instead of mixing with it.
            f = (f | kBlendFlag) & ~kAlphaTest;
        }

        unsigned changed = f ^ boundFlags;
        if (material && (f & kAlphaTest) && material->alphaRef != alphaRef)
            changed |= kAlphaTest;
        if (changed) {
            if (changed & kTwoSided)
                GXSetCullMode((f & kTwoSided) ? GX_CULL_NONE : static_cast<GXCullMode>(cullMode));
            if (changed & kAlphaTest) {
                if (f & kAlphaTest) {
                    GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
                    // Depth is now compared after texturing, so a pixel the alpha test rejects
                    // does not write its depth. Otherwise the holes in a cut-out texture would
                    // hide whatever is drawn behind them later.
                    GXSetZCompLoc(GX_FALSE);
                } else {
                    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
                    GXSetZCompLoc(GX_TRUE);
                }
            }
            if (changed & kNoTexture)
                ets_setTexEnable(!(f & kNoTexture));
            if (changed & kTransparency) {
                const GXCompare depthFn = static_cast<GXCompare>(_CurrentDepthFn);
                // Depth writes are switched just on crossing between opaque and the rest; going
                // from blended to additive leaves them off.
                if (transparencyOf(boundFlags) == T_OPAQUE) {
                    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
                    GXSetZMode(GX_TRUE, depthFn, GX_FALSE);
                    zWrite = false;
                } else if (t == T_OPAQUE) {
                    GXSetZMode(GX_TRUE, depthFn, GX_TRUE);
                    zWrite = true;
                }
                if (t == T_BLEND)
                    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
                else if (t == T_ADDITIVE)
                    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_COPY);
                else
                    GXSetBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, GX_LO_COPY);
                // Additive surfaces must not add fog colour.
                if (boundFog)
                    sendLinearFog(*boundFog, t == T_ADDITIVE ? kBlack : _fogColor);
            }
            boundFlags = f;
        }
        setMaterialState(material ? static_cast<eMaterialState*>(material->state) : nullptr);
        boundMaterial = material;
        boundPass = pass;
    }
    // Outside the change test, so a repeated bind obeys the key as well.
    if (eisKeyToggled(65))
        ets_setTexEnable(false);
}

void eDrawContext::setFogEnv(eFogEnv* fog)
{
    // Compared by pointer, so values edited inside the bound eFogEnv are not picked up by binding
    // it again.
    if (fog == boundFog)
        return;
    if (fog) {
        _fogColor = toGXColor(fog->colour);
        sendLinearFog(*fog, transparencyOf(boundFlags) == T_ADDITIVE ? kBlack : _fogColor);
    } else {
        GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, kBlack);
    }
    boundFog = fog;
}

void eDrawContext::setTexTransform(eTexTransform* transform)
{
    if (transform == texTransform)
        return;
    texTransform = transform;
    Mtx m;
    if (!transform) {
        PSMTXIdentity(m);
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
        return;
    }
    const float t = time;
    const float uOffset = transform->getUOffset(t), vOffset = transform->getVOffset(t);
    // Keeps just the fraction, so the shift stays small however long time runs: 2.25 gives 0.25
    // and −0.25 gives 0.75. A repeating texture looks the same either way.
    const float du = uOffset - std::floor(uOffset), dv = vOffset - std::floor(vOffset);
    // Scaled about the texture's centre, then shifted: s' = u·(s + 0.5) − 0.5 − du.
    PSMTXTrans(m, 0.5f, 0.5f, 0.0f);
    // Each Apply call multiplies from the left, so the steps act on the coordinate in the order
    // written. With s = 0.5, scale 2 and du = 0.25 it goes 1, 2, 1.5, 1.25.
    PSMTXScaleApply(m, m, transform->getUScale(t), transform->getVScale(t), 1.0f);
    PSMTXTransApply(m, m, -0.5f, -0.5f, -0.5f);
    PSMTXTransApply(m, m, -du, -dv, 0.0f);
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
    PSMTXCopy(m, __LastTexTransform);
}

void applyModelviewTop(eDrawContext* dc)
{
    Mtx position, inverse, normal;
    toMtx(*dc->matrixStack.getTop(), position);
    GXLoadPosMtxImm(position, GX_PNMTX0);
    // An inversion can succeed and still overflow, so the nine entries used for normals are
    // checked too. The inverse transpose keeps normals perpendicular under uneven scale:
    // stretching x by 2 multiplies the normal's x by 0.5.
    bool finite = PSMTXInverse(position, inverse) != 0;
    for (int i = 0; i < 3 && finite; ++i)
        for (int j = 0; j < 3; ++j)
            finite = finite && std::isfinite(inverse[i][j]);
    // A singular matrix has no normal matrix; identity keeps lighting defined.
    if (finite)
        PSMTXTranspose(inverse, normal);
    else
        PSMTXIdentity(normal);
    GXLoadNrmMtxImm(normal, GX_PNMTX0);
}

void eDrawContext::syncTransform()
{
    // The top of the matrix stack must already belong to currentTransform, since applyModelviewTop
    // loads whatever is on top and the result is then recorded as that transform's.
    if (currentTransform != loadedTransform) {
        // A mirrored transform turns its faces inside out.
        const bool mirrored = currentTransform && currentTransform->world.scale < 0.0f;
        setCullFace(mirrored ? GX_CULL_BACK : GX_CULL_FRONT);
        applyModelviewTop(this);
        ++matrixLoads;
        loadedTransform = currentTransform;
    }
    syncClipping();
}

void eDrawContext::beginOrtho2D(float left, float right, float bottom, float top)
{
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    Mtx44 projection;
    // C_MTXOrtho takes top and bottom before left and right. beginOrtho2D(0, 640, 480, 0) puts y =
    // 0 at the top edge, and the depth range −1 to 1 accepts vertices at z = 0.
    C_MTXOrtho(projection, top, bottom, left, right, -1.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
}

void eDrawContext::endOrtho2D()
{
    // beginOrtho2D overwrote position matrix 0, so the loaded transform has to count as stale;
    // otherwise the next 3D draw could keep the identity.
    dirtyTransform();
    GXSetProjection(_Projection, GX_PERSPECTIVE);
}
