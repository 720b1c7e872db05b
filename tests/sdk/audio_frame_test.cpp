// The mixer's levels and pan, and the audio frame: its clock, its waits, its
// thread and the WAV file.
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

#include "audioRig.h"
#include "host/host.h"

using namespace audiotest;

namespace {

// A centred voice of constant 1000 (see constantFrame), looped.
AXVPB* constantVoice(Rig& rig, s16 value = 1000)
{
    return rig.start(constantFrame(), 15, true, 1.0f, AX_SRC_TYPE_NONE, {0x10, u16(value), 0}, u16(value));
}

} // namespace

TEST(AudioMix, LevelsAndPanGiveTheDocumentedGains)
{
    const struct {
        int input, fader, pan;
        s16 left, right;
    } cases[] = {
        {0, 0, 64, 1000, 1000},
        {-960, 0, 64, 0, 0},
        {0, -960, 64, 0, 0},
        {-2000, 0, 64, 0, 0},
        {-26, 0, 64, 741, 741},  // 10^(-26/200) = 0.74131
        {-6, -20, 64, 741, 741}, // input and fader add
        {0, 0, 0, 1414, 0},      // constant power: sqrt 2 on one side
        {0, 0, 127, 0, 1414},
        {0, 0, 200, 0, 1414},    // clamped
        {0, 0, -5, 1414, 0},
        {0, 0, 32, 1307, 541},   // an eighth turn: cos and sin of pi/8, times sqrt 2
    };
    for (const auto& c : cases) {
        Rig rig;
        AXVPB* v = constantVoice(rig);
        MIXSetInput(v, c.input);
        MIXSetFader(v, c.fader);
        MIXSetPan(v, c.pan);
        MIXUpdateSettings();
        rig.frames(1);
        EXPECT_EQ(rig.out[2], c.left) << c.input << " " << c.fader << " " << c.pan;
        EXPECT_EQ(rig.out[3], c.right) << c.input << " " << c.fader << " " << c.pan;
    }
    EXPECT_EQ(MIXHostGain(-960), 0.0f);
    EXPECT_EQ(MIXHostGain(0), 1.0f);
    EXPECT_NEAR(MIXHostGain(-26), 0.741310f, 1e-6f);
}

TEST(AudioMix, SettingsWaitForTheUpdateAndMonoSumsBothSides)
{
    Rig rig;
    AXVPB* v = constantVoice(rig);
    MIXSetPan(v, 0);
    MIXSetInput(v, -960);
    MIXSetSoundMode(MIX_SOUND_MODE_MONO);
    rig.frames(1);
    EXPECT_EQ(rig.out[2], 1000) << "nothing applies before MIXUpdateSettings";
    EXPECT_EQ(rig.out[3], 1000);
    MIXSetInput(v, 0);
    MIXUpdateSettings();
    rig.out.clear();
    rig.frames(1);
    EXPECT_EQ(rig.out[2], 707) << "hard left, halved onto both sides";
    EXPECT_EQ(rig.out[3], 707);
}

TEST(AudioMix, TheOutputSaturates)
{
    Rig rig;
    constantVoice(rig, 30000);
    constantVoice(rig, 30000);
    AXVPB* low = constantVoice(rig, -30000);
    rig.frames(1);
    EXPECT_EQ(rig.out[2], 30000) << "30000 + 30000 - 30000";
    AXSetVoiceState(low, AX_PB_STATE_STOP);
    rig.out.clear();
    rig.frames(1);
    EXPECT_EQ(rig.out[2], 32767);
    // Half the envelope halves the voice.
    AXPBVE half = {AX_VE_UNITY / 2, 0};
    AXSetVoiceVe(AXHostVoice(0), &half);
    AXSetVoiceVe(AXHostVoice(1), &half);
    rig.out.clear();
    rig.frames(1);
    EXPECT_EQ(rig.out[2], 30000);
}

TEST(AudioMix, SoundModeIsKept)
{
    HostConfig saved = hostConfig();
    hostConfig().mono = false;
    EXPECT_EQ(OSGetSoundMode(), OS_SOUND_MODE_STEREO);
    OSSetSoundMode(OS_SOUND_MODE_MONO);
    EXPECT_EQ(OSGetSoundMode(), OS_SOUND_MODE_MONO);
    OSSetSoundMode(OS_SOUND_MODE_STEREO);
    hostConfig().mono = true; // --mono
    EXPECT_EQ(OSGetSoundMode(), OS_SOUND_MODE_MONO);
    hostConfig() = saved;
}

