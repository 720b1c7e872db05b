#include "gadgets/vibration.h"

E_REGISTER_CLASS(eVibrate, 0x2fbae, Gadget, &eObject::handler)

bool eVibrate::_isVibrationEnabled = true;
