// The water surface's draw-time blend, eWaterTexGen::evalState, on a
// 10,000-vertex sheet (a 99 x 100-cell grid): time per drawn frame, the
// draw time moving on by one 1/60 s frame each iteration. The "vertex"
// counter is the time per vertex. Also the load-time frames of the same
// sheet (48 noise evaluations a vertex).
#include <benchmark/benchmark.h>

#include "effects/WaterTexGen.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

namespace {

constexpr int kColumns = 100, kRows = 100; // 10,000 vertices

eRef<eTransform> waterScene()
{
    eRef<eTransform> root(new eTransform(eString("level"), nullptr));
    auto* mesh = new eTriMesh;
    eRef<eGeoSet> set(new eGeoSet);
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::COLORS);
    set->setVertexCount(kColumns * kRows);
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const int v = j * kColumns + i;
            set->positions[0]->data[v] = ePoint3(40.0f * i, 40.0f * j, 0.0f);
            set->normals[0]->data[v] = ePoint3(0.0f, 0.0f, 1.0f);
            set->colors->data[v] = eRGBAColor{60, 110, 200, 110};
        }
    mesh->setGeoSet(set);
    eRef<eMaterial> material(new eMaterial);
    material->physicProp.surfaceType = eWaterTexGen::kWaterBit;
    mesh->material = material;
    root->attachChild(mesh, -1);
    attachWaterModifiers(root);
    return root;
}

eWaterTexGen* modifierOf(eTransform* root)
{
    auto* mesh = static_cast<eTriMesh*>(root->getIthChild(0));
    return static_cast<eWaterTexGen*>(static_cast<eModifier*>(mesh->getGeoSet()->modifier));
}

void BM_WaterEvalState(benchmark::State& state)
{
    eRef<eTransform> root = waterScene();
    eWaterTexGen* water = modifierOf(root);
    float time = 0.0f;
    for (auto _ : state) {
        water->evalAt(time);
        time += 0.5f; // one 1/60 s frame in 1/30 s units
        benchmark::ClobberMemory();
    }
    state.counters["vertex"] = benchmark::Counter(double(state.iterations()) * kColumns * kRows,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaterEvalState)->Unit(benchmark::kMillisecond);

void BM_WaterPrepareFrames(benchmark::State& state)
{
    eRef<eTransform> root = waterScene();
    eWaterTexGen* water = modifierOf(root);
    for (auto _ : state)
        water->prepareFrames();
}
BENCHMARK(BM_WaterPrepareFrames)->Unit(benchmark::kMillisecond);

} // namespace
