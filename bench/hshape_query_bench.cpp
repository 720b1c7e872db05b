// One run of the hero's collision query (setPosition, beginIsect, the walk
// over the colliders the hero's box lists, closeIsect, the wall, ground and
// ceiling responses) at random standing places over the 100,000-triangle
// level of the trace benchmark, cut into world-space meshes of at most 4,096
// triangles with a static broad-phase box each; and a dense case: the hero
// among 64 fins of 256 wall triangles with 16 spheres around them,
// whose pools fill up (96 + 16 edges). Beside them Bullet tests a
// capsule of the hull's size (radius 30, 100 high, standing 15 above the
// feet) against a btBvhTriangleMeshShape of the same triangles with
// contactTest. Last, the resolution alone over a merged list of 112 edges
// that takes all three passes (an unlock in the first).
#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tracescene/traceScene.h"
#include "bulletWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kMeshTriangles = 4096;
constexpr int kPlaces = 1024;
// The hull: bottom offset 15, slices 25, 55 and 20 high, radius 30.
constexpr float kOffset = 15, kRadius = 30, kHeight = 100;

using Triangle = std::array<ePoint3, 3>;

eHShape* defaultHull()
{
    auto* h = new eHShape;
    h->beginEdit();
    h->setOffset(kOffset, 0);
    h->setRH(0, kRadius, 25);
    h->setRH(1, kRadius, 55);
    h->setRH(2, 0, 20);
    h->endEdit();
    return h;
}

// A scene of world-space meshes (each with its broad-phase box) and
// spheres, the hero's query and box in it, and Bullet's world of the same
// triangles.
struct Level {
    eRef<eScene> root;
    eRef<eObserver> heroNode;
    eRef<eHShape> hull{defaultHull()};
    std::unique_ptr<eMurokIA> query;
    std::vector<ePoint3> places;

    std::vector<std::unique_ptr<btSphereShape>> btSphereShapes;
    std::vector<std::unique_ptr<btCollisionObject>> btSpheres;
    std::unique_ptr<btCapsuleShapeZ> btCapsule;
    std::unique_ptr<btCollisionObject> btHero;
    // Last, so that the world goes before the objects in it.
    std::unique_ptr<bulletworld::World> bt;

    Level(const std::vector<Triangle>& triangles, const std::vector<std::pair<ePoint3, float>>& spheres)
    {
        root = new eScene;
        root->setNoCollisionFlags(0);
        root->setAsCurrent();
        bulletworld::addBoxedMeshes(root, triangles, kMeshTriangles);
        for (const auto& [c, r] : spheres) {
            auto* t = new eTransform("ball", root);
            t->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), c, 1));
            t->world = t->previousWorld = t->getLocalSRP();
            t->setNoCollisionFlags(0);
            eSphNode* s = tracescene::sphereUnder(t, r);
            new eALBox(s, eBox3(c - ePoint3(r, r, r), c + ePoint3(r, r, r)));
        }
        heroNode = new eObserver;
        root->attachChild(heroNode, -1);
        new eALBox(heroNode, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
        query = std::make_unique<eMurokIA>();
        query->hull = hull;
        query->slopeLimit = std::cos(30.0f * 0.017453292f);
        query->flatEdgesOnly = false;
        query->setWaterDetect(0, 110);
        query->excludedNode = heroNode;

        bt = std::make_unique<bulletworld::World>(triangles);
        for (const auto& [c, r] : spheres) {
            btSphereShapes.push_back(std::make_unique<btSphereShape>(r));
            btSpheres.push_back(std::make_unique<btCollisionObject>());
            btSpheres.back()->setCollisionShape(btSphereShapes.back().get());
            btSpheres.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            bt->world->addCollisionObject(btSpheres.back().get());
        }
        btCapsule = std::make_unique<btCapsuleShapeZ>(kRadius, kHeight - 2 * kRadius);
        btHero = std::make_unique<btCollisionObject>();
        btHero->setCollisionShape(btCapsule.get());
        bt->world->updateAabbs();
    }

    // One whole query at p, as a movement mode runs it; the wall response's
    // length and the ground found.
    void run(const ePoint3& p, double& pushed, long long& grounds, long long& edges)
    {
        eMurokIA& q = *query;
        q.setPosition(p);
        q.continueAfterHit = 1;
        q.beginIsect();
        const eBox3 box = q.getBox();
        heroNode->alBox->set(box.min, box.max);
        q.iterateColliders(heroNode->alBox);
        q.closeIsect(0);
        q.computeWallResponse(p, ePoint3(0, 0, 0));
        q.computeGroundResponse(p, 0.0f, 0, 0.1f);
        q.computeCeilResponse(p);
        pushed += q.getResponse().length();
        grounds += q.getGroundType() != -1;
        edges += q.edgeCount;
    }

    long long bulletRun(const ePoint3& p)
    {
        const ePoint3 c = p + ePoint3(0, 0, kOffset + kHeight / 2);
        btHero->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
        bulletworld::ContactCount contacts;
        bt->world->contactTest(btHero.get(), contacts);
        return contacts.count;
    }
};

