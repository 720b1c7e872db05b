// eTargeting: keeps an actor turned toward the hero. Each frame the yaw
// turns toward the hero (plus a fixed "angleOffset" in degrees) at the path
// controller's "maxTurnAngle", optionally tilts toward the hero's height by
// the share "pitchInterpolationFactor", and the written rotation lies
// half-way between the actor's current one and that result. Then, only when
// the state sets "ctrl.ignoreDummy" false, the actor also moves by its root
// motion as an eEmptyCtrl. Without a hero the actor is left alone.
#pragma once

#include "ai/empty.h"

class eTargeting : public eEmptyCtrl {
    E_TYPE(eTargeting)
    E_HANDLER()
public:
    enum : int { PITCH_INTERPOLATION_FACTOR_KEY = 110, ANGLE_OFFSET_KEY };

    // No root-motion step after the turn; a field apart from eEmptyCtrl's
    // of the same name, and true unless the state says otherwise.
    bool ignoreDummy = true;
    // The share of the pitch toward the hero applied: 0 none, 1 all.
    float pitchInterpolationFactor = 0.0f;
    // Added to the yaw toward the hero, degrees.
    float angleOffset = 0.0f;

    eTargeting();
    ~eTargeting() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
};

extern unsigned eTargeting_ClassID;
