#include "game/combat/combat.h"

#include "script/Actor.h"

E_REGISTER_CLASS(eEnemyKiller, 0x2f553, Gadget, &eEnemyKiller::handler)

int eEnemyKiller::handler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}

void eEnemyKiller::addEnemy(Actor* actor)
{
    enemies.add(eWeakRef<Actor>(actor));
}

void eEnemyKiller::clearEnemies()
{
    enemies.create(0, 0);
}
