// eSetRotation: turns a bone to the angle a "setRotation" message names,
// linearly over maxTime from the angle reached, about the base's axis. An
// angle the bone already has turns it a full turn.
#pragma once

#include "gadgets/LookAtCtrl.h"

class eSetRotation : public eLookAtCtrl {
    E_TYPE(eSetRotation)
    E_HANDLER()
public:
    enum : int {
        MAX_TIME_KEY = kOwnKeys,
    };
    // A finished swing.
    static constexpr float kFinished = 999.0f;

    eSetRotation();
    ~eSetRotation() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Starts a swing from the current angle to degrees.
    void setRotation(float degrees);

    // Degrees, never reduced.
    float startAngle = 0.0f;
    float targetAngle = 0.0f;
    float currentAngle = 0.0f;
    float elapsed = kFinished;
    float maxTime = 10.0f;

private:
    void applyCurrent();
};

extern unsigned eSetRotation_ClassID;
