// Small scenes drawn with raw GX calls, compared with reviewed golden images
// (tests/data/gx; PIM2_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gx_util.h"

namespace {

// A w x h RGBA test image: colour gradients, a diagonal band and an alpha ramp.
std::vector<u8> testImage(u32 w, u32 h)
{
    // The size_t cast comes first so the byte count is computed in that width, not in 32 bits.
    std::vector<u8> img((size_t)w * h * 4);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            u8* p = &img[((size_t)y * w + x) * 4];
            // Bands are four texels wide along the diagonal: x + y of 0 to 3 is bright blue, 4 to
            // 7 dim, 8 to 11 bright again.
            bool band = ((x + y) / 4) % 2 == 0;
            // The divisors mean w and h must be at least 2. At 16 wide the red steps by 17, from 0
            // at x = 0 to 255 at x = 15.
            p[0] = (u8)(255 * x / (w - 1));
            p[1] = (u8)(255 * y / (h - 1));
            p[2] = band ? 255 : 40;
            // The left half is opaque; the right half fades from 255 in the top row to 0 in the
            // bottom one, so a format's alpha shows apart from its colour.
            p[3] = (u8)(x < w / 2 ? 255 : 255 * (h - 1 - y) / (h - 1));
        }
    return img;
}

// Sends position, colour and texture coordinate per corner, so the vertex descriptor must list
// just these as direct data, in this order. The coordinates run from (0, 0) at (x0, y0) to (s1,
// t1) at (x1, y1); an s1 or t1 below 1 shows only part of the texture.
void quadTex(f32 x0, f32 y0, f32 x1, f32 y1, GXColor c, f32 z = -0.5f, f32 s1 = 1.0f, f32 t1 = 1.0f)
{
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y0, z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(0, 0);
    GXPosition3f32(x1, y0, z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(s1, 0);
    GXPosition3f32(x1, y1, z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(s1, t1);
    GXPosition3f32(x0, y1, z);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXTexCoord2f32(0, t1);
    GXEnd();
}

// The "top" colour goes to the y0 edge and "bottom" to y1, whichever is higher on screen. Under a
// projection with y up, the caller passes the larger y first to keep the top colour on top.
void quad(f32 x0, f32 y0, f32 x1, f32 y1, GXColor top, GXColor bottom, f32 z = -0.5f)
{
    const f32 pos[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    const GXColor col[4] = {top, top, bottom, bottom};
    gxt::quad4(pos, col);
}

// A floor at height y from depth z0 to z1, lighter near.
void ground(f32 halfWidth, f32 y, f32 z0, f32 z1, GXColor nearColor, GXColor farColor)
{
    // With z0 nearer the viewer than z1, the corners run counter-clockwise seen from above, the
    // winding that GX_CULL_FRONT keeps. Swapping z0 and z1 would make the floor vanish under that
    // mode.
    const f32 pos[4][3] = {{-halfWidth, y, z0}, {halfWidth, y, z0}, {halfWidth, y, z1}, {-halfWidth, y, z1}};
    const GXColor col[4] = {nearColor, nearColor, farColor, farColor};
    gxt::quad4(pos, col);
}

// One stage: texture x rasterised colour.
void modulateStage()
{
    // The texture coordinate passes through the identity matrix unchanged. GX_MODULATE multiplies
    // alpha as well as colour, so a texture's alpha reaches the blender scaled by the vertex
    // alpha.
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
}

// One face as an outward normal and four corner indices. The lit cube sends the indices straight
// to the vertex stream; the shadow volumes use them to look up box corners, in reverse order.
struct CubeFace {
    f32 n[3];
    u8 corners[4];
};

// Corners of a unit cube, index bit 0 = x, bit 1 = y, bit 2 = z; faces wound
// counter-clockwise seen from outside.
const CubeFace kFaces[6] = {
    {{1, 0, 0}, {1, 3, 7, 5}},  {{-1, 0, 0}, {0, 4, 6, 2}}, {{0, 1, 0}, {2, 6, 7, 3}},
    {{0, -1, 0}, {0, 1, 5, 4}}, {{0, 0, 1}, {4, 5, 7, 6}},  {{0, 0, -1}, {0, 2, 3, 1}},
};

// Only the z translation is set here; x and y stay 0, and a caller that wants them writes m[0][3]
// and m[1][3] afterwards.
void rotation(Mtx m, f32 ax, f32 ay, f32 tz)
{
    f32 cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    // Ry then Rx: m = Rx * Ry, then moved by tz.
    Mtx r = {{cy, 0, sy, 0}, {sx * sy, cx, -sx * cy, 0}, {-cx * sy, sx, cx * cy, tz}};
    // Mtx is an array type, so the result can't be assigned to the parameter and is copied into
    // the caller's matrix.
    PSMTXCopy(r, m);
}

} // namespace

// Covers transform, lighting, texturing, fog and indexed vertices in one picture. Both cubes share
// all state but their matrices, so differences between them come from position, rotation and
// distance.
TEST(GXScene, LitTexturedFoggedCube)
{
    const u32 W = 128, H = 96;
    gxt::drawOnThreads(W, H, [&] {
        const GXColor fog = {70, 90, 130, 255};
        // The background is cleared to the fog colour, so geometry fades into it with distance
        // instead of standing out as a silhouette.
        gxt::init(W, H, fog);
        Mtx44 proj;
        C_MTXPerspective(proj, 60.0f, (f32)W / H, 1.0f, 100.0f);
        GXSetProjection(proj, GX_PERSPECTIVE);
        // The cube's faces are counter-clockwise from outside, which GX takes as back faces;
        // culling the front ones therefore leaves the outside visible.
        GXSetCullMode(GX_CULL_FRONT);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);

        // A checker texture, 8 x 8 RGBA8, repeated twice across each face.
        std::vector<u8> img(8 * 8 * 4);
        for (u32 i = 0; i < 64; ++i) {
            // Cells are 2 x 2 texels: i = 2 gives 1 + 0, on; i = 18 (x 2, y 2) gives 1 + 1, off.
            bool on = ((i % 8) / 2 + (i / 8) / 2) % 2;
            u8* p = &img[i * 4];
            p[0] = on ? 250 : 180;
            p[1] = on ? 220 : 60;
            p[2] = on ? 120 : 40;
            p[3] = 255;
        }
        std::vector<u8> tex = gxt::encode(img, 8, 8, GX_TF_RGBA8);
        GXTexObj to;
        GXInitTexObj(&to, tex.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
        GXInitTexObjLOD(&to, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&to, GX_TEXMAP0);
        modulateStage();

        // Lighting: a white light far up and to the left, a red omni light at the lower right.
        GXLightObj sun, lamp;
        GXInitLightColor(&sun, {255, 255, 255, 255});
        // At this distance the direction to the light is practically the same from every vertex,
        // and with the constant attenuation below it acts as a directional light.
        GXInitLightPos(&sun, -1e9f, 1e9f, 0.5e9f);
        GXInitLightAttnK(&sun, 1, 0, 0);
        GXInitLightSpot(&sun, 90, GX_SP_OFF);
        GXLoadLightObjImm(&sun, GX_LIGHT0);
        GXInitLightColor(&lamp, {255, 40, 40, 255});
        GXInitLightPos(&lamp, 2.5f, -1.5f, -3.0f);
        // Brightness falls as 1 / (0.2 + 0.3 d²): a factor of 2 at distance 1, about 0.71 at
        // distance 2. The position is in view space, so the lamp doesn't move with either cube's
        // matrix.
        GXInitLightAttnK(&lamp, 0.2f, 0.0f, 0.3f);
        GXInitLightSpot(&lamp, 90, GX_SP_OFF);
        GXLoadLightObjImm(&lamp, GX_LIGHT1);
        GXSetNumChans(1);
        // Ambient comes from the register set below and the material from the vertex colour.
        // GX_AF_SPOT is needed even with the spot shape off, since the distance attenuation of the
        // lamp is applied only when attenuation is enabled.
        GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT);
        GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetChanAmbColor(GX_COLOR0A0, {40, 40, 50, 255});
        // Fog starts at depth 4 and is full at 12, so the near cube's centre at 4.2 gets about
        // 2.5% and the far one's at 8.5 about 56%. The last two depths must match the projection's
        // near and far planes.
        GXSetFog(GX_FOG_PERSP_LIN, 4.0f, 12.0f, 1.0f, 100.0f, fog);

        // Positions indexed (8-bit) from an array; the rest sent directly.
        static f32 corners[8][3];
        // The bits of i pick the signs, matching the numbering in kFaces: corner 5 (binary 101) is
        // (1, -1, 1).
        for (int i = 0; i < 8; ++i) {
            corners[i][0] = (i & 1) ? 1.0f : -1.0f;
            corners[i][1] = (i & 2) ? 1.0f : -1.0f;
            corners[i][2] = (i & 4) ? 1.0f : -1.0f;
        }
        GXClearVtxDesc();
        // The order of attributes here is the order in which each vertex must be sent below:
        // position index, normal, colour, texture coordinate.
        GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetArray(GX_VA_POS, corners, sizeof corners[0]);

        // Two cubes: one near, one far into the fog.
        const f32 place[2][3] = {{0.6f, 0.55f, -4.2f}, {-0.3f, 0.3f, -8.5f}};
        for (const auto& pl : place) {
            Mtx m, inv, nrm;
            rotation(m, pl[0], pl[1], pl[2]);
            // The address comparison works because the loop variable is a reference into place.
            // The far cube is shifted left and up so that the near one doesn't cover it.
            if (&pl == &place[1])
                m[0][3] = -3.4f, m[1][3] = 1.2f;
            GXLoadPosMtxImm(m, GX_PNMTX0);
            // Normals take the inverse transpose of the position matrix. For a pure rotation that
            // is the rotation itself, but this form also stays right if a scale is added to m.
            PSMTXInverse(m, inv);
            PSMTXTranspose(inv, nrm);
            GXLoadNrmMtxImm(nrm, GX_PNMTX0);
            // Six faces of four corners: the count must equal the vertices sent before GXEnd.
            GXBegin(GX_QUADS, GX_VTXFMT0, 24);
            const f32 st[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
            for (const CubeFace& f : kFaces)
                for (int k = 0; k < 4; ++k) {
                    GXPosition1x8(f.corners[k]);
                    GXNormal3f32(f.n[0], f.n[1], f.n[2]);
                    GXColor4u8(255, 255, 255, 255);
                    GXTexCoord2f32(st[k][0], st[k][1]);
                }
            GXEnd();
        }
    });
    gxt::expectGolden("lit_cube", gxt::readEfb(W, H), W, H);
}

// Draws one 32 x 32 tile per format, four to a row. The direct formats encode the same RGBA image
// and the indexed ones share one index image, so tiles can be compared with each other.
TEST(GXScene, EveryTextureFormat)
{
    const u32 W = 128, H = 96;
    gxt::drawOnThreads(W, H, [&] {
        gxt::init(W, H, {128, 128, 128, 255});
        gxt::describePosColorTex();
        modulateStage();
        // Blending over mid grey makes the decoded alpha visible in the image.
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);

        // 16 is a multiple of every format's tile size, so no texture needs padding. Each texel
        // covers 2 x 2 pixels of its tile.
        const u32 TW = 16, TH = 16;
        std::vector<u8> img = testImage(TW, TH);
        // Index image and palettes for the colour-index formats.
        std::vector<u8> idx(TW * TH);
        // The mask keeps indices within 4 bits, so the same image serves C4 and C8: x = 15, y = 2
        // gives 17 & 15 = 1.
        for (u32 i = 0; i < TW * TH; ++i)
            idx[i] = (u8)(((i % TW) + (i / TW)) & 15);
        static u16 palIA8[256], pal565[256], pal5A3[256];
        // Only the first 16 entries are filled, as no index goes higher; the others stay zero
        // because the arrays are static.
        for (u32 i = 0; i < 16; ++i) {
            palIA8[i] = (u16)((255 - i * 12) << 8 | (i * 17));                          // alpha high, intensity low
            pal565[i] = (u16)((i * 2) << 11 | (63 - i * 4) << 5 | (i & 1 ? 31 : 8));   // r5 g6 b5
            // The top bit selects the layout. Clear, it leaves 3 bits of alpha and 4 per colour,
            // so i must stay below 8: i = 3 gives 0x3F64. Set, it gives 5 bits per colour and no
            // alpha: i = 8 gives 0xDE1F.
            pal5A3[i] = (u16)(i < 8 ? (i << 12 | 0xf << 8 | (i * 2) << 4 | 0x4)       // translucent
                                    : 0x8000 | (31 - i) << 10 | (i * 2) << 5 | 31);    // opaque
        }
        // A non-null pal marks a colour-index format; palFmt is read only then.
        struct Entry {
            u32 fmt;
            const u16* pal;
            u32 palFmt;
        } entries[] = {
            {GX_TF_I4, nullptr, 0},          {GX_TF_I8, nullptr, 0},          {GX_TF_IA4, nullptr, 0},
            {GX_TF_IA8, nullptr, 0},         {GX_TF_RGB565, nullptr, 0},      {GX_TF_RGB5A3, nullptr, 0},
            {GX_TF_RGBA8, nullptr, 0},       {GX_TF_CMPR, nullptr, 0},        {GX_TF_C4, palIA8, GX_TL_IA8},
            {GX_TF_C8, pal565, GX_TL_RGB565}, {GX_TF_C8, pal5A3, GX_TL_RGB5A3}, {GX_TF_C4, pal5A3, GX_TL_RGB5A3},
        };
        // Texture objects hold pointers to the texel data, so each encoded image is kept until the
        // drawing ends. Growing the outer vector moves the inner ones without moving their texels.
        std::vector<std::vector<u8>> keep;
        // The bound must follow the number of entries, and the 4 x 3 grid of tiles exactly fills
        // the 128 x 96 image.
        for (u32 i = 0; i < 12; ++i) {
            const Entry& e = entries[i];
            bool ci = e.pal != nullptr;
            keep.push_back(ci ? gxt::encodeIndices(idx, TW, TH, e.fmt) : gxt::encode(img, TW, TH, e.fmt));
            GXTexObj to;
            if (ci) {
                GXTlutObj tl;
                GXInitTlutObj(&tl, e.pal, (GXTlutFmt)e.palFmt, 256);
                // Each indexed entry loads its palette into the same slot, overwriting the last
                // one, so the load must come before that entry's quad. The texture object below
                // names this slot.
                GXLoadTlut(&tl, GX_TLUT1);
                GXInitTexObjCI(&to, keep.back().data(), TW, TH, (GXCITexFmt)e.fmt, GX_CLAMP, GX_CLAMP, GX_FALSE,
                               GX_TLUT1);
            } else {
                GXInitTexObj(&to, keep.back().data(), TW, TH, (GXTexFmt)e.fmt, GX_CLAMP, GX_CLAMP, GX_FALSE);
            }
            GXInitTexObjLOD(&to, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&to, GX_TEXMAP0);
            f32 x = (f32)(i % 4) * 32, y = (f32)(i / 4) * 32;
            quadTex(x, y, x + 32, y + 32, {255, 255, 255, 255});
        }
    });
    gxt::expectGolden("texture_formats", gxt::readEfb(W, H), W, H);
}

// Each mode draws the same source into its own 16 x 32 cell, so every result is blended with the
// untouched background and not with another mode's output.
TEST(GXScene, BlendModes)
{
    const u32 W = 128, H = 64;
    gxt::drawOnThreads(W, H, [&] {
        gxt::init(W, H);
        gxt::describePosColor();
        // The frame buffer needs a format with alpha, or the destination-alpha factors would have
        // nothing to read.
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        // Background: colour across, destination alpha down.
        const f32 bgPos[4][3] = {{0, 0, -0.5f}, {W, 0, -0.5f}, {W, H, -0.5f}, {0, H, -0.5f}};
        // Colours run orange to blue from left to right, alpha 255 to 0 from top to bottom, so the
        // cells differ in destination colour by column and in destination alpha by height.
        const GXColor bgCol[4] = {{255, 40, 0, 255}, {0, 120, 255, 255}, {0, 120, 255, 0}, {255, 40, 0, 0}};
        gxt::quad4(bgPos, bgCol);
        struct Mode {
            GXBlendMode type;
            GXBlendFactor src, dst;
            GXLogicOp op;
        } modes[] = {
            {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCCLR, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_INVDSTCLR, GX_BL_ZERO, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVDSTALPHA, GX_LO_COPY},
            {GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVSRCCLR, GX_LO_COPY},
            {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY},
            {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_AND},
            {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_OR},
            {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR},
            {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INVCOPY},
            {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INV},
            {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP},
        };
        GXSetAlphaUpdate(GX_FALSE); // keep the background's alpha for the destination-alpha modes
        for (u32 i = 0; i < 16; ++i) {
            const Mode& m = modes[i];
            // The type decides which other arguments count: the factors matter only to GX_BM_BLEND
            // and the logic operation only to GX_BM_LOGIC.
            GXSetBlendMode(m.type, m.src, m.dst, m.op);
            // Mode 9 lands at x = 16, y = 32. The two-pixel margin left around each quad shows the
            // plain background for comparison.
            f32 x = (f32)(i % 8) * 16, y = (f32)(i / 8) * 32;
            // The source: green-violet, alpha falling from 255 to 0 downwards.
            quad(x + 2, y + 2, x + 14, y + 30, {90, 200, 160, 255}, {160, 60, 220, 0});
        }
    });
    gxt::expectGolden("blend_modes", gxt::readEfb(W, H), W, H);
}

// Each panel's alpha falls from 255 to 0 downwards, so a test shows as horizontal bands. The
// second panel keeps the two ends (below 64 or above 192), the third the middle (64 to 191), where
// just one of its two comparisons holds.
TEST(GXScene, AlphaCompare)
{
    const u32 W = 96, H = 32;
    gxt::drawOnThreads(W, H, [&] {
        gxt::init(W, H, {30, 30, 30, 255});
        gxt::describePosColor();
        struct Test {
            GXCompare c0;
            u8 r0;
            GXAlphaOp op;
            GXCompare c1;
            u8 r1;
        } tests[] = {
            {GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0},
            {GX_LESS, 64, GX_AOP_OR, GX_GREATER, 192},
            {GX_GEQUAL, 64, GX_AOP_XOR, GX_GEQUAL, 192},
        };
        for (u32 i = 0; i < 3; ++i) {
            const Test& t = tests[i];
            GXSetAlphaCompare(t.c0, t.r0, t.op, t.c1, t.r1);
            f32 x = (f32)i * 32;
            quad(x + 2, 1, x + 30, 31, {255, 220, 60, 255}, {60, 220, 255, 0});
        }
    });
    std::vector<u8> rgb = gxt::readEfb(W, H);
    gxt::expectGolden("alpha_compare", rgb, W, H);
    // The first panel keeps only the upper half (alpha above 128).
    EXPECT_NE(GXHostPeekEfb(16, 4).r, 30);
    // At row 28 the alpha is about 255 x (1 - 27.5 / 30) = 21, so the pixel is rejected and the
    // background's 30 remains; at row 4 it is about 225 and passes.
    EXPECT_EQ(GXHostPeekEfb(16, 28).r, 30);
}

TEST(GXScene, TwoStageEnvironmentWithKonstAndSwaps)
{
    const u32 W = 64, H = 64;
    std::vector<u8> img = testImage(16, 16);
    // Encoded outside the lambda because the quad drawn after the golden comparison still samples
    // this texture.
    std::vector<u8> tex = gxt::encode(img, 16, 16, GX_TF_RGBA8);
    gxt::drawOnThreads(W, H, [&] {
        gxt::init(W, H);
        gxt::describePosColorTex();
        GXTexObj to;
        GXInitTexObj(&to, tex.data(), 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
        GXLoadTexObj(&to, GX_TEXMAP0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        GXSetTevKColor(GX_KCOLOR1, {0, 0, 255, 255});
        GXSetTevKColor(GX_KCOLOR2, {255, 255, 0, 0});
        // Each argument names the source channel for red, green, blue and alpha in turn: under
        // SWAP1 red reads the texture's blue, green its red and blue its green.
        GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA);
        GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
        GXSetNumTevStages(2);
        // Stage 0: swapped texture times konst 2 (red and green only), unclamped, into the previous register.
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        // The first selector applies to the rasterised colour, the second to the texture, so only
        // the texture is swapped here.
        GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);
        // A stage computes d + (1 - c) x a + c x b; with a and d zero this leaves texture x konst.
        // Konst 2 has no blue, so the result is (texture blue, texture red, 0).
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
        GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K2);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        // Stage 1: rasterised colour (swapped to its green) times konst 1 (blue) plus the previous result.
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP2, GX_TEV_SWAP0);
        // The quad's green of 128 is spread to all three channels by SWAP2, and konst 1 passes
        // only blue, so this adds (0, 0, 128) to stage 0's result.
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_CPREV);
        GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K1);
        GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        quadTex(0, 0, 64, 32, {255, 128, 0, 255}, -0.5f, 1, 0.5f);
        // Lower half: a comparison stage: where texture red > texture alpha, konst 1 is added to the previous colour.
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_TEXC, GX_CC_TEXA, GX_CC_KONST, GX_CC_CPREV);
        // The stage had no texture in the upper half; the comparison reads one, so the map and
        // coordinate must be bound now. With both swaps back to SWAP0, it compares the texture's
        // own red and alpha: at texel (12, 8) 204 > 119 adds the blue, at (12, 1) 204 < 238
        // doesn't.
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_COMP_R8_GT, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        quadTex(0, 32, 64, 64, {255, 128, 0, 255}, -0.5f, 1, 1);
    });
    gxt::expectGolden("tev_konst_swap", gxt::readEfb(W, H), W, H);
    // The konst alpha selection defaults to 1: stage 0's alpha is 255 whatever konst 2's alpha (0) is.
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    // Uses the environment left by the scene, whose last stage passes stage 0's alpha through. It
    // comes after the golden comparison because it overwrites the image's top-left corner.
    quadTex(0, 0, 8, 8, {255, 255, 255, 255});
    EXPECT_EQ(GXHostPeekEfb(2, 2).a, 255);
}

