// The broad phase: 2,000 boxes that all move a little every frame, through
// our axis lists and, side by side on the same boxes and moves, through
// Bullet's btAxisSweep3 (which quantizes to 16 bits and so reports a few
// more pairs). Bullet runs twice: as sweep and prune alone (its raycast
// accelerator off, the like-for-like case) and with the accelerator on, which
// keeps a second structure up to date at every move.
#include "../tests/scene/testScene.h"
#include "collision/ALBox.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <random>
#include <vector>

namespace {

constexpr int kBoxes = 2000;
constexpr int kFrames = 256; // the moves run forwards, then back, then again

struct Moves {
    std::vector<eBox3> start;
    // frames x boxes: the box of every box at every frame.
    std::vector<eBox3> path;

    explicit Moves(int boxes)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(0.0f, 1.0f), speed(-0.5f, 0.5f), size(1.0f, 6.0f);
        std::vector<ePoint3> p(boxes), v(boxes), s(boxes);
        for (int i = 0; i < boxes; ++i) {
            p[i] = ePoint3(pos(rng) * 400.0f, pos(rng) * 400.0f, pos(rng) * 40.0f);
            v[i] = ePoint3(speed(rng), speed(rng), speed(rng) * 0.2f);
            s[i] = ePoint3(size(rng), size(rng), size(rng));
            start.push_back(eBox3(p[i], p[i] + s[i]));
        }
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < boxes; ++i) {
                p[i] = p[i] + v[i];
                if (p[i].x < 0 || p[i].x > 400)
                    v[i].x = -v[i].x;
                if (p[i].y < 0 || p[i].y > 400)
                    v[i].y = -v[i].y;
                if (p[i].z < 0 || p[i].z > 40)
                    v[i].z = -v[i].z;
                path.push_back(eBox3(p[i], p[i] + s[i]));
            }
    }
};

// The boxes of a frame: the path there and back, so no box ever jumps.
const eBox3* frameRow(const Moves& m, int frame)
{
    int f = frame % (2 * kFrames);
    if (f >= kFrames)
        f = 2 * kFrames - 1 - f;
    return &m.path[std::size_t(f) * kBoxes];
}

const Moves& moves()
{
    static const Moves m(kBoxes);
    return m;
}

void BM_AxisLists(benchmark::State& state)
{
    const Moves& m = moves();
    eRef<TestScene> scene(new TestScene);
    std::vector<eALBox*> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        eNode* n = new eNode("b", scene);
        boxes.push_back(new eALBox(n, m.start[i]));
    }
    int frame = 0;
    const int swaps = eAABBCoord_swap_callCount;
    for (auto _ : state) {
        const eBox3* row = frameRow(m, frame);
        for (int i = 0; i < kBoxes; ++i)
            boxes[i]->set(row[i]);
        ++frame;
    }
    state.counters["passings/frame"] = double(eAABBCoord_swap_callCount - swaps) / double(state.iterations());
    long pairs = 0;
    for (eALBox* a : boxes)
        for (eALBox* b : boxes)
            if (a->id < b->id && (eALBox::getPair(a, b) & PAIR_OVERLAP) == PAIR_OVERLAP)
                ++pairs;
    state.counters["pairs"] = double(pairs);
    state.counters["boxes moved"] = benchmark::Counter(double(state.iterations()) * kBoxes,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AxisLists);

void BM_BulletAxisSweep3(benchmark::State& state)
{
    const Moves& m = moves();
    const bool accelerator = state.range(0) != 0;
    state.SetLabel(accelerator ? "raycast accelerator on" : "raycast accelerator off");
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btAxisSweep3 sweep(btVector3(-10, -10, -10), btVector3(420, 420, 60), kBoxes + 8, nullptr, !accelerator);
    std::vector<btBroadphaseProxy*> proxies;
    auto bt = [](const ePoint3& p) { return btVector3(p.x, p.y, p.z); };
    for (int i = 0; i < kBoxes; ++i)
        proxies.push_back(sweep.createProxy(bt(m.start[i].min), bt(m.start[i].max), 0, nullptr, 1, -1, &dispatcher));
    int frame = 0;
    for (auto _ : state) {
        const eBox3* row = frameRow(m, frame);
        for (int i = 0; i < kBoxes; ++i)
            sweep.setAabb(proxies[i], bt(row[i].min), bt(row[i].max), &dispatcher);
        ++frame;
    }
    state.counters["pairs"] = double(sweep.getOverlappingPairCache()->getNumOverlappingPairs());
    state.counters["boxes moved"] = benchmark::Counter(double(state.iterations()) * kBoxes,
                                                       benchmark::Counter::kIsRate);
    for (btBroadphaseProxy* p : proxies)
        sweep.destroyProxy(p, &dispatcher);
}
BENCHMARK(BM_BulletAxisSweep3)->ArgName("accelerator")->Arg(0)->Arg(1);

} // namespace
