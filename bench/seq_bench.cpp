// One audio frame (5 ms) of the music: the sequencer and synthesizer on a
// 16-channel song (each channel its own program, up to three notes at once,
// pan and volume per channel), the voices they play mixed as the frame mixes
// them; beside FluidSynth rendering the same MIDI file at 32 kHz, polyphony
// 64, reverb and chorus off, from a SoundFont banktool writes from the same
// waveforms (libfluidsynth-dev, benchmark-only). Each reports the CPU time
// per second of audio ("cpu_s_per_audio_s") and the voices sounding. The
// same three for each of the sample disc's songs on the disc's bank, and a
// level's music begin (bank upload, five songs primed) in milliseconds and
// audio frames. The disc is the build's (PIM2_BENCH_DISC names another
// build folder holding disc/ and music_src/).
#include "ax/am.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "bank/bankBuild.h"
#include "bank/midiWrite.h"
#include "core/MiscINI.h"
#include "dvd/dvd.h"
#include "scene/Scene.h"
#include "seq/seq.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"
#include "vm/vm.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kChannels = 16;

// Program p: a looped tone at key 60 (8 periods of 978 samples at 32 kHz)
// with its own mix of harmonics, released over 100 ms.
Bank bank()
{
    Bank b;
    b.programs.resize(kChannels);
    for (int p = 0; p < kChannels; ++p) {
        BankZone z;
        z.rootKey = 60;
        z.rate = 32000;
        z.looped = true;
        z.releaseMs = 100;
        z.file = "tone" + std::to_string(p);
        for (int i = 0; i < 978; ++i) {
            const float ph = 2.0f * kPi * float(i) * 8.0f / 978.0f;
            float v = 0.0f;
            for (int h = 1; h <= 1 + p % 4; ++h)
                v += std::sin(float(h) * ph) / float(h + p % 3);
            z.pcm.push_back(int16_t(std::lround(6000.0f * v)));
        }
        b.programs[size_t(p)].zones = {z};
    }
    return b;
}

// Eight bars at 120 beats a minute: every channel an eighth note each eighth,
// each held for three eighths (three sounding at once), its own keys.
std::vector<uint8_t> song()
{
    std::vector<midiwrite::Track> tracks(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        midiwrite::Track& t = tracks[size_t(c)];
        const uint8_t ch = uint8_t(c);
        t.at(0, {uint8_t(0xC0 | ch), ch}).at(0, {uint8_t(0xB0 | ch), 7, 100}).at(0, {uint8_t(0xB0 | ch), 10, uint8_t(c * 8)});
        // Notes on at 48-tick steps; each off 144 ticks after its on.
        std::vector<std::pair<uint32_t, std::array<uint8_t, 3>>> events;
        for (int n = 0; n < 64; ++n) {
            const uint8_t key = uint8_t(40 + (c * 5 + n * 7) % 40);
            events.push_back({uint32_t(n * 48), {uint8_t(0x90 | ch), key, uint8_t(70 + n % 40)}});
            events.push_back({uint32_t(n * 48 + 144), {uint8_t(0x80 | ch), key, 0}});
        }
        std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.first < b.first; });
        uint32_t at = 0;
        for (auto& [tick, e] : events) {
            t.at(tick - at, {e[0], e[1], e[2]});
            at = tick;
        }
        t.end();
    }
    return midiwrite::file(1, 96, tracks);
}

void frameCallback()
{
    SEQRunAudioFrame();
    SYNRunAudioFrame();
    MIXUpdateSettings();
}

struct Stage {
    std::vector<uint8_t> wt, pcm, mid;
    SEQSEQUENCE sequence{};

    explicit Stage(const Bank& b = bank(), std::vector<uint8_t> m = song()) : mid(std::move(m))
    {
        static u32 table[2];
        ARInit(table, 2);
        AXInit();
        MIXInit();
        SYNInit();
        SEQInit();
        AMInit(ARGetBaseAddress(), 0x800000);
        AXRegisterCallback(frameCallback);
        AXHostSetOutput(nullptr, nullptr);
        buildBank(b, wt, pcm);
        const u32 address = AMPushData(pcm.data(), u32(pcm.size()));
        SYNHostSetSource(wt.data(), u32(wt.size()), "bench.wt");
        SYNHostSetSource(mid.data(), u32(mid.size()), "bench.mid");
        SEQAddSequence(&sequence, mid.data(), wt.data(), address, AMGetZeroBuffer(), 16, 15, 1);
        SEQSetState(&sequence, SEQ_STATE_RUNLOOPED);
    }
    ~Stage()
    {
        SEQRemoveSequence(&sequence);
        SEQQuit();
        SYNQuit();
        AXQuit();
    }
};

