#include "game/combat/gloveBullet.h"

E_REGISTER_CLASS(eGloveBullet, 0x3de45edf, eWaterBullet, &eWaterBullet::handler)

eGloveBullet::eGloveBullet() = default;
eGloveBullet::~eGloveBullet() = default;

void eGloveBullet::update(eAnimate* animation)
{
    eWaterBullet::update(animation);
}

ePoint3 eGloveBullet::collisionCheck(ePoint3 from, ePoint3 move)
{
    return eWaterBullet::collisionCheck(from, move);
}
