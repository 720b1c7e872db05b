// The hero query's segment trace of a collision cylinder node
// (eTraceCylinderAndGetClosest::traceCylinder: both ends carried into the
// node's frame, side and caps, the nearest crossing kept) beside Bullet's
// ray test of the same cylinder (btCylinderShapeZ, rayTestSingle with the
// closest-hit callback), on the same 1,024 short segments of the length the
// hull's probes have, 118 of which cross the node in both.
#include "game/hero/hshape_cyl.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kSegments = 1024;
constexpr float kRadius = 20.0f, kHeight = 120.0f;

struct Segment {
    ePoint3 from, to;
};

// A node tilted by 0.4 about x, standing at the origin.
const eSRP& placement()
{
    static const eSRP p(eQuat(std::sin(0.2f), 0.0f, 0.0f, std::cos(0.2f)), ePoint3(0.0f, 0.0f, 0.0f), 1.0f);
    return p;
}

// Rays 30 long from points around the node (outside it: Bullet reports no
// crossing for a ray that starts inside), pointing anywhere.
const std::vector<Segment>& segments()
{
    static const std::vector<Segment> all = [] {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        const eSRP inverse = placement().inverse();
        std::vector<Segment> s;
        while (int(s.size()) < kSegments) {
            const ePoint3 from(45.0f * u(rng), 45.0f * u(rng), 60.0f + 80.0f * u(rng));
            const ePoint3 local = inverse * from;
            if (local.x * local.x + local.y * local.y <= kRadius * kRadius && local.z >= 0.0f && local.z <= kHeight)
                continue;
            const ePoint3 dir = ePoint3(u(rng), u(rng), 0.3f * u(rng)).normalize();
            s.push_back({from, from + dir * 30.0f});
        }
        return s;
    }();
    return all;
}

void BM_TraceCylinder(benchmark::State& state)
{
    eTraceCylinderAndGetClosest tracer;
    tracer.setPlacement(placement());
    int found = 0;
    for (auto _ : state) {
        for (const Segment& s : segments()) {
            tracer.found = false;
            tracer.bestDistance = 99999.0f;
            tracer.referencePoint = s.from;
            tracer.traceCylinder(s.from, s.to, kRadius, kHeight);
            found += tracer.found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_TraceCylinder);

void BM_BulletRayTest(benchmark::State& state)
{
    btCylinderShapeZ shape(btVector3(kRadius, kRadius, kHeight / 2.0f));
    shape.setMargin(0.0f);
    const eSRP& p = placement();
    btCollisionObject object;
    object.setCollisionShape(&shape);
    // Bullet's cylinder is centred: its centre is the node's half height.
    const ePoint3 centre = p * ePoint3(0.0f, 0.0f, kHeight / 2.0f);
    // eQuat::xform turns by the conjugate: the same node is turned by -0.4.
    btQuaternion turn(btVector3(1, 0, 0), -0.4f);
    object.setWorldTransform(btTransform(turn, btVector3(centre.x, centre.y, centre.z)));
    int found = 0;
    for (auto _ : state) {
        for (const Segment& s : segments()) {
            const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
            btCollisionWorld::ClosestRayResultCallback hit(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), &object, &shape,
                                            object.getWorldTransform(), hit);
            found += hit.hasHit();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_BulletRayTest);

} // namespace
