// eBaseballBieg: a runner on a path that walks exactly like eSplineWalk and
// whose speed its script raises ("incSpeed", at most "maxSpeed") and lowers
// ("decSpeed", at least 0); each sets the speed at once, ending any blend.
// With "displaySpeedOnBar" the speed shows as a percentage of the maximum on
// a power bar gadget of the same actor. The bonus race builds on it.
#pragma once

#include "gadgets/SplineWalk.h"

class ePowerBar;

class eBaseballBieg : public eSplineWalk {
    E_TYPE(eBaseballBieg)
    E_HANDLER()
public:
    enum : int { MAX_SPEED = FIRST_MOVER_KEY + 100, DISPLAY_SPEED_ON_BAR };

    float maxSpeed = 48.0f;
    bool displaySpeedOnBar = false;
    // The bar found at begin; weak, as the bar's actor may go first.
    eWeakRef<ePowerBar> powerBar;

    ~eBaseballBieg() override;

    // The walker's begin, then the bar (fatal without one) when shown.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State* state) override;
    // The walker's update, then the bar's value.
    void update(eAnimate* animation) override;
    void restart() override;

    // The speed plus v, at most maxSpeed; minus v, at least 0. A negative v
    // is taken as it comes: only the named limit applies.
    void incSpeed(float v);
    void decSpeed(float v);
};

extern unsigned eBaseballBieg_ClassID;
