// The audio frame's mixer: 64 looping ADPCM voices at mixed pitches (0.5 to
// 2.0 times the output rate, spread over the stereo field), one second of
// output (200 frames of 160 samples) per iteration. The "voice_s" rate is
// voice-seconds mixed per second of CPU; its inverse is the CPU time one
// voice costs per second of audio. The data is a pseudo-random ADPCM stream
// with small scales, so the decoder does its full work on every sample.
#include "ax/am.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "os/os.h"
#include "vm/vm.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const s16 kCoefs[16] = {0, 0, 2048, 0, 4096, -2048, 3584, -1536, 1024, 0, 3072, -1024, 2560, -512, 1536, -512};

// Loops of 293 frames (4,102 samples): about an eighth of a second at 32 kHz.
constexpr u32 kLoopFrames = 293;

void startVoices(u32 count)
{
    static u32 table[2];
    ARHostReset();
    ARInit(table, 2);
    const u32 base = ARAlloc(0x800000);
    AMInit(base, 0x800000);
    AXInit();
    MIXInit();
    std::vector<u8> data(kLoopFrames * 8);
    u32 seed = 18;
    for (u32 f = 0; f < kLoopFrames; ++f) {
        data[f * 8] = u8((f % 8) << 4 | (f % 5));
        for (u32 k = 1; k < 8; ++k) {
            seed = seed * 214013u + 2531011u;
            data[f * 8 + k] = u8(seed >> 24);
        }
    }
    const u32 at = AMPushData(data.data(), u32(data.size()));
    for (u32 i = 0; i < count; ++i) {
        AXVPB* v = AXAcquireVoice(31, nullptr, 0);
        const u32 cur = 2 * at + 2, end = 2 * at + kLoopFrames * 16 - 1;
        AXPBADDR addr = {AX_PB_LOOP_ON, AX_PB_FORMAT_ADPCM, u16(cur >> 16), u16(cur), u16(end >> 16), u16(end),
                         u16(cur >> 16), u16(cur)};
        AXPBADPCM adpcm{};
        std::memcpy(adpcm.a, kCoefs, sizeof kCoefs);
        adpcm.pred_scale = data[0];
        AXPBADPCMLOOP loop = {data[0], 0, 0};
        AXPBVE ve = {AX_VE_UNITY, 0};
        AXPBSRC src{};
        AXSetVoiceAddr(v, &addr);
        AXSetVoiceAdpcm(v, &adpcm);
        AXSetVoiceAdpcmLoop(v, &loop);
        AXSetVoiceVe(v, &ve);
        AXSetVoiceSrcType(v, AX_SRC_TYPE_4TAP_8K);
        AXSetVoiceSrc(v, &src);
        AXSetVoiceSrcRatio(v, 0.5f + 1.5f * f32(i) / f32(count));
        MIXInitChannel(v, 0, -60, MIX_SILENCE, MIX_SILENCE, int(i * 127 / count), 127, 0);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
    }
    MIXUpdateSettings();
}

void BM_MixOneSecond(benchmark::State& state)
{
    const u32 voices = u32(state.range(0));
    startVoices(voices);
    for (auto _ : state)
        for (int f = 0; f < AX_SAMPLE_RATE / AX_FRAME_SAMPLES; ++f)
            AXHostRunFrame();
    state.counters["voice_s"] = benchmark::Counter(double(voices) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["audio_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    AXQuit();
    ARHostReset();
}
BENCHMARK(BM_MixOneSecond)->Arg(64)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
