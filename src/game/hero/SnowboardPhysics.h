// eSnowboardPhysics: the movement mode in which the hero rides a board down a
// snow track. The track (SWAMP_FLOOR), speed strips (SWAMP_WALL) and ramps
// (SWAMP_RAMP) are switched out of the hero's query: the board finds them
// with the segment trace of its orientation gadget, which every rider
// carries. The query still finds the walls of every other material. The
// stick steers and brakes, the slope pulls, speed strips boost the speed cap
// and the rider leans with the steering.
//
// eSnowboardRampPhysics: the board carried along a ramp's path at the
// board's top speed, at a sideways offset that first shrinks to 0 and then
// follows the stick.
//
// This source registers the four board classes, the orientation gadget and
// the board jump included, so that their records come in one fixed order.
#pragma once

#include "game/hero/BasePhysics.h"

class eBezierSplineNode;
class eSnowboardOrientation;

class eSnowboardPhysics : public ePhysics {
    E_TYPE(eSnowboardPhysics)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum {
        MAX_VELOCITY = 1,
        MIN_VELOCITY,
        LEFT_STICK_MAX_TIME,
        LEFT_STICK_IDLE_MAX_TIME,
        MAX_PAD_FORCE_SCALE,
        MAX_GROUND_FORCE_SCALE,
        MIN_AFTER_COLLISION_VELOCITY,
        MAX_SPEED_TIME,
        MAX_ON_SPEED_VELOCITY,
        MAX_SPEED_PAD_FORCE_SCALE,
        SPEED_LEFT_STICK_MAX_TIME,
        LAST_KEY = SPEED_LEFT_STICK_MAX_TIME,
    };
    // Surface-type words of the track.
    enum : int { SWAMP_FLOOR = 0x40000004, SWAMP_WALL = 0x40000005, SWAMP_RAMP = 0x40000008 };
    // A frame step above this is treated as this.
    static constexpr float MAX_STEP = 3.0f;
    // The least a script divisor is held to.
    static constexpr float MIN_DIVISOR = 0.001f;

    eRef<eSnowboardOrientation> _orientation;
    float minVelocity = 80.0f;
    float _maxSpeed = 120.0f; // property "maxVelocity"
    float _maxVelocity = 120.0f;
    float minAfterCollisionVelocity = 30.0f;
    float _steering = 0.0f;
    float _braking = 0.0f;
    float _prevSteering = 0.0f;
    float _padForceScale = 0.0f;
    float maxPadForceScale = 15.0f;
    float _stickTime = 0.0f;
    float leftStickMaxTime = 30.0f;
    float leftStickIdleMaxTime = 10.0f;
    ePoint3 _groundNormal{0.0f, 0.0f, 1.0f};
    float maxGroundForceScale = 15.0f;
    bool _onSpeedGround = false;
    float _speedTime = 0.0f;
    float maxSpeedTime = 40.0f;
    float _maxOnSpeedVelocity = 200.0f; // property "maxOnSpeedVelocity"
    float maxSpeedPadForceScale = 16.0f;
    float speedLeftStickMaxTime = 15.0f;
    bool _wallHitLeft = false;
    bool _wallHitRight = false;

    eSnowboardPhysics();
    ~eSnowboardPhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    // The board's own values only; the physics base's restart is not run.
    void restart() override;

    // The 116-high hull, rebuilt and re-attached even when one exists.
    void attachHShape() override;
    void collisionResponse() override;
    // The board ignores the water depth.
    void underWaterNeckSetting(float, bool) override {}
    void sendEvents() override;
    ePoint3 padResponse() override;

    // The speed cap, the forces and the new position.
    void setPosition();
    // The hero's rotation eased towards the board's.
    void align();
    // The rider's lean.
    void rotate();

    // int(|d| / 10) held to 1 … 6.
    static int subStepCount(const ePoint3& displacement) { return truncStepCount(displacement.length(), 10.0f, 6); }

protected:
    // Warns of script values the motion divides by that are not above 0 and
    // holds them to MIN_DIVISOR.
    void checkDivisors();
    void holdDivisor(const char* name, float& value);
    // A divisor that cannot be 0, negative or NaN: the cap and begin's
    // values may reach the motion unwarned.
    static float divisor(float x) { return x > MIN_DIVISOR ? x : MIN_DIVISOR; }
    // lo when below it, else hi when above it; defined also for lo > hi.
    static float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
    // The rider's rotation about an axis by degrees, through the 16-bit angle.
    static eQuat leanRotation(const ePoint3& axis, float degrees)
    {
        return eQuat(axis, int(degrees * 182.04445f), false);
    }
    // The direction path's parameter follows the actor.
    void followDirectionPath();
    // "setVelocityIfHigher": the cap becomes v, whatever the current one;
    // one not above 0 is held to MIN_DIVISOR with a warning.
    void setVelocityCap(float v);
    // The developer graph of the horizontal speed.
    void graphSpeed() const;
};

class eSnowboardRampPhysics : public eSnowboardPhysics {
    E_TYPE(eSnowboardRampPhysics)
    E_HANDLER()
public:
    enum {
        MAX_PATH_OFFSET = eSnowboardPhysics::LAST_KEY + 1,
        PATH_OFFSET_VELOCITY,
        MAX_OFFSET_DUMP_TIME,
    };

    // The ramp's path; owned by the scene, so it reads null once gone.
    eWeakRef<eBezierSplineNode> _path;
    float _pathT = 0.0f;
    float _pathOffset = 0.0f;
    float _startOffset = 0.0f;
    float _offsetTime = 5.0f;
    float maxOffsetDumpTime = 5.0f;
    float maxPathOffset = 23.0f;
    float pathOffsetVelocity = 2.0f;

    eSnowboardRampPhysics();
    ~eSnowboardRampPhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    void collisionResponse() override;
    void sendEvents() override;
    ePoint3 padResponse() override;

    // "getSpline": binds the path of the ramp under the board (or keeps the
    // bound one) and places the board on it.
    void getSplineData();
};

// The rider's lean, shared by every board and ramp mode. While a boost runs
// the yaw limit is sm__pitch and the pitch limit sm__yaw.
extern float ___yaw, ___pitch, a__yaw, a__pitch;
extern float m__yaw, m__pitch, sm__pitch, sm__yaw;
extern float dp_yaw, dm_yaw, dp_pitch, dm_pitch;
extern bool useEase;

// Zeroed when the board classes register.
extern ePoint3 heightCounter;

extern unsigned eSnowboardOrientation_ClassID;
extern unsigned eSnowboardPhysics_ClassID;
extern unsigned eSnowboardJumpPhysics_ClassID;
extern unsigned eSnowboardRampPhysics_ClassID;
