// 32 path walkers with gravity over a floor of 20,000 triangles, 600 frames
// a run: the walkers' whole updates, and apart from them the two costs that
// make most of one, the arc-length walk along the path (integrate) and the
// floor probe under the walker (eGroundTest::floor through its deep box).
// Each walker runs its own closed path of five knots, 20 above the floor,
// at 32 units a frame.
#include "floorScene.h"

#include "gadgets/SplineWalk.h"
#include "game/hero/GroundTest.h"
#include "scene/Proxy.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/Property.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kWalkers = 32;
constexpr int kFrames = 600;
constexpr float kSide = 4000.0f;
constexpr int kCells = 100; // 100 x 100 squares, two triangles each

// A closed loop of five knots around centre, radius r, at height z.
eBezierSplineNode* loopPath(const std::string& name, const ePoint3& centre, float r, float z)
{
    auto* s = new eSpline3D;
    const int knots = 5;
    const float step = 2.0f * 3.14159265f / float(knots - 1);
    // The handle length that makes a quarter of a circle from a cubic.
    const float handle = r * 0.5522847f;
    for (int i = 0; i < knots; ++i) {
        const float a = step * float(i);
        const ePoint3 p = centre + ePoint3(r * std::cos(a), r * std::sin(a), z);
        const ePoint3 tangent(-std::sin(a) * handle, std::cos(a) * handle, 0.0f);
        s->addKnot(p, p - tangent, p + tangent);
    }
    s->length = 2.0f * 3.14159265f * r;
    auto* node = new eBezierSplineNode;
    node->setName(name.c_str());
    node->addSpline(s);
    return node;
}

eRef<Namespace> walkerScript()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Walker");
    ns->setDepth(0);
    ns->addGadget(GadgetDesc(&eSplineWalk::_TypeInfo, 0, "walk"));
    const auto prop = [&](const char* key, auto value) {
        auto* p = new Property(key);
        if constexpr (std::is_same_v<decltype(value), bool>)
            p->setBoolValue(value);
        else
            p->setFloatValue(value);
        p->setGadgetIndex(0);
        ns->addProp(p);
    };
    prop("useDummy", false);
    prop("speed", 32.0f);
    ns->setNumGadgets(1);
    ns->fixProperties();
    return ns;
}

struct WalkerLevel {
    eRef<eScene> scene = floorScene(kSide, kSide, kCells);
    std::vector<Actor*> actors;
    std::vector<eSplineWalk*> walkers;

    WalkerLevel()
    {
        eRef<Namespace> script = walkerScript();
        for (int i = 0; i < kWalkers; ++i) {
            const std::string lane = "lane" + std::to_string(i);
            auto* group = new eGroup(lane.c_str(), scene);
            const ePoint3 centre(float(i % 8) * 450.0f - 1600.0f, float(i / 8) * 900.0f - 1400.0f, 0.0f);
            group->attachChild(loopPath(lane + "_path", centre, 200.0f, 20.0f), -1);
            auto* a = new Actor(("walker" + std::to_string(i)).c_str());
            a->setNamespace(script);
            group->attachChild(a, -1);
            actors.push_back(a);
        }
        beginScene(scene);
        for (Actor* a : actors) {
            a->restart(a->getAnimate());
            a->lastStep = 1.0f;
            walkers.push_back(static_cast<eSplineWalk*>(a->findGadget(&eSplineWalk::_TypeInfo)));
        }
    }
    // False, with the benchmark skipped, when a walker is not set up.
    bool ready(benchmark::State& state) const
    {
        for (eSplineWalk* w : walkers)
            if (!w || !w->spline || !w->groundTest) {
                state.SkipWithError("a walker found no path or no probe");
                return false;
            }
        return true;
    }
    void frame()
    {
        for (size_t i = 0; i < walkers.size(); ++i) {
            walkers[i]->update(actors[i]->getAnimate());
            actors[i]->setWorld(actors[i]->local);
        }
    }
};

// Seconds per frame of 32 walkers, beside frames per second.
void perFrame(benchmark::State& state)
{
    const double frames = double(state.iterations()) * kFrames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["s/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole walker update of all 32 walkers, 600 frames.
void BM_WalkerFrames(benchmark::State& state)
{
    WalkerLevel level;
    if (!level.ready(state))
        return;
    int onTheFloor = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f)
            level.frame();
        for (eSplineWalk* w : level.walkers)
            onTheFloor += w->isOnTheFloor ? 1 : 0;
    }
    if (onTheFloor == 0)
        state.SkipWithError("no walker stands on the floor");
    state.counters["walker updates/s"] =
        benchmark::Counter(double(state.iterations()) * kFrames * kWalkers, benchmark::Counter::kIsRate);
    perFrame(state);
}
BENCHMARK(BM_WalkerFrames)->Unit(benchmark::kMillisecond);

// The arc-length walks alone: each walker's integrate by 32 from where it
// is, 600 frames.
void BM_WalkerIntegrate(benchmark::State& state)
{
    WalkerLevel level;
    if (!level.ready(state))
        return;
    std::vector<float> t(kWalkers, 0.0f);
    ePoint3 p;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < kWalkers; ++i) {
                float u = level.walkers[i]->spline->integrate(t[i], 32.0f, p, 0.1f);
                t[i] = u >= 1.0f ? 0.0f : u;
            }
        benchmark::DoNotOptimize(p);
    }
    perFrame(state);
}
BENCHMARK(BM_WalkerIntegrate)->Unit(benchmark::kMillisecond);

// The floor probes alone: each walker's probe placed over its path point
// and asked for the floor, 600 frames along the loop.
void BM_WalkerFloorProbe(benchmark::State& state)
{
    WalkerLevel level;
    if (!level.ready(state))
        return;
    int found = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < kWalkers; ++i) {
                eSplineWalk* w = level.walkers[i];
                const ePoint3 at = w->spline->getValue(float(f % 100) * 0.01f);
                w->groundTest->setPos(at + ePoint3(0, 0, 32));
                float z = 0.0f;
                found += w->groundTest->floor(z) ? 1 : 0;
            }
    }
    if (found == 0)
        state.SkipWithError("no probe found the floor");
    perFrame(state);
}
BENCHMARK(BM_WalkerFloorProbe)->Unit(benchmark::kMillisecond);

} // namespace
