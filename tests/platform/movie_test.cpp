// Full-screen movies: the printed lines, the frames shown and their fade-in,
// Start, audio tracks (or none), placement, failures, the graphics state
// left behind, and the sample disc's logo movie against reviewed frames.
#include "platform/THPMain.h"
#include "platform/demo_mw.h"
#include "platform/pad_gcn.h"
#include "render/gcn/backend.h"

#include "../core/discFolder.h"
#include "gx/gx_record.h"
#include "gx_util.h"
#include "moviePlayback.h"
#include "host/host.h"
#include "movie/movieWrite.h"
#include "os/os.h"
#include "pad/pad.h"
#include "thp/thp.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class Movie : public testing::Test {
protected:
    DiscFolder disc{"movie"};
    std::string output;
    u32 retraces = 0;

    void SetUp() override
    {
        prepareMoviePlayer();
    }
    void TearDown() override
    {
        PADHostReset();
        DVDHostScriptDriveStatus({});
        DVDHostFailReads(0);
        GXHostRecord(false);
    }

    // Plays path; keeps what was printed and the retraces it took, and checks
    // that nothing was left allocated and that the player is stopped.
    void play(const char* path)
    {
        const u32 blocks = OSHostLiveBlocks(), before = VIGetRetraceCount();
        testing::internal::CaptureStdout();
        playVideo(path);
        output = testing::internal::GetCapturedStdout();
        retraces = VIGetRetraceCount() - before;
        EXPECT_EQ(OSHostLiveBlocks(), blocks) << path;
        EXPECT_TRUE(THPSimpleInit(0)) << "the player was left running";
        THPSimpleQuit();
    }

    const THPHostAudioLog& audio() const { return THPHostAudio(); }
};

u32 corruptFrame(Bytes& movie, u32 k)
{
    u32 at, jpegSize;
    std::memcpy(&at, &movie[THP_MOVIE_HEADER_SIZE + 8 * k], 4);
    std::memcpy(&jpegSize, &movie[at], 4);
    std::memset(&movie[at + 8 + jpegSize / 2], 0xFF, jpegSize / 2 - 2);
    return at;
}

// The konstant alpha of every frame drawn, from the recorded calls.
std::vector<int> drawnOpacities()
{
    std::vector<int> alphas;
    for (const std::string& line : GXHostCallLog()) {
        unsigned r, g, b, a;
        if (std::sscanf(line.c_str(), "GXSetTevKColor(0, (%u,%u,%u,%u))", &r, &g, &b, &a) == 4)
            alphas.push_back(int(a));
    }
    return alphas;
}

} // namespace

