// The fight between the hero and the enemies: the hero's attack state (its
// live window, the announce of an attack, "break_attack") and the enemies'
// hit resolvers (touches that hurt, attacks that count, statuses about the
// hero).
#include "combatRig.h"
#include "game/combat/murokAttack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using probescene::P;
using testing::ExitedWithCode;

namespace combattest {

// The handler is bound here for the class. It answers -1 for whatever it gets, so the spy can sit
// ahead of the answering gadgets without changing what they receive.
E_REGISTER_CLASS(MsgSpy, 0x7e850001, Gadget, &MsgSpy::handler)

int MsgSpy::handler(eObject* self, eMsg* msg)
{
    // "enum" is left out of the log, so listing the script vocabulary adds nothing to the lines a
    // test compares.
    if (auto* spy = dynamic_cast<MsgSpy*>(self); spy && !(msg->name == "enum")) {
        std::string line = *msg->name;
        // An integer message is noted with its value, as in "decrease_energy 1".
        if (msg->instanceOf(&eIntMsg::_TypeInfo))
            line += " " + std::to_string(static_cast<eIntMsg*>(msg)->param);
        // A message carrying a triple gets its coordinates cut to whole numbers toward zero, so
        // (10, -20, 30) is noted as "(10 -20 30)". Tests therefore place enemies at whole
        // coordinates.
        if (eFloatTriple* p = refParam<eFloatTriple>(msg))
            line += " (" + std::to_string(int(p->x)) + " " + std::to_string(int(p->y)) + " " +
                    std::to_string(int(p->z)) + ")";
        spy->heard.push_back(line);
    }
    // -1 leaves the message unanswered, so it travels on to the gadgets declared after the spy.
    return -1;
}

} // namespace combattest

using namespace combattest;

// ---- the hero's attack state

TEST(CombatKiller, PublishesItsScriptVocabularyInOrder)
{
    // Names and constants aside.
    EXPECT_EQ(herotest::enumOf(&eEnemyKiller::_TypeInfo),
              "prop attackType int 0; prop startFrame float 0; prop endFrame float -1; event breakAttack; "
              "status splashHurt; status fallBackHurt");
    // The whole text is compared, so a new, renamed or reordered entry fails here, as does a
    // changed default. A property shows its type and default, and a status that takes an argument
    // shows the argument's type, as "isLinkedTo eString2" does.
    EXPECT_EQ(herotest::enumOf(&ePimKiller::_TypeInfo),
              "prop hurtType int 1; prop energyDecrease float 1; prop canHurt bool 1; prop skipSideCheck bool 0; "
              "event hit; event punchAttack; event tailAttack; event legAttack; event jumpAttack; event rollAttack; "
              "event infinityRollAttack; event anyAttack; event startingPunchAttack; event startingTailAttack; "
              "event startingLegAttack; event startingJumpAttack; event startingRollAttack; "
              "event startingInfinityRollAttack; event startingAnyAttack; status isAnyAttack; status isImmortal; "
              "status isInvisibleForEnemies; status isDead; msg breakPimAttack; status isLinked; "
              "status isLinkedTo eString2; status isSteeringEnabled; status isPunching; status isTailAttacking; "
              "status isLegAttacking; status isJumpAttacking; status isRollAttacking; "
              "status isInfinityRollAttacking");
    EXPECT_EQ(herotest::enumOf(&eAttackSphere::_TypeInfo),
              "prop bone string \"\"; prop sphere.R float 0; prop scale bool 0; prop allowBreakMsg bool 0; "
              "event enemyContact; event wallContact; event breakAttack");
}

// A negative end leaves the window open and makes the start irrelevant: with 3..-1 the clock is
// live at 0 already. Otherwise both bounds belong to the window, so 0..0 is live at exactly 0.
TEST(CombatKiller, LiveWindowIncludesBothEnds)
{
    struct Case {
        float start, end, clock;
        bool live;
    };
    const Case cases[] = {
        {3, -1, 0, true},    {3, -1, 100, true},  {3, 6, 2.99f, false}, {3, 6, 3, true},
        {3, 6, 4.5f, true},  {3, 6, 6, true},     {3, 6, 6.01f, false}, {0, 0, 0, true},
    };
    for (const Case& c : cases) {
        eRef<eEnemyKiller> k(new eEnemyKiller);
        k->startFrame = c.start;
        k->endFrame = c.end;
        k->attackClock = c.clock;
        EXPECT_EQ(k->isInAttackTime(), c.live) << c.start << ".." << c.end << " at " << c.clock;
    }
}

