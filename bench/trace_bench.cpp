// Segment traces through a level of about 100,000 triangles (terrain tiles of
// strips, buildings of lists with signs, under rotated and scaled
// transforms; no shape nodes, which Embree would not see), from the scene's root and over the broad phase, beside Embree tracing the same segments as rays (tfar = the
// segment's length) over the same triangles in world space. Our trace reports
// every crossing, so Embree's counterpart is rtcIntersect1 with a filter that
// records each hit and rejects it (traversal goes on); its closest-hit and
// any-hit queries are measured too. Then the tree build over the same
// triangles, beside Embree's scene commit.
#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "collision/Tracer.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "embreeTrace.h"
#include "tracescene/traceCheck.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kSegments = 65536;

// Counts the crossings and goes on.
class CountingTracer : public eTracer {
public:
    int crossings = 0;
    CountingTracer() { continueAfterHit = 1; }
    int hit(const ePoint3&, eGeometry*, int, ePlane&) override
    {
        ++crossings;
        return 0;
    }
};

struct Level {
    tracescene::Scene scene = tracescene::build(kTriangles, false, 1, false);
    // Long segments across the level, and short ones like the game's probes.
    std::vector<tracescene::Segment> segments[2] = {tracescene::segments(scene, kSegments, 2, 1.0f),
                                                    tracescene::segments(scene, kSegments, 2, 0.05f)};
    // Every triangle of every mesh in world space, three corners each.
    std::vector<float> corners;

    Level()
    {
        for (const std::array<ePoint3, 3>& t : tracescene::worldTriangles(scene))
            for (const ePoint3& w : t)
                corners.insert(corners.end(), {w.x, w.y, w.z});
    }
    int triangles() const { return int(corners.size() / 9); }
};

Level& level()
{
    static Level l;
    return l;
}

using embreetrace::checked;

// Embree's scene over the level's triangles, static (no scene flags but the
// context filter where one is used) at the given build quality.
RTCScene embreeScene(RTCDevice device, RTCBuildQuality quality, RTCSceneFlags flags = RTC_SCENE_FLAG_NONE)
{
    return embreetrace::triangleScene(device, level().corners, quality, flags);
}

RTCRayHit rayOf(const tracescene::Segment& s)
{
    return embreetrace::rayOf(s.from, s.to);
}

embreetrace::Scenes& embree()
{
    static embreetrace::Scenes e(level().corners);
    return e;
}

// Every iteration traces a whole set of segments (argument 0 long, 1 short),
// so the crossings counted are those of the same segments for every tracer.
// traceOne(segment) gives the crossings (or hits) of one segment; the
// crossings of the last pass are returned.
template <class TraceOne>
long long traceAll(benchmark::State& state, TraceOne traceOne)
{
    const Level& l = level();
    const std::vector<tracescene::Segment>& set = l.segments[state.range(0)];
    long long crossings = 0;
    for (auto _ : state) {
        crossings = 0;
        for (const tracescene::Segment& s : set)
            crossings += traceOne(s);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(set.size()));
    state.counters["crossings"] = double(crossings);
    state.counters["triangles"] = l.triangles();
    return crossings;
}

