// ePadLookAtCtrl: the hero's head moves on its own. Each frame it takes one
// source for the head's extra rotation, in this order: a thing that
// insists on being looked at, a thing that asked politely (looked at for a
// while, then left alone for a while, taken up again by chance), a random
// glance while nothing asks, and the stick's turn.
//
// eLookAtMePim: on another actor, names a bone and an offset; its script
// asks the hero to look at that point, or to stop.
#pragma once

#include "gadgets/LookAtCtrl.h"

class ePadGadget;

class eLookAtMePim : public Gadget {
    E_TYPE(eLookAtMePim)
    E_HANDLER()
public:
    enum : int { X_KEY = 1, Y_KEY, Z_KEY, BONE_NAME_KEY };

    float x = 0.0f, y = 0.0f, z = 0.0f;
    eString boneName;
    // Set at begin, cleared at end; weak, as the bone may go first.
    eWeakRef<eNode> bone;

    eLookAtMePim();
    ~eLookAtMePim() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;

    // Whether there is a point to look at: begun, bone alive.
    bool hasLookPoint() const;
    // The bone's world position plus the offset turned by its world
    // rotation (not scaled).
    ePoint3 lookPoint() const;
};

class ePadLookAtCtrl : public eLookAtCtrl {
    E_TYPE(ePadLookAtCtrl)
    E_HANDLER()
public:
    enum : int {
        USE_PAD_GADGET_KEY = kOwnKeys,
        LOOK_AT_TIME_OUT_KEY,
        NOT_LOOK_TIME_OUT_KEY,
        FREQUENCY_KEY,
        RND_LOOK_TIME_KEY,
        RND_NOT_LOOK_TIME_OUT_KEY,
        RND_FREQUENCY_KEY,
        SECOND_AXIS_KEY,
    };
    // 70 degrees: the farthest a head turns towards a target.
    static constexpr int kTargetLimit = 12743;
    // 90 degrees: the farthest the stick turns it.
    static constexpr int kPadLimit = 16384;
    // A target farther than this is dropped while the gadget is disabled.
    static constexpr float kForgetDistance = 5000.0f;

    // Weak: the owner's pad gadget may be destroyed first.
    eWeakRef<ePadGadget> padGadget;
    eRef<eLookAtMePim> lookTarget;
    bool usePadGadget = false;
    float frequency = 0.03f;
    float lookTime = 30.0f;
    float pauseTime = 30.0f;
    float targetTimer = 0.0f;
    bool lookingAtTarget = false;
    int secondAxis = 1;
    float rndLookTime = 30.0f;
    float rndPauseTime = 30.0f;
    float rndTimer = 0.0f;
    float rndFrequency = 0.5f;
    bool glancing = false;
    int16_t glanceAngle1 = 0, glanceAngle2 = 0;
    int16_t currentAngle1 = 0, currentAngle2 = 0;
    // The target asked with "lookAtMe".
    bool insistent = false;

    ePadLookAtCtrl();
    ~ePadLookAtCtrl() override;

    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // The head turned yaw about the first axis, then pitch about the second.
    eQuat headRotation(int yaw, int pitch) const;
    // The yaw and pitch towards the look target, limited; false without a
    // target to look at.
    bool targetAngles(int& yaw, int& pitch) const;

private:
    void targetLook();
    void glanceStep();
    void padTurn();
    void releaseTarget();
    // A target whose actor or bone has gone is let go.
    void dropDeadTarget();
};

extern unsigned ePadLookAtCtrl_ClassID;
extern unsigned eLookAtMePim_ClassID;