// The trace benchmark's level; the hero stands 5 above the middle of a
// random triangle (four fifths are terrain, the rest buildings).
Level& bigLevel()
{
    static Level level = [] {
        const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
        const std::vector<Triangle> all = tracescene::worldTriangles(source);
        Level l(all, {});
        tracescene::Random pick(7);
        for (int i = 0; i < kPlaces; ++i) {
            const Triangle& t = all[std::min(all.size() - 1, size_t(pick.uniform(0, float(all.size()))))];
            l.places.push_back((t[0] + t[1] + t[2]) * (1.0f / 3.0f) + ePoint3(0, 0, 5));
        }
        return l;
    }();
    return level;
}

// 64 fins standing around the origin, each a wall from 18 to 40 off the
// axis and from z 0 to 120 in four triangles (their cuts cross every
// slice's circle), and 16 balls at knee and head height around them: every
// slice's pool fills, and so does the actor pool.
Level& denseLevel()
{
    static Level level = [] {
        std::vector<Triangle> walls;
        const int fins = 64;
        for (int i = 0; i < fins; ++i) {
            const float a = 6.2831853f * float(i) / fins;
            const ePoint3 in(18 * std::cos(a), 18 * std::sin(a), 0), out(40 * std::cos(a), 40 * std::sin(a), 0);
            for (int k = 0; k < 2; ++k) {
                const ePoint3 lo(0, 0, 60.0f * float(k)), hi(0, 0, 60.0f * float(k + 1));
                walls.push_back({in + lo, out + lo, out + hi});
                walls.push_back({in + lo, out + hi, in + hi});
            }
        }
        std::vector<std::pair<ePoint3, float>> balls;
        for (int i = 0; i < 16; ++i) {
            const float a = 6.2831853f * float(i) / 16;
            balls.push_back({ePoint3(34 * std::cos(a), 34 * std::sin(a), i % 2 ? 60.0f : 75.0f), 8.0f});
        }
        Level l(walls, balls);
        tracescene::Random pick(9);
        for (int i = 0; i < kPlaces; ++i)
            l.places.push_back(ePoint3(pick.uniform(-3, 3), pick.uniform(-3, 3), pick.uniform(0, 5)));
        return l;
    }();
    return level;
}

Level& levelOf(const benchmark::State& state)
{
    return state.range(0) ? denseLevel() : bigLevel();
}

void BM_HeroQuery(benchmark::State& state)
{
    Level& l = levelOf(state);
    l.root->setAsCurrent();
    double pushed = 0;
    long long grounds = 0, edges = 0;
    for (auto _ : state) {
        pushed = 0;
        grounds = edges = 0;
        for (const ePoint3& p : l.places)
            l.run(p, pushed, grounds, edges);
        benchmark::DoNotOptimize(pushed);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(l.places.size()));
    state.counters["grounds"] = double(grounds) / double(l.places.size());
    state.counters["edges"] = double(edges) / double(l.places.size());
}
BENCHMARK(BM_HeroQuery)->ArgNames({"dense"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BulletCapsuleContactTest(benchmark::State& state)
{
    Level& l = levelOf(state);
    long long contacts = 0;
    for (auto _ : state) {
        contacts = 0;
        for (const ePoint3& p : l.places)
            contacts += l.bulletRun(p);
        benchmark::DoNotOptimize(contacts);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(l.places.size()));
    state.counters["contacts"] = double(contacts) / double(l.places.size());
}
BENCHMARK(BM_BulletCapsuleContactTest)->ArgNames({"dense"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The merged list of a crowded place: 109 lines ahead of the hero that push
// nothing, then walls 25 to the right and (ending 6 behind) 20 to the left,
// an acute pair, and a wall 5 behind the hero that pushes against their
// escape: the first pass unlocks and drops the left wall, the second pushes
// off the right and back walls, the third finds nothing left.
void BM_WallResolution112(benchmark::State& state)
{
    eRef<eHShape> hull(defaultHull());
    eMurokIA q;
    q.hull = hull;
    auto edge = [](float ax, float ay, float bx, float by) {
        eEdge e;
        e.p0 = ePoint3(ax, ay, 50);
        e.p1 = ePoint3(bx, by, 50);
        e.flags = eEdge::ACTIVE | eEdge::CYLINDER;
        e.radius = kRadius;
        return e;
    };
    std::vector<eEdge> list;
    for (int i = 0; i < 109; ++i)
        list.push_back(edge(160.0f - float(i), -10, 160.0f - float(i), 10));
    list.push_back(edge(100, -25, -100, -25));
    list.push_back(edge(-100, 20, -6, 20));
    list.push_back(edge(-5, -50, -5, 50));
    double pushed = 0;
    for (auto _ : state) {
        q.setPosition(ePoint3(0, 0, 0));
        q.beginIsect();
        std::copy(list.begin(), list.end(), eMurokIA::_wallEdge);
        q.edgeCount = int(list.size());
        q.computeWallResponse(ePoint3(0, 0, 0), ePoint3(0, 0, 0));
        pushed += q.getResponse().length();
        benchmark::DoNotOptimize(pushed);
    }
    state.counters["x"] = q.getResponse().x;
    state.counters["y"] = q.getResponse().y;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WallResolution112);

} // namespace
