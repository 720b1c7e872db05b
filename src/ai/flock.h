// eFlock: one member of a loose flock on the walk map. Every frame it sums
// four weighted pulls (toward its target, away from the map's other actors,
// the map's force field around walls and obstacles, the push back from the
// map's bounds), blends the sum slowly into a smoothed unit heading, moves the
// actor along it by the length of the actor's own root motion and turns the
// actor toward it. The target is the leader (the hero unless a script names
// another with "setLeader"; every enter makes the hero the leader again) or,
// with "useNaviPoints", a navigation point chosen by the state's navi
// controller, replaced by the next one at each arrival ("goalReached").
// Script vocabulary ("ctrl"): "setLeader" (an actor), the automatic
// "neighbourhood", "separation", "forceField", "boundForceField",
// "targetForce", "forcesInterpolation", "useNaviPoints",
// "rotationInterpolation", "disableSlowdown", "disableDummyScaling"; the
// rest is the path controller's.
#pragma once

#include "ai/pathCtrl.h"
#include "core/Point.h"
#include "core/Quat.h"

class eNaviCtrl;

class eFlock : public ePathCtrl {
    E_TYPE(eFlock)
    E_HANDLER()
public:
    enum : int {
        NEIGHBOURHOOD_KEY = 100,
        SEPARATION_KEY,
        FORCE_FIELD_KEY,
        BOUND_FORCE_FIELD_KEY,
        TARGET_FORCE_KEY,
        FORCES_INTERPOLATION_KEY,
        USE_NAVI_POINTS_KEY,
        ROTATION_INTERPOLATION_KEY,
        DISABLE_SLOWDOWN_KEY,
        DISABLE_DUMMY_SCALING_KEY,
    };
    // Arrival at a navigation point: closer than this at the start of a move.
    static constexpr float kArrival = 20.0f;
    // Root-motion moves are scaled by this unless "disableDummyScaling".
    static constexpr float kDummyScale = 0.8f;
    // The half turn of the yaw; not quite pi.
    static constexpr float kHalfTurn = 3.14159f;
    // Cells each way of the force field window.
    static constexpr int kForceFieldRadius = 3;

    // Weak: a leader that dies stops the flock instead of dangling.
    eWeakRef<Actor> leader;
    ePoint3 heading{0.0f, 0.0f, 0.0f};
    float neighbourhood = 256.0f;
    float separation = 4.0f;
    float forceField = 512.0f;
    float boundForceField = 128.0f;
    float targetForce = 4.0f;
    float forcesInterpolation = 0.05f;
    eRef<eNaviCtrl> naviCtrl;
    bool useNaviPoints = false;
    float rotationInterpolation = 0.5f;
    eQuat targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool targetValid = false;
    ePoint3 target{0.0f, 0.0f, 0.0f};
    bool disableSlowdown = false;
    bool disableDummyScaling = false;

    eFlock();
    ~eFlock() override;
    // The path controller's record, then the leader.
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    // The next navigation point's position; rotation gets its world
    // rotation. No point (or no navi controller) is fatal.
    virtual ePoint3 generateTarget(eQuat& rotation);

    // d / |d|, or d itself when it is too short to divide by.
    static ePoint3 unitOrSelf(const ePoint3& d);
    // The yaw rotation that faces the heading, with the half turn given.
    static eQuat headingRotation(const ePoint3& heading, float halfTurn);

protected:
    // The heading eased toward the steering sum g by the frame step and
    // "forcesInterpolation", then made unit length.
    void easeHeading(const ePoint3& g);
    // The actor's local rotation slerped toward r by "rotationInterpolation".
    void turnToward(const eQuat& r);
    // The map's pulls on an actor at a point: separation from the map's
    // other actors, the force field over radius cells each way (with the
    // obstacles) and the bound force.
    struct MapPulls {
        ePoint3 separation, forceField, bound;
    };
    MapPulls mapPulls(eNPCMap* map, const ePoint3& at, int radius);
    // The steering sum in x and y: the target's term first, then the
    // weighted map pulls, in that order.
    ePoint3 steeringSum(const ePoint3& targetTerm, const MapPulls& pulls) const;
    // What an update starts from: the actor and its world position, the
    // leader's world position and the map.
    struct Step {
        Actor* actor = nullptr;
        eNPCMap* map = nullptr;
        ePoint3 at, leaderAt;
    };
    // The start of every update: the path controller's update, then the
    // step; false when the actor, the leader or the map is missing and the
    // update does nothing more.
    bool beginStep(eAnimate* animation, Step& step);
};

extern unsigned eFlock_ClassID;
