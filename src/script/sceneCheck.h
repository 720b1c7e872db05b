// What the two checkers of a loaded level (the scene verifier and the
// state-machine hazard checker) share: how a send to a node reference is
// bound for one actor, how a finding is reported, and how a script is
// reported once however many actors run it.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Node.h"

class Actor;
class NodeRefSendInstruction;
class State;
class eRefCounter;
class eTypeInfo;

namespace scenecheck {

// A send as it would run for one actor.
struct BoundSend {
    eNode* target = nullptr;
    eRefCounter* argument = nullptr;
    // The resolved argument's class; null without an argument.
    const eTypeInfo* argumentType = nullptr;
};

// False when the statement would send nothing for the actor: its node
// reference or a reference argument has no entry in the actor's tables.
bool bind(NodeRefSendInstruction* send, Actor* actor, BoundSend& out);

// "<reference>.<message>()" or "<reference>.<message>( <class> )".
eString callText(NodeRefSendInstruction* send, const BoundSend& bound);

// A finding's block, on the standard output and then on the log stream: a
// rule, the headline, the state, the actor's full name and script, a rule.
// The script of dumped (none: null or without a script) follows on the log.
void report(const eString& headline, State* state, Actor* actor, Actor* dumped);

// Runs check(actor) for an actor whose script has not been reported yet;
// when the warnings grew meanwhile the script is reported, so later actors
// running it are passed over. Other nodes are passed over. Answers 0, so a
// scene walk goes on everywhere.
template <class Check>
int checkActor(eNode* node, eArray<eString>& reportedScripts, const int& warnings, Check check);

Actor* asActor(eNode* node);
bool isReported(const eArray<eString>& reportedScripts, const eString& script);
const eString& scriptNameOf(Actor* actor);

// With warnings: "<notifier>.notify(): N warning(s)." on the standard output,
// then the fatal "<checker>: there are N warning(s).".
void failOnWarnings(const char* notifier, const char* checker, int warnings);

// Walks the scene from root (none: nothing) with a new enumerator, then
// fails on its warnings as the checker.
template <class Enumerator>
void checkScene(eNode* root, const char* notifier, const char* checker)
{
    Enumerator enumerator;
    if (root)
        root->traverse(enumerator);
    failOnWarnings(notifier, checker, enumerator.warnings);
}

template <class Check>
int checkActor(eNode* node, eArray<eString>& reportedScripts, const int& warnings, Check check)
{
    Actor* actor = asActor(node);
    if (!actor || isReported(reportedScripts, scriptNameOf(actor)))
        return 0;
    const int before = warnings;
    check(actor);
    if (warnings > before)
        reportedScripts.add(scriptNameOf(actor));
    return 0;
}

} // namespace scenecheck
