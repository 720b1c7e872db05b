// The video layer: set-up per television format, the clear-colour rule,
// frames presented into the stand-in's dumps, and the frame clock.
#include "platform/demo_mw.h"
#include "platform/gcn_reset.h"
#include "platform/gcn_starter.h"

#include "gx/gx_record.h"
#include "gx_util.h"
#include "host/host.h"
#include "os/os.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Sets the stand-in's television format for one test.
struct TvFormat {
    // This initializer runs before the constructor's body, so it holds the format in force before
    // the overwrite.
    u32 saved = hostConfig().tvFormat;
    explicit TvFormat(u32 format) { hostConfig().tvFormat = format; }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so a
    // later test does not inherit the format.
    ~TvFormat() { hostConfig().tvFormat = saved; }
};

// Counts the logged GX calls with exactly this name. The bracket in the prefix keeps
// "GXSetViewport" from also counting "GXSetViewportJitter(...", and rfind from position 0 matches
// only at the start of a line.
int countCalls(const char* name)
{
    const std::string prefix = std::string(name) + "(";
    int n = 0;
    for (const std::string& line : GXHostCallLog())
        n += line.rfind(prefix, 0) == 0;
    return n;
}

} // namespace

TEST(VideoSetUp, EachTelevisionFormatGetsItsModeCutForOverscan)
{
    // The reported sizes are 640 x height x 2 bytes: 640 x 448 x 2 = 573440, and 640 x 496 x 2 =
    // 634880 for PAL.
    struct Case {
        u32 format;
        VITVMode tvMode;
        u16 efbHeight;
        const char* report;
    } cases[] = {
        {VI_NTSC, VI_TVMODE_NTSC_INT, 448, "fbSize = 573440\n"},
        {VI_PAL, VI_TVMODE_PAL_INT, 496, "fbSize = 634880\n"},
        {VI_MPAL, VI_TVMODE_MPAL_INT, 448, "fbSize = 573440\n"},
        {VI_EURGB60, VI_TVMODE_EURGB60_INT, 448, "fbSize = 573440\n"},
    };
    for (const Case& c : cases) {
        TvFormat tv(c.format);
        // Cleared in each pass, so the check below shows that this set-up set it and not the one
        // before.
        isNTSC = false;
        // The count runs on from pass to pass, so only its difference across the set-up can be
        // tested.
        const u32 retraces = VIGetRetraceCount();
        testing::internal::CaptureStdout();
        DEMOInitCW(nullptr);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.report), std::string::npos) << c.format;
        ASSERT_EQ(DEMOGetRenderModeObj(), rmode);
        EXPECT_EQ(rmode->viTVmode, c.tvMode);
        EXPECT_EQ(rmode->efbHeight, c.efbHeight);
        EXPECT_EQ(rmode->xfbHeight, c.efbHeight);
        EXPECT_TRUE(isNTSC) << "every format, PAL included";
        // The first buffer is shown cleared; the second takes the next frame.
        EXPECT_EQ(VIHostDisplayedBuffer(), DemoFrameBuffer1);
        EXPECT_EQ(DEMOGetCurrentBuffer(), DemoFrameBuffer2);
        EXPECT_EQ(VIGetRetraceCount(), retraces + 1) << "interlaced modes wait for one retrace";
    }
}

TEST(VideoSetUp, AGivenModeIsCopiedAndFieldRenderingJittersTheViewport)
{
    struct Case {
        u8 fieldRendering;
        const char* viewport;
    } cases[] = {{0, "GXSetViewport"}, {1, "GXSetViewportJitter"}};
    for (const Case& c : cases) {
        // A local copy, so that a write through the pointer would show in it. The cut from 528 to
        // 496 lines must appear only in rmode.
        GXRenderModeObj mine = GXPal528IntDf;
        mine.field_rendering = c.fieldRendering;
        testing::internal::CaptureStdout();
        DEMOInitCW(&mine);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(rmode, &mine);
        EXPECT_EQ(mine.efbHeight, 528) << "the caller's record is left as it was";
        EXPECT_EQ(rmode->efbHeight, 496);
        // Recording starts after the set-up, so the viewport counted is the one DEMOBeforeRender
        // sets.
        GXHostRecord(true);
        DEMOBeforeRender();
        GXHostRecord(false);
        EXPECT_EQ(countCalls(c.viewport), 1) << c.viewport;
    }
}

TEST(VideoSetUpDeathTest, AnUnknownTelevisionFormatPanics)
{
    // EXPECT_EXIT runs its block in a child process, so the bad format never reaches this one and
    // needs no TvFormat to undo it.
    for (u32 format : {3u, 4u, 6u, 0xFFFFFFFFu})
        EXPECT_EXIT(
            {
                hostConfig().tvFormat = format;
                DEMOInitCW(nullptr);
            },
            ExitedWithCode(1), "DEMOInit: invalid TV format")
            << format;
}

