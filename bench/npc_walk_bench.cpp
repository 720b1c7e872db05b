// A frame of the enemies' walkers: 10, 50 and 200 eWalk walkers with random
// choosers on a 128² walk map of cells of 60 (open ground with square blocks
// of wall), each driven by a root motion of 8 units a tick, one update each
// a frame at a frame step of 1 (25 expansions of search a walker).
//   reachable:   the navigation points lie on free cells; the walkers search,
//                walk and hand legs over.
//   unreachable: every point lies on a wall cell, so no search can start
//                and every walker asks for a new target and starts again
//                in every update, standing still.
// Counters: new targets a walker a frame ("replans"), the time of one search
// start ("start_us", initSearch timed on its own with the same pairs of
// cells), and the share of the frame's time spent re-planning
// ("replan_share": the choosers' time, timed as they run, and the search
// starts).
#include "../tests/scene/testScene.h"
#include "ai/enemyMap.h"
#include "ai/naviCtrl.h"
#include "ai/naviPoint.h"
#include "ai/pathFinder.h"
#include "ai/walk.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 128;
constexpr float kCell = 60.0f;
constexpr int kPoints = 16;

// Counts the targets it hands out and the time it takes.
class CountingNavi : public eRndNavi {
public:
    long long asked = 0;
    double seconds = 0.0;
    eNaviPoint* generateTarget() override
    {
        ++asked;
        const auto t0 = std::chrono::steady_clock::now();
        eNaviPoint* p = eRndNavi::generateTarget();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return p;
    }
};

unsigned nextRandom(unsigned& seed)
{
    seed = seed * 214013u + 2531011u;
    return seed >> 8;
}

ePoint3 centre(int ix, int iy)
{
    return ePoint3((float(ix) + 0.5f) * kCell, (float(iy) + 0.5f) * kCell, 0.0f);
}

struct Walker {
    eRef<Actor> actor;
    eRef<ePathFinder> finder;
    eRef<CountingNavi> navi;
    eRef<eWalk> walk;
};

struct Arena {
    eRef<eNPCMap> map{new eNPCMap};
    // The root motion: a fixed step forward every update.
    eRef<ConstSRPCtrl> pace{new ConstSRPCtrl(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, -8, 0), 1.0f))};
    std::vector<Walker> walkers;
    std::vector<std::pair<ePoint3, ePoint3>> searches; // target, start

    Arena(int count, bool reachable)
    {
        map->setName("arena");
        map->width = map->height = kSide;
        map->cellSize = kCell;
        map->box = eBox3(ePoint3(0, 0, -100), ePoint3(kCell * kSide, kCell * kSide, 100));
        map->cells.assign(size_t(kSide * kSide), eNPCMapCell());
        unsigned seed = 83;
        // Blocks of 4 × 4 wall cells over about a sixth of the ground.
        for (int b = 0; b < kSide * kSide / 96; ++b) {
            const int x0 = int(nextRandom(seed) % (kSide - 4)), y0 = int(nextRandom(seed) % (kSide - 4));
            for (int y = y0; y < y0 + 4; ++y)
                for (int x = x0; x < x0 + 4; ++x)
                    map->getCell(x, y).setCost(15);
        }
        auto pick = [&](bool free) {
            for (;;) {
                const int x = int(nextRandom(seed) % kSide), y = int(nextRandom(seed) % kSide);
                if (map->getCell(x, y).passable() == free)
                    return std::make_pair(x, y);
            }
        };
        for (int i = kPoints - 1; i >= 0; --i) {
            const auto [x, y] = pick(reachable);
            char name[8];
            std::snprintf(name, sizeof name, "pt%02d", i);
            auto* p = new eNaviPoint(eString(name), nullptr);
            const eSRP at(eQuat(0, 0, 0, 1), centre(x, y), 1.0f);
            p->setLocalSRP(at);
            p->setWorld(at);
            map->attachChild(p, -1);
        }
        for (int i = 0; i < count; ++i) {
            Walker w;
            w.actor = new Actor("walker");
            map->attachChild(w.actor, -1);
            const auto [x, y] = pick(true);
            const eSRP at(eQuat(0, 0, 0, 1), centre(x, y), 1.0f);
            w.actor->setLocalSRP(at);
            w.actor->setWorld(at);
            w.actor->ctrl = static_cast<ConstSRPCtrl*>(pace);
            w.actor->flags |= PIVOT_CTRL_MOTION;
            w.actor->lastStep = 1.0f;
            w.finder = new ePathFinder;
            w.finder->setMap(map, true);
            w.navi = new CountingNavi;
            w.navi->pathFinder = static_cast<ePathFinder*>(w.finder);
            w.navi->actor = w.actor;
            w.navi->naviName = "pt";
            w.walk = new eWalk;
            w.walk->begin(w.actor, nullptr);
            w.walk->pathFinder = static_cast<ePathFinder*>(w.finder);
            w.walk->naviCtrl = static_cast<CountingNavi*>(w.navi);
            w.walk->useGravity = false;
            w.walk->enter(nullptr);
            searches.emplace_back(map->getNaviPoint(i % kPoints)->getLocalSRP().position, at.position);
            walkers.push_back(w);
        }
    }
    ~Arena()
    {
        for (Walker& w : walkers)
            w.walk->end(w.actor, nullptr);
    }
    void frame()
    {
        for (Walker& w : walkers) {
            w.walk->update(w.actor);
            w.actor->setWorld(w.actor->getLocalSRP());
        }
    }
    long long asked() const
    {
        long long n = 0;
        for (const Walker& w : walkers)
            n += w.navi->asked;
        return n;
    }
    double choosing() const
    {
        double t = 0.0;
        for (const Walker& w : walkers)
            t += w.navi->seconds;
        return t;
    }
};

void walkers(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool reachable = state.range(1) != 0;
    Arena arena(count, reachable);
    // Past the first searches.
    for (int i = 0; i < 30; ++i)
        arena.frame();
    const long long before = arena.asked();
    const double choosingBefore = arena.choosing();
    long long frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        arena.frame();
        ++frames;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long long replans = arena.asked() - before;
    state.counters["replans"] = double(replans) / double(frames) / double(count);

    // The same number of search starts, timed alone.
    ePathFinder* finder = arena.walkers[0].finder;
    const auto s0 = std::chrono::steady_clock::now();
    const int starts = 200;
    for (int i = 0; i < starts; ++i) {
        const auto& s = arena.searches[size_t(i) % arena.searches.size()];
        finder->initSearch(s.first, s.second);
    }
    const double perStart = std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count() / starts;
    state.counters["start_us"] = perStart * 1e6;
    state.counters["replan_share"] = (arena.choosing() - choosingBefore + double(replans) * perStart) / total;
    state.SetItemsProcessed(frames * count);
}

BENCHMARK(walkers)
    ->ArgNames({"walkers", "reachable"})
    ->ArgsProduct({{10, 50, 200}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
