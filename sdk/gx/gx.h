// GX module of the console stand-in: the graphics processor. This part holds
// the embedded frame buffer, the copy to the display buffer and the render
// modes; drawing comes on top of the same state.
#pragma once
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
void GXInvalidateTexAll(void);

// ---- Host side ----
// Decodes a display buffer of width x height pixels into 8-bit RGB.
void GXHostDecodeXfb(const void* xfb, u32 width, u32 height, u8* rgb);
// Encodes one pair of RGB pixels into the display buffer's four bytes.
void GXHostEncodeXfbPair(const u8 rgb0[3], const u8 rgb1[3], u8 out[4]);
// Pixel of the embedded frame buffer as r, g, b, a.
GXColor GXHostPeekEfb(u32 x, u32 y);
u32 GXHostPeekEfbZ(u32 x, u32 y);