namespace {

int g_callbackFrames = 0;
void countFrame()
{
    ++g_callbackFrames;
}

} // namespace

TEST(AudioFrame, RunsTheFramesTheVirtualClockCrossed)
{
    Rig rig;
    AXRegisterCallback(countFrame);
    g_callbackFrames = 0;
    AIHostStart();
    const u32 first = AXHostFrameCount();
    // 1/60 s is 3 1/3 frames of 5 ms.
    const u32 want[] = {3, 6, 10, 13};
    for (u32 w : want) {
        OSHostAdvanceTime(OSHostFrameTicks());
        AXHostRunDueFrames();
        EXPECT_EQ(AXHostFrameCount() - first, w);
    }
    EXPECT_EQ(g_callbackFrames, 13);
    EXPECT_EQ(rig.out.size(), 13u * 2 * AX_FRAME_SAMPLES);
    // With interrupts disabled no frame runs; they run once restored.
    const BOOL old = OSDisableInterrupts();
    OSHostAdvanceTime(OSHostFrameTicks());
    AXHostRunDueFrames();
    EXPECT_EQ(AXHostFrameCount() - first, 13u);
    // A wait on the counter always gets its frame, even so (it counts
    // among those the clock owes).
    AXHostPoll();
    EXPECT_EQ(AXHostFrameCount() - first, 14u);
    OSRestoreInterrupts(old);
    for (int i = 0; i < 5; ++i)
        AXHostPoll();
    EXPECT_EQ(AXHostFrameCount() - first, 19u);
    OSHostAdvanceTime(OSHostFrameTicks());
    AXHostRunDueFrames();
    EXPECT_EQ(AXHostFrameCount() - first, 20u) << "six frames due at 1/3 s... 20 at 6/60 s";
    AXRegisterCallback(nullptr);
    AIHostStop();
}

namespace {

// The same calls on both sides: voices at several pitches and pans, one
// changed by the frame callback at frame 12, one stopped at frame 30.
int g_frameNo = 0;
void changeAtFrames()
{
    ++g_frameNo;
    if (g_frameNo == 12)
        AXSetVoiceSrcRatio(AXHostVoice(1), 1.37f);
    if (g_frameNo == 30)
        AXSetVoiceState(AXHostVoice(2), AX_PB_STATE_STOP);
    MIXUpdateSettings();
}

void programVoices(Rig& rig)
{
    std::vector<u8> data;
    for (int f = 0; f < 40; ++f)
        data = data + frame(u8(0x20 | (f % 3)), {1, 3, 5, 7, 0xE, 0xB, 0x9, 0x8, 2, 4, 6, 1, 0xF, 0});
    const f32 ratios[] = {1.0f, 0.689f, 1.5f, 0.25f, 2.0f};
    const int pans[] = {64, 0, 127, 30, 100};
    for (int i = 0; i < 5; ++i) {
        AXVPB* v = rig.start(data, 40 * 16 - 1, i != 3, ratios[i], AX_SRC_TYPE_4TAP_8K, {0x20, 0, 0});
        MIXSetPan(v, pans[i]);
        MIXSetInput(v, -60 * i);
    }
    MIXUpdateSettings();
    g_frameNo = 0;
    AXRegisterCallback(changeAtFrames);
}

} // namespace

TEST(AudioFrame, SameCallsGiveTheSameSamplesOnTheDevicesThread)
{
    constexpr u32 kFrames = 60;
    std::vector<s16> headless;
    {
        Rig rig;
        programVoices(rig);
        rig.frames(kFrames);
        headless = rig.out;
    }
    std::vector<s16> threaded(2 * AX_FRAME_SAMPLES * kFrames);
    {
        Rig rig;
        programVoices(rig);
        // The device's thread asks in its own block size while the game's
        // thread keeps disabling interrupts and setting what does not change.
        std::atomic<bool> done{false};
        std::thread device([&] {
            for (u32 at = 0; at < kFrames * AX_FRAME_SAMPLES; at += 100)
                AIHostPull(threaded.data() + 2 * at, std::min<u32>(100, kFrames * AX_FRAME_SAMPLES - at));
            done = true;
        });
        while (!done) {
            const BOOL old = OSDisableInterrupts();
            AXSetVoiceSrcRatio(AXHostVoice(0), 1.0f);
            MIXSetPan(AXHostVoice(0), 64);
            OSRestoreInterrupts(old);
            std::this_thread::yield();
        }
        device.join();
        AXRegisterCallback(nullptr);
    }
    ASSERT_EQ(headless.size(), threaded.size());
    EXPECT_TRUE(headless == threaded);
    s16 peak = 0;
    for (s16 s : headless)
        peak = std::max<s16>(peak, s16(std::abs(s)));
    EXPECT_GT(peak, 1000) << "not silent";
}

