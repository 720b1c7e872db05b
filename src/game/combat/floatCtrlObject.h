// eFloatCtrlObject: a raft. A floating object that also drifts along the
// Bezier path found under its actor's parent (or grandparent): while the
// hero stands on it (or after "forceFloat") it sinks by "deep", tilts toward
// the hero, drifts forward at a speed ramping up to 20, is pushed sideways
// by where the hero stands, turns back toward the path on obstacles (an
// eFloatIASph of radius 180, raising "collision") and spins after hits or
// "explode". "isAtNavi" tells the knot the last advance reached. Its drifting
// state is committed at checkpoints and restored on restart. With drifting
// off ("disableFloat") it is a plain floating object.
#pragma once

#include "core/SRP.h"
#include "collision/QueryShapes.h"
#include "game/combat/eFloatObject.h"
#include "scene/Scene.h"

class eBezierSplineNode;

// The raft's obstacle query: a collision sphere counts as a hit, untested,
// when its gadget answers the hero; other spheres are passed over; meshes on
// water (material bit 28) are skipped.
class eFloatIASph : public eSphereIsectAction {
public:
    int isectSphereChecker(eCollisionSphere* shape) override;
    int processMesh(eTriMesh* mesh) override;
};

class eFloatCtrlObject : public eFloatObject, public eCommitable {
    E_TYPE(eFloatCtrlObject)
    E_HANDLER()
public:
    static constexpr float kMaxSpeed = 20.0f;
    static constexpr float kSpeedRamp = 0.3f;
    static constexpr float kObstacleRadius = 180.0f;
    // Spin rate after an obstacle, degrees a time unit.
    static constexpr float kHitSpin = 4.0f;
    // The no-collision bit the raft adds to its actor.
    static constexpr unsigned kNoCollisionBit = 0x10;
    // The most arc steps the path walk takes in one update.
    static constexpr int kMaxPathSteps = 256;

    // The fields commit copies and restart brings back.
    struct Drift {
        ePoint3 direction{0.0f, 0.0f, 0.0f};
        ePoint3 velocity{0.0f, 0.0f, 0.0f};
        ePoint3 tangent{0.0f, 0.0f, 0.0f};
        ePoint3 push{0.0f, 0.0f, 0.0f};
        float parameter = 0.0f;
        float previousParameter = 0.0f;
        bool aligning = false;
        bool moving = false;
        bool slowing = false;
        float spinAngle = 0.0f;
        float spinRate = 0.0f;
        float spinDamping = 0.0f;
        bool floatEnabled = true;
        bool forceFloat = false;
    };

    // Weak: the path lives in the level, not in the raft.
    eWeakRef<eBezierSplineNode> path;
    eQuat currentRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Drift drift;
    Drift committed;
    eSRP committedPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    float speed = 0.0f;

    eFloatCtrlObject();
    ~eFloatCtrlObject() override;
    void serialize(eArchive& ar) override;
    // Fatal "Cannot find spline attached to actor %s" without a path.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "isAtNavi" (an eString2 name), "floatIsEnable", "isOnRaft".
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    void commit() override;

    // "enableFloat": drifting on; with the hero on board, a new landing at
    // the message's speed (kept without one).
    void enableFloat(eMsg* msg);
    void start();
    void stop();
    void explode();

private:
    // The scene the raft is registered with as a commitable.
    eWeakRef<eScene> registeredScene;
    void unregister();
    // Obstacle test, pushes and spin; true when it hit.
    bool avoidObstacles(Actor* a, const ePoint3& at, float dt);
    // Walks the parameter along the path up to the raft's place.
    void advance(const ePoint3& position, float dt);
};

extern unsigned eFloatCtrlObject_ClassID;
