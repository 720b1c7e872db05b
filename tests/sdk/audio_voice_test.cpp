// The voices: DSP ADPCM decoding, the loop, one-shot ends, the resampler and
// voice stealing; auxiliary RAM and its manager.
#include "audioRig.h"

using namespace audiotest;

namespace {

struct DecodeCase {
    const char* what;
    u8 predScale;
    s16 h1, h2;
    std::vector<u8> nibbles;
    std::vector<s16> want; // worked by hand from the frame formula
};

} // namespace

TEST(AudioDecode, FramesGiveTheSamplesWorkedByHand)
{
    const DecodeCase cases[] = {
        // Pair 0 (0, 0), scale 2: nibble x 4.
        {"plain scale", 0x02, 0, 0, {1, 2, 3, 0xF, 0x8, 7}, {4, 8, 12, -4, -32, 28}},
        // Pair 1 (2048, 0), scale 0: nibble + h1.
        {"first-order", 0x10, 100, 0, {1, 1, 0xF, 0}, {101, 102, 101, 101}},
        // Pair 2 (4096, -2048), scale 1: 2n + 2 h1 - h2; 2 + 20 - 4 = 18, 0 + 36 - 10 = 26, -4 + 52 - 18 = 30.
        {"second-order", 0x21, 10, 4, {1, 0, 0xE}, {18, 26, 30}},
        // Pair 3 (3584, -1536): (3584 + 1024) >> 11 = 2, (7168 - 1536 + 1024) >> 11 = 3, (10752 - 3072 + 1024) >> 11 = 4.
        {"rounding", 0x30, 1, 0, {0, 0, 0}, {2, 3, 4}},
        // Pair 1 below zero: (-6144 + 1024) >> 11 = -2.5, floored.
        {"rounds down", 0x10, -3, 0, {0}, {-3}},
        // Pair 4 (1024, 0): (3072 + 1024) >> 11 = 2, (2048 + 1024) >> 11 = 1, then 1 for ever.
        {"halving", 0x40, 3, 0, {0, 0, 0}, {2, 1, 1}},
        // Scale 15 saturates both ways.
        {"saturates", 0x0F, 0, 0, {7, 8}, {32767, -32768}},
    };
    for (const DecodeCase& c : cases) {
        s16 h1 = c.h1, h2 = c.h2;
        std::vector<s16> got;
        for (u8 n : c.nibbles)
            got.push_back(DSPHostDecodeNibble(n, c.predScale, kCoefs, &h1, &h2));
        EXPECT_EQ(got, c.want) << c.what;
    }
    // Whole frames: the first sample of each frame's byte is the high nibble.
    const std::vector<u8> frames = frame(0x02, {1, 2, 3}) + frame(0x10, {1, 0xF});
    std::vector<s16> out(16);
    s16 h1 = 0, h2 = 0;
    DSPHostDecode(frames.data(), 16, kCoefs, &h1, &h2, out.data());
    EXPECT_EQ(std::vector<s16>(out.begin(), out.begin() + 3), (std::vector<s16>{4, 8, 12}));
    EXPECT_EQ(out[13], 0);
    EXPECT_EQ(out[14], 1);
    EXPECT_EQ(out[15], 0);
}

TEST(AudioVoice, PlaysTheDecodedSamplesAtUnity)
{
    Rig rig;
    // Two frames; the end is the last nibble of the second (16 + 15).
    rig.start(frame(0x02, {1, 2, 3, 0xF, 0x8, 7}) + frame(0x10, {1, 1}), 31, false);
    rig.frames(1);
    const std::vector<s16> l = rig.left();
    EXPECT_EQ(std::vector<s16>(l.begin(), l.begin() + 6), (std::vector<s16>{4, 8, 12, -4, -32, 28}));
    // The second frame goes on from the first's last sample (0).
    EXPECT_EQ(l[14], 1);
    EXPECT_EQ(l[15], 2);
    EXPECT_EQ(rig.out[1], 4) << "centred: the right side plays the same";
}

