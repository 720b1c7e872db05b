// Sends, shifts, node references and event handlers.
#include "script/Parser.h"

#include "core/messages.h"
#include "scene/Node.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/code.h"

namespace emox_parser {

// Numbers the names "#0", "#1" and so on that parseSend gives to the references it makes for
// string targets. Being static, it runs on from one parser to the next.
int Parser::_DummyNodeRefCount = 0;

namespace {

// Handlers and the sends that take no parameter write empty brackets.
void expectEmptyBrackets(Parser& parser)
{
    parser.expect(BGN_PARAM_TK);
    parser.expect(END_PARAM_TK);
}

} // namespace

// ---- node references

eRef<NodeRef> Parser::parseNode(eRef<State> state)
{
    // Both passes read the whole declaration, but only pass 1 acts on it: it checks the names,
    // then either takes a new slot in the node table or re-aims a reference already visible from
    // the state.
    eRef<Token> classToken = tokenizer->getToken(true);
    if (classToken->type != Token::IDENTIFIER)
        error("noderef type must be identifier", classToken);
    eRef<Token> name = tokenizer->getToken(true);
    if (name->type != Token::IDENTIFIER)
        error("noderef name must be identifier", name);
    expect(BGN_PARAM_TK);
    eRef<Token> mask = tokenizer->getToken(true);
    if (mask->type != Token::STRING)
        error("noderef mask must be string", mask);
    expect(END_PARAM_TK);
    // Pass 2 only has to get past the tokens, as pass 1 has added the reference; the caller gets
    // null.
    if (pass != 1)
        return eRef<NodeRef>();

    if (name->text == ME_TK)
        error("noderef me is reserved", name);
    if (name->text == WORLD_TK)
        error("noderef world is invalid", name);
    // The list holds what this one state declares itself. A second declaration in the same state
    // is an error, while a name known from another state goes on to the lookup below.
    eRef<StateInfo> info = findStateInfo(state);
    for (const eString& declared : info->nodeNames)
        if (declared == name->text)
            error(*("noderef " + name->text + " already defined elsewhere: "), name);
    info->nodeNames.add(name->text);

    const eTypeInfo* type = eTypeInfo::getTypeInfoByName(*classToken->text);
    if (!type)
        error(*("Class " + classToken->text + " is not registered."), classToken);
    if (!type->isSpecializationOf(&eNode::_TypeInfo))
        error(*("Class " + classToken->text + " is not eNode or its child."), classToken);

    // A reference visible from here is reused; only an unknown name takes a new slot.
    NodeRef* found = findUpwordsNodeRefByName(name->text, state);
    if (!found) {
        // The index is the count before the increment: with nodeCount at 3 the reference gets 3,
        // its path is added and the count becomes 4. Leaving out one of these steps would put
        // later indexes and paths out of step.
        eRef<NodeRef> ref(new NodeRef(name->text, type, nodeCount));
        state->addNodeRef(ref);
        ns->addNodePath(mask->text);
        ++nodeCount;
        return ref;
    }
    // An inner or derived declaration re-aims the reference it can see.
    if (found->getRequiredType() != type)
        error("invalid noderef type", classToken);
    // The mask is replaced under the existing index, so instructions that already hold this
    // reference follow the new path too.
    ns->setNodePath(found->getNodeIndex(), mask->text);
    return eRef<NodeRef>(found);
}

// ---- event handlers

// Finds the gadget, or the gadget class, that raises an event under a name.
// The first class that raises it gives the result; afterwards only classes
// derived from that one are asked, and such a class replaces the result.
class Parser::EventEnumMsg : public eEnumMsg {
public:
    // A type with index -1 means that the class as a whole raises the event; a null type means
    // that nothing was found.
    const eTypeInfo* resultType = nullptr;
    int32_t resultIndex = -1;
    eString gadgetName;
    eString eventName;
    // What is being asked now. accept sets it before the class handler runs, because enumEvent is
    // not told whose event it receives.
    const eTypeInfo* candidateType = nullptr;
    int32_t candidateIndex = -1;
    eString candidateName;
    bool named = false;

