// eSnowboardJumpPhysics: the board rider in the air. It is the airborne mode
// with the board's ways: the jump height follows how long the rider
// crouched, the board turns towards the flight and tilts onto the ground
// below through the board orientation gadget, the rider bone may be turned
// sideways, a box zone's navigation point is flown to in a straight line,
// and the landing looks for the track with the board's own trace and for
// ramps with a box query.
#pragma once

#include "game/hero/jumping.h"

class eSnowboardOrientation;

class eSnowboardJumpPhysics : public eJumpPhysics {
    E_TYPE(eSnowboardJumpPhysics)
    E_HANDLER()
public:
    // Keys of the members properties write, after the airborne mode's.
    enum { ROTATE_90 = eJumpPhysics::LAST_KEY + 1, USE_Z_IN_DIR };

    eRef<eSnowboardOrientation> _orientation;
    ePoint3 _alignNormal{0.0f, 0.0f, 1.0f};
    bool rotate90 = false;
    bool useZinDir = false;

    eSnowboardJumpPhysics();
    ~eSnowboardJumpPhysics() override;

    // Requires the actor's eSnowboardOrientation (fatal otherwise).
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    void attachHShape() override;
    void collisionResponse() override;
    // The water's depth does not change the board jump.
    void underWaterNeckSetting(float, bool) override {}
    ePoint3 padResponse() override;

    // The displacement of this update's flight to the navigation point.
    ePoint3 computeToNaviDynamics();

    // The response's sub-step count of a move m: ceil(|m| / 10) held to 1 … 6.
    static int boardSubStepCount(const ePoint3& m) { return stepCount(m.length(), 10.0f, 6); }
};

extern unsigned eSnowboardJumpPhysics_ClassID;
