// eActivate: carries messages between the actors of a level so that a script
// need not name every receiver. "activate" goes to the actors named after
// the owner (or after its parent) with ".target" appended; "sendToParent",
// "sendToChildren" and "traverseToChildren" send a named message up to the
// nearest enclosing actor or down to the actors below the owner. Every
// message then goes on routing (-1), so scripts may react to it as well.
//
// Script use: messages "activate", "sendToParent" eString2,
// "sendToChildren" eString2, "traverseToChildren" eString2; gadget property
// "type" (eFloat, read at begin as an integer, default 0: 1 compares actor
// names, 0 the names of their parents, anything else matches nothing). No
// statuses, no events.
#pragma once

#include "script/Gadget.h"

class eActivate : public Gadget {
    E_TYPE(eActivate)
    E_HANDLER()
public:
    // The matching rule of "activate", read at begin.
    int type = 0;

    eActivate();
    ~eActivate() override;

    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    float getMaxDeltaTime() const { return 30.0f; }
    const char* getGadgetName() const { return "eActivate"; }

    // "activate" to every actor matching the rule, the warning line when
    // none does.
    void activate(eMsg* msg);
    // A plain message of that name to the nearest enclosing actor.
    void sendToParent(const eString& message);
    // ... to the actors among the direct children and proxy contents.
    void sendToChildren(const eString& message);
    // ... to the topmost actors of every child subtree.
    void traverseToChildren(const eString& message);
};

extern unsigned eActivate_ClassID;
