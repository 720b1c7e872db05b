// eCollisionCtrl: makes every mesh of a level object passable or solid on the
// script's word ("disableCollision", "enableCollision"); the level restart
// makes them solid again. Only meshes with a box tree can be made solid:
// collision queries cannot test the others.
#pragma once

#include "scene/Node.h"
#include "script/Gadget.h"

class eCollisionCtrl : public Gadget {
    E_TYPE(eCollisionCtrl)
    E_HANDLER()
public:
    eCollisionCtrl();
    ~eCollisionCtrl() override;

    void enter(State*) override {}
    void update(eAnimate*) override {}
    void restart() override;
    virtual const char* getGadgetName() { return "eCollisionCtrl"; }
    virtual float getMaxDeltaTime() { return 30.0f; }
};

// The no-collision mask of every triangle mesh of a subtree: all set.
class TurnOffCollisionNodes : public eTraverseAction {
public:
    const eTypeInfo* type;
    TurnOffCollisionNodes();
    int action(eNode* node) override;
};

// All clear, on the meshes whose geometry has a box tree.
class TurnOnCollisionNodes : public eTraverseAction {
public:
    const eTypeInfo* type;
    TurnOnCollisionNodes();
    int action(eNode* node) override;
};

extern unsigned eCollisionCtrl_ClassID;