TEST(AudioFrame, AVoiceProgrammedWithInterruptsDisabledIsNeverSeenHalfDone)
{
    Rig rig;
    AXVPB* v = constantVoice(rig);
    const AXPBADDR good = v->pb.addr;
    AXPBADDR outside = good;
    outside.currentAddressHi = outside.endAddressHi = 0xFFFF;
    std::atomic<bool> done{false};
    std::thread device([&] {
        s16 block[2 * 256];
        for (int i = 0; i < 400; ++i)
            AIHostPull(block, 256);
        done = true;
    });
    // Each pass leaves the voice as it was; a frame between the two calls
    // would find it outside auxiliary RAM and stop it.
    while (!done) {
        const BOOL old = OSDisableInterrupts();
        AXSetVoiceAddr(v, &outside);
        AXSetVoiceAddr(v, &good);
        OSRestoreInterrupts(old);
        std::this_thread::yield();
    }
    device.join();
    EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
}

TEST(AudioFrame, TheWavHeaderIsFilledInOnAFatalError)
{
    const std::string path = testing::TempDir() + "audio_fatal.wav";
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            Rig rig;
            hostConfig().wavFile = path;
            AIHostStart();
            constantVoice(rig);
            for (int i = 0; i < 7; ++i)
                AXHostPoll();
            OSPanic(__FILE__, __LINE__, "stop");
        },
        testing::ExitedWithCode(1), "stop");
    std::ifstream in(path, std::ios::binary);
    std::vector<char> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(wav.size(), 44u + 7 * AX_FRAME_SAMPLES * 4);
    u32 riff, data;
    std::memcpy(&riff, wav.data() + 4, 4);
    std::memcpy(&data, wav.data() + 40, 4);
    EXPECT_EQ(riff, wav.size() - 8);
    EXPECT_EQ(data, wav.size() - 44);
    s16 first;
    std::memcpy(&first, wav.data() + 44, 2);
    EXPECT_EQ(first, 1000);
}

TEST(AudioFrame, TheMovieTrackJoinsAtThirtyTwoKilohertzBetweenStartAndStop)
{
    Rig rig;
    AIHostStreamStop();
    // 8 kHz mono: each sample becomes four, in linear steps from the one before.
    const s16 track[] = {400, 800, -400, 0};
    AIHostStreamPush(track, 4, 1, 8000);
    rig.frames(1);
    EXPECT_EQ(rig.out[0], 0) << "nothing before the start";
    AIHostStreamStart();
    rig.out.clear();
    rig.frames(1);
    const std::vector<s16> want = {0, 100, 200, 300, 400, 500, 600, 700, 800, 500, 200, -100, -400, -300, -200, -100};
    const std::vector<s16> l = rig.left();
    EXPECT_EQ(std::vector<s16>(l.begin(), l.begin() + 16), want);
    EXPECT_EQ(rig.out[3], 100) << "both sides";
    EXPECT_EQ(l[16], 0) << "then silence, waiting for more";
    // Stereo at 16 kHz keeps its sides; a stop drops what is left.
    const s16 stereo[] = {1000, -1000, 2000, -2000};
    AIHostStreamPush(stereo, 2, 2, 16000);
    rig.out.clear();
    rig.frames(1);
    EXPECT_EQ(std::vector<s16>(rig.out.begin(), rig.out.begin() + 8), (std::vector<s16>{0, 0, 500, -500, 1000, -1000, 1500, -1500}));
    AIHostStreamPush(stereo, 2, 2, 16000);
    AIHostStreamStop();
    AIHostStreamStart();
    rig.out.clear();
    rig.frames(1);
    EXPECT_EQ(rig.out[4], 0);
    AIHostStreamStop();
}