void bothSets(benchmark::internal::Benchmark* b)
{
    b->ArgName("short")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

void BM_TraceOurs(benchmark::State& state)
{
    CountingTracer tracer;
    traceAll(state, [&](const tracescene::Segment& s) {
        tracer.crossings = 0;
        tracer.trace(level().scene.root, s.from, s.to);
        return tracer.crossings;
    });
}
BENCHMARK(BM_TraceOurs)->Apply(bothSets);

// As the game runs its probes: a probe's broad-phase box is moved to span
// the segment, and the colliders it then lists (terrain tiles and buildings,
// each with a static box) are traced. A box joins the current scene, the
// one built last: the boxed scene is made current at every run, or once the
// level is built (a first run alone builds it) the probe would join the
// level, which has no boxes, and trace nothing.
// Runs every segment of the set over the colliders the probe box lists;
// crossings(tracer) reads the crossings of the last one.
template <class Tracer, class Crossings>
void traceColliders(benchmark::State& state, Tracer& tracer, Crossings crossings)
{
    static const tracescene::Scene boxed = tracescene::build(kTriangles, true, 1, false);
    boxed.root->setAsCurrent();
    eObserver* probe = new eObserver;
    boxed.root->attachChild(probe, -1);
    new eALBox(probe, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    tracer.excludedNode = probe;
    const long long total = traceAll(state, [&](const tracescene::Segment& s) {
        tracer.start = s.from;
        tracer.end = s.to;
        probe->alBox->set(tracer.getBox());
        tracer.iterateColliders(probe->alBox);
        return crossings(tracer);
    });
    boxed.root->detachChild(probe);
    if (total == 0)
        state.SkipWithError("no crossing: the probe's box listed no collider");
}

void BM_TraceOursColliders(benchmark::State& state)
{
    CountingTracer tracer;
    traceColliders(state, tracer, [](CountingTracer& t) {
        const int n = t.crossings;
        t.crossings = 0;
        return n;
    });
}
BENCHMARK(BM_TraceOursColliders)->Apply(bothSets);

// The same two routes the way the trace ran before it kept anything between
// segments (the framework's plain walk, an exact clip at every tree node, the
// inverse of every frame built for every object): the speed-up, measured in
// one run whatever the machine's load.
void BM_TraceReference(benchmark::State& state)
{
    tracescene::ReferenceTracer tracer;
    traceAll(state, [&](const tracescene::Segment& s) {
        tracer.got.clear();
        tracer.trace(level().scene.root, s.from, s.to);
        return int(tracer.got.size());
    });
}
BENCHMARK(BM_TraceReference)->Apply(bothSets);

void BM_TraceReferenceColliders(benchmark::State& state)
{
    tracescene::ReferenceTracer tracer;
    traceColliders(state, tracer, [](tracescene::ReferenceTracer& t) {
        const int n = int(t.got.size());
        t.got.clear();
        return n;
    });
}
BENCHMARK(BM_TraceReferenceColliders)->Apply(bothSets);

void BM_TraceEmbreeAllHits(benchmark::State& state)
{
    RTCScene scene = embree().filtered;
    embreetrace::AllHitsContext ctx;
    rtcInitIntersectContext(&ctx.base);
    ctx.base.filter = embreetrace::recordAndReject;
    traceAll(state, [&](const tracescene::Segment& s) {
        RTCRayHit rh = rayOf(s);
        ctx.count = 0;
        ctx.crossings = 0;
        rtcIntersect1(scene, &ctx.base, &rh);
        return ctx.crossings;
    });
}
BENCHMARK(BM_TraceEmbreeAllHits)->Apply(bothSets);

// A plain query per segment on the scene without a filter; query(scene,
// context, ray) says whether the ray hit.
template <class Query>
void traceEmbree(benchmark::State& state, Query query)
{
    RTCScene scene = embree().scene;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    traceAll(state, [&](const tracescene::Segment& s) {
        RTCRayHit rh = rayOf(s);
        return query(scene, ctx, rh) ? 1 : 0;
    });
}

void BM_TraceEmbreeClosest(benchmark::State& state)
{
    traceEmbree(state, [](RTCScene scene, RTCIntersectContext& ctx, RTCRayHit& rh) {
        rtcIntersect1(scene, &ctx, &rh);
        return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(BM_TraceEmbreeClosest)->Apply(bothSets);

void BM_TraceEmbreeAnyHit(benchmark::State& state)
{
    traceEmbree(state, [](RTCScene scene, RTCIntersectContext& ctx, RTCRayHit& rh) {
        rtcOccluded1(scene, &ctx, &rh.ray);
        return rh.ray.tfar < 0.0f; // -inf on a hit
    });
}
BENCHMARK(BM_TraceEmbreeAnyHit)->Apply(bothSets);

// Our trees over the same triangles: one tree per mesh, as if no mesh shared
// its geometry set.
void BM_BuildOurs(benchmark::State& state)
{
    Level& l = level();
    std::vector<eTriSource> sources;
    std::vector<std::vector<unsigned>> codes;
    for (eTriMesh* mesh : l.scene.meshes) {
        sources.push_back(triSourceOf(*mesh->getGeoSet()));
        codes.push_back(sources.back().triCodes());
    }
    std::vector<std::vector<eABB>> nodes;
    for (const auto& c : codes)
        nodes.emplace_back(c.size() > 1 ? c.size() - 1 : 0);
    for (auto _ : state) {
        for (size_t m = 0; m < sources.size(); ++m) {
            if (codes[m].size() < 2)
                continue;
            std::vector<unsigned> work = codes[m];
            buildABNodes(sources[m], work, nodes[m].data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = l.triangles();
    state.SetItemsProcessed(state.iterations() * l.triangles());
}
BENCHMARK(BM_BuildOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Embree's build at a quality; threads 0 is Embree's default (every core).
// Timed by the clock, as the build runs on several threads.
void BM_BuildEmbree(benchmark::State& state)
{
    const auto quality = RTCBuildQuality(state.range(0));
    const int threads = int(state.range(1));
    char config[32];
    std::snprintf(config, sizeof config, "threads=%d", threads);
    RTCDevice device = checked(rtcNewDevice(threads ? config : nullptr));
    level();
    for (auto _ : state) {
        RTCScene scene = embreeScene(device, quality);
        rtcReleaseScene(scene);
    }
    rtcReleaseDevice(device);
    state.counters["triangles"] = level().triangles();
    state.SetItemsProcessed(state.iterations() * level().triangles());
}
BENCHMARK(BM_BuildEmbree)
    ->ArgNames({"quality", "threads"})
    ->Args({RTC_BUILD_QUALITY_MEDIUM, 0})
    ->Args({RTC_BUILD_QUALITY_HIGH, 0})
    ->Args({RTC_BUILD_QUALITY_MEDIUM, 1})
    ->Args({RTC_BUILD_QUALITY_HIGH, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
