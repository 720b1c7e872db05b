// A scene of 500 scripted actors, each with an animation gadget playing a
// looping track, a timer, the collision set and two collision shapes (a
// sphere and a cylinder): one scene update, in ns per actor. The actors share
// one compiled script, as a level's enemies of one kind do.
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Anim.h"
#include "script/Namespace.h"
#include "script/collision.h"
#include "script/gadgets.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kActors = 500;

// Walker [walker] { default Patrol (patrol) }: anim, timer, the collision set,
// a sphere and a cylinder in the root.
eRef<Namespace> walkerScript()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Walker");
    ns->setDepth(0);
    ns->setAnimPrefix("walker");
    auto* patrol = new State("Patrol", nullptr);
    patrol->setDefault(true);
    patrol->setAnimName("patrol");
    ns->addChild(patrol);
    patrol->setDepth(1);
    const struct {
        const eTypeInfo* type;
        const char* name;
    } gadgets[] = {
        {&Anim::_TypeInfo, "anim"},           {&Timer::_TypeInfo, "timer"},
        {&eActorCollision::_TypeInfo, "eActorCollision"}, {&eCollisionSphere::_TypeInfo, "body"},
        {&eCollisionCylinder::_TypeInfo, "feet"},
    };
    int index = 0;
    for (const auto& g : gadgets)
        ns->addGadget(GadgetDesc(g.type, index++, g.name));
    ns->setNumGadgets(index);
    ns->fixProperties();
    return ns;
}

void BM_SceneUpdateOf500AnimatedActorsWithTwoShapes(benchmark::State& state)
{
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    eRef<Namespace> script = walkerScript();
    for (int i = 0; i < kActors; ++i) {
        auto* actor = new Actor(("walker" + std::to_string(i)).c_str());
        actor->local = actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(float(i % 25) * 20.0f, float(i / 25) * 20.0f, 0), 1));
        actor->addTrack(new eTrack("walker_patrol", 0.0f, 30.0f, LOOP_REPEAT));
        actor->setNamespace(script);
        scene->attachChild(actor, -1);
    }
    beginScene(scene);
    scene->restart(scene);
    if (scene->actors.count != kActors)
        state.SkipWithError("the scene does not list its actors");
    float t = 0.0f;
    for (auto _ : state) {
        scene->update(1.0f, t);
        t += 1.0f;
    }
    // Every actor still plays its track and its script still runs.
    auto* first = static_cast<Actor*>(static_cast<eNode*>(scene->actors[0]));
    if (!first->isInState("Patrol"))
        state.SkipWithError("the actors' scripts stopped");
    else if (!first->headState())
        state.SkipWithError("the actors' tracks stopped");
    state.SetItemsProcessed(int64_t(kActors) * state.iterations());
    state.counters["per_actor"] =
        benchmark::Counter(kActors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SceneUpdateOf500AnimatedActorsWithTwoShapes)->Unit(benchmark::kMicrosecond);
