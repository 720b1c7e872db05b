// Script code: the instruction trees of states and event handlers.
// Statements (VoidInstruction) run for one actor and return null, or the
// ShiftInfo of the shift that ended them: every statement around a shift
// passes it on unchanged and runs nothing more, and the state that ran the
// code carries the shift out. Conditions (BoolInstruction) return true or
// false. Trees are shared by every actor running the script and keep no
// state of their own while they run.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"
#include "scene/actions.h"

#include <cstddef>
#include <iosfwd>

class Actor;
class BoolInstruction;
class ExecContext;
class NodeRef;
class State;
class VoidInstruction;

// Visits instruction trees. Each action answers 0 (visit the parts), 1 (skip
// the parts) or 2 (stop the whole traversal).
class CodeAction {
public:
    virtual ~CodeAction() = default;
    virtual int voidAction(VoidInstruction*) { return 0; }
    virtual int boolAction(BoolInstruction*) { return 0; }
};

// One value a shift hands to one gadget of the actor before it leaves.
struct ShiftParam {
    int gadgetIndex = -1;
    // Any script argument, handed over as it is (a gadget or node reference
    // is not resolved); may be null.
    eRef<eRefCounter> value;

    ShiftParam() = default;
    ShiftParam(int gadgetIndex, eRefCounter* value) : gadgetIndex(gadgetIndex), value(value) {}

    // "<gadget name> / <value class>", either side empty when missing.
    eString toString(Actor* actor) const;
};

struct ShiftInfo {
    State* target = nullptr; // not counted: the tree outlives its code
    // Where leaving stops and entering begins: an owner of the target.
    State* owner = nullptr;
    eArray<ShiftParam> params;

    ShiftInfo() = default;
    ShiftInfo(State* target, State* owner) : target(target), owner(owner) {}
    // The cloner's copies of the states and of every value.
    ShiftInfo(const ShiftInfo& source, eCloner& cloner);

    State* getDestState() const { return target; }
    State* getCommonParentState() const { return owner; }

    // Each parameter's gadget hears shift(from, target, value), in order.
    void notify(State* from, Actor* actor);
    // Target and owner; from version 112 on the parameters too (an older
    // record leaves them as they are).
    void serialize(eArchive& ar);
};

// The common base of statements and conditions; not a registered class.
class BaseInstruction : public eRefCounter {
public:
    BaseInstruction() = default;
    BaseInstruction(BaseInstruction& source, eCloner& cloner) : eRefCounter(source, cloner) {}

    static void* operator new(std::size_t size);
    static void operator delete(void* p);
};

class VoidInstruction : public BaseInstruction {
    E_TYPE(VoidInstruction)
public:
    // Live statements of every class.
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
    // A statement without parts: the action's answer.
    virtual int traverse(CodeAction& action);
};

class BoolInstruction : public BaseInstruction {
    E_TYPE(BoolInstruction)
public:
    // Live conditions of every class.
    static int _InstanceCount;

    BoolInstruction();
    BoolInstruction(BoolInstruction& source, eCloner& cloner);
    ~BoolInstruction() override;

    virtual bool execute(ExecContext* ctx) = 0;
    virtual eString toString(Actor* actor) = 0;
    // A condition without parts: the action's answer.
    virtual int traverse(CodeAction& action);
};

// ---- control flow

// Statements in order, up to the first that shifts.
class BlockInstruction : public VoidInstruction {
    E_TYPE(BlockInstruction)
public:
    eArray<eRef<VoidInstruction>> statements;