// A recorded list holds indices, not vertex data. The same bytes must therefore draw two
// differently placed and coloured stars when the matrix and arrays change between calls.
TEST(GXScene, DisplayListReplayedTwice)
{
    const u32 W = 96, H = 64;
    gxt::drawOnThreads(W, H, [&] {
        gxt::init(W, H, {20, 20, 40, 255});
        // A star of 16-bit indexed positions and 8-bit indexed colours, compiled once.
        static f32 pos[9][3];
        static u8 colA[9][4], colB[9][4];
        pos[0][0] = pos[0][1] = 0;
        for (int i = 0; i < 8; ++i) {
            // Even points lie at radius 24 and odd ones at 10, giving a star with four tips; entry
            // 0 is its centre.
            f32 a = (f32)i * 3.14159265f / 4.0f, r = i & 1 ? 10.0f : 24.0f;
            pos[i + 1][0] = r * std::cos(a);
            pos[i + 1][1] = r * std::sin(a);
        }
        for (int i = 0; i < 9; ++i) {
            pos[i][2] = -0.5f;
            // The largest product is 8 x 28 = 224, so both ramps fit a byte without wrapping.
            u8 a[4] = {(u8)(i * 28), 200, (u8)(255 - i * 28), 255}, b[4] = {255, (u8)(i * 28), 40, 255};
            std::memcpy(colA[i], a, 4);
            std::memcpy(colB[i], b, 4);
        }
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        // Display lists must start on a 32-byte boundary and have a buffer size that is a multiple
        // of 32.
        alignas(32) static u8 list[256];
        GXBeginDisplayList(list, sizeof list);
        GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 10);
        for (int i = 0; i < 10; ++i) {
            // The fan is the centre, eight rim points, then rim point 1 again to close the last
            // gap, hence ten vertices from nine entries.
            GXPosition1x16((u16)(i == 9 ? 1 : i));
            GXColor1x8((u8)(i == 9 ? 1 : i));
        }
        GXEnd();
        u32 size = GXEndDisplayList();
        // The list is padded to whole 32-byte blocks. A size of 0 is how GXEndDisplayList reports
        // that the buffer overflowed, so it is checked before replaying.
        ASSERT_EQ(size % 32, 0u);
        ASSERT_GT(size, 0u);
        EXPECT_EQ(GXHostPeekEfb(48, 32).r, 20) << "recording draws nothing";
        // Replayed twice with other matrices, and arrays bound anew at each replay.
        Mtx m;
        PSMTXTrans(m, 26, 32, 0);
        GXLoadPosMtxImm(m, GX_PNMTX0);
        GXSetArray(GX_VA_POS, pos, sizeof pos[0]);
        GXSetArray(GX_VA_CLR0, colA, 4);
        GXCallDisplayList(list, size);
        PSMTXTrans(m, 70, 32, 0);
        GXLoadPosMtxImm(m, GX_PNMTX0);
        // Only the colour array changes; the position array bound for the first replay stays in
        // force.
        GXSetArray(GX_VA_CLR0, colB, 4);
        GXCallDisplayList(list, size);
    });
    gxt::expectGolden("display_list", gxt::readEfb(W, H), W, H);
}

