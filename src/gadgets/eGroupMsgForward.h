// eGroupMsgForward: at its actor's begin collects every actor of one script
// class (or a class extending it) in the actor's subtree, the actor itself
// first, and forwards a named message to all of them. The list is fixed at
// begin and emptied at end; an actor that dies meanwhile drops out of it.
//
// Script use: auto string property "actorType" (default "prad"); message
// "forward" eString2 (answers 1, even with nobody to tell). No statuses,
// no events.
#pragma once

#include "core/String.h"
#include "script/Gadget.h"

#include <vector>

class eGroupMsgForward : public Gadget {
    E_TYPE(eGroupMsgForward)
    E_HANDLER()
public:
    enum : int {
        ACTOR_TYPE_KEY = 1,
    };

    // The receivers in traversal order; weak, as a receiver may be
    // destroyed by level logic while still listed.
    std::vector<eWeakRef<Actor>> actors;
    eString actorType;

    eGroupMsgForward();
    ~eGroupMsgForward() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;

    // Sends a plain message of that name to every collected actor as sender.
    void forward(const eString& message, eObject* sender);
};

extern unsigned eGroupMsgForward_ClassID;
