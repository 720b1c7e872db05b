// Two movers that scripts start with a message and that report the end with
// an event. eMoveTo flies its actor to a point above the hero with a speed
// that changes linearly over a time budget, turning it toward its way and
// shrinking it as it goes; "targetReached" ends every run (arrival, overshoot
// or time-out). eGoUpAndDown throws its actor straight up from where it
// stands and raises "stopped" when the throw's time is over.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eMoveTo : public Gadget {
    E_TYPE(eMoveTo)
    E_HANDLER()
public:
    enum : int {
        INITIAL_VELOCITY_KEY = 1,
        END_VELOCITY_KEY,
        MAX_TIME_KEY,
        NOTIFY_DISTANCE_KEY,
        ALLOW_OSCILATION_KEY,
        USE_DISTANCE_SCALE_KEY,
        Z_OFFSET_KEY,
        MIN_DIST_SCALE_KEY,
    };

    float maxTime = 0.0f;
    float elapsed = 0.0f;
    float initialVelocity = 0.0f;
    float endVelocity = 0.0f;
    float notifyDistance = 0.0f;
    float initialDistance = 0.0f;
    float zOffset = 0.0f;
    float minDistScale = 0.0f;
    bool useDistanceScale = false;
    bool allowOscilation = false;
    bool active = false;

    eMoveTo();
    ~eMoveTo() override;
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // "start": a run from elapsed time 0; ignored without a hero.
    void start();

private:
    void finish();
};

class eGoUpAndDown : public Gadget {
    E_TYPE(eGoUpAndDown)
    E_HANDLER()
public:
    enum : int {
        START_VELOCITY_KEY = 1,
        GRAVITY_KEY,
        MAX_TIME_KEY,
    };

    bool active = false;
    float startVelocity = 0.0f;
    float gravity = 0.0f;
    float elapsed = 0.0f;
    float maxTime = 0.0f;
    ePoint3 startPoint{0, 0, 0};

    eGoUpAndDown();
    ~eGoUpAndDown() override;
    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // "startActivity": a throw from where the actor stands now.
    void startActivity();
};

extern unsigned eMoveTo_ClassID;
extern unsigned eGoUpAndDown_ClassID;
