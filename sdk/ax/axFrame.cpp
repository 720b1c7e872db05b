// The audio frame: the registered callback, then every running voice mixed
// into 160 stereo samples, the streamed track added, saturated to 16 bits.
// Headless, the frames run on the game's thread, as many as the virtual clock
// has crossed; in a window the audio device's thread runs them.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "ax/ai.h"
#include "ax/axInternal.h"
#include "ax/mix.h"

namespace {

// The time base's ticks in one frame of 160 samples at 32 kHz (5 ms).
constexpr u64 kFrameTicks = u64(OS_TIMER_CLOCK) / 200;

std::atomic<u32> g_frames{0};
s16 g_out[2 * AX_FRAME_SAMPLES];
AXHostOutputFn g_output = nullptr;
void* g_outputContext = nullptr;

bool g_clockRunning = false;
OSTime g_clockStart = 0;
u32 g_framesAtStart = 0;

s16 saturate(f32 v)
{
    if (!(v > -32768.0f))
        return v != v ? 0 : -32768;
    if (v >= 32767.0f)
        return 32767;
    return s16(std::lround(v));
}

void runFrame()
{
    if (AXUserCallback callback = axHostCallback())
        callback();
    f32 left[AX_FRAME_SAMPLES] = {}, right[AX_FRAME_SAMPLES] = {}, voice[AX_FRAME_SAMPLES];
    for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
        AXVPB* v = AXHostVoice(i);
        if (v->priority == AX_PRIORITY_FREE || v->pb.state != AX_PB_STATE_RUN)
            continue;
        axRenderVoice(v, voice);
        f32 gl, gr;
        MIXHostVoiceGains(v, &gl, &gr);
        if (gl == 0.0f && gr == 0.0f)
            continue;
        for (u32 k = 0; k < AX_FRAME_SAMPLES; ++k) {
            left[k] += voice[k] * gl;
            right[k] += voice[k] * gr;
        }
    }
    aiHostMixStream(left, right);
    const bool mono = mixHostAppliedMode() == MIX_SOUND_MODE_MONO;
    for (u32 k = 0; k < AX_FRAME_SAMPLES; ++k) {
        if (mono)
            left[k] = right[k] = (left[k] + right[k]) * 0.5f;
        g_out[2 * k] = saturate(left[k]);
        g_out[2 * k + 1] = saturate(right[k]);
    }
    g_frames.fetch_add(1, std::memory_order_release);
    aiHostFrameDone(g_out);
    if (g_output)
        g_output(g_out, AX_FRAME_SAMPLES, g_outputContext);
}

bool interruptsEnabled()
{
    const BOOL enabled = OSDisableInterrupts();
    OSRestoreInterrupts(enabled);
    return enabled;
}

} // namespace

void AXHostRunFrame(void)
{
    OSHostEnterInterrupt();
    runFrame();
    OSHostLeaveInterrupt();
}

u32 AXHostFrameCount(void)
{
    return g_frames.load(std::memory_order_acquire);
}

const s16* axHostLastFrame(void)
{
    return g_out;
}

void AXHostSetOutput(AXHostOutputFn output, void* context)
{
    AXExclusive x;
    g_output = output;
    g_outputContext = context;
}

void axHostStartClock(void)
{
    g_clockRunning = true;
    g_clockStart = OSGetTime();
    g_framesAtStart = AXHostFrameCount();
}

void AXHostRunDueFrames(void)
{
    // In a window with a device its thread runs them; frames wait while the
    // game has interrupts disabled.
    if (!g_clockRunning || AIHostThreaded() || !interruptsEnabled())
        return;
    const OSTime now = OSGetTime();
    const u64 due = now > g_clockStart ? u64(now - g_clockStart) / kFrameTicks : 0;
    while (u32(AXHostFrameCount() - g_framesAtStart) < due)
        AXHostRunFrame();
}

void AXHostPoll(void)
{
    const u32 before = AXHostFrameCount();
    if (AIHostThreaded() && !OSHostInInterrupt()) {
        // The device runs a frame every 5 ms; one that stalls (or a game
        // that waits with interrupts disabled) does not stop the wait.
        const BOOL enabled = OSDisableInterrupts();
        OSRestoreInterrupts(enabled);
        for (int ms = 0; enabled && ms < 50 && AXHostFrameCount() == before; ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (AXHostFrameCount() == before)
        AXHostRunFrame();
}
