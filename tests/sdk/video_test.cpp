/*
 * Drives the graphics and video library from the host and checks frame sizes, pixel copies and
 * retrace timing. Colour travels from the embedded frame buffer through GXCopyDisp into a YCbCr
 * display buffer, and from there through the video interface back to RGB for comparison. The copy
 * tests take a pair encoder as reference and require identical bytes from the full copy and from
 * the row encoder. Graphics and video state is library-wide, so the copy tests call GXInit before
 * setting source, destination and clear values, and the retrace test measures differences only.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_state.h"
#include "gx/gx_xfb.h"
#include "os/os.h"
#include "vi/vi.h"

// The cut comes off both ends, so heights drop by twice 16: 480 becomes 448 and 528 becomes 496,
// while the vertical origin moves down by 16 once.
TEST(GXRenderModes, OverscanCutsSixteenLinesTopAndBottom)
{
    struct Case {
        const GXRenderModeObj* mode;
        u16 efb, xfb;
        u32 fbBytes;
    } cases[] = {
        {&GXNtsc480IntDf, 448, 448, 640 * 448 * 2},
        {&GXPal528IntDf, 496, 496, 640 * 496 * 2},
        {&GXMpal480IntDf, 448, 448, 640 * 448 * 2},
        {&GXEurgb60Hz480IntDf, 448, 448, 640 * 448 * 2},
    };
    for (const Case& c : cases) {
        GXRenderModeObj m;
        GXAdjustForOverscan(c.mode, &m, 0, 16);
        EXPECT_EQ(m.fbWidth, 640);
        EXPECT_EQ(m.efbHeight, c.efb);
        EXPECT_EQ(m.xfbHeight, c.xfb);
        EXPECT_EQ(m.viYOrigin, c.mode->viYOrigin + 16);
        // Rows are padded to a multiple of 16 pixels at two bytes each; 640 is already a multiple,
        // so 448 lines take 573440 bytes.
        EXPECT_EQ(((m.fbWidth + 15u) & ~15u) * m.xfbHeight * 2u, c.fbBytes);
        EXPECT_LE(c.fbBytes, 640u * 528u * 2u) << "must fit the static frame buffers";
        EXPECT_EQ(m.viTVmode & 1u, 0u) << "all four modes are interlaced";
    }
}

TEST(GXCopy, CopyClearFillsTheDisplayBufferInItsColour)
{
    GXInit(nullptr, 0);
    GXRenderModeObj m;
    GXAdjustForOverscan(&GXNtsc480IntDf, &m, 0, 16);
    VIConfigure(&m);
    GXSetScissor(0, 0, m.fbWidth, m.efbHeight);
    // Source and display heights are both 448 here, so the factor must leave the line count
    // unchanged.
    u32 lines = GXSetDispCopyYScale(GXGetYScaleFactor(m.efbHeight, m.xfbHeight));
    EXPECT_EQ(lines, 448u);
    GXSetDispCopySrc(0, 0, m.fbWidth, m.efbHeight);
    GXSetDispCopyDst(m.fbWidth, (u16)lines);

    const GXColor colours[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {240, 140, 20, 255}, {20, 64, 160, 255}};
    std::vector<u8> xfb(640 * 448 * 2);
    for (const GXColor& c : colours) {
        GXSetCopyClear(c, 0x00ffffff);
        // The copy encodes the old contents before it clears, so this buffer does not hold the new
        // colour yet. The second copy, without a clear, is the one that brings it over.
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXColor e = GXHostPeekEfb(100, 100);
        EXPECT_EQ(e.r, c.r);
        EXPECT_EQ(e.b, c.b);
        // The last pixel of the source shows that the clear reaches the far corner, in depth as
        // well as colour.
        EXPECT_EQ(GXHostPeekEfbZ(639, 447), 0x00ffffffu);
        GXCopyDisp(xfb.data(), GX_FALSE);
        VISetNextFrameBuffer(xfb.data());
        VISetBlack(FALSE);
        VIFlush();
        std::vector<u8> rgb;
        u32 w, h;
        ASSERT_TRUE(VIHostCapture(rgb, w, h));
        ASSERT_EQ(w, 640u);
        ASSERT_EQ(h, 448u);
        // Studio-swing YCbCr loses a little on the way; a few levels at most.
        for (size_t px : {size_t(0), size_t(640 * 200 + 321), size_t(640 * 448 - 1)}) {
            // Captured pixels are three bytes each. The samples are the first pixel, one in an odd
            // column (321), which is the second of its pair, and the last.
            EXPECT_NEAR(rgb[px * 3 + 0], c.r, 3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
            EXPECT_NEAR(rgb[px * 3 + 1], c.g, 3);
            EXPECT_NEAR(rgb[px * 3 + 2], c.b, 3);
        }
    }
    VISetBlack(TRUE);
    VIFlush();
    std::vector<u8> rgb;
    u32 w, h;
    ASSERT_TRUE(VIHostCapture(rgb, w, h));
    // The display buffer still holds the last colour, whose red is 20, so a zero here can only
    // come from blanking.
    EXPECT_EQ(rgb[3 * 1000], 0) << "a blanked display shows black";
}

// The copy against a pair-by-pair encoding of the same random frame, over
// widths on both sides of the vector widths, odd widths and strides, a stride
// narrower than the source, clipped sources and scaled line counts; the
// clear leaves one colour and depth over the source and nothing else.
TEST(GXCopy, CopyEncodesEveryPairAsThePairEncoderOverRandomFrames)
{
    struct Case {
        u16 left, top, wd, ht, stride;
        f32 scale;
        bool clear;
    } cases[] = {
        {0, 0, 640, 448, 640, 1.0f, true},  {0, 0, 640, 448, 640, 1.0f, false}, {0, 0, 640, 528, 640, 1.0f, true},
        {3, 5, 37, 20, 48, 1.0f, true},     {1, 0, 1, 3, 16, 1.0f, true},       {0, 2, 7, 4, 7, 1.0f, false},
        {8, 0, 8, 2, 8, 1.0f, true},        {0, 0, 9, 2, 16, 1.0f, true},       {5, 1, 15, 3, 15, 1.0f, true},
        {0, 0, 16, 2, 16, 1.0f, true},      {2, 9, 17, 2, 32, 1.0f, true},      {0, 0, 24, 2, 24, 1.0f, false},
        {7, 3, 31, 5, 33, 1.0f, true},      {0, 0, 33, 2, 48, 1.0f, true},      {4, 4, 100, 6, 64, 1.0f, true},
        {0, 0, 23, 4, 23, 1.0f, true},      {10, 20, 200, 100, 208, 0.5f, true}, {0, 0, 64, 30, 64, 1.6f, true},
        {600, 500, 200, 100, 48, 1.0f, true}, {11, 0, 629, 7, 640, 1.0f, true},
    };
    // The fixed seed repeats the same frames on each run. The cases share one generator, so adding
    // or reordering them changes the data of those that follow.
    std::mt19937 rng(31);
    // On several threads the copy runs in bands of rows.
    for (u32 threads : {1u, 4u})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.wd << "x" << c.ht << " stride "
                                            << c.stride << " scale " << c.scale << " clear " << c.clear << " threads "
                                            << threads);
            GXHostSetThreads(threads);
            GXInit(nullptr, 0);
            GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
            GXFrame& f = gxFrame();
            for (u32& p : f.efb)
                p = rng();
            for (u32& z : f.zbuf)
                z = rng() & 0xffffffu;
            // Copies, not references: the clear overwrites the live buffers, and both the encoding
            // and the untouched pixels are judged by the earlier contents.
            const std::vector<u32> efb = f.efb, zbuf = f.zbuf;
            GXSetCopyClear({(u8)rng(), (u8)rng(), (u8)rng(), 255}, 0x123456);
            // The scissor starts at the origin even where the source does not. The expected values
            // ignore it, so it must cut neither the copy nor the clear.
            GXSetScissor(0, 0, c.wd, c.ht);
            GXSetDispCopyYScale(c.scale);
            GXSetDispCopySrc(c.left, c.top, c.wd, c.ht);
            GXSetDispCopyDst(c.stride, 0);

            // Left and top are clamped first so that the subtractions below cannot wrap. A 200x100
            // source at 600,500 is clipped to 40x28.
            const u32 left = std::min<u32>(c.left, 640), top = std::min<u32>(c.top, 528);
            const u32 wd = std::min<u32>(c.wd, 640 - left), ht = std::min<u32>(c.ht, 528 - top);
            const u32 lines = (u32)std::lround(ht * c.scale);
            // Room past the last line shows any stray write.
            std::vector<u8> want((size_t)c.stride * lines * 2 + 64, 0xaa);
            for (u32 y = 0; y < lines; ++y) {
                const u32* row = &efb[(size_t)(top + std::min(ht - 1, (u32)((u64)y * ht / lines))) * 640 + left];
                for (u32 x = 0; x < wd && x < c.stride; x += 2) {
                    // An odd width pairs its last pixel with itself: at width 7, column 6 has no
                    // right neighbour.
                    const u32 p0 = row[x], p1 = row[std::min(x + 1, wd - 1)];
                    const u8 a[3] = {(u8)p0, (u8)(p0 >> 8), (u8)(p0 >> 16)};
                    const u8 b[3] = {(u8)p1, (u8)(p1 >> 8), (u8)(p1 >> 16)};
                    // A pair fills four bytes. With an odd stride of 7 the pair at column 6 spills
                    // into the next row's first pixel, which that row then overwrites, so rows
                    // must be encoded in ascending order. The last spill lands in the spare bytes.
                    GXHostEncodeXfbPair(a, b, &want[((size_t)y * c.stride + x) * 2]);
                }
            }
            // The same fill as the expected buffer makes the gap between width and stride count
            // too: a byte written there breaks the comparison.
            std::vector<u8> got(want.size(), 0xaa);
            GXCopyDisp(got.data(), c.clear ? GX_TRUE : GX_FALSE);
            ASSERT_EQ(got, want);

            const GXColor k = gxState().clearColor;
            const u32 packed = k.r | k.g << 8 | k.b << 16 | 0xffu << 24;
            // Mismatches are counted so that a failure gives one report, not up to 337920.
            size_t wrong = 0;
            for (u32 y = 0; y < 528; ++y)
                for (u32 x = 0; x < 640; ++x) {
                    const size_t i = (size_t)y * 640 + x;
                    const bool inside = c.clear && x >= left && x < left + wd && y >= top && y < top + ht;
                    wrong += f.efb[i] != (inside ? packed : efb[i]) || f.zbuf[i] != (inside ? 0x123456u : zbuf[i]);
                }
            EXPECT_EQ(wrong, 0u);
        }
    GXHostSetThreads(0);
}

// The row encoder where its products and sums are largest: every ordered
// pair of colours whose channels are 0, 1, 127, 128, 254 or 255 (with
// either alpha, which the encoding ignores), in rows of the widest copy.
TEST(GXCopy, RowEncoderMatchesThePairEncoderAtTheChannelsEnds)
{
    const u32 levels[] = {0, 1, 127, 128, 254, 255};
    std::vector<u32> colours;
    for (u32 r : levels)
        for (u32 g : levels)
            for (u32 b : levels)
                colours.push_back(r | g << 8 | b << 16);
    std::vector<u32> pixels;
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = 0; j < colours.size(); ++j) {
            // Each colour's alpha follows the parity of the other's index, so both alphas occur
            // with every colour on either side of the pair.
            pixels.push_back(colours[i] | (u32)(j & 1) * 0xff000000u);
            pixels.push_back(colours[j] | (u32)(i & 1) * 0xff000000u);
        }
    const u32 width = 640;
    std::vector<u8> got(width * 2), want(width * 2);
    for (size_t at = 0; at < pixels.size(); at += width) {
        const u32* row = &pixels[at];
        // The 216 colours make 46656 pairs, or 93312 pixels: 145 full rows and one of 512. Both
        // widths are even, so no pair is split between rows.
        const u32 wd = (u32)std::min<size_t>(width, pixels.size() - at);
        for (u32 x = 0; x < wd; x += 2) {
            const u8 a[3] = {(u8)row[x], (u8)(row[x] >> 8), (u8)(row[x] >> 16)};
            const u8 b[3] = {(u8)row[x + 1], (u8)(row[x + 1] >> 8), (u8)(row[x + 1] >> 16)};
            GXHostEncodeXfbPair(a, b, &want[x * 2]);
        }
        gxEncodeXfbRow(row, wd, wd, got.data());
        // Only the encoded part is compared, because after the short last row the tail still holds
        // the row before.
        ASSERT_TRUE(std::equal(want.begin(), want.begin() + wd * 2, got.begin())) << "pixels from " << at;
    }
}

TEST(VIRetrace, CountsFramesAlternatesFieldsAndAdvancesTime)
{
    u32 n = VIGetRetraceCount();
    OSTime t = OSGetTime();
    u32 field = VIGetNextField();
    VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), n + 1);
    // Exact equality requires the retrace itself to advance the time by one sixtieth of a second,
    // independent of how long the test takes.
    EXPECT_EQ(OSGetTime() - t, OSSecondsToTicks(1) / 60);
    EXPECT_NE(VIGetNextField(), field);
}
