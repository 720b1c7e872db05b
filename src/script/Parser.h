// The actor-script compiler: turns one ".def" script into a Namespace of the
// runtime's own objects. Two passes over the same tokens: the first builds the
// structure (states, gadget declarations, the base script), the second what
// may refer to anything declared in the file.
#pragma once

#include "core/Array.h"
#include "core/Map.h"
#include "core/String.h"
#include "core/lang.h"
#include "script/Namespace.h"
#include "script/Token.h"
#include "script/When.h"
#include "script/code.h"


namespace emox_parser {

extern const char* const PERSISTENT_TK;
extern const char* const ACTOR_TK;
extern const char* const EXTENDS_TK;
extern const char* const STATE_TK;
extern const char* const DEFAULT_TK;
extern const char* const TERMINAL_TK;
extern const char* const GADGET_TK;
extern const char* const ABSTRACT_TK;
extern const char* const AUTO_TK;
extern const char* const PROP_TK;
extern const char* const MISC_TK;
extern const char* const NODE_TK;
extern const char* const WHEN_TK;
extern const char* const ENTER_TK;
extern const char* const UPDATE_TK;
extern const char* const LEAVE_TK;
extern const char* const ME_TK;
extern const char* const WORLD_TK;
extern const char* const IF_TK;
extern const char* const ELSE_TK;
extern const char* const SEND_TK;
extern const char* const BCAST_TK;
extern const char* const MCAST_TK;
extern const char* const SUPER_TK;
extern const char* const OWNER_TK;
extern const char* const SHIFT_TK;
extern const char* const AFTER_TK;
extern const char* const BGN_PARAM_TK;
extern const char* const END_PARAM_TK;
extern const char* const BGN_BLOCK_TK;
extern const char* const END_BLOCK_TK;
extern const char* const BGN_SHIFT_PARAM_TK;
extern const char* const END_SHIFT_PARAM_TK;
extern const char* const DOT_TK;
extern const char* const NOT_TK;
extern const char* const AND_TK;
extern const char* const PROP_SEPARATOR_TK;
extern const char* const COMA_TK;

// A state taken over from the base script; a derived script may give it one
// body of its own.
class BaseState : public eRefCounter {
    E_TYPE(BaseState)
public:
    eRef<State> state;
    bool redefined = false;
};

// A gadget class a state may use without creating one.
class AbstractGadget : public eRefCounter {
    E_TYPE(AbstractGadget)
public:
    const eTypeInfo* type = nullptr;
};

// What the compiler remembers of one state while compiling it.
class StateInfo : public eRefCounter {
    E_TYPE(StateInfo)
public:
    eArray<eRef<AbstractGadget>> abstractGadgets;
    eArray<eString> propNames;
    eArray<eString> gadgetNames;
    eArray<eRef<When>> handlers;
    eArray<eString> nodeNames;
};

class Parser : public eObject {
    E_TYPE(Parser)
public:
    enum AnimPropEnum { ANIM_NAME = 0, ANIM_PREFIX = 1 };

    Tokenizer* tokenizer = nullptr;
    int depth = 0;
    int pass = 0;
    eMap<eRef<State>, eRef<StateInfo>> stateInfos;
    eArray<eRef<BaseState>> baseStates;
    int codeSection = -1;
    int gadgetCount = 0;
    int nodeCount = 0;
    Namespace* ns = nullptr;

    static eRef<Namespace> parse(Tokenizer* tokenizer);

    eRef<Namespace> main(Tokenizer* t);
    eRef<Namespace> process(eRef<Namespace> ns, int pass);
    [[noreturn]] void error(const char* message, Token* token);
    void expect(const char* text);
    eString parseBaseActorName();

    eRef<State> parseNamespace(eRef<State> state);
    eRef<State> parseState(eRef<State> parent, bool isDefault, bool isTerminal);
    void parseAnimParam(const char* open, const char* close, AnimPropEnum which, eRef<State> state);
    void parseGadget(eRef<State> state, bool isAbstract);
    eRef<StateInfo> findStateInfo(eRef<State> state);

    // The parts that read statements, properties, node references and
    // handlers; each stops the compilation until its grammar is in place.
    eRef<VoidInstruction> parseVoidInstruction(Token* at);
    void parseProp(eRef<State> state, Token* at);
    void parseNode(eRef<State> state, Token* at);
    void parseWhen(eRef<State> state, Token* at);

private:
    // The next token with line ends skipped; null once the tokens run out.
    eRef<Token> nextToken();
    BaseState* findBaseState(State* s);
    // The root of a script that extends none, with its built-in gadgets and "me".
    eRef<Namespace> newRootNamespace();
    // The namespace of a derived script, from the factory's copy of its base.
    eRef<Namespace> copyBaseScript(const eString& file, Token* at);
};

// Compiles the script file; the loader the factory caches scripts with.
eRef<Namespace> parseActor(const char* fileName);
eRef<eRefCounter> parseActorLoader(const char* fileName);

extern unsigned BaseState_ClassID;
extern unsigned AbstractGadget_ClassID;
extern unsigned StateInfo_ClassID;
extern unsigned Parser_ClassID;

} // namespace emox_parser
