// eSwampRidePhysics: the movement mode in which the hero slides over swamp
// surfaces. It keeps sliding on its own momentum and turns only gradually
// towards the stick; slopes push it down and walls turn it along them, and
// the slope speeds it up or slows it down. Four inertias from the state that
// uses the mode weigh keeping the direction, turning, and the surface's push.
// At the start of a ride the stick may be locked out for a time, after which
// the mode tells its actor "steeringOK".
#pragma once

#include "game/hero/BasePhysics.h"

class eSwampRidePhysics : public ePhysics {
    E_TYPE(eSwampRidePhysics)
    E_HANDLER()
public:
    // The swamp floor's surface-type word: on it the stick steers freely.
    static constexpr int SWAMP_FLOOR = 0x40000004;

    // Read from the entered state's "ctrl" section at every enter.
    float _turningInertia = 2.8f; // weight of the stick's wanted facing
    float _forwardInertia = 1.0f; // weight of the current direction of motion
    float _wallInertia = 3.0f;    // weight of the slope's push off the swamp floor
    float _floorInertia = 2.0f;   // weight of the slope's push on the swamp floor
    // Smoothed ground normal, at most unit length.
    ePoint3 _slope{0.0f, 0.0f, 1.0f};
    // Limit of the horizontal distance per time unit.
    float _speed = 80.0f;
    float _maximumV = 100.0f;
    float _minimumV = 30.0f;
    // Share of the motion into a wall turned along it; grows while riding up.
    float _wallBlend = 0.0f;
    // Time left before the stick steers; counts down and goes negative.
    float _noSteeringTime = 0.0f;
    // False until the first frame whose no-steering time has run out, which
    // is then announced once.
    bool _steeringOK = false;

    eSwampRidePhysics();
    ~eSwampRidePhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    // Slope and speed only; the physics base's restart is not run.
    void restart() override;
    // A hull 135 high, made only when the actor has none.
    void attachHShape() override;
    // The move in sub-steps of about 5 units, each put on the ground and
    // pushed out of walls.
    void collisionResponse() override;
    void sendEvents() override;
    ePoint3 padResponse() override;

    // The sub-steps of a displacement: trunc(|d| / 5) held to 1 … 6.
    static int subStepCount(const ePoint3& displacement) { return truncStepCount(displacement.length(), 5.0f, 6); }
};

extern unsigned eSwampRidePhysics_ClassID;
