// ePlaszczka: a creature gliding freely through the air from one navigation
// target to the next. It flies straight at each target, slowing within 256
// units of it, banks along its course, turns to face the hero within 512 of
// the target and raises the event "goalReached" on arrival. Re-entering its
// state keeps the current target; restart drops it and sets the scale 1.5.
// Script vocabulary ("ctrl"): the path controller's, plus the event
// "goalReached".
#pragma once

#include "ai/walk.h"

class ePlaszczka : public eWalk {
    E_TYPE(ePlaszczka)
    E_HANDLER()
public:
    // World units a scene tick far from the target.
    static constexpr float kSpeed = 30.0f;
    // Within this distance of the target the creature slows down.
    static constexpr float kSlowdownDistance = 256.0f;
    // Within this distance of the target it turns to face the hero.
    static constexpr float kFacingDistance = 512.0f;
    // The scale restart gives the actor.
    static constexpr float kRestartScale = 1.5f;

    ePoint3 targetPosition{0.0f, 0.0f, 0.0f};
    // Unit direction of motion; zero while standing on the target.
    ePoint3 direction{0.0f, 0.0f, 0.0f};

    ePlaszczka();
    ~ePlaszczka() override;
    // Takes only the facing: the target and goal survive a re-entry.
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
};

extern unsigned ePlaszczka_ClassID;
