// The multi-target thrower's search: 200 egg targets scattered round the
// hero (about a fifth of them inside the view cone), one search a run, in
// the hero's facing cone (the automatic search of a throw) and in the
// camera's (cycling targets). Each target costs two atan2 for the cone and
// a square root for the distance.
#include "core/Application.h"
#include "game/combat/eggFactory.h"
#include "game/combat/flyingEgg.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kTargets = 200;

struct Field {
    eApplication app;
    eRef<eObserver> observer{new eObserver};
    eRef<eScene> scene{new eScene};
    eRef<Actor> hero{new Actor(eString("$hero"))};
    eRef<eMultiTargetThrower> thrower{new eMultiTargetThrower};
    std::vector<eRef<Actor>> actors;
    std::vector<eRef<eEggTarget>> targets;

    Field()
    {
        scene->setAsCurrent();
        // The camera looks along the hero's facing, -y.
        observer->setWorld(eSRP(eQuat(ePoint3(1, 0, 0), 16384, true), ePoint3(0, 0, 0), 1.0f));
        app.setObserver(observer);
        scene->attachChild(hero, -1);
        thrower->Gadget::begin(hero, nullptr);
        thrower->minAutoTargetDistance = 100000.0f;
        // A fixed spiral: every angle round the hero, distances 200 to 4,200.
        for (int i = 0; i < kTargets; ++i) {
            const float a = float(i) * 2.39996f;
            const float d = 200.0f + 20.0f * float(i);
            eRef<Actor> actor(new Actor(eString("target")));
            actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(d * std::cos(a), d * std::sin(a), float(i % 7) * 40.0f), 1.0f));
            eRef<eEggTarget> target(new eEggTarget);
            target->Gadget::begin(actor, nullptr);
            thrower->addTarget(target);
            actors.push_back(actor);
            targets.push_back(target);
        }
    }
    ~Field()
    {
        for (eEggTarget* t : targets)
            thrower->removeTarget(t);
        app.setObserver(nullptr);
    }
};

void BM_ConeSearchFacing(benchmark::State& state)
{
    Field field;
    for (auto _ : state)
        benchmark::DoNotOptimize(field.thrower->getBestTarget());
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_ConeSearchFacing);

void BM_ConeSearchCamera(benchmark::State& state)
{
    Field field;
    field.thrower->setSearchDistance(100000.0f);
    for (auto _ : state) {
        field.thrower->setCameraCone(true);
        benchmark::DoNotOptimize(field.thrower->findNextTargetInCone());
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_ConeSearchCamera);

} // namespace
