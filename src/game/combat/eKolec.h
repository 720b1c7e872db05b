// eKolec: a spiked hazard that swings about its vertical axis. The turn goes
// onto the bone "Root" through an extra-rotation controller, so it adds to
// whatever the bone's animation does. After "enableRot" (the period) the turn
// speed follows a sine: up to 4 degrees a time unit and back to rest over one
// period, then the other way over the next; the first swing's sense is drawn
// at random. "setRandomRate" gives the animation a random playback rate
// between "animRateMin" and "animRateMax" so that spikes do not move in step.
#pragma once

#include "core/lang.h"
#include "script/Gadget.h"

class eExtraRotMultiCtrl;
class eTransform;

class eKolec : public Gadget {
    E_TYPE(eKolec)
    E_HANDLER()
public:
    enum : int { ANIM_RATE_MIN_KEY = 1, ANIM_RATE_MAX_KEY };
    // The top turn speed, degrees a time unit.
    static constexpr float kSpeed = 4.0f;
    // The time "setRandomRate" blends the new rate in over.
    static constexpr float kRateBlend = 5.0f;

    bool rotating = false;
    float direction = 1.0f;
    float period = 0.0f;
    float phaseTime = 0.0f;
    // Degrees.
    float angle = 0.0f;
    float animRateMin = 1.0f;
    float animRateMax = 1.0f;
    // Weak: the bone may leave the actor first; the bone holds the controller.
    eWeakRef<eTransform> root;
    eWeakRef<eExtraRotMultiCtrl> extraRotation;

    eKolec();
    ~eKolec() override;
    // Fatal "no bone 'Root'" without the bone.
    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // A new swing of that period from the current angle; a period of 0 or
    // less is ignored (the sine would divide by it).
    void enableRot(float p);
    void setRandomRate();
};

extern unsigned eKolec_ClassID;
