#include "game/hero/history.h"

E_REGISTER_CLASS(eHistory, 0x2dfc4, Gadget, &eObject::handler)
