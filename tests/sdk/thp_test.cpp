// The movie player: checking a movie before trusting it, decoding a frame a
// call with the reads ahead, looping or ending, drawing with an opacity, and
// the audio handed out per frame.
#include "thp/thp.h"

#include "../core/discFolder.h"
#include "gx_util.h"
#include "movie/movieWrite.h"
#include "os/os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Overwrites four bytes in the machine's own byte order. Copying lets the offset be unaligned; the
// vector is not grown, so the four bytes must already exist.
void put32(Bytes& b, size_t at, u32 v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Reads a word back the same way put32 stores it.
u32 get32(const Bytes& b, size_t at)
{
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Where frame k's record lies (offset, size) in a movie's bytes.
u32 recordOffset(const Bytes& b, u32 k)
{
    // The frame table follows the header directly, with eight bytes an entry: the offset first,
    // then the size four bytes later.
    return get32(b, THP_MOVIE_HEADER_SIZE + 8 * k);
}

// The player started, a movie open with its buffer, torn down again.
class Player : public testing::Test {
protected:
    DiscFolder disc{"thp"};
    // Owned by the fixture and lent to the player, which reads frames into it until the movie is
    // closed.
    void* buffer = nullptr;
    GXRenderModeObj mode = GXNtsc480IntDf;

    void SetUp() override
    {
        // The drawing surface is 64 by 48, and the render mode is cut down to the same size so
        // that picture coordinates are pixels.
        gxt::init(64, 48, {0, 0, 0, 255});
        mode.fbWidth = 64;
        mode.efbHeight = 48;
        THPHostResetAudio();
        ASSERT_TRUE(THPSimpleInit(0));
    }
    void TearDown() override
    {
        // The player stops before its buffer is freed, because a read ahead may still be on its
        // way into that memory. The last call cancels any failure a test has set up, so it cannot
        // reach the next one.
        THPSimpleQuit();
        freeBuffer();
        DVDHostFailReads(0);
    }
    void freeBuffer()
    {
        // OSFree accepts null, and clearing the pointer lets TearDown call this again after a test
        // has already freed the buffer.
        OSFree(buffer);
        buffer = nullptr;
    }
    // Replaces the same file each time, so a test can open one movie after another, provided the
    // last one was closed or refused.
    bool open(const Bytes& movie)
    {
        disc.write("m.thp", movie);
        return THPSimpleOpen("output/m.thp");
    }
    // The order matters: the memory needed depends on the open movie, and preloading needs the
    // buffer. If a later step fails, the buffer stays with the fixture and TearDown frees it.
    bool openAndPreload(const Bytes& movie, BOOL loop)
    {
        if (!open(movie))
            return false;
        buffer = OSAlloc(THPSimpleCalcNeedMemory());
        return THPSimpleSetBuffer(static_cast<u8*>(buffer)) && THPSimplePreLoad(loop);
    }
};

} // namespace

TEST_F(Player, RefusesMoviesThatDoNotCheckOut)
{
    // Three frames of 16 by 8 with one audio track, so the cases that spoil audio fields have
    // something to spoil.
    const Bytes good = movieBytes(flatMovie(16, 8, 3, 1));
    ASSERT_FALSE(good.empty());
    const u32 last = recordOffset(good, 2);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"cut in the header", [](Bytes& b) { b.resize(40); }},
        {"cut in the table", [](Bytes& b) { b.resize(THP_MOVIE_HEADER_SIZE + 12); }},
        {"cut in the last frame", [&](Bytes& b) { b.resize(last + 20); }},
        {"mark", [](Bytes& b) { b[0] = 'X'; }},
        {"version", [](Bytes& b) { put32(b, 4, 2); }},
        {"width 0", [](Bytes& b) { put32(b, 8, 0); }},
        {"height 1025", [](Bytes& b) { put32(b, 12, 1025); }},
        {"no frames", [](Bytes& b) { put32(b, 16, 0); }},
        {"frames beyond the file", [](Bytes& b) { put32(b, 16, 0x40000000); }},
        {"frame rate 0", [](Bytes& b) { put32(b, 20, 0); }},
        {"17 tracks", [](Bytes& b) { put32(b, 24, 17); }},
        {"3 channels", [](Bytes& b) { put32(b, 28, 3); }},
        {"channels without tracks", [](Bytes& b) { put32(b, 24, 0); }},
        {"sample rate 0", [](Bytes& b) { put32(b, 32, 0); }},
        {"table not aligned", [](Bytes& b) { put32(b, 36, 68); }},
        {"table inside the header", [](Bytes& b) { put32(b, 36, 0); }},
        {"largest frame wrong", [](Bytes& b) { put32(b, 40, get32(b, 40) - 1); }},
        {"padding", [](Bytes& b) { b[50] = 1; }},
        {"frame inside the table", [](Bytes& b) { put32(b, THP_MOVIE_HEADER_SIZE, 64); }},
        {"frame not aligned", [](Bytes& b) { put32(b, THP_MOVIE_HEADER_SIZE, get32(b, THP_MOVIE_HEADER_SIZE) + 4); }},
        {"frame past the end", [](Bytes& b) { put32(b, THP_MOVIE_HEADER_SIZE + 4, 0x7FFFFFF0); }},
    };
    // Each case starts from a fresh copy of the good movie, so the one edit is the sole cause of
    // the refusal. A refused movie must not count as open: the total stays 0, and the next open is
    // not turned away for that reason.
    for (const Case& c : cases) {
        Bytes b = good;
        c.spoil(b);
        EXPECT_FALSE(open(b)) << c.what;
        EXPECT_STRNE(THPHostLastError(), "") << c.what;
        EXPECT_EQ(THPSimpleGetTotalFrame(), 0u) << c.what;
    }
    EXPECT_FALSE(THPSimpleOpen("output/none.thp"));
    // A path that climbs out of the disc's folder is refused like a missing file.
    EXPECT_FALSE(THPSimpleOpen("../m.thp"));
    ASSERT_TRUE(open(good));
    EXPECT_EQ(THPSimpleGetTotalFrame(), 3u);
    // These are the same bytes that have just opened, so the refusal comes from the movie already
    // open.
    EXPECT_FALSE(open(good)) << "one movie at a time";
}

