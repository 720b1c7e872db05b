// When: an event handler of a state. It takes a message of its name (and, in
// its subclasses, from the right sender) and runs its code in the name of the
// state that owns it.
#pragma once

#include "core/String.h"
#include "core/lang.h"

class Actor;
class ExecContext;
class State;
class VoidInstruction;

class When : public eRefCounter {
    E_TYPE(When)
public:
    When();
    When(const eString& msgName, VoidInstruction* code);
    ~When() override;
    void serialize(eArchive& ar) override;

    // The name must match; the base asks nothing of the sender.
    virtual bool canConsumeMsg(eMsg* msg, Actor* actor);
    // Runs the code through the state, which carries out a shift it returns.
    void consume(eMsg* msg, State* state, ExecContext* ctx);
    const eString& getMsgName() const { return msgName; }

protected:
    eString msgName;
    eRef<VoidInstruction> code;
};

extern unsigned When_ClassID;
