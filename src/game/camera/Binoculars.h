// eBinoculars: the binoculars mask shown over the screen in the follow
// camera's first-person view. The mask is an animated pivot loaded from an
// object archive and hung in the screen overlay; showing plays its animation
// forward, hiding plays it backward, and it stops at either end.
//
// convertDrawPass1ToDrawPass2 moves a subtree drawn in the opaque pass into
// the blended one (the cinema curtains use it).
#pragma once

#include "scene/Pivot.h"
#include "script/Gadget.h"

class eBinoculars : public Gadget {
    E_TYPE(eBinoculars)
    E_HANDLER()
public:
    enum : int { NAME = 1 }; // property key

    eRef<ePivot> frame;
    // Base name of the archive, loaded as name + ".ar".
    eString archiveName = "binoculars";

    eBinoculars();
    ~eBinoculars() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Brings the mask in: its animation forward (resumed when it is already
    // shown, so a running hide turns round).
    void show();
    // Takes it out: the animation backward.
    void hide();
    // Hidden and stopped at once.
    void disable();
};

void convertDrawPass1ToDrawPass2(eNode* root);

extern unsigned eBinoculars_ClassID;
