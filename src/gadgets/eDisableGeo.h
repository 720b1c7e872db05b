// eDisableGeo: switches named nodes of its actor, or the actor itself, off
// and on by message ("disableNode", "enableNode" with a node name;
// "disableMe", "enableMe"). Every message goes on routing, so the script can
// react to it too; the gadget undoes nothing at restart.
#pragma once

#include "script/Gadget.h"

class eDisableGeo : public Gadget {
    E_TYPE(eDisableGeo)
    E_HANDLER()
public:
    eDisableGeo();
    ~eDisableGeo() override;

    void enter(State*) override {}
};

extern unsigned eDisableGeo_ClassID;
