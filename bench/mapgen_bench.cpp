// Walk map generation at level load: a 128 × 128 map of 60-unit cells
// flooded over a rolling terrain of 2,048 triangles in 64 tiles, each tile a
// mesh with its own broad-phase box, and four pillars. Every cell the flood
// reaches costs one move of the map's box, one ground trace and one cylinder
// query; the time is that of one whole generation (flood, crop, finishing,
// two smoothing passes).
#include "../tests/scene/testScene.h"
#include "ai/MapGenerator.h"
#include "ai/enemyMap.h"
#include "collision/ALBox.h"
#include "render/TriMesh.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// 128 cells of 60 units make a world 7,680 units a side, and the 8 × 4 quads along it are 240
// units each. Changing any of these counts also changes the triangle total and the cell size the
// terrain is sampled against.
constexpr int kSide = 128;
constexpr float kCell = 60.0f;
constexpr float kWorld = kSide * kCell;
constexpr int kTiles = 8;       // tiles a side
constexpr int kQuads = 4;       // quads a tile side
constexpr float kQuad = kWorld / (kTiles * kQuads);

// Height depends on world position alone, so neighbouring tiles compute identical vertices along
// their shared edge and the ground has no cracks. The result stays within ±190 (150 + 40), well
// inside the map box's ±1000.
float terrainHeight(float x, float y)
{
    return 150.0f * std::sin(x / 800.0f) * std::cos(y / 1000.0f) + 40.0f * std::sin((x + y) / 370.0f);
}

// Wraps a geometry set in a mesh under the parent, with its no-collision flags cleared. The
// vertices are already world coordinates and the mesh gets no placement of its own, so the set's
// bound serves directly as the world box.
void staticMesh(eGroup* parent, eGeoSet* set)
{
    auto* m = new eTriMesh;
    m->setGeoSet(set);
    m->setNoCollisionFlags(0);
    parent->attachChild(m, -1);
    eBox3 box;
    set->getBound(box);
    new eALBox(m, box);
}

struct Terrain {
    eRef<TestScene> scene{new TestScene};
    int triangles = 0;

