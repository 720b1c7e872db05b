#include "script/code.h"

#include "core/Cloner.h"
#include "script/State.h"

#include <ostream>
#include <string>

E_REGISTER_ABSTRACT(VoidInstruction, 0x22001, eRefCounter, &eObject::handler)

int VoidInstruction::_InstanceCount = 0;

void ShiftInfo::notify(State* from, Actor* actor)
{
    for (const ShiftParam& p : params)
        if (Gadget* g = State::gadgetOf(actor, p.gadgetIndex))
            g->shift(from, target, p.value);
}

VoidInstruction::VoidInstruction()
{
    ++_InstanceCount;
}

VoidInstruction::VoidInstruction(VoidInstruction& source, eCloner& cloner) : eRefCounter(source, cloner)
{
    ++_InstanceCount;
}

VoidInstruction::~VoidInstruction()
{
    --_InstanceCount;
}

ShiftInfo* VoidInstruction::execute(ExecContext*)
{
    return nullptr;
}

void VoidInstruction::dump(Actor* actor, std::ostream& os, int indent)
{
    os << std::string(size_t(indent > 0 ? indent : 0), ' ') << toString(actor) << std::endl;
}

eString VoidInstruction::toString(Actor*)
{
    return eString();
}
