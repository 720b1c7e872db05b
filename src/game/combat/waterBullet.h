// eWaterBullet: a projectile that flies under its own power once its script
// says "start": along its orientation (its local -y axis) at a speed that
// goes linearly from initialVelocity to endVelocity over liveTime. It may
// turn once toward the egg target it was aimed at, home on it every frame,
// or follow a path node of the scene instead. Each frame a contact sphere is
// swept along the move; a hit stops the bullet where it is and tells its
// script "anyContact", then "actorContact" (an actor was hit) or
// "finished" (anything else); the end of the life time says "finished".
// The bullet never hides itself: its script does, with "die".
//
// eBulletSphereIsectAction: the bullet's contact query. It passes through
// EARWALK meshes, tells hits inside actors apart, and sends "destroy" to
// the DESTROYABLE meshes and the cylinders it hits.
//
// The bullet writes world coordinates into its actor's local placement: the
// projectile actor hangs directly under the scene root.
#pragma once

#include "collision/QueryShapes.h"
#include "core/Point.h"
#include "core/Quat.h"
#include "core/String.h"
#include "script/Gadget.h"

#include <cstdint>

class eBezierSplineNode;
class eEggTarget;

class eBulletSphereIsectAction : public eSphereIsectAction {
public:
    // Some hit lay inside an actor's subtree or shapes.
    bool actorHit = false;

    int processMesh(eTriMesh* mesh) override;
    int isectMesh(eTriMesh* mesh) override;
    int isectCylNode(eCylNode* node) override;
    int isectActor(Actor* actor) override;
};

class eWaterBullet : public Gadget {
    E_TYPE(eWaterBullet)
    E_HANDLER()
public:
    enum {
        INITIAL_VELOCITY_KEY = 1,
        END_VELOCITY_KEY,
        LIVE_TIME_KEY,
        AUTO_TARGETING_KEY,
        AUTO_TARGETING_AT_START_KEY,
        ALIGN_KEY,
        RADIUS_KEY,
        SPLINE_NAME_KEY,
        SPLINE_MODE_KEY,
        Z_OFFSET_KEY,
        ENABLE_ROTATION_KEY,
    };

    // Surface words of a material's physic properties.
    static constexpr uint32_t EARWALK = 3;
    static constexpr uint32_t DESTROYABLE = 0x80000000u;

    // Not owned: a target that dies reads null and the bullet flies straight.
    eWeakRef<eEggTarget> target;
    eQuat orientation{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    float initialVelocity = 100.0f;
    float endVelocity = 0.0f;
    float liveTime = 50.0f;
    float time = 0.0f;
    bool started = false;
    bool enableRotation = false;
    // Left out of the contact test (the shooter); weak, it may die first.
    eWeakRef<eNode> eagle;
    float radius = 40.0f;
    float zOffset = 0.0f;
    bool autoTargeting = false;
    bool autoTargetingAtStart = false;
    bool turnedToTarget = false;
    bool align = true;
    eWeakRef<eBezierSplineNode> spline;
    eString splineName;
    bool splineMode = false;
    float splineParameter = 0.0f;

    eWaterBullet();
    ~eWaterBullet() override;

    // No-collision flags 0x90; in spline mode finds the path (fatal without
    // one); a radius that is not positive is fatal too.
    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    // How much of move the bullet may make from from: all of it, or nothing
    // after a hit (the events are sent then).
    virtual ePoint3 collisionCheck(ePoint3 from, ePoint3 move);
    // Facing along d: yaw about z, then pitch about x.
    static eQuat computeRotation(const ePoint3& d);
    // The event to the owner; the flight ends.
    void sendDieNotify(const eString& event);
    // Number of steps a move of that length is cut into: at most 1.8 radii
    // each, between 1 and 3; the sweep tests one centre more.
    static int sweepSteps(float length, float radius);

private:
    // "WARNING: " for a shooter's message whose object is not what it needs.
    void warnWrongObject(eMsg* msg, const char* wanted);
};

extern unsigned eWaterBullet_ClassID;