TEST_F(Player, DecodesAFrameACallThenEndsOrLoops)
{
    const Bytes movie = movieBytes(flatMovie(8, 8, 6));
    for (BOOL loop : {FALSE, TRUE}) {
        ASSERT_TRUE(openAndPreload(movie, loop));
        EXPECT_EQ(THPSimpleDrawCurrentFrame(&mode, 0, 0, 8, 8, 1.0f), -1) << "nothing decoded yet";
        std::vector<s32> results, frames;
        // Nine calls on six frames go three past the end. Looping, the seventh call gives frame 0
        // again and the ninth frame 2; without looping, decoding reports the end and drawing keeps
        // showing frame 5.
        for (int i = 0; i < 9; ++i) {
            results.push_back(THPSimpleDecode(0));
            frames.push_back(THPSimpleDrawCurrentFrame(&mode, 0, 0, 8, 8, 1.0f));
        }
        if (loop) {
            EXPECT_EQ(results, std::vector<s32>(9, THP_DECODE_OK));
            EXPECT_EQ(frames, (std::vector<s32>{0, 1, 2, 3, 4, 5, 0, 1, 2}));
        } else {
            EXPECT_EQ(results, (std::vector<s32>{0, 0, 0, 0, 0, 0, THP_DECODE_END, THP_DECODE_END, THP_DECODE_END}));
            EXPECT_EQ(frames, (std::vector<s32>{0, 1, 2, 3, 4, 5, 5, 5, 5}));
        }
        EXPECT_EQ(DVDHostPendingReads() > 0, loop != FALSE) << "a looping movie keeps reading ahead";
        EXPECT_TRUE(THPSimpleClose());
        // Closing leaves no read pending, which is what allows the buffer to be freed next.
        EXPECT_EQ(DVDHostPendingReads(), 0u);
        freeBuffer();
    }
}

TEST_F(Player, ACorruptOrUnreadableFrameFailsItsDecode)
{
    Bytes movie = movieBytes(flatMovie(8, 8, 6));
    // Frame 1's JPEG data (past its markers) overwritten.
    const u32 at = recordOffset(movie, 1), jpegSize = get32(movie, at);
    // The record starts with two words, the first being the JPEG size, and the data follows at 8.
    // The second half is overwritten up to the last two bytes or so: with a size of 400, bytes 200
    // to 397 change and 398 and 399 stay.
    std::memset(&movie[at + 8 + jpegSize / 2], 0xFF, jpegSize / 2 - 2);
    ASSERT_TRUE(openAndPreload(movie, FALSE));
    EXPECT_EQ(THPSimpleDecode(0), THP_DECODE_OK);
    EXPECT_EQ(THPSimpleDecode(0), THP_DECODE_FAILED);
    EXPECT_STRNE(THPHostLastError(), "");
    THPSimpleClose();
    freeBuffer();

    // A record whose sizes do not add up.
    movie = movieBytes(flatMovie(8, 8, 6));
    // The JPEG size is raised by one while the table's record size stays, so the two disagree.
    // Frames 0 and 1 still decode.
    put32(movie, recordOffset(movie, 2), get32(movie, recordOffset(movie, 2)) + 1);
    ASSERT_TRUE(openAndPreload(movie, FALSE));
    for (s32 want : {THP_DECODE_OK, THP_DECODE_OK, THP_DECODE_FAILED})
        EXPECT_EQ(THPSimpleDecode(0), want) << THPHostLastError();
    THPSimpleClose();
    freeBuffer();

    // A read ahead that fails: frame 4, issued once frame 0 is decoded.
    ASSERT_TRUE(openAndPreload(movieBytes(flatMovie(8, 8, 6)), FALSE));
    // Set after preloading, so the frames already in memory are unharmed and the next read is the
    // one to fail. The error shows up when its frame is due, at the fifth decode, and not when the
    // read was issued.
    DVDHostFailReads(1);
    for (s32 want : {THP_DECODE_OK, THP_DECODE_OK, THP_DECODE_OK, THP_DECODE_OK, THP_DECODE_FAILED})
        EXPECT_EQ(THPSimpleDecode(0), want) << THPHostLastError();
    THPSimpleClose();
    freeBuffer();

    ASSERT_TRUE(open(movieBytes(flatMovie(8, 8, 6))));
    buffer = OSAlloc(THPSimpleCalcNeedMemory());
    ASSERT_TRUE(THPSimpleSetBuffer(static_cast<u8*>(buffer)));
    // With the failure set before preloading, the preload itself fails, and a decode after it
    // fails too.
    DVDHostFailReads(1);
    EXPECT_FALSE(THPSimplePreLoad(TRUE));
    EXPECT_EQ(THPSimpleDecode(0), THP_DECODE_FAILED);
}

