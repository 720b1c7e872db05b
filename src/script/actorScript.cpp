/*
 * Routes actor loading and script attaching through replaceable function pointers; callers of
 * loadActor get whichever loader is set at that moment.
 */
#include "script/actorScript.h"

#include "script/Actor.h"

namespace {

eRef<eRefCounter> loadByName(const char* name)
{
    return eRef<eRefCounter>(static_cast<Actor*>(Actor::load(name)));
}

void reloadNamedScript(Actor* actor)
{
    actor->reloadScript();
}

} // namespace

ActorScriptServices actorScript = {&loadByName, &reloadNamedScript};

eRef<eRefCounter> loadActor(const char* name)
{
    return actorScript.load(name);
}
