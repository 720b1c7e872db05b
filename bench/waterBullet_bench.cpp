// Water bullets and eggs in flight over the 100,000-triangle level of
// trace_bench (world-space meshes of 4,096 triangles, each with its
// broad-phase box, as bulletWorld.h lays them out). 50 bullets, every one
// updated once a frame: its speed, its move, its sweep of n + 1 sphere
// tests over the colliders its box lists, its turn along the move; beside
// it the same flights with the sweep's sphere tests made by Bullet's
// contact test at the same centres over one triangle-mesh shape of the same
// triangles. Then 50 flying eggs, each frame's move and its hit query (a
// sphere of radius 200) over the colliders of its box.
#include "benchHero.h"
#include "bulletWorld.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "game/combat/waterBullet.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kMeshTriangles = 4096;
constexpr int kBullets = 50;

// The bullet with its sphere tests made by Bullet: the same centres, the
// same first hit ends the flight.
class BulletBackedShot : public eWaterBullet {
public:
    bulletworld::World* bt = nullptr;
    btCollisionObject* probe = nullptr;

    ePoint3 collisionCheck(ePoint3 from, ePoint3 move) override
    {
        struct AnyContact : btCollisionWorld::ContactResultCallback {
            bool hit = false;
            btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override
            {
                hit = true;
                return 0;
            }
        };
        const int n = sweepSteps(move.length(), radius);
        const ePoint3 s = move / float(n);
        ePoint3 c = from + ePoint3(0.0f, 0.0f, zOffset);
        for (int k = 1; k <= n + 1; ++k) {
            c = c + s;
            probe->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            AnyContact contact;
            bt->world->contactTest(probe, contact);
            if (contact.hit) {
                sendDieNotify("finished");
                return ePoint3(0.0f, 0.0f, 0.0f);
            }
        }
        return move;
    }
};

// The level's meshes under a current scene, and Bullet's world of them.
struct Level {
    BenchApp app;
    eRef<eScene> root{new eScene};
    std::unique_ptr<bulletworld::World> bt;
    eBox3 bounds;
    tracescene::Random rng{7};

    Level()
    {
        const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
        bounds = source.bounds;
        const std::vector<bulletworld::Triangle> triangles = tracescene::worldTriangles(source);
        root->setNoCollisionFlags(0);
        root->setAsCurrent();
        bulletworld::addBoxedMeshes(root, triangles, kMeshTriangles);
        bt = std::make_unique<bulletworld::World>(triangles);
    }
    // An actor somewhere in the level's upper half, with a broad-phase box.
    eRef<Actor> flier(const char* name)
    {
        eRef<Actor> a(new Actor(eString(name)));
        root->attachChild(a, -1);
        new eALBox(a, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
        place(a);
        return a;
    }
    void place(Actor* a)
    {
        const eBox3& b = bounds;
        a->local.position = ePoint3(rng.uniform(b.min.x, b.max.x), rng.uniform(b.min.y, b.max.y),
                                    rng.uniform(0.5f * (b.min.z + b.max.z), b.max.z));
        a->setWorld(a->local);
    }
    // Level or slightly down, any heading.
    eQuat heading() { return eWaterBullet::computeRotation(ePoint3(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-0.3f, 0))); }
    // The actor's box about it, reach each way.
    static void boxAbout(Actor* a, float reach)
    {
        const ePoint3 at = a->local.position;
        a->getALBox()->set(at - ePoint3(reach, reach, reach), at + ePoint3(reach, reach, reach));
    }
};

struct Range : Level {
    std::unique_ptr<btSphereShape> sphere;
    std::unique_ptr<btCollisionObject> probe = std::make_unique<btCollisionObject>();
    std::vector<eRef<Actor>> actors;
    std::vector<eRef<eWaterBullet>> bullets;
    eAnimate step;
    long long ended = 0;

