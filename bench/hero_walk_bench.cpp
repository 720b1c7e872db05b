// The hero's update per frame as the game runs it (its pad gadget reading
// the stick, its walking mode turning and moving it, and the hero query and
// responses the mode runs against the level) on a scripted walk of 1,200
// frames at 60 Hz over the trace benchmark's 100,000-triangle level, scaled
// four times to the hero's size (terrain cells of 16 units, houses of 50 to
// 300), cut into world-space meshes of at most 4,096 triangles with a
// static broad-phase box each. The stick holds a direction for 150 frames
// at a time round a loop; the hero turns towards each as the pad lets it.
//
// Beside it Bullet's btKinematicCharacterController walks the same path on
// the same triangles: each frame it is asked for the move the hero made
// over the ground in that frame (recorded in a first, untimed run; the
// walk's start is chosen where both find the same way past the houses, some
// 12 units apart on average), and runs one 1/60 s step. Bullet in its recommended setup for a
// character: a btPairCachingGhostObject with a btGhostPairCallback on the
// broad phase, flagged as a character and filtered against static objects,
// sweeping through its own pair cache; a Z-up capsule of the hero's 115 and
// radius 30; a step height of 15 (what the hero's ground trace climbs) and a
// walkable slope of 30 degrees (the hero query's); gravity 980 units/s²;
// the level one btBvhTriangleMeshShape with its quantised tree. Each step is
// what a dynamics world's tick does for it: the broad phase's pairs, then
// the controller's action.
#include "bulletWorld.h"
#include "levelLoad.h"
#include "tracescene/traceScene.h"

#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "game/hero/walking.h"
#include "platform/pad_gcn.h"
#include "render/Observer.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kMeshTriangles = 4096;
constexpr float kScale = 4.0f;
constexpr int kFrames = 1200;
constexpr int kLeg = 150;
constexpr float kStep = 0.5f; // scene time units per frame at 60 Hz
constexpr float kHeight = 115, kRadius = 30, kClimb = 15;

// The walk's own velocity (the mode's `velocity` without root motion) per
// frame at full stick.
constexpr float kStride = 15.0f * kStep;

const char* const kHeroScript = "?actor WalkBench\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    gadget eWalkingPhysics walking\n"
                                "    prop ctrl.useDummy = false\n"
                                "}\n";

// The stick of each leg (x right, y away from the player, full deflection
// 56): round a loop, then across it.
const int kSticks[][2] = {{0, 56}, {56, 0}, {0, -56}, {-56, 0}, {40, 40}, {-40, -40}, {-56, 0}, {0, 56}};

using bulletworld::Triangle;

struct Level {
    EngineStart engine;
    eApplication app;
    eRef<eScene> root;
    eRef<Actor> hero;
    eSRP start;
    // The hero's move over the ground in each frame.
    std::vector<ePoint3> asked;
    std::vector<ePoint3> ourPath;

    std::unique_ptr<bulletworld::World> bt;
    std::unique_ptr<btGhostPairCallback> ghostPairs = std::make_unique<btGhostPairCallback>();
    std::unique_ptr<btCapsuleShapeZ> capsule = std::make_unique<btCapsuleShapeZ>(kRadius, kHeight - 2 * kRadius);
    std::unique_ptr<btPairCachingGhostObject> ghost = std::make_unique<btPairCachingGhostObject>();
    std::unique_ptr<btKinematicCharacterController> character;
    std::vector<ePoint3> bulletPath;

    Level()
    {
        std::vector<Triangle> triangles;
        {
            const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
            triangles = tracescene::worldTriangles(source);
        }
        for (Triangle& t : triangles)
            for (ePoint3& p : t)
                p = p * kScale;
        // The observer behind the start looking along +y: the stick's up
        // walks the hero towards +y.
        app.setObserver(new eObserver("Observer", ePoint3(0, -400, 200), 22, 0));
        root = new eScene;
        root->setNoCollisionFlags(0);
        root->setAsCurrent();
        bulletworld::addBoxedMeshes(root, triangles, kMeshTriangles);
        bt = std::make_unique<bulletworld::World>(triangles);

        // On the ground at the loop's corner, clear of the houses.
        const btVector3 above(-750, -750, 10000), below(-750, -750, -10000);
        btCollisionWorld::ClosestRayResultCallback ground(above, below);
        bt->world->rayTest(above, below, ground);
        const float z = ground.hasHit() ? float(ground.m_hitPointWorld.z()) : 0.0f;
        start = eSRP(eQuat(0, 0, 1, 0), ePoint3(-750, -750, z), 1.0f);

        hero = Actor::load(kHeroScript);
        hero->setName("hero");
        hero->local = hero->setWorld(start);
        hero->setInitialSRP(start);
        root->attachChild(hero, 0);
        setupNoCollisionFlags(root);
        beginScene(root);
        eInputManager::create();
        eInputManager::_activePad = 0;

        bt->broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairs.get());
        ghost->setCollisionShape(capsule.get());
        ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        character = std::make_unique<btKinematicCharacterController>(ghost.get(), capsule.get(), kClimb,
                                                                     btVector3(0, 0, 1));
        character->setGravity(btVector3(0, 0, -980));
        character->setMaxSlope(30.0f * 0.017453292f);
        character->setFallSpeed(2000);
        bt->world->addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                                      btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        bt->world->setForceUpdateAllAabbs(false);
        bt->world->updateAabbs();

