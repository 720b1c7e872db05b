// eAddFX: an actor's effect, played on request at a placement. Only what the
// hero's airborne mode calls is here yet: each request is recorded (how
// many, and where the last one was) so that the caller's use can be seen.
#pragma once

#include "core/SRP.h"
#include "script/Gadget.h"

class eAddFX : public Gadget {
    E_TYPE(eAddFX)
    E_HANDLER()
public:
    int playCount = 0;
    eSRP lastPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

    eAddFX();
    ~eAddFX() override;

    // Plays the effect from the start at the placement.
    void attachAndPlayAt(const eSRP& placement);
};

extern unsigned eAddFX_ClassID;