    explicit Range(bool byBullet)
    {
        step.lastStep = 1.0f;
        for (int i = 0; i < kBullets; ++i) {
            eRef<Actor> a = flier("bullet");
            eRef<eWaterBullet> shot;
            if (byBullet) {
                auto* b = new BulletBackedShot;
                b->bt = bt.get();
                b->probe = probe.get();
                shot = b;
            } else {
                shot = new eWaterBullet;
            }
            // Sized to the level: some 450 units across.
            shot->radius = 3.0f;
            shot->initialVelocity = 6.0f;
            shot->endVelocity = 2.0f;
            shot->liveTime = 80.0f;
            shot->begin(a, nullptr);
            actors.push_back(a);
            bullets.push_back(shot);
            launch(i);
        }
        sphere = std::make_unique<btSphereShape>(bullets[0]->radius);
        probe->setCollisionShape(sphere.get());
        bt->world->updateAabbs();
    }
    void launch(int i)
    {
        place(actors[i]);
        bullets[i]->orientation = heading();
        eMsg go("start");
        bullets[i]->send(bullets[i], &go);
    }
    void frame()
    {
        for (int i = 0; i < kBullets; ++i) {
            eWaterBullet* b = bullets[i];
            if (!b->started) {
                ++ended;
                launch(i);
            }
            Actor* a = actors[i];
            // The box spans the bullet and its sweep's reach.
            boxAbout(a, 2.0f * (b->radius + b->initialVelocity));
            b->update(&step);
            a->setWorld(a->local);
        }
    }
};

void BM_WaterBulletsInFlight(benchmark::State& state)
{
    Range range(state.range(0) != 0);
    long long frames = 0;
    for (auto _ : state) {
        range.frame();
        ++frames;
    }
    state.SetItemsProcessed(frames * kBullets);
    state.counters["flights ended/frame"] = double(range.ended) / double(frames ? frames : 1);
    state.SetLabel(state.range(0) ? "sphere tests by Bullet's contactTest" : "our sweep over the broad phase");
}
BENCHMARK(BM_WaterBulletsInFlight)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Eggs flying straight, a new heading every kEggFlight frames.
constexpr int kEggs = 50;
constexpr int kEggFlight = 60;

void BM_EggsInFlight(benchmark::State& state)
{
    Level level;
    std::vector<eRef<Actor>> actors;
    std::vector<eRef<eFlyingEgg>> eggs;
    std::vector<eRef<eTransform>> facings;
    eAnimate step;
    step.lastStep = 1.0f;
    for (int i = 0; i < kEggs; ++i) {
        actors.push_back(level.flier("egg"));
        eggs.push_back(new eFlyingEgg);
        facings.push_back(new eTransform(eString("facing"), nullptr));
        eggs[i]->maxVelocity = 6.0f;
        eggs[i]->acceleration = 0.5f;
        eggs[i]->begin(actors[i], nullptr);
    }
    auto launch = [&](int i) {
        level.place(actors[i]);
        facings[i]->setWorld(eSRP(level.heading(), ePoint3(0, 0, 0), 1.0f));
        eRefMsg orientation("orientation", facings[i]);
        eggs[i]->send(eggs[i], &orientation);
        eRefMsg box("albox", actors[i]->getALBox());
        eggs[i]->send(eggs[i], &box);
        eFloatMsg fly("fly", 0.0f);
        eggs[i]->send(eggs[i], &fly);
    };
    long long frames = 0, hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEggs; ++i) {
            if ((frames + i) % kEggFlight == 0)
                launch(i);
            // The hit query's sphere about the egg and a frame's move.
            Level::boxAbout(actors[i], eFlyingEgg::kHitRadius + 8.0f);
            eggs[i]->update(&step);
            actors[i]->setWorld(actors[i]->local);
            hits += eggs[i]->hadWorldCollision();
        }
        ++frames;
    }
    state.SetItemsProcessed(frames * kEggs);
    state.counters["hits/frame"] = double(hits) / double(frames ? frames : 1);
}
BENCHMARK(BM_EggsInFlight)->Unit(benchmark::kMicrosecond);

} // namespace