    BlockInstruction() = default;
    BlockInstruction(BlockInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    void add(VoidInstruction* statement) { statements.add(eRef<VoidInstruction>(statement)); }

    // No line of its own: each statement at indent + 4.
    void dump(Actor* actor, std::ostream& os, int indent) override;
    ShiftInfo* execute(ExecContext* ctx) override;
    // The statements' texts joined by line breaks.
    eString toString(Actor* actor) override;
    int traverse(CodeAction& action) override;
};

class IfInstruction : public VoidInstruction {
    E_TYPE(IfInstruction)
public:
    IfInstruction() = default;
    IfInstruction(BoolInstruction* condition, VoidInstruction* statement);
    IfInstruction(IfInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    ShiftInfo* execute(ExecContext* ctx) override;
    eString toString(Actor* actor) override;
    int traverse(CodeAction& action) override;

    BoolInstruction* getCondition() const { return condition; }
    VoidInstruction* getStatement() const { return statement; }

protected:
    eRef<BoolInstruction> condition;
    eRef<VoidInstruction> statement;
};

class IfElseInstruction : public IfInstruction {
    E_TYPE(IfElseInstruction)
public:
    IfElseInstruction() = default;
    IfElseInstruction(BoolInstruction* condition, VoidInstruction* statement, VoidInstruction* elseStatement);
    IfElseInstruction(IfElseInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    ShiftInfo* execute(ExecContext* ctx) override;
    eString toString(Actor* actor) override;
    int traverse(CodeAction& action) override;

    VoidInstruction* getElse() const { return elseStatement; }

private:
    eRef<VoidInstruction> elseStatement;
};

// Left and right; the right side is not asked when the left is false.
class AndInstruction : public BoolInstruction {
    E_TYPE(AndInstruction)
public:
    AndInstruction() = default;
    AndInstruction(BoolInstruction* left, BoolInstruction* right);
    AndInstruction(AndInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    bool execute(ExecContext* ctx) override;
    eString toString(Actor* actor) override;
    // The right side is visited before the left.
    int traverse(CodeAction& action) override;

private:
    eRef<BoolInstruction> left, right;
};

class NotInstruction : public BoolInstruction {
    E_TYPE(NotInstruction)
public:
    NotInstruction() = default;
    explicit NotInstruction(BoolInstruction* operand);
    NotInstruction(NotInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    bool execute(ExecContext* ctx) override;
    eString toString(Actor* actor) override;
    int traverse(CodeAction& action) override;

private:
    eRef<BoolInstruction> operand;
};

// Where the script gives no condition: true. One instance may serve any
// number of trees, copies included.
class EmptyBoolInstruction : public BoolInstruction {
    E_TYPE(EmptyBoolInstruction)
public:
    eObject* clone(eCloner&) override { return this; }
    bool execute(ExecContext*) override { return true; }
    eString toString(Actor*) override { return "<empty>"; }
};

// Where the script gives no code: does nothing. Shared like the empty
// condition.
class EmptyVoidInstruction : public VoidInstruction {
    E_TYPE(EmptyVoidInstruction)
public:
    eObject* clone(eCloner&) override { return this; }
    ShiftInfo* execute(ExecContext*) override { return nullptr; }
    eString toString(Actor*) override { return "<empty>"; }
};

// ---- shifts, code of other states, delayed code

// Hands the state machine its ShiftInfo, which stays the statement's own.
class ShiftInstruction : public VoidInstruction {
    E_TYPE(ShiftInstruction)
public:
    ShiftInfo shiftInfo;

    ShiftInstruction() = default;
    // The compiler appends the parameters afterwards.
    ShiftInstruction(State* target, State* owner) : shiftInfo(target, owner) {}
    ShiftInstruction(ShiftInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    ShiftInfo* execute(ExecContext*) override { return &shiftInfo; }
    eString toString(Actor* actor) override;
};

// Runs the same block of the same state in the script this one extends.
class SuperInstruction : public VoidInstruction {
    E_TYPE(SuperInstruction)
public:
    SuperInstruction() = default;
    explicit SuperInstruction(VoidInstruction* statement) : statement(statement) {}
    SuperInstruction(SuperInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    ShiftInfo* execute(ExecContext* ctx) override;
    eString toString(Actor* actor) override;

protected:
    eRef<VoidInstruction> statement;
};

// Runs a statement of another state; made only from archives and copies.
// It shares super's field and running, not its type: its registry parent is
// VoidInstruction.
class OwnerInstruction : public SuperInstruction {
    E_TYPE(OwnerInstruction)
public:
    OwnerInstruction() = default;
    explicit OwnerInstruction(VoidInstruction* statement) : SuperInstruction(statement) {}
    OwnerInstruction(OwnerInstruction& source, eCloner& cloner) : SuperInstruction(source, cloner) {}
    eObject* clone(eCloner& cloner) override;

