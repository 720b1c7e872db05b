// Levels built in code for the level checkers, without compiling a script:
// scripts of states, actors running them, and sends to node references.
// Shared by verifydemo and the checkers' tests.
#pragma once

#include "scene/Group.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/code.h"

namespace levelcheck {

// An empty script of that class name with room for the node and gadget
// entries its statements use.
inline Namespace* newScript(const char* name, int nodes, int gadgets = 0)
{
    auto* ns = new Namespace;
    ns->setName(name);
    ns->setDepth(0);
    ns->setNumNodes(nodes);
    ns->setNumGadgets(gadgets);
    return ns;
}

// An actor of that name, the last child of parent, running script (null:
// none) under the script's class name.
inline Actor* addActor(eGroup* parent, const char* name, Namespace* script)
{
    auto* actor = new Actor(name);
    parent->attachChild(actor, -1);
    actor->setNamespace(script);
    if (script)
        actor->scriptName = script->getName();
    return actor;
}

// send <ref>.<msg>(arg), ref standing for node-table entry index.
inline NodeRefSendInstruction* sendTo(const char* ref, int index, const char* msg, eRefCounter* arg = nullptr)
{
    return new NodeRefSendInstruction(new NodeRef(ref, &eNode::_TypeInfo, index), msg, arg);
}

} // namespace levelcheck
