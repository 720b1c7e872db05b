/*
 * Sets up a GX frame for tests, feeds it simple geometry, reads the result back and builds
 * textures in the tiled GX layouts. A test normally starts with init, which leaves a cleared
 * frame, pass-through vertex colours and a pixel-scaled projection. It then picks a vertex
 * description and sends vertices whose attributes must match it. Results come back either as exact
 * colour and depth words, for comparing two renderings, or as RGB bytes, for comparing with a
 * stored PNG within a tolerance. The GX state is global, so whatever one helper sets stays in
 * force for the next draw.
 */
#include "gx_util.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gx/gx_record.h"
#include "host/host.h"

namespace gxt {

void init(u32 w, u32 h, GXColor c)
{
    GXInit(nullptr, 0);
    GXSetViewport(0, 0, (f32)w, (f32)h, 0, 1);
    GXSetScissor(0, 0, w, h);
    // The clear below happens as part of a display copy, so the copy source has to be set before
    // it.
    GXSetDispCopySrc(0, 0, 640, 528);
    clear(c);
    flatColour(w, h);
}

// Gives two words per pixel, row by row: the colour with red in the lowest byte and alpha in the
// highest, then the depth. Comparing two results thus also catches depth differences that the
// picture doesn't show.
std::vector<u32> frameBits(u32 w, u32 h)
{
    std::vector<u32> bits;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            GXColor c = GXHostPeekEfb(x, y);
            bits.push_back((u32)c.r | c.g << 8 | c.b << 16 | (u32)c.a << 24);
            bits.push_back(GXHostPeekEfbZ(x, y));
        }
    return bits;
}

// draw runs three times and has to build the whole frame itself, clear included, or colour and
// depth left from the previous run would enter the comparison.
void drawOnThreads(u32 w, u32 h, const std::function<void()>& draw)
{
    auto frame = [&] { return frameBits(w, h); };
    GXHostSetThreads(1);
    draw();
    const std::vector<u32> one = frame();
    // Every primitive, however small, drawn in tiles.
    GXHostSetParallelArea(0);
    for (u32 threads : {3u, 8u}) {
        GXHostSetThreads(threads);
        draw();
        // EXPECT rather than ASSERT, so that a mismatch doesn't return early and the two calls
        // that reset the settings still run.
        EXPECT_TRUE(frame() == one) << "the frame drawn on " << threads << " threads differs from one thread's";
    }
    GXHostSetParallelArea(-1);
    GXHostSetThreads(0);
}

void flatColour(u32 w, u32 h)
{
    GXSetNumChans(1);
    // With lighting off and the material taken from the vertex, the channel hands the vertex
    // colour on unchanged.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetCullMode(GX_CULL_NONE);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXLoadNrmMtxImm(id, GX_PNMTX0);
    orthoPixels(w, h);
}

void clear(GXColor c)
{
    // The depth is the largest 24-bit value, the far end, so anything drawn afterwards can pass a
    // less-or-equal test.
    GXSetCopyClear(c, 0x00ffffff);
    GXCopyDisp(nullptr, GX_TRUE);
}

void orthoPixels(u32 w, u32 h)
{
    Mtx44 p;
    // Top is 0 and bottom is h, so y grows downwards and one unit is one pixel under init's
    // viewport. The view looks along negative z: visible depths run from 0 to -1.
    C_MTXOrtho(p, 0, (f32)h, 0, (f32)w, 0, 1);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
}

void describePosColor()
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
}

void describePosColorTex()
{
    describePosColor();
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

// Sends position, then colour, the order describePosColor sets up. Under describePosColorTex each
// call must be followed by a texture coordinate.
void vtx(f32 x, f32 y, f32 z, GXColor c)
{
    GXPosition3f32(x, y, z);
    GXColor4u8(c.r, c.g, c.b, c.a);
}

void quad4(const f32 (*pos)[3], const GXColor* colors)
{
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i)
        vtx(pos[i][0], pos[i][1], pos[i][2], colors[i]);
    GXEnd();
}

std::vector<u8> readEfb(u32 w, u32 h)
{
    std::vector<u8> rgb((size_t)w * h * 3);
    GXHostReadEfb(0, 0, w, h, rgb.data());
    return rgb;
}