    eString toString(Actor* actor) override;
};

// In a state's update code: runs the update code of the nearest enclosing
// state that has one.
class OwnerUpdateInstruction : public VoidInstruction {
    E_TYPE(OwnerUpdateInstruction)
public:
    OwnerUpdateInstruction() = default;
    explicit OwnerUpdateInstruction(State* state) : state(state) {}
    OwnerUpdateInstruction(OwnerUpdateInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    ShiftInfo* execute(ExecContext* ctx) override;
    eString toString(Actor*) override { return "owner\n"; }

private:
    State* state = nullptr; // not counted: the state holds this code
};

// Runs its statement for the executing actor once the scene's event system
// has advanced by the delay, outside every state. A queued run holds the
// instruction and the actor counted, and is dropped when it comes due after
// the actor's script has ended or the actor has left the scene.
class AfterInstruction : public VoidInstruction, public eExecable {
    E_TYPE(AfterInstruction)
public:
    AfterInstruction() = default;
    AfterInstruction(float delay, VoidInstruction* statement) : delay(delay), statement(statement) {}
    AfterInstruction(AfterInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    // Queues a run, or runs at once when the delay is 0 or less.
    ShiftInfo* execute(ExecContext* ctx) override;
    eString toString(Actor* actor) override;
    int traverse(CodeAction& action) override;
    // target: the actor. A shift from the statement is fatal.
    void immediateExec(eObject* target) override;

private:
    void run(Actor* actor);

    float delay = 0.0f;
    eRef<VoidInstruction> statement; // may be null
};

// ---- messages, statuses and sends

class Gadget;

// An argument standing for one of the executing actor's gadgets.
class GadgetRef : public eRefCounter {
    E_TYPE(GadgetRef)
public:
    int gadgetIndex = -1;

    GadgetRef() = default;
    explicit GadgetRef(int gadgetIndex) : gadgetIndex(gadgetIndex) {}
    void serialize(eArchive& ar) override;
};

// What messages and status questions share: the name and an argument (a
// gadget reference stands for the executing actor's gadget at its index).
// Copies share the name and the argument.
template <class Instruction>
class GadgetCall : public Instruction {
public:
    GadgetCall() = default;
    GadgetCall(const eString& name, eRefCounter* argument) : name(name), argument(argument) {}
    GadgetCall(GadgetCall& source, eCloner& cloner)
        : Instruction(source, cloner), name(source.name), argument(source.argument)
    {
    }
    // The name, then the argument.
    void serialize(eArchive& ar) override;

    // "<gadget>.<name>( <argument class> )", or "<gadget>.<name>()".
    eString toString(Actor* actor) override;
    virtual Gadget* getGadget(Actor* actor) = 0;

