// Collision trees of meshes: the build over 1,000 to 200,000 triangles of a
// random soup, a grid and a grid of strips, with the tree's depth; a walk of
// small boxes through it; and, for reference, Bullet's btBvhTriangleMeshShape
// built over the same triangles.
#include "collision/ABTree.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Times the building and walking of a box tree over generated triangles, next to Bullet's own tree
// for the same shapes. Each benchmark's two arguments become a Kind and a triangle count, from
// which a Mesh makes its geometry outside the timed loop. The mesh's source yields one code per
// triangle; buildABNodes turns these into nodes, which depthOf measures and the walk queries.
// Fixed random seeds make repeated runs use the same triangles and queries.
enum Kind { Soup, Grid, Strips };

// Triangles for the tree: positions, with indices (and strip lengths for
// Strips).
struct Mesh {
    std::vector<ePoint3> pos;
    std::vector<unsigned short> idx, strips;
    std::vector<int> flatIdx; // every triangle as three vertex numbers (Bullet)
    // Holds raw pointers into pos, idx and strips, so those vectors must not grow once it is set,
    // and a copied Mesh would still point into the first one's storage.
    eTriSource src;

    Mesh(Kind kind, int tris)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(0.0f, 1000.0f), d(-2.0f, 2.0f);
        if (kind == Soup) {
            // Separate triangles, each its own three vertices, no indices.
            for (int t = 0; t < tris; ++t) {
                // Centres fill a slab 1000 by 1000 by 100; each corner then lies within 2 units of
                // its centre on every axis, so the triangles stay small.
                const ePoint3 c(u(rng), u(rng), u(rng) * 0.1f);
                for (int k = 0; k < 3; ++k) {
                    pos.push_back(ePoint3(c.x + d(rng), c.y + d(rng), c.z + d(rng)));
                    flatIdx.push_back(int(pos.size()) - 1);
                }
            }
            src.positions = pos.data();
            src.positionCount = src.vertexCount = int(pos.size());
            return;
        }
        // Rows of 100 cells, two triangles each (at most 129,400 triangles
        // within 16-bit indices); a strip per row for Strips.
        const int cols = 100, rows = (tris + 2 * cols - 1) / (2 * cols);
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c)
                pos.push_back(ePoint3(float(c) * 4.0f, float(r) * 4.0f, d(rng)));
        auto vertex = [&](int r, int c) { return (unsigned short)(r * (cols + 1) + c); };
        for (int r = 0; r < rows; ++r) {
            if (kind == Strips) {
                // Zigzags between the two vertex rows: 101 pairs make 202 indices, and a strip of
                // 202 indices holds 200 triangles, as many as a Grid row.
                for (int c = 0; c <= cols; ++c)
                    idx.insert(idx.end(), {vertex(r + 1, c), vertex(r, c)});
                strips.push_back((unsigned short)(2 * (cols + 1)));
                continue;
            }
            for (int c = 0; c < cols; ++c) {
                const unsigned short a = vertex(r, c), b = a + 1, e = vertex(r + 1, c), f = e + 1;
                // The two triangles share the edge e-b. In the first cell a, b, e, f are 0, 1,
                // 101, 102, giving 0 101 1 and 1 101 102.
                idx.insert(idx.end(), {a, e, b, b, e, f});
            }
        }
        src.positions = pos.data();
        src.positionCount = src.vertexCount = int(pos.size());
        src.indexed = true;
        src.indices = idx.data();
        src.indexCount = int(idx.size());
        src.stripped = kind == Strips;
        src.strips = strips.data();
        src.stripCount = int(strips.size());
        // Bullet gets its triangles by way of the source's own codes and corners, so strips are
        // unrolled just as the tree sees them.
        for (unsigned code : src.triCodes()) {
            int v[3];
            src.corners(code, v);
            flatIdx.insert(flatIdx.end(), v, v + 3);
        }
    }
};

// Walks the tree with its own stack instead of recursion, so a very deep tree can't exhaust the
// call stack. Leaves count as a level: a root with two leaves has depth 2. The root is read as
// node 0, so there must be at least one node.
int depthOf(const std::vector<eABB>& nodes)
{
    int deepest = 0;
    std::vector<std::pair<unsigned, int>> todo{{0u, 1}};
    while (!todo.empty()) {
        auto [v, d] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, d);
        if (!(v & kABLeaf))
            for (unsigned c : {nodes[v].first, nodes[v].second})
                todo.push_back({c, d + 1});
    }
    return deepest;
}