// The steps add up to 2.5, 3.0 and 6.25 against a window of 3..6: before it, exactly on its start,
// and past its end. These values are exact in binary floating point, so the comparison at 3.0 does
// not hang on rounding.
TEST(CombatKiller, ClockRunsAtTheAnimationStepFromEachEntry)
{
    Fight f;
    f.start();
    f.k()->startFrame = 3;
    f.k()->endFrame = 6;
    f.attack(eEnemyKiller::PUNCH);
    f.update(2.5f);
    EXPECT_FLOAT_EQ(f.k()->attackClock, 2.5f);
    EXPECT_FALSE(f.k()->isInAttackTime());
    f.update(0.5f);
    EXPECT_TRUE(f.k()->isInAttackTime());
    f.update(3.25f);
    EXPECT_FLOAT_EQ(f.k()->attackClock, 6.25f);
    EXPECT_FALSE(f.k()->isInAttackTime());
    // Entering a state resets the clock even when its kind is no attack.
    f.attack(eEnemyKiller::BLOCK);
    EXPECT_EQ(f.k()->attackClock, 0.0f);
}

// The loop walks the kinds as consecutive integers, so a kind inserted between NONE and BLOCK is
// tested as an attack too. The jump and roll queries match one kind each; an infinity roll does
// not count as a roll.
TEST(CombatKiller, KindsThatCountAsAttacks)
{
    eRef<eEnemyKiller> k(new eEnemyKiller);
    EXPECT_EQ(k->hurtType, 0);
    for (int type = eEnemyKiller::NONE; type <= eEnemyKiller::BLOCK; ++type) {
        k->attackType = type;
        EXPECT_EQ(k->isAttacking(), type != eEnemyKiller::NONE && type != eEnemyKiller::BLOCK) << type;
        EXPECT_EQ(k->isJumpAttacking(), type == eEnemyKiller::JUMP) << type;
        EXPECT_EQ(k->isRollAttacking(), type == eEnemyKiller::ROLL) << type;
    }
    // Never begun: no power-up manager, never immortal.
    EXPECT_FALSE(k->isImmortal());
}

// The flag is changed after the start and the answer follows at once, so the killer must ask the
// manager on each call and not keep a copy from begin.
TEST(CombatKiller, ImmortalReadsThePowerUpManager)
{
    Fight f;
    f.start();
    EXPECT_FALSE(f.k()->isImmortal());
    f.m()->immortal = true;
    EXPECT_TRUE(f.k()->isImmortal());
}

// The list holds five entries: one marked enemy twice, one without a resolver, one with collision
// flags set, and one whose actor is gone by the time of the announce. Only the marked, collidable
// one hears anything, once per entry.
TEST(CombatKiller, AnnouncesOncePerEntryToMarkedCollidableActors)
{
    Fight f;
    f.start();
    Enemy marked(f.scene(), P(0, -50, 0)), unmarked(f.scene(), P(0, -50, 0), false),
        hidden(f.scene(), P(0, -50, 0));
    marked.start();
    unmarked.start();
    hidden.start();
    // This has to follow start(), which clears the no-collision flags.
    hidden.t.actor->setNoCollisionFlags(0x00FF);
    auto gone = std::make_unique<Enemy>(f.scene(), P(0, -50, 0));
    gone->start();

    eEnemyKiller* k = f.k();
    k->addEnemy(marked.t.actor);
    k->addEnemy(unmarked.t.actor);
    k->addEnemy(gone->t.actor);
    k->addEnemy(hidden.t.actor);
    k->addEnemy(marked.t.actor);
    ASSERT_EQ(k->enemies.count, 5);
    // The enemy is taken out of the scene and dropped while its entry is still in the killer's
    // list, so the announce must get past an entry whose actor is gone.
    gone->t.actor->detach();
    gone.reset();

    f.attack(eEnemyKiller::TAIL);
    EXPECT_TRUE(k->announcePending);
    f.update();
    // Duplicates are not merged: two entries give two announces, each with the general event
    // before the one for the kind.
    EXPECT_EQ(marked.t.heard(), "startingAnyAttack startingTailAttack startingAnyAttack startingTailAttack");
    EXPECT_EQ(unmarked.t.heard(), "");
    EXPECT_EQ(hidden.t.heard(), "");
    EXPECT_FALSE(k->announcePending);
    // Nothing later in the same state.
    f.update();
    EXPECT_EQ(marked.t.heard(), "");
}

