// GX module of the console stand-in: the graphics processor. A state machine
// with the console's names and numbering, a software rasteriser that draws what
// that state says into the embedded frame buffer, the copy to the display
// buffer, display lists and a recorder for tests.
#pragma once
#include "gx/gx_enum.h"
#include "mtx/mtx.h"
#include "types.h"

typedef u8 GXBool;
#define GX_TRUE 1
#define GX_FALSE 0
#define GX_ENABLE 1
#define GX_DISABLE 0

struct GXColor {
    u8 r, g, b, a;
};

// Television modes: (format << 2) | scan mode.
enum VITVMode : u32 {
    VI_TVMODE_NTSC_INT = 0,
    VI_TVMODE_NTSC_DS = 1,
    VI_TVMODE_PAL_INT = 4,
    VI_TVMODE_PAL_DS = 5,
    VI_TVMODE_MPAL_INT = 8,
    VI_TVMODE_MPAL_DS = 9,
    VI_TVMODE_EURGB60_INT = 20,
    VI_TVMODE_EURGB60_DS = 21,
};

enum VIXFBMode : u32 { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };

struct GXRenderModeObj {
    VITVMode viTVmode;
    u16 fbWidth;      // width of the embedded and the display buffer
    u16 efbHeight;    // lines of the embedded frame buffer
    u16 xfbHeight;    // lines of the display buffer
    u16 viXOrigin;
    u16 viYOrigin;
    u16 viWidth;
    u16 viHeight;
    VIXFBMode xFBmode;
    u8 field_rendering;
    u8 aa;
    u8 sample_pattern[12][2];
    u8 vfilter[7];
};

extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXMpal480IntDf;
extern GXRenderModeObj GXEurgb60Hz480IntDf;

// Copies rmin into rmout with hor pixels cut at the left and right and ver lines at the top and bottom.
void GXAdjustForOverscan(const GXRenderModeObj* rmin, GXRenderModeObj* rmout, u16 hor, u16 ver);

struct GXFifoObj {
    void* base;
    u32 size;
};

GXFifoObj* GXInit(void* base, u32 size);

// The embedded frame buffer's size on the console.
#define GX_MAX_EFB_WIDTH 640
#define GX_MAX_EFB_HEIGHT 528

enum GXPixelFmt : u32 {
    GX_PF_RGB8_Z24 = 0,
    GX_PF_RGBA6_Z24 = 1,
    GX_PF_RGB565_Z16 = 2,
    GX_PF_Z24 = 3,
    GX_PF_Y8 = 4,
    GX_PF_U8 = 5,
    GX_PF_V8 = 6,
    GX_PF_YUV420 = 7,
};

enum GXZFmt16 : u32 { GX_ZC_LINEAR = 0, GX_ZC_NEAR = 1, GX_ZC_MID = 2, GX_ZC_FAR = 3 };

enum GXCompare : u32 {
    GX_NEVER = 0,
    GX_LESS = 1,
    GX_EQUAL = 2,
    GX_LEQUAL = 3,
    GX_GREATER = 4,
    GX_NEQUAL = 5,
    GX_GEQUAL = 6,
    GX_ALWAYS = 7,
};

enum GXGamma : u32 { GX_GM_1_0 = 0, GX_GM_1_7 = 1, GX_GM_2_2 = 2 };

void GXSetViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz);
void GXSetViewportJitter(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz, u32 field);
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht);
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable);
void GXSetColorUpdate(GXBool updateEnable);
void GXSetAlphaUpdate(GXBool updateEnable);

// Display copy: embedded frame buffer -> display buffer of 2 bytes a pixel
// (Y Cb Y Cr for each pair of pixels, in address order).
f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight);
u32 GXSetDispCopyYScale(f32 vscale);
void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht);
void GXSetDispCopyDst(u16 wd, u16 ht);
void GXSetCopyFilter(GXBool aa, const u8 sample_pattern[12][2], GXBool vf, const u8 vfilter[7]);
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetCopyClear(GXColor clearColor, u32 clearZ);
// Copies the source rectangle into dest; with clear set, then fills the
// embedded buffer with the copy-clear colour and depth.
void GXCopyDisp(void* dest, GXBool clear);
void GXDrawDone(void);
void GXInvalidateVtxCache(void);
// Texture data is re-read after DCFlushRange of its storage; this keeps nothing stale.
void GXInvalidateTexAll(void);

