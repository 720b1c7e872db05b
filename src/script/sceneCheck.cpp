/*
 * Works out what a send to a node reference would reach for one actor, and prints what a checker
 * finds wrong with it. A checker calls bind first, and only after it succeeded callText and
 * report; it counts its own warnings, which failOnWarnings turns into a fatal error after the
 * walk.
 */
#include "script/sceneCheck.h"

#include "core/Logf.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/State.h"
#include "script/code.h"

#include <iostream>
#include <string>

namespace scenecheck {

bool bind(NodeRefSendInstruction* send, Actor* actor, BoundSend& out)
{
    const NodeRef* ref = send->getNodeRef();
    out.target = ref ? State::nodeOf(actor, ref->getNodeIndex()) : nullptr;
    if (!out.target)
        return false;
    bool ok;
    // An argument that cannot be resolved fails the binding although the target is set, just as
    // the running statement would then send nothing.
    out.argument = resolveArgument(send->getArgument(), actor, ok);
    out.argumentType = out.argument ? out.argument->getType() : nullptr;
    return ok;
}

eString callText(NodeRefSendInstruction* send, const BoundSend& bound)
{
    // The node reference is used without a test, so bind must have answered true for this send.
    eString text = send->getNodeRef()->getName() + "." + send->getMsgName() + "(";
    if (bound.argumentType)
        text += eString(" ") + bound.argumentType->getName() + " ";
    return text + ")";
}

void report(const eString& headline, State* state, Actor* actor, Actor* dumped)
{
    const std::string rule(47, '-');
    // std::endl flushes both streams, so the block is out before a later fatal error.
    for (std::ostream* os : {&std::cout, &std::clog}) {
        *os << rule << '\n'
            << *headline << '\n'
            << "state:        " << (state ? *state->getFullName() : "") << '\n'
            << "actor name:   " << *actor->getFullName() << '\n'
            << "actor script: " << *actor->scriptName << '\n'
            << rule << std::endl;
    }
    if (Namespace* script = dumped ? dumped->getNamespace() : nullptr)
        script->dump(dumped, std::clog, 0);
}

Actor* asActor(eNode* node)
{
    return dynamic_cast<Actor*>(node);
}

bool isReported(const eArray<eString>& reportedScripts, const eString& script)
{
    for (const eString& s : reportedScripts)
        if (s == script)
            return true;
    return false;
}

const eString& scriptNameOf(Actor* actor)
{
    // The header only declares Actor, so its templates reach the script name through this
    // function.
    return actor->scriptName;
}

void failOnWarnings(const char* notifier, const char* checker, int warnings)
{
    if (warnings <= 0)
        return;
    // Printed and flushed first, since errorf ends the check.
    std::cout << notifier << ".notify(): " << warnings << " warning(s)." << std::endl;
    errorf("%s: there are %i warning(s).", checker, warnings);
}

} // namespace scenecheck