// The first update uses up the pending announce even when there is nobody to tell. An enemy listed
// later in the same state has to wait for the next entry.
TEST(CombatKiller, EmptyListAtTheFirstUpdateAnnouncesNothingLater)
{
    Duel d;
    Fight& f = d.f;
    Enemy& e = d.e;
    f.attack(eEnemyKiller::PUNCH);
    f.update();
    f.k()->addEnemy(e.t.actor);
    f.update();
    EXPECT_EQ(e.t.heard(), "");
}

// Entering BLOCK or NONE leaves an earlier hit standing; entering a real attack such as JUMP
// clears it. The enemy is listed before the block, so its silence comes from the kind and not from
// an empty list.
TEST(CombatKiller, BlockKeepsTheHitAndAnnouncesNothing)
{
    Duel d;
    Fight& f = d.f;
    Enemy& e = d.e;
    f.k()->addEnemy(e.t.actor);
    f.k()->hitLanded = true;
    f.attack(eEnemyKiller::BLOCK);
    f.update();
    EXPECT_TRUE(f.k()->hitLanded);
    EXPECT_EQ(e.t.heard(), "");
    f.attack(eEnemyKiller::NONE);
    EXPECT_TRUE(f.k()->hitLanded);
    f.attack(eEnemyKiller::JUMP);
    EXPECT_FALSE(f.k()->hitLanded);
}

// The sender is a bare node with no tie to the hero, and the message goes straight to the killer
// gadget. It is answered with 1 and raised as the hero's own "breakAttack" event.
TEST(CombatKiller, BreakAttackFromAnySenderIsTheHerosEvent)
{
    Fight f;
    f.start();
    eRef<eNode> stranger(new eNode);
    eMsg msg("break_attack");
    EXPECT_EQ(stranger->send(f.k(), &msg), 1);
    EXPECT_EQ(f.hero.heard(), "breakAttack");
}

// The two statuses exclude each other: 1 means falling back, 2 means splash, and 0 sets neither.
TEST(CombatKiller, HurtStatuses)
{
    Fight f;
    f.start();
    const struct {
        int hurt;
        bool splash, fallBack;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}};
    for (const auto& c : cases) {
        f.k()->hurtType = c.hurt;
        EXPECT_EQ(f.k()->getStatus("splashHurt", nullptr) != 0, c.splash) << c.hurt;
        EXPECT_EQ(f.k()->getStatus("fallBackHurt", nullptr) != 0, c.fallBack) << c.hurt;
    }
}

// The hero is built by hand because Fight declares a power-up manager in every case. EXPECT_EXIT
// runs the block in a child process, so the exit with code 1 does not end the test run.
TEST(CombatKiller, FatalWithoutPowerUpManager)
{
    EXPECT_EXIT(
        {
            pickuptest::PickupApp app;
            herotest::ScriptedHero hero;
            app.getScene()->attachChild(hero.actor, -1);
            hero.declare(hero.ns, &eEnemyKiller::_TypeInfo, "killer");
            hero.start();
        },
        ExitedWithCode(1), "No ePowerUpManager in actor 'hero'. Referenced from eEnemyKiller.");
}

// ---- the enemies' hit resolvers

