// The graphics processor's state, shared by the stand-in's GX sources. GXState
// holds every setting (the recorder's snapshot); the frame buffers, the vertex
// stream and the caches live beside it.
#pragma once
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "gx/gx.h"

struct GXVtxAttrFmtEntry {
    u32 cnt = 0, type = 0;
    u8 frac = 0;
};

struct GXChanCtrl {
    GXBool enable = GX_FALSE;
    u32 ambSrc = GX_SRC_REG, matSrc = GX_SRC_VTX;
    u32 lightMask = 0;
    u32 diffFn = GX_DF_NONE, attnFn = GX_AF_NONE;
};

struct GXTexGen {
    u32 type = GX_TG_MTX2x4, src = GX_TG_TEX0, mtx = GX_IDENTITY;
    GXBool normalize = GX_FALSE;
    u32 postMtx = GX_PTIDENTITY;
};

struct GXTevStage {
    u8 colorIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC};
    u8 alphaIn[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
    u8 colorOp = GX_TEV_ADD, colorBias = GX_TB_ZERO, colorScale = GX_CS_SCALE_1, colorClamp = GX_TRUE,
       colorOut = GX_TEVPREV;
    u8 alphaOp = GX_TEV_ADD, alphaBias = GX_TB_ZERO, alphaScale = GX_CS_SCALE_1, alphaClamp = GX_TRUE,
       alphaOut = GX_TEVPREV;
    u32 texCoord = GX_TEXCOORD_NULL, texMap = GX_TEXMAP_NULL, channel = GX_COLOR0A0;
    u8 kcsel = GX_TEV_KCSEL_1_4, kasel = GX_TEV_KASEL_1;
    u8 rasSwap = 0, texSwap = 0;
};

struct GXState {
    GXFifoObj fifo{};
    // Video, copy and frame buffer settings.
    f32 viewport[6] = {0, 0, 640, 480, 0, 1};
    u32 scissor[4] = {0, 0, 640, 480};
    GXPixelFmt pixelFmt = GX_PF_RGB8_Z24;
    GXZFmt16 zFmt = GX_ZC_LINEAR;
    GXBool zCompare = GX_TRUE, zUpdate = GX_TRUE;
    GXCompare zFunc = GX_LEQUAL;
    GXBool colorUpdate = GX_TRUE, alphaUpdate = GX_TRUE;
    u16 copySrc[4] = {0, 0, 640, 480};
    u16 copyDst[2] = {640, 480};
    f32 copyYScale = 1.0f;
    GXBool copyAA = GX_FALSE, copyVFilter = GX_FALSE;
    u8 samplePattern[12][2] = {};
    u8 vfilter[7] = {};
    GXGamma copyGamma = GX_GM_1_0;
    GXColor clearColor = {0, 0, 0, 0};
    u32 clearZ = 0x00ffffff;

    // Vertices.
    u8 vtxDesc[GX_VA_MAX_ATTR] = {};
    GXVtxAttrFmtEntry vtxFmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    const void* arrayBase[GX_VA_MAX_ATTR] = {};
    u8 arrayStride[GX_VA_MAX_ATTR] = {};

    // Matrices: 64 rows of position and texture matrix memory, normal matrices
    // by position matrix slot, post-transform matrices, the projection.
    f32 xfMem[64][4] = {};
    f32 nrmMem[10][3][3] = {};
    f32 postMem[64][4] = {};
    u32 currentMtx = GX_PNMTX0;
    Mtx44 projection = {};
    GXProjectionType projType = GX_ORTHOGRAPHIC;

