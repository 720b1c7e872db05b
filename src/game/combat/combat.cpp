/*
 * Settles who hurts whom between the hero and an enemy through messages between two gadgets,
 * eEnemyKiller on the hero and ePimKiller on the enemy. Entering an attack state arms an
 * announcement, and the next update sends it to the listed, marked actors, whose handler turns it
 * into starting events. A reported hit goes to the enemy, which tests the hero's facing, raises
 * its own events and writes hitLanded back into the hero's gadget. A touch by the hero takes the
 * other path and costs him energy unless attackType protects him. The enemy links to the hero's
 * gadget in begin, so the hero has to be in place by then.
 */
#include "game/combat/combat.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "gadgets/ParentListener.h"
#include "game/combat/PowerUp.h"
#include "game/hero/padgadget.h"
#include "scene/Animate.h"
#include "script/Actor.h"

E_REGISTER_CLASS(ePimKiller, 0x2f552, Gadget, &ePimKiller::handler)
E_REGISTER_CLASS(eEnemyKiller, 0x2f553, Gadget, &eEnemyKiller::handler)

static GadgetMembers killerMembers(&eEnemyKiller::_TypeInfo,
                                   {gadgetMember<&eEnemyKiller::attackType>(eEnemyKiller::ATTACK_TYPE_KEY),
                                    gadgetMember<&eEnemyKiller::startFrame>(eEnemyKiller::START_FRAME_KEY),
                                    gadgetMember<&eEnemyKiller::endFrame>(eEnemyKiller::END_FRAME_KEY)});
// The keys pair these fields with the properties that handler enumerates under the same keys, so a
// property is added or renumbered in both places together.
static GadgetMembers pimKillerMembers(&ePimKiller::_TypeInfo,
                                      {gadgetMember<&ePimKiller::hurtType>(ePimKiller::HURT_TYPE_KEY),
                                       gadgetMember<&ePimKiller::energyDecrease>(ePimKiller::ENERGY_DECREASE_KEY),
                                       gadgetMember<&ePimKiller::canHurt>(ePimKiller::CAN_HURT_KEY),
                                       gadgetMember<&ePimKiller::skipSideCheck>(ePimKiller::SKIP_SIDE_CHECK_KEY)});

namespace {

// The script names of the attack kinds, by value.
const char* const kAttackNames[] = {"NONE", "PUNCH", "TAIL", "LEG", "JUMP", "ROLL", "INFINITY_ROLL", "BLOCK"};

// The events of the kinds that count as attacks (PUNCH … INFINITY_ROLL).
const char* const kAttackEvents[] = {"punchAttack", "tailAttack",  "legAttack",
                                     "jumpAttack",  "rollAttack",  "infinityRollAttack"};
// Indexed by type - 1, like the tables above and below: PUNCH (1) reads entry 0 and INFINITY_ROLL
// (6) entry 5. A change to the order of the attack kinds has to be made in all of these tables.
const char* const kStartingEvents[] = {"startingPunchAttack", "startingTailAttack", "startingLegAttack",
                                       "startingJumpAttack",  "startingRollAttack", "startingInfinityRollAttack"};
// The hero's attack statuses, PUNCH … INFINITY_ROLL.
const char* const kAttackStatuses[] = {"isPunching",       "isTailAttacking", "isLegAttacking",
                                       "isJumpAttacking",  "isRollAttacking", "isInfinityRollAttacking"};

Actor* currentHero()
{
    // Null without an application, without a hero, or when the hero node is not an Actor; the type
    // test has to come before the cast. Callers treat null as no hero.
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    return hero && hero->instanceOf(&Actor::_TypeInfo) ? static_cast<Actor*>(hero) : nullptr;
}

ePoint3 worldPosition(Actor* actor)
{
    return actor->getWorldSRP().position;
}

} // namespace

// --- eEnemyKiller ---

eEnemyKiller::eEnemyKiller() = default;
eEnemyKiller::~eEnemyKiller() = default;

void eEnemyKiller::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    powerUps = static_cast<ePowerUpManager*>(actor->findGadget(&ePowerUpManager::_TypeInfo));
    if (!powerUps)
        errorfInnerf("No ePowerUpManager in actor '%s'. Referenced from eEnemyKiller.", *actor->getName());
    // Either may stay null. ePimKiller::getStatus then answers that steering is enabled, for a
    // missing pad, and that the hero is not linked, for a missing listener.
    parentListener = static_cast<eParentListener*>(actor->findGadget(&eParentListener::_TypeInfo));
    pad = static_cast<ePadGadget*>(actor->findGadget(&ePadGadget::_TypeInfo));
}