TEST(CombatResolver, TouchHurtsOnlyAHeroThatDoesNotAttack)
{
    // Being in any kind but NONE protects the hero from a touch, BLOCK included, though BLOCK is
    // no attack.
    for (int type = eEnemyKiller::NONE; type <= eEnemyKiller::BLOCK; ++type) {
        Fight f;
        f.start();
        Enemy e(f.scene(), P(10, -20, 30));
        // Properties are set before start(), so they are in place when the gadget begins.
        e.t.setProp(e.pim, "hurtType", 2);
        e.start();
        f.k()->attackType = type;
        eRefMsg touch("touch", f.hero.actor);
        // The resolver reacts but answers -1, so the touch still reaches the enemy's script: it
        // hears "hit" first, then "touch".
        EXPECT_EQ(e.hear(touch, f.hero.actor), -1) << type;
        if (type == eEnemyKiller::NONE) {
            // The order is part of the check: the position, which is the enemy's, arrives before
            // the energy loss, and "hurt" comes last. "death_type" stays 1 although this enemy's
            // hurtType is 2; that value goes to the killer's own hurtType instead.
            EXPECT_EQ(f.said(), "death_type 1, decrease_energy_position (10 -20 30), decrease_energy 1, hurt");
            EXPECT_EQ(f.m()->energy, 99);
            EXPECT_EQ(f.k()->hurtType, 2);
            EXPECT_EQ(e.t.heard(), "hit touch");
        } else {
            EXPECT_EQ(f.said(), "") << type;
            EXPECT_EQ(f.m()->energy, 100) << type;
            EXPECT_EQ(f.k()->hurtType, 0) << type;
            EXPECT_EQ(e.t.heard(), "touch") << type;
        }
    }
}

// The loss is cut to a whole number, so 0.9 becomes 0: the hero runs through the full hurt
// sequence and keeps 100 energy, while 1.9 costs 1. With canHurt off even a decrease of 5 sends
// nothing, and the enemy hears just the touch.
TEST(CombatResolver, EnergyDecreaseIsTruncatedAndCanHurtOffDoesNothing)
{
    struct Case {
        float decrease;
        bool canHurt;
        const char* said;
        int energy;
        const char* enemyHeard;
        int hurtType;
    };
    const Case cases[] = {
        {0.9f, true, "death_type 1, decrease_energy_position (0 -40 0), decrease_energy 0, hurt", 100, "hit touch", 1},
        {1.9f, true, "death_type 1, decrease_energy_position (0 -40 0), decrease_energy 1, hurt", 99, "hit touch", 1},
        {5.0f, false, "", 100, "touch", 0},
    };
    for (const Case& c : cases) {
        Fight f;
        f.start();
        Enemy e(f.scene(), P(0, -40, 0));
        e.t.setProp(e.pim, "energyDecrease", c.decrease);
        e.t.setProp(e.pim, "canHurt", c.canHurt);
        e.start();
        eRefMsg touch("touch", f.hero.actor);
        e.hear(touch, f.hero.actor);
        EXPECT_EQ(f.said(), c.said) << c.decrease;
        EXPECT_EQ(f.m()->energy, c.energy) << c.decrease;
        EXPECT_EQ(e.t.heard(), c.enemyHeard) << c.decrease;
        EXPECT_EQ(f.k()->hurtType, c.hurtType) << c.decrease;
    }
}

// The toucher is an enemy in one case and a plain node in the other, so the resolver must cope
// with a sender that is no actor. Both touches still pass through to the enemy's script.
TEST(CombatResolver, OnlyAHeroTouchCounts)
{
    Fight f;
    f.start();
    Enemy e(f.scene(), P(0, -40, 0)), other(f.scene(), P(0, 40, 0));
    e.start();
    other.start();
    eRefMsg byEnemy("touch", other.t.actor);
    EXPECT_EQ(e.hear(byEnemy, other.t.actor), -1);
    eRef<eNode> node(new eNode);
    eRefMsg byNode("touch", node);
    EXPECT_EQ(e.hear(byNode, node), -1);
    EXPECT_EQ(f.said(), "");
    EXPECT_EQ(e.t.heard(), "touch touch");
}

TEST(CombatResolver, AttackCountsFromTheFrontOrByKind)
{
    struct Case {
        const char* where;
        ePoint3 enemy;
    };
    // The hero at the origin faces -y.
    const Case places[] = {{"front", P(0, -50, 0)}, {"behind", P(0, 50, 0)}, {"beside", P(50, 0, 0)}};
    const int kinds[] = {eEnemyKiller::PUNCH, eEnemyKiller::TAIL, eEnemyKiller::JUMP};
    for (const Case& place : places)
        for (int kind : kinds)
            for (bool skip : {false, true}) {
                // A new rig for each combination, so that hitLanded starts out false and no hit
                // carries over.
                Fight f;
                f.start();
                Enemy e(f.scene(), place.enemy);
                e.t.setProp(e.pim, "skipSideCheck", skip);
                e.start();
                // Only the punch depends on the side: it counts from the front, and neither from
                // behind nor from beside. The tail and the jump count from everywhere, and
                // skipSideCheck lifts the condition for the punch too.
                const bool counts = skip || kind != eEnemyKiller::PUNCH || std::string(place.where) == "front";
                eIntMsg attacked("attacked_by_murok", kind);
                // The answer is 1 even when the attack does not count, so the sender cannot tell a
                // hit from it; hitLanded on the killer tells.
                EXPECT_EQ(e.hear(attacked, f.hero.actor), 1);
                const std::string expected =
                    counts ? std::string("anyAttack ") + ePimKiller::attackEvent(kind) : std::string();
                EXPECT_EQ(e.t.heard(), expected) << place.where << " " << kind << " skip " << skip;
                EXPECT_EQ(f.k()->hitLanded, counts) << place.where << " " << kind << " skip " << skip;
            }
}

