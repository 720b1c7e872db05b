// eEggTarget: marks an actor as something the hero's multi-target thrower
// can aim at. For now it only registers with the hero's thrower while its
// script enables it and gives its aim point: the actor's world position plus
// an offset, turned by the actor's rotation when the offset is local.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eMultiTargetThrower;

class eEggTarget : public Gadget {
    E_TYPE(eEggTarget)
    E_HANDLER()
public:
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float zOffset = 0.0f;
    bool offsetInLocal = false;

    eEggTarget();
    ~eEggTarget() override;

    // Finds the thrower of the scene's hero and reads the offsets, each
    // under the gadget's name.
    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    // Leaves the thrower's list.
    void restart() override;

    // The point to aim at; the origin once the target has no actor.
    virtual ePoint3 getTargetPos();

    // The hero's thrower found at begin; null without one or once it died.
    eMultiTargetThrower* getThrower() const;

private:
    eWeakRef<eMultiTargetThrower> thrower;
};

extern unsigned eEggTarget_ClassID;
