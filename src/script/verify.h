// The scene verifier of a loaded level. A script's node references are bound
// only when its actors begin in a level, so the compiler cannot know what a
// send to a node reference reaches. The verifier checks every such send of
// every actor against the node actually bound: the node's class, the
// children of a placed copy (proxy), or the gadgets and event handlers of the
// target actor's script must take the message with that parameter class.
// Each send nothing takes is reported; any report is fatal. A clean level
// goes on to the state-machine hazard checker.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/messages.h"
#include "scene/Node.h"
#include "script/State.h"
#include "script/code.h"

class Actor;

namespace verifier {

class Verifier {
public:
    // True when target takes the message with a parameter of that class
    // (null: no parameter) from sender.
    static bool verifyTarget(Actor* sender, eNode* target, const eString& msgName, const eTypeInfo* paramType);
};

class Enumerator : public eTraverseAction, public StateAction, public CodeAction {
public:
    Actor* actor = nullptr;
    // Whose code is being visited.
    State* state = nullptr;
    int warnings = 0;
    // Scripts of actors that gave warnings: each is reported once. A script
    // without warnings is checked again for every actor, whose node
    // references may be bound elsewhere.
    eArray<eString> reportedScripts;

    // Every actor not yet reported: all its states. Answers 0.
    int action(eNode* node) override;
    // The enter, update and leave code, then each handler's code.
    void action(State* s) override;
    // Checks sends to node references. Answers 0.
    int voidAction(VoidInstruction* instruction) override;
};

// The "enum" question of one check: set found when a class, a gadget or an
// event handler of the target takes the message.
class CheckEnumMsg : public eEnumMsg, public StateAction {
public:
    const eString* msgName = nullptr;
    const eTypeInfo* paramType = nullptr;
    bool found = false;
    Actor* sender = nullptr;
    eNode* target = nullptr;

    // The name matches and the parameter class is the published one or
    // derives from it (both null: no parameter).
    void enumMsg(const char* name, const eTypeInfo* type) override;
    // The target actor's gadgets declared in the state and the states it
    // inherits, then (without a parameter) the state's handlers.
    void action(State* s) override;
};

} // namespace verifier

// The whole check from the root, then the hazard checker; returns only when
// neither found anything.
void verifyScene(eNode* root);