    Terrain()
    {
        scene->setNoCollisionFlags(0);
        for (int ty = 0; ty < kTiles; ++ty)
            for (int tx = 0; tx < kTiles; ++tx) {
                std::vector<ePoint3> v;
                std::vector<unsigned short> idx;
                // Inclusive bounds give 5 × 5 vertices for 4 × 4 quads. Edge vertices are repeated
                // in the next tile, since each tile is a separate mesh with its own indices.
                for (int j = 0; j <= kQuads; ++j)
                    for (int i = 0; i <= kQuads; ++i) {
                        const float x = float(tx * kQuads + i) * kQuad, y = float(ty * kQuads + j) * kQuad;
                        v.push_back(ePoint3(x, y, terrainHeight(x, y)));
                    }
                for (int j = 0; j < kQuads; ++j)
                    for (int i = 0; i < kQuads; ++i) {
                        // Corners of one quad: a, b beside it in x, c beside it in y, d opposite.
                        // With j = 3 and i = 3 they are 18, 19, 23 and 24, the last being the
                        // tile's final vertex. Both triangles wind counter-clockwise seen from
                        // above, so their normals point up.
                        const auto a = static_cast<unsigned short>(j * (kQuads + 1) + i);
                        const auto b = static_cast<unsigned short>(a + 1), c = static_cast<unsigned short>(a + kQuads + 1),
                                   d = static_cast<unsigned short>(c + 1);
                        idx.insert(idx.end(), {a, b, d, a, d, c});
                        triangles += 2;
                    }
                staticMesh(scene, tracescene::geoSet(v, idx));
            }
        // Four pillars the flood goes round.
        for (const ePoint3 at : {ePoint3(1500, 1500, 0), ePoint3(5000, 2000, 0), ePoint3(2500, 5500, 0),
                                 ePoint3(6000, 6000, 0)}) {
            // The base starts 100 below the ground at the pillar's centre, so sloping terrain
            // leaves no gap under its foot.
            const float r = 150.0f, z0 = terrainHeight(at.x, at.y) - 100.0f, z1 = z0 + 600.0f;
            const ePoint3 c[8] = {ePoint3(at.x - r, at.y - r, z0), ePoint3(at.x + r, at.y - r, z0),
                                  ePoint3(at.x + r, at.y + r, z0), ePoint3(at.x - r, at.y + r, z0),
                                  ePoint3(at.x - r, at.y - r, z1), ePoint3(at.x + r, at.y - r, z1),
                                  ePoint3(at.x + r, at.y + r, z1), ePoint3(at.x - r, at.y + r, z1)};
            // Corners 0 to 3 are the bottom ring and 4 to 7 the top ring above them. Each face
            // lists its corners so that the normal points outwards, and is split into two
            // triangles: six faces give 36 unindexed corners, 12 triangles.
            std::vector<ePoint3> corners;
            for (const auto& f : {std::array<int, 4>{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5},
                                  {2, 3, 7, 6}, {3, 0, 4, 7}})
                for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]})
                    corners.push_back(c[k]);
            staticMesh(scene, tracescene::geoSet(corners));
            triangles += 12;
        }
    }

    // Attaches a fresh map to the scene for one generation. The caller must detach it afterwards,
    // or maps would pile up in the scene from one iteration to the next.
    eNPCMap* newMap()
    {
        auto* map = new eNPCMap;
        map->setName("bench");
        map->setNoCollisionFlags(0);
        map->cellSize = kCell;
        map->cellShape[0] = 20.0f;
        map->cellShape[1] = 60.0f;
        map->width = map->height = kSide;
        map->cells.assign(size_t(kSide * kSide), eNPCMapCell{});
        map->box = eBox3(ePoint3(0, 0, -1000), ePoint3(kWorld, kWorld, 1000));
        scene->attachChild(map, -1);
        return map;
    }
};

// The flood's progress dots go nowhere while it runs.
struct QuietStdout {
    int saved;
    QuietStdout()
    {
        // Text buffered before the switch must be flushed first, or it would go to /dev/null with
        // the dots.
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        // Descriptor 1 keeps /dev/null open after the dup2, so the extra descriptor can go.
        close(null);
    }
    ~QuietStdout()
    {
        // Flushing comes before the restore: dots still in the buffer would otherwise appear on
        // the real output.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

void BM_GenerateMap128(benchmark::State& state)
{
    Terrain terrain;
    int reached = 0;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            state.PauseTiming();
            eNPCMap* map = terrain.newMap();
            state.ResumeTiming();
            map->reset();
            eMapGenerator generator(map);
            ePoint3 start(kWorld / 2, kWorld / 2, terrainHeight(kWorld / 2, kWorld / 2) + 10.0f);
            generator.generateMap(start);
            state.PauseTiming();
            // Set back to zero each time, so the counter holds one generation's cells and not a
            // sum over iterations. The loops ask the map for its size because cropping can make it
            // smaller than kSide.
            reached = 0;
            for (int iy = 0; iy < map->getHeight(); ++iy)
                for (int ix = 0; ix < map->getWidth(); ++ix)
                    reached += map->getCell(ix, iy).passable();
            terrain.scene->detachChild(map);
            state.ResumeTiming();
        }
    }
    state.counters["triangles"] = terrain.triangles;
    state.counters["walkable"] = reached;
    // The invariant rate multiplies the count by the iterations before dividing by time: 10,000
    // cells over 5 iterations in one second would show 50,000. It counts cells passable at the
    // end, not those the flood tested.
    state.counters["cells/s"] = benchmark::Counter(double(reached), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GenerateMap128)->Unit(benchmark::kMillisecond);

} // namespace
