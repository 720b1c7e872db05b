// The snow system's preparation, once per drawn frame: every flake
// recomputed in closed form from its seed and the scene time around an
// observer that moves and turns between frames, at 500 and 1,000 flakes
// (2,000 and 4,000 quads). BM_SnowPrepare is the preparation alone;
// BM_SnowDraw also sends the quad list to the software graphics processor
// (assembled primitives, not rasterised).
// Counters: ms per draw, the flakes in front of the camera, and the
// allocations of one frame (none: the arrays are sized once by create).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "core/mem.h"
#include "core/random.h"
#include "effects/snow.h"
#include "gx/gx_record.h"
#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"
#include "scene/Scene.h"

#include "benchFrame.h"

namespace {

struct SnowScene {
    eRef<eScene> scene = new eScene;
    eRef<eObserver> observer = new eObserver("observer", ePoint3(0.0f, 0.0f, 100.0f), 0.0f, 0.0f);
    eDrawContext dc;
    eRef<eMaterial> glow = new eMaterial;
    eRef<eSnow> snow = new eSnow;
    int frame = 0;

    explicit SnowScene(int flakes)
    {
        eScene::currentScene = scene;
        observer->nearPlane = 2.0f;
        observer->farPlane = 20000.0f;
        dc.observer = observer;
        eRnd::randomSeed = 18;
        glow->flags = 2 * eMaterial::TM_ADDITIVE;
        snow->setMaterial(glow);
        snow->flakeCount = flakes;
        snow->create(true);
    }
    // The camera walks and turns; the scene clock runs at 2 units a frame.
    void advance()
    {
        ++frame;
        const float a = 0.01f * float(frame);
        observer->local.position = ePoint3(3.0f * float(frame), 1.5f * float(frame), 100.0f);
        observer->direction = ePoint3(std::sin(a), std::cos(a), -0.2f);
        dc.time = 2.0f * float(frame);
    }
};

void report(benchmark::State& state, const SnowScene& s, double ms, unsigned long long allocs)
{
    const double frames = double(state.iterations());
    state.counters["ms_per_draw"] = ms / frames;
    state.counters["flakes_drawn"] = s.snow->activeCount / 4;
    state.counters["new_per_frame"] = double(allocs) / frames;
}

void BM_SnowPrepare(benchmark::State& state)
{
    setUpFrame(640, 448);
    drawInit();
    SnowScene s(int(state.range(0)));
    const unsigned long long before = eMem_Allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.advance();
        s.snow->prepare(&s.dc);
        benchmark::DoNotOptimize(s.snow->positions[0].x);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    report(state, s, ms, eMem_Allocations.load() - before);
}
BENCHMARK(BM_SnowPrepare)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SnowDraw(benchmark::State& state)
{
    setUpFrame(640, 448);
    drawInit();
    GXHostSetRasterize(false);
    SnowScene s(int(state.range(0)));
    s.dc.beginFrame(s.observer);
    s.advance();
    s.snow->innerDraw(&s.dc);
    const unsigned long long before = eMem_Allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.advance();
        s.snow->innerDraw(&s.dc);
    }
    GXDrawDone();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    report(state, s, ms, eMem_Allocations.load() - before);
    GXHostSetRasterize(true);
}
BENCHMARK(BM_SnowDraw)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
