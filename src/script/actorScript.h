// Loading an actor by name and attaching the script an actor names: the
// scene's proxy loading and an actor's begin ask for these through
// actorScript, as scripts are compiled from their names only once the script
// compiler is linked in. Until then a stand-in loader builds bare actors that
// carry their script's name, and nothing attaches a script by name.
#pragma once

#include "core/lang.h"

class Actor;

struct ActorScriptServices {
    // A new actor. A name holding ".def" or beginning with '?' names a
    // script; any other a scene file below the build path whose first actor
    // is taken (fatal "%s: actor not found" when it holds none).
    eRef<eRefCounter> (*load)(const char* name);
    // Attaches the script the actor names; null: nothing to attach.
    void (*reloadScript)(Actor* actor);
};

extern ActorScriptServices actorScript;

// The loader that the archive cache keys actor files with: forwards to
// actorScript.load.
eRef<eRefCounter> loadActor(const char* name);

// The stand-in actorScript.load: a script name gives an actor that runs it
// (its visual comes with the script); a scene file gives its first actor.
eRef<eRefCounter> loadActorStandIn(const char* name);
