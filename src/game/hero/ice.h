// eIcePhysics: the movement mode in which the hero slides on ice. The hero
// is always pushed along its facing; on the ice kind the script names
// (iceBaseGround) its speed limit rises downhill and falls uphill within
// [minVelocity, maxVelocity], slopes push it downhill, a spline path laid in
// the level may pull it along, and on ICE_JUMP ground the limit grows up to
// maxSpeedIceJump. Walls either throw the hero back (wallBouncingEnabled,
// fading over maxWallTime) or add their response weighted by bounceCoef;
// "bounceNow" turns the next wall contact into a bounce reported by the
// event "bounce".
//
// The move is carried out by the hero's query in up to five sub-steps of
// about 10 units; the mode has no ceiling response and leaves the ground
// owner alone (the common response of ePhysics does those).
#pragma once

#include "game/hero/BasePhysics.h"

class eBezierSplineNode;
class ePhysicsParamBlock;

class eIcePhysics : public ePhysics {
    E_TYPE(eIcePhysics)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum {
        INERTIA = 1,
        MAX_VELOCITY,
        MIN_VELOCITY,
        MEDIUM_VELOCITY,
        VELOCITY_INCRESE,
        SLOPE_FORCE,
        MAX_SPEED_ICE_JUMP,
        BOUNCE_COEF,
        MAX_BOUNCE_TIME,
        SPLINE_COEFF,
        USE_SPLINE,
        VELOCITY_INCRESE_ICE_JUMP,
        WALL_BOUNCING_ENABLED,
        WALL_COEF,
        MAX_WALL_TIME,
        ICE_BASE_GROUND,
    };
    // Surface-type words the mode names.
    enum : int { ICE = 1, ICE_JUMP = 11, KILLOBJECT = 0x2000000E, KILL_WATER = 0x30000009 };
    // How long a bounce pushes, in time units.
    static constexpr float BOUNCE_TIME = 15.0f;
    // A frame step above this is treated as this.
    static constexpr float MAX_STEP = 3.0f;

    float minVelocity = 20.0f;
    float maxVelocity = 30.0f;
    float velocityIncrese = 0.5f;
    float mediumVelocity = 10.0f;
    float maxSpeedIceJump = 60.0f;
    float velocityIncreseIceJump = 1.5f;
    float slopeForce = 0.5f;
    float inertia = 1.1f;
    bool _bounceNow = false;
    // The wall normal of the last bounce, turned along the velocity.
    ePoint3 _bounceNormal{0.0f, 0.0f, 0.0f};
    // Remaining bounce time, also the weight of the bounce push.
    float _bounceTime = 0.0f;
    float maxBounceTime = 15.0f; // kept for the scripts; a bounce lasts BOUNCE_TIME
    // The speed limit of the planar move.
    float _speed = 20.0f;
    // The actor's parameter block, null without one.
    eRef<ePhysicsParamBlock> _paramBlock;
    // The surface-type word that counts as ice.
    int iceBaseGround = ICE;
    bool useSpline = false;
    // The path found at begin; reads null once it has gone.
    eWeakRef<eBezierSplineNode> _spline;
    float splineCoeff = 15.0f;
    bool wallBouncingEnabled = false;
    // The last wall response times wallCoef.
    ePoint3 _wallPush{0.0f, 0.0f, 0.0f};
    float wallCoef = 5.0f;
    float bounceCoef = 0.0f;
    // Remaining throw-back time.
    float _wallTime = 0.0f;
    float maxWallTime = 60.0f;

    eIcePhysics();
    ~eIcePhysics() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    const char* getGadgetName() const override { return "eIcePhysics"; }
    void collisionResponse() override;
    void sendEvents() override;
    ePoint3 padResponse() override;

    // The number of sub-steps of a displacement: trunc(|d| / 10) held to
    // 1 … 5.
    static int subStepCount(const ePoint3& displacement) { return truncStepCount(displacement.length(), 10.0f, 5); }

private:
    // The parameter block's no-up-going value into slopeForce while its
    // setting is on.
    void takeSlopeForce();
    // Warns of script values the motion does not take as they are: an
    // iceBaseGround whose kind lies outside the surface table counts as
    // NORMAL, a maxWallTime of 0 or less means no throw-back.
    void checkSettings() const;
    // The ice word in use: iceBaseGround, or NORMAL (0) when its kind lies
    // outside the surface table.
    int iceGround() const;
    // The first spline path below the nearest ancestor of the actor that
    // holds one, the scene root excluded; null when none does.
    eBezierSplineNode* findSpline() const;
};

extern unsigned eIcePhysics_ClassID;