    bool accept(Gadget*, const eTypeInfo* type, const eString& name, int index)
    {
        named = false;
        // With a result of class B, another B or a gadget of B's base is skipped, and a class
        // derived from B is still asked. Equality is tested separately so that a second gadget of
        // the same class cannot displace the first.
        if (resultType && (type == resultType || !type->isSpecializationOf(resultType))) {
            candidateType = nullptr;
            candidateIndex = -1;
            return false;
        }
        candidateType = type;
        candidateIndex = index;
        candidateName = name;
        return true;
    }
    // A class that names itself is matched under that name, as a class.
    void enumName(const char* name) override
    {
        // This overwrites the gadget's own name, so events reported after it match only the
        // class's name. A handler therefore has to give the name before its events.
        candidateName = name;
        named = true;
    }
    void enumEvent(const char* name, const eTypeInfo*) override
    {
        // The index is dropped for a named class, which makes parseWhen build a class handler
        // instead of one for a single gadget.
        if (candidateName == gadgetName && eventName == name) {
            resultType = candidateType;
            resultIndex = named ? -1 : candidateIndex;
        }
    }
};

void Parser::findGadgetByEvent(const eTypeInfo*& type, int& index, const eString& gadgetName,
                               const eString& eventName, State* state)
{
    // The search runs from the state outwards through its owners, taking the inherited states of
    // each before the next owner. With unrelated classes, the innermost gadget that raises the
    // event therefore wins.
    EventEnumMsg m;
    m.gadgetName = gadgetName;
    m.eventName = eventName;
    for (State* s = state; s; s = s->getOwner()) {
        for (State* t = s; t; t = t->getInherited())
            for (const GadgetDesc& d : t->getGadgets())
                if (m.accept(nullptr, d.type, d.name, d.index))
                    d.type->handler(nullptr, &m);
        // An abstract gadget is offered with an empty name and index -1, so its class has to name
        // itself to be matched, and the result is then a class.
        if (eRef<StateInfo> info = stateInfos.findPtr(eRef<State>(s)))
            for (const eRef<AbstractGadget>& g : info->abstractGadgets)
                if (m.accept(nullptr, g->type, eString(), -1))
                    g->type->handler(nullptr, &m);
    }
    type = m.resultType;
    index = m.resultIndex;
}

eRef<When> Parser::parseWhen(eRef<State> state)
{
    // The body is parsed in both passes, which leaves the tokenizer behind it; only pass 2 checks
    // the source and event and builds the handler.
    eRef<Token> source = tokenizer->getToken(true);
    eRef<Token> event;
    eRef<Token> t = tokenizer->getToken(true);
    if (t->is(DOT_TK))
        event = tokenizer->getToken(true);
    else
        tokenizer->ungetToken(t);
    expectEmptyBrackets(*this);
    eRef<VoidInstruction> code = parseVoidInstruction(state);
    if (pass == 1)
        return eRef<When>();

    if (source->type != Token::IDENTIFIER && source->type != Token::STRING)
        error("First param of when must be identifier or string.", source);
    if (!event)
        error("syntax error: \"when gadget.event()\" ", source);
    const eString& name = source->text;
    const eString& msg = event->text;
    eRef<When> when;
    // The order of these tests decides the meaning. A quoted source is taken first, then a capital
    // initial, so a gadget name that begins with A to Z does not reach the gadget search in the
    // last branch.
    if (source->type == Token::STRING) {
        when = new ActorInstanceWhen(name, msg, code);
    } else if ((*name)[0] >= 'A' && (*name)[0] <= 'Z') {
        when = new ActorClassWhen(name, msg, code);
    } else if (name == ME_TK) {
        when = new MeWhen(msg, code);
    } else if (name == WORLD_TK) {
        when = new WorldWhen(msg, code);
    } else {
        const eTypeInfo* type = nullptr;
        int index = -1;
        findGadgetByEvent(type, index, name, msg, state);
        if (index >= 0)
            when = new GadgetInstanceWhen(index, msg, code);
        else if (type)
            when = new GadgetClassWhen(type, msg, code);
        else
            error(*("event " + name + "." + msg + " not exported by any gadget."), source);
    }

    // This list holds only handlers written in this state. It tells a repeated declaration, which
    // is an error, from an equal inherited handler, which is replaced below.
    eRef<StateInfo> info = findStateInfo(state);
    for (const eRef<When>& declared : info->handlers)
        if (declared->equals(when))
            error("when already defined.", source);
    info->handlers.add(when);
    // An equal inherited handler keeps its place in the list.
    eArray<eRef<When>>& whens = state->getWhens();
    for (eRef<When>& inherited : whens)
        if (inherited->equals(when)) {
            // The loop variable is a reference, so this assignment changes the state's own list.
            inherited = when;
            return when;
        }
    whens.add(when);
    return when;
}

// ---- shifts

// Collects the shift parameters of every visible gadget's class.
class Parser::ShiftEnumMsg : public eEnumMsg {
public:
    explicit ShiftEnumMsg(StatusDesc* desc) : desc(desc) {}
    StatusDesc* desc;
    Gadget* gadget = nullptr;
    int32_t gadgetIndex = -1;

