// Script code: statements (VoidInstruction) and what a shift statement
// hands back to the state that ran it (ShiftInfo). A statement's execute
// returns null, or the ShiftInfo of the shift that ended it.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"

#include <iosfwd>

class Actor;
class ExecContext;
class State;

// One value a shift hands to one gadget of the actor before it leaves.
struct ShiftParam {
    int gadgetIndex = -1;
    eRef<eRefCounter> value;
};

struct ShiftInfo {
    State* target = nullptr; // not counted: the tree outlives its code
    // Where leaving stops and entering begins: an owner of the target.
    State* owner = nullptr;
    eArray<ShiftParam> params;

    // Each parameter's gadget hears shift(from, target, value), in order.
    void notify(State* from, Actor* actor);
};

class VoidInstruction : public eRefCounter {
    E_TYPE(VoidInstruction)
public:
    static int _InstanceCount;

    VoidInstruction();
    VoidInstruction(VoidInstruction& source, eCloner& cloner);
    ~VoidInstruction() override;

    // One line: indent blanks and the statement's text. The actor names the
    // gadget indices.
    virtual void dump(Actor* actor, std::ostream& os, int indent);
    virtual ShiftInfo* execute(ExecContext* ctx);
    // The statement as script text; empty for the base.
    virtual eString toString(Actor* actor);
};

extern unsigned VoidInstruction_ClassID;
