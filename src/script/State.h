// State and StateAction: an actor script's state tree as the scene's
// whole-tree passes walk it. A state names the gadgets it uses by index into
// its actor's gadget table, and may inherit from the same state of a base
// script. The script runtime builds these from compiled scripts; this is the
// part of them that the walks read.
#pragma once

#include <memory>
#include <vector>

class State;

class StateAction {
public:
    virtual ~StateAction() = default;
    virtual void pre(State*) {}
    virtual void action(State*) {}
    virtual void post(State*) {}
};

class State {
public:
    // One gadget a state uses; index is the entry of the actor's gadget table.
    struct GadgetDesc {
        unsigned word0 = 0, word1 = 0, word2 = 0;
        unsigned index = 0;
    };

    // The same state in the base script; not owned.
    State* inherited = nullptr;
    std::vector<GadgetDesc> gadgets;
    std::vector<std::unique_ptr<State>> children;

    // pre, action, the children in order, then post.
    void traverse(StateAction& a);
};
