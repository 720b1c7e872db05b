// A torpedo chain of 50 members. BM_ChainBegin is the level load's share:
// the scene's begin pass over the chain's actor, which copies the member
// actor (its script holding the follower, a body of one mesh) 50 times,
// begins and compiles each copy and lines them up (the tree built and the
// chain ended again outside the timing). BM_ChainFrame is one scene step of
// the activated chain while the hero swims round a circle: the head
// chasing him, 49 members each trailing the one ahead.
#include "benchHero.h"
#include "gadgets/eObjectChain.h"
#include "meshbuild/meshBuild.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "script/actorScript.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kMembers = 50;

eRef<Namespace> compiled(const std::string& text)
{
    PPTokenizer tokenizer(("?" + text).c_str());
    return emox_parser::Parser::parse(&tokenizer);
}

struct ChainLevel {
    BenchApp app;
    eRef<eTransform> hero{new eTransform(eString("hero"), nullptr)};
    eRef<Namespace> chainScript;

    ChainLevel()
    {
        app.hero = hero;
        app.getScene()->attachChild(hero, -1);
        eRef<Actor> torpedo(new Actor("torpedo"));
        torpedo->setNamespace(compiled("actor Torpedo {\n gadget eLookAtAndFollow follow\n"
                                       " default state Swim {\n"
                                       "  when follow.enableActivity() follow.activate()\n }\n}\n"));
        auto* body = new eTriMesh;
        body->setName("body");
        body->setGeoSet(meshbuild::cube(10));
        body->setMaterial(new eMaterial);
        torpedo->attachChild(body, -1);
        // Its script runs only while its clock does, as a loaded actor's.
        torpedo->resume();
        theFactory.add("torpedo.def", torpedo, &loadActor);
        chainScript = compiled("actor Chain {\n gadget eObjectChain chain\n prop chain.actorName = \"torpedo.def\"\n"
                               " prop chain.maxObjectsInFactory = " +
                               std::to_string(kMembers) + "\n prop chain.visibleObjects = 3\n default state Idle { }\n}\n");
    }
    ~ChainLevel() { theFactory.purge(); }

    eRef<Actor> owner()
    {
        eRef<Actor> a(new Actor("chain"));
        a->setNamespace(chainScript);
        return a;
    }
    void heroAt(float t)
    {
        const ePoint3 p(1000.0f * std::cos(t * 0.01f), 1000.0f * std::sin(t * 0.01f), -200.0f);
        hero->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), p, 1.0f));
        hero->setWorld(hero->getLocalSRP());
    }
};

eObjectChain* chainOf(Actor* a)
{
    return static_cast<eObjectChain*>(a->findGadget(&eObjectChain::_TypeInfo));
}

void BM_ChainBegin(benchmark::State& state)
{
    ChainLevel level;
    eScene* scene = level.app.getScene();
    for (auto _ : state) {
        state.PauseTiming();
        eRef<Actor> owner = level.owner();
        scene->attachChild(owner, -1);
        state.ResumeTiming();
        beginScene(owner);
        state.PauseTiming();
        if (chainOf(owner)->members.count != kMembers)
            state.SkipWithError("the chain has not its members");
        endScene(owner);
        owner->detach();
        state.ResumeTiming();
    }
    state.counters["members"] = kMembers;
}
BENCHMARK(BM_ChainBegin)->Unit(benchmark::kMillisecond);

void BM_ChainFrame(benchmark::State& state)
{
    ChainLevel level;
    eScene* scene = level.app.getScene();
    // The scene's clock runs, as the game's does once the level plays.
    scene->paused = 0;
    eRef<Actor> owner = level.owner();
    scene->attachChild(owner, -1);
    beginScene(scene);
    scene->restart(scene);
    eMsg activate("activate");
    owner->send(owner, &activate);
    float t = 0.0f;
    for (auto _ : state) {
        level.heroAt(t);
        // A displayed frame of 1/60 s: half a scene time unit.
        scene->update(0.5f, t);
        t += 0.5f;
    }
    state.counters["members"] = kMembers;
    // The last member's distance from the hero, at most the line's 49
    // links (14,700) and a head's step once it has followed him round.
    Actor* last = chainOf(owner)->memberAt(kMembers - 1);
    state.counters["lastToHero"] = (last->getWorldSRP().position - level.hero->getWorldSRP().position).length();
    auto* follow = static_cast<eLookAtAndFollow*>(last->findGadget(&eLookAtAndFollow::_TypeInfo));
    state.counters["headToHero"] =
        (chainOf(owner)->memberAt(0)->getWorldSRP().position - level.hero->getWorldSRP().position).length();
    state.counters["active"] = follow && follow->activity ? 1 : 0;
    endScene(scene);
}
BENCHMARK(BM_ChainFrame)->Unit(benchmark::kMicrosecond);

} // namespace
