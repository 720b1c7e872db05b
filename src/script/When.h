// When: an event handler of a state. It takes a message of its name (and, in
// its subclasses, from the right sender) and runs its code in the name of the
// state that owns it.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <iosfwd>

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

    // "when <sender>.<message>", then the code in braces, each line after
    // indent blanks; the code keeps the braces' indent (a block indents its
    // statements further).
    virtual void dump(Actor* actor, std::ostream& os, int indent);
    // The name must match; the base asks nothing of the sender.
    virtual bool canConsumeMsg(eMsg* msg, Actor* actor);
    // Runs the code through the state, which carries out a shift it returns.
    void consume(eMsg* msg, State* state, ExecContext* ctx);
    // The sender as the script writes it, the actor naming gadget indices;
    // the sender rules of the subclasses name theirs, the base has none.
    virtual eString getSenderAsString(Actor* actor);
    const eString& getMsgName() const { return msgName; }

protected:
    eString msgName;
    eRef<VoidInstruction> code;
};

extern unsigned When_ClassID;
