// Thrown objects. 50 stones in flight over the 100,000-triangle level of
// trace_bench (broad-phase boxes at every tile and building), each updated
// once a frame by its flight gadget: gravity, the speed limit and damping,
// up to five contact spheres of radius 32 along the frame's move over the
// colliders its box lists, the bounce or the end of the flight, and the
// spin; a stone that ends its flight is thrown again from a new place at a
// new target. Beside it the same contact spheres, recorded from such a
// flight, tested by the gadget's contact test alone and by Bullet's
// contactTest against a btBvhTriangleMeshShape of the same triangles.
#include "benchHero.h"
#include "bulletWorld.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/combat/FlyingObject.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace {

constexpr int kStones = 50;
constexpr float kRadius = 32.0f;

// A contact sphere of a stone's flight: the stone and the centre.
struct Sphere {
    int stone;
    ePoint3 centre;
};

// Notes every contact sphere it tests.
class RecordingCtrl : public eFlyingObjectCtrl {
public:
    int index = 0;
    std::vector<Sphere>* spheres = nullptr;
    void testColliders(ePoint3 p) override
    {
        if (spheres)
            spheres->push_back({index, p});
        eFlyingObjectCtrl::testColliders(p);
    }
};

struct Throws {
    BenchApp app;
    tracescene::Scene level = tracescene::build(100000, true, 1, false);
    eRef<Actor> hero{new Actor(eString("hero"))};
    std::vector<eRef<Actor>> stones;
    std::vector<eRef<RecordingCtrl>> flights;
    tracescene::Random rng{7};
    eAnimate step;
    long long launches = 0;

    Throws()
    {
        level.root->setAsCurrent();
        app.hero = hero;
        step.lastStep = 1.0f;
        for (int i = 0; i < kStones; ++i) {
            eRef<Actor> a(new Actor(eString("stone")));
            level.root->attachChild(a, -1);
            new eALBox(a, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
            eRef<RecordingCtrl> f(new RecordingCtrl);
            f->begin(a, nullptr);
            f->enter(nullptr);
            // Half of them bounce, as balls do.
            f->bouncing = (i % 2) == 1;
            f->index = i;
            stones.push_back(a);
            flights.push_back(f);
            launch(i);
        }
    }
    ePoint3 randomPoint(float lowShare, float highShare)
    {
        const eBox3& b = level.bounds;
        const float h = b.max.z - b.min.z;
        return ePoint3(rng.uniform(b.min.x, b.max.x), rng.uniform(b.min.y, b.max.y),
                       rng.uniform(b.min.z + lowShare * h, b.min.z + highShare * h));
    }
    // From a random place in the upper half at a target up to 1,500 away.
    void launch(int i)
    {
        ++launches;
        const ePoint3 from = randomPoint(0.5f, 1.0f);
        hero->local = eSRP(eQuat(0, 0, 0, 1), from, 1.0f);
        hero->setWorld(hero->local);
        Actor* a = stones[i];
        a->local = eSRP(eQuat(0, 0, 0, 1), from + ePoint3(0, 0, 60), 1.0f);
        a->setWorld(a->local);
        RecordingCtrl* f = flights[i];
        // As the updates between two throws in the game do.
        f->timer = 0.0f;
        eRefMsg heroPosRot("hero_pos_rot", hero);
        f->send(f, &heroPosRot);
        eFloatMsg power("power", rng.uniform(0.5f, 2.0f));
        f->send(f, &power);
        ePoint3Msg target("target_pos", from + ePoint3(rng.uniform(-1500, 1500), rng.uniform(-1500, 1500),
                                                       rng.uniform(-400, 100)));
        f->send(f, &target);
        eMsg fly("start_fly");
        f->send(f, &fly);
    }
    // One frame of every stone.
    void frame()
    {
        for (int i = 0; i < kStones; ++i) {
            RecordingCtrl* f = flights[i];
            if (!f->flying)
                launch(i);
            Actor* a = stones[i];
            const ePoint3 at = a->getWorldSRP().position;
            // The box spans the stone and a frame's flight around it.
            const float reach = kRadius + f->speed + 8.0f;
            a->getALBox()->set(at - ePoint3(reach, reach, reach), at + ePoint3(reach, reach, reach));
            f->update(&step);
            a->setWorld(a->local);
        }
    }
};

Throws& throws()
{
    static Throws t;
    return t;
}

void BM_StonesInFlight(benchmark::State& state)
{
    Throws& t = throws();
    t.level.root->setAsCurrent();
    const long long launchesBefore = t.launches;
    long long frames = 0;
    for (auto _ : state) {
        t.frame();
        ++frames;
    }
    state.SetItemsProcessed(frames * kStones);
    state.counters["throws/frame"] = double(t.launches - launchesBefore) / double(frames ? frames : 1);
    state.SetLabel("50 stones, one frame each");
}
BENCHMARK(BM_StonesInFlight)->Unit(benchmark::kMicrosecond);

// The contact spheres of 600 frames of the 50 stones' flights, in the
// order they were tested.
const std::vector<Sphere>& recordedSpheres()
{
    static const std::vector<Sphere> spheres = [] {
        Throws& t = throws();
        std::vector<Sphere> s;
        for (RecordingCtrl* f : t.flights)
            f->spheres = &s;
        for (int i = 0; i < 600; ++i)
            t.frame();
        for (RecordingCtrl* f : t.flights)
            f->spheres = nullptr;
        return s;
    }();
    return spheres;
}

// The gadget's contact test at each recorded sphere, by the stone that
// tested it, that stone's box around the sphere.
void BM_ContactTests(benchmark::State& state)
{
    const std::vector<Sphere>& spheres = recordedSpheres();
    Throws& t = throws();
    t.level.root->setAsCurrent();
    long long contacts = 0;
    for (auto _ : state) {
        contacts = 0;
        for (const Sphere& s : spheres) {
            const ePoint3 r(kRadius, kRadius, kRadius);
            t.stones[s.stone]->getALBox()->set(s.centre - r, s.centre + r);
            RecordingCtrl* f = t.flights[s.stone];
            f->testColliders(s.centre);
            contacts += f->inContact;
        }
        benchmark::DoNotOptimize(contacts);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(spheres.size()));
    state.counters["contacts"] = double(contacts) / double(spheres.size());
    state.counters["spheres"] = double(spheres.size());
}
BENCHMARK(BM_ContactTests)->Unit(benchmark::kMicrosecond);

// Bullet's contactTest of a sphere of the same radius at the same places.
void BM_BulletSphereContactTest(benchmark::State& state)
{
    const std::vector<Sphere>& spheres = recordedSpheres();
    static bulletworld::World bt(tracescene::worldTriangles(throws().level));
    static btSphereShape sphere(kRadius);
    static btCollisionObject stone;
    stone.setCollisionShape(&sphere);
    bt.world->updateAabbs();
    long long touched = 0;
    for (auto _ : state) {
        touched = 0;
        for (const Sphere& s : spheres) {
            const ePoint3& p = s.centre;
            stone.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            bulletworld::ContactCount c;
            bt.world->contactTest(&stone, c);
            touched += c.count > 0;
        }
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(spheres.size()));
    state.counters["contacts"] = double(touched) / double(spheres.size());
}
BENCHMARK(BM_BulletSphereContactTest)->Unit(benchmark::kMicrosecond);

} // namespace
