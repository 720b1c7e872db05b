// eWalkingPhysics: the movement mode in which the hero stands and walks over
// the ground. For now it moves by the physics base's common responses: the
// animation's root motion turned towards the stick, resolved against ground,
// walls and ceilings; its own stick handling comes later.
#pragma once

#include "game/hero/BasePhysics.h"

class eWalkingPhysics : public ePhysics {
    E_TYPE(eWalkingPhysics)
    E_HANDLER()
public:
    eWalkingPhysics();
    ~eWalkingPhysics() override;
};

extern unsigned eWalkingPhysics_ClassID;
