// The graphics processor's state, shared by the stand-in's GX sources.
#pragma once
#include <vector>
#include "gx/gx.h"

struct GXState {
    GXFifoObj fifo{};
    // Colour as r | g << 8 | b << 16 | a << 24; depth in the low 24 bits.
    std::vector<u32> efb;
    std::vector<u32> zbuf;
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
};

GXState& gxState();