        restartHero();
        ePoint3 from = start.position;
        for (int f = 0; f < kFrames; ++f) {
            heroFrame(f);
            const ePoint3 at = hero->world.position;
            asked.push_back(ePoint3(at.x - from.x, at.y - from.y, 0));
            ourPath.push_back(at);
            from = at;
        }
        restartCharacter();
        for (int f = 0; f < kFrames; ++f) {
            characterFrame(f);
            const btVector3 at = ghost->getWorldTransform().getOrigin();
            bulletPath.push_back(ePoint3(at.x(), at.y(), at.z() - kHeight / 2));
        }
    }

    ~Level()
    {
        bt->world->removeCollisionObject(ghost.get());
        // The ghost pairs callback goes with the level; the pair cache must
        // not call it after.
        bt->broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
    }

    void restartHero()
    {
        hero->local = hero->setWorld(start);
        root->restart(root);
        root->setAsCurrent();
        // The scene's step that the pad and the walk read.
        root->update(kStep, 0.0f);
        hero->local = hero->setWorld(start);
    }

    void heroFrame(int f)
    {
        PADStatus& pad = eInputManager::Pad[0];
        pad.stickX = s8(kSticks[(f / kLeg) % 8][0]);
        pad.stickY = s8(kSticks[(f / kLeg) % 8][1]);
        pad.err = 0;
        static const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
        hero->update(root->getAnimate(), kStep, kStep * float(f), &identity, false);
    }

    void restartCharacter()
    {
        character->reset(bt->world.get());
        character->warp(btVector3(start.position.x, start.position.y, start.position.z + kHeight / 2 + 1));
    }

    void characterFrame(int f)
    {
        const ePoint3& d = asked[size_t(f)];
        character->setWalkDirection(btVector3(d.x, d.y, 0));
        bt->world->computeOverlappingPairs();
        character->updateAction(bt->world.get(), 1.0f / 60.0f);
    }
};

Level& level()
{
    static Level l;
    return l;
}

// How far a path went, over the ground.
double travelled(const std::vector<ePoint3>& path)
{
    double sum = 0;
    for (size_t i = 1; i < path.size(); ++i)
        sum += std::hypot(double(path[i].x - path[i - 1].x), double(path[i].y - path[i - 1].y));
    return sum;
}

// The mean horizontal distance between the two walkers, frame by frame.
double apart(const Level& l)
{
    double sum = 0;
    for (size_t i = 0; i < l.ourPath.size(); ++i)
        sum += std::hypot(double(l.ourPath[i].x - l.bulletPath[i].x), double(l.ourPath[i].y - l.bulletPath[i].y));
    return sum / double(l.ourPath.size());
}

// The whole walk per iteration from its start (the restart untimed); the
// time per frame as the counter "frame".
template <class Restart, class Frame>
void timeWalk(benchmark::State& state, Restart restart, Frame frame)
{
    for (auto _ : state) {
        state.PauseTiming();
        restart();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
            frame(f);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HeroWalkFrame(benchmark::State& state)
{
    Level& l = level();
    timeWalk(state, [&] { l.restartHero(); }, [&](int f) { l.heroFrame(f); });
    state.counters["walked"] = travelled(l.ourPath);
    // Most of the way at the walk's pace, not stuck at a wall.
    if (travelled(l.ourPath) < 0.5 * kFrames * kStride)
        state.SkipWithError("the hero did not walk its path");
}
BENCHMARK(BM_HeroWalkFrame)->Unit(benchmark::kMillisecond);

void BM_BulletCharacterFrame(benchmark::State& state)
{
    Level& l = level();
    timeWalk(state, [&] { l.restartCharacter(); }, [&](int f) { l.characterFrame(f); });
    state.counters["walked"] = travelled(l.bulletPath);
    state.counters["apart"] = apart(l);
    if (apart(l) > 50.0)
        state.SkipWithError("Bullet's character did not follow the hero's path");
}
BENCHMARK(BM_BulletCharacterFrame)->Unit(benchmark::kMillisecond);

} // namespace