// Switches projection in mid-frame, from a depth-tested 3D scene to a flat overlay that must cover
// it whatever depth the ground left behind.
TEST(GXScene, OrthographicOverlayOverPerspective)
{
    const u32 W = 128, H = 96;
    gxt::drawOnThreads(W, H, [&] {
        gxt::init(W, H, {100, 150, 200, 255});
        gxt::describePosColor();
        Mtx44 proj;
        C_MTXPerspective(proj, 60.0f, (f32)W / H, 1.0f, 200.0f);
        GXSetProjection(proj, GX_PERSPECTIVE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        // A ground plane running into the distance.
        ground(20, -2, -2, -100, {60, 160, 60, 255}, {20, 60, 20, 255});
        // The overlay: unit square with y up, as the 2D mode sets it, no depth test, blended.
        Mtx44 ortho;
        // The arguments are top, bottom, left, right, near and far, so y runs from 0 at the bottom
        // to 1 at the top, and the overlay's z of 0.5 lies within the depth range.
        C_MTXOrtho(ortho, 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
        quad(0.05f, 0.95f, 0.6f, 0.75f, {0, 0, 0, 200}, {0, 0, 0, 60}, 0.5f);
        // A bar, lines and points.
        quad(0.1f, 0.2f, 0.9f, 0.1f, {255, 220, 0, 255}, {255, 120, 0, 255}, 0.5f);
        // Widths and point sizes are in sixths of a pixel: 12 is a 2-pixel line, and the 24 below
        // a 4-pixel point.
        GXSetLineWidth(12, 0);
        GXBegin(GX_LINESTRIP, GX_VTXFMT0, 4);
        const f32 pts[4][2] = {{0.1f, 0.3f}, {0.35f, 0.6f}, {0.6f, 0.35f}, {0.9f, 0.65f}};
        for (const auto& p : pts)
            gxt::vtx(p[0], p[1], 0.5f, {255, 255, 255, 255});
        GXEnd();
        GXSetPointSize(24, 0);
        GXBegin(GX_POINTS, GX_VTXFMT0, 4);
        for (const auto& p : pts)
            gxt::vtx(p[0], p[1], 0.5f, {255, 0, 80, 255});
        GXEnd();
    });
    gxt::expectGolden("ortho_overlay", gxt::readEfb(W, H), W, H);
}

// Shadow volumes counted in the frame buffer's 6-bit alpha: +4 for the faces
// kept by back-face culling, -4 for those kept by front-face culling, then the
// top bit darkens.
TEST(GXScene, ShadowVolumeAlphaCount)
{
    const u32 W = 96, H = 64;
    gxt::drawOnThreads(W, H, [&] {
        gxt::init(W, H);
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        // Six bits hold 127 as 31, which reads back as 31 x 4 + 1 = 125. That is one step below
        // 32, so a single +4 sets the top bit.
        gxt::clear({150, 170, 190, 127});
        EXPECT_EQ(GXHostPeekEfb(0, 0).a, 125) << "127 kept in six bits";
        gxt::describePosColor();
        Mtx44 proj;
        C_MTXPerspective(proj, 60.0f, (f32)W / H, 1.0f, 100.0f);
        GXSetProjection(proj, GX_PERSPECTIVE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetCullMode(GX_CULL_FRONT);
        // The floor must not write alpha, or its 255 would replace the starting count.
        GXSetAlphaUpdate(GX_FALSE);
        // The floor, seen from above at an angle.
        ground(6, -2, -3, -14, {220, 200, 160, 255}, {160, 180, 120, 255});
        // The pass: alpha only, additive, no depth writes.
        GXSetColorUpdate(GX_FALSE);
        GXSetAlphaUpdate(GX_TRUE);
        // Faces are tested against the floor's depth but leave it unchanged, so one volume can't
        // hide another's faces from the count.
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
        auto volume = [](f32 cx, f32 cz, f32 r) {
            // A box from y = -3 (below the floor) to y = 1, faces wound outwards.
            f32 x0 = cx - r, x1 = cx + r, z0 = cz - r, z1 = cz + r, y0 = -3, y1 = 1;
            f32 c[8][3];
            for (int i = 0; i < 8; ++i) {
                c[i][0] = i & 1 ? x1 : x0;
                c[i][1] = i & 2 ? y1 : y0;
                c[i][2] = i & 4 ? z1 : z0;
            }
            for (int pass = 0; pass < 2; ++pass) {
                // Where the floor lies inside a box, the near face passes the depth test and the
                // far one is hidden below the floor, so the count ends at 32. Where both faces are
                // in front of the floor, +4 and -4 cancel and it returns to 31.
                GXSetCullMode(pass ? GX_CULL_FRONT : GX_CULL_BACK);
                GXSetBlendMode(pass ? GX_BM_SUBTRACT : GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
                GXBegin(GX_QUADS, GX_VTXFMT0, 24);
                for (const CubeFace& f : kFaces)
                    for (int k = 0; k < 4; ++k) {
                        // Reversed: a volume's faces count from the inside, as the shadow code winds them.
                        const f32* p = c[f.corners[3 - k]];
                        gxt::vtx(p[0], p[1], p[2], {4, 4, 4, 4});
                    }
                GXEnd();
            }
        };
        volume(-1.5f, -7, 1.2f);
        volume(0.0f, -7.5f, 1.2f); // overlapping the first
        volume(2.5f, -5, 0.8f);
        EXPECT_EQ(GXHostPeekEfb(2, 2).a, 125) << "outside every volume the count is back where it started";
        // Darkening: keep the top bit, then colour x (1 - alpha).
        Mtx44 unit;
        C_MTXOrtho(unit, 1, 0, 0, 1, -1, 1);
        GXSetProjection(unit, GX_ORTHOGRAPHIC);
        // The volumes leave front-face culling on, which could drop the full-screen strip.
        GXSetCullMode(GX_CULL_NONE);
        // Colour writes are still off, so the AND touches alpha alone.
        GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_AND);
        auto strip = [](u8 a) {
            GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
            const f32 v[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (const auto& p : v)
                gxt::vtx(p[0], p[1], 0.5f, {0, 0, 0, a});
            GXEnd();
        };
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
        // 128 is 32 in six bits: counts of 32 or 33 become 32, and 31 becomes 0, whatever the
        // number of overlapping volumes.
        strip(128);
        GXSetColorUpdate(GX_TRUE);
        // Alpha writes go off so that the mask stays as it is while the colour pass reads it.
        GXSetAlphaUpdate(GX_FALSE);
        // Shadowed pixels have alpha 130 of 255 and keep about 49% of their colour; the others
        // have 0 and keep all of it. The source factor is zero, so the strip's own colour has no
        // effect.
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVDSTALPHA, GX_LO_AND);
        strip(0);
    });
    gxt::expectGolden("shadow_volume", gxt::readEfb(W, H), W, H);
}