void report(benchmark::State& state, double voices)
{
    state.counters["cpu_s_per_audio_s"] =
        benchmark::Counter(double(state.iterations()) * 0.005, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = voices / double(state.iterations());
}

// The build's disc folder (holding disc/ and music_src/).
std::string buildDir()
{
    const char* dir = std::getenv("PIM2_BENCH_DISC");
    return dir ? dir : PIM2_BINARY_DIR;
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The disc's bank, from its description and the recordings songtool wrote.
bool discBank(Bank& b, benchmark::State& state)
{
    std::string error;
    if (!readBankText(buildDir() + "/music_src/levels.bank", b, error)) {
        state.SkipWithError(("the disc's bank: " + error).c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> discSong(const char* name)
{
    return readAll(buildDir() + "/disc/output/music/" + name + ".mid");
}

// The sequencer and synthesizer's share of the frame only.
void seqSynFrames(benchmark::State& state, Stage& stage)
{
    double voices = 0;
    for (auto _ : state) {
        frameCallback();
        // The voices' own frame keeps the one-shots' and releases' state moving.
        state.PauseTiming();
        AXHostRunFrame();
        state.ResumeTiming();
        voices += SYNHostActiveNotes(SEQHostSynth(&stage.sequence));
    }
    report(state, voices);
}

// The whole frame: sequencer, synthesizer and the voices decoded, resampled
// and mixed; what FluidSynth's rendering below does.
void seqSynMixFrames(benchmark::State& state, Stage& stage)
{
    double voices = 0;
    for (auto _ : state) {
        AXHostRunFrame();
        voices += SYNHostActiveNotes(SEQHostSynth(&stage.sequence));
    }
    report(state, voices);
}

void BM_SeqSynFrame(benchmark::State& state)
{
    Stage stage;
    seqSynFrames(state, stage);
}
BENCHMARK(BM_SeqSynFrame);

void BM_SeqSynMixFrame(benchmark::State& state)
{
    Stage stage;
    seqSynMixFrames(state, stage);
}
BENCHMARK(BM_SeqSynMixFrame);

void BM_DiscSongSeqSynFrame(benchmark::State& state, const char* name)
{
    Bank b;
    if (!discBank(b, state))
        return;
    Stage stage(b, discSong(name));
    seqSynFrames(state, stage);
}
BENCHMARK_CAPTURE(BM_DiscSongSeqSynFrame, melody, "melody");
BENCHMARK_CAPTURE(BM_DiscSongSeqSynFrame, drums, "drums");

void BM_DiscSongSeqSynMixFrame(benchmark::State& state, const char* name)
{
    Bank b;
    if (!discBank(b, state))
        return;
    Stage stage(b, discSong(name));
    seqSynMixFrames(state, stage);
}
BENCHMARK_CAPTURE(BM_DiscSongSeqSynMixFrame, melody, "melody");
BENCHMARK_CAPTURE(BM_DiscSongSeqSynMixFrame, drums, "drums");

void fluidSynthFrames(benchmark::State& state, const Bank& b, const std::vector<uint8_t>& mid)
{
    const std::filesystem::path font = std::filesystem::temp_directory_path() / "pim2_seq_bench.sf2";
    {
        const std::vector<uint8_t> bytes = buildSoundFont(b);
        std::ofstream(font, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 32000.0);
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    // The player keeps the channels as set below when it starts and loops.
    fluid_settings_setint(settings, "player.reset-synth", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    // Channel 10 plays its program like the others (no drum kit).
    fluid_synth_set_channel_type(synth, 9, CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(synth, 9, 0);
    if (fluid_synth_sfload(synth, font.string().c_str(), 1) == FLUID_FAILED) {
        state.SkipWithError("FluidSynth did not load the SoundFont");
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return;
    }
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, mid.data(), mid.size());
    fluid_player_set_loop(player, -1);
    fluid_player_play(player);
    std::vector<int16_t> out(2 * AX_FRAME_SAMPLES);
    double voices = 0;
    for (auto _ : state) {
        fluid_synth_write_s16(synth, AX_FRAME_SAMPLES, out.data(), 0, 2, out.data(), 1, 2);
        voices += fluid_synth_get_active_voice_count(synth);
    }
    report(state, voices);
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    std::filesystem::remove(font);
}

void BM_FluidSynthFrame(benchmark::State& state)
{
    fluidSynthFrames(state, bank(), song());
}
BENCHMARK(BM_FluidSynthFrame);

void BM_DiscSongFluidSynthFrame(benchmark::State& state, const char* name)
{
    Bank b;
    if (discBank(b, state))
        fluidSynthFrames(state, b, discSong(name));
}
BENCHMARK_CAPTURE(BM_DiscSongFluidSynthFrame, melody, "melody");
BENCHMARK_CAPTURE(BM_DiscSongFluidSynthFrame, drums, "drums");

// Level 1's music begin as the level load runs it: the bank read and
// uploaded, the wavetable and five songs read, each song added and primed
// over three audio frames (headless: the frames run on this thread); then
// its end. Reports milliseconds and audio frames per begin.
void BM_LevelMusicBegin(benchmark::State& state)
{
    DVDHostSetRoot(buildDir() + "/disc");
    eSoundDevice::initialize(nullptr);
    AXHostSetOutput(nullptr, nullptr);
    theMiscINI.load("demo");
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    double frames = 0, ms = 0;
    for (auto _ : state) {
        const uint32_t before = callbackAudioFrameCounter.load();
        const auto start = std::chrono::steady_clock::now();
        theMusicManager.begin(nullptr, nullptr);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frames += double(callbackAudioFrameCounter.load() - before);
        state.PauseTiming();
        theMusicManager.end(nullptr, nullptr);
        eSoundDevice::purgeCache();
        state.ResumeTiming();
    }
    state.counters["begin_ms"] = ms / double(state.iterations());
    state.counters["audio_frames"] = frames / double(state.iterations());
    theMiscINI.free();
}
BENCHMARK(BM_LevelMusicBegin)->Unit(benchmark::kMillisecond);

} // namespace