TEST(VideoFrames, TheDisplayIsClearedOnlyWhenTheColourChanges)
{
    testing::internal::CaptureStdout();
    DEMOInitCW(nullptr);
    testing::internal::GetCapturedStdout();
    // Earlier tests may have left a colour here, and the first row's clear depends on what is
    // stored.
    for (u8& b : _PrevBGColor)
        b = 0;
    struct Case {
        float r, g, b;
        int clears;
        u8 stored[4];
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1, {0, 0, 0, 127}}, // alpha 127 against the initial 0: the first frame clears
        {0.0f, 0.0f, 0.0f, 0, {0, 0, 0, 127}},
        {0.5f, 0.5f, 0.5f, 1, {127, 127, 127, 127}},
        {0.5f, 0.5f, 0.5f, 0, {127, 127, 127, 127}},
        {1.0f, 0.2f, 0.0f, 1, {255, 51, 0, 127}},
    };
    // The order of the rows matters: each is compared with the colour the row before it stored.
    // Components are scaled by 255 and lose their fraction, so 0.5 gives 127.5 and is stored as
    // 127.
    for (const Case& c : cases) {
        GXHostRecord(true);
        gleClear3f(c.r, c.g, c.b);
        GXHostRecord(false);
        EXPECT_EQ(countCalls("GXSetCopyClear"), c.clears) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(countCalls("GXCopyDisp"), c.clears);
        EXPECT_EQ(countCalls("GXSetViewport"), 1) << "the frame is prepared either way";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(_PrevBGColor[i], c.stored[i]) << i;
        // Presented with recording off, so calls made here stay out of the counts.
        gleFlip();
    }
}

TEST(VideoFrames, APresentedFrameIsShownAndDumped)
{
    const std::string dir = testing::TempDir() + "video_frames";
    std::filesystem::remove_all(dir); // no frame of an earlier run may stand in
    std::filesystem::create_directories(dir);
    testing::internal::CaptureStdout();
    DEMOInitCW(nullptr);
    testing::internal::GetCapturedStdout();
    // Set only around this one frame and cleared after the flip, so later tests write no dumps
    // here.
    hostConfig().dumpDir = dir;

    gleClear3f(0.2f, 0.4f, 0.6f);
    gxt::flatColour(640, 448);
    gxt::describePosColor();
    const f32 square[4][3] = {{100, 100, -0.5f}, {200, 100, -0.5f}, {200, 200, -0.5f}, {100, 200, -0.5f}};
    const GXColor red[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    gxt::quad4(square, red);
    // Must be read before gleFlip, which moves the current buffer on to the other one.
    void* drawnInto = DEMOGetCurrentBuffer();
    gleFlip();
    hostConfig().dumpDir.clear();

    EXPECT_EQ(VIHostDisplayedBuffer(), drawnInto);
    EXPECT_NE(DEMOGetCurrentBuffer(), drawnInto) << "the next frame goes into the other buffer";
    EXPECT_FALSE(VIHostIsBlack());
    EXPECT_EQ(lastVU1Time, 0.0f);
    EXPECT_NEAR(lastVSyncTime, 1.0f / 60.0f, 1e-6f) << "headless, a retrace takes one frame of virtual time";

    char name[32];
    // The dump is named after the retrace count as it stands after the flip, padded to six digits:
    // count 7 gives /frame_000007.png.
    std::snprintf(name, sizeof name, "/frame_%06u.png", VIGetRetraceCount());
    std::vector<u8> rgb;
    u32 w = 0, h = 0;
    ASSERT_TRUE(gxt::readPng(dir + name, rgb, w, h)) << dir + name;
    // The size is asserted because the pixel offsets below would otherwise run outside the
    // picture.
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(h, 448u);
    // The background 0.2, 0.4, 0.6 times 255 is 51, 102, 153. Only (150, 150) lies inside the red
    // square, which spans 100 to 200 both ways.
    struct Pixel {
        u32 x, y;
        int r, g, b;
    } pixels[] = {{50, 50, 51, 102, 153}, {150, 150, 255, 0, 0}, {600, 400, 51, 102, 153}};
    for (const Pixel& p : pixels) {
        // Rows are packed at three bytes a pixel: (150, 150) starts at (150 x 640 + 150) x 3 =
        // 288450.
        const u8* px = &rgb[(size_t(p.y) * w + p.x) * 3];
        // The display buffer's YCbCr loses a few levels.
        EXPECT_NEAR(px[0], p.r, 3) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 3) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, 3) << p.x << "," << p.y;
    }
}

TEST(VideoFramesDeathTest, ARestartDemandEndsTheProgramAtPresentation)
{
    // The demand is made in the child process, so it does not end the tests that follow. The
    // expected exit status carries the demand's number, 2, as a multiple of OS_RESET_HOTRESET.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            DEMOInitCW(nullptr);
            egcn_reset::setRestartDemand(2);
            gleFlip();
        },
        ExitedWithCode(OS_RESET_EXIT_BASE + 2 * OS_RESET_HOTRESET), "");
}

TEST(FrameClock, TimerStopCountsTheLowWordAcrossAWrap)
{
    // Forward only: just before a wrap of the low word a second ahead.
    const OSTime nearWrap = (OSGetTime() | 0xFFFFFFFFll) + 1 + 0x100000000ll - 0x100;
    // The low word of nearWrap is 0xFFFFFF00. The first row ends there without wrapping, and the
    // second starts there, so the clock never goes back. Its 0x200 ticks leave the low word at
    // 0x100, and 0x100 - 0xFFFFFF00 in 32 bits is 0x200 again, or 512 ticks.
    struct Case {
        OSTime start;
        OSTime ticks;
        float seconds;
    } cases[] = {
        {nearWrap - 40500000, 40500000, 1.0f},
        {nearWrap, 0x200, 512.0f / 40500000.0f},
    };
    for (const Case& c : cases) {
        OSHostSetTime(c.start);
        // Only 32 bits are kept, so a span is unambiguous below 2^32 ticks, about 106 seconds at
        // 40500000 a second.
        const u32 start = timerStart();
        OSHostAdvanceTime(c.ticks);
        EXPECT_FLOAT_EQ(timerStop(start), c.seconds) << c.ticks;
    }
}