    const eString& getName() const { return name; }
    eRefCounter* getArgument() const { return argument; }

protected:
    eString name;
    eRef<eRefCounter> argument; // may be null
};

// To the gadget at an index of the executing actor's table.
template <class Call>
class IndexedCall : public Call {
public:
    IndexedCall() = default;
    IndexedCall(int gadgetIndex, const eString& name, eRefCounter* argument)
        : Call(name, argument), gadgetIndex(gadgetIndex)
    {
    }
    IndexedCall(IndexedCall& source, eCloner& cloner) : Call(source, cloner), gadgetIndex(source.gadgetIndex) {}
    // The call's record, then the index.
    void serialize(eArchive& ar) override;
    Gadget* getGadget(Actor* actor) override;

private:
    int gadgetIndex = -1;
};

// To a gadget that exists once for the whole program, whatever the actor.
template <class Call>
class StaticCall : public Call {
public:
    StaticCall() = default;
    StaticCall(Gadget* gadget, const eString& name, eRefCounter* argument) : Call(name, argument), gadget(gadget) {}
    eObject* clone(eCloner&) override { return this; }
    // The gadget, then the call's record.
    void serialize(eArchive& ar) override;
    Gadget* getGadget(Actor*) override { return gadget; }

private:
    Gadget* gadget = nullptr; // not counted: static gadgets outlive every script
};

// The object an argument stands for with this actor: a gadget or node
// reference is the actor's gadget or node at its index, anything else is
// itself. ok becomes false for an empty slot.
eRefCounter* resolveArgument(eRefCounter* argument, Actor* actor, bool& ok);

// Sends a named message to a gadget; nothing is sent when a gadget or node
// argument has no entry for the actor.
class BaseMsgInstruction : public GadgetCall<VoidInstruction> {
    E_TYPE(BaseMsgInstruction)
public:
    using GadgetCall::GadgetCall;
    ShiftInfo* execute(ExecContext* ctx) override;
};

class MsgInstruction : public IndexedCall<BaseMsgInstruction> {
    E_TYPE(MsgInstruction)
public:
    using IndexedCall::IndexedCall;
    eObject* clone(eCloner& cloner) override { return new MsgInstruction(*this, cloner); }
};

class StaticMsgInstruction : public StaticCall<BaseMsgInstruction> {
    E_TYPE(StaticMsgInstruction)
public:
    using StaticCall::StaticCall;
};

// Asks a gadget for a named status; false without asking when a gadget or
// node argument has no entry.
class BaseStatusInstruction : public GadgetCall<BoolInstruction> {
    E_TYPE(BaseStatusInstruction)
public:
    using GadgetCall::GadgetCall;
    bool execute(ExecContext* ctx) override;
};

class StatusInstruction : public IndexedCall<BaseStatusInstruction> {
    E_TYPE(StatusInstruction)
public:
    using IndexedCall::IndexedCall;
    eObject* clone(eCloner& cloner) override { return new StatusInstruction(*this, cloner); }
};

class StaticStatusInstruction : public StaticCall<BaseStatusInstruction> {
    E_TYPE(StaticStatusInstruction)
public:
    using StaticCall::StaticCall;
};

// Sends a named message without argument to every actor of the current
// scene that the rule of the class lets through, the sender included; a
// send that reaches nobody prints a warning.
class SendInstruction : public VoidInstruction {
    E_TYPE(SendInstruction)
public:
    SendInstruction() = default;
    explicit SendInstruction(const eString& msgName) : msgName(msgName) {}
    SendInstruction(SendInstruction& source, eCloner& cloner) : VoidInstruction(source, cloner), msgName(source.msgName)
    {
    }
    void serialize(eArchive& ar) override;

