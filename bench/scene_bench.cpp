// One update of a tree of 10,000 nodes: 100 transforms under the root, each
// with a placement controller that moves it every step and 99 children
// (groups holding plain nodes); with and without broad-phase boxes on the
// moving transforms.
#include "../tests/scene/testScene.h"
#include "collision/ALBox.h"

#include <benchmark/benchmark.h>

namespace {

// A placement that moves a little at every evaluation.
class Drift : public eCtrl<eSRP> {
public:
    float t = 0.0f;
    eSRP at() { return eSRP(eQuat(0, 0, 0, 1), ePoint3(t, 0.5f * t, 0), 1.0f); }
    eSRP getValue(float) override { return at(); }
    eSRP getValue(eAnimate*) override
    {
        t += 0.01f;
        return at();
    }
    eSRP getDelta(eAnimate*) override { return at(); }
    eSRP getDelta(eAnimState*) override { return at(); }
};

void BM_TreeUpdate(benchmark::State& state)
{
    const bool boxes = state.range(0) != 0;
    eRef<TestScene> scene(new TestScene);
    int nodes = 1;
    for (int i = 0; i < 100; ++i) {
        eTransform* t = new eTransform("t", scene);
        t->ctrl = new Drift;
        t->local.position = ePoint3(float(i * 10), 0, 0);
        if (boxes)
            new eALBox(t, eBox3(ePoint3(0, 0, 0), ePoint3(4, 4, 4)));
        ++nodes;
        for (int g = 0; g < 9; ++g) {
            eGroup* grp = new eGroup("g", t);
            ++nodes;
            for (int k = 0; k < 10; ++k) {
                new eNode("n", grp);
                ++nodes;
            }
        }
    }
    const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    float time = 0;
    for (auto _ : state) {
        scene->update(nullptr, 1.0f, time, &identity, false);
        time += 1.0f;
    }
    state.counters["nodes"] = nodes;
    state.counters["nodes/s"] = benchmark::Counter(double(state.iterations()) * nodes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TreeUpdate)->Arg(0)->Arg(1);

} // namespace
