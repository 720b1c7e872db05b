// eWaterPhysics: the movement mode in which the hero swims and dives.
//
// Holding the left stick turns the whole actor (yaw and pitch) at a rate
// that grows with how long the stick has been held, while a root bone leans
// with the stick's deflection. Forward speed comes from a pressure in 0 … 1
// that scripts raise ("increasePressure") and that decays by itself. On top
// of that: a spline mode binding the horizontal position to a path, a strafe
// mode moving across the facing, a continuous swim pulled along a path, and
// water limits (top and optional bottom) near which rising, sinking and
// pitch are damped. The swimmer is a sphere: the frame's move is swept
// through the sphere response query, and each contact turns the swimmer away
// from what it touched in the next frame.
//
// Rotation: waterphysicsRotation.cpp; the frame step and the position:
// waterphysicsStep.cpp; collision and the water limits:
// waterphysicsCollision.cpp.
#pragma once

#include "core/Quat.h"
#include "game/hero/BasePhysics.h"
#include "game/hero/sphereResponseIA.h"

class eBezierSplineNode;
class eEggTarget;
class eExtraRotMultiCtrl;
class eNode;
class eTransform;
class eTriMesh;

class eWaterPhysics : public ePhysics {
    E_TYPE(eWaterPhysics)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum {
        SPLINE_MODE = 1,
        USE_LEFT_X_FOR_SIGN,
        SPLINE_NAME,
        RADIUS,
        WATER_LIMIT_MTL_TYPE,
        SKIP_MATERIAL,
        MAX_PITCH,
        MAX_PITCH_STEP,
        MAX_ROLL,
        MAX_ROLL_STEP,
        MAX_YAW,
        MAX_YAW_STEP,
        ACTOR_YAW_STEP,
        ACTOR_PITCH_STEP,
        MAX_SPEED,
        D_SPEED,
        MAX_LEFT_X_TIME,
        MAX_LEFT_Y_TIME,
        PRESSURE_DECREASE,
        MIN_PRESSURE_VALUE,
        INERTIA,
        DIRECTION_NAME,
        YAW_NAME,
        APPLY_PITCH_CONSTRAINS,
        MAX_ACTOR_PITCH,
        DUMP_PITCH_WHILE_YAWING,
        DUMP_PITCH_INTERVAL,
        DUMP_PITCH_STEP,
        MAX_COLLISION_PITCH_RESPONSE,
        MAX_COLLISION_YAW_RESPONSE,
        PATH_FORCE,
        PATH_VELOCITY_INCREASE,
        MAX_PATH_INFLUENCE_TIME,
        MAX_WATER_TOP_DISTANCE,
        MAX_WATER_BTM_DISTANCE,
        SCALE_ANIM_RATE,
        USE_DUMMY,
        ZERO_Y_TIME_IF_OPPOSITE,
        MAX_UP_TIME,
        UP_TIME_DECREASE,
        MAX_STRAFE_INFLUENCE,
        ALIGN_TO_STRAFE_CENTER,
        BTM_PLANE_NAME,
        TOP_PLANE_NAME,
        PREPENDICULAR_COS,
    };
    // Surface-type words the mode names.
    enum : int {
        SWAMP_SLOW = 0x4000000C,
        KILL_WATER = 0x30000009,
        HURT_LAVA = 0x2000000D,
        KILL_OBJECT = 0x2000000E,
    };
    // Contact bits of _contactFlags.
    enum : int {
        CONTACT_YAW_UP = 0x1,
        CONTACT_YAW_DOWN = 0x2,
        CONTACT_PITCH_UP = 0x4,
        CONTACT_PITCH_DOWN = 0x8,
        CONTACT_PERPENDICULAR = 0x10,
    };
    // A frame step above this is treated as this.
    static constexpr float MAX_STEP = 3.0f;