TEST(AudioVoice, EachLoopStartsFromTheLoopBlock)
{
    Rig rig;
    // One frame of +1 steps; the loop block restarts at 1000 with scale 1 (+2 steps).
    AXVPB* v = rig.start(frame(0x10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 15, true, 1.0f,
                         AX_SRC_TYPE_NONE, {0x11, 1000, 0});
    rig.frames(1);
    const std::vector<s16> l = rig.left();
    for (int i = 0; i < 14; ++i)
        ASSERT_EQ(l[i], i + 1) << i;
    // Both passes after the first start from the loop block, not from where the last one ended.
    for (int pass = 1; pass <= 2; ++pass)
        for (int i = 0; i < 14; ++i)
            ASSERT_EQ(l[14 * pass + i], 1000 + 2 * (i + 1)) << "pass " << pass << " sample " << i;
    EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
}

TEST(AudioVoice, OneShotStopsAtItsEndAndFallsSilent)
{
    Rig rig;
    AXVPB* v = rig.start(constantFrame(), 15, false, 1.0f, AX_SRC_TYPE_NONE, {}, 500);
    rig.frames(2);
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
    const std::vector<s16> l = rig.left();
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(l[i], 500) << i;
    for (size_t i = 14; i < l.size(); ++i)
        ASSERT_EQ(l[i], 0) << i;
}

TEST(AudioVoice, AnAddressOutsideAuxiliaryRamStopsTheVoice)
{
    const u32 cases[][2] = {
        {2 * AR_SIZE - 6, 2 * AR_SIZE + 64}, // runs off the end
        {0xFFFFFFF0u, 0xFFFFFFFFu},          // starts far outside
    };
    for (const auto& c : cases) {
        Rig rig;
        AXVPB* v = rig.start(constantFrame(), 15, true, 1.0f, AX_SRC_TYPE_NONE, {}, 500);
        AXSetVoiceCurrentAddr(v, c[0]);
        AXSetVoiceEndAddr(v, c[1]);
        rig.frames(2);
        EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP) << std::hex << c[0];
        EXPECT_EQ(rig.out.back(), 0);
    }
}

