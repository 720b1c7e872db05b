// eRollCtrl: banks a transform about one of its axes as its actor turns:
// each frame the turn since the previous frame (the previous x axis against
// the facing now), times a gain and optionally the stick's sideways push,
// becomes a roll up to a limit, eased in by the transform's extra-rotation
// controller.
#pragma once

#include "core/Quat.h"
#include "scene/Transform.h"
#include "script/Gadget.h"

class eExtraRotMultiCtrl;
class ePadGadget;

class eRollCtrl : public Gadget {
    E_TYPE(eRollCtrl)
    E_HANDLER()
public:
    enum : int {
        MAX_ROLL_KEY = 1,
        ROLL_FACTOR_KEY,
        INTERPOLATION_KEY,
        AXSIS_KEY,
    };
    // Degrees to radians with pi taken as 3.14.
    static constexpr float kRadiansPerDegree = 0.017444444f;

    eRollCtrl();
    ~eRollCtrl() override;

    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    // Takes the transform and its extra-rotation controller, sharing,
    // wrapping or installing one.
    void setTransform(eTransform* t);
    // The roll in radians for the actor's rotation now and the stick
    // factor, against the previous rotation, within the limit.
    float rollFor(const eQuat& now, float stick) const;

    float rollFactor = 0.0f;
    float maxRoll = 0.0f;
    float interpolation = 0.25f;
    bool active = true;
    int axsis = 1;
    eRef<eTransform> transform;
    eQuat previousRotation{0, 0, 0, 1};
    // Weak: the transform's controller reference keeps it.
    eWeakRef<eExtraRotMultiCtrl> controller;
    eWeakRef<ePadGadget> padGadget;
};

extern unsigned eRollCtrl_ClassID;
