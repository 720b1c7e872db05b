// The hero among 200 collectables: hearts that the hero, at full energy,
// touches and refuses, laid out on a 20 × 10 grid in the broad phase. A
// hero frame moves the hero's box one unit along the grid, delivers "touch"
// to every item its box overlaps, and updates the power-up manager while
// the speed-up reserve refills (one "setSpeedUp" to the display actor a
// frame). Apart: the manager's update alone, one display message alone, and
// one refused touch alone.
#include "benchHero.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/GameApplication.h"
#include "game/combat/PowerUp.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/Property.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kColumns = 20, kRows = 10, kItems = kColumns * kRows;
constexpr float kSpacing = 20.0f;

struct PickupLevel {
    BenchApp app;
    eRef<Actor> hero{new Actor("$hero")};
    eRef<Actor> display{new Actor("UserInterfaceGadget")};
    std::vector<Actor*> items;
    eALBox* heroBox = nullptr;
    ePowerUpManager* manager = nullptr;

    PickupLevel()
    {
        eScene* scene = app.getScene();
        eRef<Namespace> heroScript = benchScript("Hero");
        heroScript->addGadget(GadgetDesc(&ePowerUpManager::_TypeInfo, 0, "powerUps"));
        heroScript->setNumGadgets(1);
        heroScript->fixProperties();
        eRef<Namespace> uiScript = benchScript("UserInterface");
        uiScript->setNumGadgets(0);
        uiScript->fixProperties();
        eRef<Namespace> heartScript = benchScript("SmallHeart");
        heartScript->addGadget(GadgetDesc(&ePowerUp::_TypeInfo, 0, "powerUp"));
        heartScript->addStringProp("powerUp", new StringProperty("type", "small_heart"));
        heartScript->setNumGadgets(1);
        heartScript->fixProperties();

        display->setNamespace(uiScript);
        scene->attachChild(display, -1);
        hero->setNamespace(heroScript);
        scene->attachChild(hero, -1);
        app.hero = hero;
        for (int i = 0; i < kItems; ++i) {
            auto* item = new Actor(("heart" + std::to_string(i)).c_str());
            const ePoint3 at(float(i % kColumns) * kSpacing, float(i / kColumns) * kSpacing, 0.0f);
            item->local = item->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
            item->setNamespace(heartScript);
            scene->attachChild(item, -1);
            items.push_back(item);
        }
        beginScene(scene);
        for (Actor* a : items)
            a->restart(a->getAnimate());
        hero->restart(hero->getAnimate());
        manager = static_cast<ePowerUpManager*>(hero->findGadget(&ePowerUpManager::_TypeInfo));
        const ePoint3 reach(6.0f, 6.0f, 6.0f);
        for (Actor* a : items)
            new eALBox(a, eBox3(a->world.position - reach, a->world.position + reach));
        heroBox = new eALBox(hero, eBox3(ePoint3(-10, -10, -10), ePoint3(10, 10, 10)));
        heroBox->kind = ALBOX_INTERACTIVE;
        heroBox->set(eBox3(ePoint3(-10, -10, -10), ePoint3(10, 10, 10)));
        scene->lastStep = 1.0f;
        hero->lastStep = 1.0f;
    }

    // The hero's place at a frame: back and forth along the grid's rows.
    static ePoint3 heroAt(long frame)
    {
        const long length = long(kColumns) * long(kSpacing);
        long f = frame % (2 * length * kRows);
        const long row = f / (2 * length);
        f %= 2 * length;
        const float x = float(f < length ? f : 2 * length - f);
        return ePoint3(x, float(row) * kSpacing, 0.0f);
    }
    // Keeps the reserve refilling: never full.
    void refilling() const
    {
        if (manager->speedUp >= 99.0f)
            manager->speedUp = 0.0f;
    }
};

void BM_PickupHeroFrame(benchmark::State& state)
{
    PickupLevel level;
    long frame = 0;
    long touches = 0;
    for (auto _ : state) {
        level.heroBox->setPos(PickupLevel::heroAt(frame++));
        for (ePrimitive* other : level.heroBox->colliders) {
            eRefMsg touch("touch", level.hero);
            level.hero->send(other, &touch);
            ++touches;
        }
        level.refilling();
        level.manager->update(level.hero->getAnimate());
    }
    if (level.manager->energy != 100 || touches == 0)
        state.SkipWithError("the hero met no item, or took one");
    state.counters["touches/frame"] = double(touches) / double(state.iterations());
}
BENCHMARK(BM_PickupHeroFrame);

void BM_PickupManagerUpdate(benchmark::State& state)
{
    PickupLevel level;
    for (auto _ : state) {
        level.refilling();
        level.manager->update(level.hero->getAnimate());
    }
}
BENCHMARK(BM_PickupManagerUpdate);

void BM_PickupDisplayMessage(benchmark::State& state)
{
    PickupLevel level;
    float v = 0.0f;
    for (auto _ : state) {
        eFloatMsg msg("setSpeedUp", v);
        benchmark::DoNotOptimize(level.manager->send(level.display, &msg));
        v += 0.1f;
    }
}
BENCHMARK(BM_PickupDisplayMessage);

void BM_PickupRefusedTouch(benchmark::State& state)
{
    PickupLevel level;
    Actor* heart = level.items[0];
    for (auto _ : state) {
        eRefMsg touch("touch", level.hero);
        benchmark::DoNotOptimize(level.hero->send(heart, &touch));
    }
}
BENCHMARK(BM_PickupRefusedTouch);

} // namespace