// Accepts only 8-bit RGB without alpha. On false the outputs may already have changed: w and h are
// stored before the format check, and a damaged file can leave rgb partly filled.
bool readPng(const std::string& path, std::vector<u8>& rgb, u32& w, u32& h)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in any later read call ends in this
    // cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    rgb.resize((size_t)w * h * 3);
    for (u32 y = 0; y < h; ++y)
        png_read_row(png, rgb.data() + (size_t)y * w * 3, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

void expectGolden(const std::string& name, const std::vector<u8>& rgb, u32 w, u32 h, const std::string& dir)
{
    std::string path(PIM2_TEST_DATA);
    path.append("/").append(dir).append("/").append(name).append(".png");
    const char* update = std::getenv("PIM2_UPDATE_GOLDEN");
    // Unset, empty and "0" all mean compare; any other value rewrites the image and checks
    // nothing.
    if (update && *update && std::strcmp(update, "0") != 0) {
        ASSERT_TRUE(hostWritePng(path, w, h, rgb.data()));
        return;
    }
    std::vector<u8> want;
    u32 gw = 0, gh = 0;
    ASSERT_TRUE(readPng(path, want, gw, gh)) << "missing golden image " << path
                                              << " (run with PIM2_UPDATE_GOLDEN=1 to write it)";
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    u32 bad = 0, worst = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        u32 d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max<u32>(d, (u32)std::abs(rgb[i + k] - want[i + k]));
        worst = std::max(worst, d);
        // A pixel counts as bad when its worst channel is off by more than 3. One in 500 may be
        // bad, rounded down: 49 for a 256 x 96 frame, none below 500 pixels.
        if (d > 3)
            ++bad;
    }
    EXPECT_LE(bad, w * h / 500) << name << ": " << bad << " pixels differ, by up to " << worst;
}

