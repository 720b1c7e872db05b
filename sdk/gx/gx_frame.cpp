// Embedded frame buffer, display copy and render modes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_state.h"
#include "gx/gx_xfb.h"

// Keeps the embedded colour and depth buffers and turns them into display memory. Most setters
// just record the call and store values in gxState(), which GXCopyDisp later reads to encode the
// source rows as YCbCr pairs, clear them, or both. GXInit must come first, since it sizes the
// buffers; until then a copy merely flushes and a peek returns zeros. Drawing may still be
// pending, so code that reads pixels goes through gxFrame(), which flushes, or does its own flush.
// A colour is packed with red in the low byte and alpha in the high byte.
#define GX_VFILTER_DEFAULT {8, 8, 10, 12, 10, 8, 8}
#define GX_SAMPLES_CENTRED {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}}

// The initialisers are positional and must follow the field order of GXRenderModeObj.
GXRenderModeObj GXNtsc480IntDf = {VI_TVMODE_NTSC_INT, 640, 480, 480, 40, 0, 640, 480, VI_XFBMODE_DF, 0, 0,
                                  GX_SAMPLES_CENTRED, GX_VFILTER_DEFAULT};
GXRenderModeObj GXPal528IntDf = {VI_TVMODE_PAL_INT, 640, 528, 528, 40, 23, 640, 528, VI_XFBMODE_DF, 0, 0,
                                 GX_SAMPLES_CENTRED, GX_VFILTER_DEFAULT};
GXRenderModeObj GXMpal480IntDf = {VI_TVMODE_MPAL_INT, 640, 480, 480, 40, 0, 640, 480, VI_XFBMODE_DF, 0, 0,
                                  GX_SAMPLES_CENTRED, GX_VFILTER_DEFAULT};
GXRenderModeObj GXEurgb60Hz480IntDf = {VI_TVMODE_EURGB60_INT, 640, 480, 480, 40, 0, 640, 480, VI_XFBMODE_DF, 0, 0,
                                       GX_SAMPLES_CENTRED, GX_VFILTER_DEFAULT};

GXState::GXState()
{
    for (u32 f = 0; f < GX_MAX_VTXFMT; ++f)
        for (u32 a = 0; a < GX_VA_MAX_ATTR; ++a)
            vtxFmt[f][a] = {a == GX_VA_POS ? (u32)GX_POS_XYZ : a == GX_VA_CLR0 || a == GX_VA_CLR1 ? (u32)GX_CLR_RGBA
                                                                                                    : (u32)GX_TEX_ST,
                            a == GX_VA_CLR0 || a == GX_VA_CLR1 ? (u32)GX_RGBA8 : (u32)GX_F32, 0};
    // Every matrix starts as the identity; rows 60 to 62 hold the identity for good.
    for (u32 r = 0; r < 64; ++r) {
        // Matrices start at rows divisible by three, so r % 3 is the diagonal column: row 31, the
        // second of GX_TEXMTX0, gets its one in column 1.
        xfMem[r][r % 3] = 1.0f;
        postMem[r][r % 3] = 1.0f;
    }
    for (auto& m : nrmMem)
        m[0][0] = m[1][1] = m[2][2] = 1.0f;
    projection[0][0] = projection[1][1] = projection[3][3] = 1.0f;
    projection[2][2] = -1.0f;
    // Each coordinate passes its own texture coordinate through unchanged, with identity matrices
    // before and after and no normalising.
    for (u32 i = 0; i < GX_MAX_TEXCOORD; ++i)
        texGen[i] = {GX_TG_MTX2x4, GX_TG_TEX0 + i, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY};
    // There are more stages than coordinates or maps: stages 8 to 15 start with neither.
    for (u32 i = 0; i < GX_MAX_TEVSTAGE; ++i) {
        tev[i].texCoord = i < GX_MAX_TEXCOORD ? i : GX_TEXCOORD_NULL;
        tev[i].texMap = i < GX_MAX_TEXMAP ? i : GX_TEXMAP_NULL;
    }
    for (auto& l : lights) {
        l.a[0] = 1.0f;
        l.k[0] = 1.0f;
    }
}

