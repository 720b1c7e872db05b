// Vertical probes over the 100,000-triangle level of the trace benchmark.
// The level's triangles are rebuilt in world space as meshes of at most
// 4,096 triangles, each with a static broad-phase box: once at the identity
// placement (the probe's shortcut tests their box trees against the world
// vertical line) and once under rotated and scaled transforms (the general
// path carries the segment into each mesh's frame), so both see the same
// surfaces. Probes run the way the hero's history does, over the colliders
// a box around the segment lists, from 600 above a point to 2,500 below it,
// the ground threshold at the point and the ceiling threshold 150 above;
// with the height pruning of colliders and without. Beside them Embree
// traces the same segments over the same triangles: every crossing (what
// our probe is handed), and the two closest-hit rays that answer the same
// question (up from the ceiling threshold, down from the ground threshold).
// Last, 500 ground test nodes each asking for the floor under them once a
// frame, as enemies and objects do.
#include "embreeTrace.h"

#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "collision/AxisList.h"
#include "game/hero/GroundTest.h"
#include "game/hero/checkers.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kMeshTriangles = 4096;
constexpr int kProbes = 4096;
constexpr int kGroundTests = 500;
constexpr float kAbove = 600, kBelow = 2500, kCeiling = 150;

struct Probe {
    ePoint3 from, to;
    float ground, ceiling; // thresholds
};

struct Level {
    eRef<eScene> root;
    eRef<eObserver> probeNode;
    std::vector<float> corners; // every triangle in world space, for Embree
    eBox3 bounds;
    std::vector<Probe> probes;
};

eBox3 boxOf(const std::vector<ePoint3>& points)
{
    eBox3 b(points[0], points[0]);
    for (const ePoint3& p : points)
        b.include(p, p);
    return b;
}

// The trace benchmark's level, its meshes cut into pieces of world-space
// triangles; rotated: each piece under a transform of its own (a turn
// about a tilted axis, scale 1.5, at the piece's centre) with its
// vertices carried back into that frame.
Level buildLevel(bool rotated)
{
    std::vector<std::vector<std::array<ePoint3, 3>>> pieces;
    {
        const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
        const std::vector<std::array<ePoint3, 3>> all = tracescene::worldTriangles(source);
        size_t at = 0;
        for (eTriMesh* mesh : source.meshes) {
            const size_t n = triSourceOf(*mesh->getGeoSet()).triCodes().size();
            for (size_t k = 0; k < n; k += kMeshTriangles)
                pieces.emplace_back(all.begin() + long(at + k), all.begin() + long(at + std::min(n, k + kMeshTriangles)));
            at += n;
        }
    }
    Level level;
    level.root = new eScene;
    level.root->setNoCollisionFlags(0);
    level.root->setAsCurrent();
    tracescene::Random rng(3);
    bool first = true;
    for (const auto& piece : pieces) {
        std::vector<ePoint3> world;
        for (const auto& t : piece)
            for (const ePoint3& p : t) {
                world.push_back(p);
                level.corners.insert(level.corners.end(), {p.x, p.y, p.z});
            }
        const eBox3 box = boxOf(world);
        eGroup* parent = level.root;
        std::vector<ePoint3> local = world;
        if (rotated) {
            const float angle = rng.uniform(0, 6.2831853f);
            const ePoint3 axis = ePoint3(rng.uniform(-0.3f, 0.3f), rng.uniform(-0.3f, 0.3f), 1).normalize();
            const float s = std::sin(angle * 0.5f);
            const eSRP place(eQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)),
                             (box.min + box.max) * 0.5f, 1.5f);
            auto* t = new eTransform("piece", level.root);
            t->setLocalSRP(place);
            t->world = t->previousWorld = place;
            t->setNoCollisionFlags(0);
            const eMatrix4 inverse = place.toInverseMatrix4();
            for (ePoint3& p : local)
                inverse.xform43(p, ePoint3(p));
            parent = t;
        }
        auto* mesh = new eTriMesh;
        mesh->setGeoSet(tracescene::geoSet(local));
        mesh->setNoCollisionFlags(0);
        parent->attachChild(mesh, -1);
        new eALBox(rotated ? static_cast<eNode*>(parent) : mesh, box);
        if (first)
            level.bounds = box;
        else
            level.bounds.include(box.min, box.max);
        first = false;
    }
    level.probeNode = new eObserver;
    level.root->attachChild(level.probeNode, -1);
    new eALBox(level.probeNode, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));

    tracescene::Random pick(5);
    const eBox3& b = level.bounds;
    for (int i = 0; i < kProbes; ++i) {
        const ePoint3 p(pick.uniform(b.min.x, b.max.x), pick.uniform(b.min.y, b.max.y), pick.uniform(b.min.z, b.max.z));
        level.probes.push_back({p + ePoint3(0, 0, kAbove), p - ePoint3(0, 0, kBelow), p.z, p.z + kCeiling});
    }
    return level;
}

Level& level(bool rotated)
{
    static Level levels[2] = {buildLevel(false), buildLevel(true)};
    return levels[rotated];
}