TEST(AudioVoice, RatiosAreSixteenSixteenAndZeroHolds)
{
    Rig rig;
    AXVPB* v = rig.start(constantFrame(), 15, true, 1.0f, AX_SRC_TYPE_NONE, {0x10, 7, 0}, 7);
    const struct {
        f32 ratio;
        u16 hi, lo;
    } cases[] = {
        {32000.0f / 32000.0f, 1, 0},
        {22050.0f / 32000.0f, 0, 45158}, // 0.68906250 x 65536 = 45158.4
        {1.5f, 1, 0x8000},
        {0.0f, 0, 0},
        {-1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        AXSetVoiceSrcRatio(v, c.ratio);
        EXPECT_EQ(v->pb.src.ratioHi, c.hi) << c.ratio;
        EXPECT_EQ(v->pb.src.ratioLo, c.lo) << c.ratio;
    }
    // Held: the address does not move, and the voice keeps running.
    const u16 at = v->pb.addr.currentAddressLo;
    rig.frames(3);
    EXPECT_EQ(v->pb.addr.currentAddressLo, at);
    EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
}

TEST(AudioVoice, HalfRatioPlaysEachSampleTwice)
{
    Rig rig;
    rig.start(frame(0x02, {1, 2, 3, 4}), 15, false, 0.5f);
    rig.frames(1);
    const std::vector<s16> l = rig.left();
    EXPECT_EQ(std::vector<s16>(l.begin(), l.begin() + 8), (std::vector<s16>{0, 4, 4, 8, 8, 12, 12, 16}));
}

TEST(AudioVoice, TheFourTapResamplerPassesTheSamplesThroughAtUnity)
{
    Rig rig;
    // At ratio 1 the cubic sits on a sample: the input two samples late.
    rig.start(frame(0x02, {1, 2, 3, 0xF, 0x8, 7}), 15, true, 1.0f, AX_SRC_TYPE_4TAP_8K);
    rig.frames(1);
    const std::vector<s16> l = rig.left();
    EXPECT_EQ(std::vector<s16>(l.begin(), l.begin() + 8), (std::vector<s16>{0, 0, 4, 8, 12, -4, -32, 28}));
}

namespace {

int g_drops = 0;
void* g_dropped = nullptr;
void countDrop(void* v)
{
    ++g_drops;
    g_dropped = v;
}

} // namespace

TEST(AudioVoice, HigherPrioritiesTakeTheLowestVoice)
{
    Rig rig;
    g_drops = 0;
    AXVPB* music[AX_MAX_VOICES];
    for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
        music[i] = AXAcquireVoice(i == 10 ? 15 : 16, countDrop, i);
        ASSERT_NE(music[i], nullptr);
        AXSetVoiceState(music[i], AX_PB_STATE_RUN);
    }
    EXPECT_EQ(AXAcquireVoice(15, countDrop, 99), nullptr) << "no voice below 15";
    EXPECT_EQ(g_drops, 0);
    // An effect takes the lowest (15), then a 16; each drop is told once.
    AXVPB* effect = AXAcquireVoice(31, nullptr, 0);
    EXPECT_EQ(effect, music[10]);
    EXPECT_EQ(g_drops, 1);
    EXPECT_EQ(g_dropped, music[10]);
    EXPECT_EQ(effect->priority, 31u);
    EXPECT_EQ(effect->pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(effect->callback, nullptr);
    EXPECT_EQ(AXAcquireVoice(31, nullptr, 0), music[0]);
    EXPECT_EQ(g_drops, 2);
    // All at 31: nothing more, and nobody is dropped.
    for (u32 i = 0; i < AX_MAX_VOICES; ++i)
        AXSetVoicePriority(AXHostVoice(i), 31);
    EXPECT_EQ(AXAcquireVoice(31, nullptr, 0), nullptr);
    EXPECT_EQ(g_drops, 2);
    // A freed voice is handed out before anything is taken.
    AXFreeVoice(music[5]);
    EXPECT_EQ(AXAcquireVoice(1, nullptr, 0), music[5]);
}

TEST(AudioMemory, FirstBlockIsTheBaseAndEndsBelowTheVirtualMemory)
{
    ARHostReset();
    u32 table[2];
    EXPECT_EQ(ARAlloc(0x800000), 0u) << "before ARInit";
    ARInit(table, 2);
    const u32 block = ARAlloc(0x800000);
    EXPECT_EQ(block, ARGetBaseAddress());
    // The game maps its virtual memory at base + 0x804000 without asking.
    EXPECT_LE(block + 0x800000, ARGetBaseAddress() + 0x804000);
    EXPECT_NE(ARAlloc(32), 0u);
    EXPECT_EQ(ARAlloc(32), 0u) << "the table holds two blocks";
    ARHostReset();
}

TEST(AudioMemory, PushesWholeUnitsUntilFull)
{
    Rig rig;
    u8 data[64];
    for (int i = 0; i < 64; ++i)
        data[i] = u8(i + 1);
    AMInit(rig.base, 1024);
    const u32 zero = AMGetZeroBuffer();
    EXPECT_EQ(zero, rig.base);
    EXPECT_EQ(AMPushData(data, 1), rig.base + AM_ZERO_BUFFER_SIZE);
    EXPECT_EQ(AMPushData(data, 33), rig.base + AM_ZERO_BUFFER_SIZE + 32);
    EXPECT_EQ(AMPushData(data, 32), rig.base + AM_ZERO_BUFFER_SIZE + 96);
    const u8* copy = ARHostPointer(rig.base + AM_ZERO_BUFFER_SIZE + 32, 64);
    EXPECT_EQ(copy[32], 33);
    EXPECT_EQ(copy[33], 0) << "the unit's rest is zero";
    // 1024 - 256 - 128 = 640 bytes left: they fit, one more byte does not.
    std::vector<u8> big(640, 7);
    EXPECT_NE(AMPushData(big.data(), 640), 0u);
    EXPECT_EQ(AMPushData(data, 1), 0u);
    // AMInit forgets everything and writes the silence again.
    std::memset(ARHostPointer(zero, AM_ZERO_BUFFER_SIZE), 0x77, AM_ZERO_BUFFER_SIZE);
    AMInit(rig.base, 0x800000);
    EXPECT_EQ(AMPushData(data, 1), rig.base + AM_ZERO_BUFFER_SIZE);
    EXPECT_EQ(ARHostPointer(zero, AM_ZERO_BUFFER_SIZE)[AM_ZERO_BUFFER_SIZE - 1], 0);
    // The table of blocks fills too.
    AMInit(rig.base, 0x800000);
    for (u32 i = 0; i < AM_MAX_ENTRIES; ++i)
        ASSERT_NE(AMPushData(data, 1), 0u) << i;
    EXPECT_EQ(AMPushData(data, 1), 0u);
}

TEST(AudioMemory, TheZeroBufferDecodesToSilence)
{
    Rig rig;
    // A one-shot's loop address lies in the silence; a voice that plays it
    // hears nothing whatever its history and coefficients.
    AXVPB* v = rig.start(constantFrame(), 15, true, 1.0f, AX_SRC_TYPE_NONE, {0x20, 0, 0});
    AXSetVoiceCurrentAddr(v, 2 * AMGetZeroBuffer() + 2);
    AXSetVoiceEndAddr(v, 2 * AMGetZeroBuffer() + 2 * AM_ZERO_BUFFER_SIZE - 1);
    AXSetVoiceLoopAddr(v, 2 * AMGetZeroBuffer() + 2);
    rig.frames(3);
    for (s16 s : rig.out)
        ASSERT_EQ(s, 0);
}
