// Loading an actor by name and attaching the script an actor names: the
// scene's proxy loading and an actor's begin reach them through these hooks,
// so that tests can put loaders of their own in their place. They start as
// Actor::load and Actor::reloadScript.
#pragma once

#include "core/lang.h"

class Actor;

struct ActorScriptServices {
    // A new actor. A name holding ".def" or beginning with '?' names a
    // script; any other a scene file below the build path that holds the
    // actor (fatal "%s: actor not found" when it holds none).
    eRef<eRefCounter> (*load)(const char* name);
    // Attaches the script the actor names; null: nothing to attach.
    void (*reloadScript)(Actor* actor);
};

extern ActorScriptServices actorScript;

// The loader that the archive cache keys actor files with: forwards to
// actorScript.load.
eRef<eRefCounter> loadActor(const char* name);
