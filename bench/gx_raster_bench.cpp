// The graphics stand-in's rasteriser at 640 x 448 (scenes in gxScenes.h),
// on one thread and on the machine's threads.
#include <benchmark/benchmark.h>

#include "gx/gx.h"
#include "gx/gx_record.h"
#include "gxScenes.h"

namespace {

using namespace gxscene;

void BM_Triangles(benchmark::State& state)
{
    Scene sc;
    setUp(sc);
    GXHostSetThreads((u32)state.range(1));
    u32 n = (u32)state.range(0);
    u64 t0, p0, t1, p1;
    // Both totals are read before and after the loop and only their differences reported, so work
    // counted earlier in the process stays out.
    GXHostRasterCounts(t0, p0);
    f32 phase = 0;
    for (auto _ : state) {
        clearFrame();
        // The phase grows by 0.01 before each draw, so the first frame uses 0.01 and successive
        // frames are not given the same input.
        drawTerrain(n, phase += 0.01f);
    }
    GXHostRasterCounts(t1, p1);
    // The thread setting outlives this function; 0 hands the machine's threads back to whatever
    // runs next.
    GXHostSetThreads(0);
    state.counters["triangles/s"] = benchmark::Counter((double)(t1 - t0), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter((double)(p1 - p0), benchmark::Counter::kIsRate);
    // A plain average per iteration, not a rate.
    state.counters["px/frame"] = (double)(p1 - p0) / (double)state.iterations();
}
BENCHMARK(BM_Triangles)->ArgsProduct({{40, 100}, {1, 0}})->Unit(benchmark::kMillisecond);

// Full-screen layers (args: layers, variant, threads; 0 threads: the machine's).
void BM_Pixels(benchmark::State& state)
{
    Scene sc;
    setUp(sc);
    setUpLayers((int)state.range(1));
    GXHostSetThreads((u32)state.range(2));
    int layers = (int)state.range(0);
    u64 t0, p0, t1, p1;
    GXHostRasterCounts(t0, p0);
    for (auto _ : state) {
        clearFrame();
        drawLayers(layers);
    }
    GXHostRasterCounts(t1, p1);
    GXHostSetThreads(0);
    state.counters["pixels/s"] = benchmark::Counter((double)(p1 - p0), benchmark::Counter::kIsRate);
}
// Three layers in each of three variants, on one thread and on the machine's: six runs.
BENCHMARK(BM_Pixels)->ArgsProduct({{3}, {1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);

} // namespace
