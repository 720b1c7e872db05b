// eCloneChild: at its actor's first begin makes numClones deep copies of each
// actor among the actor's direct children, named "<child>_clone_<i>", and
// appends them after all the children, copies of the first child first.
//
// Script use: gadget property "numClones" (eFloat, read as an integer,
// default 0). No messages, statuses or events.
#pragma once

#include "script/Gadget.h"

class eCloneChild : public Gadget {
    E_TYPE(eCloneChild)
    E_HANDLER()
public:
    // Set by the first begin: one gadget instance clones once.
    bool cloned = false;

    eCloneChild();
    ~eCloneChild() override;

    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    float getMaxDeltaTime() const { return 30.0f; }
    const char* getGadgetName() const { return "eCloneChild"; }
};

extern unsigned eCloneChild_ClassID;
