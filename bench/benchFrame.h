// The frame the drawing benchmarks draw into: a w x h viewport, pixel
// coordinates, no culling, the vertex colour passed through.
#pragma once

#include "gx/gx.h"

// No culling, the vertex colour passed through.
inline void flatColourState()
{
    GXSetCullMode(GX_CULL_NONE);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

inline void setUpFrame(u32 w, u32 h)
{
    GXInit(nullptr, 0);
    GXSetViewport(0, 0, (f32)w, (f32)h, 0, 1);
    GXSetScissor(0, 0, w, h);
    Mtx44 proj;
    C_MTXOrtho(proj, 0, (f32)h, 0, (f32)w, 0, 1);
    GXSetProjection(proj, GX_ORTHOGRAPHIC);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    flatColourState();
}
