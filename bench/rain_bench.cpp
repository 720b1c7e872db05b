// The rain per scene step and drawn frame: a rain node over a floor of 64 x
// 64 squares, the observer 200 above the hero, begun (61 impacts and 11
// splashes from their archives, written to a disc in a temporary folder).
// BM_RainStep is one update step (the ground probe through the rain's own
// broad-phase box, a spawn, the ageing of some 16 impacts in flight);
// BM_RainFrame is a step and a draw of its 500 flakes (the closed-form
// preparation and the quad list into the software graphics processor, not
// rasterised). Counter: ms per step or per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/Application.h"
#include "core/Archive.h"
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "effects/emiter.h"
#include "effects/rain.h"
#include "gx/gx_record.h"
#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "render/gcn/backend.h"
#include "scene/Factory.h"
#include "sound/SoundDevice.h"

#include "benchFrame.h"
#include "floorScene.h"

namespace {

class RainGame : public eApplication {
public:
    eRef<eTransform> hero;
    eNode* getHero() override { return hero; }
};

// The drop ring and the splash effect the rain loads at begin.
class RainDisc {
public:
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pim2_rain_bench_" + std::to_string(getpid()));
    RainDisc()
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "output");
        DVDHostSetRoot(root.string());
        eRef<eGroup> drop(new eGroup(eString("rainDrop"), nullptr));
        auto* ring = new eTriMesh;
        ring->setGeoSet(meshbuild::disc(16, 12.0f));
        drop->attachChild(ring, -1);
        eArchive::save(*(eFS::getBuildPath() + "rainDrop.ar"), drop, eArchive::kCurrentVersion, false);
        eRef<eParticleEmiter> splash(new ePointEmiter);
        eArchive::save("particle/deszcz_krople.ar", splash, eArchive::kCurrentVersion, false);
    }
    ~RainDisc() { std::filesystem::remove_all(root); }
};

struct RainScene {
    RainDisc disc;
    RainGame game;
    eRef<eScene> scene = floorScene(4000.0f, 4000.0f, 64);
    eRef<eObserver> observer = new eObserver("observer", ePoint3(0.0f, -300.0f, 200.0f), -20.0f, 0.0f);
    eRef<eRain> rain = new eRain;
    eDrawContext dc;

    RainScene()
    {
        eSoundDevice::isNoSound = true;
        observer->nearPlane = 2.0f;
        observer->farPlane = 20000.0f;
        scene->attachChild(observer, -1);
        game.setObserver(observer);
        game.hero = new eTransform(eString("hero"), scene);
        auto* m = new eMaterial;
        m->flags = 2 * eMaterial::TM_BLEND;
        rain->setMaterial(m);
        scene->attachChild(rain, -1);
        rain->create(true);
        rain->begin();
        rain->restart(nullptr);
        // Impacts in flight, as in a steady shower.
        for (int i = 0; i < 20; ++i)
            step();
    }
    ~RainScene() { game.setObserver(nullptr); }
    void step()
    {
        scene->lastStep = 1.0f;
        rain->update(scene, 1.0f, 0.0f, nullptr, false);
    }
};

void BM_RainStep(benchmark::State& state)
{
    RainScene s;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.step();
        benchmark::DoNotOptimize(s.rain->activeDrops.count);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["impacts"] = s.rain->activeDrops.count;
    state.counters["ms_per_step"] = ms / double(state.iterations());
}
BENCHMARK(BM_RainStep)->Unit(benchmark::kMicrosecond);

void BM_RainFrame(benchmark::State& state)
{
    setUpFrame(640, 448);
    drawInit();
    GXHostSetRasterize(false);
    RainScene s;
    s.dc.time = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.step();
        s.dc.time += 1.0f;
        s.scene->draw(&s.dc, s.observer);
    }
    GXDrawDone();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["drawn_quads"] = s.rain->activeCount;
    state.counters["ms_per_draw"] = ms / double(state.iterations());
    GXHostSetRasterize(true);
}
BENCHMARK(BM_RainFrame)->Unit(benchmark::kMillisecond);

} // namespace
