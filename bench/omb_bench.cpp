// The motion-blur trail: 19 copies of the sample disc's hero (built from
// data/characters/pim by the hero builder) trailing him as he walks in a
// circle. Per scene update: the gadget's own work (placing the copies from
// the history ring and recording the next placement, BM_OMBPostUpdate), and
// the whole update of the scene with the hero and his trail beside the same
// update without one (BM_OMBSceneUpdate/19 and /0).
#include <benchmark/benchmark.h>

#include "herobuild/heroBuild.h"

#include "effects/OMB.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cmath>

namespace {

struct Trail {
    eRef<eScene> scene{new eScene};
    eRef<Actor> hero;
    eRef<eOMB> omb{new eOMB};
    float clock = 0.0f;

    explicit Trail(int copies)
    {
        scene->setAsCurrent();
        hero = herobuild::build(herobuild::read(PIM2_SOURCE_DIR "/data/characters/pim"), "pim", false);
        scene->attachChild(hero, -1);
        omb->numSteps = copies + 1;
        omb->begin(hero, nullptr);
        for (int i = 0; i < 25; ++i)
            step();
    }
    ~Trail()
    {
        omb->end(hero, nullptr);
        eScene::currentScene = nullptr;
    }
    void place()
    {
        clock += 1.0f;
        const float a = 0.05f * clock;
        hero->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), ePoint3(300.0f * std::cos(a), 300.0f * std::sin(a), 0.0f), 1.0f));
    }
    void step()
    {
        place();
        scene->update(1.0f, clock);
    }
};

void BM_OMBPostUpdate(benchmark::State& state)
{
    Trail trail(19);
    for (auto _ : state) {
        trail.place();
        trail.omb->postUpdate();
        benchmark::ClobberMemory();
    }
    state.counters["copies"] = double(trail.omb->filled);
}
BENCHMARK(BM_OMBPostUpdate)->Unit(benchmark::kMicrosecond);

void BM_OMBSceneUpdate(benchmark::State& state)
{
    Trail trail(int(state.range(0)));
    for (auto _ : state)
        trail.step();
    state.counters["copies"] = double(trail.omb->filled);
}
BENCHMARK(BM_OMBSceneUpdate)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond);

} // namespace
