// eVisibilityCtrl: shows or hides a level object on every state entry. The
// entered state's "visibility.show" (inherited from enclosing states, false
// by default) shows or hides every mesh of the actor and makes the actor
// itself solid or passable; a particle emitter named "KillParticle" in the
// actor is set going whichever way.
#pragma once

#include "scene/Node.h"
#include "script/Gadget.h"

class eVisibilityCtrl : public Gadget {
    E_TYPE(eVisibilityCtrl)
    E_HANDLER()
public:
    eVisibilityCtrl();
    ~eVisibilityCtrl() override;

    void enter(State* state) override;
    void update(eAnimate*) override {}
    // Everything shown and solid again.
    void restart() override;
    virtual const char* getGadgetName() { return "eVisibilityCtrl"; }
};

// The visible flag of every triangle mesh of a subtree, off or on.
class HideNodes : public eTraverseAction {
public:
    const eTypeInfo* type;
    HideNodes();
    int action(eNode* node) override;
};

class UnhideNodes : public eTraverseAction {
public:
    const eTypeInfo* type;
    UnhideNodes();
    int action(eNode* node) override;
};

extern unsigned eVisibilityCtrl_ClassID;