    // The index must be set before the class handler is called, as it is the only link from a
    // parameter class back to its gadget. A class that reports two parameter types adds two
    // possibilities.
    void enumShift(const eTypeInfo* type) override
    {
        StatusDesc::Possibility p;
        p.gadget = gadget;
        p.gadgetIndex = gadgetIndex;
        p.paramType = type;
        desc->possibilities.add(p);
    }
};

void Parser::enumShifts(StatusDesc& desc, eRef<State> state)
{
    // One message serves for all gadgets, and classes are not filtered: two gadgets of one class
    // each add their possibilities, told apart by index.
    ShiftEnumMsg m(&desc);
    for (State* s = state; s; s = s->getOwner())
        for (State* t = s; t; t = t->getInherited())
            for (const GadgetDesc& d : t->getGadgets()) {
                m.gadgetIndex = d.index;
                d.type->handler(nullptr, &m);
            }
}

void Parser::parseShiftInfo(ShiftInfo& info, eRef<State> state)
{
    // The token is only peeked at. Without an opening bracket it stays in the tokenizer and the
    // info is left as it was, which is a shift without parameters.
    eRef<Token> open = tokenizer->getToken(true);
    tokenizer->ungetToken(open);
    if (!open->is(BGN_SHIFT_PARAM_TK))
        return;
    StatusDesc desc;
    enumShifts(desc, state);
    if (desc.possibilities.count == 0)
        error("<shift> not exported by any gadget.", open);
    Gadget* gadget = nullptr;
    int index = -1;
    eRef<eRefCounter> param;
    parseOperationParam(gadget, index, param, open, SHIFT_TK, desc, state, BGN_SHIFT_PARAM_TK, END_SHIFT_PARAM_TK);
    info.params.add(ShiftParam(index, param));
}

eRef<VoidInstruction> Parser::parseShift(eRef<State> state)
{
    eRef<Token> first = tokenizer->getToken(true);
    eArray<eString> names;
    names.add(first->text);
    eString fullName = first->text;
    for (;;) {
        eRef<Token> t = tokenizer->getToken(true);
        // The separator arrives as two single colon tokens. "A::B" thus gives the names A and B,
        // with fullName put together again for the error message.
        if (!t->is(":")) {
            tokenizer->ungetToken(t);
            break;
        }
        expect(":");
        eRef<Token> next = tokenizer->getToken(true);
        names.add(next->text);
        fullName += "::";
        fullName += next->text;
    }
    if (pass == 1) {
        // Targets may be declared further down: they are looked up in pass 2.
        ShiftInfo scratch;
        // The parameter is still parsed so that the tokenizer moves past it; the scratch result is
        // dropped.
        parseShiftInfo(scratch, state);
        return eRef<VoidInstruction>();
    }

    State* target = nullptr;
    State* common = nullptr;
    // A single name is looked for among the children of the current state, then among those of
    // each owner in turn, so the nearest match wins.
    if (names.count == 1) {
        for (State* s = state; s && !target; s = s->getOwner())
            target = s->getChild(names[0]);
        if (target)
            common = target->getOwner();
    } else {
        // From the root down; the deepest state passed on the way that holds
        // the current state is where leaving stops. The target itself never
        // is, so a shift to the current state or an owner re-enters it.
        target = ns;
        // From A::B::C, a shift to A::B sets common to the root, then to A, and ends with B as
        // target: B itself is left and entered again.
        for (const eString& n : names) {
            if (state->isInnerStateOf(target))
                common = target;
            target = target->getChild(n);
            if (!target)
                break;
        }
    }
    // Reached with null both when a single name has no match and when a step of a longer path is
    // missing.
    if (!target)
        error(*("state " + fullName + " cannot be found."), first);
    // The parameters are parsed straight into the new instruction. They are matched against
    // gadgets visible from the current state, not from the target.
    eRef<ShiftInstruction> shift(new ShiftInstruction(target, common));
    parseShiftInfo(shift->shiftInfo, state);
    return eRef<VoidInstruction>(shift);
}

// ---- sends

// Collects the parameter classes a node class takes a message with.
class Parser::EnumNodeMsg : public eEnumMsg {
public:
    EnumNodeMsg(StatusDesc* desc, const eString& msgName) : desc(desc), msgName(msgName) {}
    StatusDesc* desc;
    eString msgName;

