// The stand-in's demonstration: lists the disc, and draws a rotating lit cube
// over a background whose colour follows the A button. The game's video layer
// brings the console up and presents the frames.
#include <cmath>
#include <cstdio>

#include "dvd/dvd.h"
#include "gx/gx.h"
#include "host/host.h"
#include "os/os.h"
#include "pad/pad.h"

namespace {

// Corners of the cube (bit 0 x, bit 1 y, bit 2 z) and its faces, counter-clockwise from outside.
const u8 kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
const f32 kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const GXColor kFaceColors[6] = {{230, 80, 60, 255},  {60, 200, 90, 255},  {240, 220, 80, 255},
                                {70, 120, 230, 255}, {220, 110, 220, 255}, {90, 220, 220, 255}};

void setUpCube(const GXRenderModeObj& mode)
{
    Mtx44 proj;
    C_MTXPerspective(proj, 45.0f, (f32)mode.fbWidth / mode.efbHeight, 1.0f, 100.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCullMode(GX_CULL_FRONT);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // One white light up, left and behind the eye; a little ambient.
    GXLightObj light;
    GXInitLightColor(&light, {255, 255, 255, 255});
    GXInitLightPos(&light, -1e9f, 1e9f, 1e9f);
    GXInitLightAttnK(&light, 1, 0, 0);
    GXInitLightSpot(&light, 90, GX_SP_OFF);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, {50, 50, 60, 255});
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

void drawCube(u32 frame)
{
    f32 a = (f32)frame * 0.03f, b = (f32)frame * 0.021f;
    f32 ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // Rotation about y by a, then about x by b, five units in front of the eye.
    Mtx m = {{ca, 0, sa, 0}, {sb * sa, cb, -sb * ca, 0}, {-cb * sa, sb, cb * ca, -5.0f}};
    Mtx inv, nrm;
    GXLoadPosMtxImm(m, GX_PNMTX0);
    if (PSMTXInverse(m, inv)) {
        PSMTXTranspose(inv, nrm);
        GXLoadNrmMtxImm(nrm, GX_PNMTX0);
    }
    GXBegin(GX_QUADS, GX_VTXFMT0, 24);
    for (int f = 0; f < 6; ++f)
        for (u8 c : kFaces[f]) {
            GXPosition3f32(c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f);
            GXNormal3f32(kNormals[f][0], kNormals[f][1], kNormals[f][2]);
            const GXColor& k = kFaceColors[f];
            GXColor4u8(k.r, k.g, k.b, k.a);
        }
    GXEnd();
}

} // namespace

void hostDemoBegin(const GXRenderModeObj& mode)
{
    OSReport("pim2: the game's start-up is not built yet; showing the console stand-in's demonstration.\n");
    setUpCube(mode);
    OSReport("disc %s:\n", hostConfig().disc.c_str());
    for (const std::string& name : DVDHostListRoot())
        OSReport("  %s\n", name.c_str());
}

void hostDemoBackground(f32 rgb[3])
{
    PADStatus pads[PAD_MAX_CONTROLLERS];
    PADRead(pads);
    PADClampCircle(pads);
    bool a = false;
    int stickX = 0;
    for (const PADStatus& p : pads)
        if (p.err == PAD_ERR_NONE) {
            a |= (p.button & PAD_BUTTON_A) != 0;
            stickX += p.stickX;
        }
    // Blue at rest, orange while A is held; the main stick shifts the green.
    int shade = 128 + (stickX > 127 ? 127 : stickX < -128 ? -128 : stickX);
    const int bytes[3] = {a ? 240 : 20, a ? 140 : shade / 2, a ? 20 : 160};
    // Mid-byte values, so that scaling by 255 and truncating gives the byte back.
    for (int i = 0; i < 3; ++i)
        rgb[i] = ((f32)bytes[i] + 0.5f) / 255.0f;
}

void hostDemoDraw(u32 frame)
{
    drawCube(frame);
}
