/*
 * Registers a gadget class that adds no behaviour to Gadget.
 */
#include "script/StateDumper.h"

E_REGISTER_CLASS(StateDumper, 0x7ea1234, Gadget, &eObject::handler)
