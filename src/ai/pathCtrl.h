// ePathCtrl: the base of the movement controllers with which enemies and
// creatures walk over a walk map. It answers the "ctrl" vocabulary they all
// share (the goal, the turn, the floor and where the hero is) and gives its
// subclasses the per-frame services of moving an actor: the frame step, a
// bounded turn toward a direction, an eased turn slowdown, floor following
// with gravity, move tests against the map, the forward axis and the
// animation's root motion. The map is reached through the state's path
// finder, which the subclass's begin looks up. The class is never made on its
// own: its factory yields nothing.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"
#include "script/Gadget.h"

#include <cstdint>

class Actor;
class State;
class eNPCMap;
class eNPCPath;
class ePathFinder;
class eTransform;

class ePathCtrl : public Gadget {
    E_TYPE(ePathCtrl)
    E_HANDLER()
public:
    // Keys of the automatic properties.
    enum : int { MAX_TURN_ANGLE_KEY = 1, TURNING_SLOWDOWN_KEY, USE_GRAVITY_KEY, Z_OFFSET_KEY, GRAVITY_FACTOR_KEY };
    enum GoalStatus : int { GOAL_OK = 0, GOAL_REACHED, GOAL_OUT_OF_RANGE, GOAL_UNREACHABLE, GOAL_NO_GROUND };
    enum TurnState : int { TURN_STRAIGHT = 0, TURN_RIGHT, TURN_LEFT };

    // Yaw units: 65,536 to a turn.
    static constexpr float kUnitsPerDegree = 182.04444885253906f;
    static constexpr float kUnitsPerRadian = 10430.3779296875f;
    static constexpr float kDegreesPerRadian = 57.2957763671875f;
    // How far apart canEnter samples a move.
    static constexpr float kMoveSample = 24.0f;

    eRef<ePathFinder> pathFinder;
    int goalStatus = GOAL_OK;
    int turnState = TURN_STRAIGHT;
    float turnSlowdown = 1.0f;
    eRef<eNPCPath> path;
    eRef<eNPCPath> nextPath;
    // The state last entered and the moving actor (the owner): weak, so a
    // controller kept past its actor never reaches a dead one.
    eWeakRef<State> state;
    eWeakRef<Actor> actor;
    float maxTurnAngle = 32.0f;
    float turningSlowdown = 0.9f;
    float frameStep = 0.0f;
    float zOffset = 0.0f;
    bool useGravity = false;
    float fallSpeed = 0.0f;
    float gravityFactor = 100.0f;
    bool onFloor = true;

    ePathCtrl();
    ~ePathCtrl() override;
    // References of the wrong class are fatal data errors.
    void serialize(eArchive& ar) override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // The twenty statuses of the vocabulary; others are fatal.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State* state) override;
    // Records the frame step; every subclass calls it first.
    void update(eAnimate* animation) override;

    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGeneratorName() { return "ePathCtrl"; }
    virtual const char* getGadgetName() { return "ePathCtrl"; }

protected:
    // Places the actor at p with its height from the floor under it: probed
    // from probeBase + 32 by the path finder's ground test, or eased toward
    // the map cell's height without one; falls by the gravity when above it.
    virtual void setFloor(ePoint3 p, float probeBase, float floorOffset);
    // Turns the actor toward the bearing of the horizontal d (its forward
    // axis then points along -d), at most maxTurnAngle degrees a tick, and
    // sets turnState.
    virtual void calcRotation(const ePoint3& d);
    // Eases turnSlowdown toward target, kept in [turningSlowdown, 1].
    virtual float calcTurnSlowdown(float target);

    // The point lies on the map on a passable cell.
    bool canEnter(const ePoint3& p);
    // A straight move from start by d stays on passable cells, sampled every
    // kMoveSample units; the start is not tested.
    bool canEnter(const ePoint3& start, ePoint3& d);
    // The actor's forward axis in the world.
    ePoint3 getDirVector();
    // The root motion of this frame step; identity without one.
    eSRP getRelativeCtrlDelta();
    // The distance the animation would move the actor this update.
    float rootMotionStep();

    // The path finder's map; null without a path finder or map.
    eNPCMap* getMap();

public:
    // The yaw convention every controller that faces the hero shares.
    // The yaw of a rotation in signed 16-bit units (2 × the half angle,
    // signed by the vertical part); 0 for a rotation without an axis.
    static int16_t yawOf(const eQuat& q);
    // The rotation of y units about the vertical axis.
    static eQuat yawQuat(int y);
    // target - current the short way round, kept within ± largest.
    static int cappedTurn(int target, int current, int largest);
    // The yaw that turns the forward axis along -(dx, dy).
    static int16_t bearingOf(float dx, float dy);
    // Float to int as the turn maths convert, with values no int can hold
    // pinned to its ends (NaN to 0) instead of left undefined.
    static int toUnits(float v);
    // Whether to lies within degrees of the forward axis of the placement
    // from, seen from above; no line of sight is asked.
    static bool inSight(const eSRP& from, const ePoint3& to, float degrees);
    // The hero as a placed node; null when the game has none.
    static eTransform* heroNode();
};

extern unsigned ePathCtrl_ClassID;
