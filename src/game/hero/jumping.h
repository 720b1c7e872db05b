// eJumpPhysics: the movement mode in which the hero is in the air: jumping,
// falling, and flying along a fixed arc to a navigation point. The state's
// eGravity moves it vertically, the stick (or the animation's root motion)
// horizontally; the collision response resolves the frame's move in
// sub-steps with the hero's query and, on the way, looks for ledges to grab
// and for bottomless drops below.
//
// The motion and the gadget's life are in jumping.cpp; the collision
// response and the detectors in jumpingResponse.cpp.
//
// The flying helmet, the spring launch and the ledge mode derive from it and
// keep its detectors, which the response calls through the virtual table.
#pragma once

#include "game/hero/BasePhysics.h"

class eAddFX;
class eEdgePhysics;
class eExtraAlbox;
class eGravity;
class eParentListener;

class eJumpPhysics : public ePhysics {
    E_TYPE(eJumpPhysics)
    E_HANDLER()
public:
    // Keys of the members properties write; the ledge mode's follow on.
    enum {
        ALLOW_ROTATION = 1,
        ROT_INERTIA,
        EDGE_DETECTOR_R,
        EDGE_DETECTOR_Y,
        EDGE_DETECTOR_Z,
        SET_MAX_VELOCITY,
        USE_CURRENT_VELOCITY,
        INERTIA,
        USE_XY_DUMMY,
        USE_ANALOG,
        VELOCITY_DUMPING,
        SCALING,
        TIMING,
        SCALE_TIME,
        ALLOW_PRECIPICE_CHECK,
        MAX_PRECIPICE_FALLING_TIME,
        MAX_NAVI_TIME,
        JUMP_TO_NAVI,
        GROUND_SNAP,
        LAST_KEY
    };
    // The samples of the vertical-speed ring.
    static constexpr int kZVelocities = 10;
    // Below this step nothing moves: velocities divide by it.
    static constexpr float kMinStep = 1e-6f;
    // The time scale never falls below this: it divides the motion's step.
    static constexpr float kMinTimeScale = 0.25f;
    // The least navigation time and scale time; smaller ones are raised to
    // it with a warning.
    static constexpr float kMinTimeSetting = 0.01f;
    // Ground whose normal's z is below this (sin 20 degrees) does not stop
    // the precipice check.
    static constexpr float kPrecipiceLimit = 0.34202f;
    // Height of the hero above ground when none is found below.
    static constexpr float kNoGroundHeight = 1000.0f;

    // The state's gravity; required.
    eRef<eGravity> gravity;
    float setMaxVelocity = 15.0f;
    bool useCurrentVelocity = false;
    float inertia = 5.0f;
    // Horizontal motion from the animation's root motion, not the stick.
    bool useXYDummy = false;
    // With useXYDummy: turn towards the stick.
    bool allowRotation = false;
    bool useAnalog = true;
    // Decay rate of the horizontal speed while the stick is released.
    float velocityDumping = 50.0f;
    // Share of the remaining turn towards the stick taken each update.
    float rotInertia = 0.1f;
    bool scaling = false;
    bool timing = false;
    float scaleTime = 13.0f;
    float scaledTime = 0.0f;
    float timeScale = 1.0f;
    // Factor of the animation's vertical root motion while gravity is off.
    float deltaScale = 1.0f;
    // The ledge finder's detector: reach radius, distance ahead along the
    // hero's forward axis and height above its position.
    float edgeDetectorR = 0.0f;
    float edgeDetectorZ = 0.0f;
    float edgeDetectorY = 0.0f;
    // The state's extra broad-phase box; null without one (no drop is then
    // ever detected).
    eWeakRef<eExtraAlbox> extraAlbox;
    bool precipiceActive = false;
    float precipiceCheckTime = 0.0f;
    bool allowPrecipiceCheck = true;
    float precipiceFallTime = 0.0f;
    float maxPrecipiceFallingTime = 35.0f;
    float overGroundHeight = kNoGroundHeight;
    // The state's parent listener; null without one.
    eWeakRef<eParentListener> parentListener;
    float naviTime = 0.0f;
    float maxNaviTime = 20.0f;
    bool jumpToNavi = false;
    ePoint3 naviPos{0.0f, 0.0f, 0.0f};
    ePoint3 naviDelta{0.0f, 0.0f, 0.0f};
    ePoint3 naviStart{0.0f, 0.0f, 0.0f};
    // The actor that asked for the navigation jump: the query skips it and
    // it hears how the jump ended. Reads null once it has died.
    eWeakRef<Actor> naviTarget;
    // The effect "setFX" chose; null once it has died.
    eWeakRef<eAddFX> fx;
    bool fxAtGround = false;
    float groundSnap = 0.1f;
    bool rotationEnabled = true;
    // The ground below is close and too steep to stand on.
    bool steepGroundBelow = false;
    // The actor's ledge-hanging mode, from any of its states; null without
    // one. Not counted: in the ledge mode it is the gadget itself.
    eWeakRef<eEdgePhysics> edgePhysics;
    float zVelocities[kZVelocities] = {};
    int zVelocityCount = 0;
    // The ledge flag rose in this update's events (the history forgets
    // once it has sent them).
    bool ledgeFlagRose = false;