namespace {

// Texel width and height of one tile, and its size in bytes.
struct Shape {
    u32 tw, th, bytes;
};

Shape shape(u32 fmt)
{
    switch (fmt) {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR: return {8, 8, 32};
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8: return {8, 4, 32};
    case GX_TF_RGBA8: return {4, 4, 64};
    default: return {4, 4, 32};
    }
}

u16 to565(const u8* p)
{
    return (u16)((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
}

u16 to5a3(const u8* p)
{
    // Alpha from 224 up would fill the 3-bit field with 7, so it takes the opaque form with 5 bits
    // per colour. Lower alpha keeps 3 bits and leaves 4 per colour: 128 is stored as 4.
    if (p[3] >= 224)
        return (u16)(0x8000 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
    return (u16)((p[3] >> 5) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | p[2] >> 4);
}

u8 luma(const u8* p)
{
    // The weights add up to 256, so white stays 255.
    return (u8)((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
}

void put16(u8* o, u16 v)
{
    // Stores in the host's byte order, whereas cmprBlock writes its end points high byte first.
    std::memcpy(o, &v, 2);
}

// One DXT1 block from 4 x 4 texels: the darkest and brightest as end points.
void cmprBlock(const u8* texels[16], u8* o)
{
    int lo = 0, hi = 0;
    for (int i = 1; i < 16; ++i) {
        if (luma(texels[i]) < luma(texels[lo]))
            lo = i;
        if (luma(texels[i]) > luma(texels[hi]))
            hi = i;
    }
    u16 c0 = to565(texels[hi]), c1 = to565(texels[lo]);
    bool flat = c0 == c1, swapped = false;
    // One colour for the block: every texel gets code 0. c0 is kept above c1, the order that
    // selects the four-colour mode, so black becomes 1.
    if (flat) {
        c1 = 0;
        c0 = c0 ? c0 : 1;
    }
    // The brighter colour can have the smaller 565 value: green 0x07e0 has luma 149, red 0xf800
    // only 76. Swapping keeps the four-colour mode, and the second row of code then maps the steps
    // the other way round.
    if (c0 < c1) {
        std::swap(c0, c1);
        swapped = true;
    }
    o[0] = (u8)(c0 >> 8);
    o[1] = (u8)c0;
    o[2] = (u8)(c1 >> 8);
    o[3] = (u8)c1;
    int l0 = luma(texels[hi]), l1 = luma(texels[lo]);
    for (int y = 0; y < 4; ++y) {
        u8 bits = 0;
        for (int x = 0; x < 4; ++x) {
            // t runs from 0 at the darkest to 3 at the brightest, rounded: between 100 and 200,
            // luma 150 gives (150 + 50) / 100 = 2. Equal lumas occur only in a flat block, where t
            // goes unused, so the test merely avoids dividing by zero.
            int l = luma(texels[y * 4 + x]);
            // Nearest of c0, c2 (2/3 c0), c3 (1/3 c0), c1.
            int t = l0 == l1 ? 3 : ((l - l1) * 3 + (l0 - l1) / 2) / (l0 - l1);
            static const int code[2][4] = {{1, 3, 2, 0}, {0, 2, 3, 1}};
            int c = flat ? 0 : code[swapped][t < 0 ? 0 : t > 3 ? 3 : t];
            // The leftmost texel takes the top two bits.
            bits |= (u8)(c << (6 - 2 * x));
        }
        o[4 + y] = bits;
    }
}

} // namespace

std::vector<u8> encode(const std::vector<u8>& rgba, u32 w, u32 h, u32 fmt)
{
    Shape s = shape(fmt);
    // Partial tiles count as whole ones: 10 texels in tiles of 8 need 2. Texels past the image's
    // edge are read as transparent black.
    u32 tx = (w + s.tw - 1) / s.tw, ty = (h + s.th - 1) / s.th;
    std::vector<u8> out((size_t)tx * ty * s.bytes);
    static const u8 black[4] = {0, 0, 0, 0};
    auto px = [&](u32 x, u32 y) -> const u8* { return x < w && y < h ? &rgba[((size_t)y * w + x) * 4] : black; };
    for (u32 by = 0; by < ty; ++by)
        for (u32 bx = 0; bx < tx; ++bx) {
            u8* o = &out[((size_t)by * tx + bx) * s.bytes];
            if (fmt == GX_TF_CMPR) {
                // An 8 x 8 tile holds four blocks of 8 bytes: top left, top right, bottom left,
                // bottom right.
                for (int k = 0; k < 4; ++k) {
                    const u8* t[16];
                    for (int i = 0; i < 16; ++i)
                        t[i] = px(bx * 8 + (k & 1) * 4 + i % 4, by * 8 + (k >> 1) * 4 + i / 4);
                    cmprBlock(t, o + 8 * k);
                }
                continue;
            }
            for (u32 i = 0; i < s.tw * s.th; ++i) {
                const u8* p = px(bx * s.tw + i % s.tw, by * s.th + i / s.tw);
                switch (fmt) {
                // Two texels share a byte, the even one in the high half. The OR relies on out
                // starting zeroed.
                case GX_TF_I4: o[i / 2] |= (u8)((luma(p) >> 4) << (i & 1 ? 0 : 4)); break;
                case GX_TF_I8: o[i] = luma(p); break;
                case GX_TF_IA4: o[i] = (u8)((p[3] >> 4) << 4 | luma(p) >> 4); break;
                case GX_TF_IA8: put16(o + 2 * i, (u16)(p[3] << 8 | luma(p))); break;
                case GX_TF_RGB565: put16(o + 2 * i, to565(p)); break;
                case GX_TF_RGB5A3: put16(o + 2 * i, to5a3(p)); break;
                case GX_TF_RGBA8:
                    // The tile is split in two: 32 bytes of alpha and red pairs, then 32 of green
                    // and blue.
                    o[2 * i] = p[3];
                    o[2 * i + 1] = p[0];
                    o[32 + 2 * i] = p[1];
                    o[32 + 2 * i + 1] = p[2];
                    break;
                default: break;
                }
            }
        }
    return out;
}

// Tiles palette indices as encode does colours, with index 0 past the edges. C4 keeps the low 4
// bits of each index; any other format is written as one byte per texel, which fills a C8 tile
// exactly.
std::vector<u8> encodeIndices(const std::vector<u8>& idx, u32 w, u32 h, u32 fmt)
{
    Shape s = shape(fmt);
    u32 tx = (w + s.tw - 1) / s.tw, ty = (h + s.th - 1) / s.th;
    std::vector<u8> out((size_t)tx * ty * s.bytes);
    for (u32 by = 0; by < ty; ++by)
        for (u32 bx = 0; bx < tx; ++bx) {
            u8* o = &out[((size_t)by * tx + bx) * s.bytes];
            for (u32 i = 0; i < s.tw * s.th; ++i) {
                u32 x = bx * s.tw + i % s.tw, y = by * s.th + i / s.tw;
                u8 v = x < w && y < h ? idx[(size_t)y * w + x] : 0;
                if (fmt == GX_TF_C4)
                    o[i / 2] |= (u8)((v & 15) << (i & 1 ? 0 : 4));
                else
                    o[i] = v;
            }
        }
    return out;
}

// A white 4 x 4 square over the frame, the texture once across it.
void texturedSquare()
{
    // Needs the describePosColorTex layout. The depth of -0.5 lies midway in orthoPixels' range.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 c[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (const auto& v : c) {
        vtx(v[0], v[1], -0.5f, {255, 255, 255, 255});
        GXTexCoord2f32(v[0] / 4, v[1] / 4);
    }
    GXEnd();
}

} // namespace gxt
