// eSplineFly: a flying actor on its path (eSplineBase), lap after lap at a
// constant speed, swerving from the path toward the hero: a height and a
// side offset follow the hero within limits, eased and rate-limited, and a
// smoothed vertical tendency pitches the actor up or down. Scripts switch the
// aiming off as a whole or per axis; the switched-off offsets then fade out
// along half a cosine. The offsets reached in one update show in the
// actor's position in the next.
#pragma once

#include "gadgets/SplineBase.h"

class eSplineFly : public eSplineBase {
    E_TYPE(eSplineFly)
    E_HANDLER()
public:
    float heightOffset = 0.0f;
    float sideOffset = 0.0f;
    // Within [-0.5, 0.5]; "flyingDown" below -0.001.
    float verticalSpeed = 0.0f;
    float minZOffset = -2000.0f, maxZOffset = 2000.0f;
    // Side aiming runs only when both are non-zero.
    float minSideOffset = 0.0f, maxSideOffset = 0.0f;
    float speed = 32.0f;
    bool aim = true;
    // Degrees run since the aiming was switched off.
    float aimPhase = 0.0f;
    // Weight of the switched-off offsets, from 1 down to 0.
    float aimBlend = 1.0f;
    bool aimZ = true;
    bool aimX = true;
    float heightSpeedFactor = 1.0f;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    // Reads the six per-gadget properties.
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    const char* getGadgetName() const override { return "eSplineFly"; }

private:
    // The aiming switches and offsets of begin and restart.
    void arm();
};

extern unsigned eSplineFly_ClassID;
