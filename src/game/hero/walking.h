// eWalkingPhysics: the movement mode in which the hero stands, walks and runs
// over the ground under the left stick. Two motions: the classic one moves
// the hero by its animation's root motion, picks a motion class (stand, very
// slow, fast) from the stick and may scale the animation's rate; the trial
// one drives the hero at scripted velocities with a limited turning speed
// and a sharp-turn target mode. While the actor's eGotoNavi holds a target,
// the classic motion walks there instead of reading the stick.
//
// SimpleWalk: a free-moving developer gadget, no physics: the sticks move
// its actor, script messages turn it about the world axes.
#pragma once

#include "game/hero/BasePhysics.h"

class eGotoNavi;

// The sine of 60 degrees: ground steeper than this does not count as level
// for the airborne modes.
extern float roll_slopeLimit;

class eWalkingPhysics : public ePhysics {
    E_TYPE(eWalkingPhysics)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum {
        USE_DUMMY = 1,
        USE_ANALOG,
        DO_NOT_MOVE,
        USE_PAD_ROTATION,
        TO_FULL_SPEED_TIME,
        SCALE_ANIMATION,
        MOVE_IN_STANDBY_WORKAROUND,
        VELOCITY,
        SPEED_ON_BUTTON,
        PRESSURE_DUMP,
        MIN_PRESSURE_VALUE,
        STAND_V,
        VERY_SLOW_V,
        SLOW_V,
        FAST_V,
        SCALE_DELTA,
        MAX_RATE_INTERP_TIME,
        ENABLE_ANIM_RATE_SCALING,
        ENABLE_FLOATING,
        TRIAL_RESPONSE,
        SLOW_MODE_STICK_RANGE,
        MIN_SLOW_VELOCITY,
        MAX_SLOW_VELOCITY,
        MIN_FAST_VELOCITY,
        MAX_FAST_VELOCITY,
        MIN_SLOW_RATE,
        MAX_SLOW_RATE,
        MIN_FAST_RATE,
        MAX_FAST_RATE,
        CURR_VELOCITY_RANGE,
        D_ACTOR_YAW_VELOCITY,
        ACTOR_YAW_MAX_VELOCITY,
        D_MAX_VELOCITY,
        TARGET_MODE_NOTIFY_ANGLE,
        EASE_MAX_TIME,
        EASE_FROM,
        D_ACTOR_YAW_VELOCITY_TM,
        ACTOR_YAW_MAX_VELOCITY_TM,
        // Keys from here on are the subclasses'.
        FIRST_SUBCLASS_MEMBER,
    };
    // Motion classes; 2 (slow) is answered but never chosen.
    enum { MOTION_STAND = 0, MOTION_VERY_SLOW = 1, MOTION_SLOW = 2, MOTION_FAST = 3 };

    // Every field starts at the value its restart or begin gives it: the
    // gadget's memory is not cleared when it is made.
    bool useAnalog = true;
    bool doNotMove = false; // move along the stick, not along the new facing
    bool useDummy = true;   // root motion; off: `velocity` forward
    bool usePadRotation = false;
    bool _padRotationEnabled = true;
    float _speed = 0.0f; // 0 … 1, ramped towards the stick's length
    float toFullSpeedTime = 0.2f;
    float _animRateFactor = 1.0f;
    bool scaleAnimation = false;
    float _rateTimer = 0.0f;
    float maxRateInterpTime = 15.0f;
    bool enableAnimRateScaling = false;
    bool enableFloating = false;
    ePoint3 _lastVelocity{0.0f, 0.0f, 0.0f}; // per scene time unit
    float moveInStandbyWorkaround = -1.0f;
    float velocity = 15.0f;
    bool speedOnButton = false;
    bool scaleDelta = false;
    float _pressure = 0.0f;
    float pressureDump = 0.1f;
    float minPressureValue = 0.0f;
    float standV = 0.0f;
    float verySlowV = 2.815f;
    float slowV = 6.95f;
    float fastV = 17.0f;
    int _motion = MOTION_STAND;
    // The actor's walk request; a sibling gadget, so not counted.
    eWeakRef<eGotoNavi> _navi;
    bool _updateRotation = false;
    bool trialResponse = false;
    int _velocityRange = 0; // 0 stand, 1 slow, 2 fast
    float slowModeStickRange = 0.95f;
    float minSlowVelocity = 0.0f;
    float maxSlowVelocity = 50.0f;
    float minFastVelocity = 50.0f;
    float maxFastVelocity = 100.0f;
    float minSlowRate = 0.2f;
    float maxSlowRate = 1.2f;
    float minFastRate = 0.8f;
    float maxFastRate = 1.0f;
    int currVelocityRange = 0;
    float _currentVelocity = 0.0f;
    float dMaxVelocity = 0.2f;
    float _easeTimer = 0.0f;
    float easeMaxTime = 100.0f;
    float easeFrom = 0.7f;
    bool _firstTurnDone = true;
    // Yaws in degrees.
    float _stickYaw = 0.0f;
    float _actorYaw = 0.0f;
    float _moveYaw = 0.0f;
    float _yawVelocity = 0.0f;
    float dActorYawVelocity = 0.05f;
    float actorYawMaxVelocity = 0.5f;
    float dActorYawVelocityTM = 3.0f;
    float actorYawMaxVelocityTM = 25.0f;
    float targetModeNotifyAngle = 45.0f;
    bool _sharpTurn = false;
    bool _targetMode = false;
    bool _needDispatch = false;
    // Entries 1 (newest) to 5; entry 0 stays zero.
    ePoint3 _stickHistory[6]{};

    eWalkingPhysics();
    ~eWalkingPhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void restart() override;
    ePoint3 padResponse() override;

    // A fresh walk after another mode or a view change.
    void enterWalk();
    ePoint3 trialPadResponse();
    // The smoothed stick's yaw in degrees; with push the stick joins the
    // history.
    float computeStickYaw(ePoint3 stick, bool push);
    // The facing and the direction of travel of the trial motion.
    void computeRotation(eQuat& actorRot, eQuat& moveRot);

    // The yaw in degrees of a rotation: where it turns (0, 1, 0).
    static float yawDegreesOf(const eQuat& rotation);

protected:
    // The navigation target's world position, when a walk is requested.
    bool naviTarget(ePoint3& at) const;
    // The slope factor: the time on sliding ground while the hero goes
    // uphill, else 1.
    float slopeFactor() const;
    // Script values the motion divides by, held where it can.
    void checkDivisors();
};

class ePadGadget;

class SimpleWalk : public Gadget {
    E_TYPE(SimpleWalk)
    E_HANDLER()
public:
    eQuat _rot{0.0f, 0.0f, 0.0f, 1.0f};
    ePoint3 _pos{0.0f, 0.0f, 0.0f};
    eQuat _startRot{0.0f, 0.0f, 0.0f, 1.0f};
    ePoint3 _startPos{0.0f, 0.0f, 0.0f};
    // A sibling gadget, so not counted.
    eWeakRef<ePadGadget> _pad;
    float _rotSign = 1.0f;
    float _dt = 1.0f;

    SimpleWalk();
    ~SimpleWalk() override;

    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Turns _rot by _rotSign × _dt degrees about a world axis.
    void rotateXYZ(const ePoint3& axis);
    // The actor's collision cylinder and the scene's mesh must be there.
    void performCollisionCheck();
};

extern unsigned eWalkingPhysics_ClassID;
extern unsigned SimpleWalk_ClassID;
