// eSplineSwim: a swimming actor on its path (eSplineBase), advanced by a
// scripted speed or by the whole length of its animation's root motion. A
// height and a side offset drift toward the hero with exponential
// smoothing, both within a radius of the path; the side offset shows in the
// position one update after the height. The actor faces the way it actually
// moved since the previous update, pitched with it. Looped by default.
#pragma once

#include "gadgets/SplineBase.h"

class eSplineSwim : public eSplineBase {
    E_TYPE(eSplineSwim)
    E_HANDLER()
public:
    enum : int { SPEED_KEY = FIRST_MOVER_KEY, MAX_RADIUS_KEY, USE_DUMMY_KEY, IS_LOOPED_KEY };

    // Answered by "flyingDown"; nothing here moves it from 0.
    float verticalSpeed = 0.0f;
    float speed = 0.0f;
    float heightOffset = 0.0f;
    float sideOffset = 0.0f;
    float maxRadius = 128.0f;
    // The position given in the previous update.
    ePoint3 lastPos{0.0f, 0.0f, 0.0f};
    bool useDummy = false;
    bool isLooped = true;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void update(eAnimate* animation) override;
    void restart() override;
    const char* getGadgetName() const override { return "eSplineSwim"; }
};

extern unsigned eSplineSwim_ClassID;
