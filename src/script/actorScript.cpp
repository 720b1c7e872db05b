#include "script/actorScript.h"

#include "core/Logf.h"
#include "scene/Proxy.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cstring>

ActorScriptServices actorScript = {&loadActorStandIn, nullptr};

eRef<eRefCounter> loadActor(const char* name)
{
    return actorScript.load(name);
}

eRef<eRefCounter> loadActorStandIn(const char* name)
{
    if (std::strstr(name, ".def") || name[0] == '?') {
        eRef<Actor> actor(new Actor);
        actor->setScriptName(name);
        return eRef<eRefCounter>(static_cast<Actor*>(actor));
    }
    eRef<eRefCounter> loaded = loadObjectProxy(name);
    eNode* found = loaded ? findNode(static_cast<eNode*>(static_cast<eRefCounter*>(loaded)), &Actor::_TypeInfo) : nullptr;
    if (!found)
        errorf("%s: actor not found", name);
    eRef<eRefCounter> actor(found);
    found->detach();
    return actor;
}