void BM_ABTreeBuild(benchmark::State& state)
{
    const Mesh mesh(Kind(state.range(0)), int(state.range(1)));
    const std::vector<unsigned> codes0 = mesh.src.triCodes();
    // A binary tree with one triangle per leaf has one inner node fewer than leaves: 1,000
    // triangles need 999 nodes. The mesh must therefore have at least two triangles.
    std::vector<eABB> nodes(codes0.size() - 1);
    for (auto _ : state) {
        // Every build starts from the same order of codes, whatever it does to its list; the cost
        // of this copy is part of the measured time.
        std::vector<unsigned> codes = codes0;
        buildABNodes(mesh.src, codes, nodes.data());
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["triangles"] = double(codes0.size());
    state.counters["depth"] = depthOf(nodes);
    state.SetItemsProcessed(state.iterations() * int64_t(codes0.size()));
}

// Small boxes walked through the tree: triangles whose boxes are met per query.
void BM_ABTreeWalk(benchmark::State& state)
{
    const Mesh mesh(Kind(state.range(0)), int(state.range(1)));
    std::vector<unsigned> codes = mesh.src.triCodes();
    std::vector<eABB> nodes(codes.size() - 1);
    buildABNodes(mesh.src, codes, nodes.data());
    std::mt19937 rng(9);
    // 400 is the grid's width (100 cells of 4 units), and at 120,000 triangles its 600 rows reach
    // 2,400, so query centres fall over the grid.
    std::uniform_real_distribution<float> u(0.0f, 400.0f);
    std::vector<eBox3> queries;
    for (int i = 0; i < 1024; ++i) {
        const ePoint3 c(u(rng), u(rng), 0.0f);
        queries.push_back(eBox3(ePoint3(c.x - 1, c.y - 1, c.z - 1), ePoint3(c.x + 1, c.y + 1, c.z + 1)));
    }
    size_t q = 0;
    int64_t met = 0;
    for (auto _ : state) {
        // One query per iteration, cycling through the 1,024 boxes made beforehand; this is why
        // dividing met by the iterations gives a mean per query.
        const eBox3& box = queries[q++ % queries.size()];
        walkABTree(nodes.data(), int(nodes.size()), -1, [&](const eABB& n) { return box.isect(n.min, n.max); },
                   [&](unsigned code) {
                       // Adds 1 or 0: the triangle's own box is tested here, so a code that is
                       // reached but whose box misses the query isn't counted.
                       met += box.isect(mesh.src.triBox(code));
                       return 0;
                   });
    }
    state.counters["met per query"] = benchmark::Counter(double(met) / double(state.iterations()));
}

void BM_BulletBvhBuild(benchmark::State& state)
{
    Mesh mesh(Kind(state.range(0)), int(state.range(1)));
    // Bullet keeps these pointers and strides instead of copying the data, so mesh must outlive
    // the array and the shapes built on it.
    btTriangleIndexVertexArray array(int(mesh.flatIdx.size() / 3), mesh.flatIdx.data(), 3 * int(sizeof(int)),
                                     int(mesh.pos.size()), &mesh.pos[0].x, int(sizeof(ePoint3)));
    for (auto _ : state) {
        // The constructor builds the tree at once, with quantized boxes as the true asks; the
        // shape's destruction at the end of each iteration is timed too.
        btBvhTriangleMeshShape shape(&array, true);
        benchmark::DoNotOptimize(&shape);
    }
    state.counters["triangles"] = double(mesh.flatIdx.size() / 3);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int kind : {Soup, Grid, Strips})
        for (int n : {1000, 20000, 120000})
            b->Args({kind, n});
    // Only Soup goes this high because it has no indices: a grid of 1,000 rows would need 1001 *
    // 101 = 101,101 vertices, beyond 16 bits.
    b->Args({Soup, 200000});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ABTreeBuild)->Apply(sizes);
BENCHMARK(BM_ABTreeWalk)->Args({Grid, 120000})->Args({Soup, 200000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletBvhBuild)->Apply(sizes);