// A hit that has already landed does not keep the next enemy from reacting, so one swing can
// strike several.
TEST(CombatResolver, TwoEnemiesHitByOneAttackSetTheSameHit)
{
    Fight f;
    f.start();
    Enemy a(f.scene(), P(0, -50, 0)), b(f.scene(), P(10, -50, 0));
    a.start();
    b.start();
    eIntMsg attacked("attacked_by_murok", eEnemyKiller::LEG);
    a.hear(attacked, f.hero.actor);
    b.hear(attacked, f.hero.actor);
    EXPECT_EQ(a.t.heard(), "anyAttack legAttack");
    EXPECT_EQ(b.t.heard(), "anyAttack legAttack");
    EXPECT_TRUE(f.k()->hitLanded);
}

TEST(CombatResolver, StartingEventsOfEachKind)
{
    Duel d;
    Fight& f = d.f;
    Enemy& e = d.e;
    // Indexed by the kind, from NONE at 0 to BLOCK at 7. Those two ends raise the general event
    // alone.
    const char* const expected[] = {"startingAnyAttack",
                                    "startingAnyAttack startingPunchAttack",
                                    "startingAnyAttack startingTailAttack",
                                    "startingAnyAttack startingLegAttack",
                                    "startingAnyAttack startingJumpAttack",
                                    "startingAnyAttack startingRollAttack",
                                    "startingAnyAttack startingInfinityRollAttack",
                                    "startingAnyAttack"};
    for (int type = eEnemyKiller::NONE; type <= eEnemyKiller::BLOCK; ++type) {
        eIntMsg starts("hero_starts_attack", type);
        EXPECT_EQ(e.hear(starts, f.hero.actor), 1);
        EXPECT_EQ(e.t.heard(), expected[type]) << type;
    }
}

// The mark is a flag on the actor, set at begin and removed at end. The link to the hero's killer
// is made at begin as well.
TEST(CombatResolver, MarkFromBeginToEnd)
{
    Fight f;
    f.start();
    Enemy e(f.scene(), P(0, -50, 0));
    EXPECT_FALSE(e.t.actor->flags & NODE_HIT_RESOLVER);
    e.start();
    EXPECT_TRUE(e.t.actor->flags & NODE_HIT_RESOLVER);
    EXPECT_EQ(static_cast<eEnemyKiller*>(e.g()->killer), f.k());
    e.t.actor->end();
    EXPECT_FALSE(e.t.actor->flags & NODE_HIT_RESOLVER);
}

