// The checker tests' levels (tools/scriptLevel.h), blocks of statements, and
// what the checkers print.
#pragma once

#include "scriptLevel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace levelcheck {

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
