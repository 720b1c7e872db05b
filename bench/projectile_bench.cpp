// Thrown things. 100 bullets in flight over the 100,000-triangle level of
// trace_bench (broad-phase boxes at every tile and building), every bullet
// updated once a frame: its arc or homing step, its sphere swept from the
// old to the new position over the colliders its box lists, and its turn
// along the flight; the same frame without boxes gives the sweep's share.
// Apart: an egg pool's take and return, for pools of 3 and 32.
#include "benchHero.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/combat/bullet.h"
#include "game/combat/eggFactory.h"
#include "scene/Animate.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/actorScript.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kBullets = 100;
// Frames a bullet flies before it is launched again.
constexpr int kFlight = 90;

struct Range {
    BenchApp app;
    tracescene::Scene level = tracescene::build(100000, true, 1, false);
    eRef<eTransform> hero{new eTransform(eString("hero"), nullptr)};
    std::vector<eRef<Actor>> actors;
    std::vector<eRef<eTransform>> launchers;
    std::vector<eRef<eBullet>> bullets;
    tracescene::Random rng{7};
    eAnimate step;

    explicit Range(bool boxes)
    {
        level.root->setAsCurrent();
        const eBox3& b = level.bounds;
        const ePoint3 middle = (b.min + b.max) * 0.5f;
        hero->local = eSRP(eQuat(0, 0, 0, 1), ePoint3(middle.x, middle.y, b.min.z + 0.5f * (b.max.z - b.min.z)), 1.0f);
        hero->setWorld(hero->local);
        app.hero = hero;
        step.lastStep = 1.0f;
        for (int i = 0; i < kBullets; ++i) {
            eRef<Actor> a(new Actor(eString("bullet")));
            level.root->attachChild(a, -1);
            if (boxes)
                new eALBox(a, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
            eRef<eTransform> from(new eTransform(eString("launcher"), nullptr));
            eRef<eBullet> shot(new eBullet);
            shot->initSpeed = 32.0f;
            shot->acceleration = 0.1f;
            shot->sphereSize = 8.0f;
            shot->zOffset = 10.0f;
            shot->targetingFactor = 0.03f;
            shot->axsis = 3.0f;
            shot->align = true;
            shot->autotargeting = (i % 2) == 1;
            shot->enableInterpolationToTargetAtStart = true;
            shot->interpolationFactorAtStart = 0.5f;
            shot->begin(a, nullptr);
            actors.push_back(a);
            launchers.push_back(from);
            bullets.push_back(shot);
            launch(i);
        }
    }
    void launch(int i)
    {
        // From the level's upper quarter, as an enemy on a roof or a hill.
        const eBox3& b = level.bounds;
        eTransform* from = launchers[i];
        from->local = eSRP(eQuat(0, 0, 0, 1),
                           ePoint3(rng.uniform(b.min.x, b.max.x), rng.uniform(b.min.y, b.max.y),
                                   rng.uniform(b.max.z - 0.25f * (b.max.z - b.min.z), b.max.z)),
                           1.0f);
        from->setWorld(from->local);
        eRefMsg orientation("orientation", from);
        bullets[i]->send(bullets[i], &orientation);
        eMsg go("enableThrow");
        bullets[i]->send(bullets[i], &go);
    }
    // One frame of every bullet; answers the bullets a hit kept in place.
    int frame(long long frameIndex)
    {
        int kept = 0;
        for (int i = 0; i < kBullets; ++i) {
            if ((frameIndex + i) % kFlight == 0)
                launch(i);
            Actor* a = actors[i];
            const ePoint3 at = a->local.position;
            if (eALBox* box = a->getALBox()) {
                // The box spans the bullet and a frame's flight around it.
                const float reach = bullets[i]->sphereSize + bullets[i]->speed + 64.0f;
                box->set(at - ePoint3(reach, reach, reach), at + ePoint3(reach, reach, reach));
            }
            bullets[i]->update(&step);
            kept += a->local.position.x == at.x && a->local.position.y == at.y && a->local.position.z == at.z;
        }
        return kept;
    }
};

void BM_BulletsInFlight(benchmark::State& state)
{
    Range range(state.range(0) != 0);
    long long frames = 0, kept = 0;
    for (auto _ : state)
        kept += range.frame(frames++);
    state.SetItemsProcessed(frames * kBullets);
    state.counters["kept by a hit/frame"] = double(kept) / double(frames ? frames : 1);
    state.SetLabel(state.range(0) ? "with the sweep" : "no boxes: no sweep");
}
BENCHMARK(BM_BulletsInFlight)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// An egg pool of range(0) eggs: every egg taken and hung on a hand, hidden,
// and taken back by the pool's update.
void BM_PoolTakeAndReturn(benchmark::State& state)
{
    BenchApp app;
    eRef<Actor> egg(new Actor(eString("egg")));
    theFactory.add("benchEgg.ar", egg, &loadActor);
    eRef<Namespace> script = benchScript("Thrower");
    char count[16];
    std::snprintf(count, sizeof count, "%d", int(state.range(0)));
    script->addStringProp("eggs", new StringProperty("maxEggs", count));
    script->addStringProp("eggs", new StringProperty("meshName", "benchEgg.ar"));
    eRef<Actor> owner(new Actor(eString("thrower")));
    eRef<eGroup> hand(new eGroup("hand", nullptr));
    eRef<eEggsFactory> pool(new eEggsFactory);
    pool->setName("eggs");
    pool->begin(owner, script);
    for (auto _ : state) {
        for (eRef<Actor> e = pool->getNextEgg(); e; e = pool->getNextEgg()) {
            hand->attachChild(e, -1);
            e->flags &= ~NODE_VISIBLE;
        }
        pool->update(nullptr);
    }
    pool->end(owner, script);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    theFactory.purge();
}
BENCHMARK(BM_PoolTakeAndReturn)->Arg(3)->Arg(32);

} // namespace
