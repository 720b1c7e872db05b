// The motorboat: eWhalePhysics is the movement mode in which the player
// drives it, eWhaleManager the gadget beside it on the boating actor.
//
// The boat never stops: its speed runs between minSpeed and maxSpeed under a
// throttle (_pressure) that scripts raise and that decays by itself; the left
// stick steers; obstacles push the boat back through the sphere response
// query; ramps (jumpers) throw it into the air, where the state's gravity
// takes over the height; another boat's bump gives a short sideways impulse;
// the engine sound follows the speed and a splash is played on landing.
//
// The manager turns the boat's yaw bone from the stick, drives the wake
// emitters and the propeller, holds the collision radius the motion uses
// and remembers the ramp whose collision the boat switched off.
//
// Conventions: up is +z; the boat's forward axis is its local -y and its
// right side its local -x; times are scene time units, angles degrees.
//
// The lifecycle and the engine sound: whalePhysics.cpp; the per-frame motion:
// whalePhysicsMotion.cpp; the collision sweep and the ground probe:
// whalePhysicsCollision.cpp; the manager: whaleManager.cpp.
#pragma once

#include "core/Quat.h"
#include "game/hero/BasePhysics.h"
#include "game/hero/checkers.h"
#include "game/hero/sphereResponseIA.h"

class eExtraRotMultiCtrl;
class eGeometry;
class eGravity;
class eNode;
class ePadGadget;
class eParticleEmiter;
class ePivot;
class eSndEmiter;
class eSound;
class eWhaleManager;

// The boat's ground probe: besides the ground and ceiling records it tells
// whether it crossed a ramp's EARWALK triangle, and in which geometry.
class eMotorBoatVerticalTrace : public eVerticalTrace {
public:
    bool _earwalkHit = false;
    eGeometry* _earwalkGeometry = nullptr;

    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eVerticalTrace::hit;
};

class eWhalePhysics : public ePhysics {
    E_TYPE(eWhalePhysics)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum {
        MAX_SPEED = 1,
        D_SPEED,
        MD_SPEED,
        MIN_SPEED,
        DIR_INTERPOLATION,
        INERTIA,
        SET_ON_GROUND,
        MAX_LEFT_X_TIME,
        ACTOR_YAW_STEP,
        USE_ANALOG,
        PROW_UP_MODE,
        USE_DUMMY,
        FORCE_FRONT_COLLISION,
        ACTOR_ROTATION_YAW_STEP,
        SKIP_JUMPER_COLLISION_CHECK,
        MAX_YAW_VELOCITY,
        YAW_VELOCITY_DEC,
        YAW_VELOCITY_INC,
        MAX_IMPULSE_TIME,
        PRESSURE_DECREASE,
    };
    // Surface-type words the boat tells apart.
    enum : int {
        EARWALK = 3,
        ICE_JUMP = 11,
        SWAMP_FLOOR = 0x40000004,
    };
    // A scene step above this is treated as this.
    static constexpr float MAX_STEP = 3.0f;
    // The boat's height above its origin, for the ceiling bound.
    static constexpr float BOAT_HEIGHT = 80.0f;
    // How far ahead of the origin the front sphere sits.
    static constexpr float FRONT_OFFSET = 300.0f;
    // What a zero or negative divisor from a script becomes.
    static constexpr float MIN_DIVISOR = 0.001f;

    // Counted: the state's gravity gadget.
    eRef<eGravity> _gravity;
    // The actor's manager; reads null once it is gone (a boat needs one to
    // move).
    eWeakRef<eWhaleManager> _manager;
    eSphereResponseIA _sphereQuery;
    bool setOnGround = false;
    float _maxSpeed = 80.0f;
    float _currMaxSpeed = 40.0f;
    float dspeed = 1.0f;
    float mdspeed = 0.1f;
    float minSpeed = 40.0f;
    float dirInterpolation = 0.03f;
    float _leftX = 0.0f, _leftY = 0.0f;
    float _prevLeftX = 0.0f, _prevLeftY = 0.0f;
    float inertia = 20.0f;
    float _leftXTime = 0.0f;
    float maxLeftXTime = 15.0f;
    bool _leftXReleased = false;
    float actorYawStep = 3.0f;
    float dirYaw = 0.0f;
    float _actorRotationYaw = 0.0f;
    float actorRotationYawStep = 0.3f;
    bool useAnalog = true;
    float _pressure = 0.0f;
    float pressureDecrease = 0.05f;
    bool useDummy = false;
    bool _newLeftContact = false;
    bool _leftContact = false;
    bool _newRightContact = false;
    bool _rightContact = false;
    bool _frontCollision = false;
    bool prowUpMode = false;
    // The wake mesh "+killwasser" among the actor's nodes.
    eWeakRef<eNode> _killWaterNode;
    bool forceFrontCollision = false;
    float _impulseTime = -1.0f;
    float maxImpulseTime = 60.0f;
    ePoint3 _impulseDir{0.0f, 0.0f, 0.0f};
    // The scene's ambient emitter "&SceneAmbSndEmtr".
    eWeakRef<eSndEmiter> _ambientEmitter;
    // The emitter may drop it; a new one starts then.
    eWeakRef<eSound> _engineSound;
    float _engineGain = 1.0f;
    float _enginePitchTarget = 0.8f;
    float _enginePitch = 0.8f;
    float _engineVolumeTarget = 0.2f;
    float _engineVolume = 0.2f;
    bool _loudEngine = false;
    bool _wasAirborne = false;
    int _prevGroundType = -1;
    eQuat _travelRot{0.0f, 0.0f, 0.0f, 1.0f};
    bool _prevEarwalkHit = false, _earwalkHit = false;
    // The ramp last ridden; reads null once it has died.
    eWeakRef<eNode> _jumper;
    bool skipJumperCollisionCheck = false;
    float maxYawVelocity = 4.0f;
    float _yawVelocity = 0.0f;
    float yawVelocityInc = 1.0f;
    float yawVelocityDec = 1.0f;
    float _turnDir = 0.0f;

