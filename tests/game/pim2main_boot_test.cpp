// The boot sequence: the legal screen's length, fades and skip rules in
// either television standard, the logo movies chosen by the standard, the
// sequence running once before the first level loads, and the sample disc's
// legal screen against its reviewed picture.
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "effects/FSMB.h"
#include "effects/FSSprite.h"
#include "engineReady.h"
#include "game/pim2main.h"
#include "gx_util.h"
#include "host/host.h"
#include "pad/pad.h"
#include "platform/demo_mw.h"
#include "platform/pad_gcn.h"
#include "render/Bitmap.h"
#include "render/gcn/backend.h"
#include "vi/vi.h"
#include "questionPoolScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

// What each presented frame showed: the fader's cover and the brightness of
// the middle of the screen, where the picture lies.
struct Shown {
    float cover;
    int centre;
};
std::vector<Shown>* g_shown = nullptr;
// The picture of the frame numbered g_keepFrame (from 1), when set.
struct Kept {
    std::vector<u8> rgb;
    u32 width = 0, height = 0;
};
Kept* g_kept = nullptr;
size_t g_keepFrame = 0;

void recordShown(u32)
{
    if (!g_shown)
        return;
    std::vector<u8> rgb;
    u32 w = 0, h = 0;
    int centre = -1;
    if (VIHostCapture(rgb, w, h))
        centre = rgb[3 * ((h / 2) * w + w / 2)];
    g_shown->push_back({theFSSprite.alpha.getTarget(), centre});
    if (g_kept && g_shown->size() == g_keepFrame)
        *g_kept = {std::move(rgb), w, h};
}

// The television standard as the game reads it, put back afterwards.
class NtscScope {
public:
    explicit NtscScope(bool ntsc) : saved_(isNTSC) { isNTSC = ntsc; }
    ~NtscScope() { isNTSC = saved_; }

private:
    bool saved_;
};

// Video, drawing and pads set up as the program has them before its first
// frame, over the sample disc; the pads at rest unless a test scripts them.
class Boot : public testing::Test {
protected:
    void SetUp() override
    {
        ensureEngine();
        DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
        DEMOInitCW(nullptr);
        drawInit();
        eInputManager::create();
        PADHostReset();
        hostSetRetraceHook(&recordShown);
        g_shown = &shown;
    }
    void TearDown() override
    {
        g_shown = nullptr;
        g_kept = nullptr;
        hostSetRetraceHook(nullptr);
        PADHostReset();
    }

    // Pad changes at frames counted from the next one presented.
    void scriptPad(const std::vector<std::pair<int, std::string>>& changes)
    {
        std::string text;
        for (const auto& [frame, command] : changes)
            text += std::to_string(hostFrameNumber() + 1 + frame) + " 0 " + command + "\n";
        std::string message;
        ASSERT_TRUE(PADHostLoadScript(text, message)) << message;
    }

    // A white picture of the size the loading screen letter-boxes.
    static eRef<eBitmap> whitePicture()
    {
        return eRef<eBitmap>(new eCheckerboard(512, 256, 16, 16, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFFFFFFFFu));
    }

    std::vector<Shown> shown;
    // The menus' questions go back to the pool with the application.
    QuestionPoolScope pool;
    ePim2Gamelet app;
};

} // namespace

TEST_F(Boot, TheLegalScreenFadesInHoldsAndFadesOutPerStandard)
{
    struct Case {
        bool ntsc;
        int frames, fade;
    } cases[] = {{true, 180, 30}, {false, 150, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntsc ? "NTSC" : "PAL");
        NtscScope tv(c.ntsc);
        shown.clear();
        app.showFullscreenBitmap(whitePicture(), 0.5f, 2.0f, 0.5f, false);
        ASSERT_EQ(int(shown.size()), c.frames);
        const float a = float(c.fade);
        // First frame k = 1, the middle, the last; each as the fader's cover
        // and as the picture's brightness 1 - cover.
        const struct {
            int k;
            float cover;
        } samples[] = {{1, 1.0f - 1.0f / a}, {c.fade - 1, 1.0f / a}, {c.fade, 0.0f}, {c.frames / 2, 0.0f},
                       {c.frames - c.fade, 0.0f}, {c.frames - c.fade + 1, 1.0f / a}, {c.frames, 1.0f}};
        for (const auto& s : samples) {
            SCOPED_TRACE(s.k);
            const Shown& f = shown[size_t(s.k - 1)];
            EXPECT_NEAR(f.cover, s.cover, 1e-6f);
            EXPECT_NEAR(f.centre, 255.0f * (1.0f - s.cover), 3.0f);
        }
        int fadingIn = 0, holding = 0, fadingOut = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            (shown[i].cover == 0.0f ? holding : i < shown.size() / 2 ? fadingIn : fadingOut) += 1;
        // The frame at k = a is the first of the hold: fading frames are
        // those covered at all.
        EXPECT_EQ(fadingIn, c.fade - 1);
        EXPECT_EQ(holding, c.frames - 2 * c.fade + 1);
        EXPECT_EQ(fadingOut, c.fade);
        // The loading screen it used is gone and a frame counts as drawn.
        EXPECT_FALSE(app._loadingActive);
        EXPECT_FALSE(app._loadingImage);
        EXPECT_FALSE(app._loadingChecker);
        EXPECT_TRUE(app._frameDrawn);
        EXPECT_TRUE(theFSSprite.suppressed);
        EXPECT_EQ(theFSSprite.color.x, 0.0f);
        EXPECT_EQ(theFSSprite.color.y, 0.0f);
        EXPECT_EQ(theFSSprite.color.z, 0.0f);
    }
}

