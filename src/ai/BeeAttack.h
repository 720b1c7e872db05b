// eBeeAttack: a straight dash. At enter it takes the horizontal distance to
// the hero, capped by "ctrl.maxAttackDistant" (1024), and spreads it evenly
// over the length of the state's animation; each frame it moves the actor
// along its current forward axis at that speed while the map allows, never
// turning it. Without a hero at enter nothing changes.
// Script vocabulary ("ctrl"): "ctrl.maxAttackDistant" read at enter; all
// else is the path controller's.
#pragma once

#include "ai/pathCtrl.h"

class Anim;

class eBeeAttack : public ePathCtrl {
    E_TYPE(eBeeAttack)
    E_HANDLER()
public:
    static constexpr float kDefaultMaxAttackDistant = 1024.0f;

    float maxAttackDistant = 0.0f;
    // The dash distance chosen at enter.
    float attackDistance = 0.0f;
    // The state's animation length at enter, scene ticks.
    float animationLength = 1.0f;
    // In the actor's frame: (0, -attackDistance / animationLength, 0).
    ePoint3 dashVelocity{0.0f, 0.0f, 0.0f};
    // The state's animation gadget; weak: the actor owns it.
    eWeakRef<Anim> anim;

    eBeeAttack();
    ~eBeeAttack() override;
    void serialize(eArchive& ar) override;
    // Fatal without an animation gadget in the state.
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
};

extern unsigned eBeeAttack_ClassID;
