// eSpeedUpPhysics: the walking mode while the hero is sped up. It moves the
// hero by the root motion of its animation alone (a fifth of it while it
// pushes against a wall), turned with the pad's smoothed rotation; the
// stick's length, motion classes and animation rates play no part.
#pragma once

#include "game/hero/walking.h"

class eSpeedUpPhysics : public eWalkingPhysics {
    E_TYPE(eSpeedUpPhysics)
    E_HANDLER()
public:
    enum { ROT_INERTIA = FIRST_SUBCLASS_MEMBER };

    float rotInertia = 0.1f; // for the scripts; the motion does not read it

    eSpeedUpPhysics();
    ~eSpeedUpPhysics() override;

    const char* getGadgetName() const override { return "eSpeedUpPhysics"; }
    ePoint3 padResponse() override;
};

extern unsigned eSpeedUpPhysics_ClassID;
