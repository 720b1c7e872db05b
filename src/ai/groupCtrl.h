// eGroupCtrl: how an actor script takes part in the group of its walk map.
// Declared next to the actor's path finder, it registers the actor with the
// group of the path finder's map at its first update, answers whether the
// actor or any member is in a state, reads and sets the group's named
// semaphores, and can hand its actor the member that is in a given state.
#pragma once

#include "script/Gadget.h"

class eGroupManager;
class ePathFinder;

class eGroupCtrl : public Gadget {
    E_TYPE(eGroupCtrl)
    E_HANDLER()
public:
    eRef<ePathFinder> pathFinder;
    bool registered = false;

    eGroupCtrl();
    ~eGroupCtrl() override;
    // A path finder reference of the wrong class is a fatal data error.
    void serialize(eArchive& ar) override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // False for every name without a path finder or without a map.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    // The first update registers the actor; fatal without a path finder.
    void update(eAnimate* animation) override;

    virtual const char* getGadgetName() { return "GroupCtrl"; }

    // The group of the path finder's map; null without either.
    eGroupManager* getGroup();
};

extern unsigned eGroupCtrl_ClassID;
