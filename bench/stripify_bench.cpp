// Strips from indexed triangle lists: the engine's greedy strip builder beside
// meshoptimizer's meshopt_stripify (a speed and strip-count reference only:
// its strips differ), on grids and fans of 5,000 and 20,000 triangles; and a
// 20,000-triangle set stripped, its display list compiled and drawn at
// 640 x 448 through the graphics stand-in.
#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <iostream>
#include <vector>

#include "benchFrame.h"
#include "gx/gx.h"
#include "gx/gx_record.h"
#include "render/GeoSet.h"
#include "render/Stripifier.h"
#include "render/gcn/endc.h"

namespace {

struct Mesh {
    std::vector<unsigned short> indices;
    int vertices = 0;
};

// Cells of two triangles, row after row; side x side cells.
Mesh grid(int triangles)
{
    int side = 1;
    while (2 * side * side < triangles)
        ++side;
    Mesh m;
    const int w = side + 1;
    m.vertices = w * w;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side && (int)m.indices.size() < 3 * triangles; ++x) {
            const int a = y * w + x, b = a + 1, c = a + w, d = c + 1;
            for (int v : {a, c, b, b, c, d})
                m.indices.push_back((unsigned short)v);
        }
    m.indices.resize((size_t)(3 * triangles));
    return m;
}

// Every triangle shares vertex 0.
Mesh fan(int triangles)
{
    Mesh m;
    m.vertices = triangles + 2;
    for (int k = 0; k < triangles; ++k)
        for (int v : {0, k + 1, k + 2})
            m.indices.push_back((unsigned short)v);
    return m;
}

// Strips that reach 200 vertices report it on the log stream, which would
// drown the table.
struct QuietLog {
    QuietLog() { std::clog.setstate(std::ios::failbit); }
} quietLog;

Mesh mesh(const benchmark::State& state)
{
    const int triangles = (int)state.range(1);
    return state.range(0) == 0 ? grid(triangles) : fan(triangles);
}

void BM_Stripify(benchmark::State& state)
{
    const Mesh m = mesh(state);
    int strips = 0, vertices = 0;
    for (auto _ : state) {
        eTriStripifier s(m.indices.data(), (int)m.indices.size() / 3, m.vertices);
        s.main();
        strips = s.numStrips();
        vertices = s.totalVertices();
    }
    state.counters["strips"] = strips;
    state.counters["indices"] = vertices;
}

void BM_MeshoptStripify(benchmark::State& state)
{
    const Mesh m = mesh(state);
    const std::vector<unsigned> in(m.indices.begin(), m.indices.end());
    std::vector<unsigned> out(meshopt_stripifyBound(in.size()));
    const unsigned restart = ~0u;
    size_t n = 0;
    for (auto _ : state) {
        n = meshopt_stripify(out.data(), in.data(), in.size(), (size_t)m.vertices, restart);
        benchmark::DoNotOptimize(out.data());
    }
    int strips = n ? 1 : 0;
    for (size_t i = 0; i < n; ++i)
        strips += out[i] == restart;
    state.counters["strips"] = strips;
    state.counters["indices"] = (double)(n - (size_t)(strips - 1));
}

// Range 0: 0 grid, 1 fan; range 1: triangles.
void meshes(benchmark::internal::Benchmark* b)
{
    for (int kind : {0, 1})
        for (int triangles : {5000, 20000})
            b->Args({kind, triangles});
}
BENCHMARK(BM_Stripify)->Apply(meshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshoptStripify)->Apply(meshes)->Unit(benchmark::kMillisecond);

// The 100 x 100 grid over the frame, with colours, as an indexed list
// (argument 0) or stripped (argument 1).
eRef<eGeoSet> gridSet(bool strips)
{
    const Mesh m = grid(20000);
    eRef<eGeoSet> s = new eGeoSet;
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::COLORS);
    s->setVertexCount(m.vertices);
    for (int i = 0; i < m.vertices; ++i) {
        const int x = i % 101, y = i / 101;
        s->positions[0]->data[i] = ePoint3(6.0f * (float)x + 10, 4.0f * (float)y + 10, -0.5f);
        s->colors->data[i] = {(unsigned char)x, (unsigned char)y, 128, 255};
    }
    s->setTriangleCount(20000);
    std::copy(m.indices.begin(), m.indices.end(), s->indices->data);
    s->endEdit();
    if (strips)
        s->stripify(nullptr);
    return s;
}

void BM_CompileAndDraw20kTriangles(benchmark::State& state)
{
    setUpFrame(640, 448);
    eRef<eGeoSet> s = gridSet(state.range(0) != 0);
    for (auto _ : state) {
        s->deleteDList();
        s->compileDList(nullptr);
        drawGeoSet(nullptr, s, 0);
    }
    u64 triangles, pixels;
    GXHostRasterCounts(triangles, pixels);
    state.counters["strips"] = s->stripLengths ? s->stripLengths->count : 0;
    state.counters["list_bytes"] = endc_findTriSet(s->displayList)->size;
}
BENCHMARK(BM_CompileAndDraw20kTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
