// eLevelChanger: the scripts' way to move between levels. It keeps nothing
// of its own and forwards each request to the application object as a
// message; the application carries it out after the frame. Asked for yet:
// a level by index, the hub's level panel and a level's statistics page.
#pragma once

#include "script/Gadget.h"

class eLevelChanger : public Gadget {
    E_TYPE(eLevelChanger)
    E_HANDLER()
};

extern unsigned eLevelChanger_ClassID;
