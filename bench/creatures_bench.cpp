// The footprints' cost: the begin of a walker's footprint gadget with 20
// decals (what the level load spends making the pool: the mesh copied from
// the archive cache, 20 copies placed and compiled), and one footfall on
// snow (the probe of the ground stood on, the oldest decal moved and hung
// under the ground's transform). Counters: the decals in the pool, and the
// decals lying on the ground after the footfalls.
#include "benchHero.h"
#include "game/hero/history.h"
#include "gadgets/FootPrints.h"
#include "meshbuild/meshBuild.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

namespace {

struct PrintLevel {
    BenchApp app;
    eRef<Actor> walker{new Actor("walker")};
    eRef<eTransform> ground{new eTransform(eString("ground"), nullptr)};
    eRef<eTriMesh> snow{new eTriMesh};
    eRef<eHistory> history{new eHistory};

    PrintLevel()
    {
        eRef<eTriMesh> print(new eTriMesh);
        print->setName("footprint");
        print->setGeoSet(meshbuild::floor(6.0f, 6.0f, 1));
        theFactory.add("pimFootPrint.ar", print, &loadObjectProxy);

        eScene* scene = app.getScene();
        scene->attachChild(ground, -1);
        snow->setGeoSet(meshbuild::floor(20000.0f, 20000.0f, 8));
        // The probe walks the mesh's box tree, as a loaded level has it.
        snow->getGeoSet()->buildAB();
        snow->material = new eMaterial;
        snow->material->physicProp.soundMaterial = 0x8000;
        ground->attachChild(snow, -1);
        scene->attachChild(walker, -1);
        for (const char* name : {"foot_l", "foot_r"})
            new eTransform(eString(name), walker);
        history->setParent(snow);
        history->groundMaterial = snow->material;
    }
    ~PrintLevel() { theFactory.purge(); }

    eRef<eFootPrints> gadget()
    {
        eRef<eFootPrints> g(new eFootPrints);
        g->boneName1 = "foot_l";
        g->boneName2 = "foot_r";
        g->numPrints = 20;
        return g;
    }
};

void BM_FootPrintsBegin(benchmark::State& state)
{
    PrintLevel level;
    size_t decals = 0;
    for (auto _ : state) {
        eRef<eFootPrints> g = level.gadget();
        g->begin(level.walker, nullptr);
        state.PauseTiming();
        decals = g->prints.size();
        g->end(level.walker, nullptr);
        state.ResumeTiming();
    }
    state.counters["decals"] = double(decals);
}
BENCHMARK(BM_FootPrintsBegin)->Unit(benchmark::kMicrosecond);

void BM_FootfallOnSnow(benchmark::State& state)
{
    PrintLevel level;
    eRef<eFootPrints> g = level.gadget();
    g->begin(level.walker, nullptr);
    g->history = level.history;
    int step = 0;
    for (auto _ : state) {
        // Far from the last print each time, so every footfall lays one.
        const float x = float(step % 100) * 100.0f - 5000.0f;
        level.walker->world.position = ePoint3(x, 0.0f, 0.0f);
        for (int i = 0; i < level.walker->getNumChildren(); ++i)
            static_cast<eTransform*>(level.walker->getIthChild(i))->world.position = ePoint3(x, 0.0f, 2.0f);
        g->addNewFoot(step & 1);
        ++step;
    }
    int laid = 0;
    for (const eRef<eTransform>& p : g->prints)
        laid += p->getParent() != nullptr;
    state.counters["laid"] = double(laid);
    g->end(level.walker, nullptr);
}
BENCHMARK(BM_FootfallOnSnow)->Unit(benchmark::kMicrosecond);

} // namespace
