// Statements, conditions and the gadget operations they name.
#include "script/Parser.h"

#include "script/Gadget.h"
#include "script/NodeRef.h"
#include "script/StaticPool.h"
#include "scene/Node.h"

#include <cfloat>
#include <cstdlib>
#include <iostream>

namespace emox_parser {

namespace {

// Deeper statement nesting is refused rather than left to exhaust the stack
// (of the compiler here, of the runtime when the tree runs or dies).
constexpr int kMaxStatementDepth = 256;

// A NUMBER token's value as a float. Values beyond the float range clamp to
// the largest float instead of overflowing the conversion.
float numberValue(const Token* t)
{
    const double d = std::strtod(*t->text, nullptr);
    // A number too large even for a double comes back from strtod as infinity, so these two tests
    // catch 1e999 as well as 1e39.
    if (d > FLT_MAX)
        return FLT_MAX;
    if (d < -FLT_MAX)
        return -FLT_MAX;
    return float(d);
}

// Counts one level of statement recursion for as long as it lives, so every return path of
// parseVoidInstruction gives its level back. A block is a level of its own: an if whose body is a
// block holding one message uses three.
struct StatementNesting {
    StatementNesting(Parser* parser, Token* at) : parser(parser)
    {
        if (++parser->statementDepth > kMaxStatementDepth) {
            eString message;
            message.printf("Statements nest deeper than %i levels: ", kMaxStatementDepth);
            parser->error(*message, at);
        }
    }
    ~StatementNesting() { --parser->statementDepth; }
    Parser* parser;
};

// A message or status test after its names: the gadgets that take it under
// the written gadget name, then the parameter in brackets choosing one.
template <class StaticCall, class IndexedCall, class Result>
eRef<Result> gadgetCall(Parser* parser, eRef<Token> gadgetName, eString& name, const eRef<State>& state,
                        EnumItemType kind)
{
    // The lookup fills desc with every candidate of that name; parseOperationParam then picks one
    // by the written parameter and records in desc.isStatic which kind it was.
    StatusDesc desc;
    parser->findGadgetsByStatusOrMsg(desc, gadgetName, name, state, kind);
    Gadget* gadget = nullptr;
    int gadgetIndex = -1;
    eRef<eRefCounter> param;
    parser->parseOperationParam(gadget, gadgetIndex, param, gadgetName, name, desc, state, BGN_PARAM_TK,
                                END_PARAM_TK);
    // A pool gadget already exists and is bound by pointer. A declared one has no instance yet, so
    // only its index goes into the instruction and gadget is null.
    if (desc.isStatic)
        return eRef<Result>(new StaticCall(gadget, name, param));
    return eRef<Result>(new IndexedCall(gadgetIndex, name, param));
}

} // namespace

// ---- statements

eRef<VoidInstruction> Parser::parseVoidInstruction(eRef<State> state)
{
    // One token read ahead selects the statement kind. Nested statements come back through this
    // method, which is why the depth guard sits at the top, before any branch.
    eRef<Token> t = tokenizer->getToken(true);
    StatementNesting nesting(this, t);

    if (t->is(BGN_BLOCK_TK)) {
        eRef<BlockInstruction> block(new BlockInstruction);
        // End of file needs no test of its own here: the token is given back, parseMsg rereads it,
        // and its identifier check reports the unclosed block.
        for (;;) {
            eRef<Token> next = tokenizer->getToken(true);
            if (next->is(END_BLOCK_TK))
                break;
            tokenizer->ungetToken(next);
            block->add(parseVoidInstruction(state));
        }
        // Blocks that group nothing are dropped from the tree: an empty one becomes an empty
        // instruction, and one with a single statement becomes that statement.
        if (block->statements.length() == 0)
            return eRef<VoidInstruction>(new EmptyVoidInstruction);
        if (block->statements.length() == 1)
            return block->statements[0];
        return eRef<VoidInstruction>(block);
    }
    if (t->is(SHIFT_TK))
        return parseShift(state);
    // Outside pass 2, owner and super only consume their keyword and yield an empty reference, so
    // a tree built then can have gaps where these statements stand.
    if (t->is(OWNER_TK))
        return pass == 2 ? parseOwner(state, t) : eRef<VoidInstruction>();
    if (t->is(SUPER_TK))
        return pass == 2 ? parseSuper(state, t) : eRef<VoidInstruction>();
    if (t->is(SEND_TK))
        return parseSend(state);
    if (t->is(MCAST_TK))
        return parseMcast(state);
    if (t->is(BCAST_TK))
        return parseBcast(state);
    if (t->is(IF_TK)) {
        expect(BGN_PARAM_TK);
        eRef<BoolInstruction> condition = parseBoolInstruction(state);
        expect(END_PARAM_TK);
        eRef<VoidInstruction> statement = parseVoidInstruction(state);
        // The innermost if looks for the else first, so in "if (a) if (b) x else y" the else
        // belongs to the test of b. Any other token is given back as the start of whatever
        // follows.
        eRef<Token> next = tokenizer->getToken(true);
        if (next->is(ELSE_TK)) {
            eRef<VoidInstruction> elseStatement = parseVoidInstruction(state);
            return eRef<VoidInstruction>(new IfElseInstruction(condition, statement, elseStatement));
        }
        tokenizer->ungetToken(next);
        return eRef<VoidInstruction>(new IfInstruction(condition, statement));
    }
    if (t->is(AFTER_TK)) {
        expect(BGN_PARAM_TK);
        eRef<Token> delayToken = tokenizer->getToken(true);
        // A token that is not a number becomes 0 and so shares the error below with zero, negative
        // delays and numbers so small that they round to 0 as a float.
        const float delay = delayToken->type == Token::NUMBER ? numberValue(delayToken) : 0.0f;
        if (!(delay > 0.0f))
            error("positive float expected", delayToken);
        expect(END_PARAM_TK);
        eRef<VoidInstruction> statement = parseVoidInstruction(state);
        return eRef<VoidInstruction>(new AfterInstruction(delay, statement));
    }
    // No keyword matched, so the token must be the gadget name of a message; parseMsg reads it
    // again from the start.
    tokenizer->ungetToken(t);
    return parseMsg(state);
}

eRef<VoidInstruction> Parser::parseMsg(eRef<State> state)
{
    auto identifier = [this]() {
        eRef<Token> t = tokenizer->getToken(true);
        if (t->type != Token::IDENTIFIER)
            error("Must be identifier: ", t);
        return t;
    };
    eRef<Token> gadgetName = identifier();
    expect(DOT_TK);
    eString name = identifier()->text;
    eRef<Token> next;
    // Only the first part names the gadget; the rest, dots included, is the message name.
    // "door.lock.open" asks gadget door for message "lock.open".
    while ((next = tokenizer->getToken(true))->is(DOT_TK)) {
        name += ".";
        name += identifier()->text;
    }
    tokenizer->ungetToken(next);

    return gadgetCall<StaticMsgInstruction, MsgInstruction, VoidInstruction>(this, gadgetName, name, state,
                                                                             MSG_ITEM);
}

eRef<VoidInstruction> Parser::parseOwner(eRef<State> state, eRef<Token> keyword)
{
    // Section numbers are 0 for enter, 1 for update and 2 for leave, with negative values for when
    // blocks. Only update code gets past these tests, and then only in a state that has an owner.
    if (codeSection == 0)
        error("owner in enter block.", keyword);
    if (codeSection == 2)
        error("owner in leave block.", keyword);
    if (codeSection < 0)
        notImplemented("owner in when block.", keyword);
    if (!state->getOwner())
        error("owner in root update.", keyword);
    return eRef<VoidInstruction>(new OwnerUpdateInstruction(state));
}

eRef<VoidInstruction> Parser::parseSuper(eRef<State> state, eRef<Token> keyword)
{
    if (codeSection < 0)
        notImplemented("super in when block.", keyword);
    if (!findBaseState(state))
        error("no super actor.", keyword);
    // The section's own code replaces the inherited one only once the whole
    // section is compiled: what the state holds now is the base script's.
    VoidInstruction* code = codeSection == 0   ? state->getEnterCode()
                            : codeSection == 1 ? state->getUpdateCode()
                                               : state->getLeaveCode();
    // A base state without code in this section is no error: super then does nothing.
    if (!code)
        return eRef<VoidInstruction>(new EmptyVoidInstruction);
    return eRef<VoidInstruction>(new SuperInstruction(code));
}

// Prints a notice and lets compilation go on, unlike notImplemented, which ends in error().
void Parser::deprecate(const char* what, eRef<Token> token)
{
    std::cout << " *** INFO: " << what << " is deprecated: " << *token->toString() << std::endl;
}

// The token is not used: error() receives a null one, so the message is raised without a source
// token.
void Parser::notImplemented(const char* what, eRef<Token>)
{
    error(*(eString("NOT IMPLEMENTED: ") + what), nullptr);
}

// ---- conditions

eRef<BoolInstruction> Parser::parseBoolInstruction(eRef<State> state)
{
    eRef<BoolInstruction> result;
    // The chain nests one And per test: bounded like statements.
    for (int tests = 1;; ++tests) {
        eRef<Token> t = tokenizer->getToken(true);
        // From the second test on, an AND must come first, written as one token or as two in a
        // row. The operands nest to the left: a, b and c become And(And(a, b), c).
        if (result) {
            if (!t->is(AND_TK))
                error(*("'" + eString(AND_TK) + "' expected."), t);
            t = tokenizer->getToken(true);
            if (t->is(AND_TK))
                t = tokenizer->getToken(true);
        } else if (t->is(AND_TK)) {
            error("unexpected AND op", t);
        }
        if (tests > kMaxStatementDepth) {
            eString message;
            message.printf("Conditions chain more than %i tests: ", kMaxStatementDepth);
            error(*message, t);
        }
        // A NOT covers just the one test after it: "not a and b" negates a alone.
        const bool negated = t->is(NOT_TK);
        if (!negated)
            tokenizer->ungetToken(t);
        eRef<BoolInstruction> test = parseStatusInstruction(state);
        if (negated)
            test = new NotInstruction(test);
        result = result ? eRef<BoolInstruction>(new AndInstruction(result, test)) : test;

        // The closing bracket is only peeked at, because the caller expects to read it itself.
        // Anything else sends the loop round again, where it has to be an AND.
        eRef<Token> next = tokenizer->getToken(true);
        tokenizer->ungetToken(next);
        if (next->is(END_PARAM_TK))
            return result;
    }
}

eRef<BoolInstruction> Parser::parseStatusInstruction(eRef<State> state)
{
    eRef<Token> gadgetName = tokenizer->getToken(true);
    expect(DOT_TK);
    // A status name is a single part, whereas parseMsg joins dotted ones. The token type is not
    // tested here; a name that no gadget exports ends in the lookup's error.
    eString name = tokenizer->getToken(true)->text;

    return gadgetCall<StaticStatusInstruction, StatusInstruction, BoolInstruction>(this, gadgetName, name, state,
                                                                                   STATUS_ITEM);
}

// ---- gadget operations

eString StatusDesc::getPossibilities() const
{
    // Builds the list of accepted parameter types for error messages, in candidate order and
    // separated by slashes.
    eString text;
    for (int i = 0; i < possibilities.length(); ++i) {
        if (i)
            text += "/";
        const eTypeInfo* type = possibilities[i].paramType;
        text += type ? type->getName() : "< no param >";
    }
    return text;
}

void Parser::StatusEnumMsg::enumName(const char* name)
{
    // Replaces the match made on the gadget's declared name, in either direction. It affects only
    // what the class enumerates after this call.
    nameMatches = prefix == name;
}

void Parser::StatusEnumMsg::enumStatus(const char* name, const eTypeInfo* paramType)
{
    offer(STATUS_ITEM, name, paramType);
}

void Parser::StatusEnumMsg::enumMsg(const char* name, const eTypeInfo* paramType)
{
    offer(MSG_ITEM, name, paramType);
}

void Parser::StatusEnumMsg::offer(EnumItemType itemKind, const char* name, const eTypeInfo* paramType)
{
    // One name may be offered several times with different parameter types. Each offer is kept as
    // its own candidate, and parseOperationParam chooses between them.
    if (kind != itemKind || !nameMatches || !(itemName == name))
        return;
    StatusDesc::Possibility p;
    p.gadget = gadget;
    p.gadgetIndex = gadgetIndex;
    p.paramType = paramType;
    p.isStatic = isStatic;
    desc->possibilities.add(p);
}

// Collects candidates from the inside out: the state, the states it inherits from, then the same
// for each owner, and the static pool last. parseOperationParam takes the first that fits, so this
// order decides which gadget wins.
void Parser::findGadgetsByStatusOrMsg(StatusDesc& desc, eRef<Token> gadgetName, eString& name, State* state,
                                      EnumItemType kind)
{
    StatusEnumMsg msg;
    msg.sender = this;
    msg.desc = &desc;
    msg.prefix = gadgetName->text;
    msg.itemName = name;
    msg.kind = kind;
    if (msg.prefix == "")
        error("if ( _prefix ==  )", gadgetName);

    // The classes are asked, not instances: no gadget exists yet.
    for (State* s = state; s; s = s->getOwner())
        for (State* t = s; t; t = t->getInherited())
            for (const GadgetDesc& d : t->getGadgets()) {
                msg.gadget = nullptr;
                msg.isStatic = false;
                msg.gadgetIndex = d.index;
                // Must be set anew before each handler call, since enumName may have changed it
                // for the gadget asked before.
                msg.nameMatches = msg.prefix == d.name;
                d.type->handler(nullptr, &msg);
            }
    // Pool gadgets are live objects, so the instance itself answers. Coming last, they are hidden
    // by a declared gadget that offers the same name and parameter type.
    for (int i = 0; i < theStaticPool.getCount(); ++i) {
        Gadget* g = theStaticPool.getGadget(i);
        msg.gadget = g;
        msg.isStatic = true;
        msg.gadgetIndex = -1;
        msg.nameMatches = msg.prefix == g->getName();
        g->vhandler(&msg);
    }
    if (desc.possibilities.length() == 0)
        error(*((kind == MSG_ITEM ? "msg " : "status ") + msg.prefix + "." + name + " not exported by any gadget."),
              gadgetName);
}

// Reads the optional bracketed parameter and settles which candidate is meant. On return exactly
// one of gadget and gadgetIndex identifies the target, as desc.isStatic tells, and param stays
// empty for an operation without a parameter.
void Parser::parseOperationParam(Gadget*& gadget, int& gadgetIndex, eRef<eRefCounter>& param,
                                 eRef<Token> gadgetName, eString operation, StatusDesc& desc, eRef<State> state,
                                 const char* open, const char* close)
{
    gadget = nullptr;
    gadgetIndex = -1;
    param = eRef<eRefCounter>();
    desc.isStatic = false;
    auto choose = [&](const StatusDesc::Possibility& p) {
        gadget = p.gadget;
        gadgetIndex = p.gadgetIndex;
        desc.isStatic = p.isStatic;
    };

    eRef<Token> t = tokenizer->getToken(true);
    if (!t->is(open)) {
        // Without an opening bracket only a candidate that takes no parameter will do. The token
        // read belongs to the code that follows and is given back.
        for (const StatusDesc::Possibility& p : desc.possibilities)
            if (!p.paramType) {
                tokenizer->ungetToken(t);
                choose(p);
                return;
            }
        error(*(gadgetName->text + "." + operation + " requires " + desc.getPossibilities() + " parameter."),
              gadgetName);
    }

    // From here t is the first token inside the brackets. The lambda fits captures it by reference
    // and tests the same token against each candidate.
    t = tokenizer->getToken(true);
    auto number = [this]() {
        eRef<Token> n = tokenizer->getToken(true);
        if (n->type != Token::NUMBER)
            error("must be number: ", n);
        return numberValue(n);
    };
    // Past a first NUMBER: whether a "," follows, given back when not.
    auto comma = [this]() {
        eRef<Token> u = tokenizer->getToken(true);
        if (u->is(COMA_TK))
            return true;
        tokenizer->ungetToken(u);
        return false;
    };
    const StatusDesc::Possibility* chosen = nullptr;
    const StatusDesc::Possibility* pairAfter = nullptr; // a pair listed after the triple tried
    // Tries one parameter type. A false result must leave the token stream as it was, so that the
    // next candidate starts from the same place; once a comma has been consumed there is no way
    // back, and a mismatch is fatal.
    auto fits = [&](const eTypeInfo* type) -> bool {
        if (!type) {
            // Also between "[" and "]".
            if (!t->is(END_PARAM_TK))
                return false;
            tokenizer->ungetToken(t);
            return true;
        }
        if (type == &eFloat::_TypeInfo) {
            if (t->type != Token::NUMBER)
                return false;
            param = new eFloat(numberValue(t));
            return true;
        }
        if (type == &eString2::_TypeInfo) {
            if (t->type != Token::STRING)
                return false;
            param = new eString2(t->text);
            return true;
        }
        if (type == &eFloatPair::_TypeInfo || type == &eFloatTriple::_TypeInfo) {
            // A lone number is declined here, with the token after it given back, so a float
            // candidate further down the list can still take it.
            if (t->type != Token::NUMBER || !comma())
                return false;
            const float first = numberValue(t);
            const float second = number();
            if (type == &eFloatPair::_TypeInfo) {
                param = new eFloatPair(first, second);
                return true;
            }
            // A class that takes a triple or a pair lists the triple first;
            // two numbers then go to its pair rather than stopping the
            // compilation, which would leave the pair unreachable.
            eRef<Token> u = tokenizer->getToken(true);
            // With a triple and a later pair on offer, "1, 2" followed by the closing bracket
            // becomes the pair (1, 2), and chosen moves to the pair's candidate, which may belong
            // to another gadget. With no such pair, the expect below reports the missing comma.
            if (!u->is(COMA_TK) && pairAfter) {
                tokenizer->ungetToken(u);
                param = new eFloatPair(first, second);
                chosen = pairAfter;
                return true;
            }
            tokenizer->ungetToken(u);
            expect(COMA_TK);
            const float third = number();
            param = new eFloatTriple(first, second, third);
            return true;
        }
        if (t->type != Token::IDENTIFIER)
            return false;
        if (type->isSpecializationOf(&Gadget::_TypeInfo)) {
            // The parameter stores the gadget's index, not a pointer. An unknown name, or one of
            // the wrong class, merely rules out this candidate.
            const int index = findGadgetByName(t->text, type, state);
            if (index < 0)
                return false;
            param = new GadgetRef(index);
            return true;
        }
        if (type->isSpecializationOf(&eNode::_TypeInfo)) {
            // Outside pass 2 an identifier is accepted without lookup and param stays empty; the
            // name is resolved in pass 2.
            if (pass != 2)
                return true;
            NodeRef* ref = findUpwordsNodeRefByName(t->text, state);
            if (!ref)
                return false;
            // An unknown name lets the next candidate try, but a node reference that exists with
            // the wrong type stops the compilation at once.
            if (!ref->getRequiredType() || !ref->getRequiredType()->isSpecializationOf(type))
                error(*("noderef " + ref->getName() + " must be " + type->getName()), t);
            param = ref;
            return true;
        }
        return false;
    };

    for (int i = 0; i < desc.possibilities.count; ++i) {
        const StatusDesc::Possibility& p = desc.possibilities[i];
        // Looked up afresh for each candidate, and only among those after it: a pair listed before
        // the triple has already had its turn.
        pairAfter = nullptr;
        if (p.paramType == &eFloatTriple::_TypeInfo)
            for (int j = i + 1; j < desc.possibilities.count && !pairAfter; ++j)
                if (desc.possibilities[j].paramType == &eFloatPair::_TypeInfo)
                    pairAfter = &desc.possibilities[j];
        chosen = &p;
        if (fits(p.paramType)) {
            // Uses chosen rather than p, because fits may have switched from the triple to the
            // pair. The first fit is final: if the closing bracket does not follow, later
            // candidates are not tried.
            choose(*chosen);
            expect(close);
            return;
        }
    }
    error(*("I don't know how to parse " + desc.getPossibilities()), t);
}

} // namespace emox_parser
