// The actor-script compiler: turns one ".def" script into a Namespace of the
// runtime's own objects. Two passes over the same tokens: the first builds the
// structure (states, gadget declarations, the base script), the second what
// may refer to anything declared in the file.
#pragma once

#include "core/Array.h"
#include "core/Map.h"
#include "core/String.h"
#include "core/lang.h"
#include "core/messages.h"
#include "script/Namespace.h"
#include "script/Token.h"
#include "script/When.h"
#include "script/code.h"

#include <cstdint>

class Gadget;
class NodeRef;
struct ShiftInfo;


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

// What a gadget lookup is looking for.
enum EnumItemType { MSG_ITEM = 0, STATUS_ITEM = 1 };

// The gadgets that can take one written operation, in the order found; the
// statement picks the first whose parameter class fits what is written.
struct StatusDesc {
    struct Possibility {
        Gadget* gadget = nullptr; // a static-pool gadget, else null
        int32_t gadgetIndex = -1;  // -1 static; -2 and -3 node messages
        const eTypeInfo* paramType = nullptr; // null: no parameter
        bool isStatic = false;
    };
    eArray<Possibility> possibilities;
    bool isStatic = false;

    // The parameter classes of all candidates, for error messages.
    eString getPossibilities() const;
};

// One property as the gadget that declares it publishes it, filled while a
// written property is checked against the gadgets its state can see.
struct PropertyDesc {
    int32_t gadgetIndex = -1; // -1: an abstract gadget's
    const eTypeInfo* gadgetClass = nullptr;
    int32_t memberOffset = -1; // the member's key; -1: delivered by "propChanged"
    int32_t type = 0;          // PropertyType
    const eTypeInfo* valueClass = nullptr; // what a gadget or node value must be
    bool isString = true;                  // a free-form string property
};

class Parser : public eObject {
    E_TYPE(Parser)
public:
    enum AnimPropEnum { ANIM_NAME = 0, ANIM_PREFIX = 1 };

    // The "enum" question of a gadget lookup: put to each visible gadget
    // class (with no object) and static gadget, it collects those that take
    // the operation under the written gadget name.
    class StatusEnumMsg : public eEnumMsg {
    public:
        StatusDesc* desc = nullptr;
        eString prefix;   // the gadget name written
        eString itemName; // the message or status name
        Gadget* gadget = nullptr; // the static gadget asked, else null
        EnumItemType kind = MSG_ITEM;
        bool isStatic = false;
        bool nameMatches = false;
        int32_t gadgetIndex = -1;

        // A class that names itself is reachable under that name only.
        void enumName(const char* name) override;
        void enumStatus(const char* name, const eTypeInfo* paramType) override;
        void enumMsg(const char* name, const eTypeInfo* paramType) override;

    private:
        void offer(EnumItemType itemKind, const char* name, const eTypeInfo* paramType);
    };

    Tokenizer* tokenizer = nullptr;
    int depth = 0;
    int pass = 0;
    eMap<eRef<State>, eRef<StateInfo>> stateInfos;
    eArray<eRef<BaseState>> baseStates;
    int codeSection = -1;
    int gadgetCount = 0;
    int nodeCount = 0;
    Namespace* ns = nullptr;
    // Statements now open inside one another: hostile nesting must not
    // exhaust the stack.
    int statementDepth = 0;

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

    // Statements, conditions and the gadget operations they name.
    eRef<VoidInstruction> parseVoidInstruction(eRef<State> state);
    eRef<VoidInstruction> parseMsg(eRef<State> state);
    eRef<VoidInstruction> parseOwner(eRef<State> state, eRef<Token> keyword);
    eRef<VoidInstruction> parseSuper(eRef<State> state, eRef<Token> keyword);
    eRef<BoolInstruction> parseBoolInstruction(eRef<State> state);
    eRef<BoolInstruction> parseStatusInstruction(eRef<State> state);
    void deprecate(const char* what, eRef<Token> token);
    [[noreturn]] void notImplemented(const char* what, eRef<Token> token);
    void findGadgetsByStatusOrMsg(StatusDesc& desc, eRef<Token> gadgetName, eString& name, State* state,
                                  EnumItemType kind);
    void parseOperationParam(Gadget*& gadget, int& gadgetIndex, eRef<eRefCounter>& param, eRef<Token> gadgetName,
                             eString operation, StatusDesc& desc, eRef<State> state, const char* open,
                             const char* close);

    // Sends, shifts, node references and event handlers.
    class EnumNodeMsg;
    class ShiftEnumMsg;
    class EventEnumMsg;
    // Numbers the anonymous node references of sends to a name mask; never
    // reset, so each compiled statement has a reference name of its own.
    static int _DummyNodeRefCount;
    eRef<VoidInstruction> parseSend(eRef<State> state);
    eRef<VoidInstruction> parseBcast(eRef<State> state);
    eRef<VoidInstruction> parseMcast(eRef<State> state);
    void enumNodeMsgParams(StatusDesc& desc, eRef<Token> msgName, const eTypeInfo* nodeClass);
    eRef<VoidInstruction> parseShift(eRef<State> state);
    void parseShiftInfo(ShiftInfo& info, eRef<State> state);
    void enumShifts(StatusDesc& desc, eRef<State> state);
    eRef<NodeRef> parseNode(eRef<State> state);
    eRef<When> parseWhen(eRef<State> state);
    void findGadgetByEvent(const eTypeInfo*& type, int& index, const eString& gadgetName, const eString& eventName,
                           State* state);

    // Properties, and the "enum" questions they put to gadget classes.
    class PropEnumMsg;
    class ConstEnumMsg;
    class FindGadgetEnumMsg;
    void parseProp(eRef<State> state);
    void addProp(eRef<Token> section, const eString& key, eRef<Token> value, bool isMisc, eRef<State> state);
    bool isPropEnumerated(PropertyDesc& desc, const eString& fullName, const eString& section, const eString& key,
                          eRef<State> state);
    int findGadgetByName(eString name, const eTypeInfo* valueClass, eRef<State> state);
    NodeRef* findUpwordsNodeRefByName(eString name, State* state);

private:
    // The next token with line ends skipped while the tokenizer says more
    // remain (an end of file included); null once it says none do.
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