// Every iteration runs the whole set of probes; traceOne(probe, ground,
// ceiling) counts the records found. Returns the grounds of the last pass.
template <class TraceOne>
long long probeAll(benchmark::State& state, const Level& l, TraceOne traceOne)
{
    long long grounds = 0, ceilings = 0;
    const unsigned entered = abstat.isectABBox, tested = abstat.triBoxCountS + abstat.triBoxCountF;
    const int passedBefore = eAABBCoord_swap_callCount;
    for (auto _ : state) {
        grounds = ceilings = 0;
        for (const Probe& p : l.probes)
            traceOne(p, grounds, ceilings);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(l.probes.size()));
    state.counters["grounds"] = double(grounds);
    state.counters["ceilings"] = double(ceilings);
    // The tree walk's work per probe: nodes entered, leaf triangles reached.
    const double probes = double(std::max<int64_t>(1, state.iterations() * int64_t(l.probes.size())));
    state.counters["nodes"] = double(abstat.isectABBox - entered) / probes;
    state.counters["leaves"] = double(abstat.triBoxCountS + abstat.triBoxCountF - tested) / probes;
    // The broad phase's work per probe: minima and maxima the probe box's
    // endpoints passed in the axis lists.
    state.counters["passed"] = double(eAABBCoord_swap_callCount - passedBefore) / probes;
    if (grounds == 0)
        state.SkipWithError("no ground found: the probes measured nothing");
    return grounds;
}

void BM_VerticalTrace(benchmark::State& state)
{
    Level& l = level(state.range(0) != 0);
    const bool prune = state.range(1) != 0;
    l.root->setAsCurrent();
    eALBox* box = l.probeNode->alBox;
    probeAll(state, l, [&](const Probe& p, long long& grounds, long long& ceilings) {
        eVerticalTrace probe;
        probe.start = p.from;
        probe.end = p.to;
        probe.groundThreshold = p.ground;
        probe.ceilingThreshold = p.ceiling;
        probe.excludedNode = l.probeNode;
        box->set(probe.getBox());
        if (prune)
            probe.iterateColliders(box);
        else
            probe.eIsectAction::iterateColliders(box);
        grounds += probe.groundType != -1;
        ceilings += probe.ceilingType != -1;
    });
}
BENCHMARK(BM_VerticalTrace)
    ->ArgNames({"rotated", "pruning"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

embreetrace::Scenes& embree()
{
    static embreetrace::Scenes e(level(false).corners);
    return e;
}

// Every crossing of the segment, as our probe is handed them. The hits'
// heights are not kept, so "grounds" counts segments with any crossing.
void BM_VerticalTraceEmbreeAllHits(benchmark::State& state)
{
    RTCScene scene = embree().filtered;
    embreetrace::AllHitsContext ctx;
    rtcInitIntersectContext(&ctx.base);
    ctx.base.filter = embreetrace::recordAndReject;
    long long crossings = 0;
    probeAll(state, level(false), [&](const Probe& p, long long& grounds, long long&) {
        RTCRayHit rh = embreetrace::rayOf(p.from, p.to);
        ctx.count = 0;
        ctx.crossings = 0;
        rtcIntersect1(scene, &ctx.base, &rh);
        crossings += ctx.crossings;
        grounds += ctx.crossings > 0;
    });
    state.counters["crossings"] = double(crossings) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_VerticalTraceEmbreeAllHits)->Unit(benchmark::kMillisecond);

// The same question as two closest hits: up from the ceiling threshold to
// the segment's top, down from the ground threshold to its bottom.
void BM_VerticalTraceEmbreeTwoRays(benchmark::State& state)
{
    RTCScene scene = embree().scene;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    probeAll(state, level(false), [&](const Probe& p, long long& grounds, long long& ceilings) {
        const ePoint3 down(p.from.x, p.from.y, p.ground), up(p.from.x, p.from.y, p.ceiling);
        RTCRayHit below = embreetrace::rayOf(down, p.to);
        rtcIntersect1(scene, &ctx, &below);
        RTCRayHit above = embreetrace::rayOf(up, p.from);
        rtcIntersect1(scene, &ctx, &above);
        grounds += below.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        ceilings += above.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(BM_VerticalTraceEmbreeTwoRays)->Unit(benchmark::kMillisecond);

// 500 ground test nodes walking over the level (argument: rotated pieces),
// each moved and asked for its floor once a frame.
void BM_GroundTestFloor(benchmark::State& state)
{
    Level& l = level(state.range(0) != 0);
    l.root->setAsCurrent();
    std::vector<eGroundTest*> tests;
    std::vector<ePoint3> at;
    tracescene::Random rng(9);
    const eBox3& b = l.bounds;
    for (int i = 0; i < kGroundTests; ++i) {
        auto* g = new eGroundTest("ground test", 10, 10);
        l.root->attachChild(g, -1);
        g->init();
        g->setRH(8, 40);
        tests.push_back(g);
        at.emplace_back(rng.uniform(b.min.x, b.max.x), rng.uniform(b.min.y, b.max.y), b.max.z);
    }
    long long found = 0;
    int frame = 0;
    for (auto _ : state) {
        found = 0;
        // Each walks a little circle, a step a frame.
        const float a = float(frame++) * 0.05f;
        for (int i = 0; i < kGroundTests; ++i) {
            tests[size_t(i)]->setPos(at[size_t(i)] + ePoint3(20 * std::cos(a + float(i)), 20 * std::sin(a + float(i)), 0));
            float z = 0;
            found += tests[size_t(i)]->floor(z);
        }
    }
    for (eGroundTest* g : tests)
        l.root->detachChild(g);
    state.SetItemsProcessed(state.iterations() * kGroundTests);
    state.counters["floors"] = double(found);
    if (found == 0)
        state.SkipWithError("no floor found: the ground tests measured nothing");
}
BENCHMARK(BM_GroundTestFloor)->ArgName("rotated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
