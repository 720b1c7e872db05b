// eHistory: the hero's memory of its surroundings, shared by every movement
// mode.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eHistory : public Gadget {
    E_TYPE(eHistory)
public:
    // Hero velocity per frame step from the last pad response.
    ePoint3 velocity{0.0f, 0.0f, 0.0f};
};

extern unsigned eHistory_ClassID;
