#include "effects/prtctrl.h"

E_REGISTER_CLASS(eGlobalCtrl, 0x0f0f120a, eRefCounter, &eObject::handler)
