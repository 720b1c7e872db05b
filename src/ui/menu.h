// eMenu: the menu node of a running level (front-end menus, pause menu, level
// panel). For now only the class exists, a plain group, so that the load-time
// passes recognise it; the pages, the cursor and the listener come with the
// menu system.
#pragma once

#include "scene/Group.h"

class eMenu : public eGroup {
    E_TYPE(eMenu)
};

extern unsigned eMenu_ClassID;