int eEnemyKiller::getStatus(const eString& name, eObject* argument)
{
    // hurtType is written by ePimKiller::combatResolver before it sends its energy messages, so a
    // hero script reacting to those messages already reads the new kind of hurt.
    if (name == "splashHurt")
        return hurtType == HURT_SPLASH;
    if (name == "fallBackHurt")
        return hurtType == HURT_FALLBACK;
    return Gadget::getStatus(name, argument);
}

void eEnemyKiller::enter(State* state)
{
    Gadget::enter(state);
    attackClock = 0.0f;
    // Entering a NONE or BLOCK state leaves hitLanded alone, so the result of the last attack can
    // still be read after that attack has ended.
    if (isAttacking()) {
        hitLanded = false;
        announcePending = true;
    }
}

void eEnemyKiller::update(eAnimate* animation)
{
    // The announcement waits for the first update after enter, so it uses the enemy list as it
    // stands then, not as it was when the state changed.
    if (announcePending) {
        announce();
        announcePending = false;
    }
    // Without an animation the clock stands still, and so does the live window measured on it.
    if (animation)
        attackClock += animation->lastStep;
}

bool eEnemyKiller::isInAttackTime() const
{
    // A negative end makes startFrame irrelevant. With a window of 5 to 12, a clock of 5.0 or 12.0
    // is live, while 4.9 and 12.5 are not.
    if (endFrame < 0.0f)
        return true;
    return startFrame <= attackClock && attackClock <= endFrame;
}

bool eEnemyKiller::isImmortal() const
{
    const ePowerUpManager* manager = powerUps;
    return manager && manager->immortal;
}

void eEnemyKiller::addEnemy(Actor* actor)
{
    // An actor added twice is also told twice by announce, which does not filter duplicates.
    enemies.add(eWeakRef<Actor>(actor));
}

void eEnemyKiller::clearEnemies()
{
    enemies.create(0, 0);
}

void eEnemyKiller::announce()
{
    // A receiver may make the hero's query run again and refill the list:
    // the announce goes to the actors listed when it began.
    eArray<eWeakRef<Actor>> listed;
    listed.create(0, enemies.count);
    for (int i = 0; i < enemies.count; ++i)
        listed.add(enemies[i]);
    for (int i = 0; i < listed.count; ++i) {
        Actor* enemy = listed[i];
        // Tested right before each send, because an earlier receiver may have destroyed or
        // unmarked a later one. The mark is set by ePimKiller::begin and cleared by its end, so
        // actors without an active resolver hear nothing.
        if (!enemy || !enemy->isCollide() || !(enemy->flags & NODE_HIT_RESOLVER))
            continue;
        eIntMsg starts("hero_starts_attack", attackType);
        send(enemy, &starts);
    }
}

void eEnemyKiller::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

