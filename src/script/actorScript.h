// What the scene's load-time walks ask of actors' scripts: loading an actor
// by name, attaching its script, its root state and its gadget table. The
// script runtime provides these through actorScript; until it does, a
// stand-in loader builds bare actors and actors have no script.
#pragma once

#include "core/lang.h"

class Actor;
class State;

struct ActorScriptServices {
    // A new actor. A name holding ".def" or beginning with '?' names a
    // script; any other a scene file below the build path whose first actor
    // is taken (fatal "%s: actor not found" when it holds none).
    eRef<eRefCounter> (*load)(const char* name);
    // Attaches the script the actor names; null: nothing to attach.
    void (*reloadScript)(Actor* actor);
    // The actor's root state; null: no script attached.
    State* (*rootState)(Actor* actor);
    // Entry index of the actor's gadget table; null past its end.
    eObject* (*gadget)(Actor* actor, unsigned index);
};

extern ActorScriptServices actorScript;

// The loader that the archive cache keys actor files with: forwards to
// actorScript.load.
eRef<eRefCounter> loadActor(const char* name);

// The stand-in actorScript.load: a script name gives an actor that runs it
// (its visual comes with the script); a scene file gives its first actor.
eRef<eRefCounter> loadActorStandIn(const char* name);
