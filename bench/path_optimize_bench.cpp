// The path finder's optimize (and smooth alone) on the worst case it meets:
// a long zig-zag corridor, two cells wide, whose every bend makes the arcs
// shrink and retry against the map. The track comes from the map's own A*
// search from one end of the corridor to the other; the path is made from
// it with the walkers' window of 32. Counters give the raw and kept points,
// the path's segments and the arcs that fell back to a radius of 1.
#include "ai/aStar.h"
#include "ai/enemyMap.h"
#include "ai/npcPath.h"
#include "ai/pathFinder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr float kCellSize = 60.0f;

// A side × side map of wall with a corridor two cells wide that runs along
// rows, turning at alternate ends every `pitch` rows; the path finder holds
// the A* track from its first cell to its last.
struct Corridor {
    eRef<eNPCMap> map{new eNPCMap};
    eRef<ePathFinder> pf{new ePathFinder};
    ePoint3 start{0.0f, 0.0f, 0.0f};
    ePoint3 heading{1.0f, 0.0f, 0.0f};

    Corridor(int side, int pitch)
    {
        eNPCMap& m = *map;
        m.width = m.height = side;
        m.cellSize = kCellSize;
        m.box = eBox3(ePoint3(0, 0, -100), ePoint3(float(side) * kCellSize, float(side) * kCellSize, 100));
        m.cells.assign(std::size_t(side) * std::size_t(side), eNPCMapCell());
        for (eNPCMapCell& c : m.cells)
            c.setCost(eNPCMapCell::kWall);
        auto open = [&](int x, int y) { m.getCell(x, y).setCost(0); };
        int lastY = 1;
        bool rightwards = true;
        for (int y = 1; y + 1 < side - 1; y += pitch) {
            for (int x = 1; x < side - 1; ++x) {
                open(x, y);
                open(x, y + 1);
            }
            // The bend down to the next run, at this run's far end.
            const int x0 = rightwards ? side - 3 : 1;
            for (int k = y + 2; k < y + pitch && k + 1 < side - 1; ++k) {
                open(x0, k);
                open(x0 + 1, k);
            }
            lastY = y;
            rightwards = !rightwards;
        }
        pf->setMap(map, true);
        pf->turningRadius = 128.0f;
        start = m.getWorldPos(1, 1);
        const ePoint3 goal = m.getWorldPos(rightwards ? 1 : side - 2, lastY);
        pf->initSearch(goal, start);
        int r;
        do
            r = pf->generatePath(100000);
        while (r == 2);
        if (r != 1) {
            std::fprintf(stderr, "no track through the corridor\n");
            std::exit(1);
        }
    }
};

void BM_Optimize(benchmark::State& state)
{
    Corridor c(int(state.range(0)), int(state.range(1)));
    int segments = 0, tightest = 0;
    for (auto _ : state) {
        eRef<eNPCPath> path(c.pf->optimize(c.start, c.heading, ePathFinder::kWalkWindow));
        segments = path->numSegments();
        benchmark::DoNotOptimize(path->getEndPoint());
        tightest = 0;
        for (int i = 0; i < segments; ++i)
            if (auto* arc = dynamic_cast<eNPCSegmentArc*>(path->getSegment(i)); arc && arc->radius == 1.0f)
                ++tightest;
    }
    eArray<ePoint3> kept;
    c.pf->smooth(kept, c.start, ePathFinder::kWalkWindow);
    state.counters["raw points"] = c.pf->trackPoints.length();
    state.counters["kept points"] = kept.length();
    state.counters["segments"] = segments;
    state.counters["radius-1 arcs"] = tightest;
}

void BM_Smooth(benchmark::State& state)
{
    Corridor c(int(state.range(0)), int(state.range(1)));
    eArray<ePoint3> kept;
    for (auto _ : state) {
        c.pf->smooth(kept, c.start, ePathFinder::kWalkWindow);
        benchmark::DoNotOptimize(kept.length());
    }
    state.counters["kept points"] = kept.length();
}

// Side of the map and rows from one run of the corridor to the next.
BENCHMARK(BM_Optimize)->Args({64, 6})->Args({128, 6})->Args({128, 12})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Smooth)->Args({64, 6})->Args({128, 6})->Args({128, 12})->Unit(benchmark::kMicrosecond);

} // namespace
