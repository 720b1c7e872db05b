// Helpers of the script compiler's tests: compiling an inline script, the
// exact report of a fatal compile error, and base scripts put in the cache.
#pragma once

#include "scene/Factory.h"
#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "script/State.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

#include <string>

namespace parsertest {

// The tokenizer reads the name as the text when it begins with '?'.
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

// Tests that compile scripts extending bases kept in the object cache.
class ScriptCache : public testing::Test {
protected:
    void TearDown() override { theFactory.purge(); }

    // Compiles the text and caches it as the base script of that file name,
    // held by the cache alone as a script no actor runs yet.
    static Namespace* cacheBase(const char* file, const std::string& text)
    {
        eRef<Namespace> ns = compile(text);
        theFactory.add(file, ns, &emox_parser::parseActorLoader);
        return ns;
    }
};

// The state's property of that gadget and key; null when none.
inline Property* findProp(const State* s, int gadget, const char* key)
{
    for (Property* p : s->getProperties())
        if (p->getGadgetIndex() == gadget && p->getKey() == key)
            return p;
    return nullptr;
}

} // namespace parsertest
