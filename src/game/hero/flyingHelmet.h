// eFlyingHelmetPhysics: the airborne mode while the hero wears the flying
// helmet. It moves exactly as eJumpPhysics does; it only adds a height
// ceiling that the script asks about: "acquireZ" records a reference height
// and "canFlyUp" tells whether the hero is still at most maxHeight above it.
#pragma once

#include "game/hero/jumping.h"

class eFlyingHelmetPhysics : public eJumpPhysics {
    E_TYPE(eFlyingHelmetPhysics)
    E_HANDLER()
public:
    enum { MAX_HEIGHT = eJumpPhysics::LAST_KEY };

    float maxHeight = 300.0f;
    // The reference height; 0 until the first "acquireZ".
    float _acquiredZ = 0.0f;

    int getStatus(const eString& name, eObject* argument) override;
    const char* getGadgetName() const override { return "eFlyingHelmetPhysics"; }

    // The hero's new position (of the last update) is at most maxHeight
    // above the reference height.
    bool canFlyUp() const { return targetSRP.position.z <= _acquiredZ + maxHeight; }
};

extern unsigned eFlyingHelmetPhysics_ClassID;