    // Lighting.
    u8 numChans = 0;
    GXChanCtrl chan[4];
    GXColor ambColor[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    GXColor matColor[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    GXLightObj lights[8] = {};

    // Texture coordinates, textures, palettes.
    u8 numTexGens = 1;
    GXTexGen texGen[GX_MAX_TEXCOORD];
    GXTexObj texMap[GX_MAX_TEXMAP] = {};
    bool texMapLoaded[GX_MAX_TEXMAP] = {};
    u16 tlut[GX_MAX_TLUT][256] = {};
    u32 tlutFmt[GX_MAX_TLUT] = {};

    // Texture environment.
    u8 numTevStages = 1;
    GXTevStage tev[GX_MAX_TEVSTAGE];
    GXColorS10 tevReg[GX_MAX_TEVREG] = {};
    GXColor kColor[GX_MAX_KCOLOR] = {};
    u8 swapTable[GX_MAX_TEVSWAP][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};

    // Pixel stage.
    GXCullMode cullMode = GX_CULL_BACK;
    GXCompare alphaComp[2] = {GX_ALWAYS, GX_ALWAYS};
    u8 alphaRef[2] = {0, 0};
    GXAlphaOp alphaOp = GX_AOP_AND;
    GXBool zCompLoc = GX_TRUE;
    GXBlendMode blendMode = GX_BM_NONE;
    GXBlendFactor blendSrc = GX_BL_ONE, blendDst = GX_BL_ZERO;
    GXLogicOp logicOp = GX_LO_COPY;
    GXFogType fogType = GX_FOG_NONE;
    f32 fogStart = 0, fogEnd = 1, fogNear = 0.1f, fogFar = 1;
    GXColor fogColor = {0, 0, 0, 0};
    GXBool dither = GX_TRUE;
    u8 lineWidth = 6, pointSize = 6;

    GXState();
};

// Inline, as every GX call reaches it: a call per state write showed in the
// immediate-mode drawing's profile.
inline GXState& gxState()
{
    static GXState state;
    return state;
}

// Embedded frame buffer: colour as r | g << 8 | b << 16 | a << 24, each
// channel already reduced to what the pixel format keeps; depth in the low
// 24 bits.
struct GXFrame {
    std::vector<u32> efb;
    std::vector<u32> zbuf;
};

// The frame buffers with every queued primitive drawn: what anything
// reading or writing them outside the rasteriser uses.
GXFrame& gxFrame();
// The same with the queue left as it is: the rasteriser's own access.
GXFrame& gxFrameRaw();

// ---- Shared between the GX sources ----

// A vertex after transform and lighting: clip position, eye depth, the two
// colour channels as 0..255 floats and the texture coordinates (s, t, q).
struct GXVertexOut {
    f32 clip[4];
    f32 color[2][4];
    f32 tex[GX_MAX_TEXCOORD][3];
};

// Primitives held by the vertex front end (gx_front.h) to be drawn together
// with those after them; drawing them now, before any state changes.
extern bool gxFrontHeld;
void gxFrontRelease();
// Called whenever a setting the rasteriser caches changes.
void gxRasterDirty();
// Draws the primitives queued so far; needed before anything the queue
// refers to (decoded textures) goes away.
void gxRasterFlush();
// Draws the primitives queued so far and then runs rows(arg, y0, y1) over
// the frame buffer's rows, in bands [y0, y1) covering every row once: on
// several drawing threads each band as soon as it is drawn, with no wait
// for the other bands. rows may read and write the band's rows alone.
// Returns once all is done.
typedef void (*GXRowsFn)(void* arg, u32 y0, u32 y1);
void gxRasterFlushThen(GXRowsFn rows, void* arg);
// A texture map ready for sampling: texels decoded to r | g << 8 | b << 16 |
// a << 24, rows stride texels apart. Each row has a texel more on either
// side, as the wrap in s reads on past its ends: the last and the first
// texel for a repeat, the first and the last for a clamp or a mirror. So a
// bilinear footprint's two texels of a row sit side by side wherever it
// repeats or clamps.
struct GXSampler {
    const u32* texels = nullptr;
    u32 w = 0, h = 0, stride = 0;
    u32 wrapS = GX_CLAMP, wrapT = GX_CLAMP;
    bool linear = false;
};
// Resolves a texture map (decoding its texels on first use); false when none
// is loaded. The texels stay until the next gxTextureTrim, or until their
// source is flushed or freed.
bool gxTextureSampler(u32 map, GXSampler& out);
// Drops the least recently used decoded textures while the cache holds more
// than its limit; called before the samplers of a state are looked up, never
// between them, and at the start of a frame.
void gxTextureTrim();
// Drops decoded textures overlapping [addr, addr + n).
void gxTextureDataChanged(const void* addr, u64 n);
void gxTextureReset();
// Decodes a whole texture of the console's tiled layouts into rgba (w * h words).
void gxDecodeTexture(const u8* src, u32 w, u32 h, u32 fmt, const u16* tlut, u32 tlutFmt, u32* rgba);
// The same, rows pitch words apart.
void gxDecodeTexture(const u8* src, u32 w, u32 h, u32 fmt, const u16* tlut, u32 tlutFmt, u32* rgba, size_t pitch);
// The vertex stream: a primitive being written, its bytes, its drawing.
void gxVertexReset();
// Feeds raw vertex bytes written by a GXPosition... style call: n bytes, elements of unit bytes.
void gxVertexWrite(const void* bytes, u32 n, u32 unit);

// ---- Recorder ----
// Set by every state call: the rasteriser recompiles its pipeline before the next primitive.
extern bool gxDirty;
extern bool gxRecording;

// Argument formatting, out of line: ", " between arguments.
void gxFmtInt(std::string& s, long long v);
void gxFmtFloat(std::string& s, double v);
void gxFmtPtr(std::string& s, const void* p);
void gxFmtColor(std::string& s, GXColor c);
void gxRecordCall(const char* name, const std::string& args);

inline void gxFmtArg(std::string& s, GXColor c)
{
    gxFmtColor(s, c);
}

template <typename T>
inline void gxFmtArg(std::string& s, T v)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        gxFmtPtr(s, v);
    else if constexpr (std::is_floating_point_v<T>)
        gxFmtFloat(s, (double)v);
    else
        gxFmtInt(s, (long long)v);
}

// Logs a data or primitive call (does not touch the state).
template <typename... Args>
inline void gxRecordData(const char* name, Args... args)
{
    if (!gxRecording)
        return;
    std::string s;
    (gxFmtArg(s, args), ...);
    gxRecordCall(name, s);
}

// Logs a state call that sets only what the vertex transform reads as it
// decodes (matrices, projection, lighting): held primitives are drawn first,
// but the compiled drawing state, which reads none of it, stays. Most state
// calls of a frame are matrix loads.
template <typename... Args>
inline void gxRecordTransform(const char* name, Args... args)
{
    if (gxFrontHeld)
        gxFrontRelease();
    gxRecordData(name, args...);
}

// Logs a state call and marks the state changed (held primitives are drawn
// first, with the state they were sent with).
template <typename... Args>
inline void gxRecord(const char* name, Args... args)
{
    gxRecordTransform(name, args...);
    gxDirty = true;
}
