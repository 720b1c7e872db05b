#include "ui/menu.h"

E_REGISTER_CLASS(eMenu, 0xfeeefeee, eGroup, &eGroup::handler)
