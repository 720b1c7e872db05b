// eSzczeki: a jaws creature living on an NPC walk map that eats small
// creatures of one script class (butterflies unless told otherwise). The
// status "startAttack" looks for prey in reach on the map and aims the
// creature's neck at it; "teleportTarget" puts the prey back at the map's
// navigation point "start"; "setPimTarget" gives the neck back to the hero.
#pragma once

#include "core/Point.h"
#include "core/String.h"
#include "script/Gadget.h"

class eNPCMap;
class eNeckCtrl;

class eSzczeki : public Gadget {
    E_TYPE(eSzczeki)
    E_HANDLER()
public:
    static constexpr float kEatHeight = 300.0f;

    // Weak: the map, the neck and the prey may all go before the gadget.
    eWeakRef<eNPCMap> map;
    eWeakRef<eNeckCtrl> neck;
    eString classToEatName = "butterfly";
    float eatRange = 400.0f;
    eWeakRef<Actor> prey;
    ePoint3 startPoint{0.0f, 0.0f, 0.0f};

    eSzczeki();
    ~eSzczeki() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    const char* getGadgetName() const { return "eSzczeki"; }
    float getMaxDeltaTime() const { return 30.0f; }

    // Prey in reach: the neck aims at it and it is remembered.
    bool startAttack();
    void teleportTarget();
    void setPimTarget();
};

extern unsigned eSzczeki_ClassID;
