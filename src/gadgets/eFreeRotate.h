// eFreeRotate: spins its actor about the vertical axis. From its start (and
// again on "start") the turning speed grows evenly from 0 to maxYawStep over
// toMaxSpeedTime scene time units and the actor keeps turning; on
// "stopAtZero" it goes on at its speed until 40 degrees short of a full
// turn, slows over those last 40 degrees (never below 0.3 degrees a unit),
// stops exactly at zero yaw and tells its script "reachedZero" once. From
// then on it writes nothing until "start".
//
// Script use: properties "maxYawStep" (degrees per scene time unit, 1),
// "toMaxSpeedTime" (60; 0 or less gives full speed at once); messages
// "stopAtZero", "start"; event "reachedZero".
#pragma once

#include "core/Quat.h"
#include "script/Gadget.h"

class eFreeRotate : public Gadget {
    E_TYPE(eFreeRotate)
    E_HANDLER()
public:
    enum : int {
        MAX_YAW_STEP_KEY = 1,
        TO_MAX_SPEED_TIME_KEY,
    };

    // Degrees.
    float _yaw = 0.0f;
    float maxYawStep = 1.0f;
    float toMaxSpeedTime = 60.0f;
    // Degrees per scene time unit.
    float speed = 0.0f;
    bool stopping = false;
    // Scene time since "start" or "stopAtZero".
    float time = 0.0f;
    bool reached = false;

    eFreeRotate();
    ~eFreeRotate() override;

    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // The yaw of a rotation taken to be about z, degrees in 16-bit steps;
    // any tilt is ignored.
    static float yawOf(const eQuat& q);
};

extern unsigned eFreeRotate_ClassID;
