// Strafing: while the hero aims at a target it moves without turning away
// from it. The stick moves it forwards, backwards and sideways in its own
// frame, and a separate gadget holds its facing on the target.
//
// - eStrafeTarget knows the strafe centre (the current egg target, set by
//   the "strafe_center" message of the hero's thrower) and computes the
//   facing that looks at it, turning at a limited rate.
// - eStrafePhysics is the mode on the ground: root motion, or one of eight
//   directions at a fixed speed, with the common ground, wall and ceiling
//   response; the facing eases towards the target's.
// - eStrafeJumpPhysics is the mode in the air: the airborne motion, with the
//   target's facing taken as it is.
#pragma once

#include "core/Quat.h"
#include "game/combat/flyingEgg.h"
#include "game/hero/jumping.h"

class eStrafeTarget : public Gadget {
    E_TYPE(eStrafeTarget)
    E_HANDLER()
public:
    enum { CONSTRAIN = 1, ACTOR_YAW_STEP };

    // The facing last computed or acquired.
    eQuat _rotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Keep the actor's initial facing instead of looking at the centre.
    bool constrain = true;
    // Largest change of heading per time unit, degrees.
    float actorYawStep = 90.0f;

    eStrafeTarget();
    ~eStrafeTarget() override;

    // The facing is computed only when a strafe mode asks for it.
    void update(eAnimate*) override {}

    // The facing the strafe modes give the hero after a step dt.
    eQuat getStrafeRotation(float dt);
    // The strafe centre; null without one or once it has died.
    eEggTarget* getCenter() const;
    void setCenter(eEggTarget* center) { _center = center; }

    // The heading in degrees that points the forward axis (local -y) along
    // the horizontal direction (x, y): in [0, 360].
    static float headingOf(float x, float y);
    // The rotation about +z of a heading in degrees, through the 16-bit angle.
    static eQuat headingRotation(float degrees);
    // The turn from heading g1 towards g2 the shorter way round, held to
    // [-most, most]; a difference of exactly 180 or -180 keeps its sign.
    static float turnBetween(float g1, float g2, float most);

private:
    eWeakRef<eEggTarget> _center;
};

class eStrafePhysics : public ePhysics {
    E_TYPE(eStrafePhysics)
    E_HANDLER()
public:
    enum { USE_DUMMY = 1, VELOCITY, FLOAT_VELOCITY };
    // The stick's directions in _moveFlags.
    enum : unsigned { MOVE_FORWARD = 0x1, MOVE_BACKWARD = 0x2, MOVE_LEFT = 0x4, MOVE_RIGHT = 0x8 };

    // Move by the animation's root motion instead of the stick.
    bool useDummy = true;
    // The stick's directions of the last pad response.
    unsigned _moveFlags = 0;
    // Speed of stick strafing, units per time unit.
    float velocity = 15.0f;
    // Forward or backward drift at full stick while strafing sideways.
    float floatVelocity = 2.0f;

    eStrafePhysics();
    ~eStrafePhysics() override;

    // Requires an eStrafeTarget in the actor (fatal otherwise).
    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    ePoint3 padResponse() override;

    eStrafeTarget* getTarget() const { return _target; }

private:
    // A sibling gadget: not counted.
    eWeakRef<eStrafeTarget> _target;
};

class eStrafeJumpPhysics : public eJumpPhysics {
    E_TYPE(eStrafeJumpPhysics)
public:
    eStrafeJumpPhysics();
    ~eStrafeJumpPhysics() override;

    // Requires an eStrafeTarget in the actor (fatal otherwise).
    void begin(Actor* actor, State* state) override;
    // The airborne motion; the facing is the target's, unsmoothed.
    ePoint3 padResponse() override;

    eStrafeTarget* getTarget() const { return _target; }

private:
    eWeakRef<eStrafeTarget> _target;
};

extern unsigned eStrafePhysics_ClassID;
extern unsigned eStrafeJumpPhysics_ClassID;
extern unsigned eStrafeTarget_ClassID;