// Gives the buffers without flushing, so primitives already sent may be absent from them.
// GXCopyDisp uses it because it joins its work to the flush.
GXFrame& gxFrameRaw()
{
    static GXFrame frame;
    return frame;
}

// For readers of pixels: pending drawing is finished before the buffers are handed over.
GXFrame& gxFrame()
{
    gxRasterFlush();
    return gxFrameRaw();
}

// Trims a margin from both sides of each dimension. With ver 16 on a 480-line mode, 32 lines go,
// leaving 448 with the origin 16 lower. Twice a margin must not exceed the size it trims, as the
// results are cast to u16 and would wrap.
void GXAdjustForOverscan(const GXRenderModeObj* rmin, GXRenderModeObj* rmout, u16 hor, u16 ver)
{
    // Working on a copy lets rmin and rmout be the same object.
    GXRenderModeObj m = *rmin;
    u32 efbCut = 2u * ver;
    // The cut in copied lines follows the mode's own scale: 32 source lines become 16 when 480
    // lines are copied to 240. A zero height skips the division.
    u32 xfbCut = rmin->efbHeight ? efbCut * rmin->xfbHeight / rmin->efbHeight : efbCut;
    m.fbWidth = (u16)(rmin->fbWidth - 2 * hor);
    m.efbHeight = (u16)(rmin->efbHeight - efbCut);
    m.xfbHeight = (u16)(rmin->xfbHeight - xfbCut);
    m.viXOrigin = (u16)(rmin->viXOrigin + hor);
    m.viYOrigin = (u16)(rmin->viYOrigin + ver);
    m.viWidth = (u16)(rmin->viWidth - 2 * hor);
    m.viHeight = (u16)(rmin->viHeight - efbCut);
    *rmout = m;
}

// Returns a pointer into the global state, so it stays valid but its contents are reset by another
// GXInit.
GXFifoObj* GXInit(void* base, u32 size)
{
    gxRecord("GXInit", base, size);
    GXState& s = gxState();
    // Wipes the fifo fields too, so they are filled in afterwards.
    s = GXState();
    s.fifo.base = base;
    s.fifo.size = size;
    GXFrame& f = gxFrame();
    // Opaque black, with depth at the largest 24-bit value.
    f.efb.assign((size_t)GX_MAX_EFB_WIDTH * GX_MAX_EFB_HEIGHT, 0xff000000u);
    f.zbuf.assign((size_t)GX_MAX_EFB_WIDTH * GX_MAX_EFB_HEIGHT, 0x00ffffffu);
    gxVertexReset();
    gxTextureReset();
    return &s.fifo;
}

namespace {

// Shared by both viewport calls so that each is recorded once, under its own name.
void setViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz)
{
    GXState& s = gxState();
    s.viewport[0] = left;
    s.viewport[1] = top;
    s.viewport[2] = wd;
    s.viewport[3] = ht;
    s.viewport[4] = nearz;
    s.viewport[5] = farz;
}

} // namespace

void GXSetViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz)
{
    gxRecord("GXSetViewport", left, top, wd, ht, nearz, farz);
    setViewport(left, top, wd, ht, nearz, farz);
}

// The record holds top as passed, before the half-line shift.
void GXSetViewportJitter(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz, u32 field)
{
    gxRecord("GXSetViewportJitter", left, top, wd, ht, nearz, farz, field);
    // The odd field samples half a line lower.
    if (field == 0)
        top -= 0.5f;
    setViewport(left, top, wd, ht, nearz, farz);
}

// The height also feeds the line count returned by GXSetDispCopyYScale, so set the scissor before
// asking for it.
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht)
{
    gxRecord("GXSetScissor", left, top, wd, ht);
    GXState& s = gxState();
    s.scissor[0] = left;
    s.scissor[1] = top;
    s.scissor[2] = wd;
    s.scissor[3] = ht;
}

