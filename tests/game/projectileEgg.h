// Egg actors for the pool and thrower tests: an actor with a listening
// script, put in the archive cache under a file name so that an egg
// factory's "meshName" finds it without a disc.
#pragma once

#include "heroScript.h"
#include "scene/Factory.h"
#include "script/actorScript.h"

#include <string>

namespace projtest {

// The template "egg" (or the name given), cached under file; its copies
// hear with the ear, gadget 0, or gadget 1 after a gadget of the class given.
inline void cacheEgg(const char* file, const char* actorName = "egg", const eTypeInfo* first = nullptr)
{
    herotest::ScriptedHero egg(actorName);
    if (first)
        egg.declare(egg.ns, first, "fly");
    egg.ear = egg.declare(egg.ns, &herotest::EventEar::_TypeInfo, "ear");
    egg.ns->setNumGadgets(egg.count);
    egg.ns->fixProperties();
    egg.actor->setNamespace(egg.ns);
    theFactory.add(file, egg.actor, &loadActor);
}

// What a copy of the cached egg heard since the last call.
inline std::string heard(Actor* egg, int earIndex = 0)
{
    auto* ear = dynamic_cast<herotest::EventEar*>(static_cast<Gadget*>(egg->gadgets[earIndex]));
    std::string text;
    for (const std::string& m : ear->heard)
        text += (text.empty() ? "" : " ") + m;
    ear->heard.clear();
    return text;
}

} // namespace projtest
