// eMultiLookAt and eMultiLookAtTarget: targets register, by message, with a
// master actor named by a property; the master's gadget picks the target
// whose direction is nearest the hero's, turns its actor about the vertical
// towards it at a limited speed and tells its script "targetReached" once
// it faces it. Directions are degrees: atan2(dx, -dy) plus yawOffset, with
// 360 added below 0.
#pragma once

#include "core/Point.h"
#include "scene/Transform.h"
#include "script/Gadget.h"

#include <vector>

class eMultiLookAtTarget;

class eMultiLookAt : public Gadget {
    E_TYPE(eMultiLookAt)
    E_HANDLER()
public:
    enum : int {
        MAX_YAW_STEP_KEY = 1,
        TIME_KEY,
        YAW_OFFSET_KEY,
    };
    // Within this many degrees the master faces its target.
    static constexpr float kReachedAngle = 10.0f;

    eMultiLookAt();
    ~eMultiLookAt() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // A target's yaw is fixed when it registers; twice is once.
    void addTarget(eMultiLookAtTarget* t);
    // The last entry takes the removed one's slot.
    void removeTarget(eMultiLookAtTarget* t);
    // The direction from the master actor to a world point.
    float directionTo(const ePoint3& p) const;

    // Weak: a target that dies unregistered drops out instead of dangling.
    std::vector<eWeakRef<eMultiLookAtTarget>> targets;
    eWeakRef<eNode> heroNode;
    float yaw = 0.0f;
    float maxYawStep = 1.0f;
    float time = 10.0f;
    float yawOffset = 90.0f;
    int previousIndex = -1;
    int currentIndex = -1;
    bool reached = false;
    bool rotationEnabled = true;

private:
    // The actor's heading as begin and restart take it.
    void takeYawFromActor();
    // Drops the targets that died.
    void dropDeadTargets();
};

class eMultiLookAtTarget : public Gadget {
    E_TYPE(eMultiLookAtTarget)
    E_HANDLER()
public:
    enum : int {
        MASTER_NAME_KEY = 1,
        OFFSET_X_KEY,
        OFFSET_Y_KEY,
        OFFSET_Z_KEY,
    };

    eMultiLookAtTarget();
    // Unregisters from the master first.
    ~eMultiLookAtTarget() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate*) override {}

    // Sends "register_target" or "unregister_target" to the master.
    void tellMaster(const char* what);
    // The looked-at point: the actor's world position plus the offset in
    // its own axes.
    ePoint3 point() const;

    eString masterName{"Enemy01"};
    // Weak: the master may be destroyed first.
    eWeakRef<Actor> master;
    float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f;
    float yaw = 0.0f;
    // Set between "register_target" and its undoing: the end and the
    // destructor unregister only then.
    bool registered = false;
};

extern unsigned eMultiLookAt_ClassID;
extern unsigned eMultiLookAtTarget_ClassID;