// ---- Vertices ----
void GXClearVtxDesc(void);
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxAttrFmt(GXVtxFmt vtxfmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac);
// Indexed attributes read element i at base + i * stride (stride in bytes).
void GXSetArray(GXAttr attr, const void* base, u8 stride);
// Starts a primitive of nverts vertices; the vertex data follows, each vertex's
// attributes in the order matrix indices, position, normal, colour 0, colour 1,
// texture coordinates 0 to 7. The primitive is drawn once its last vertex is in.
void GXBegin(GXPrimitive type, GXVtxFmt vtxfmt, u16 nverts);
void GXEnd(void);

void GXPosition3f32(f32 x, f32 y, f32 z);
void GXPosition2f32(f32 x, f32 y);
void GXPosition3s16(s16 x, s16 y, s16 z);
void GXPosition2s16(s16 x, s16 y);
void GXPosition1x8(u8 index);
void GXPosition1x16(u16 index);
void GXNormal3f32(f32 x, f32 y, f32 z);
void GXNormal3s16(s16 x, s16 y, s16 z);
void GXNormal1x8(u8 index);
void GXNormal1x16(u16 index);
void GXColor4u8(u8 r, u8 g, u8 b, u8 a);
void GXColor3u8(u8 r, u8 g, u8 b);
void GXColor1u32(u32 rgba);
void GXColor1x8(u8 index);
void GXColor1x16(u16 index);
void GXTexCoord2f32(f32 s, f32 t);
void GXTexCoord2s16(s16 s, s16 t);
void GXTexCoord1x8(u8 index);
void GXTexCoord1x16(u16 index);
void GXMatrixIndex1x8(u8 index);

// Display lists: between Begin and End the primitives go into list (size bytes,
// 32-byte aligned) instead of being drawn. End returns the bytes used, a multiple
// of 32, or 0 when the list did not fit (nothing is written past its end).
void GXBeginDisplayList(void* list, u32 size);
u32 GXEndDisplayList(void);
void GXCallDisplayList(const void* list, u32 nbytes);

// ---- Matrices and the viewing volume ----
void GXSetProjection(const Mtx44 mtx, GXProjectionType type);
void GXLoadPosMtxImm(const Mtx mtx, u32 id);
void GXLoadNrmMtxImm(const Mtx mtx, u32 id);
void GXLoadTexMtxImm(const Mtx mtx, u32 id, GXTexMtxType type);
void GXSetCurrentMtx(u32 id);

// ---- Lighting ----
struct GXLightObj {
    f32 pos[3];
    f32 dir[3];
    f32 a[3];   // angle attenuation a0 + a1 cos + a2 cos^2
    f32 k[3];   // distance attenuation k0 + k1 d + k2 d^2
    GXColor color;
};

void GXSetNumChans(u8 nChans);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc amb_src, GXColorSrc mat_src, u32 light_mask,
                   GXDiffuseFn diff_fn, GXAttnFn attn_fn);
void GXSetChanAmbColor(GXChannelID chan, GXColor amb_color);
void GXSetChanMatColor(GXChannelID chan, GXColor mat_color);
void GXInitLightColor(GXLightObj* lt_obj, GXColor color);
// Position in eye space.
void GXInitLightPos(GXLightObj* lt_obj, f32 x, f32 y, f32 z);
void GXInitLightDir(GXLightObj* lt_obj, f32 nx, f32 ny, f32 nz);
void GXInitLightAttnK(GXLightObj* lt_obj, f32 k0, f32 k1, f32 k2);
void GXInitLightAttnA(GXLightObj* lt_obj, f32 a0, f32 a1, f32 a2);
void GXInitLightSpot(GXLightObj* lt_obj, f32 cutoff, GXSpotFn spot_func);
void GXLoadLightObjImm(const GXLightObj* lt_obj, GXLightID light);

// ---- Texture coordinates ----
void GXSetNumTexGens(u8 nTexGens);
void GXSetTexCoordGen2(GXTexCoordID dst_coord, GXTexGenType func, GXTexGenSrc src_param, u32 mtx,
                       GXBool normalize, u32 postmtx);