// GXCopyDisp also reads the colour format, to round the clear values to what it can hold.
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt)
{
    gxRecord("GXSetPixelFmt", pixFmt, zFmt);
    gxState().pixelFmt = pixFmt;
    gxState().zFmt = zFmt;
}

void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable)
{
    gxRecord("GXSetZMode", compareEnable, func, updateEnable);
    GXState& s = gxState();
    s.zCompare = compareEnable;
    s.zFunc = func;
    s.zUpdate = updateEnable;
}

void GXSetColorUpdate(GXBool updateEnable)
{
    gxRecord("GXSetColorUpdate", updateEnable);
    gxState().colorUpdate = updateEnable;
}

void GXSetAlphaUpdate(GXBool updateEnable)
{
    gxRecord("GXSetAlphaUpdate", updateEnable);
    gxState().alphaUpdate = updateEnable;
}

// The result suits GXSetDispCopyYScale: 480 source lines to 528 gives 1.1. An empty source gives 1
// instead of dividing by zero.
f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight)
{
    if (efbHeight == 0)
        return 1.0f;
    return (f32)xfbHeight / (f32)efbHeight;
}

// The count comes from the scissor, while GXCopyDisp scales the height given to GXSetDispCopySrc;
// the two agree when those heights do.
u32 GXSetDispCopyYScale(f32 vscale)
{
    gxRecord("GXSetDispCopyYScale", vscale);
    GXState& s = gxState();
    s.copyYScale = vscale;
    // The lines a copy writes: the scissored source height, scaled.
    return (u32)std::lround(s.scissor[3] * vscale);
}

// Stored as given; GXCopyDisp clips the rectangle to the buffer.
void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht)
{
    gxRecord("GXSetDispCopySrc", left, top, wd, ht);
    GXState& s = gxState();
    s.copySrc[0] = left;
    s.copySrc[1] = top;
    s.copySrc[2] = wd;
    s.copySrc[3] = ht;
}

// GXCopyDisp takes its row stride from wd but its number of lines from the source height and
// scale, so the destination must have room for that many lines.
void GXSetDispCopyDst(u16 wd, u16 ht)
{
    gxRecord("GXSetDispCopyDst", wd, ht);
    gxState().copyDst[0] = wd;
    gxState().copyDst[1] = ht;
}

void GXSetCopyFilter(GXBool aa, const u8 sample_pattern[12][2], GXBool vf, const u8 vfilter[7])
{
    gxRecord("GXSetCopyFilter", aa, vf);
    GXState& s = gxState();
    s.copyAA = aa;
    s.copyVFilter = vf;
    // A null pattern or filter leaves the earlier one in place.
    if (sample_pattern)
        std::memcpy(s.samplePattern, sample_pattern, sizeof(s.samplePattern));
    if (vfilter)
        std::memcpy(s.vfilter, vfilter, sizeof(s.vfilter));
}

void GXSetDispCopyGamma(GXGamma gamma)
{
    gxRecord("GXSetDispCopyGamma", gamma);
    gxState().copyGamma = gamma;
}

void GXSetCopyClear(GXColor clearColor, u32 clearZ)
{
    gxRecord("GXSetCopyClear", clearColor, clearZ);
    gxState().clearColor = clearColor;
    gxState().clearZ = clearZ & 0x00ffffffu;
}

