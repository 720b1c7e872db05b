// The fight between the hero and the enemies.
//
// eEnemyKiller: the hero's attack state. The hero's attack states give it the
// kind of attack and the window of animation frames in which the attack is
// live; it keeps the actors the hero's collision query met this frame and,
// once per attack state, tells the marked ones that an attack starts. The
// hit resolvers write back whether the attack landed and how they last hurt
// the hero.
//
// ePimKiller ("hero"): an enemy's hit resolver. It marks its actor so that
// the hero's attacks reach it, hurts the hero on touch unless the hero
// attacks, decides whether an attack reported by an attack sphere counts
// (from the front, or any side for tail and jump attacks), and answers the
// enemy script's questions about the hero.
#pragma once

#include "core/Array.h"
#include "core/lang.h"
#include "script/Gadget.h"

class Actor;
class ePadGadget;
class eParentListener;
class ePowerUpManager;

class eEnemyKiller : public Gadget {
    E_TYPE(eEnemyKiller)
    E_HANDLER()
public:
    // The hero's attack kinds; the same values are the script constants.
    enum eAttackType : int {
        NONE = 0,
        PUNCH = 1,
        TAIL = 2,
        LEG = 3,
        JUMP = 4,
        ROLL = 5,
        INFINITY_ROLL = 6,
        BLOCK = 7,
    };
    // Keys of the members the automatic properties write.
    enum { ATTACK_TYPE_KEY = 1, START_FRAME_KEY, END_FRAME_KEY };
    // How an enemy last hurt the hero (hurtType).
    enum { HURT_FALLBACK = 1, HURT_SPLASH = 2 };

    // An eAttackType; an int because the script writes it as one.
    int attackType = NONE;
    // Nothing has hurt the hero yet: both hurt statuses false.
    int hurtType = 0;
    float startFrame = 0.0f;
    // Negative: the whole state is live.
    float endFrame = 0.0f;
    // Animation time since the attack state was entered.
    float attackClock = 0.0f;
    // Every actor the hero query reached this frame, in visit order,
    // duplicates kept. Weak: an actor may die before the list is read.
    eArray<eWeakRef<Actor>> enemies;
    bool announcePending = false;
    bool hitLanded = false;
    eRef<ePowerUpManager> powerUps;
    // The hero's own gadgets, found at begin; either may be missing.
    eWeakRef<eParentListener> parentListener;
    eWeakRef<ePadGadget> pad;

    eEnemyKiller();
    ~eEnemyKiller() override;

    // Finds the power-up manager (fatal without one), the parent listener
    // and the pad gadget.
    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    // Starts the clock; an attack (not NONE, not BLOCK) arms the announce
    // and forgets the previous attack's hit.
    void enter(State* state) override;
    // The pending announce, then the clock advances by the animation step.
    void update(eAnimate* animation) override;

    bool isAttacking() const { return attackType != NONE && attackType != BLOCK; }
    bool isJumpAttacking() const { return attackType == JUMP; }
    bool isRollAttacking() const { return attackType == ROLL; }
    eAttackType getAttackType() const { return static_cast<eAttackType>(attackType); }
    // Inside the live window, both ends included.
    bool isInAttackTime() const;
    // False without a power-up manager (a killer never begun).
    bool isImmortal() const;
    // Appends, without looking for the actor in the list.
    void addEnemy(Actor* actor);
    // Empties the list and frees its storage.
    void clearEnemies();
    // Sends "hero_starts_attack" to every listed actor that is alive,
    // collidable and marked, in list order.
    void announce();
    // A plain event to the owner.
    void raise(const char* event);
};

using eAttackType = eEnemyKiller::eAttackType;

class ePimKiller : public Gadget {
    E_TYPE(ePimKiller)
    E_HANDLER()
public:
    enum { HURT_TYPE_KEY = 1, ENERGY_DECREASE_KEY, CAN_HURT_KEY, SKIP_SIDE_CHECK_KEY };
    enum { Hurt_FALLBACK = 1, Hurt_SPLASH = 2 };

    float energyDecrease = 1.0f;
    bool canHurt = true;
    bool skipSideCheck = false;
    int hurtType = Hurt_FALLBACK;
    // The hero's attack state; empty when there was no hero at begin.
    eRef<eEnemyKiller> killer;

    ePimKiller();
    ~ePimKiller() override;

    // Finds the hero's attack state (fatal when the hero has none) and
    // marks the actor.
    void begin(Actor* actor, State* state) override;
    // Clears the mark.
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;

    // A touch by the hero: unless the hero attacks (or blocks), the three
    // energy messages to the hero, then "hit".
    virtual void combatResolver(Actor* hero);
    // An attack sphere reached this enemy: when the attack counts, its
    // events and the hero's hitLanded.
    virtual void checkIfPimHit(eAttackType type);
    // "hero_starts_attack": the starting events of the type.
    void heroStartsAttack(int type);
    // "breakPimAttack": "break_attack" from the actor to the hero.
    void breakPimAttack();
    int send(eObject* target, eMsg* msg) override;

    // The event raised on an enemy when an attack of type counts, and when
    // one starts; null for NONE, BLOCK and values outside the kinds.
    static const char* attackEvent(int type);
    static const char* startingEvent(int type);

private:
    void raise(const char* event);
};

extern unsigned eEnemyKiller_ClassID;
extern unsigned ePimKiller_ClassID;