    float radius = 60.0f;
    float _initialPitch = 0.0f;
    float _initialYaw = 0.0f;
    bool _enabled = true;
    bool _steeringEnabled = true;
    bool _placeOnPathStart = false;
    bool splineMode = false;
    eString splineName{"Circle01"};
    float _pathStartParam = 0.0f;
    float _pathDirection = 1.0f;
    bool useLeftXForSign = true;
    int waterLimitMtlType = KILL_WATER;
    int skipMaterial = -1;
    bool scaleAnimRate = true;
    bool useDummy = false;
    float _bonePitch = 0.0f;
    float maxPitch = 45.0f;
    float maxPitchStep = 1.0f;
    eQuat _bonePitchRot{0.0f, 0.0f, 0.0f, 1.0f};
    float _boneYaw = 0.0f;
    float maxYaw = 45.0f;
    float maxYawStep = 1.0f;
    eQuat _boneYawRot{0.0f, 0.0f, 0.0f, 1.0f};
    float _boneRoll = 0.0f;
    float maxRoll = 45.0f;
    float maxRollStep = 1.0f;
    eQuat _boneRollRot{0.0f, 0.0f, 0.0f, 1.0f};
    bool _pitchSteering = true;
    // Held by the bone's transform; reads null once that has let it go.
    eWeakRef<eExtraRotMultiCtrl> _boneCtrl;
    eString yawName{"rot_root"};
    eWeakRef<eTransform> _yawBone;
    float actorYawStep = 1.0f;
    float actorPitchStep = 1.0f;
    float _actorYaw = 0.0f;
    float _actorPitch = 0.0f;
    bool applyPitchConstrains = true;
    float maxActorPitch = 80.0f;
    bool dumpPitchWhileYawing = false;
    float dumpPitchInterval = 0.0f;
    float dumpPitchStep = 0.0f;
    float inertia = 2.0f;
    float _speed = 0.0f;
    float _baseSpeed = 0.0f;
    float maxSpeed = 30.0f;
    float dSpeed = 2.0f;
    eString directionName{"rot-move"};
    eWeakRef<eTransform> _directionNode;
    bool _continuousSwim = false;
    eWeakRef<eBezierSplineNode> _spline;
    float _pathParam = 0.0f;
    float pathVelocityIncrease = 5.0f;
    float pathForce = 20.0f;
    float _prevPathParam = 0.0f;
    float _pathInfluenceTime = 0.0f;
    float maxPathInfluenceTime = 30.0f;
    ePoint3 _pathTangent{0.0f, 0.0f, 0.0f};
    bool _strafeMode = false;
    bool alignToStrafeCenter = false;
    float _strafeInfluence = 0.0f;
    float maxStrafeInfluence = 5.0f;
    int _strafePlane = 0;
    float _up = 0.0f;
    float maxUpTime = 15.0f;
    float upTimeDecrease = 0.5f;
    ePoint3 _strafeVelocity{0.0f, 0.0f, 0.0f};
    eWeakRef<eEggTarget> _strafeCenter;
    float _leftX = 0.0f, _leftY = 0.0f;
    float _prevLeftX = 0.0f, _prevLeftY = 0.0f;
    float _leftXTime = 0.0f;
    float _leftYTime = 0.0f;
    bool _leftXReleased = false, _leftYReleased = false;
    float maxLeftXTime = 30.0f;
    float maxLeftYTime = 30.0f;
    float _pressure = 0.0f;
    float pressureDecrease = 0.1f;
    float minPressureValue = 0.0f;
    eSphereResponseIA _sphereQuery;
    float maxCollisionPitchResponse = 3.0f;
    float maxCollisionYawResponse = 3.0f;
    int _contactFlags = 0;
    float prependicularCos = 0.1f;
    ePoint3 _contactNormal{0.0f, 0.0f, 0.0f};
    float _contactDepth = 0.0f;
    bool _nearWaterTop = false;
    float maxWaterTopDistance = 500.0f;
    bool _nearWaterBottom = false;
    float maxWaterBtmDistance = 500.0f;
    float _limitFactor = 0.0f;
    eString btmPlaneName;
    eString topPlaneName;
    eWeakRef<eTriMesh> _btmPlane, _topPlane;
    // Used once, by the next pad response; reads null once that mode died.
    eWeakRef<eWaterPhysics> _prevDynamics;
    bool zeroYTimeIfOpposite = false;

    eWaterPhysics();
    ~eWaterPhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    // The physics base's own restart is not run.
    void restart() override;

    const char* getGadgetName() const override { return "eWaterPhysics"; }
    // A swimmer has no hull and no giraffe neck.
    void attachHShape() override {}
    void underWaterNeckSetting(float, bool) override {}
    void collisionResponse() override;
    ePoint3 padResponse() override;
    // Exchanges the actor's pitch, then its yaw, with a quick save.
    virtual void swapState(eArchive& ar);

    // The bone lean (waterphysicsRotation.cpp).
    void computePitch();
    void computeYaw();
    void computeRoll();
    // Turns the actor for this frame; dir is the path direction in spline
    // mode and is ignored otherwise.
    void computeActorRotation(ePoint3 dir);
    void alignToTarget();

    // The position steps (waterphysicsStep.cpp).
    void computePosition();
    ePoint3 computeSplinePadResponse();

    // The water limits at the new position (waterphysicsCollision.cpp).
    void checkWaterTop();

    // The rotation by degrees about a unit axis through the 16-bit angle with
    // its 15-bit-masked half angle: angles 360 apart give the same rotation.
    static eQuat axisAngle(const ePoint3& axis, float degrees);
    // atan2(v.x, v.y) and -atan2(v.z, |v.xy|) in degrees.
    static void yawPitchOf(const ePoint3& v, float& yaw, float& pitch);
    // The number of collision sub-steps: ceil(|d| / 10) held to 1 … 5.
    static int collisionSubSteps(const ePoint3& d) { return subStepCount(d); }
    // The contact bits of one unit push-out n against the actor's right (A)
    // and up (B) axes.
    static int contactBits(const ePoint3& n, const ePoint3& A, const ePoint3& B, float perpendicularCos);

    // Keeps a move's direction and cuts it to _speed * dt.
    void limitStep(ePoint3& m) const;
    // Damps rising near the top limit and sinking near the bottom one.
    void dampAtLimits(ePoint3& m) const;

protected:
    // The current scene's step, unclamped; 0 without a scene.
    static float sceneStep();
    // _actorYaw and _actorPitch from the actor's world rotation applied to v.
    void acquireOrientation(const ePoint3& v);
    // The vertical stick time clamp of this frame and the stick-time update
    // of one axis.
    static float stickTime(float value, float prevValue, float time, float lo, float hi, float dt, bool& released);
    // Zero or negative divisors from scripts become a small positive value,
    // with a warning.
    void checkSettings();
    // Spline mode with its path; without one (stopped by
    // "stopContinousSwim") the swimmer swims freely.
    bool onPath() const;
    // The direction node's world rotation; the actor's once the node is gone.
    eQuat directionRotation() const;
    // _baseSpeed towards maxSpeed by at most dSpeed, once per update.
    void rampBaseSpeed();
    // The sphere query at p for one collision sub-step; its push-out.
    ePoint3 sphereResponseAt(const ePoint3& p);
};

// Puts an extra-rotation controller on a bone (or finds the one it has) and
// returns it; the flag is not used.
eExtraRotMultiCtrl* assignCtrlToXForm(eTransform* xf, bool);

extern unsigned eWaterPhysics_ClassID;
