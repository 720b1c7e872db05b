// Water splashes per update: five splash gadgets on actors, each holding a
// splash group of the shared pool with its rings alive (main rings on,
// splashed again every 30 updates so the small and big rings keep coming),
// the archives written to a disc in a temporary folder. BM_SplashUpdate is
// one update of all five (four random draws and three ring sets each:
// emission, ageing, growth, spin and fade of every living ring);
// BM_SplashPoolBuild is the first gadget's begin, first restart and end on
// a fresh scene: the groups made, 5 x 61 rings cloned and compiled, the
// bursts and splash models copied from the archive cache, then the pool
// taken down. Counters: living rings,
// ms per update or per build.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/Application.h"
#include "core/Archive.h"
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "effects/WaterCircles.h"
#include "effects/emiter.h"
#include "meshbuild/meshBuild.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "sound/SoundDevice.h"

namespace {

class SplashGame : public eApplication {
public:
    eRef<eTransform> hero;
    eNode* getHero() override { return hero; }
};

class SplashDisc {
public:
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pim2_splash_bench_" + std::to_string(getpid()));
    SplashDisc()
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "output");
        DVDHostSetRoot(root.string());
        for (const char* name : {"rainDrop.ar", "water_splash.ar"}) {
            eRef<eGroup> file(new eGroup(eString("file"), nullptr));
            for (int i = 0; i < 2; ++i) {
                auto* mesh = new eTriMesh;
                mesh->setGeoSet(meshbuild::disc(16, 12.0f));
                mesh->setName(i ? "b" : "a");
                file->attachChild(mesh, -1);
            }
            eArchive::save(*(eFS::getBuildPath() + name), file, eArchive::kCurrentVersion, false);
        }
        eRef<eParticleEmiter> burst(new ePointEmiter);
        eArchive::save("particle/waterSplash.ar", burst, eArchive::kCurrentVersion, false);
    }
    ~SplashDisc() { std::filesystem::remove_all(root); }
};

struct Swimmer {
    eRef<Actor> actor;
    eRef<eWaterCircles> gadget;
    Swimmer(eScene* scene, int i)
        : actor(new Actor(eString("swimmer"))), gadget(new eWaterCircles)
    {
        scene->attachChild(actor, -1);
        const eSRP at(eQuat(0, 0, 0, 1), ePoint3(200.0f * float(i), 0.0f, 0.0f), 1.0f);
        actor->local = actor->setWorld(at);
        auto* bone = new eTransform(eString("bone"), actor);
        bone->local = bone->setWorld(at);
        gadget->boneName = "bone";
        gadget->begin(actor, nullptr);
    }
};

struct Pond {
    SplashDisc disc;
    SplashGame game;
    eRef<eScene> scene{new eScene};
    Pond()
    {
        eSoundDevice::isNoSound = true;
        scene->setAsCurrent();
        game.hero = new eTransform(eString("hero"), scene);
    }
    ~Pond() { theFactory.purge(); }
};

void BM_SplashUpdate(benchmark::State& state)
{
    Pond pond;
    std::vector<Swimmer> swimmers;
    for (int i = 0; i < eWaterCircles::kGroups; ++i)
        swimmers.emplace_back(pond.scene, i);
    swimmers[0].gadget->restart();
    for (Swimmer& s : swimmers) {
        s.gadget->isOn = true;
        s.gadget->splash(nullptr);
    }
    int n = 0;
    int living = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        living = 0;
        for (Swimmer& s : swimmers) {
            s.actor->lastStep = 1.0f;
            s.actor->clock += 1.0f;
            // Moving: a main ring every unit.
            eTransform* bone = s.gadget->bone;
            bone->world.position.x += 3.0f;
            if (n % 30 == 0)
                s.gadget->splash(nullptr);
            s.gadget->update(s.actor);
            const int g = s.gadget->groupIndex;
            if (g >= 0)
                living += eWaterCircles::circles[g].livingCount() + eWaterCircles::smallCircles[g].livingCount() +
                          eWaterCircles::bigCircles[g].livingCount();
        }
        ++n;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["living_rings"] = living;
    state.counters["ms_per_update"] = ms / double(state.iterations());
    for (Swimmer& s : swimmers)
        s.gadget->end(s.actor, nullptr);
}
BENCHMARK(BM_SplashUpdate)->Unit(benchmark::kMicrosecond);

void BM_SplashPoolBuild(benchmark::State& state)
{
    Pond pond;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Swimmer s(pond.scene, 0);
        s.gadget->restart();
        s.gadget->end(s.actor, nullptr);
        s.actor->detach();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["ms_per_build"] = ms / double(state.iterations());
}
BENCHMARK(BM_SplashPoolBuild)->Unit(benchmark::kMillisecond);

} // namespace
