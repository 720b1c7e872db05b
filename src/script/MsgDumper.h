// MsgDumper: a gadget class scripts may declare for debugging; it does
// nothing.
#pragma once

#include "script/Gadget.h"

class MsgDumper : public Gadget {
    E_TYPE(MsgDumper)
};

extern unsigned MsgDumper_ClassID;
