// The board's track trace over the 100,000-triangle level of the trace
// benchmark, beside Embree on the same triangles. A rider's board stands at
// random places in the level, turned and tilted as on a slope, and asks for
// the track as the board modes do: from 100 above along its up axis to 250
// below, the nearest crossing from the top (the rider's broad-phase box
// moved to span the segment, as it spans the rider). Embree answers the same
// question with one closest-hit ray over the same segment.
//
// BM_BoardTraceSideBySide runs both on the same segments in every iteration
// and reports both rates and their ratio (ours over Embree's time), and on
// how many boards both found the same nearest crossing.
#include "embreeTrace.h"

#include "collision/ALBox.h"
#include "game/hero/SnowboardOrientation.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kBoards = 4096;
constexpr float kUp = 100.0f, kDown = 250.0f;

struct Board {
    ePoint3 p;
    eQuat q;
};

struct Rig {
    tracescene::Scene level = tracescene::build(kTriangles, true, 1, false);
    eRef<Actor> rider{new Actor("rider")};
    eRef<eSnowboardOrientation> orientation{new eSnowboardOrientation};
    std::vector<Board> boards;

    Rig()
    {
        level.root->setAsCurrent();
        rider->setNoCollisionFlags(0);
        level.root->attachChild(rider, -1);
        new eALBox(rider, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
        orientation->begin(rider, nullptr);
        tracescene::Random pick(11);
        const eBox3& b = level.bounds;
        for (int i = 0; i < kBoards; ++i) {
            const ePoint3 p(pick.uniform(b.min.x, b.max.x), pick.uniform(b.min.y, b.max.y),
                            pick.uniform(b.min.z, b.max.z));
            // A heading and a tilt of up to about 25 degrees.
            const eQuat yaw = eSnowboardOrientation::yawRotationOf(pick.uniform(0, 360));
            const eQuat tilt(ePoint3(pick.uniform(-1, 1), pick.uniform(-1, 1), 0), int(pick.uniform(0, 4600)), false);
            eQuat q = yaw * tilt;
            q.unify();
            boards.push_back({p, q});
        }
    }
    // The segment of a board, top first.
    static void segment(const Board& b, ePoint3& top, ePoint3& bottom)
    {
        top = b.p + b.q * ePoint3(0, 0, kUp);
        bottom = b.p + b.q * ePoint3(0, 0, -kDown);
    }
    // Ours: the number of boards that found ground.
    long long traceOurs()
    {
        long long found = 0;
        for (const Board& b : boards) {
            ePoint3 top, bottom;
            segment(b, top, bottom);
            eBox3 box(top, top);
            box.include(bottom, bottom);
            rider->alBox->set(box);
            orientation->trace(b.p, b.q, kUp, kDown);
            found += orientation->_traceType != -1;
        }
        return found;
    }
};

Rig& rig()
{
    static Rig r;
    return r;
}

// Every triangle of the level in world space, for Embree.
std::vector<float> cornersOf(const tracescene::Scene& level)
{
    std::vector<float> corners;
    for (const auto& t : tracescene::worldTriangles(level))
        for (const ePoint3& p : t)
            corners.insert(corners.end(), {p.x, p.y, p.z});
    return corners;
}

embreetrace::Scenes& embree()
{
    static embreetrace::Scenes e(cornersOf(rig().level));
    return e;
}

long long traceEmbree()
{
    RTCScene scene = embree().scene;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    long long found = 0;
    for (const Board& b : rig().boards) {
        ePoint3 top, bottom;
        Rig::segment(b, top, bottom);
        RTCRayHit rh = embreetrace::rayOf(top, bottom);
        rtcIntersect1(scene, &ctx, &rh);
        found += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    return found;
}

void BM_BoardTrace(benchmark::State& state)
{
    Rig& r = rig();
    r.level.root->setAsCurrent();
    long long found = 0;
    for (auto _ : state)
        found = r.traceOurs();
    state.SetItemsProcessed(state.iterations() * kBoards);
    state.counters["grounds"] = double(found);
}
BENCHMARK(BM_BoardTrace)->Unit(benchmark::kMillisecond);

void BM_BoardTraceEmbree(benchmark::State& state)
{
    embree();
    long long found = 0;
    for (auto _ : state)
        found = traceEmbree();
    state.SetItemsProcessed(state.iterations() * kBoards);
    state.counters["grounds"] = double(found);
}
BENCHMARK(BM_BoardTraceEmbree)->Unit(benchmark::kMillisecond);

// Both on the same boards in every iteration: traces a second each, and how
// many times Embree's time ours takes.
void BM_BoardTraceSideBySide(benchmark::State& state)
{
    Rig& r = rig();
    embree();
    r.level.root->setAsCurrent();
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    long long foundOurs = 0, foundTheirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        foundOurs = r.traceOurs();
        const auto t1 = Clock::now();
        foundTheirs = traceEmbree();
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    // Outside the timing: both found the same nearest crossing.
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    long long same = 0;
    for (const Board& b : r.boards) {
        ePoint3 top, bottom;
        Rig::segment(b, top, bottom);
        eBox3 box(top, top);
        box.include(bottom, bottom);
        r.rider->alBox->set(box);
        r.orientation->trace(b.p, b.q, kUp, kDown);
        RTCRayHit rh = embreetrace::rayOf(top, bottom);
        rtcIntersect1(embree().scene, &ctx, &rh);
        const bool ours = r.orientation->_traceType != -1, theirs = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        same += ours == theirs && (!ours || std::fabs((r.orientation->_tracePoint - top).length() - rh.ray.tfar) < 0.01f);
    }
    state.counters["same_nearest"] = double(same);
    const double traces = double(state.iterations()) * kBoards;
    state.counters["ours_traces_per_s"] = traces / ours;
    state.counters["embree_traces_per_s"] = traces / theirs;
    state.counters["ratio_ours_over_embree_time"] = ours / theirs;
    state.counters["grounds_ours"] = double(foundOurs);
    state.counters["grounds_embree"] = double(foundTheirs);
    if (foundOurs == 0)
        state.SkipWithError("no ground found: the traces measured nothing");
}
BENCHMARK(BM_BoardTraceSideBySide)->Unit(benchmark::kMillisecond);

} // namespace
