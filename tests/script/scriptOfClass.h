// Actors of a script class for tests that only ask what kind an actor is
// (zones, queries): a bare script named after the class, extending bare
// scripts named after the classes it derives from.
#pragma once

#include "script/Actor.h"
#include "script/Namespace.h"

#include <initializer_list>

// The script of the first class given; each extends the one after it.
inline eRef<Namespace> scriptOfClass(std::initializer_list<const char*> classes)
{
    eRef<Namespace> first;
    Namespace* last = nullptr;
    for (const char* c : classes) {
        auto* ns = new Namespace;
        ns->setName(c);
        ns->setDepth(0);
        if (last)
            last->setBase(ns);
        else
            first = ns;
        last = ns;
    }
    return first;
}

// Attaches to the actor the script of the first class, extending the others.
inline void giveScriptOfClass(Actor* actor, std::initializer_list<const char*> classes)
{
    actor->setNamespace(scriptOfClass(classes));
}