void GXSetTexCoordGen(GXTexCoordID dst_coord, GXTexGenType func, GXTexGenSrc src_param, u32 mtx);

// ---- Textures and palettes ----
struct GXTexObj {
    const void* image;
    u16 width, height;
    u32 format;
    u32 wrapS, wrapT;
    u32 minFilt, magFilt;
    u32 tlut;
    GXBool mipmap;
    GXBool ci;
};

struct GXTlutObj {
    const void* table;
    u32 format;
    u16 entries;
};

// Texel data is in the console's tiled layouts; 16-bit texels and palette
// entries are native u16 values (IA8: alpha in the high byte, intensity in the
// low byte); CMPR blocks hold their two colours big-endian.
void GXInitTexObj(GXTexObj* obj, const void* image_ptr, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrap_s,
                  GXTexWrapMode wrap_t, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* obj, const void* image_ptr, u16 width, u16 height, GXCITexFmt format,
                    GXTexWrapMode wrap_s, GXTexWrapMode wrap_t, GXBool mipmap, u32 tlut_name);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode s, GXTexWrapMode t);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter min_filt, GXTexFilter mag_filt, f32 min_lod, f32 max_lod,
                     f32 lod_bias, GXBool bias_clamp, GXBool do_edge_lod, GXAnisotropy max_aniso);
void GXInitTexObjTlut(GXTexObj* obj, u32 tlut_name);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id);
void GXInitTlutObj(GXTlutObj* tlut_obj, const void* lut, GXTlutFmt fmt, u16 n_entries);
// Copies the table into palette memory, as the console does.
void GXLoadTlut(const GXTlutObj* tlut_obj, u32 tlut_name);
// Bytes a texture of that size and format takes (whole tiles).
u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 max_lod);

// ---- Texture environment ----
void GXSetNumTevStages(u8 nStages);
void GXSetTevOp(GXTevStageID id, GXTevMode mode);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out_reg);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out_reg);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXChannelID color);
void GXSetTevColor(GXTevRegID id, GXColor color);

struct GXColorS10 {
    s16 r, g, b, a;
};

void GXSetTevColorS10(GXTevRegID id, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID id, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel ras_sel, GXTevSwapSel tex_sel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);

// ---- Pixel stage ----
void GXSetCullMode(GXCullMode mode);
void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1);
// True: depth is compared before texturing (a pixel the alpha test drops still writes depth).
void GXSetZCompLoc(GXBool before_tex);
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src_factor, GXBlendFactor dst_factor, GXLogicOp op);
// Fog by eye depth between startz and endz; nearz and farz are the projection's planes.
void GXSetFog(GXFogType type, f32 startz, f32 endz, f32 nearz, f32 farz, GXColor color);
void GXSetDither(GXBool dither);
// Widths and sizes in sixths of a pixel.
void GXSetLineWidth(u8 width, u32 texOffsets);
void GXSetPointSize(u8 pointSize, u32 texOffsets);

// ---- Host side ----
// Decodes a display buffer of width x height pixels into 8-bit RGB.
void GXHostDecodeXfb(const void* xfb, u32 width, u32 height, u8* rgb);
// Encodes one pair of RGB pixels into the display buffer's four bytes.
void GXHostEncodeXfbPair(const u8 rgb0[3], const u8 rgb1[3], u8 out[4]);
// Pixel of the embedded frame buffer as r, g, b, a.
GXColor GXHostPeekEfb(u32 x, u32 y);
u32 GXHostPeekEfbZ(u32 x, u32 y);
// Writes a rectangle of the embedded frame buffer (colour only) as 8-bit RGB.
void GXHostReadEfb(u32 left, u32 top, u32 width, u32 height, u8* rgb);
// Decodes a texture object's texels as the sampler sees them, into width x
// height words of r | g << 8 | b << 16 | a << 24; colour-index textures look
// their entries up in tlut. False when the object holds no known format.
bool GXHostDecodeTexObj(const GXTexObj* obj, const GXTlutObj* tlut, u32* rgba);
// Threads drawing each primitive's screen tiles (0: one per core of the
// machine); the frames drawn are the same whatever the number.
void GXHostSetThreads(u32 n);