// A null dest with clear set just clears. Each path flushes pending drawing, even when there is
// nothing to copy or clear.
void GXCopyDisp(void* dest, GXBool clear)
{
    gxRecordData("GXCopyDisp", dest, clear);
    GXState& s = gxState();
    GXFrame& f = gxFrameRaw();
    if (f.efb.empty()) {
        gxRasterFlush();
        return;
    }
    // The corner is clipped first, so the subtractions below cannot go under zero: in a 640-wide
    // buffer, left 600 and width 100 leave 40.
    u32 left = std::min<u32>(s.copySrc[0], GX_MAX_EFB_WIDTH);
    u32 top = std::min<u32>(s.copySrc[1], GX_MAX_EFB_HEIGHT);
    u32 wd = std::min<u32>(s.copySrc[2], GX_MAX_EFB_WIDTH - left);
    u32 ht = std::min<u32>(s.copySrc[3], GX_MAX_EFB_HEIGHT - top);
    u32 stride = s.copyDst[0];
    u32 lines = (u32)std::lround(ht * s.copyYScale);
    // Besides deciding whether to write, this keeps the divisions by ht and lines from running
    // when either is zero.
    const bool copy = dest && wd && ht && stride && lines;
    u32 packed = 0, z = s.clearZ;
    if (clear) {
        // The clear keeps what the pixel format keeps of the colour.
        const GXColor c = s.clearColor;
        // Keeps the top bits and repeats them below, so full intensity stays 255: 0x80 at 6 bits
        // is 0x20, which widens to 0x80 | 0x02 = 0x82.
        auto q = [](u32 v, u32 bits) {
            u32 k = v >> (8 - bits);
            return bits == 6 ? (k << 2) | (k >> 4) : bits == 5 ? (k << 3) | (k >> 2) : k;
        };
        if (s.pixelFmt == GX_PF_RGBA6_Z24) {
            packed = q(c.r, 6) | q(c.g, 6) << 8 | q(c.b, 6) << 16 | q(c.a, 6) << 24;
        } else if (s.pixelFmt == GX_PF_RGB565_Z16) {
            packed = q(c.r, 5) | q(c.g, 6) << 8 | q(c.b, 5) << 16 | 0xffu << 24;
            // Sixteen-bit depth keeps the upper bits of the 24: 0x123456 becomes 0x123400.
            z &= 0xffff00u;
        } else {
            packed = (u32)c.r | (u32)c.g << 8 | (u32)c.b << 16 | 0xffu << 24;
        }
    }
    if (!copy && !clear) {
        gxRasterFlush();
        return;
    }
    u8* out = static_cast<u8*>(dest);
    // The source row of each line: they go down with the lines (one line a
    // row unless scaled, without the division).
    auto source = [&](u32 line) {
        return top + (lines == ht ? line : std::min(ht - 1, (u32)((u64)line * ht / lines)));
    };
    // A band of rows: each row's lines written, then the row cleared while
    // still in cache. The band's rows are drawn, and no other band reads
    // or writes them meanwhile.
    auto band = [&](u32 y0, u32 y1) {
        // A band may reach outside the source rectangle; only the overlap is handled.
        y0 = std::max(y0, top);
        y1 = std::min(y1, top + ht);
        if (y0 >= y1)
            return;
        // The first line whose source row is y0 or below it.
        u32 line = copy ? (u32)(((u64)(y0 - top) * lines + ht - 1) / ht) : 0;
        for (u32 y = y0; y < y1; ++y) {
            // The output position depends on the line alone, at two bytes a pixel, so bands write
            // separate parts of dest.
            for (; copy && line < lines && source(line) == y; ++line)
                gxEncodeXfbRow(&f.efb[(size_t)y * GX_MAX_EFB_WIDTH + left], wd, stride,
                               out + (size_t)line * stride * 2);
            // Must follow the encoding of this row, or the copy would show the clear colour.
            if (clear) {
                std::fill_n(&f.efb[(size_t)y * GX_MAX_EFB_WIDTH + left], wd, packed);
                std::fill_n(&f.zbuf[(size_t)y * GX_MAX_EFB_WIDTH + left], wd, z);
            }
        }
    };
    using Band = decltype(band);
    // A lambda with captures cannot become a function pointer, so a plain one casts arg back and
    // calls it. The band refers to locals of this call, so its work has to be over before the
    // function returns.
    gxRasterFlushThen([](void* arg, u32 y0, u32 y1) { (*static_cast<Band*>(arg))(y0, y1); }, &band);
}

