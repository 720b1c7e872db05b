// The hero's no-up-going setting and the way other actors reach it.
// ePhysicsParamBlock sits on the hero and holds a value and an on/off flag
// (the ice mode reads them); eHeroParams sits on any other actor and passes
// the two messages that set them on to the hero's block, so that a level's
// script need not hold the hero.
#pragma once

#include "script/Gadget.h"

class ePhysicsParamBlock : public Gadget {
    E_TYPE(ePhysicsParamBlock)
    E_HANDLER()
public:
    float _noUpGoingValue = -999.999f;
    bool _noUpGoing = false;

    ePhysicsParamBlock();
    ~ePhysicsParamBlock() override;
    // Switches the setting off; the value stays.
    void restart() override;
};

class eHeroParams : public Gadget {
    E_TYPE(eHeroParams)
    E_HANDLER()
public:
    // Null until begin finds the hero's block.
    eRef<ePhysicsParamBlock> _heroBlock;

    eHeroParams();
    ~eHeroParams() override;
    void begin(Actor* actor, State* state) override;
};

extern unsigned ePhysicsParamBlock_ClassID;
extern unsigned eHeroParams_ClassID;
