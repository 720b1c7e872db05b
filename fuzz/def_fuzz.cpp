// Fuzz target: the actor-script compiler. The input is cut at its first 0xFF
// byte into the script, compiled as inline text, and a base script on the
// disc as "base.def", which the script can extend. A script that compiles is
// attached to an actor (every declared gadget made) and taken off again. The
// archive cache is emptied after each input, so the base compiles afresh.
#include "fuzz/fuzzDisc.h"
#include "scene/Factory.h"
#include "script/Actor.h"
#include "script/Parser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& root = fuzzDisc("def");
    const FuzzTwoFiles in = fuzzSplit(data, size);
    fuzzWrite(root, "base.def", in.second, in.secondSize);
    // The inline text ends at its first 0 byte, as a C string does.
    const std::string text = "?" + std::string(reinterpret_cast<const char*>(in.first), in.firstSize);
    try {
        eRef<Namespace> ns = emox_parser::parseActor(text.c_str());
        eRef<Actor> actor(new Actor("fuzz"));
        actor->setNamespace(ns);
        actor->setNamespace(nullptr);
    } catch (const FuzzFatal&) {
    }
    theFactory.purge();
    return 0;
}
