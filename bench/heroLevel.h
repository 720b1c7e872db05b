// The hero and Bullet's kinematic character side by side on the trace
// benchmark's 100,000-triangle level, scaled four times to the hero's size
// (terrain cells of 16 units, houses of 50 to 300), cut into world-space
// meshes of at most 4,096 triangles with a static broad-phase box each, and
// the same triangles in Bullet's collision world. The hero is loaded from a
// script as the tools load it and stands (or hangs, `above` higher) over the
// ground at (-750, -750), clear of the houses, facing +y; the observer
// behind it looks along +y, so the stick's up drives it that way.
//
// Bullet's character in its recommended setup: a btPairCachingGhostObject
// with a btGhostPairCallback on the broad phase, flagged as a character and
// filtered against static objects, sweeping through its own pair cache; a
// Z-up capsule of the hero's 115 and radius 30; a step height of 15 (what the
// hero's ground trace climbs) and a walkable slope of 30 degrees (the hero
// query's). Each of its frames is what a dynamics world's tick does for it:
// the broad phase's pairs, then the controller's action over 1/60 s.
#pragma once

#include "bulletWorld.h"
#include "levelLoad.h"
#include "tracescene/traceScene.h"

#include "platform/pad_gcn.h"
#include "render/Observer.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <functional>
#include <memory>
#include <vector>

namespace herolevel {

constexpr int kTriangles = 100000;
constexpr int kMeshTriangles = 4096;
constexpr float kScale = 4.0f;
constexpr float kStep = 0.5f; // scene time units per frame at 60 Hz
constexpr float kHeight = 115, kRadius = 30, kClimb = 15;

using bulletworld::Triangle;

// A hero that only stands, carrying the follow camera.
inline const char* const kFollowedHeroScript = "?actor FollowedHero\n"
                                               "{\n"
                                               "    prop misc.cylinder.radius = 30\n"
                                               "    prop misc.cylinder.height = 115\n"
                                               "    gadget eFollowCameraCtrl follow\n"
                                               "    default state Stand\n"
                                               "    {\n"
                                               "    }\n"
                                               "}\n";

struct Level {
    EngineStart engine;
    eApplication app;
    eRef<eScene> root;
    eRef<Actor> hero;
    eSRP start;
    float ground = 0;

    std::unique_ptr<bulletworld::World> bt;
    std::unique_ptr<btGhostPairCallback> ghostPairs = std::make_unique<btGhostPairCallback>();
    std::unique_ptr<btCapsuleShapeZ> capsule = std::make_unique<btCapsuleShapeZ>(kRadius, kHeight - 2 * kRadius);
    std::unique_ptr<btPairCachingGhostObject> ghost = std::make_unique<btPairCachingGhostObject>();
    std::unique_ptr<btKinematicCharacterController> character;
    // What record() found: the hero's move over the ground in each frame,
    // the hero's path and Bullet's.
    std::vector<ePoint3> asked, ourPath, bulletPath;

    // Bullet's character falls with `gravity` (units/s², down), at most at
    // `fallSpeed` (units/s). `dress` may add nodes to the hero before it
    // begins.
    Level(const char* heroScript, float above, float gravity, float fallSpeed,
          const std::function<void(Actor*)>& dress = {})
    {
        std::vector<Triangle> triangles;
        {
            const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
            triangles = tracescene::worldTriangles(source);
        }
        for (Triangle& t : triangles)
            for (ePoint3& p : t)
                p = p * kScale;
        app.setObserver(new eObserver("Observer", ePoint3(0, -400, 200), 22, 0));
        root = new eScene;
        root->setNoCollisionFlags(0);
        root->setAsCurrent();
        bulletworld::addBoxedMeshes(root, triangles, kMeshTriangles);
        bt = std::make_unique<bulletworld::World>(triangles);

        const btVector3 high(-750, -750, 10000), low(-750, -750, -10000);
        btCollisionWorld::ClosestRayResultCallback hit(high, low);
        bt->world->rayTest(high, low, hit);
        ground = hit.hasHit() ? float(hit.m_hitPointWorld.z()) : 0.0f;
        start = eSRP(eQuat(0, 0, 1, 0), ePoint3(-750, -750, ground + above), 1.0f);

        hero = Actor::load(heroScript);
        hero->setName("hero");
        if (dress)
            dress(hero);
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
        character->setGravity(btVector3(0, 0, -gravity));
        character->setMaxSlope(30.0f * 0.017453292f);
        character->setFallSpeed(fallSpeed);
        bt->world->addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                                      btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        bt->world->setForceUpdateAllAabbs(false);
        bt->world->updateAabbs();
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
        // The scene's step that the pad and the modes read.
        root->update(kStep, 0.0f);
        hero->local = hero->setWorld(start);
    }

    // One frame of the hero's update with the stick at (x, y).
    void heroFrame(int f, int stickX, int stickY)
    {
        PADStatus& pad = eInputManager::Pad[0];
        pad.stickX = s8(stickX);
        pad.stickY = s8(stickY);
        pad.err = 0;
        static const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
        hero->update(root->getAnimate(), kStep, kStep * float(f), &identity, false);
    }

    void restartCharacter()
    {
        character->reset(bt->world.get());
        character->warp(btVector3(start.position.x, start.position.y, start.position.z + kHeight / 2 + 1));
    }

    // One frame of Bullet's character asked to move by `move` over the ground.
    void characterFrame(const ePoint3& move)
    {
        character->setWalkDirection(btVector3(move.x, move.y, 0));
        bt->world->computeOverlappingPairs();
        character->updateAction(bt->world.get(), 1.0f / 60.0f);
    }

    // A first, untimed run of both: the hero's frames (heroFrame(f) after
    // the hero's restart), then Bullet's character asked each frame for the
    // hero's move over the ground in that frame.
    template <class Frame>
    void record(int frames, Frame heroFrame)
    {
        ePoint3 from = start.position;
        for (int f = 0; f < frames; ++f) {
            heroFrame(f);
            const ePoint3 at = hero->world.position;
            asked.push_back(ePoint3(at.x - from.x, at.y - from.y, 0));
            ourPath.push_back(at);
            from = at;
        }
        restartCharacter();
        for (int f = 0; f < frames; ++f) {
            characterFrame(asked[size_t(f)]);
            bulletPath.push_back(characterAt());
        }
    }

    // Where Bullet's character stands (the capsule's foot).
    ePoint3 characterAt() const
    {
        const btVector3 at = ghost->getWorldTransform().getOrigin();
        return ePoint3(at.x(), at.y(), at.z() - kHeight / 2);
    }
};

// The whole run of `frames` per iteration from its start (the restart
// untimed); the time per frame as the counter "frame".
template <class Restart, class Frame>
void timeRun(benchmark::State& state, int frames, Restart restart, Frame frame)
{
    for (auto _ : state) {
        state.PauseTiming();
        restart();
        state.ResumeTiming();
        for (int f = 0; f < frames; ++f)
            frame(f);
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["frame"] = benchmark::Counter(double(state.iterations()) * frames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace herolevel
