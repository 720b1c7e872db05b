/*
 * Registers the class as a Gadget whose messages go to eObject::handler.
 */
#include "script/MsgDumper.h"

E_REGISTER_CLASS(MsgDumper, 0x7ea1005, Gadget, &eObject::handler)
