// The panic screen: the built-in font, and a fatal error end to end with the
// video set up: the screen's frames, then exit status 1.
#include "core/Logf.h"
#include "core/panic.h"
#include "platform/demo_mw.h"
#include "render/gcn/backend.h"

#include "host/host.h"
#include "os/os.h"
#include "vi/vi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using testing::ExitedWithCode;

namespace {

bool blank(int code)
{
    for (int row = 0; row < 16; ++row)
        if (font8x16x128[code * 16 + row])
            return false;
    return true;
}

u32 firstFrame;

// Runs at the exit the fatal error makes: what the last shown frame holds.
void reportScreen()
{
    std::vector<u8> rgb;
    u32 w = 0, h = 0;
    if (VIHostCapture(rgb, w, h) && std::getenv("PANIC_PNG"))
        hostWritePng(std::getenv("PANIC_PNG"), w, h, rgb.data());
    // The 480 units of the screen's height span the frame's rows; the text
    // takes rows 2 (the title) to 6 (the message's second line) of 32 units.
    int green = 0, strayAboveOrBelow = 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const u8* p = &rgb[3 * (y * w + x)];
            const bool background = p[0] < 20 && p[1] < 20 && p[2] > 100 && p[2] < 150;
            green += p[1] > 200 && p[0] < 60 && p[2] < 60;
            const float units = (float(y) + 0.5f) * 480.0f / float(h);
            if ((units < 60.0f || units > 228.0f) && !background)
                ++strayAboveOrBelow;
        }
    std::fprintf(stderr, "frames %u green %s stray %d\n", hostFrameNumber() - firstFrame,
                 green > 200 ? "yes" : "no", strayAboveOrBelow);
}

} // namespace

TEST(PanicFont, GlyphsInTheTextModeOrder)
{
    const unsigned char A[16] = {0x38, 0x38, 0x44, 0x44, 0x44, 0x44, 0x7C, 0x7C,
                                 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x00, 0x00};
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(font8x16x128[65 * 16 + row], A[row]) << row;
    EXPECT_FALSE(blank(1)) << "the smiling face";
    EXPECT_TRUE(blank(0));
    EXPECT_TRUE(blank(' '));
    for (int code = 33; code < 127; ++code)
        EXPECT_FALSE(blank(code)) << char(code);
    // Every glyph differs from every other printable one.
    for (int a = 33; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b)
            EXPECT_NE(std::memcmp(font8x16x128 + 16 * a, font8x16x128 + 16 * b, 16), 0) << char(a) << char(b);
}

TEST(PanicScreen, FatalErrorShowsTheMessageForAThousandFramesThenExitsWithOne)
{
    EXPECT_EXIT(
        {
            DEMOInitCW(nullptr);
            firstFrame = hostFrameNumber();
            std::atexit(&reportScreen);
            errno = 0;
            errorf("Level %d is broken.\nSee the log.", 7);
        },
        ExitedWithCode(1), "Level 7 is broken.\nSee the log.frames 1000 green yes stray 0\n");
}

TEST(PanicScreen, AHostFrameLimitDuringTheScreenStillEndsWithOne)
{
    EXPECT_EXIT(
        {
            DEMOInitCW(nullptr);
            firstFrame = hostFrameNumber();
            hostConfig().frames = VIGetRetraceCount() + 10;
            std::atexit(&reportScreen);
            errorf("cut short");
        },
        ExitedWithCode(1), "cut shortframes 9 green yes stray 0\n");
}

// Two short screens (the host's frame limit moved on each time): the second
// draws with the font texture the first built, and takes no memory.
TEST(PanicScreen, ASecondScreenReusesTheFontTexture)
{
    EXPECT_EXIT(
        {
            DEMOInitCW(nullptr);
            hostConfig().frames = VIGetRetraceCount() + 5;
            panic("first");
            const void* font = _FontImage;
            const u32 blocks = OSHostLiveBlocks();
            const u32 shown = VIGetRetraceCount();
            hostConfig().frames = shown + 5;
            panic("second");
            std::fprintf(stderr, "same texture %d, new blocks %d, frames %u\n", font != nullptr && font == _FontImage,
                         int(OSHostLiveBlocks() - blocks), VIGetRetraceCount() - shown);
            std::exit(1);
        },
        ExitedWithCode(1), "same texture 1, new blocks 0, frames 4\n");
}

TEST(PanicScreen, WithoutVideoOnlyTheMessageIsPrinted)
{
    GXRenderModeObj* const saved = rmode;
    rmode = nullptr;
    const u32 before = hostFrameNumber();
    panic("nothing to draw on");
    EXPECT_EQ(hostFrameNumber(), before);
    EXPECT_EXIT(errorf("no screen"), ExitedWithCode(1), "^no screen$");
    rmode = saved;
}

// Drawing left in a mode for palette textures (the disc error box, a movie):
// the screen still shows its font, green.
TEST(PanicScreen, ShowsTheMessageWhateverModeTheLastDrawingLeft)
{
    EXPECT_EXIT(
        {
            DEMOInitCW(nullptr);
            firstFrame = hostFrameNumber();
            hostConfig().frames = VIGetRetraceCount() + 10;
            ets_setOccMode(true);
            ets_setTexEnable(true);
            ets_setTlut32Mode(true);
            std::atexit(&reportScreen);
            errorf("palette");
        },
        ExitedWithCode(1), "paletteframes 9 green yes stray 0\n");
}
