// eWaterTarget and eGloveTarget: egg targets under classes of their own, so
// that level scripts and type searches tell the marks of water shots and of
// gloves apart from egg targets. Both behave as an egg target in every
// respect. The glove target is registered under the egg target, not under
// the water target: a search for water targets does not find it. It
// remembers the projectile last thrown at it until restart.
#pragma once

#include "game/combat/flyingEgg.h"

class eWaterTarget : public eEggTarget {
    E_TYPE(eWaterTarget)
    E_HANDLER()
public:
    eWaterTarget();
    ~eWaterTarget() override;
};

class eGloveTarget : public eWaterTarget {
    E_TYPE(eGloveTarget)
public:
    eGloveTarget();
    ~eGloveTarget() override;

    // The egg target's restart, then the bullet forgotten.
    void restart() override;
    void setBullet(Actor* bullet) override;
    Actor* getBullet() override;

private:
    // Weak: the projectile may be destroyed while the target lives.
    eWeakRef<Actor> bullet;
};

extern unsigned eWaterTarget_ClassID;
extern unsigned eGloveTarget_ClassID;
