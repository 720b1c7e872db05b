// Trigger zones: 200 hero actors walking back and forth through a 10 x 10
// grid of 100 box zones. A frame moves every actor's broad-phase box, then
// updates every zone (the raised-point test of the actors its sensor holds,
// enter and leave actions to a counting node). The moves alone, the zone
// updates alone and a frame with nobody near any zone are measured beside it.
#include "../tests/scene/testScene.h"
#include "../tests/script/scriptOfClass.h"
#include "collision/ALBox.h"
#include "scene/Zone.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kActors = 200;
constexpr int kGrid = 10; // zones per row and column
constexpr float kSpacing = 100.0f;
constexpr int kFrames = 256; // the walks run forwards, then back, then again

// Counts the sends it receives.
class Counter : public eNode {
public:
    long sends = 0;
    int vhandler(eMsg*) override
    {
        ++sends;
        return 1;
    }
};

struct World {
    eRef<TestScene> scene{new TestScene};
    eRef<Counter> counter{new Counter};
    std::vector<eZone*> zones;
    std::vector<eSRP> frames; // each zone's parent placement
    std::vector<Actor*> actors;
    std::vector<ePoint3> path; // frames x actors: the feet of every actor at every frame

    World()
    {
        for (int gy = 0; gy < kGrid; ++gy)
            for (int gx = 0; gx < kGrid; ++gx) {
                auto* z = new eBoxZone(eBox3(ePoint3(-30, -30, -20), ePoint3(30, 30, 60)));
                scene->attachChild(z, -1);
                eAction enter(counter, "enter", nullptr, 0.0f, false), leave(counter, "leave", nullptr, 0.0f, false);
                z->addEnterAction(enter);
                z->addLeaveAction(leave);
                zones.push_back(z);
                frames.push_back(eSRP(eQuat(0, 0, 0, 1), ePoint3(gx * kSpacing, gy * kSpacing, 0), 1.0f));
            }
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(0.0f, kGrid * kSpacing), speed(-4.0f, 4.0f);
        std::vector<ePoint3> p(kActors), v(kActors);
        for (int i = 0; i < kActors; ++i) {
            auto* a = new Actor("hero");
            giveScriptOfClass(a, {"Hero"});
            new eALBox(a, eBox3(ePoint3(-10, -10, -60), ePoint3(10, 10, 60)));
            scene->attachChild(a, -1);
            actors.push_back(a);
            p[i] = ePoint3(pos(rng), pos(rng), -40.0f);
            v[i] = ePoint3(speed(rng), speed(rng), 0.0f);
        }
        const float edge = kGrid * kSpacing;
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < kActors; ++i) {
                p[i] = p[i] + v[i];
                if (p[i].x < 0 || p[i].x > edge)
                    v[i].x = -v[i].x;
                if (p[i].y < 0 || p[i].y > edge)
                    v[i].y = -v[i].y;
                path.push_back(p[i]);
            }
        moveActors(0);
        updateZones();
    }

    // The feet of a frame: the path there and back, so no actor ever jumps.
    void moveActors(long frame)
    {
        long f = frame % (2 * kFrames);
        if (f >= kFrames)
            f = 2 * kFrames - 1 - f;
        const ePoint3* row = &path[std::size_t(f) * kActors];
        for (int i = 0; i < kActors; ++i) {
            actors[i]->world.position = row[i];
            eNode_placementChanged();
            actors[i]->alBox->setPos(row[i]);
        }
    }
    void updateZones()
    {
        for (std::size_t i = 0; i < zones.size(); ++i)
            zones[i]->update(nullptr, 1.0f, 0.0f, &frames[i], false);
    }
    long inside() const
    {
        long n = 0;
        for (const eZone* z : zones)
            n += z->inside.count;
        return n;
    }
};

// Frames of moves, zone updates or both, with the sends and the actors
// inside per frame.
void run(benchmark::State& state, bool move, bool update)
{
    World w;
    long frame = 1, insideSum = 0;
    const long sends = w.counter->sends;
    for (auto _ : state) {
        if (move)
            w.moveActors(frame++);
        if (update) {
            w.updateZones();
            insideSum += w.inside();
        }
    }
    const double frames = double(state.iterations());
    state.counters["sends/frame"] = double(w.counter->sends - sends) / frames;
    state.counters["inside/frame"] = double(insideSum) / frames;
    state.SetItemsProcessed(state.iterations() * kActors);
}

void BM_ZoneFrame(benchmark::State& state)
{
    run(state, true, true);
}
BENCHMARK(BM_ZoneFrame);

void BM_ZoneMovesOnly(benchmark::State& state)
{
    run(state, true, false);
}
BENCHMARK(BM_ZoneMovesOnly);

// The actors stand still: every update tests the points of the actors its
// sensor holds and fires nothing.
void BM_ZoneUpdatesOnly(benchmark::State& state)
{
    run(state, false, true);
}
BENCHMARK(BM_ZoneUpdatesOnly);

// Everybody far above the grid: the zones' lists are empty and they do no work.
void BM_ZoneUpdatesIdle(benchmark::State& state)
{
    World w;
    for (Actor* a : w.actors)
        a->alBox->setPos(ePoint3(0, 0, 10000));
    w.updateZones();
    for (auto _ : state)
        w.updateZones();
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_ZoneUpdatesIdle);

} // namespace
