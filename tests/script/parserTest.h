// Helpers for the script compiler's tests: inline scripts compiled, and the
// exact output of a fatal compile error.
#pragma once

#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "script/State.h"
#include "script/textTest.h"

#include <string>

// The script text compiled as it stands, without completion and links.
inline eRef<Namespace> compile(const std::string& text)
{
    PPTokenizer tokenizer(("?" + text).c_str());
    return emox_parser::Parser::parse(&tokenizer);
}

// The error output of a fatal compile error at a token of the inline script.
inline std::string parserError(const std::string& script, const std::string& message, int line,
                               const std::string& token)
{
    return exactly("ParserError: " + message + "\n?" + script + "(" + std::to_string(line) + "): " + token);
}

// The state's property of that gadget and key; null when none.
inline Property* findProp(const State* s, int gadget, const char* key)
{
    for (Property* p : s->getProperties())
        if (p->getGadgetIndex() == gadget && p->getKey() == key)
            return p;
    return nullptr;
}
