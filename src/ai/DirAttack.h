// eDirAttack: a short snap of the actor's heading toward the hero for a
// directional attack. At enter it takes the yaw toward the hero, at most 80
// degrees away from the actor's heading; it turns the actor there evenly
// over 15 scene ticks, back evenly over 12, and then writes back exactly the
// rotation it had at enter. It moves nothing else, and has no script
// vocabulary (it answers no message, not even "enum").
#pragma once

#include "core/Quat.h"
#include "script/Gadget.h"

class eDirAttack : public Gadget {
    E_TYPE(eDirAttack)
public:
    static constexpr float kTurnOutTime = 15.0f;
    static constexpr float kTurnBackTime = 12.0f;
    static constexpr float kMaxTurn = 80.0f;

    float turnOutTime = 0.0f;
    float turnBackTime = 0.0f;
    float maxTurn = 0.0f;
    // The actor's world rotation at enter.
    eQuat startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Yaw units a tick of each phase.
    float turnOutRate = 0.0f;
    float turnBackRate = 0.0f;
    bool turningOut = false;
    bool turningBack = false;
    // Ticks spent in the current phase.
    float phaseTime = 0.0f;

    eDirAttack();
    ~eDirAttack() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eDirAttack"; }
};

extern unsigned eDirAttack_ClassID;
