#include "game/combat/waterTarget.h"

#include "script/Actor.h"

E_REGISTER_CLASS(eWaterTarget, 0x3bfa6dcd, eEggTarget, &eWaterTarget::handler)
// Under the egg target, not the water target: water-target searches skip it.
E_REGISTER_CLASS(eGloveTarget, 0x3deabedf, eEggTarget, &eWaterTarget::handler)

eWaterTarget::eWaterTarget() = default;
eWaterTarget::~eWaterTarget() = default;

int eWaterTarget::handler(eObject* self, eMsg* msg)
{
    return eEggTarget::handler(self, msg);
}

eGloveTarget::eGloveTarget() = default;
eGloveTarget::~eGloveTarget() = default;

void eGloveTarget::restart()
{
    eEggTarget::restart();
    bullet = nullptr;
}

void eGloveTarget::setBullet(Actor* b)
{
    bullet = b;
}

Actor* eGloveTarget::getBullet()
{
    return bullet;
}