    eJumpPhysics();
    ~eJumpPhysics() override;

    // Requires the state's eGravity (fatal otherwise).
    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    const char* getGadgetName() const override { return "eJumpPhysics"; }
    void collisionResponse() override;
    void underWaterNeckSetting(float waterTop, bool inWater) override;
    void checkEnv() override;
    // Notes whether the ledge flag rose before the history sends it.
    void sendEvents() override;
    ePoint3 padResponse() override;

    // The ledge finder ahead of the hero; with a find, the edge goes into the
    // history, and environment flag 0x20 rises when the hero can hang from
    // it. True when an edge was found.
    virtual bool detectEdge();
    // A climbable wall ahead: flag 0x40 and the climb record. Nothing calls
    // it yet.
    virtual bool detectClimbWall();
    // The bottomless-drop detector, over the extra box's colliders.
    virtual void precipiceCheck(const ePoint3& from);

    // The collision response's sub-step count of a move m:
    // max(ceil(|m.xy| / 10) held to 1 … 5, ceil(m.z / 30) held to 1 … 3).
    static int airSubStepCount(const ePoint3& m);
    // The time scale of the stick motion at a scaled time: 2 - t / scaleTime
    // with t at least half of scaleTime, never below kMinTimeScale.
    static float timeScaleAt(float scaledTime, float scaleTime);
    // The navigation arc at t in [0, 1]: x and y along start + delta t,
    // z = start.z + 400 t + (delta.z - 400) t^2 (it leaves upwards and ends
    // on start + delta).
    static ePoint3 naviArc(const ePoint3& start, const ePoint3& delta, float t);

protected:
    // The branches of padResponse; each writes targetSRP. The stick motion
    // hands over to the navigation flight while jumpToNavi is set.
    ePoint3 rootMotion();
    void stickMotion();
    void naviFlight();
    void clearZVelocities();
    // "acquireNavi": the parent listener's point and no-collision actor.
    void acquireNavi();
    // Tells the navigation target how the jump ended and forgets it.
    void notifyNaviTarget(const char* outcome);
    // The chosen effect at a placement; nothing without one.
    void playFX(const eSRP& placement);
    // Materials the query touched this sub-step, as environment flags:
    // 0x800 over 0x400 over 0x200, and 4 for the waters.
    void raiseMaterialFlags();
    // One sub-step of the collision response; false when the hero locked
    // and the remaining sub-steps are skipped.
    struct SubStep;
    bool subStep(SubStep& step);
    // Raises the maxima set by scripts that divide the motion to their
    // least values, with a warning.
    void clampDivisors();
};

extern unsigned eJumpPhysics_ClassID;