int eEnemyKiller::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoIProp3("attackType", ATTACK_TYPE_KEY, NONE);
            // The loop value indexes kAttackNames directly, so that table needs one name for each
            // value from NONE to BLOCK, in enum order.
            for (int type = NONE; type <= BLOCK; ++type)
                e->enumIConst(kAttackNames[type], type);
            e->enumAutoFProp3("startFrame", START_FRAME_KEY, 0.0f);
            e->enumAutoFProp3("endFrame", END_FRAME_KEY, -1.0f);
            e->enumEvent("breakAttack", nullptr);
            e->enumStatus("splashHurt", nullptr);
            e->enumStatus("fallBackHurt", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* killer = dynamic_cast<eEnemyKiller*>(self);
    // The two similar names are different things: "break_attack" is the message an enemy sends
    // from breakPimAttack, and "breakAttack" is the script event raised on the hero in answer.
    if (killer && msg->name == "break_attack") {
        killer->raise("breakAttack");
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// --- ePimKiller ---

ePimKiller::ePimKiller() = default;
ePimKiller::~ePimKiller() = default;

const char* ePimKiller::attackEvent(int type)
{
    return type >= eEnemyKiller::PUNCH && type <= eEnemyKiller::INFINITY_ROLL ? kAttackEvents[type - 1] : nullptr;
}

const char* ePimKiller::startingEvent(int type)
{
    return type >= eEnemyKiller::PUNCH && type <= eEnemyKiller::INFINITY_ROLL ? kStartingEvents[type - 1] : nullptr;
}

void ePimKiller::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // With no hero here, killer stays empty: touches and reported hits then do nothing, and the
    // statuses that depend on the hero answer false.
    if (Actor* hero = currentHero()) {
        killer = static_cast<eEnemyKiller*>(hero->findGadget(&eEnemyKiller::_TypeInfo));
        if (!killer)
            errorfInnerf("no eEnemyKiller in hero. Referenced from ePimKiller in actor '%s'", *actor->getName());
    }
    actor->flags |= NODE_HIT_RESOLVER;
}

void ePimKiller::end(Actor* actor, State* state)
{
    // The mark has to go when the state ends, or announce would go on sending to an actor whose
    // resolver is no longer active.
    if (actor)
        actor->flags &= ~NODE_HIT_RESOLVER;
    Gadget::end(actor, state);
}

int ePimKiller::send(eObject* target, eMsg* msg)
{
    return eObject::send(target, msg);
}

void ePimKiller::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

void ePimKiller::combatResolver(Actor* hero)
{
    eEnemyKiller* k = killer;
    if (!k || !hero || !owner)
        return;
    // Every attack, a block too, protects the hero against a touch.
    if (!canHurt || k->attackType != eEnemyKiller::NONE)
        return;
    // Stored first, and the energy amount is sent last, so the kind of hurt, the death type and
    // the enemy's position have all been delivered when the hero loses the energy.
    k->hurtType = hurtType;
    eIntMsg deathType("death_type", ePowerUpManager::DEATH_NORMAL);
    owner->send(hero, &deathType);
    const ePoint3 at = worldPosition(owner);
    eRefMsg position("decrease_energy_position", new eFloatTriple(at.x, at.y, at.z));
    owner->send(hero, &position);
    // The cast drops the fraction: an energyDecrease of 2.9 takes 2, and 0.5 sends 0.
    eIntMsg decrease("decrease_energy", static_cast<int>(energyDecrease));
    owner->send(hero, &decrease);
    raise("hit");
}

void ePimKiller::checkIfPimHit(eAttackType type)
{
    eEnemyKiller* k = killer;
    Actor* hero = currentHero();
    if (!k || !hero || !owner)
        return;
    const ePoint3 d = worldPosition(owner) - worldPosition(hero);
    ePoint3 f;
    // The hero faces along his local -Y. Unrotated at the origin he looks along (0, -1, 0), so an
    // enemy at (30, -100, 0) gives a dot product of 100 and is in front, one at (30, 100, 0) gives
    // -100, and one exactly beside him gives 0, which does not count as front.
    hero->getWorldSRP().rotation.xform(f, ePoint3(0.0f, -1.0f, 0.0f));
    const bool inFront = d.x * f.x + d.y * f.y + d.z * f.z > 0.0f;
    // A rejected attack returns before anything is raised and leaves hitLanded as it was, so a hit
    // on another enemy during the same attack is kept.
    if (!(inFront || type == eEnemyKiller::TAIL || type == eEnemyKiller::JUMP || skipSideCheck))
        return;
    raise("anyAttack");
    // NONE and BLOCK have no event of their own; for them "anyAttack" is the only event raised.
    if (const char* event = attackEvent(type))
        raise(event);
    k->hitLanded = true;
}

void ePimKiller::heroStartsAttack(int type)
{
    // There is no facing test here: an enemy behind the hero is warned as well, and whether the
    // attack counts is decided later in checkIfPimHit.
    raise("startingAnyAttack");
    if (const char* event = startingEvent(type))
        raise(event);
}

void ePimKiller::breakPimAttack()
{
    Actor* hero = currentHero();
    if (!hero || !owner)
        return;
    eMsg breakAttack("break_attack");
    owner->send(hero, &breakAttack);
}

int ePimKiller::getStatus(const eString& name, eObject* argument)
{
    const eEnemyKiller* k = killer;
    const int type = k ? k->attackType : eEnemyKiller::NONE;
    // Entry i stands for kind i + 1, so "isTailAttacking" at index 1 is true for TAIL (2). A
    // matching name is answered here even without a killer, as false, and does not reach the base
    // class.
    for (int i = 0; i < 6; ++i)
        if (name == kAttackStatuses[i])
            return k && type == i + 1;
    if (name == "isAnyAttack")
        return k && k->isAttacking();
    // Without a manager the three answers below are all false, so a hero that was not found counts
    // as not dead.
    const ePowerUpManager* manager = k ? static_cast<const ePowerUpManager*>(k->powerUps) : nullptr;
    if (name == "isImmortal")
        return manager && manager->immortal;
    if (name == "isDead")
        return manager && manager->energy <= 0;
    if (name == "isInvisibleForEnemies")
        return manager && manager->invisibleForEnemies;
    if (name == "isSteeringEnabled") {
        // No killer means no known hero, hence false; a hero without a pad gadget has nothing that
        // could disable steering, hence true.
        if (!k)
            return false;
        const ePadGadget* pad = k->pad;
        return !pad || !pad->_steeringDisabled;
    }
    const eParentListener* listener = k ? static_cast<const eParentListener*>(k->parentListener) : nullptr;
    Actor* linked = listener ? listener->getLinkedActor() : nullptr;
    if (name == "isLinked")
        return linked != nullptr;
    if (name == "isLinkedTo") {
        // The argument has to be an eString2 naming the script to compare with; a null or other
        // argument answers false even when the hero is linked.
        const eString2* script = dynamic_cast<const eString2*>(argument);
        return linked && script && linked->isKindOf(*eString(*script));
    }
    return Gadget::getStatus(name, argument);
}

int ePimKiller::handler(eObject* self, eMsg* msg)
{
    // Answered before self is cast, so the enumeration does not depend on self being an
    // ePimKiller. The message then goes on to the base class as well.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("hero");
            e->enumIConst("Hurt_FALLBACK", Hurt_FALLBACK);
            e->enumIConst("Hurt_SPLASH", Hurt_SPLASH);
            e->enumAutoIProp3("hurtType", HURT_TYPE_KEY, Hurt_FALLBACK);
            e->enumAutoFProp3("energyDecrease", ENERGY_DECREASE_KEY, 1.0f);
            e->enumAutoBProp3("canHurt", CAN_HURT_KEY, true);
            e->enumAutoBProp3("skipSideCheck", SKIP_SIDE_CHECK_KEY, false);
            e->enumEvent("hit", nullptr);
            for (const char* event : kAttackEvents)
                e->enumEvent(event, nullptr);
            e->enumEvent("anyAttack", nullptr);
            for (const char* event : kStartingEvents)
                e->enumEvent(event, nullptr);
            e->enumEvent("startingAnyAttack", nullptr);
            for (const char* status : {"isAnyAttack", "isImmortal", "isInvisibleForEnemies", "isDead"})
                e->enumStatus(status, nullptr);
            // A message only: as a status it would name nothing to answer.
            e->enumMsg("breakPimAttack", nullptr);
            e->enumStatus("isLinked", nullptr);
            e->enumStatus("isLinkedTo", &eString2::_TypeInfo);
            e->enumStatus("isSteeringEnabled", nullptr);
            for (const char* status : kAttackStatuses)
                e->enumStatus(status, nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* pim = dynamic_cast<ePimKiller*>(self);
    if (!pim)
        return Gadget::_TypeInfo.handler(self, msg);
    if (msg->name == "touch") {
        // Any toucher but the hero passes on; the hero's touch passes on too.
        if (Actor* toucher = refParam<Actor>(msg))
            if (toucher->isKindOf("Hero"))
                pim->combatResolver(toucher);
        return -1;
    }
    if (msg->name == "breakPimAttack") {
        pim->breakPimAttack();
        return 1;
    }
    if (msg->name == "attacked_by_murok" || msg->name == "hero_starts_attack") {
        // A message that carries no integer counts as NONE. "attacked_by_murok" then still has to
        // pass the facing test and raises just "anyAttack"; "hero_starts_attack" raises just
        // "startingAnyAttack".
        const int type = msg->instanceOf(&eIntMsg::_TypeInfo) ? static_cast<eIntMsg*>(msg)->param : eEnemyKiller::NONE;
        if (msg->name == "attacked_by_murok")
            pim->checkIfPimHit(static_cast<eAttackType>(type));
        else
            pim->heroStartsAttack(type);
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