TEST_F(Player, HandsOutTheChosenTracksSamplesPerFrame)
{
    // 3 frames at 30 per second of 8 kHz stereo: 266, 267 and 267 samples.
    ASSERT_TRUE(openAndPreload(movieBytes(flatMovie(8, 8, 3, 2, 8000, 2)), FALSE));
    THPAudioInfo info{};
    ASSERT_TRUE(THPSimpleGetAudioInfo(&info));
    EXPECT_EQ(info.sndNumTracks, 2u);
    EXPECT_EQ(info.sndChannels, 2u);
    EXPECT_EQ(info.sndFrequency, 8000u);
    // 8000 samples a second for 3 frames at 30 a second make 800, counted per channel.
    EXPECT_EQ(info.sndNumSamples, 800u);
    // The refused call must not use up a frame: the three decodes below still log frames 0 to 2.
    EXPECT_EQ(THPSimpleDecode(2), THP_DECODE_FAILED) << "no third track";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(THPSimpleDecode(1), THP_DECODE_OK);
    const THPHostAudioLog& log = THPHostAudio();
    ASSERT_EQ(log.frames.size(), 3u);
    // A frame gets the difference between rounded-down running totals, 266, 533 and 800, so no
    // sample is lost to rounding.
    const u32 samples[3] = {266, 267, 267};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(log.frames[i].frame, i);
        EXPECT_EQ(log.frames[i].track, 1);
        EXPECT_EQ(log.frames[i].samples, samples[i]);
    }
    // 800 samples of two interleaved channels.
    ASSERT_EQ(log.samples.size(), 1600u);
    for (size_t i = 0; i < log.samples.size(); ++i)
        ASSERT_EQ(log.samples[i], 2000 + s16(i % 2)) << i;

    // The second start comes while audio is already playing and is not counted.
    THPSimpleAudioStart();
    THPSimpleAudioStart();
    THPSimpleAudioStop();
    EXPECT_EQ(log.starts, 1u);
    EXPECT_EQ(log.stops, 1u);
    EXPECT_FALSE(log.playing);
}

TEST_F(Player, AMovieWithoutAudioIgnoresTheTrack)
{
    ASSERT_TRUE(openAndPreload(movieBytes(flatMovie(8, 8, 2)), FALSE));
    // Both numbers would be out of range in a movie that has tracks.
    EXPECT_EQ(THPSimpleDecode(5), THP_DECODE_OK);
    EXPECT_EQ(THPSimpleDecode(-1), THP_DECODE_OK);
    EXPECT_TRUE(THPHostAudio().frames.empty());
}

TEST_F(Player, DrawsThePictureAtItsPlaceWithTheOpacity)
{
    ASSERT_TRUE(openAndPreload(movieBytes(flatMovie(16, 8, 2)), FALSE));
    ASSERT_EQ(THPSimpleDecode(0), THP_DECODE_OK);
    // The second decode moves on to frame 1, so the draw must return 1 and show that frame's
    // colour.
    ASSERT_EQ(THPSimpleDecode(0), THP_DECODE_OK);
    u8 want[3];
    flatMovieColour(1, want);
    for (f32 alpha : {1.0f, 0.5f, 0.0f}) {
        gxt::clear({0, 0, 0, 255});
        EXPECT_EQ(THPSimpleDrawCurrentFrame(&mode, 10, 20, 16, 8, alpha), 1);
        const std::vector<u8> rgb = gxt::readEfb(64, 48);
        for (u32 y = 0; y < 48; ++y)
            for (u32 x = 0; x < 64; ++x) {
                // The picture covers x 10 to 25 and y 20 to 27, and pixels outside must stay
                // black.
                const bool inside = x >= 10 && x < 26 && y >= 20 && y < 28;
                for (int k = 0; k < 3; ++k) {
                    const int got = rgb[3 * (y * 64 + x) + k];
                    // Blending over black leaves the colour times the opacity: a channel of 200 at
                    // 0.5 gives 100. The comparison allows 4 either way.
                    const int expect = inside ? int(want[k] * alpha) : 0;
                    ASSERT_NEAR(got, expect, 4) << "alpha " << alpha << " at " << x << "," << y;
                }
            }
    }
}