TEST(CombatResolver, StatusesAboutTheHero)
{
    Duel d;
    Fight& f = d.f;
    Enemy& e = d.e;
    ePimKiller* p = e.g();
    auto status = [&](const char* name, eObject* arg = nullptr) { return p->getStatus(name, arg) != 0; };
    const char* const kinds[] = {"isPunching",      "isTailAttacking", "isLegAttacking",
                                 "isJumpAttacking", "isRollAttacking", "isInfinityRollAttacking"};
    for (int type = eEnemyKiller::NONE; type <= eEnemyKiller::BLOCK; ++type) {
        f.k()->attackType = type;
        // The names follow the order of the kinds, shifted by one because NONE has no status: kind
        // 3 makes only kinds[2], "isLegAttacking", true.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(status(kinds[i]), type == i + 1) << kinds[i] << " " << type;
        EXPECT_EQ(status("isAnyAttack"), type != eEnemyKiller::NONE && type != eEnemyKiller::BLOCK) << type;
    }
    EXPECT_FALSE(status("isDead"));
    // Dead means energy at or below zero, so an overshoot to -3 counts as well.
    f.m()->energy = 0;
    EXPECT_TRUE(status("isDead"));
    f.m()->energy = -3;
    EXPECT_TRUE(status("isDead"));
    EXPECT_FALSE(status("isImmortal"));
    f.m()->immortal = true;
    EXPECT_TRUE(status("isImmortal"));
    EXPECT_FALSE(status("isInvisibleForEnemies"));
    f.m()->invisibleForEnemies = true;
    EXPECT_TRUE(status("isInvisibleForEnemies"));
    // No pad gadget: steering is on.
    EXPECT_TRUE(status("isSteeringEnabled"));

    // "isLinkedTo" takes a script name and compares it with that of the linked actor; with nothing
    // linked it is false for any name.
    eRef<eString2> enemyScript(new eString2("Enemy")), heroScript(new eString2("Hero"));
    EXPECT_FALSE(status("isLinked"));
    EXPECT_FALSE(status("isLinkedTo", enemyScript));
    f.hero.gadget<eParentListener>(f.listener)->linkedActor = static_cast<Actor*>(e.t.actor);
    EXPECT_TRUE(status("isLinked"));
    EXPECT_TRUE(status("isLinkedTo", enemyScript));
    EXPECT_FALSE(status("isLinkedTo", heroScript));
}

// The hero is looked up once, at begin. Naming it afterwards does not connect this enemy, yet the
// enemy still carries its mark.
TEST(CombatResolver, WithoutAHeroAtBeginNothingIsAskedOfIt)
{
    Fight f;
    f.start();
    f.app.hero = nullptr;
    Enemy e(f.scene(), P(0, -50, 0));
    e.start();
    f.app.hero = f.hero.actor;
    EXPECT_FALSE(e.g()->killer);
    EXPECT_TRUE(e.t.actor->flags & NODE_HIT_RESOLVER);
    // With a punch under way and no energy left, these statuses would hold for a connected enemy.
    // Even "isSteeringEnabled", true by default elsewhere, is false here.
    f.k()->attackType = eEnemyKiller::PUNCH;
    f.m()->energy = 0;
    for (const char* s : {"isPunching", "isAnyAttack", "isDead", "isSteeringEnabled", "isLinked"})
        EXPECT_FALSE(e.g()->getStatus(s, nullptr)) << s;
    // Back to NONE, since a touch would otherwise be ignored for the attack and prove nothing
    // about the missing link.
    f.k()->attackType = eEnemyKiller::NONE;
    eRefMsg touch("touch", f.hero.actor);
    e.hear(touch, f.hero.actor);
    eIntMsg attacked("attacked_by_murok", eEnemyKiller::PUNCH);
    e.hear(attacked, f.hero.actor);
    EXPECT_EQ(f.said(), "");
    EXPECT_EQ(e.t.heard(), "touch");
    EXPECT_FALSE(f.k()->hitLanded);
}

// The spy hears both the message and the event the killer raises from it, in that order.
TEST(CombatResolver, BreakPimAttackReachesTheHerosAttackState)
{
    Duel d;
    Fight& f = d.f;
    Enemy& e = d.e;
    eMsg breakIt("breakPimAttack");
    EXPECT_EQ(e.hear(breakIt, e.t.actor), 1);
    EXPECT_EQ(f.said(), "break_attack, breakAttack");
    EXPECT_EQ(f.hero.heard(), "breakAttack");
    // No hero: nothing is sent.
    f.app.hero = nullptr;
    // This enemy linked itself to the killer at begin, yet nothing is sent once the application
    // has no hero: the hero is looked up again for this message. It is answered with 1 all the
    // same.
    EXPECT_EQ(e.hear(breakIt, e.t.actor), 1);
    EXPECT_EQ(f.said(), "");
}

// Having no hero is tolerated, but a hero without an attack state is fatal. The exit comes from
// the enemy's start, where the resolver looks for the killer.
TEST(CombatResolver, FatalWhenTheHeroHasNoAttackState)
{
    EXPECT_EXIT(
        {
            Fight f(false);
            f.start();
            Enemy e(f.scene(), P(0, -50, 0));
            e.start();
        },
        ExitedWithCode(1), "no eEnemyKiller in hero. Referenced from ePimKiller in actor 'enemy'");
}