TEST_F(Boot, SkipRules)
{
    NtscScope tv(true);
    struct Case {
        const char* what;
        bool skippable;
        std::vector<std::pair<int, std::string>> pad;
        int frames;
    } cases[] = {
        {"nothing pressed", true, {}, 180},
        {"A and Start pressed, not skippable", false, {{5, "press A START"}, {20, "release A"}, {30, "press A"}}, 180},
        {"A held from the start, then let go and pressed", true, {{-1, "press A"}, {40, "release A"}, {60, "press A"}}, 61},
        {"A held from the start and never let go", true, {{-1, "press A"}}, 180},
        {"A pressed after being up", true, {{10, "press A"}}, 11},
        {"Start", true, {{7, "press START"}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PADHostReset();
        eInputManager::update();
        scriptPad(c.pad);
        // A press "before" the first frame is in place when the picture starts.
        eInputManager::update();
        shown.clear();
        app.showFullscreenBitmap(whitePicture(), 0.5f, 2.0f, 0.5f, c.skippable);
        EXPECT_EQ(int(shown.size()), c.frames);
        EXPECT_FALSE(app._loadingActive);
    }
}

TEST_F(Boot, MoviesFollowTheStandardAndTheLegalScreenEndsTheSequence)
{
    struct Case {
        bool ntsc;
        const char* suffix;
        int frames;
    } cases[] = {{true, "_ntsc.thp", 2 * 81 + 180}, {false, "_pal.thp", 2 * 81 + 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        NtscScope tv(c.ntsc);
        theFSMB.alpha.set(0.7f);
        shown.clear();
        testing::internal::CaptureStdout();
        app.prepareDemo();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string zelto = std::string("E playVideo(misc\\legal\\logo_zelto") + c.suffix + ")";
        const std::string vorn = std::string("E playVideo(misc\\legal\\logo_vorn") + c.suffix + ")";
        EXPECT_THAT(out, HasSubstr(zelto));
        EXPECT_THAT(out, HasSubstr(vorn));
        EXPECT_LT(out.find(zelto), out.find(vorn)) << out;
        EXPECT_EQ(out.find("fail"), std::string::npos) << out;
        // Each 40-frame movie shows its frames two retraces each, then one
        // more; the legal screen follows.
        EXPECT_EQ(int(shown.size()), c.frames);
        EXPECT_EQ(theFSMB.alpha.getTarget(), 0.0f);
        EXPECT_FALSE(app._loadingActive);
    }
}

namespace {

// The application with its level loads noted instead of done.
class LoadRecorder : public ePim2Gamelet {
public:
    std::vector<int> loads;
    int retracesAtLoad = -1;
    void loadLevel(int n) override
    {
        loads.push_back(n);
        retracesAtLoad = int(VIGetRetraceCount());
    }
};

} // namespace

TEST_F(Boot, RunsOnceAProgramRunOnTheFirstFrameBeforeTheFirstLevel)
{
    ePim2Gamelet::_BootShown = false;
    NtscScope tv(true);
    const int start = int(VIGetRetraceCount());
    testing::internal::CaptureStdout();
    LoadRecorder first;
    first._startLevel = 1;
    first.createObserver();
    first.tick(1.0f / 60.0f);
    const int afterBoot = first.retracesAtLoad;
    first.tick(1.0f / 60.0f);
    LoadRecorder second;
    second._startLevel = 1;
    second.createObserver();
    second.tick(1.0f / 60.0f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ePim2Gamelet::_BootShown);
    // Two movies, once.
    size_t plays = 0;
    for (size_t at = out.find("E playVideo("); at != std::string::npos; at = out.find("E playVideo(", at + 1))
        ++plays;
    EXPECT_EQ(plays, 2u) << out;
    // The boot's frames come before the level loads, in the same frame.
    EXPECT_EQ(afterBoot - start, 2 * 81 + 180);
    EXPECT_EQ(first.loads, std::vector<int>{1});
    EXPECT_EQ(second.loads, std::vector<int>{1});
}

TEST_F(Boot, TheSampleDiscsLegalScreenMatchesTheReviewedPicture)
{
    NtscScope tv(true);
    eRef<eBitmap> legal = app.loadImage("misc/legal/legal_lines_usa.bmp");
    ASSERT_TRUE(legal);
    EXPECT_EQ(legal->width, 512);
    EXPECT_EQ(legal->height, 256);
    // The middle of the hold: the picture at full brightness, letter-boxed.
    Kept middle;
    g_kept = &middle;
    g_keepFrame = 90;
    app.showFullscreenBitmap(legal, 0.5f, 2.0f, 0.5f, false);
    ASSERT_EQ(shown.size(), 180u);
    ASSERT_FALSE(middle.rgb.empty());
    gxt::expectGolden("pim2_legal_screen", middle.rgb, middle.width, middle.height, "game");
}
