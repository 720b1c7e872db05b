#include "script/Parser.h"

#include "core/Cloner.h"
#include "core/Logf.h"
#include "scene/Factory.h"
#include "script/Actor.h"
#include "script/Anim.h"
#include "script/NodeRef.h"
#include "script/PPTokenizer.h"
#include "script/PropertyCompleter.h"
#include "script/code.h"
#include "script/When.h"
#include "script/collision.h"
#include "script/gadgets.h"

#include <cstring>
#include <iostream>

namespace emox_parser {

E_REGISTER_CLASS(BaseState, 0x7ea0100, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(AbstractGadget, 0x7ea0101, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(StateInfo, 0x7ea0102, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(Parser, 0x7ea0200, eObject, &eObject::handler)

const char* const PERSISTENT_TK = "persistent";
const char* const ACTOR_TK = "actor";
const char* const EXTENDS_TK = "extends";
const char* const STATE_TK = "state";
const char* const DEFAULT_TK = "default";
const char* const TERMINAL_TK = "terminal";
const char* const GADGET_TK = "gadget";
const char* const ABSTRACT_TK = "abstract";
const char* const AUTO_TK = "auto";
const char* const PROP_TK = "prop";
const char* const MISC_TK = "misc";
const char* const NODE_TK = "node";
const char* const WHEN_TK = "when";
const char* const ENTER_TK = "enter";
const char* const UPDATE_TK = "update";
const char* const LEAVE_TK = "leave";
const char* const ME_TK = "me";
const char* const WORLD_TK = "world";
const char* const IF_TK = "if";
const char* const ELSE_TK = "else";
const char* const SEND_TK = "send";
const char* const BCAST_TK = "bcast";
const char* const MCAST_TK = "mcast";
const char* const SUPER_TK = "super";
const char* const OWNER_TK = "owner";
const char* const SHIFT_TK = "shift";
const char* const AFTER_TK = "after";
const char* const BGN_PARAM_TK = "(";
const char* const END_PARAM_TK = ")";
const char* const BGN_BLOCK_TK = "{";
const char* const END_BLOCK_TK = "}";
const char* const BGN_SHIFT_PARAM_TK = "[";
const char* const END_SHIFT_PARAM_TK = "]";
const char* const DOT_TK = ".";
const char* const NOT_TK = "!";
const char* const AND_TK = "&";
const char* const PROP_SEPARATOR_TK = "=";
const char* const COMA_TK = ",";

namespace {

// Every state of a base script's copy, as states a derived script may redefine.
class CollectStates : public StateAction {
public:
    explicit CollectStates(Parser* parser) : parser(parser) {}
    void action(State* s) override
    {
        eRef<BaseState> b(new BaseState);
        b->state = s;
        parser->baseStates.add(b);
    }

private:
    Parser* parser;
};

// Scripts being compiled, outermost first: a base script met again while its
// own compilation is open would recurse for ever through the factory.
eArray<eString>& scriptsInProgress()
{
    static eArray<eString> names;
    return names;
}

} // namespace

eRef<Namespace> parseActor(const char* fileName)
{
    // Off the list again however the compilation ends (a fuzzing build's
    // fatal errors unwind through here).
    struct InProgress {
        explicit InProgress(const char* name) { scriptsInProgress().add(name); }
        ~InProgress() { scriptsInProgress().pop(); }
    } open(fileName);
    PPTokenizer tokenizer(fileName);
    eRef<Namespace> ns = Parser::parse(&tokenizer);
    // Defaults first, so that they take part in the links.
    invokePropertyCompleter(ns);
    PropertyLinker::link(ns);
    return ns;
}

eRef<eRefCounter> parseActorLoader(const char* fileName)
{
    return eRef<eRefCounter>(parseActor(fileName));
}

eRef<Namespace> Parser::parse(Tokenizer* tokenizer)
{
    Parser parser;
    return parser.main(tokenizer);
}

eRef<Namespace> Parser::main(Tokenizer* t)
{
    tokenizer = t;
    eRef<Namespace> result = process(eRef<Namespace>(), 1);
    tokenizer->restart();
    if (!result) {
        eRef<Token> first = tokenizer->getToken(true);
        error("empty file.", first);
    }
    result->setSourceName(tokenizer->getName());
    process(result, 2);
    result->setNumGadgets(gadgetCount);
    result->setNumNodes(nodeCount);
    return result;
}

eRef<Token> Parser::nextToken()
{
    if (!tokenizer->hasMoreTokens())
        return eRef<Token>();
    // The end of the file can still follow (a line end given back, or only
    // directives left): it is read like any other token and reported where
    // it stands, never taken for a clean end.
    return tokenizer->getToken(true);
}

eRef<Namespace> Parser::process(eRef<Namespace> result, int p)
{
    pass = p;
    bool persistent = false;
    while (eRef<Token> t = nextToken()) {
        if (t->is(PERSISTENT_TK)) {
            if (persistent)
                error("<persistent> modifier already used.", t);
            persistent = true;
            continue;
        }
        if (!t->is(ACTOR_TK))
            error("unknown token at top level", t);
        eRef<Token> name = tokenizer->getToken(true);
        if (name->type != Token::IDENTIFIER)
            error("Must be identifier after keyword <actor>: ", name);
        eString baseName;
        eRef<Token> next = tokenizer->getToken(true);
        if (next->is(EXTENDS_TK))
            baseName = parseBaseActorName();
        else
            tokenizer->ungetToken(next);

        if (pass == 1) {
            if (baseName == "")
                result = newRootNamespace();
            else
                result = copyBaseScript(baseName + ".def", name);
            result->setName(name->text);
            result->setPersistent(persistent);
        }
        ns = result;
        parseNamespace(eRef<State>(result));
    }
    if (depth == 1)
        error(*(tokenizer->getName() + ": open actor"), nullptr);
    if (depth >= 2)
        error(*(tokenizer->getName() + ": open state and actor"), nullptr);
    return result;
}

eRef<Namespace> Parser::newRootNamespace()
{
    eRef<Namespace> root(new Namespace);
    root->addGadget(GadgetDesc(&Anim::_TypeInfo, 0, "anim"));
    root->addGadget(GadgetDesc(&Timer::_TypeInfo, 1, "timer"));
    root->addGadget(GadgetDesc(&eActorCollision::_TypeInfo, 2, "eActorCollision"));
    gadgetCount = 3;
    root->addNodeRef(new NodeRef(ME_TK, &Actor::_TypeInfo, 0));
    root->addNodePath(".");
    nodeCount = 1;
    return root;
}

eRef<Namespace> Parser::copyBaseScript(const eString& file, Token* at)
{
    for (const eString& open : scriptsInProgress())
        if (open == file)
            error(*("extends cycle: " + file), at);
    eRef<eRefCounter> fetched = theFactory.clone(file, &parseActorLoader);
    eRef<Namespace> base(static_cast<Namespace*>(static_cast<eRefCounter*>(fetched)));
    eRef<Namespace> result;
    if (base->getBoolProp("misc.single", false)) {
        // The factory hands out the cached namespace itself while nobody else
        // holds it: working on that would rewrite the base for every later
        // user, so take the copy it would have made had the base been in use.
        const eFactory::CacheEntry* cached = theFactory.find(file, &parseActorLoader);
        if (cached && cached->object == fetched) {
            eCloner cloner(eCloner::ShareData);
            result = cloner.clone(base);
        } else {
            result = base;
        }
    } else {
        // Each copied state refers to the state it was copied from.
        eCloner cloner(eCloner::CopyAll);
        result = cloner.clone(base);
        result->setBase(base);
    }
    CollectStates collect(this);
    result->traverse(collect);
    gadgetCount = base->getNumGadgets();
    nodeCount = base->getNumNodes();
    return result;
}

void Parser::error(const char* message, Token* token)
{
    tokenizer->dumpContextInfo(std::cout);
    std::cout.flush();
    errorf("ParserError: %s\n%s", message, token ? *token->toString() : "no token");
}

void Parser::expect(const char* text)
{
    eRef<Token> t = tokenizer->getToken(true);
    if (t->type == Token::STRING || !(t->text == text))
        error(*(eString(text) + " expected; found "), t);
}

eString Parser::parseBaseActorName()
{
    auto identifier = [this]() {
        eRef<Token> t = tokenizer->getToken(true);
        if (t->type != Token::IDENTIFIER)
            error("Must be identifier after keyword <extends>: ", t);
        return t->text;
    };
    eString name = identifier();
    bool dotted = false;
    eRef<Token> t;
    while ((t = tokenizer->getToken(true))->is(DOT_TK)) {
        name += "\\";
        name += identifier();
        dotted = true;
    }
    tokenizer->ungetToken(t);
    const eString source = tokenizer->getName();
    if (dotted || source.startsWith("?"))
        return name;
    const char* s = *source;
    const char* slash = std::strrchr(s, '/');
    const char* backslash = std::strrchr(s, '\\');
    const char* last = slash > backslash ? slash : backslash;
    if (!last)
        return name;
    eString dir;
    dir.create(s, int(last - s + 1));
    return dir + name;
}

BaseState* Parser::findBaseState(State* s)
{
    for (const eRef<BaseState>& b : baseStates)
        if (b->state == s)
            return b;
    return nullptr;
}

eRef<StateInfo> Parser::findStateInfo(eRef<State> state)
{
    eRef<StateInfo> info = stateInfos.findPtr(state);
    if (!info) {
        info = new StateInfo;
        stateInfos.add(state, info);
    }
    return info;
}

eRef<State> Parser::parseNamespace(eRef<State> state)
{
    state->setDepth(depth);
    ++depth;
    expect(BGN_BLOCK_TK);

    bool pendingDefault = false, pendingTerminal = false, hasDefault = false;
    bool codeParsed[3] = {false, false, false};
    static const char* const codeKeywords[3] = {ENTER_TK, UPDATE_TK, LEAVE_TK};
    static const char* const codeTwice[3] = {"enter code already parsed.", "update code already parsed.",
                                             "leave code already parsed."};

    while (eRef<Token> t = nextToken()) {
        if (t->is(STATE_TK)) {
            if (pass == 1 && pendingDefault)
                for (const eRef<State>& child : state->getChildren())
                    child->setDefault(false);
            parseState(state, pendingDefault, pendingTerminal);
            pendingDefault = pendingTerminal = false;
            continue;
        }
        if (t->is(DEFAULT_TK)) {
            if (pendingDefault)
                error("<default> modifier already present.", t);
            if (hasDefault)
                error("<default> state already present.", t);
            pendingDefault = hasDefault = true;
            continue;
        }
        if (t->is(TERMINAL_TK)) {
            if (pendingTerminal)
                error("<termianal> modifier already present.", t);
            pendingTerminal = true;
            continue;
        }
        if (pendingDefault)
            error("<default> without state", t);
        if (pendingTerminal)
            error("<terminal> without state", t);

        int section = -1;
        for (int i = 0; i < 3; ++i)
            if (t->is(codeKeywords[i]))
                section = i;
        if (section >= 0) {
            if (codeParsed[section])
                error(codeTwice[section], t);
            codeParsed[section] = true;
            codeSection = section;
            eRef<VoidInstruction> code = parseVoidInstruction(state);
            if (pass == 2) {
                if (section == 0)
                    state->setEnterCode(code);
                else if (section == 1)
                    state->setUpdateCode(code);
                else
                    state->setLeaveCode(code);
            }
            codeSection = -1;
        } else if (t->is(WHEN_TK)) {
            parseWhen(state);
        } else if (t->is(NODE_TK)) {
            parseNode(state);
        } else if (t->is(PROP_TK)) {
            parseProp(state);
        } else if (t->is(GADGET_TK)) {
            parseGadget(state, false);
        } else if (t->is(ABSTRACT_TK)) {
            eRef<Token> g = tokenizer->getToken(true);
            if (!g->is(GADGET_TK))
                error(*(eString("<abstract> without ") + GADGET_TK), g);
            parseGadget(state, true);
        } else if (t->is(END_BLOCK_TK)) {
            --depth;
            if (depth == 0 && tokenizer->hasMoreTokens())
                error("junk at end of file: ", tokenizer->getToken(true));
            return state;
        } else {
            error("unrecognized token: ", t);
        }
    }
    return state;
}

eRef<State> Parser::parseState(eRef<State> parent, bool isDefault, bool isTerminal)
{
    eRef<Token> name = tokenizer->getToken(true);
    if (name->type != Token::IDENTIFIER)
        error("Must be identifier after <state>: ", name);
    // Each actor's active path holds one state per depth, the root included.
    if (depth >= kMaxStateDepth) {
        eString message;
        message.printf("States nest deeper than %i levels: ", kMaxStateDepth);
        error(*message, name);
    }

    eRef<State> child = parent->getChild(name->text);
    if (pass == 1) {
        if (!child) {
            child = new State(name->text, parent);
            parent->addChild(child);
        } else {
            BaseState* base = findBaseState(child);
            if (!base || base->redefined)
                error("State already defined: ", name);
            base->redefined = true;
        }
        child->setDefault(isDefault);
        child->setTerminal(isTerminal);
    }
    parseAnimParam(BGN_SHIFT_PARAM_TK, END_SHIFT_PARAM_TK, ANIM_PREFIX, child);
    parseAnimParam(BGN_PARAM_TK, END_PARAM_TK, ANIM_NAME, child);
    parseNamespace(child);
    return child;
}

void Parser::parseAnimParam(const char* open, const char* close, AnimPropEnum which, eRef<State> state)
{
    eRef<Token> t = tokenizer->getToken(true);
    if (!t->is(open)) {
        tokenizer->ungetToken(t);
        return;
    }
    eRef<Token> param = tokenizer->getToken(true);
    eString value;
    if (param->is(AUTO_TK)) {
        value = state->getName();
    } else if (param->is(close)) {
        tokenizer->ungetToken(param);
        value = state->getName();
    } else if (param->type == Token::STRING) {
        value = param->text;
    } else {
        error(*(eString("state arg must be either <") + AUTO_TK + "> or string"), param);
    }
    expect(close);
    if (pass != 2)
        return;
    if (which == ANIM_PREFIX)
        state->setAnimPrefix(value);
    else
        state->setAnimName(value);
}

void Parser::parseGadget(eRef<State> state, bool isAbstract)
{
    eRef<Token> classToken = tokenizer->getToken(true);
    // The name, when given, stands on the class's line.
    auto readName = [this]() -> eRef<Token> {
        eRef<Token> t = tokenizer->getToken(false);
        if (t->type == Token::IDENTIFIER)
            return t;
        tokenizer->ungetToken(t);
        return eRef<Token>();
    };
    if (pass != 1) {
        if (!isAbstract)
            readName();
        return;
    }

    const eTypeInfo* type = eTypeInfo::getTypeInfoByName(*classToken->text);
    if (!type)
        error(*("Class " + classToken->text + " is not registered."), classToken);
    if (!type->isSpecializationOf(&Gadget::_TypeInfo))
        error(*("Class " + classToken->text + " must be Gadget."), classToken);

    eRef<StateInfo> info = findStateInfo(state);
    if (isAbstract) {
        eRef<AbstractGadget> g(new AbstractGadget);
        g->type = type;
        info->abstractGadgets.add(g);
        return;
    }

    eRef<Token> nameToken = readName();
    const eString name = nameToken ? nameToken->text : classToken->text;
    for (State* s = state; s; s = s->getInherited())
        for (const GadgetDesc& d : s->getGadgets())
            if (d.name == name)
                error(*("Gadget name " + name + " already defined: "), classToken);
    state->addGadget(GadgetDesc(type, gadgetCount, name));
    info->gadgetNames.add(name);
    ++gadgetCount;
}

} // namespace emox_parser