    eWhalePhysics();
    ~eWhalePhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    // The physics base's own restart is not run.
    void restart() override;

    // The boat has no hull node and no giraffe neck.
    void attachHShape() override {}
    void underWaterNeckSetting(float, bool) override {}
    void collisionResponse() override;
    void sendEvents() override;
    ePoint3 padResponse() override;

    // The motion (whalePhysicsMotion.cpp).
    ePoint3 computePosition();
    void computeRotation();
    // The collision (whalePhysicsCollision.cpp).
    void checkCenterCollision();

    // The rotation about +z by degrees, through the 16-bit angle unit as
    // every mode builds it.
    static eQuat yawQuat(float degrees);

    // The engine sample and the splash.
    static const char* const ENGINE_SAMPLE;
    static const char* const SPLASH_SAMPLE;

protected:
    // The current scene's step, unclamped; 0 without a scene.
    static float sceneStep();
    // Zero or negative divisors from scripts become a small positive value,
    // with a warning.
    void checkSettings();
    // The manager the motion needs; fatal, naming the actor, without one.
    eWhaleManager& manager();
    // One sphere test of the sweep or the centre: its push-out.
    ePoint3 sphereResponseAt(const ePoint3& centre, float radius);
    // The engine's targets from the speed, landing and flight, smoothing.
    void driveEngine();
};

class eWhaleManager : public Gadget {
    E_TYPE(eWhaleManager)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum {
        YAW_NAME = 1,
        MAX_YAW,
        MAX_YAW_STEP,
        MAX_ROLL,
        MAX_ROLL_STEP,
        MAX_PITCH,
        MAX_PITCH_STEP,
        PITCH_SIGN,
        ROLL_SIGN,
        YAW_SIGN,
        COLLISION_RADIUS,
    };

    float _dt = 0.0f;
    float pitchSign = 1.0f;
    float rollSign = 1.0f;
    float yawSign = 1.0f;
    float _bonePitch = 0.0f;
    float maxPitch = 0.0f;
    float maxPitchStep = 0.0f;
    eQuat _bonePitchRot{0.0f, 0.0f, 0.0f, 1.0f};
    float _boneYaw = 0.0f;
    float maxYaw = 30.0f;
    float maxYawStep = 3.0f;
    eQuat _boneYawRot{0.0f, 0.0f, 0.0f, 1.0f};
    float _boneRoll = 0.0f;
    float maxRoll = 10.0f;
    float maxRollStep = 2.0f;
    eQuat _boneRollRot{0.0f, 0.0f, 0.0f, 1.0f};
    // Held by the bone; reads null once the bone has let it go.
    eWeakRef<eExtraRotMultiCtrl> _boneCtrl;
    eString yawName;
    eWeakRef<eNode> _yawBone;
    float _leftX = 0.0f, _leftY = 0.0f;
    eRef<ePadGadget> _pad;
    float collisionRadius = 200.0f;
    // The ramp that was sent "deactivateCollision"; reads null once it died.
    eWeakRef<eNode> _jumper;
    eWeakRef<eParticleEmiter> _emiter01, _emiter02;
    eWeakRef<ePivot> _propeller;
    bool _yawBoneRotation = true;

    eWhaleManager();
    ~eWhaleManager() override;

    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    void computeRoll();
    void computeYaw();
    void computePitch();

    // One angle step towards target: the change held to step * _dt, the
    // angle to the limit; the new angle.
    float stepAngle(float angle, float target, float limit, float step) const;
};

extern unsigned eWhalePhysics_ClassID;
extern unsigned eWhaleManager_ClassID;
