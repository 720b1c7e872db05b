// ePowerUp: the gadget of every collectable (medals, crystals, stars,
// hearts, speed-ups, gloves, boomerangs, helmets, eagle eggs, checkpoints).
// For now it knows its type, read from "powerUp.type" as it begins, and
// tells the level list which item it counts as; being eaten comes with the
// hero's power-up manager.
#pragma once

#include "script/Gadget.h"

class eSpringTrunk2;

class ePowerUp : public Gadget {
    E_TYPE(ePowerUp)
    E_HANDLER()
public:
    // Reads "powerUp.type"; a text outside the table is fatal.
    void begin(Actor* actor, State* state) override;

    // The power-up's number, from the table of type texts; -1 before begin.
    int type = -1;

    // The number of a type text, -1 for a text outside the table.
    static int typeOf(const char* text);
};

// ePowerUpManager: the hero's power-up gadget. Here only its hand-over of
// spring trunks: on "on_spring_trunk_2" it keeps the trunk the message
// carries and tells its actor "springTrunk2"; the spring launch mode reads
// the trunk when its flight starts. And its share in pushing: a pushable
// object's "push_me" becomes the event "pushObject", and the status
// "pushDirection" tells whether the stick points where the hero faces.
class ePowerUpManager : public Gadget {
    E_TYPE(ePowerUpManager)
    E_HANDLER()
public:
    // The spring trunk last touched; null once it has died.
    eSpringTrunk2* getSpringTrunk() const;
    void setSpringTrunk(eSpringTrunk2* trunk);
    virtual const char* getGadgetName() const { return "ePowerUpManager"; }
    // "pushDirection": the hero's pushing mode's demand check at 0.9; false
    // for a hero without that mode.
    int getStatus(const eString& name, eObject* argument) override;

private:
    eWeakRef<eSpringTrunk2> springTrunk;
};

extern unsigned ePowerUp_ClassID;
extern unsigned ePowerUpManager_ClassID;
