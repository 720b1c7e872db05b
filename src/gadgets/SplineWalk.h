// eSplineWalk: the path mover that walks its actor on the ground. Each
// update it advances the parameter by the eased "speed" or by the horizontal
// root motion of the actor's animation, keeps the actor on the floor under
// the path with a floor probe and gravity, may drift sideways toward the hero
// ("targetingRange"), loops the path counting laps or stops at its ends, and
// turns the actor smoothly along the path (pitched on slopes with "follow",
// sideways with "strafeMode"). Scripts hear "reachedEnd" and "reachedBegin"
// and ask "isOnTheFloor". The race gadgets run this update and then read t,
// laps and the speed.
#pragma once

#include "gadgets/SplineBase.h"
#include "script/FloatValue.h"

class eGroundTest;

class eSplineWalk : public eSplineBase {
    E_TYPE(eSplineWalk)
    E_HANDLER()
public:
    enum : int {
        USE_DUMMY = FIRST_MOVER_KEY,
        USE_DUMMY_Z,
        FOLLOW,
        USE_GRAVITY,
        Z_OFFSET,
        GRAVITY_FACTOR,
        TARGETING_RANGE,
        TARGETING_SPEED,
        TURNING_INTERPOLATION,
        SPLINE_INTEGRATION_FACTOR,
        IS_LOOPED,
        STRAFE_MODE,
        USE_WORLD_SPACE,
        IGNORE_ANIM_RATE,
        // "speed.blendTime", "speed.easeFrom", "speed.easeTo": + 0, 4, 8.
        SPEED = FIRST_MOVER_KEY + 40,
    };
    static constexpr float kDefaultSpeed = 32.0f;

    // The floor probe, found in the actor's subtree or made at begin.
    eRef<eGroundTest> groundTest;
    bool useDummy = true;
    bool useDummyZ = false;
    bool follow = false;
    bool useGravity = true;
    // "speed": path length per scene time unit.
    eFloatValue speed;
    float targetingRange = 0.0f;
    float targetingSpeed = 0.0f;
    float zOffset = 0.0f;
    float gravityFactor = 100.0f;
    float turningInterpolation = 0.2f;
    bool isOnTheFloor = false;
    float fallSpeed = 0.0f;
    float speedScale = 1.0f;
    // Signed distance right of the direction of travel; only the targeting
    // changes it, and it shows one update late.
    float sideOffset = 0.0f;
    bool isLooped = true;
    float splineIntegrationFactor = 0.1f;
    bool strafeMode = false;
    int laps = 0;
    bool useWorldSpace = false;
    bool ignoreAnimRate = false;

    eSplineWalk();
    ~eSplineWalk() override;

    // The base's begin, then the probe found or made, sized and set up.
    void begin(Actor* actor, State* state) override;
    // "isOnTheFloor"; others are the base's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    // Advance, loop or clamp, events, floor and placement, turning. Fatal
    // without a path.
    void update(eAnimate* animation) override;
    void restart() override;
    float getMaxDeltaTime() const override { return 30.0f; }
    const char* getGadgetName() const override { return "eSplineWalk"; }

private:
    // Step 4 of the update: the new t and the path point reached.
    ePoint3 advance(eAnimate* animation, float step, float v);
    // The floor under Q (gravity mode): Q's height after the fall.
    void fall(ePoint3& Q);
    // The side offset's change toward the hero from the point P.
    void target(const ePoint3& P, const ePoint3& D, float step);
    // The tangent at t, in world space with "useWorldSpace".
    ePoint3 tangent();
    void raise(const char* event);
};

extern unsigned eSplineWalk_ClassID;
