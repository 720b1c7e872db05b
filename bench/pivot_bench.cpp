// Scene update speed: 2,000 pivots under one scene, each with keyed placement
// curves per track (a multi-track controller of position and rotation leaves)
// and two states cross-fading for the whole run, so every step evaluates both
// tracks of every pivot and mixes them.
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kPivots = 2000;
constexpr int kKeys = 16; // per curve

eCtrl<eSRP>* keyedCurves(int seed, float start)
{
    auto* pos = new ePoint3LeafCtrl;
    auto* rot = new eRotationLeafCtrl;
    pos->afterType = OORT_RELATIVE_REPEAT;
    rot->beforeType = rot->afterType = OORT_CYCLE;
    for (int i = 0; i < kKeys; ++i) {
        const float t = start + 2.0f * float(i);
        const float s = std::sin(float(seed + i));
        const ePoint3 slope(0.1f, 0.2f * s, 0);
        pos->addKey(eKey<ePoint3>(t, ePoint3(0.1f * float(i), s, 0.5f * s), slope, slope));
        const eQuat q(ePoint3(0, 0, 1), (seed * 37 + i * 900) & 0xFFFF, true);
        rot->addKey(eKey<eQuat>(t, q, q, q));
    }
    return new eSRPCombineCtrl(pos, rot, nullptr);
}

eScene* buildScene(bool rootMotion)
{
    auto* scene = new eScene;
    for (int n = 0; n < kPivots; ++n) {
        auto* p = new ePivot("pivot", scene);
        if (!rootMotion)
            p->flags &= ~PIVOT_CTRL_MOTION;
        p->addTrack(new eTrack("idle", 0, 30, LOOP_REPEAT));
        p->addTrack(new eTrack("walk", 30, 60, LOOP_REPEAT));
        auto* m = new eSRPMultiCtrl;
        m->addTrack(keyedCurves(n, 0));
        m->addTrack(keyedCurves(n + 7, 30));
        p->ctrl = static_cast<eCtrl<eSRP>*>(m);
        p->play(0, 0, float(n % 30));
        // A fade far longer than the run: both states stay and blend.
        p->play(1, 1.0e7f, 0.0f);
    }
    return scene;
}

void updatePivots(benchmark::State& state, bool rootMotion)
{
    eRef<eScene> scene(buildScene(rootMotion));
    float t = 0;
    for (auto _ : state) {
        scene->update(1.0f, t);
        t += 1.0f;
    }
    state.SetItemsProcessed(state.iterations() * kPivots);
}

void BM_UpdatePivotsRootMotion(benchmark::State& state)
{
    updatePivots(state, true);
}

void BM_UpdatePivotsPlacement(benchmark::State& state)
{
    updatePivots(state, false);
}

} // namespace

BENCHMARK(BM_UpdatePivotsRootMotion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdatePivotsPlacement)->Unit(benchmark::kMicrosecond);
