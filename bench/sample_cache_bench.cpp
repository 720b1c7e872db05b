// The sample cache's lookup as every sound key and footstep makes it: a
// linear, case-insensitive search of the cache by name, here with 300
// samples cached (more than a level holds). Measured: a hit on the last
// sample cached (the whole cache searched), a hit on a footstep written in
// other letters and slashes, and a footstep translated for metal (the
// surface table's rows scanned, then the variant found in the cache).
// Samples are registered by name (sound off), so no file is read.
#include "sound/Sample.h"
#include "sound/SoundDevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Cache {
    Cache()
    {
        eSoundDevice::removeSmpls();
        eSoundDevice::isNoSound = true;
        // The footstep and its five variants first, then the rest.
        step = createSmpl("pim\\stepSoft1.wav", false, false);
        for (int i = eSoundDevice::samples.count; i < 300; ++i)
            createSmpl(eString(("objects\\level\\sample" + std::to_string(i) + ".wav").c_str()), false, false);
    }
    ~Cache() { eSoundDevice::removeSmpls(); }
    eSample* step = nullptr;
};

void BM_CreateSmplLastOf300(benchmark::State& state)
{
    Cache cache;
    const eString name("OBJECTS/LEVEL/SAMPLE299.WAV");
    for (auto _ : state)
        benchmark::DoNotOptimize(createSmpl(name, false, false));
    state.counters["cached"] = double(eSoundDevice::samples.count);
}
BENCHMARK(BM_CreateSmplLastOf300)->Unit(benchmark::kMicrosecond);

void BM_CreateSmplFootstepOf300(benchmark::State& state)
{
    Cache cache;
    const eString name("PIM/stepsoft1.wav");
    for (auto _ : state)
        benchmark::DoNotOptimize(createSmpl(name, false, false));
}
BENCHMARK(BM_CreateSmplFootstepOf300)->Unit(benchmark::kMicrosecond);

void BM_FootstepOnMetalOf300(benchmark::State& state)
{
    Cache cache;
    for (auto _ : state)
        benchmark::DoNotOptimize(eSoundDevice::transTbl.convertSample(cache.step, 0x2000));
}
BENCHMARK(BM_FootstepOnMetalOf300)->Unit(benchmark::kMicrosecond);

} // namespace