TEST_F(Movie, FailuresArePrintedAndTheGraphicsStateIsRestored)
{
    Bytes good = movieBytes(flatMovie(16, 16, 6, 1));
    Bytes truncated(good.begin(), good.begin() + 100);
    Bytes corrupt = good;
    corruptFrame(corrupt, 2);
    struct Case {
        const char* what;
        const Bytes* file;
        std::function<void()> before;
        const char* line;
        u32 decoded;
    } cases[] = {
        {"missing", nullptr, [] {}, "THPSimpleOpen fail\n", 0},
        {"truncated", &truncated, [] {}, "THPSimpleOpen fail\n", 0},
        // The header and table read, then a frame's read fails.
        {"preload read fails", &good, [] { DVDHostFailReads(1, 2); }, "THPSimplePreLoad fail\n", 0},
        {"corrupt third frame", &corrupt, [] {}, "Failed to decode video data\n", 2},
        // The drive asks for a retry before the first frame: its box shows, and playback ends.
        {"disc problem", &good, [] { DVDHostScriptDriveStatus({DVD_STATE_RETRY}); }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THPHostResetAudio();
        if (c.file)
            disc.write("movies/x.thp", *c.file);
        // A setting the player's drawing would change, and one that must be put back.
        GXSetTevKColorSel(GX_TEVSTAGE5, GX_TEV_KCSEL_K2);
        GXSetTevKAlphaSel(GX_TEVSTAGE15, GX_TEV_KASEL_K1_A);
        c.before();
        play("movies/x.thp");
        const std::string heap = " MB (0x";
        ASSERT_EQ(output.rfind("E playVideo(movies/x.thp): ", 0), 0u) << output;
        EXPECT_NE(output.find(heap), std::string::npos) << output;
        EXPECT_NE(output.find(std::string(c.line) + "L playVideo(movies/x.thp): "), std::string::npos) << output;
        EXPECT_EQ(audio().frames.size(), c.decoded);
        const GXState& s = GXHostSnapshot();
        for (int stage = 0; stage < int(GX_MAX_TEVSTAGE); ++stage) {
            EXPECT_EQ(s.tev[stage].kcsel, GX_TEV_KCSEL_1_4) << stage;
            EXPECT_EQ(s.tev[stage].kasel, GX_TEV_KASEL_1) << stage;
        }
        EXPECT_EQ(s.cullMode, GX_CULL_FRONT) << "the engine's fixed state";
        std::filesystem::remove(disc.root / "output/movies/x.thp");
    }
}

TEST_F(Movie, AOneFrameMovieShowsOneFrame)
{
    disc.write("movies/one.thp", movieBytes(flatMovie(32, 16, 1, 1)));
    play("Movies\\One.THP");
    EXPECT_EQ(output.find("fail"), std::string::npos) << output;
    // A retrace to wait for, the presentation, the one after clean-up.
    EXPECT_EQ(retraces, 3u);
    ASSERT_EQ(audio().frames.size(), 1u);
    EXPECT_EQ(audio().starts, 1u);
    EXPECT_EQ(audio().stops, 1u);
    EXPECT_EQ(audio().startRetrace, VIGetRetraceCount() - 1) << "audio starts once the first frame is shown";
}

TEST_F(Movie, TheFadeInReachesFullOpacityAtTheTwentyFirstFrame)
{
    disc.write("movies/fade.thp", movieBytes(flatMovie(8, 8, 24)));
    GXHostRecord(true);
    play("movies/fade.thp");
    const std::vector<int> alphas = drawnOpacities();
    ASSERT_EQ(alphas.size(), 24u);
    EXPECT_EQ(alphas[0], 0);
    EXPECT_EQ(alphas[10], 128);
    for (int i = 1; i < 20; ++i)
        EXPECT_LT(alphas[i - 1], alphas[i]) << i;
    EXPECT_LT(alphas[19], 255);
    for (int i = 20; i < 24; ++i)
        EXPECT_EQ(alphas[i], 255) << i;
    // Each frame is shown for two retraces.
    EXPECT_EQ(retraces, 2u * 24 + 1);
}

TEST_F(Movie, StartStopsBeforeTheNextFrame)
{
    disc.write("movies/long.thp", movieBytes(flatMovie(8, 8, 30, 1)));
    // Frame i is presented at retrace 2i + 2 from here: Start is seen after frame 3.
    const u32 at = hostFrameNumber() + 8;
    std::string message;
    ASSERT_TRUE(PADHostLoadScript(std::to_string(at) + " 0 press START\n", message)) << message;
    play("movies/long.thp");
    EXPECT_EQ(audio().frames.size(), 4u);
    EXPECT_EQ(audio().stops, 1u);
    EXPECT_EQ(output.find("fail"), std::string::npos) << output;
}

TEST_F(Movie, TheTrackFollowsTheClockAndAMovieWithoutAudioPlaysSilent)
{
    struct Case {
        u32 tracks;
        OSTime tick;
        s32 track;
    } cases[] = {{0, 7, -1}, {3, 3 * 1000 + 2, 2}, {3, 3 * 1000, 0}, {1, 12345, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        THPHostResetAudio();
        disc.write("movies/a.thp", movieBytes(flatMovie(8, 8, 3, c.tracks)));
        OSHostSetTime(c.tick);
        play("movies/a.thp");
        EXPECT_EQ(output.find("fail"), std::string::npos) << output;
        EXPECT_EQ(retraces, 2u * 3 + 1);
        if (c.track < 0) {
            EXPECT_TRUE(audio().frames.empty());
            continue;
        }
        ASSERT_EQ(audio().frames.size(), 3u);
        for (const THPHostAudioFrame& f : audio().frames)
            EXPECT_EQ(f.track, c.track);
    }
}

TEST_F(Movie, IsCentredOrPlacedAtTheEdgeWhenLarger)
{
    // The frame is 640 x 448.
    struct Case {
        u32 w, h;
        float x, y;
    } cases[] = {{320, 224, 160, 112}, {321, 225, 159, 111}, {640, 448, 0, 0}, {700, 480, 0, 0}, {160, 500, 240, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        disc.write("movies/big.thp", movieBytes(flatMovie(c.w, c.h, 1)));
        GXHostRecord(true);
        play("movies/big.thp");
        EXPECT_EQ(output.find("fail"), std::string::npos) << output;
        // The picture's corners, from the recorded vertices.
        std::vector<float> corners;
        for (const std::string& line : GXHostCallLog()) {
            float x, y, z;
            if (std::sscanf(line.c_str(), "GXPosition3f32(%f, %f, %f)", &x, &y, &z) == 3)
                corners.insert(corners.end(), {x, y});
        }
        ASSERT_EQ(corners.size(), 8u);
        EXPECT_EQ(corners[0], c.x);
        EXPECT_EQ(corners[1], c.y);
        EXPECT_EQ(corners[4], c.x + float(c.w));
        EXPECT_EQ(corners[5], c.y + float(c.h));
    }
}

// The sample disc's logo: half faded in at its 11th frame, whole at its 37th.
// Start ends each play right after the frame wanted, which stays on show.
TEST_F(Movie, TheLogoMovieMatchesItsReviewedFrames)
{
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    for (u32 frame : {10u, 36u}) {
        PADHostReset();
        std::string message;
        const u32 at = hostFrameNumber() + 2 * frame + 2;
        ASSERT_TRUE(PADHostLoadScript(std::to_string(at) + " 0 press START\n", message)) << message;
        play("misc/legal/logo_vorn_ntsc.thp");
        EXPECT_EQ(output.find("fail"), std::string::npos) << output;
        EXPECT_EQ(audio().frames.back().frame, frame);
        char name[32];
        std::snprintf(name, sizeof name, "logo_%03u", frame);
        expectShownMovie(name);
    }
}
