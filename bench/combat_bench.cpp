// The hero's attack frame among 10, 50 and 200 enemies, every one marked by
// its hit resolver and within reach of the attack sphere on the hero's hand:
// the hero's query lists them, the attack state enters a punch and
// announces it to all of them, and the sphere's sweep touches them all in
// its first sample, each resolver counting the punch from the front. Apart:
// the announce alone and the sweep alone.
#include "benchHero.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/GameApplication.h"
#include "game/combat/PowerUp.h"
#include "game/combat/combat.h"
#include "game/combat/murokAttack.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/Property.h"
#include "script/collision.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Arena {
    BenchApp app;
    eRef<Actor> hero{new Actor("hero")};
    eRef<eALBox> box{new eALBox};
    std::vector<Actor*> enemies;
    eEnemyKiller* killer = nullptr;
    eAttackSphere* sphere = nullptr;

    explicit Arena(int count)
    {
        eScene* scene = app.getScene();
        eRef<Namespace> heroScript = benchScript("Hero");
        heroScript->addGadget(GadgetDesc(&ePowerUpManager::_TypeInfo, 0, "powerUps"));
        heroScript->addGadget(GadgetDesc(&eEnemyKiller::_TypeInfo, 1, "killer"));
        heroScript->addGadget(GadgetDesc(&eAttackSphere::_TypeInfo, 2, "sphere"));
        auto* bone = new Property("bone");
        bone->setStringValue("hand");
        bone->setGadgetIndex(2);
        heroScript->addProp(bone);
        auto* radius = new Property("sphere.R");
        radius->setFloatValue(40.0f);
        radius->setGadgetIndex(2);
        heroScript->addProp(radius);
        heroScript->setNumGadgets(3);
        heroScript->fixProperties();
        new eTransform("hand", hero);
        scene->attachChild(hero, -1);
        app.hero = hero;
        hero->setNamespace(heroScript);
        hero->begin();
        hero->restart(hero->getAnimate());
        hero->alBox = box;
        killer = static_cast<eEnemyKiller*>(hero->findGadget(&eEnemyKiller::_TypeInfo));
        sphere = static_cast<eAttackSphere*>(hero->findGadget(&eAttackSphere::_TypeInfo));

        eRef<Namespace> enemyScript = benchScript("Enemy");
        enemyScript->addGadget(GadgetDesc(&ePimKiller::_TypeInfo, 0, "pim"));
        enemyScript->setNumGadgets(1);
        enemyScript->fixProperties();
        // In a fan in front of the hero (it faces -y), all within the
        // sphere's reach.
        for (int i = 0; i < count; ++i) {
            auto* a = new Actor("enemy");
            scene->attachChild(a, -1);
            const float x = float(i % 20) * 2.0f - 19.0f, y = -10.0f - float(i / 20) * 2.0f;
            a->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(x, y, 0.0f), 1.0f));
            a->setNamespace(enemyScript);
            a->begin();
            a->setCollision(new eActorCollision);
            auto* shape = new eCollisionCylinder;
            shape->r = 5.0f;
            shape->h = 100.0f;
            shape->begin(a, nullptr);
            shape->active = true;
            shape->heroResponse = true;
            a->setNoCollisionFlags(0);
            box->colliders.add(a);
            enemies.push_back(a);
        }
    }
    ~Arena() { hero->alBox = nullptr; }

    // What the hero's query leaves: every enemy listed once.
    void listEnemies()
    {
        killer->clearEnemies();
        for (Actor* a : enemies)
            killer->addEnemy(a);
    }
    void punch()
    {
        killer->attackType = eEnemyKiller::PUNCH;
        killer->endFrame = -1.0f;
        killer->enter(nullptr);
        sphere->enter(nullptr);
    }
};

void BM_HeroAttackFrame(benchmark::State& state)
{
    Arena arena(int(state.range(0)));
    for (auto _ : state) {
        arena.listEnemies();
        arena.punch();
        arena.killer->update(arena.hero->getAnimate());
        arena.sphere->update(arena.hero->getAnimate());
    }
    benchmark::DoNotOptimize(arena.killer->hitLanded);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HeroAttackFrame)->Arg(10)->Arg(50)->Arg(200);

void BM_AnnounceAlone(benchmark::State& state)
{
    Arena arena(int(state.range(0)));
    arena.listEnemies();
    for (auto _ : state)
        arena.killer->announce();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnnounceAlone)->Arg(10)->Arg(50)->Arg(200);

void BM_SweepAlone(benchmark::State& state)
{
    Arena arena(int(state.range(0)));
    arena.punch();
    for (auto _ : state)
        arena.sphere->checkEnemies();
    benchmark::DoNotOptimize(arena.killer->hitLanded);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SweepAlone)->Arg(10)->Arg(50)->Arg(200);

} // namespace
