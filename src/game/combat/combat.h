// eEnemyKiller: the hero's attack gadget, as far as the hero's collision
// query needs it: the attack under way (set by whoever starts an attack) and
// the list of actors the query met in the current run.
#pragma once

#include "core/Array.h"
#include "core/lang.h"
#include "script/Gadget.h"

class Actor;

class eEnemyKiller : public Gadget {
    E_TYPE(eEnemyKiller)
    E_HANDLER()
public:
    enum { ATTACK_NONE = 0, ATTACK_JUMP = 4, ATTACK_ROLL = 5, ATTACK_OVER = 7 };

    int attackType = ATTACK_NONE;
    // Every actor the hero query reached, in visit order, duplicates kept.
    // Weak: the query lists them and an actor may die before the next run.
    eArray<eWeakRef<Actor>> enemies;

    bool isAttacking() const { return attackType != ATTACK_NONE && attackType != ATTACK_OVER; }
    bool isJumpAttacking() const { return attackType == ATTACK_JUMP; }
    bool isRollAttacking() const { return attackType == ATTACK_ROLL; }
    bool isImmortal() const { return false; }
    void addEnemy(Actor* actor);
    // Empties the list and frees its storage.
    void clearEnemies();
};

extern unsigned eEnemyKiller_ClassID;
