// eGloveBullet: the glove the hero throws, a water bullet under a class of
// its own so that scripts and type searches can tell the two apart.
#pragma once

#include "game/combat/waterBullet.h"

class eGloveBullet : public eWaterBullet {
    E_TYPE(eGloveBullet)
public:
    eGloveBullet();
    ~eGloveBullet() override;

    void update(eAnimate* animation) override;
    ePoint3 collisionCheck(ePoint3 from, ePoint3 move) override;
};

extern unsigned eGloveBullet_ClassID;
