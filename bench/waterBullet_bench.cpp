// Water bullets in flight: 50 of them over the 100,000-triangle level of
// trace_bench (world-space meshes of 4,096 triangles, each with its
// broad-phase box, as bulletWorld.h lays them out), every bullet updated
// once a frame: its speed, its move, its sweep of n + 1 sphere tests over
// the colliders its box lists, its turn along the move. Beside it the same
// flights with the sweep's sphere tests made by Bullet's contact test at the
// same centres over one triangle-mesh shape of the same triangles.
#include "benchHero.h"
#include "bulletWorld.h"
#include "collision/ALBox.h"
#include "core/messages.h"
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

struct Range {
    BenchApp app;
    eRef<eScene> root{new eScene};
    std::unique_ptr<btSphereShape> sphere;
    std::unique_ptr<btCollisionObject> probe = std::make_unique<btCollisionObject>();
    std::unique_ptr<bulletworld::World> bt;
    eBox3 bounds;
    std::vector<eRef<Actor>> actors;
    std::vector<eRef<eWaterBullet>> bullets;
    tracescene::Random rng{7};
    eAnimate step;
    long long ended = 0;

    explicit Range(bool byBullet)
    {
        const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
        bounds = source.bounds;
        const std::vector<bulletworld::Triangle> triangles = tracescene::worldTriangles(source);
        root->setNoCollisionFlags(0);
        root->setAsCurrent();
        bulletworld::addBoxedMeshes(root, triangles, kMeshTriangles);
        bt = std::make_unique<bulletworld::World>(triangles);
        step.lastStep = 1.0f;
        for (int i = 0; i < kBullets; ++i) {
            eRef<Actor> a(new Actor(eString("bullet")));
            root->attachChild(a, -1);
            new eALBox(a, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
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
    // From the level's upper half, level or slightly down, any heading.
    void launch(int i)
    {
        const eBox3& b = bounds;
        Actor* a = actors[i];
        a->local.position = ePoint3(rng.uniform(b.min.x, b.max.x), rng.uniform(b.min.y, b.max.y),
                                    rng.uniform(0.5f * (b.min.z + b.max.z), b.max.z));
        a->setWorld(a->local);
        bullets[i]->orientation =
            eWaterBullet::computeRotation(ePoint3(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-0.3f, 0)));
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
            const ePoint3 at = a->local.position;
            // The box spans the bullet and its sweep's reach.
            const float reach = 2.0f * (b->radius + b->initialVelocity);
            a->getALBox()->set(at - ePoint3(reach, reach, reach), at + ePoint3(reach, reach, reach));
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

} // namespace