// Primitives sent so far are drawn by the time it returns (as they are before
// anything reads or copies the frame).
void GXDrawDone(void)
{
    gxRasterFlush();
}
void GXInvalidateVtxCache(void) {}

// Flushes on each call. Outside the buffer the result is zero in all four components, alpha
// included.
GXColor GXHostPeekEfb(u32 x, u32 y)
{
    GXFrame& s = gxFrame();
    if (s.efb.empty() || x >= GX_MAX_EFB_WIDTH || y >= GX_MAX_EFB_HEIGHT)
        return {0, 0, 0, 0};
    u32 p = s.efb[(size_t)y * GX_MAX_EFB_WIDTH + x];
    return {(u8)p, (u8)(p >> 8), (u8)(p >> 16), (u8)(p >> 24)};
}

// Zero also stands for a position outside the buffer, so it cannot be told from a stored depth of
// zero.
u32 GXHostPeekEfbZ(u32 x, u32 y)
{
    GXFrame& s = gxFrame();
    if (s.zbuf.empty() || x >= GX_MAX_EFB_WIDTH || y >= GX_MAX_EFB_HEIGHT)
        return 0;
    return s.zbuf[(size_t)y * GX_MAX_EFB_WIDTH + x];
}

// Writes three bytes a pixel, rows packed without padding, so rgb needs width * height * 3 bytes.
// Positions outside the buffer come out black.
void GXHostReadEfb(u32 left, u32 top, u32 width, u32 height, u8* rgb)
{
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            GXColor c = GXHostPeekEfb(left + x, top + y);
            u8* o = rgb + ((size_t)y * width + x) * 3;
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
}

namespace {

u8 clamp8(int v)
{
    return (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

// Studio-swing YCbCr as video hardware of the time used it.
void GXHostEncodeXfbPair(const u8 a[3], const u8 b[3], u8 out[4])
{
    // The weights sum to 220, so black gives 16 and white (220 * 255 + 128) >> 8 = 219, plus 16 is
    // 235.
    auto luma = [](const u8* p) { return clamp8(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16); };
    // Both pixels share one chroma pair. The sums are not halved here; the shift by 9 below,
    // instead of 8, does it without losing a bit.
    int r = a[0] + b[0], g = a[1] + b[1], bl = a[2] + b[2];
    out[0] = luma(a);
    // The weights sum to zero, so a grey pair lands on the neutral 128.
    out[1] = clamp8(((-38 * r - 74 * g + 112 * bl + 256) >> 9) + 128);
    out[2] = luma(b);
    out[3] = clamp8(((112 * r - 94 * g - 18 * bl + 256) >> 9) + 128);
}

// Reverses GXHostEncodeXfbPair up to rounding and shared chroma. The width should be even, since
// each row must begin on a whole pair.
void GXHostDecodeXfb(const void* xfb, u32 width, u32 height, u8* rgb)
{
    const u8* in = static_cast<const u8*>(xfb);
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            // Clearing the low bit finds the pair: pixels 4 and 5 both use the four bytes from
            // offset 8 of the row.
            const u8* pair = in + ((size_t)y * width + (x & ~1u)) * 2;
            int c = (x & 1 ? pair[2] : pair[0]) - 16;
            int d = pair[1] - 128, e = pair[3] - 128;
            u8* o = rgb + ((size_t)y * width + x) * 3;
            // White comes back from luma 235 as (298 * 219 + 128) >> 8 = 255. Strong chroma can
            // pass either end of the range, hence the clamps.
            o[0] = clamp8((298 * c + 409 * e + 128) >> 8);
            o[1] = clamp8((298 * c - 100 * d - 208 * e + 128) >> 8);
            o[2] = clamp8((298 * c + 516 * d + 128) >> 8);
        }
    }
}
