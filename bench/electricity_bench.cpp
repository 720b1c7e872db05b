// The procedural strips per drawn frame. BM_ElectricityFrame rewrites eight
// arcs of eight segments each from the noise table at a clock that moves a
// whole unit a frame, as eight arcs on screen are evaluated before drawing;
// BM_MarkRibbonFrame rebuilds a mark ribbon of 256 samples (512 vertices and
// 8 spare ones), its samples ageing without expiring. Counter: us per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "effects/electricity.h"
#include "effects/mark.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"

namespace {

void BM_ElectricityFrame(benchmark::State& state)
{
    std::vector<eRef<eTriMesh>> meshes;
    std::vector<eRef<eElectricityModyfier>> arcs;
    for (int a = 0; a < 8; ++a) {
        meshes.emplace_back(new eTriMesh);
        arcs.emplace_back(new eElectricityModyfier);
        arcs.back()->setUp(meshes.back(), 8, 32.0f, 16.0f, ePoint4(float(a) * 50.0f, 0, 0, 1),
                           ePoint4(float(a) * 50.0f + 20.0f, 0, 300, 1));
    }
    float clock = 0.0f;
    double us = 0.0;
    long frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t a = 0; a < arcs.size(); ++a)
            arcs[a]->evalAt(meshes[a]->geoSet, clock);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(meshes[0]->geoSet->positions[0]->data[10]);
        clock += 1.0f;
        ++frames;
    }
    state.counters["us_per_frame"] = us / double(frames);
}
BENCHMARK(BM_ElectricityFrame);

void BM_MarkRibbonFrame(benchmark::State& state)
{
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    scene->lastStep = 1.0f;
    eRef<eMarkModifier> ribbon(new eMarkModifier);
    for (int i = 0; i < 256; ++i) {
        MarkSample s;
        s.base = ePoint4(float(i) * 4.0f, 0, 0, 0);
        s.offsetA = ePoint4(0, 10, 0, 0);
        s.offsetB = ePoint4(0, -10, 0, 0);
        s.life = 1.0f;
        ribbon->samples.push_back(s);
    }
    ribbon->decayRate = 1e-9f;
    ribbon->widthFade = 0.5f;
    eRef<eGeoSet> set(new eGeoSet);
    set->vertexCount = 2 * 256 + 8;
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    double us = 0.0;
    long frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ribbon->evalState(set);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(set->positions[0]->data[7]);
        ++frames;
    }
    state.counters["us_per_frame"] = us / double(frames);
    scene->discard();
}
BENCHMARK(BM_MarkRibbonFrame);

} // namespace
