// The walkers that carry an enemy or creature from one navigation target to
// the next, the targets coming from the navi controller of the same state.
//   eWalk        plans every leg over the walk map (A* spread over frames,
//                then a smoothed path of arcs and lines), walks it at the
//                pace of the actor's own root motion, and plans the following
//                leg while it walks, so that it goes on without a stop.
//   eWalkWPF     heads straight for the target on the floor.
//   eFlyWalkWPF  heads straight for the target through the air, slowing in
//                turns and climbing in proportion.
// Arrival shows as "goalReached" for the update in which it happens.
#pragma once

#include "ai/pathCtrl.h"
#include "core/Quat.h"

class eArchive;
class eNaviCtrl;
class eNPCPath;

class eWalk : public ePathCtrl {
    E_TYPE(eWalk)
public:
    // Node expansions a search may spend per scene tick of frame step.
    static constexpr float kSearchBudgetPerTick = 25.0f;
    // The window of track points the path's smoothing looks ahead.
    static constexpr int kOptimizeWindow = 32;
    // The debug key that draws the paths.
    static constexpr int kDebugKey = 63;

    // Distance walked along path; 0 at the start of every leg.
    float pathDistance = 0.0f;
    bool searching = false;
    // eWalk: a leg is being walked; the direct walkers: a target is held.
    bool walking = false;
    bool entered = false;
    // The share of the root-motion step eFlyWalkWPF moves.
    float speedFactor = 1.0f;
    eRef<eNaviCtrl> naviCtrl;
    // The unsmoothed paths of path and nextPath, for the debug view.
    eRef<eNPCPath> rawPath;
    eRef<eNPCPath> rawNextPath;
    // The world rotations of the targets of path and nextPath.
    eQuat targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    eQuat nextTargetRotation{0.0f, 0.0f, 0.0f, 1.0f};

    eWalk();
    ~eWalk() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;

    // The walker's own record after the base's; not what the archive's
    // serialize writes (that is the base's record alone).
    virtual void serilize(eArchive& ar);
    // The next target's position from the navi controller; rotation gets its
    // world rotation. No controller or no point is fatal.
    virtual ePoint3 generateTarget(eQuat& rotation);

protected:
    // The actor's animation runs at rate at once.
    void setAnimationRate(eAnimate* animation, float rate);
    // The yaw of the actor's world rotation, and its local rotation turned to
    // heading h, both in 16-bit units.
    int currentYaw();
    void setHeading(int h);
    // The map, or null; fatal when the path finder cannot search.
    eNPCMap* searchMap();
    // The direct walkers' start of an update: the path controller's update,
    // the goal status reset and, when none is held, the next target. Answers
    // the actor, or null without map or actor.
    Actor* beginDirectStep(eAnimate* animation, ePoint3& target);

private:
    void plan();
    void walk(eAnimate* animation);
    void arrive();
    void drawPaths(eNPCMap* map);
};

class eWalkWPF : public eWalk {
    E_TYPE(eWalkWPF)
    E_HANDLER()
public:
    enum : int { SPEED_KEY = 100 };

    // World units a update; zero or less walks by the root motion.
    float speed = -1.0f;
    ePoint3 targetPosition{0.0f, 0.0f, 0.0f};

    void update(eAnimate* animation) override;
};

class eFlyWalkWPF : public eWalk {
    E_TYPE(eFlyWalkWPF)
public:
    // Speed factor lost or regained per scene tick of frame step.
    static constexpr float kSpeedFactorStep = 0.05f;

    ePoint3 targetPosition{0.0f, 0.0f, 0.0f};

    void update(eAnimate* animation) override;
};

extern unsigned eWalk_ClassID;
extern unsigned eWalkWPF_ClassID;
extern unsigned eFlyWalkWPF_ClassID;
