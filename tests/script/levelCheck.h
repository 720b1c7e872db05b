// Levels built in code for the tests of the level checkers: actors running
// scripts of states, node tables bound by hand, statements that send to node
// references, and what the checkers print.
#pragma once

#include "scene/Group.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/code.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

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

inline BlockInstruction* block(std::initializer_list<VoidInstruction*> statements)
{
    auto* b = new BlockInstruction;
    for (VoidInstruction* s : statements)
        b->add(s);
    return b;
}

// What run prints on the standard output and on the log stream.
struct Output {
    std::string out, log;
};

template <class Run>
Output outputOf(Run run)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run();
    Output o;
    o.log = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

template <class Run>
std::string stdoutOf(Run run)
{
    return outputOf(run).out;
}

// The lines of text that begin with prefix, the prefix taken off.
inline std::vector<std::string> linesAfter(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

// The block a checker prints for a finding.
inline std::string warningBlock(const char* headline, const char* state, const char* actor, const char* script)
{
    const std::string rule(47, '-');
    std::ostringstream os;
    os << rule << '\n'
       << headline << '\n'
       << "state:        " << state << '\n'
       << "actor name:   " << actor << '\n'
       << "actor script: " << script << '\n'
       << rule << '\n';
    return os.str();
}

} // namespace levelcheck
