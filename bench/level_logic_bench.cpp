// A level's begin with its logic gadgets: 50 chests each carrying a heart
// beside it (eAddPowerUp, reattach mode: the item copied from the archive
// cache, the placeholder's animation taken over, the boxes merged into one
// group per chest) and a row of 4 actors multiplied by eCloneChild with
// numClones 10 (40 deep copies). Each iteration builds the level's tree
// (not timed), runs the scene's begin pass over it (timed: what the level
// load spends in these gadgets) and ends it again (not timed). Counters: the
// nodes under the scene after the begin, and the carriers and clones made.
#include "benchHero.h"
#include "collision/ALBox.h"
#include "gadgets/eAddPowerUp.h"
#include "gadgets/eCloneChild.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/actorScript.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kCarriers = 50, kRowActors = 4, kClones = 10;

struct CountNodes : eTraverseAction {
    long count = 0;
    int action(eNode*) override
    {
        ++count;
        return 0;
    }
};

struct LogicLevel {
    BenchApp app;
    eRef<Namespace> chestScript = benchScript("chest");
    eRef<Namespace> rowScript = benchScript("row");
    eRef<Namespace> plainScript = benchScript("prad");

    LogicLevel()
    {
        chestScript->addGadget(GadgetDesc(&eAddPowerUp::_TypeInfo, 0, "heart"));
        chestScript->addStringProp("heart", new StringProperty("powerUpName", "heart.def"));
        chestScript->addStringProp("heart", new StringProperty("nodeName", "slot"));
        chestScript->setNumGadgets(1);
        chestScript->fixProperties();
        rowScript->addGadget(GadgetDesc(&eCloneChild::_TypeInfo, 0, "clone"));
        rowScript->addStringProp("clone", new StringProperty("numClones", std::to_string(kClones).c_str()));
        rowScript->setNumGadgets(1);
        rowScript->fixProperties();
        plainScript->setNumGadgets(0);
        plainScript->fixProperties();
        eRef<Actor> heart(new Actor("heart"));
        heart->setNamespace(plainScript);
        new eALBox(heart, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)));
        theFactory.add("heart.def", heart, &loadActor);
    }
    ~LogicLevel() { theFactory.purge(); }

    // The level's tree: the chests (each with its box and placeholder) and
    // the row, under a group of the scene.
    eRef<eGroup> build()
    {
        eRef<eGroup> level(new eGroup("level", nullptr));
        for (int i = 0; i < kCarriers; ++i) {
            auto* chest = new Actor(("chest" + std::to_string(i)).c_str());
            chest->setNamespace(chestScript);
            const ePoint3 at(float(i) * 10.0f, 0.0f, 0.0f);
            chest->local = chest->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
            auto* slot = new eTransform("slot", chest);
            slot->local = slot->setWorld(eSRP(eQuat(0, 0, 0, 1), at + ePoint3(0, 0, 2), 1.0f));
            new eALBox(new eNode("lid", chest), eBox3(at - ePoint3(1, 1, 1), at + ePoint3(1, 1, 1)));
            level->attachChild(chest, -1);
        }
        auto* row = new Actor("row");
        row->setNamespace(rowScript);
        for (int i = 0; i < kRowActors; ++i) {
            auto* a = new Actor(("post" + std::to_string(i)).c_str());
            a->setNamespace(plainScript);
            new eTransform("top", a);
            row->attachChild(a, -1);
        }
        level->attachChild(row, -1);
        return level;
    }
};

void BM_LevelLogicBegin(benchmark::State& state)
{
    LogicLevel level;
    eScene* scene = level.app.getScene();
    long nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        eRef<eGroup> tree = level.build();
        scene->attachChild(tree, -1);
        state.ResumeTiming();
        beginScene(tree);
        state.PauseTiming();
        CountNodes count;
        tree->traverse(count);
        nodes = count.count;
        endScene(tree);
        tree->detach();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
    state.counters["carriers"] = kCarriers;
    state.counters["clones"] = kRowActors * kClones;
}
BENCHMARK(BM_LevelLogicBegin)->Unit(benchmark::kMicrosecond);

} // namespace
