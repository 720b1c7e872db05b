#include "ui/UI.h"

E_REGISTER_CLASS(eOrtho2D, 0xaacc, eGroup, &eGroup::handler)
E_REGISTER_CLASS(eUI, 0x3b019e2d, Gadget, &eObject::handler)
