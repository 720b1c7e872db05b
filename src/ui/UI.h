// The head-up display gadget of the user-interface actor, eUI, and the
// screen-space group its nodes and the menu hang in, eOrtho2D. For now the
// display holds no items: the actor's script can declare the gadget and the
// menu is handed it; the counters and their icons come with the display.
#pragma once

#include "scene/Group.h"
#include "script/Gadget.h"

// A group in screen units of 640 x 448 (origin top left, y down).
class eOrtho2D : public eGroup {
    E_TYPE(eOrtho2D)
public:
    float width = 640.0f;
    float height = 448.0f;

    eOrtho2D() = default;
};

class eUI : public Gadget {
    E_TYPE(eUI)
public:
    const char* getGadgetName() const { return "eUI"; }
    float getMaxDeltaTime() const { return 30.0f; }
};

extern unsigned eOrtho2D_ClassID;
extern unsigned eUI_ClassID;
