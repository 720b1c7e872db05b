#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gx/gx.h"
#include "os/os.h"
#include "vi/vi.h"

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
    u32 lines = GXSetDispCopyYScale(GXGetYScaleFactor(m.efbHeight, m.xfbHeight));
    EXPECT_EQ(lines, 448u);
    GXSetDispCopySrc(0, 0, m.fbWidth, m.efbHeight);
    GXSetDispCopyDst(m.fbWidth, (u16)lines);

    const GXColor colours[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {240, 140, 20, 255}, {20, 64, 160, 255}};
    std::vector<u8> xfb(640 * 448 * 2);
    for (const GXColor& c : colours) {
        GXSetCopyClear(c, 0x00ffffff);
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXColor e = GXHostPeekEfb(100, 100);
        EXPECT_EQ(e.r, c.r);
        EXPECT_EQ(e.b, c.b);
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
    EXPECT_EQ(rgb[3 * 1000], 0) << "a blanked display shows black";
}

TEST(VIRetrace, CountsFramesAlternatesFieldsAndAdvancesTime)
{
    u32 n = VIGetRetraceCount();
    OSTime t = OSGetTime();
    u32 field = VIGetNextField();
    VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), n + 1);
    EXPECT_EQ(OSGetTime() - t, OSSecondsToTicks(1) / 60);
    EXPECT_NE(VIGetNextField(), field);
}
