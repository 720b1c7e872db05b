// The graphics stand-in's benchmark scenes at 640 x 448, shared by the
// rasteriser benchmark and its comparison with another renderer: a textured,
// lit scene with a two-stage texture environment (texture x lit colour, then
// a konst tint added), depth test on; full-screen layers and a wavy terrain.
#pragma once

#include <cmath>
#include <vector>

#include "gx/gx.h"

namespace gxscene {

const u32 W = 640, H = 448;

// The light's colour and direction, the vertices' normal and colour, the tint.
const GXColor kLight = {255, 240, 220, 255};
const f32 kNormal[3] = {0.3f, 0.8f, 0.52f};
const GXColor kVertexColor = {200, 200, 200, 255};
const GXColor kTint = {20, 10, 30, 255};

struct Scene {
    std::vector<u8> texels;
    GXTexObj tex;
};

// A 64 x 64 RGBA8 texture (the tiled bytes need not form a picture), repeating.
inline void makeTexture(Scene& sc)
{
    sc.texels.resize(64 * 64 * 4);
    for (size_t i = 0; i < sc.texels.size(); ++i)
        sc.texels[i] = (u8)(i * 37 + (i >> 7));
    GXInitTexObj(&sc.tex, sc.texels.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
}

inline void setUp(Scene& sc)
{
    GXInit(nullptr, 0);
    GXSetViewport(0, 0, W, H, 0, 1);
    GXSetScissor(0, 0, W, H);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    Mtx44 proj;
    C_MTXPerspective(proj, 60.0f, (f32)W / H, 1.0f, 1000.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCullMode(GX_CULL_NONE);
    makeTexture(sc);
    GXLoadTexObj(&sc.tex, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadTexMtxImm(id, GX_TEXMTX0, GX_MTX2x4);
    GXLightObj l;
    GXInitLightColor(&l, kLight);
    GXInitLightPos(&l, 0, 1e9f, 1e9f);
    GXInitLightAttnK(&l, 1, 0, 0);
    GXInitLightSpot(&l, 90, GX_SP_OFF);
    GXLoadLightObjImm(&l, GX_LIGHT0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevKColor(GX_KCOLOR0, kTint);
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ONE, GX_CC_KONST, GX_CC_CPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

inline void clearFrame()
{
    GXSetCopyClear({60, 80, 110, 127}, 0x00ffffff);
    GXCopyDisp(nullptr, GX_TRUE);
}

inline void vertex(f32 x, f32 y, f32 z, f32 s, f32 t)
{
    GXPosition3f32(x, y, z);
    GXNormal3f32(kNormal[0], kNormal[1], kNormal[2]);
    GXColor4u8(kVertexColor.r, kVertexColor.g, kVertexColor.b, kVertexColor.a);
    GXTexCoord2f32(s, t);
}

// A vertex of the terrain of n x n cells: position and texture coordinate of
// column col, row row (+ k), as the wave stands at phase.
struct TerrainVertex {
    f32 x, y, z, s, t;
};

inline TerrainVertex terrainVertex(u32 n, u32 row, u32 col, u32 k, f32 phase)
{
    f32 step = 240.0f / n;
    f32 x = -120.0f + col * step, zz = -20.0f - (row + k) * step;
    f32 y = -30.0f + 4.0f * std::sin(x * 0.05f + phase) * std::cos(zz * 0.05f);
    return {x, y, zz, x * 0.05f, zz * 0.05f};
}

// A frame of the wavy terrain of strips: n x n cells (2 n^2 triangles) filling the view.
inline void drawTerrain(u32 n, f32 phase)
{
    Mtx m;
    PSMTXIdentity(m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXLoadNrmMtxImm(m, GX_PNMTX0);
    for (u32 row = 0; row < n; ++row) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, (u16)(2 * (n + 1)));
        for (u32 col = 0; col <= n; ++col)
            for (u32 k = 0; k < 2; ++k) {
                TerrainVertex v = terrainVertex(n, row, col, k, phase);
                vertex(v.x, v.y, v.z, v.s, v.t);
            }
        GXEnd();
    }
}

// Full-screen layers: variant 1, one pass-colour stage, no texture; 2, one
// textured stage; 3, the full two stages. Layer l lies at depth layerZ(l),
// far to near, so that every layer passes the depth test.
inline f32 layerZ(int l)
{
    return -0.9f + 0.1f * l;
}

// The layers' projection and stages (after setUp).
inline void setUpLayers(int variant)
{
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0, H, 0, W, 0, 1);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx m;
    PSMTXIdentity(m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXLoadNrmMtxImm(m, GX_PNMTX0);
    if (variant < 3)
        GXSetNumTevStages(1);
    if (variant == 1) {
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }
}

// A layer's corners: position x, y and texture coordinate s, t.
const f32 kLayerCorners[4][4] = {{0, 0, 0, 0}, {W, 0, 10, 0}, {W, H, 10, 7}, {0, H, 0, 7}};

inline void drawLayers(int layers)
{
    for (int l = 0; l < layers; ++l) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (const auto& c : kLayerCorners)
            vertex(c[0], c[1], layerZ(l), c[2], c[3]);
        GXEnd();
    }
}

} // namespace gxscene
