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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// The level again, with a static broad-phase box at every terrain tile and
// building.
const tracescene::Scene& boxedLevel()
{
    static const tracescene::Scene boxed = tracescene::build(kTriangles, true, 1, false);
    return boxed;
}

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
    const tracescene::Scene& boxed = boxedLevel();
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

// As a level's actors probe while they walk: each actor's probe box is moved
// a few units per segment (a ground probe under it, a wall probe ahead or a
// slanted one, as short as the game's), actor after actor, and the colliders
// it lists are traced. range(0) actors, each with its own box in the boxed
// scene; the walkers keep a little above the ground or roof under them.
// Every iteration runs the same walks from the same places, and Embree
// traces the same segments (every crossing) beside it; the boxes' moves
// alone are measured too. "passed" counts the minimum-maximum passings per
// segment.
struct Walks {
    std::vector<tracescene::Segment> segments; // actor i % actors at step i / actors
    int actors = 0;
};

const Walks& walks(int actors)
{
    static std::vector<std::unique_ptr<Walks>> made;
    for (const auto& w : made)
        if (w->actors == actors)
            return *w;
    const eBox3& b = level().scene.bounds;
    tracescene::Random rng(uint32_t(7 + actors));
    struct Walker {
        ePoint3 at;
        float heading;
    };
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    std::vector<Walker> walkers;
    for (int a = 0; a < actors; ++a)
        walkers.push_back({ePoint3(rng.uniform(b.min.x, b.max.x), rng.uniform(b.min.y, b.max.y),
                                   rng.uniform(b.min.z, b.max.z)),
                           rng.uniform(0, 6.2831853f)});
    auto w = std::make_unique<Walks>();
    w->actors = actors;
    w->segments.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        Walker& k = walkers[std::size_t(i % actors)];
        // A few units a segment, turning a little; back inside at the edges.
        k.heading += rng.uniform(-0.3f, 0.3f);
        const float step = rng.uniform(1, 4);
        ePoint3 next(k.at.x + step * std::cos(k.heading), k.at.y + step * std::sin(k.heading), k.at.z);
        if (next.x < b.min.x || next.x > b.max.x || next.y < b.min.y || next.y > b.max.y) {
            k.heading += 3.1415927f;
            next = ePoint3(std::clamp(next.x, b.min.x, b.max.x), std::clamp(next.y, b.min.y, b.max.y), next.z);
        }
        // Standing on what lies below, a little above it.
        RTCRayHit down = rayOf({ePoint3(next.x, next.y, b.max.z + 1), ePoint3(next.x, next.y, b.min.z - 1)});
        rtcIntersect1(embree().scene, &ctx, &down);
        if (down.hit.geomID != RTC_INVALID_GEOMETRY_ID)
            next.z = down.ray.org_z - down.ray.tfar + rng.uniform(0.5f, 2);
        k.at = next;
        const uint32_t kind = rng.next() % 100;
        ePoint3 to = k.at;
        if (kind < 50) {
            to.z -= rng.uniform(0.25f, 7.5f);
        } else if (kind < 80) {
            const float len = rng.uniform(0.25f, 10);
            to = ePoint3(k.at.x + len * std::cos(k.heading), k.at.y + len * std::sin(k.heading), k.at.z);
        } else {
            const float len = rng.uniform(0.05f, 30), up = rng.uniform(-1, 1), a = rng.uniform(0, 6.2831853f);
            const float flat = std::sqrt(1 - up * up);
            to = ePoint3(k.at.x + len * flat * std::cos(a), k.at.y + len * flat * std::sin(a), k.at.z + len * up);
        }
        w->segments.push_back({k.at, to});
    }
    made.push_back(std::move(w));
    return *made.back();
}

void actorCounts(benchmark::internal::Benchmark* b)
{
    b->ArgName("actors")->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
}

// Moves each actor's probe box along the walks; with trace, the colliders it
// lists are traced too, else only counted (the broad phase's own share).
void walkProbes(benchmark::State& state, bool trace)
{
    // The walks first: making them builds the unboxed level, which would
    // become current.
    const Walks& w = walks(int(state.range(0)));
    const tracescene::Scene& boxed = boxedLevel();
    boxed.root->setAsCurrent();
    std::vector<eRef<eObserver>> probes;
    for (int a = 0; a < w.actors; ++a) {
        probes.emplace_back(new eObserver);
        boxed.root->attachChild(probes.back(), -1);
        new eALBox(probes.back(), eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    }
    CountingTracer tracer;
    long long found = 0;
    const int passedBefore = eAABBCoord_swap_callCount;
    const ABStat walkedBefore = abstat;
    for (auto _ : state) {
        found = 0;
        for (std::size_t i = 0; i < w.segments.size(); ++i) {
            eObserver* probe = probes[i % std::size_t(w.actors)];
            tracer.excludedNode = probe;
            tracer.start = w.segments[i].from;
            tracer.end = w.segments[i].to;
            probe->alBox->set(tracer.getBox());
            if (trace) {
                tracer.iterateColliders(probe->alBox);
                found += tracer.crossings;
                tracer.crossings = 0;
            } else {
                found += probe->alBox->colliders.count;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    const int passed = eAABBCoord_swap_callCount - passedBefore;
    for (auto& p : probes)
        boxed.root->detachChild(p);
    state.SetItemsProcessed(state.iterations() * int64_t(w.segments.size()));
    state.counters[trace ? "crossings" : "colliders"] = double(found);
    state.counters["passed"] = benchmark::Counter(double(passed) / double(w.segments.size()),
                                                  benchmark::Counter::kAvgIterations);
    // Tree nodes entered and triangle boxes tried per segment.
    const double perSegment = double(w.segments.size());
    state.counters["nodes"] = benchmark::Counter(double(abstat.isectABBox - walkedBefore.isectABBox) / perSegment,
                                                 benchmark::Counter::kAvgIterations);
    state.counters["tris"] =
        benchmark::Counter(double(abstat.triBoxCountS + abstat.triBoxCountF - walkedBefore.triBoxCountS -
                                  walkedBefore.triBoxCountF) /
                               perSegment,
                           benchmark::Counter::kAvgIterations);
    if (found == 0)
        state.SkipWithError("nothing found: the probes' boxes listed no collider");
}

void BM_TraceOursWalking(benchmark::State& state)
{
    walkProbes(state, true);
}
BENCHMARK(BM_TraceOursWalking)->Apply(actorCounts);

void BM_BroadPhaseWalking(benchmark::State& state)
{
    walkProbes(state, false);
}
BENCHMARK(BM_BroadPhaseWalking)->Apply(actorCounts);

void BM_TraceEmbreeWalking(benchmark::State& state)
{
    const Walks& w = walks(int(state.range(0)));
    RTCScene scene = embree().filtered;
    embreetrace::AllHitsContext ctx;
    rtcInitIntersectContext(&ctx.base);
    ctx.base.filter = embreetrace::recordAndReject;
    long long crossings = 0;
    for (auto _ : state) {
        crossings = 0;
        for (const tracescene::Segment& s : w.segments) {
            RTCRayHit rh = rayOf(s);
            ctx.count = 0;
            ctx.crossings = 0;
            rtcIntersect1(scene, &ctx.base, &rh);
            crossings += ctx.crossings;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w.segments.size()));
    state.counters["crossings"] = double(crossings);
}
BENCHMARK(BM_TraceEmbreeWalking)->Apply(actorCounts);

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