    // A class may publish one message name with several parameter types, and each becomes a
    // possibility.
    void enumMsg(const char* name, const eTypeInfo* type) override
    {
        if (msgName != name)
            return;
        StatusDesc::Possibility p;
        p.gadgetIndex = -3;
        p.paramType = type;
        desc->possibilities.add(p);
    }
};

void Parser::enumNodeMsgParams(StatusDesc& desc, eRef<Token> msgName, const eTypeInfo* nodeClass)
{
    EnumNodeMsg m(&desc, msgName->text);
    nodeClass->handler(nullptr, &m);
    if (desc.possibilities.count)
        return;
    // The test is for Actor exactly. A class derived from it has to publish the message itself, or
    // the send is an error.
    if (nodeClass != &Actor::_TypeInfo)
        error(*("msg " + msgName->text + " not exported by " + nodeClass->getName() + "."), msgName);
    // An actor's script takes any message, with any one of these parameters.
    const eTypeInfo* const generic[] = {nullptr, &eNode::_TypeInfo, &Gadget::_TypeInfo, &eString2::_TypeInfo,
                                        &eFloat::_TypeInfo};
    for (const eTypeInfo* type : generic) {
        StatusDesc::Possibility p;
        p.gadgetIndex = -2;
        p.paramType = type;
        desc.possibilities.add(p);
    }
}

eRef<VoidInstruction> Parser::parseSend(eRef<State> state)
{
    eRef<Token> target = tokenizer->getToken(true);
    expect(DOT_TK);
    eRef<Token> msg = tokenizer->getToken(true);
    if (msg->type != Token::IDENTIFIER)
        error("must be identifier for msg name: ", msg);

    if (target->type == Token::STRING) {
        expectEmptyBrackets(*this);
        // Actors whose name matches, through a slot of the node table.
        eString name;
        name.printf("#%i", _DummyNodeRefCount++);
        eRef<NodeRef> ref(new NodeRef(name, &Actor::_TypeInfo, nodeCount));
        state->addNodeRef(ref);
        ns->addNodePath("/*/" + target->text);
        ++nodeCount;
        return eRef<VoidInstruction>(new NodeRefSendInstruction(ref, msg->text, nullptr));
    }

    NodeRef* ref = findUpwordsNodeRefByName(target->text, state);
    if (!ref)
        error(*("noderef " + target->text + " not found."), target);
    StatusDesc desc;
    // The class required by the reference decides which parameters are accepted, so a wrong
    // message or parameter is reported while parsing.
    enumNodeMsgParams(desc, msg, ref->getRequiredType());
    Gadget* gadget = nullptr;
    int index = -1;
    eRef<eRefCounter> param;
    parseOperationParam(gadget, index, param, target, msg->text, desc, state, BGN_PARAM_TK, END_PARAM_TK);
    return eRef<VoidInstruction>(new NodeRefSendInstruction(ref, msg->text, param));
}

eRef<VoidInstruction> Parser::parseBcast(eRef<State>)
{
    // Nothing is looked up in the state: the message is kept by name.
    eRef<Token> msg = tokenizer->getToken(true);
    expectEmptyBrackets(*this);
    deprecate(BCAST_TK, msg);
    if (msg->type != Token::IDENTIFIER)
        error("must be identifier for bcast msg name", msg);
    return eRef<VoidInstruction>(new BcastInstruction(msg->text));
}

eRef<VoidInstruction> Parser::parseMcast(eRef<State>)
{
    eRef<Token> target = tokenizer->getToken(true);
    expect(DOT_TK);
    eRef<Token> msg = tokenizer->getToken(true);
    expectEmptyBrackets(*this);
    deprecate(MCAST_TK, target);
    if (msg->type != Token::IDENTIFIER)
        error("must be identifier for mcast", msg);
    // The kind of token picks the instruction: an identifier names a class, a string names
    // instances. Both are kept as text.
    if (target->type == Token::IDENTIFIER)
        return eRef<VoidInstruction>(new McastClassInstruction(target->text, msg->text));
    if (target->type == Token::STRING)
        return eRef<VoidInstruction>(new McastInstanceInstruction(target->text, msg->text));
    // The function has no return after this line, so it relies on error not coming back.
    error("must be identifier or string for mcast target", target);
}

} // namespace emox_parser
