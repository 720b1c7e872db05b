// A frame of the floating props: 20 logs and 5 rafts, each with the hero on
// board, updated once. The logs run their sink wave, tilt and bob; the rafts
// drift along a path of 3 knots, tilt, push and run their obstacle sphere
// over the colliders of their boxes (the neighbouring rafts).
// Each wave is restarted when it has ended so that every frame does the
// same work. Apart: the logs alone and the rafts alone.
#include "benchHero.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/combat/eFloatObject.h"
#include "game/combat/floatCtrlObject.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Pond {
    BenchApp app;
    eRef<Actor> hero{new Actor("hero")};
    eRef<eTransform> dock{new eTransform("dock", nullptr)};
    std::vector<eRef<Actor>> actors;
    std::vector<eRef<eFloatObject>> logs;
    std::vector<eRef<eFloatCtrlObject>> rafts;

    Pond(int logCount, int raftCount)
    {
        eScene* scene = app.getScene();
        scene->setNoCollisionFlags(0);
        scene->attachChild(dock, -1);
        app.hero = hero;
        hero->local.position = ePoint3(30.0f, 10.0f, 20.0f);
        auto* path = new eBezierSplineNode;
        auto* s = new eSpline3D;
        for (float x : {0.0f, 5000.0f, 10000.0f})
            s->addKnot(ePoint3(x, 0, 0), ePoint3(x - 500, 0, 0), ePoint3(x + 500, 0, 0), eString("k"));
        s->length = 10000.0f;
        path->addSpline(s);
        dock->attachChild(path, -1);
        for (int i = 0; i < logCount; ++i) {
            eRef<eFloatObject> f(new eFloatObject);
            add(f, ePoint3(float(i) * 400.0f, 2000.0f, 0.0f));
            logs.push_back(f);
        }
        for (int i = 0; i < raftCount; ++i) {
            eRef<eFloatCtrlObject> r(new eFloatCtrlObject);
            add(r, ePoint3(float(i) * 150.0f, 0.0f, 0.0f));
            rafts.push_back(r);
            launch(actors.back(), r);
        }
    }
    ~Pond()
    {
        for (size_t i = 0; i < logs.size(); ++i)
            logs[i]->end(actors[i], nullptr);
        for (size_t i = 0; i < rafts.size(); ++i)
            rafts[i]->end(actors[logs.size() + i], nullptr);
    }
    void add(eFloatObject* f, const ePoint3& at)
    {
        eRef<Actor> a(new Actor("prop"));
        dock->attachChild(a, -1);
        a->local.position = at;
        a->setWorld(a->local);
        a->setInitialSRP(a->local);
        a->setNoCollisionFlags(0);
        new eALBox(a, eBox3(at - ePoint3(100, 100, 100), at + ePoint3(100, 100, 100)));
        f->setName("float");
        f->begin(a, nullptr);
        f->enter(nullptr);
        f->restart();
        eFloatMsg land("murok_stepped_onto", 60.0f);
        a->send(f, &land);
        actors.push_back(a);
    }
    // Drifting with the hero on board, from the start of the path.
    static void launch(Actor* a, eFloatCtrlObject* r)
    {
        eMsg force("forceFloat"), start("start");
        eFloatMsg land("murok_stepped_onto", 60.0f);
        a->send(r, &force);
        a->send(r, &start);
        a->send(r, &land);
    }
    void frame(bool doLogs, bool doRafts)
    {
        for (size_t i = 0; i < actors.size(); ++i) {
            const bool raft = i >= logs.size();
            if (raft ? !doRafts : !doLogs)
                continue;
            Actor* a = actors[i];
            eFloatObject* f = raft ? static_cast<eFloatObject*>(rafts[i - logs.size()]) : static_cast<eFloatObject*>(logs[i]);
            a->lastStep = 1.0f;
            f->update(a);
            a->setWorld(a->local + dock->getWorldSRP());
            if (f->sunk) {
                f->sinking = f->sunk = false;
            }
            if (raft && rafts[i - logs.size()]->drift.parameter >= 1.0f) {
                rafts[i - logs.size()]->restart();
                launch(a, rafts[i - logs.size()]);
            }
        }
    }
};

void BM_PropsFrame(benchmark::State& state)
{
    Pond pond(20, 5);
    for (auto _ : state)
        pond.frame(true, true);
}
BENCHMARK(BM_PropsFrame);

void BM_PropsLogsOnly(benchmark::State& state)
{
    Pond pond(20, 0);
    for (auto _ : state)
        pond.frame(true, false);
}
BENCHMARK(BM_PropsLogsOnly);

void BM_PropsRaftsOnly(benchmark::State& state)
{
    Pond pond(0, 5);
    for (auto _ : state)
        pond.frame(false, true);
}
BENCHMARK(BM_PropsRaftsOnly);

} // namespace
