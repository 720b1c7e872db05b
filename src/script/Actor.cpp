#include "script/Actor.h"

#include "collision/isectAction.h"
#include "core/Logf.h"
#include "scene/Zone.h"
#include "script/collision.h"

#include <cstring>

E_REGISTER_CLASS(Actor, 0x7ea0000, ePivot, &ePivot::handler)

int Actor::_InstanceCount = 0;

Actor::Actor()
{
    ++_InstanceCount;
}

Actor::Actor(const eString& name) : ePivot(name, nullptr)
{
    ++_InstanceCount;
}

Actor::Actor(Actor& source, eCloner& cloner) : ePivot(source, cloner), scriptName(source.scriptName)
{
    ++_InstanceCount;
    for (int i = 0; i < source.scriptClasses.count; ++i)
        scriptClasses.add(source.scriptClasses[i]);
}

Actor::~Actor()
{
    // Zones keep the actors inside them uncounted: they forget this one now.
    eZone::forgetActor(this);
    setCollision(nullptr);
    --_InstanceCount;
}

eObject* Actor::clone(eCloner& cloner)
{
    return new Actor(*this, cloner);
}

void Actor::serialize(eArchive&)
{
    errorf("Actor '%s': actor records are not supported yet.", *name);
}

int Actor::isect(eIsectAction& action)
{
    if (!collision)
        return 0;
    return action.isectActor(this);
}

bool Actor::isInState(const char* path) const
{
    if (!path)
        return false;
    const char* at = path;
    for (int i = 1; i < activePathLength && i < kMaxStateDepth; ++i) {
        const State* s = _activePath[i];
        if (!s)
            return false;
        const eString& name = s->getName();
        if (std::strncmp(at, *name, size_t(name.length())) != 0)
            return false;
        at += name.length();
        if (*at == 0)
            return true;
        if (at[0] != ':' || at[1] != ':')
            return false;
        at += 2;
    }
    return false;
}

bool Actor::isKindOf(const char* className) const
{
    if (!className)
        return false;
    for (int i = 0; i < scriptClasses.count; ++i)
        if (scriptClasses[i] == className)
            return true;
    return false;
}

void Actor::setCollision(eActorCollision* set)
{
    if (collision && collision != set)
        collision->forgetOwner();
    collision = set;
}
