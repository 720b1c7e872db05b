/*
 * Runs, copies, archives and visits trees of script instructions. execute, toString and traverse
 * start at a root and recurse into its parts, using required parts without null tests. That holds
 * because loading refuses a required part that is missing or of the wrong class; an instruction
 * made by a default constructor must be loaded before it is used. A shift found during execute
 * travels back up as a pointer, while a traversal is steered by the numbers its CodeAction
 * answers.
 */
#include "script/code.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "script/Gadget.h"
#include "script/NodeRef.h"
#include "script/State.h"
#include "script/StaticPool.h"

#include <new>
#include <ostream>
#include <string>

// The parent named here is the one the registry's type tests go by, and loadPart applies such a
// test to each part it reads. Changing a parent therefore changes which records load.
E_REGISTER_ABSTRACT(VoidInstruction, 0x22001, eRefCounter, &eObject::handler)
E_REGISTER_ABSTRACT(BoolInstruction, 0x22002, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(IfInstruction, 0x22004, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(AndInstruction, 0x22005, BoolInstruction, &eObject::handler)
E_REGISTER_CLASS(NotInstruction, 0x22006, BoolInstruction, &eObject::handler)
E_REGISTER_CLASS(IfElseInstruction, 0x22007, IfInstruction, &eObject::handler)
E_REGISTER_ABSTRACT(BaseStatusInstruction, 0x22208, BoolInstruction, &eObject::handler)
E_REGISTER_CLASS(StatusInstruction, 0x22008, BaseStatusInstruction, &eObject::handler)
E_REGISTER_CLASS(StaticStatusInstruction, 0x22308, BaseStatusInstruction, &eObject::handler)
E_REGISTER_ABSTRACT(BaseMsgInstruction, 0x2220b, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(MsgInstruction, 0x2200b, BaseMsgInstruction, &eObject::handler)
E_REGISTER_CLASS(StaticMsgInstruction, 0x2230b, BaseMsgInstruction, &eObject::handler)
E_REGISTER_CLASS(BlockInstruction, 0x2200a, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(ShiftInstruction, 0x22003, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(SuperInstruction, 0x2200c, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(OwnerInstruction, 0x22018, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(OwnerUpdateInstruction, 0x22019, VoidInstruction, &eObject::handler)
E_REGISTER_ABSTRACT(SendInstruction, 0x20011, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(SendInstanceInstruction, 0x20012, SendInstruction, &eObject::handler)
E_REGISTER_CLASS(McastInstanceInstruction, 0x20013, SendInstruction, &eObject::handler)
E_REGISTER_CLASS(McastClassInstruction, 0x20014, SendInstruction, &eObject::handler)
E_REGISTER_CLASS(BcastInstruction, 0x20015, SendInstruction, &eObject::handler)
E_REGISTER_CLASS(NodeRefSendInstruction, 0x20018, VoidInstruction, &NodeRefSendInstruction::handler)
E_REGISTER_CLASS(EmptyBoolInstruction, 0x22016, BoolInstruction, &eObject::handler)
E_REGISTER_CLASS(EmptyVoidInstruction, 0x22017, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(AfterInstruction, 0x20019, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(GadgetRef, 0x1321f152, eRefCounter, &eObject::handler)

int VoidInstruction::_InstanceCount = 0;
int BoolInstruction::_InstanceCount = 0;

// ---- the bases

void* BaseInstruction::operator new(std::size_t size)
{
    // Declared in the class, this pair hides any operator new and delete of the base classes, so
    // instructions come from the global heap. The two must be changed together, or memory would be
    // returned to a different allocator.
    return ::operator new(size);
}

void BaseInstruction::operator delete(void* p)
{
    ::operator delete(p);
}

VoidInstruction::VoidInstruction()
{
    ++_InstanceCount;
}

VoidInstruction::VoidInstruction(VoidInstruction& source, eCloner& cloner) : BaseInstruction(source, cloner)
{
    // Copies count as well, since the destructor takes one off for every object; without this the
    // count would fall below the number alive.
    ++_InstanceCount;
}

VoidInstruction::~VoidInstruction()
{
    --_InstanceCount;
}

ShiftInfo* VoidInstruction::execute(ExecContext*)
{
    // Null means that no shift happened, so the enclosing block goes on with its next statement.
    return nullptr;
}

void VoidInstruction::dump(Actor* actor, std::ostream& os, int indent)
{
    // Only the first line gets the indent. A statement whose text has several lines, such as an if
    // around a block, prints the others as toString made them.
    os << std::string(size_t(indent > 0 ? indent : 0), ' ') << toString(actor) << std::endl;
}

eString VoidInstruction::toString(Actor*)
{
    return eString();
}

int VoidInstruction::traverse(CodeAction& action)
{
    // The answer goes up unchanged, 1 included. The enclosing compound takes a 1 from a part as
    // the end of its own visit, so the parts after this one are not visited.
    return action.voidAction(this);
}

BoolInstruction::BoolInstruction()
{
    ++_InstanceCount;
}

BoolInstruction::BoolInstruction(BoolInstruction& source, eCloner& cloner) : BaseInstruction(source, cloner)
{
    ++_InstanceCount;
}

BoolInstruction::~BoolInstruction()
{
    --_InstanceCount;
}

int BoolInstruction::traverse(CodeAction& action)
{
    return action.boolAction(this);
}

// ---- archive records
//
// A compiled tree never holds a null part, and each part has the class its
// field names: a loaded record that breaks either is a damaged archive, and
// is refused before any code runs.

namespace {

[[noreturn]] void badPart(eArchive& ar, const char* holder, const char* what, const eSerializable* found,
                          const eTypeInfo* expected)
{
    // The null case has to end here, because the other message reads the type of the object found.
    if (!found)
        errorf("%s: bad archive: %s with no %s.", ar.name(), holder, what);
    errorf("%s: bad archive: the %s of %s is of class %s, not %s.", ar.name(), what, holder,
           found->getType()->getName(), expected->getName());
}

template <class T>
T* loadPart(eArchive& ar, const char* holder, const char* what, bool optional)
{
    // The object is read under the general type first, so that one of the wrong class can still be
    // named in the error.
    eSerializable* found = nullptr;
    ar.serializeObject(found);
    T* part = dynamic_cast<T*>(found);
    // Both tests are needed, since the C++ base and the registry parent can differ:
    // OwnerInstruction derives from SuperInstruction in C++ but is registered below
    // VoidInstruction. A null object passes only when the part is optional; a condition found
    // where a statement belongs fails the cast and is refused.
    if (found ? !part || !found->getType()->isSpecializationOf(&T::_TypeInfo) : !optional)
        badPart(ar, holder, what, found, &T::_TypeInfo);
    return part;
}

// Loading drops what it held first, then holds the object read.
template <class T>
void serializePart(eArchive& ar, eRef<T>& part, const char* holder, const char* what, bool optional = false)
{
    if (ar.isLoading()) {
        part = nullptr;
        part = loadPart<T>(ar, holder, what, optional);
    } else {
        ar << part;
    }
}

// States are held by plain pointers, so serializePart, which fills a counted reference, does not
// fit. A counted reference from code back to the state that holds it would form a cycle and keep
// both alive.
void serializeState(eArchive& ar, State*& state, const char* holder, const char* what, bool optional)
{
    if (ar.isLoading())
        state = loadPart<State>(ar, holder, what, optional);
    else
        ar.serializeObject(state);
}

} // namespace

void BlockInstruction::serialize(eArchive& ar)
{
    int n = statements.count;
    ar.swap4(&n);
    if (!ar.isLoading()) {
        for (eRef<VoidInstruction>& s : statements)
            ar << s;
        return;
    }
    statements.create(0, 0);
    // The count is checked before any room is made for it. Taken as unsigned, a damaged count of
    // -1 is tested as 4294967295 and not as a small number.
    ar.checkCount(unsigned(n), 4);
    statements.create(0, n);
    for (int i = 0; i < n; ++i) {
        // Each statement is read into a local reference and added only when it has passed the
        // check, so the array never holds a null entry.
        eRef<VoidInstruction> s;
        serializePart(ar, s, "BlockInstruction", "statement");
        statements.add(s);
    }
}

void IfInstruction::serialize(eArchive& ar)
{
    // The name comes from the type record because IfElseInstruction loads through here as well,
    // and an error should name the class actually being read.
    serializePart(ar, condition, getType()->getName(), "condition");
    serializePart(ar, statement, getType()->getName(), "statement");
}

void IfElseInstruction::serialize(eArchive& ar)
{
    // The inherited parts come first in the record; the order must stay the same for saving and
    // loading.
    IfInstruction::serialize(ar);
    serializePart(ar, elseStatement, "IfElseInstruction", "else statement");
}

void AndInstruction::serialize(eArchive& ar)
{
    serializePart(ar, left, "AndInstruction", "left condition");
    serializePart(ar, right, "AndInstruction", "right condition");
}

void NotInstruction::serialize(eArchive& ar)
{
    serializePart(ar, operand, "NotInstruction", "operand");
}

void ShiftInfo::serialize(eArchive& ar)
{
    // A shift without a target (or owner) is the state machine's to refuse.
    serializeState(ar, target, "ShiftInstruction", "target", true);
    serializeState(ar, owner, "ShiftInstruction", "owner", true);
    if (ar.version() < 112)
        return;
    int n = params.count;
    ar.swap4(&n);
    if (ar.isLoading()) {
        params.create(0, 0);
        ar.checkCount(unsigned(n), 8);
        params.create(n, n);
    }
    // One loop serves both directions. When loading, create(n, n) has already made n parameters
    // with index -1 and no value for the loop to fill, whereas a block starts empty and adds.
    for (ShiftParam& p : params) {
        ar.swap4(&p.gadgetIndex);
        serializePart(ar, p.value, "ShiftInstruction", "parameter value", true);
    }
}

void ShiftInstruction::serialize(eArchive& ar)
{
    shiftInfo.serialize(ar);
}

void SuperInstruction::serialize(eArchive& ar)
{
    serializePart(ar, statement, getType()->getName(), "statement");
}

void OwnerUpdateInstruction::serialize(eArchive& ar)
{
    // Unlike the states of a shift, this one is required: a record without it is refused.
    serializeState(ar, state, "OwnerUpdateInstruction", "state", false);
}

void AfterInstruction::serialize(eArchive& ar)
{
    // The delay is a float and passes through swap4 as its four bytes, without conversion to an
    // integer.
    ar.swap4(&delay);
    serializePart(ar, statement, "AfterInstruction", "statement", true);
}

void GadgetRef::serialize(eArchive& ar)
{
    ar.swap4(&gadgetIndex);
}

template <class Instruction>
void GadgetCall<Instruction>::serialize(eArchive& ar)
{
    ar << name;
    // The base class is a template parameter here, so getType is found only through this->. It
    // also makes an error name the concrete message or status class.
    serializePart(ar, argument, this->getType()->getName(), "argument", true);
}

template <class Call>
void IndexedCall<Call>::serialize(eArchive& ar)
{
    Call::serialize(ar);
    ar.swap4(&gadgetIndex);
}

// A static gadget goes into archives as its class: the pool holds one
// gadget of each static class.
template <class Call>
void StaticCall<Call>::serialize(eArchive& ar)
{
    // The gadget stands before the name and argument, whereas IndexedCall writes its index after
    // them. Both orders belong to the archive format, so neither can be brought into line with the
    // other without making existing records unreadable.
    theStaticPool.serializeGadget(ar, gadget);
    Call::serialize(ar);
}

// The bodies of these templates are visible only in this file, so each combination in use must be
// listed; a new kind of call without its line here would fail to link.
template void GadgetCall<VoidInstruction>::serialize(eArchive&);
template void GadgetCall<BoolInstruction>::serialize(eArchive&);
template void IndexedCall<BaseMsgInstruction>::serialize(eArchive&);
template void IndexedCall<BaseStatusInstruction>::serialize(eArchive&);
template void StaticCall<BaseMsgInstruction>::serialize(eArchive&);
template void StaticCall<BaseStatusInstruction>::serialize(eArchive&);

void SendInstruction::serialize(eArchive& ar)
{
    ar << msgName;
}

void SendToNamed::serialize(eArchive& ar)
{
    SendInstruction::serialize(ar);
    ar << pattern;
}

void NodeRefSendInstruction::serialize(eArchive& ar)
{
    serializePart(ar, nodeRef, "NodeRefSendInstruction", "node reference");
    ar << msgName;
    serializePart(ar, argument, "NodeRefSendInstruction", "argument", true);
}

// ---- block

BlockInstruction::BlockInstruction(BlockInstruction& source, eCloner& cloner) : VoidInstruction(source, cloner)
{
    // Room for all the statements is made at once, and the copies are added in the source's order,
    // which is the order they run in.
    statements.create(0, source.statements.count);
    for (VoidInstruction* s : source.statements)
        statements.add(cloner.clone(s));
}

eObject* BlockInstruction::clone(eCloner& cloner)
{
    return new BlockInstruction(*this, cloner);
}

ShiftInfo* BlockInstruction::execute(ExecContext* ctx)
{
    // For the statements message, shift, message, the last one never runs. The pointer returned
    // leads into the shift instruction itself, so the caller must not delete it.
    for (VoidInstruction* s : statements)
        if (ShiftInfo* shift = s->execute(ctx))
            return shift;
    return nullptr;
}

void BlockInstruction::dump(Actor* actor, std::ostream& os, int indent)
{
    // Each level of block adds its own 4: dumped at indent 0, its statements stand at 4, and those
    // of a block directly inside it at 8.
    for (VoidInstruction* s : statements)
        s->dump(actor, os, indent + 4);
}

eString BlockInstruction::toString(Actor* actor)
{
    eString text;
    for (int i = 0; i < statements.count; ++i) {
        // The break goes before every statement but the first, so the text neither starts nor ends
        // with an added one, and an empty block gives empty text.
        if (i)
            text += "\n";
        text += statements[i]->toString(actor);
    }
    return text;
}

namespace {

// The parts of a compound instruction after its own action answered 0: 2
// stops everything, 1 ends the visit of this compound.
template <class... Part>
int traverseParts(CodeAction& action, const eRef<Part>&... parts)
{
    int answer = 0;
    // The fold visits the parts from left to right and stops at the first answer other than 0.
    // With the answers 0, 1 the third part is not visited and the result is 0; with 0, 2 the
    // result is 2. The bool only gives the fold a place to go; answer carries the result.
    [[maybe_unused]] const bool allWent = (... && ((answer = parts->traverse(action)) == 0));
    return answer == 2 ? 2 : 0;
}

// The compound's own answer: 2 stops, 1 skips its parts, 0 goes on (-1 here).
int ownAnswer(int answer)
{
    // A 1 becomes 0 so that skipping the parts of one compound does not also end the visit of the
    // compound around it. Callers return any result from 0 up and go on only at -1.
    return answer == 2 ? 2 : answer == 1 ? 0 : -1;
}

} // namespace

int BlockInstruction::traverse(CodeAction& action)
{
    if (const int own = ownAnswer(action.voidAction(this)); own >= 0)
        return own;
    // The rule of traverseParts for a list of any length: a 1 from a statement ends this block but
    // is reported as 0, and only a 2 travels further up.
    for (VoidInstruction* s : statements)
        if (const int answer = s->traverse(action); answer != 0)
            return answer == 2 ? 2 : 0;
    return 0;
}

// ---- if, if/else

IfInstruction::IfInstruction(BoolInstruction* condition, VoidInstruction* statement)
    : condition(condition), statement(statement)
{
}

IfInstruction::IfInstruction(IfInstruction& source, eCloner& cloner)
    : VoidInstruction(source, cloner), condition(cloner.clone(source.condition)),
      statement(cloner.clone(source.statement))
{
}

eObject* IfInstruction::clone(eCloner& cloner)
{
    return new IfInstruction(*this, cloner);
}

ShiftInfo* IfInstruction::execute(ExecContext* ctx)
{
    // A false condition gives the same null as a statement that did not shift, so the code around
    // the if simply goes on.
    return condition->execute(ctx) ? statement->execute(ctx) : nullptr;
}

eString IfInstruction::toString(Actor* actor)
{
    return "if ( " + condition->toString(actor) + " ) " + statement->toString(actor);
}

int IfInstruction::traverse(CodeAction& action)
{
    if (const int own = ownAnswer(action.voidAction(this)); own >= 0)
        return own;
    return traverseParts(action, condition, statement);
}

IfElseInstruction::IfElseInstruction(BoolInstruction* condition, VoidInstruction* statement,
                                     VoidInstruction* elseStatement)
    : IfInstruction(condition, statement), elseStatement(elseStatement)
{
}

IfElseInstruction::IfElseInstruction(IfElseInstruction& source, eCloner& cloner)
    : IfInstruction(source, cloner), elseStatement(cloner.clone(source.elseStatement))
{
}

eObject* IfElseInstruction::clone(eCloner& cloner)
{
    return new IfElseInstruction(*this, cloner);
}

ShiftInfo* IfElseInstruction::execute(ExecContext* ctx)
{
    // The condition is asked once and exactly one branch runs, so a shift can come from that
    // branch alone.
    return condition->execute(ctx) ? statement->execute(ctx) : elseStatement->execute(ctx);
}

eString IfElseInstruction::toString(Actor* actor)
{
    return "if ( " + condition->toString(actor) + " )  " + statement->toString(actor) + "; else " +
           elseStatement->toString(actor);
}

int IfElseInstruction::traverse(CodeAction& action)
{
    if (const int own = ownAnswer(action.voidAction(this)); own >= 0)
        return own;
    // A 1 from the first statement leaves the else statement unvisited, as the two are parts of
    // the same compound.
    return traverseParts(action, condition, statement, elseStatement);
}

// ---- and, not

AndInstruction::AndInstruction(BoolInstruction* left, BoolInstruction* right) : left(left), right(right) {}

AndInstruction::AndInstruction(AndInstruction& source, eCloner& cloner)
    : BoolInstruction(source, cloner), left(cloner.clone(source.left)), right(cloner.clone(source.right))
{
}

eObject* AndInstruction::clone(eCloner& cloner)
{
    return new AndInstruction(*this, cloner);
}

bool AndInstruction::execute(ExecContext* ctx)
{
    // When the left side is false, a status question on the right is never put to its gadget.
    return left->execute(ctx) && right->execute(ctx);
}

eString AndInstruction::toString(Actor* actor)
{
    return left->toString(actor) + " & " + right->toString(actor);
}

int AndInstruction::traverse(CodeAction& action)
{
    if (const int own = ownAnswer(action.boolAction(this)); own >= 0)
        return own;
    // Since the right side goes first, a 1 from it means that the left side is not visited at all.
    return traverseParts(action, right, left);
}

NotInstruction::NotInstruction(BoolInstruction* operand) : operand(operand) {}

NotInstruction::NotInstruction(NotInstruction& source, eCloner& cloner)
    : BoolInstruction(source, cloner), operand(cloner.clone(source.operand))
{
}

eObject* NotInstruction::clone(eCloner& cloner)
{
    return new NotInstruction(*this, cloner);
}

bool NotInstruction::execute(ExecContext* ctx)
{
    return !operand->execute(ctx);
}

eString NotInstruction::toString(Actor* actor)
{
    return "!" + operand->toString(actor);
}

int NotInstruction::traverse(CodeAction& action)
{
    if (const int own = ownAnswer(action.boolAction(this)); own >= 0)
        return own;
    // With a single part the helper only turns a 1 into 0 and lets a 2 through, so a skipped
    // operand does not end the visit of the compound around this one.
    return traverseParts(action, operand);
}
