// A frame of a flock: 10, 50 and 200 eFlock members, children of a 128² walk
// map of cells of 60 (open ground with square blocks of wall), following a
// leader that circles the middle of the map, each driven by a root motion of
// 8 units a tick, one update each a frame at a frame step of 1.
// The time of a frame is split into its three parts, timed alone for the
// same members at the same places after the run:
//   ff_us    the force fields (7 × 7 cells and the obstacles, per member);
//   sep_us   the separations (every child of the map, per member: quadratic);
//   move_us  the rest of the frame: the steering sum, the move test, the
//            floor placement and the turn.
#include "../tests/scene/testScene.h"
#include "ai/enemyMap.h"
#include "ai/flock.h"
#include "ai/pathFinder.h"
#include "core/Application.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kSide = 128;
constexpr float kCell = 60.0f;

class LeaderApp : public eApplication {
public:
    eRef<Actor> leader{new Actor("leader")};
    eNode* getHero() override { return leader; }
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

void placeAt(eTransform* t, const ePoint3& p)
{
    const eSRP at(eQuat(0, 0, 0, 1), p, 1.0f);
    t->setLocalSRP(at);
    t->setWorld(at);
}

struct Member {
    eRef<Actor> actor;
    eRef<eFlock> flock;
};

struct Flight {
    LeaderApp app;
    eRef<eNPCMap> map{new eNPCMap};
    eRef<ePathFinder> finder{new ePathFinder};
    eRef<ConstSRPCtrl> pace{new ConstSRPCtrl(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, -8, 0), 1.0f))};
    std::vector<Member> members;
    int frames = 0;

    explicit Flight(int count)
    {
        map->setName("meadow");
        map->width = map->height = kSide;
        map->cellSize = kCell;
        map->box = eBox3(ePoint3(0, 0, -100), ePoint3(kCell * kSide, kCell * kSide, 100));
        map->cells.assign(size_t(kSide * kSide), eNPCMapCell());
        unsigned seed = 86;
        // Blocks of 4 × 4 wall cells over about a sixth of the ground.
        for (int b = 0; b < kSide * kSide / 96; ++b) {
            const int x0 = int(nextRandom(seed) % (kSide - 4)), y0 = int(nextRandom(seed) % (kSide - 4));
            for (int y = y0; y < y0 + 4; ++y)
                for (int x = x0; x < x0 + 4; ++x)
                    map->getCell(x, y).setCost(15);
        }
        finder->setMap(map, false);
        moveLeader();
        for (int i = 0; i < count; ++i) {
            Member m;
            m.actor = new Actor("member");
            map->attachChild(m.actor, -1);
            // On a free cell among the middle 40 × 40.
            for (;;) {
                const int x = 44 + int(nextRandom(seed) % 40), y = 44 + int(nextRandom(seed) % 40);
                if (map->getCell(x, y).passable()) {
                    placeAt(m.actor, centre(x, y));
                    break;
                }
            }
            m.actor->ctrl = static_cast<ConstSRPCtrl*>(pace);
            m.actor->flags |= PIVOT_CTRL_MOTION;
            m.actor->lastStep = 1.0f;
            m.flock = new eFlock;
            m.flock->begin(m.actor, nullptr);
            m.flock->pathFinder = static_cast<ePathFinder*>(finder);
            m.flock->useGravity = false;
            m.flock->enter(nullptr);
            members.push_back(m);
        }
    }
    ~Flight()
    {
        for (Member& m : members)
            m.flock->end(m.actor, nullptr);
    }
    // Once round a circle of 1500 about the middle in 600 frames.
    void moveLeader()
    {
        const float a = float(frames) * 6.2831855f / 600.0f;
        const float mid = 0.5f * kCell * kSide;
        placeAt(app.leader, ePoint3(mid + 1500.0f * std::cos(a), mid + 1500.0f * std::sin(a), 0.0f));
    }
    void frame()
    {
        ++frames;
        moveLeader();
        for (Member& m : members) {
            m.flock->update(m.actor);
            m.actor->setWorld(m.actor->getLocalSRP());
        }
    }
};

void flock(benchmark::State& state)
{
    const int count = int(state.range(0));
    Flight flight(count);
    // Past the gathering.
    for (int i = 0; i < 60; ++i)
        flight.frame();
    long long frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        flight.frame();
        ++frames;
    }
    const double frameUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / double(frames);

    // The map's two queries alone, as many rounds as gives a steady figure.
    const int rounds = 50;
    float sink = 0.0f;
    const auto f0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (Member& m : flight.members)
            sink += flight.map->getForceFieldVector(m.actor->getWorldSRP().position, eFlock::kForceFieldRadius, true).x;
    const auto s0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (Member& m : flight.members)
            sink += flight.map->getSeparationVector(m.actor, nullptr, 256.0f).x;
    const auto e0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sink);
    const double ffUs = std::chrono::duration<double, std::micro>(s0 - f0).count() / rounds;
    const double sepUs = std::chrono::duration<double, std::micro>(e0 - s0).count() / rounds;
    state.counters["frame_us"] = frameUs;
    state.counters["ff_us"] = ffUs;
    state.counters["sep_us"] = sepUs;
    state.counters["move_us"] = frameUs - ffUs - sepUs;
    state.SetItemsProcessed(frames * count);
}

BENCHMARK(flock)->ArgName("members")->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
