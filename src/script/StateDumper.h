// StateDumper: a gadget class scripts may declare for debugging; it does
// nothing.
#pragma once

#include "script/Gadget.h"

class StateDumper : public Gadget {
    E_TYPE(StateDumper)
};

extern unsigned StateDumper_ClassID;
