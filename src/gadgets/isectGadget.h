// Smashing gadgets: on "isectAll" the actor's collision sphere
// (eSphereIsectGadget) or upright collision cylinder (eCylinderIsectGadget)
// is tested against everything the broad phase lists for the actor's box,
// and every hit mesh or collision cylinder whose material is DESTROYABLE is
// sent "destroy". Meshes of any other surface are not even tested; collision
// spheres are tested but never destroyed. The shape's radius and height are
// scaled by the absolute world scale of its transform; the cylinder stands
// upright on its transform's position whatever the rotation.
#pragma once

#include "script/Gadget.h"

class eCylNode;
class eSphNode;

class eSphereIsectGadget : public Gadget {
    E_TYPE(eSphereIsectGadget)
    E_HANDLER()
public:
    enum { SHAPE_NAME_KEY = 1 };

    // Weak: the node can be destroyed before the gadget.
    eWeakRef<eSphNode> shapeNode;
    eString shapeName;

    eSphereIsectGadget();
    ~eSphereIsectGadget() override;

    // Finds the sphere named by "sphereName" (unless "<none>"); the actor
    // needs its own collision box.
    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    // Nothing before a sphere is known.
    void isectAll();
};

class eCylinderIsectGadget : public Gadget {
    E_TYPE(eCylinderIsectGadget)
    E_HANDLER()
public:
    enum { SHAPE_NAME_KEY = 1 };

    eWeakRef<eCylNode> shapeNode;
    eString shapeName;

    eCylinderIsectGadget();
    ~eCylinderIsectGadget() override;

    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    void isectAll();
};

extern unsigned eSphereIsectGadget_ClassID;
extern unsigned eCylinderIsectGadget_ClassID;