    ShiftInfo* execute(ExecContext* ctx) override;
    virtual bool canSendMsgTo(Actor* actor) = 0;
    const eString& getMsgName() const { return msgName; }

protected:
    eString msgName;
};

// The sends whose rule is one name: an actor name, a name prefix or a
// script class name.
class SendToNamed : public SendInstruction {
public:
    SendToNamed() = default;
    SendToNamed(const eString& pattern, const eString& msgName) : SendInstruction(msgName), pattern(pattern) {}
    SendToNamed(SendToNamed& source, eCloner& cloner) : SendInstruction(source, cloner), pattern(source.pattern) {}
    // The message name, then the rule's name.
    void serialize(eArchive& ar) override;

protected:
    eString pattern;
};

// To the actors of that exact name; made only from archives.
class SendInstanceInstruction : public SendToNamed {
    E_TYPE(SendInstanceInstruction)
public:
    using SendToNamed::SendToNamed;
    eObject* clone(eCloner& cloner) override { return new SendInstanceInstruction(*this, cloner); }
    bool canSendMsgTo(Actor* actor) override;
    eString toString(Actor* actor) override;
};

// To the actors whose name starts with the prefix.
class McastInstanceInstruction : public SendToNamed {
    E_TYPE(McastInstanceInstruction)
public:
    using SendToNamed::SendToNamed;
    eObject* clone(eCloner& cloner) override { return new McastInstanceInstruction(*this, cloner); }
    bool canSendMsgTo(Actor* actor) override;
    eString toString(Actor* actor) override;
};

// To the actors whose script is the class or extends it.
class McastClassInstruction : public SendToNamed {
    E_TYPE(McastClassInstruction)
public:
    using SendToNamed::SendToNamed;
    eObject* clone(eCloner& cloner) override { return new McastClassInstruction(*this, cloner); }
    bool canSendMsgTo(Actor* actor) override;
    eString toString(Actor* actor) override;
};

class BcastInstruction : public SendInstruction {
    E_TYPE(BcastInstruction)
public:
    BcastInstruction() = default;
    explicit BcastInstruction(const eString& msgName) : SendInstruction(msgName) {}
    BcastInstruction(BcastInstruction& source, eCloner& cloner) : SendInstruction(source, cloner) {}
    eObject* clone(eCloner& cloner) override;
    bool canSendMsgTo(Actor*) override { return true; }
    eString toString(Actor* actor) override;
};

// To the node one of the actor's node references is bound to, with an
// optional argument; nothing when the reference is unbound. Copies share the
// reference, the name and the argument.
class NodeRefSendInstruction : public VoidInstruction {
    E_TYPE(NodeRefSendInstruction)
    E_HANDLER()
public:
    // Set by the option "-nrlog"; nothing reads it.
    static bool _IsLogEnabled;

    NodeRefSendInstruction() = default;
    NodeRefSendInstruction(NodeRef* nodeRef, const eString& msgName, eRefCounter* argument);
    NodeRefSendInstruction(NodeRefSendInstruction& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    ShiftInfo* execute(ExecContext* ctx) override;
    eString toString(Actor* actor) override;
    NodeRef* getNodeRef() const { return nodeRef; }
    const eString& getMsgName() const { return msgName; }
    eRefCounter* getArgument() const { return argument; }

private:
    eRef<NodeRef> nodeRef;
    eString msgName;
    eRef<eRefCounter> argument;
};

extern unsigned VoidInstruction_ClassID;
extern unsigned BoolInstruction_ClassID;
extern unsigned IfInstruction_ClassID;
extern unsigned AndInstruction_ClassID;
extern unsigned NotInstruction_ClassID;
extern unsigned IfElseInstruction_ClassID;
extern unsigned BlockInstruction_ClassID;
extern unsigned ShiftInstruction_ClassID;
extern unsigned SuperInstruction_ClassID;
extern unsigned OwnerInstruction_ClassID;
extern unsigned OwnerUpdateInstruction_ClassID;
extern unsigned EmptyBoolInstruction_ClassID;
extern unsigned EmptyVoidInstruction_ClassID;
extern unsigned AfterInstruction_ClassID;
extern unsigned GadgetRef_ClassID;
extern unsigned BaseMsgInstruction_ClassID;
extern unsigned MsgInstruction_ClassID;
extern unsigned StaticMsgInstruction_ClassID;
extern unsigned BaseStatusInstruction_ClassID;
extern unsigned StatusInstruction_ClassID;
extern unsigned StaticStatusInstruction_ClassID;
extern unsigned SendInstruction_ClassID;
extern unsigned SendInstanceInstruction_ClassID;
extern unsigned McastInstanceInstruction_ClassID;
extern unsigned McastClassInstruction_ClassID;
extern unsigned BcastInstruction_ClassID;
extern unsigned NodeRefSendInstruction_ClassID;
