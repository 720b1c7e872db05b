/*
 * Handles collectable items and the hero's stock of energy, speed-up, gloves and stars. A
 * collectable turns a touch by the current hero into a call of eatPowerUp on the hero's manager,
 * and a refusal there leaves the item uneaten. Medals, crystals and stars are counted in theGame,
 * while energy, gloves and the timers are fields of the manager. The manager reports values to the
 * display through show and tells its owner what happened through event. Its update runs the
 * timers, blinking, cheats and star announcements, and its handler takes orders from scripts.
 */
#include "game/combat/PowerUp.h"

#include "core/Logf.h"
#include "core/Trash.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/GameApplication.h"
#include "game/LevelList.h"
#include "game/hero/pushableObject.h"
#include "game/hero/springtrunk.h"
#include "platform/debugHooks.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"
#include "ui/ePowerBar.h"
#include "ui/hudSupport.h"

#include <cstdio>
#include <cstring>
#include <iostream>

E_REGISTER_CLASS(ePowerUp, 0x2f550, Gadget, &ePowerUp::handler)
E_REGISTER_CLASS(ePowerUpManager, 0x2f551, Gadget, &ePowerUpManager::handler)

static GadgetMembers powerUpManagerMembers(
    &ePowerUpManager::_TypeInfo,
    {
        gadgetMember<&ePowerUpManager::enemyHurtDisabled>(ePowerUpManager::ENEMY_HURT_DISABLED_KEY),
        gadgetMember<&ePowerUpManager::notifyNewStarsEnabled>(ePowerUpManager::NOTIFY_NEW_STARS_KEY),
        gadgetMember<&ePowerUpManager::maxNewStarNotificationTime>(ePowerUpManager::MAX_STAR_TIME_KEY),
    });

namespace {

// The application's hero as an actor; null without one.
Actor* currentHero()
{
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    return hero && hero->instanceOf(&Actor::_TypeInfo) ? static_cast<Actor*>(hero) : nullptr;
}

// Gives null when there is no application or it is of another class, so callers test the result.
eGameApplication* gameApplication()
{
    return dynamic_cast<eGameApplication*>(eApplication::_Current);
}

bool cheat(int flag)
{
    return theGame.cheatCode.flags[flag];
}

// A float that scripts send as an eFloat; false (and a warning naming the
// message) for a message that carries none.
bool floatArgument(eMsg* msg, float& value)
{
    if (getFloatParam(msg, value))
        return true;
    warningf("ePowerUpManager: \"%s\" without a number ignored", *msg->name);
    return false;
}

// The integer of an integer message, or a float one's truncated.
bool intArgument(eMsg* msg, int& value)
{
    if (msg->instanceOf(&eIntMsg::_TypeInfo)) {
        value = static_cast<eIntMsg*>(msg)->param;
        return true;
    }
    float f = 0.0f;
    if (!floatArgument(msg, f))
        return false;
    value = hudTruncate(f);
    return true;
}

// The point of "decrease_energy_position": a point message or an eFloatTriple.
bool pointArgument(eMsg* msg, ePoint3& p)
{
    if (msg->instanceOf(&ePoint3Msg::_TypeInfo)) {
        p = static_cast<ePoint3Msg*>(msg)->param;
        return true;
    }
    if (msg->instanceOf(&eRefMsg::_TypeInfo)) {
        eRefCounter* o = static_cast<eRefMsg*>(msg)->param;
        if (o && o->instanceOf(&eFloatTriple::_TypeInfo)) {
            p = *static_cast<eFloatTriple*>(o);
            return true;
        }
    }
    return false;
}

// Callers do their sums in long long and narrow them here, so one more medal at INT32_MAX stays
// INT32_MAX instead of overflowing.
int clampToInt(long long v)
{
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v);
}

// The mesh with this name must not blink. The collector skips it, and a group that holds it is not
// hidden as a whole.
const char* const kShadowMesh = "Pim-shadow / main";

// Notes whether a subtree holds an actor (or the thrower's group, which
// stands for one), a plain mesh, and the hero's shadow mesh.
class FindAnyActorOrMesh : public eTraverseAction {
public:
    bool actor = false, mesh = false, shadow = false;
    int action(eNode* node) override
    {
        if (node->instanceOf(&Actor::_TypeInfo) ||
            (node->instanceOf(&eGroup::_TypeInfo) && node->getName() == "MultiTargetThrower group"))
            actor = true;
        // This compares the exact type, so a class derived from eTriMesh does not set the flag.
        // The collector uses instanceOf and still takes such a mesh by itself.
        if (node->getType() == &eTriMesh::_TypeInfo) {
            mesh = true;
            if (node->getName() == kShadowMesh)
                shadow = true;
        }
        // Returning 0 lets the traversal go on to the children; the collector below returns 1 to
        // leave a subtree out.
        return 0;
    }
};

// Collects the nodes that blink: the owner's meshes, or a whole group that
// holds meshes and nothing that must not blink with it.
class eCollectTriMeshes : public eTraverseAction {
public:
    eCollectTriMeshes(eArray<eWeakRef<eNode>>& nodes, Actor* owner) : nodes(nodes), owner(owner) {}
    int action(eNode* node) override
    {
        // Another actor carried by the owner keeps its own visibility, so its whole subtree is
        // left out.
        if (node->instanceOf(&Actor::_TypeInfo) && node != owner)
            return 1;
        if (node->instanceOf(&eGroup::_TypeInfo)) {
            FindAnyActorOrMesh find;
            node->traverse(find);
            // A group that passes is hidden through one node. One that holds an actor, the shadow
            // or no mesh is entered instead, and its contents are tested one by one.
            if (find.mesh && !find.actor && !find.shadow) {
                nodes.add(eWeakRef<eNode>(node));
                // The group already covers its meshes; going further down would list them a second
                // time.
                return 1;
            }
            return 0;
        }
        if (node->instanceOf(&eTriMesh::_TypeInfo) && !(node->getName() == kShadowMesh))
            nodes.add(eWeakRef<eNode>(node));
        return 0;
    }

private:
    // This refers to the caller's array, which has to outlive the traversal. The entries are weak
    // and do not keep the nodes alive.
    eArray<eWeakRef<eNode>>& nodes;
    Actor* owner;
};

} // namespace

// ---- the collectable

int ePowerUp::typeOf(const char* text)
{
    // Compared in this order; no text gives 3.
    static const struct {
        const char* text;
        int type;
    } table[] = {
        {"silver_medal", 0}, {"bonus_cristal", 1}, {"speed_up", 4},         {"power_glove", 5},
        {"boomerang", 6},    {"big_heart", 8},     {"small_heart", 7},      {"eagle_flying_egg", 9},
        {"checkpoint", 10},  {"flying_helmet", 11}, {"power_star", 2},
    };
    // The match is exact, including case, and text must not be null because strcmp reads it.
    for (const auto& t : table)
        if (!std::strcmp(text, t.text))
            return t.type;
    // begin reports this value as an unknown type, and eatPowerUp raises an error for it.
    return -1;
}

// Reads the type from the state's "powerUp.type" property and looks up the hero's manager. The
// lookup is done here and not on touch, so an item that begins before there is a hero has no
// manager and cannot be eaten.
void ePowerUp::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    const char* text = state ? state->getStringProp("powerUp", "type", "") : "";
    type = typeOf(text);
    if (type < 0)
        errorf("%s: unknown powerUp type : %s", actor ? *actor->getName() : "", text);
    if (actor)
        actor->setNoCollisionFlags(0x00D0);
    manager = nullptr;
    if (Actor* hero = currentHero()) {
        manager = static_cast<ePowerUpManager*>(hero->findGadget(&ePowerUpManager::_TypeInfo));
        if (!manager)
            warn("no ePowerUpManager in hero");
    }
}

void ePowerUp::end(Actor* actor, State* state)
{
    manager = nullptr;
    Gadget::end(actor, state);
}

// Brings an item back after setInvisible: it is drawn again and gets its collision flags back.
void ePowerUp::restart()
{
    if (!owner)
        return;
    owner->flags |= NODE_VISIBLE;
    owner->setNoCollisionFlags(0x0090);
}

// Offers the item to the manager and acts on the outcome only if it was accepted. A small heart at
// full energy, for example, returns false, and the owner is sent no "eaten".
bool ePowerUp::eat()
{
    ePowerUpManager* m = manager;
    if (!m || !m->eatPowerUp(type))
        return false;
    if (owner) {
        // The item is not hidden here; that is left to whoever handles "eaten".
        eMsg eaten("eaten");
        send(owner, &eaten);
    }
    if (type == ePowerUpManager::PU_CHECKPOINT) {
        if (eGameApplication* app = gameApplication()) {
            // The checkpoint is set before the save is requested, so the save can include the new
            // one.
            app->setCheckpoint(owner);
            app->requestSaveState();
        }
    }
    return true;
}

int ePowerUp::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        // The message was picked by name, so the cast confirms its class before it is used. The
        // base handler runs in either case and adds its own entries.
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("powerUp");
            e->enumProperty("powerUp.type", nullptr, false);
            e->enumEvent("eaten", nullptr);
            e->enumMsg("setInvisible", nullptr);
            e->enumMsg("forceEat", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* p = static_cast<ePowerUp*>(self);
    if (!p)
        return Gadget::_TypeInfo.handler(self, msg);
    if (msg->name == "touch") {
        // Only the current hero eats; anyone else's touch passes on.
        eRefCounter* toucher = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        Actor* hero = currentHero();
        if (!hero || toucher != hero)
            return -1;
        // A refused item answers -1, just like a touch by someone else, so the touch is not taken
        // as handled.
        return p->eat() ? 1 : -1;
    }
    if (msg->name == "forceEat") {
        // Needs no toucher and ignores the result: the answer is 1 even when the manager refuses
        // the item.
        p->eat();
        return 1;
    }
    if (msg->name == "setInvisible") {
        if (p->owner) {
            // Being unseen is not enough, so the collision flags change as well; restart writes
            // both again.
            p->owner->setNoCollisionFlags(0x00FF);
            p->owner->flags &= ~NODE_VISIBLE;
        }
        return 1;
    }
    // Only medals, crystals and stars are items to collect.
    if (msg->name == "getItemToCollectTypeTo" && p->type >= 0 && p->type < 3) {
        if (auto* query = dynamic_cast<eIntMsg*>(msg)) {
            // The message doubles as the reply: its parameter is overwritten with the type, 0, 1
            // or 2.
            query->param = p->type;
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- the manager: bookkeeping

ePowerUpManager::~ePowerUpManager()
{
    blinkNodes.create(0, 0);
}

// The persistent record packs two numbers into one float: a multiple of 50 stars plus the number
// of announcements acknowledged. A value of 102 means 100 stars with 2 acknowledged. Dividing by
// 50 gives the announcements due, and the remainder gives those done.
int ePowerUpManager::starRecord()
{
    // The test below is written as a negation so that NaN fails it too and gives 0. Its lower
    // bound is the next float below the smallest int, so the smallest int itself still passes.
    const float f = theGame.getPersistentFloat(kStarRecordFloat);
    // Only values the int range holds convert; anything else is no record.
    if (!(f > -2147483904.0f && f < 2147483648.0f))
        return 0;
    return int(f);
}

int ePowerUpManager::starAcknowledgements()
{
    const int r = starRecord() % 50;
    // The remainder takes the sign of the record, so a negative record would give a negative
    // count; it is read as 0.
    return r < 0 ? 0 : r;
}

// Sends a message without a parameter to the owner. Without an owner the event is lost, not kept
// for later.
void ePowerUpManager::event(const char* eventName)
{
    if (!owner)
        return;
    eMsg msg(eventName);
    send(owner, &msg);
}

void ePowerUpManager::show(const char* message, float value)
{
    // display is looked up in begin. While it is null the value is dropped, and the display learns
    // it from a later call.
    if (eNode* node = display) {
        eFloatMsg msg(message, value);
        send(node, &msg);
    }
}

void ePowerUpManager::showAll(bool visible)
{
    // The entries are weak references, so a node destroyed since the collection reads as null and
    // is passed over.
    for (eNode* node : blinkNodes)
        if (node) {
            if (visible)
                node->flags |= NODE_VISIBLE;
            else
                node->flags &= ~NODE_VISIBLE;
        }
}

eSpringTrunk2* ePowerUpManager::getSpringTrunk() const
{
    return springTrunk.get();
}

void ePowerUpManager::setSpringTrunk(eSpringTrunk2* trunk)
{
    // Stored before the event goes out, so a receiver can already fetch the trunk through
    // getSpringTrunk.
    springTrunk = trunk;
    event("springTrunk2");
}

// Starts the protection, or starts it over if it is running. Clearing both clocks gives visible
// nodes a full show period before they first vanish. A time of 0 or less ends at the next update,
// because the elapsed time has then already reached it.
void ePowerUpManager::setImmortal(float time)
{
    immortal = true;
    immortalityDuration = time;
    immortalityElapsed = 0.0f;
    lastBlinkToggle = 0.0f;
}

void ePowerUpManager::collectBlinkNodes()
{
    // Emptied first, so collecting again does not list a node twice.
    blinkNodes.create(0, 0);
    if (!owner)
        return;
    eCollectTriMeshes collect(blinkNodes, owner);
    owner->traverse(collect);
}

// ---- begin, restart, end

void ePowerUpManager::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Without a state these settings keep the values they already had.
    if (state) {
        speedUpIncrease = float(state->getIntProp("powerUps.setSpeedUpIncrease", 25));
        speedUpDrain = state->getFloatProp("powerUps.setSpeedUpDecrease", 0.2f);
        speedUpRefill = state->getFloatProp("powerUps.setSpeedUpAutoIncrease", 0.1f);
        smallHeartIncrease = state->getIntProp("powerUps.setSmallEnergyIncrease", 25);
        bigHeartIncrease = state->getIntProp("powerUps.setBigEnergyIncrease", 50);
        maxFlyHelmetTime = state->getFloatProp("powerUps.maxFlyHelmetTime", 100.0f);
        blinkShowPeriod = state->getFloatProp("powerUps.periodShow", 1.5f);
        blinkHidePeriod = state->getFloatProp("powerUps.periodHide", 0.5f);
    }
    eScene* scene = eScene::current();
    // Found by node name in the current scene. A null result is allowed and makes show do nothing.
    display = scene ? findNode(scene, eString("UserInterfaceGadget")) : nullptr;
    flyHelmetTime = 0.0f;
    immortalityElapsed = 0.0f;
    throwLockTime = 0.0f;
    lastBlinkToggle = 0.0f;
    immortal = false;
    invisibleForEnemies = false;
    wasReincarnated = false;
    blinkNodesHidden = false;
    energyDecreaseDisabled = false;
    // Counting starts from the acknowledgements in the persistent record, so those announcements
    // are not made again.
    _newStarNotificationSent = starAcknowledgements();
    starNotificationReady = true;
    starNotificationTimer = maxNewStarNotificationTime;
}

void ePowerUpManager::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

// Resets the hero for a new try and sends every counter to the display again. The totals in
// theGame and the gloves are kept, while energy, speed-up, boomerangs and helmet time go back to
// their starting values.
void ePowerUpManager::restart()
{
    unlimitedGloves = false;
    throwLockTime = 0.0f;
    immortal = false;
    immortalityElapsed = 0.0f;
    energy = 100;
    speedUp = 0.0f;
    speedUpRunning = false;
    // The gloves survive a restart.
    if (gloves > 0)
        event("glovesToggledOn");
    boomerangs = 0;
    flyHelmetTime = 0.0f;
    invisibleForEnemies = false;
    springTrunk = nullptr;
    dieType = DEATH_NORMAL;

    // The values sent up to endUpdateMode form one batch for the display.
    show("beginUpdateMode", 0.0f);
    show("setMedals", float(theGame.numItems[0]));
    show("setCristals", float(theGame.numItems[1]));
    // "setBumerangs" carries the number of gloves; the boomerangs field is not sent to the
    // display.
    show("setBumerangs", float(gloves));
    show("setEnergy", float(energy));
    show("setStars", float(theGame.numItems[2]));
    show("setSpeedUp", speedUp);
    show("endUpdateMode", 0.0f);

    // The flag and the nodes have to be reset together: a restart during a hidden phase would
    // otherwise leave the owner unseen with no blinking left to bring it back.
    blinkNodesHidden = false;
    lastBlinkToggle = 0.0f;
    showAll(true);

    starNotificationTimer = maxNewStarNotificationTime;
    starNotificationReady = true;
    _newStarNotificationSent = starAcknowledgements();

    energyDecreaseDisabled = false;
    // The bar has to be given again with setSpeedBar; until then update skips it.
    speedBar = nullptr;
}

// ---- what the hero eats and what hurts it

bool ePowerUpManager::eatPowerUp(int type)
{
    if (type < 0)
        error("unknown powerup type.");
    // True means the item is used up, false that it was refused and nothing changed, so the
    // collectable can be tried again later.
    switch (type) {
    case PU_MEDAL:
        theGame.setNumItems(0, clampToInt(theGame.numItems[0] + 1LL));
        show("setMedals", float(theGame.numItems[0]));
        return true;
    case PU_CRYSTAL:
        theGame.setNumItems(1, clampToInt(theGame.numItems[1] + 1LL));
        show("setCristals", float(theGame.numItems[1]));
        return true;
    case PU_STAR:
        // Stars take a separate path because a new total can open abilities and call for an
        // announcement.
        setNumStarsAndCheckAbilities(clampToInt(theGame.numItems[2] + 1LL), false);
        return true;
    case PU_SPEED_UP:
        // The exact comparison works because a full level is set to exactly 100 wherever it is
        // capped.
        if (speedUp == 100.0f)
            return false;
        // With an increase of 25, a level of 90 gives 115, which is cut to 100.
        speedUp += speedUpIncrease;
        if (speedUp > 100.0f)
            speedUp = 100.0f;
        event("gotNewSpeedUp");
        return true;
    case PU_GLOVE:
        if (gloves == kMaxGloves)
            return false;
        // Sent on the change from no gloves to some. decreaseGloveNum sends the opposite when the
        // count gets to 0.
        if (gloves == 0)
            event("glovesToggledOn");
        // One item fills the stock: adding kMaxGloves to a count of 0 or more and then capping it
        // gives kMaxGloves.
        gloves = clampToInt(static_cast<long long>(gloves) + kMaxGloves);
        if (gloves > kMaxGloves)
            gloves = kMaxGloves;
        show("setBumerangs", float(gloves));
        return true;
    case PU_BOOMERANG:
        boomerangs++;
        return true;
    case PU_SMALL_HEART:
    case PU_BIG_HEART: {
        if (energy == 100)
            return false;
        const int gain = type == PU_SMALL_HEART ? smallHeartIncrease : bigHeartIncrease;
        // A gain of 25 at energy 80 gives 105, which is cut to 100.
        energy = clampToInt(static_cast<long long>(energy) + gain);
        if (energy > 100)
            energy = 100;
        show("setEnergy", float(energy));
        return true;
    }
    case PU_EAGLE_EGG:
        // Refused each time, so eating an egg does not send "eaten".
        return false;
    case PU_FLYING_HELMET:
        // A further helmet sets the time back to the full value; times do not add up.
        flyHelmetTime = maxFlyHelmetTime;
        event("gotNewFlyHelmet");
        return true;
    default:
        // 3, the checkpoint (its collectable sets it) and 12 on.
        return true;
    }
}

// Takes energy away, subject to the die type in force, so the sender has to set dieType before it
// sends the damage. Ends in "die" or "hurt", or in nothing at all when the damage does not count.
void ePowerUpManager::decreaseEnergy(int amount)
{
    // The die types from DEATH_HURTGROUND to DEATH_PRECIPICE count even while the hero is immortal
    // or the decrease is disabled.
    const bool ground = dieType >= DEATH_HURTGROUND && dieType <= DEATH_PRECIPICE;
    bool counts = ground || (!energyDecreaseDisabled && !immortal);
    if (!ground && dieType == DEATH_ENEMY && enemyHurtDisabled)
        counts = false;
    if (!counts)
        return;
    const bool unlimited = cheat(eCheatCode::UNLIMITED_ENERGY);
    // The difference is taken in long long so that a very large amount cannot wrap around.
    const long long left = static_cast<long long>(energy) - amount;
    // Reaching exactly 0 is death: energy 30 with amount 30 sends "die" and not "hurt".
    if (left <= 0) {
        energy = 0;
        event("die");
    } else {
        // With the cheat the hero still reacts with "hurt", but the energy stays as it was.
        if (!unlimited)
            energy = clampToInt(left);
        event("hurt");
    }
    if (!unlimited)
        show("setEnergy", float(energy));
}

// ---- stars

void ePowerUpManager::setNumStarsAndCheckAbilities(int n, bool silent)
{
    theGame.setNumItems(2, n);
    show("setStars", float(n));
    event("checkAbilities");
    if (silent)
        return;
    const int r = starAcknowledgements();
    // An announcement is called for when the total lands on a multiple of 50 that has not been
    // acknowledged. With n = 100 and one acknowledgement the record becomes 101, and update reads
    // two announcements due from it. A total of 0 does not pass, since r is at least 0.
    if (n % 50 == 0 && r < n / 50) {
        theGame.setPersistentFloat(kStarRecordFloat, float(static_cast<long long>(n) + r));
        starNotificationTimer = maxNewStarNotificationTime;
    }
}

// Raises the total to n for a cheat that is on. It does nothing once the hero has n stars or more,
// so a flag that stays set does not repeat its work each frame.
void ePowerUpManager::checkStarCheat(int flag, int n)
{
    if (!cheat(flag) || n <= theGame.numItems[2])
        return;
    // Marks everything up to n as announced and acknowledged. For n = 150 the sent count is 3 and
    // the record 153, so 3 are due, 3 are sent, and nothing is announced.
    _newStarNotificationSent = n / 50;
    theGame.setPersistentFloat(kStarRecordFloat, float(n + n / 50));
    setNumStarsAndCheckAbilities(n, true);
}

// ---- the frame

void ePowerUpManager::update(eAnimate* animation)
{
    // Two clocks are in use. The step of the animation passed in drives the helmet, the speed-up
    // and the throw lock, while the scene's step drives the protection time and the star
    // announcements.
    const float dt = animation ? animation->lastStep : 0.0f;
    eScene* scene = eScene::current();
    const float sceneStep = scene ? scene->lastStep : 0.0f;

    if (flyHelmetTime > 0.0f)
        flyHelmetTime -= dt;

    if (speedUpRunning) {
        speedUp -= speedUpDrain * dt;
        if (ePowerBar* bar = speedBar)
            bar->setValueAtOnce(speedUp);
        // Running dry ends the run from here, without waiting for endSpeedUp. The level is set to
        // exactly 0 before it is shown, so the display gets no negative value.
        if (speedUp <= 0.0f) {
            speedUpRunning = false;
            event("canNotSpeedUp");
            speedUp = 0.0f;
        }
        show("setSpeedUp", speedUp);
    } else {
        // The level refills while the hero is not speeding up; a refill rate of 0 or less turns
        // this off.
        if (speedUp < 100.0f && speedUpRefill > 0.0f) {
            show("setSpeedUp", speedUp);
            speedUp += speedUpRefill * dt;
        }
        if (speedUp > 100.0f) {
            speedUp = 100.0f;
            show("setSpeedUp", 100.0f);
        }
    }

    // Runs every frame, immune or not.
    if (immortalityElapsed >= immortalityDuration) {
        // The nodes must be shown when the time runs out, or protection that ends in a hidden
        // phase would leave the owner invisible.
        if (blinkNodesHidden) {
            showAll(true);
            blinkNodesHidden = false;
        }
        lastBlinkToggle = 0.0f;
        immortal = false;
    }
    if (immortal) {
        // With the default periods of 1.5 shown and 0.5 hidden, the nodes vanish at about 1.5,
        // come back at about 2.0 and vanish again at about 3.5.
        if (blinkNodesHidden && immortalityElapsed - lastBlinkToggle >= blinkHidePeriod) {
            showAll(true);
            blinkNodesHidden = false;
            lastBlinkToggle = immortalityElapsed;
        }
        if (!blinkNodesHidden && immortalityElapsed - lastBlinkToggle >= blinkShowPeriod) {
            showAll(false);
            blinkNodesHidden = true;
            lastBlinkToggle = immortalityElapsed;
        }
    }
    immortalityElapsed += sceneStep;
    // Goes on below zero after the lock has run out, which is why canThrowGlove tests for 0 or
    // less.
    throwLockTime -= dt;

    if (cheat(eCheatCode::UNLIMITED_ENERGY) && energy != 100) {
        energy = 100;
        show("setEnergy", 100.0f);
    }
    if (cheat(eCheatCode::UNLIMITED_BOOMERANGS) || unlimitedGloves) {
        if (gloves == 0)
            event("glovesToggledOn");
        // Any change to the count is undone on the next frame, and the display is told only when
        // the count really differed.
        if (gloves != kUnlimitedGloves) {
            gloves = kUnlimitedGloves;
            show("setBumerangs", float(kUnlimitedGloves));
        }
    }
    if (cheat(eCheatCode::OPEN_BONUS_LEVELS)) {
        // The flag is cleared so that this happens once; otherwise each frame would set the
        // crystals back to 250.
        theGame.cheatCode.flags[eCheatCode::OPEN_BONUS_LEVELS] = false;
        theGame.setNumItems(1, 250);
        show("setCristals", 250.0f);
    }
    // Relies on the five star flags following STARS_50 in order, so that offset i stands for 50 *
    // (i + 1) stars, from 50 to 250.
    for (int i = 0; i < 5; i++)
        checkStarCheat(eCheatCode::STARS_50 + i, 50 * (i + 1));

    starNotificationTimer -= sceneStep;
    const int demanded = starRecord() / 50;
    if (_newStarNotificationSent < demanded && starNotificationTimer < 0.0f && notifyNewStarsEnabled) {
        // One announcement is open at a time: sending clears starNotificationReady, and the next
        // waits for starNotificationSuccess or a new begin or restart.
        if (eNode* node = display; node && starNotificationReady) {
            for (std::ostream* os : {&std::cout, &logStream()}) {
                *os << "_newStarNotificationSent : " << _newStarNotificationSent << std::endl;
                *os << "numDemendNotifications : " << demanded << std::endl;
            }
            // Counted up before the text is built, so a count of 0 announces "get50Stars" and a
            // count of 1 "get100Stars".
            _newStarNotificationSent++;
            char text[32];
            std::snprintf(text, sizeof text, "get%dStars", 50 * _newStarNotificationSent);
            eMsg announce(text);
            send(node, &announce);
            starNotificationReady = false;
        }
    }

    // Shows the debug text at one toggle count in three: 2, 5 and 8 show it, while 0, 1, 3 and 4
    // do not.
    if (theTrash.enabled && (egetKeyToggleCount('X') + 1) % 3 == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "enErgy : %5d", energy);
        gleText(10, 580, text);
        std::snprintf(text, sizeof text, "speedUp: %5d", int(speedUp));
        gleText(10, 565, text);
        std::snprintf(text, sizeof text, "Gloves : %5d", gloves);
        gleText(10, 535, text);
        std::snprintf(text, sizeof text, "boomer : %5d", boomerangs);
        gleText(10, 520, text);
        if (immortal) {
            std::snprintf(text, sizeof text, "immortal : %5.2f / %5.2fd", double(immortalityElapsed),
                          double(immortalityDuration));
            gleText(10, 490, text);
        }
    }
}

// ---- statuses and messages

int ePowerUpManager::getStatus(const eString& name, eObject* argument)
{
    // The argument must be an eFloat; a null or another class is an error. Equality is enough, so
    // 50 stars against 50 gives true.
    if (name == "starNumberGE") {
        if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
            error("status starNumberGE: argument of class %s, not eFloat",
                  argument ? argument->getType()->getName() : "<none>");
        return float(theGame.numItems[2]) >= static_cast<eFloat*>(argument)->value;
    }
    // attackSide comes from the last "decrease_energy_position" message, which has to arrive
    // before a state asks.
    if (name == "isFrontAttack")
        return attackSide == 0;
    if (name == "isBackAttack")
        return attackSide == 1;
    if (name == "isFlyHelmetEnabled")
        return flyHelmetTime > 0.0f;
    // Needs a glove in stock and a lock that has run out; disableThrowForTime sets the lock and
    // update counts it down.
    if (name == "canThrowGlove")
        return gloves > 0 && throwLockTime <= 0.0f;
    if (name == "canThrowBoomerang")
        return boomerangs > 0;
    // Both names ask the same yes-or-no question; neither returns the level itself.
    if (name == "canSpeedUp" || name == "speedUp")
        return speedUp > 0.0f;
    if (name == "pushDirection") {
        // False for a hero without the pushing mode.
        auto* push = owner ? static_cast<ePushPhysics*>(owner->findGadget(&ePushPhysics::_TypeInfo)) : nullptr;
        return push && push->checkDemandDirection(0.9f);
    }
    static const struct {
        const char* status;
        int dieType;
    } deaths[] = {
        {"isEnemyDeath", DEATH_ENEMY},       {"isNormalDeath", DEATH_NORMAL},   {"isHurtGround", DEATH_HURTGROUND},
        {"isLava", DEATH_LAVA},              {"isUnderKillWater", DEATH_WATER}, {"isPrecipice", DEATH_PRECIPICE},
        {"isBearDeath", DEATH_BEAR},         {"isSnowboardDeath", DEATH_SNOWBOARD},
    };
    // Each name is compared with the single dieType field, so the answers follow the last die type
    // set, whether or not the hero has died.
    for (const auto& d : deaths)
        if (name == d.status)
            return dieType == d.dieType;
    if (name == "isImmortal")
        return immortal;
    // Set by reincarnateMe and cleared in begin but not in restart, so it can still be asked after
    // the restart that message requests.
    if (name == "wasReincarnate")
        return wasReincarnated;
    return Gadget::getStatus(name, argument);
}

namespace {

// Lists the properties, statuses, messages, events and constants of the manager. The names have to
// match the texts that begin, getStatus and handler look for.
void enumManager(eEnumMsg* e)
{
    e->enumName("powerUps");
    for (const char* p : {"powerUps.setSpeedUpIncrease", "powerUps.setSpeedUpDecrease",
                          "powerUps.setSpeedUpAutoIncrease", "powerUps.setSmallEnergyIncrease",
                          "powerUps.setBigEnergyIncrease", "powerUps.maxFlyHelmetTime", "powerUps.periodShow",
                          "powerUps.periodHide"})
        e->enumProperty(p, nullptr, false);
    e->enumAutoBProp3("enemyHurtDisabled", ePowerUpManager::ENEMY_HURT_DISABLED_KEY, false);
    e->enumAutoBProp3("notifyNewStarsEnabled", ePowerUpManager::NOTIFY_NEW_STARS_KEY, false);
    e->enumAutoFProp3("maxNewStarNotificationTime", ePowerUpManager::MAX_STAR_TIME_KEY, 60.0f);
    e->enumStatus("starNumberGE", &eFloat::_TypeInfo);
    for (const char* s : {"isFrontAttack", "isBackAttack", "isFlyHelmetEnabled", "canThrowGlove",
                          "canThrowBoomerang", "canSpeedUp", "speedUp", "pushDirection", "isUnderKillWater",
                          "isHurtGround", "isPrecipice", "isLava", "isNormalDeath", "isEnemyDeath", "isBearDeath",
                          "isSnowboardDeath", "isImmortal", "wasReincarnate"})
        e->enumStatus(s, nullptr);
    for (const char* m : {"decreaseGloveNum", "collectBlinkNodes", "beginSpeedUp", "endSpeedUp", "kill",
                          "stopSpeedUp"})
        e->enumMsg(m, nullptr);
    e->enumMsg("setDieType", &eString2::_TypeInfo);
    e->enumMsg("takeEnergy", &eFloat::_TypeInfo);
    e->enumMsg("reincarnateMe", nullptr);
    e->enumMsg("setImmortal", &eFloat::_TypeInfo);
    e->enumMsg("disableThrowForTime", &eFloat::_TypeInfo);
    e->enumMsg("transferMedals", &eFloat::_TypeInfo);
    for (const char* m : {"enableUnlimitedBommerangs", "disableEnergyDecrease", "enableEnergyDecrease",
                          "starNotificationSuccess"})
        e->enumMsg(m, nullptr);
    e->enumMsg("setSpeedBar", &ePowerBar::_TypeInfo);
    for (const char* ev : {"canNotSpeedUp", "takeObject", "pushObject", "springTrunk", "springTrunk2",
                           "gotNewFlyHelmet", "gotNewSpeedUp", "die", "hurt", "glovesToggledOn", "glovesToggledOff"})
        e->enumEvent(ev, nullptr);
    // A script can send these numbers with "death_type", which puts them into dieType unchanged,
    // so they must equal the die types used in the code.
    e->enumFConst("DEATH_NORMAL", 1.0f);
    e->enumFConst("DEATH_HURTGROUND", 2.0f);
    e->enumFConst("DEATH_LAVA", 3.0f);
    e->enumFConst("DEATH_WATER", 4.0f);
    e->enumFConst("DEATH_PRECIPICE", 5.0f);
    e->enumFConst("DEATH_ENEMY", 0.0f);
}

} // namespace

// Each message known here answers 1, even when its argument is missing or of the wrong class; the
// value in force then stays. Unknown names go to the base handler.
int ePowerUpManager::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            enumManager(e);
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* m = static_cast<ePowerUpManager*>(self);
    if (!m)
        return Gadget::_TypeInfo.handler(self, msg);
    const eString& name = msg->name;
    float v = 0.0f;
    int n = 0;

    if (name == "setSpeedBar") {
        eRefCounter* bar = hudRefArg(msg, &ePowerBar::_TypeInfo);
        if (!bar)
            warningf("ePowerUpManager: setSpeedBar without a power bar ignored");
        else
            m->speedBar = static_cast<ePowerBar*>(bar);
        return 1;
    }
    if (name == "enableEnergyDecrease" || name == "disableEnergyDecrease") {
        // The name itself gives the value. Ground die types still cost energy while the decrease
        // is disabled.
        m->energyDecreaseDisabled = name == "disableEnergyDecrease";
        return 1;
    }
    if (name == "enableUnlimitedBommerangs") {
        m->unlimitedGloves = true;
        return 1;
    }
    if (name == "beginInvisibleForEnemyMode" || name == "endInvisibleForEnemyMode") {
        m->invisibleForEnemies = name == "beginInvisibleForEnemyMode";
        return 1;
    }
    if (name == "beginSpeedUp" || name == "endSpeedUp") {
        // The level is not checked here. If nothing is left, the next update ends the run and
        // sends "canNotSpeedUp".
        m->speedUpRunning = name == "beginSpeedUp";
        return 1;
    }
    if (name == "disableThrowForTime") {
        // Replaces the time still left on the lock; it is not added to it.
        if (floatArgument(msg, v))
            m->throwLockTime = v;
        return 1;
    }
    if (name == "setImmortal") {
        if (floatArgument(msg, v))
            m->setImmortal(v);
        return 1;
    }
    // Takes the die type as a number, where setDieType takes it as text. Either has to come before
    // the damage it describes, because decreaseEnergy reads dieType.
    if (name == "death_type") {
        if (intArgument(msg, n))
            m->dieType = n;
        return 1;
    }
    if (name == "transferMedals") {
        if (floatArgument(msg, v)) {
            // The sum is made in float and then truncated, and a negative value takes medals away:
            // 10 medals and -2.5 leave 7.
            theGame.setNumItems(0, hudTruncate(float(theGame.numItems[0]) + v));
            m->show("setMedals", float(theGame.numItems[0]));
            std::cout << "transferMedals : " << v << std::endl;
            logStream() << "transferMedals : " << v << std::endl;
        }
        return 1;
    }
    if (name == "collectBlinkNodes") {
        m->collectBlinkNodes();
        return 1;
    }
    if (name == "setDieType") {
        auto* text = static_cast<eString2*>(hudRefArg(msg, &eString2::_TypeInfo));
        // The order matters: the index is added to DEATH_NORMAL, so index 3 gives DEATH_WATER. The
        // second text is spelled with one more underscore than the constant listed for scripts.
        static const char* const names[] = {"DEATH_NORMAL", "DEATH_HURT_GROUND", "DEATH_LAVA", "DEATH_WATER",
                                            "DEATH_PRECIPICE"};
        for (int i = 0; text && i < 5; i++)
            if (text->text == names[i]) {
                m->dieType = DEATH_NORMAL + i;
                return 1;
            }
        // The die type in force stays.
        warningf("ePowerUpManager: setDieType \"%s\" is no death type; die type %d kept",
                 text ? *text->text : "", m->dieType);
        return 1;
    }
    if (name == "takeEnergy") {
        if (floatArgument(msg, v))
            m->decreaseEnergy(hudTruncate(v));
        return 1;
    }
    // Does the same as takeEnergy but also accepts an integer message.
    if (name == "decrease_energy") {
        if (intArgument(msg, n))
            m->decreaseEnergy(n);
        return 1;
    }
    if (name == "decrease_energy_position") {
        ePoint3 p;
        if (!pointArgument(msg, p)) {
            warningf("ePowerUpManager: decrease_energy_position without a point ignored");
            return 1;
        }
        if (Actor* hero = m->owner) {
            ePoint3 facing;
            // Turns the local -Y axis into the world and compares it with the direction to the
            // point. For an unturned hero at the origin, a point at (0, -5, 0) gives a dot product
            // of 5 and side 1, and one at (0, 5, 0) gives -5 and side 0. A point exactly sideways
            // gives 0 and counts as side 1.
            hero->world.rotation.xform(facing, ePoint3(0.0f, -1.0f, 0.0f));
            const ePoint3 d = p - hero->world.position;
            const float dot = facing.x * d.x + facing.y * d.y + facing.z * d.z;
            m->attackSide = dot >= 0.0f ? 1 : 0;
        }
        return 1;
    }
    if (name == "push_me") {
        m->event("pushObject");
        return 1;
    }
    if (name == "on_spring_trunk_2") {
        eRefCounter* trunk = hudRefArg(msg, &eSpringTrunk2::_TypeInfo);
        if (!trunk) {
            warningf("ePowerUpManager: on_spring_trunk_2 without a spring trunk ignored");
            return 1;
        }
        m->setSpringTrunk(static_cast<eSpringTrunk2*>(trunk));
        return 1;
    }
    if (name == "kill") {
        // While the 'y' key is toggled on, the message is swallowed and the hero lives on.
        if (eisKeyToggled('y'))
            return 1;
        // Does not go through decreaseEnergy, so neither immortality nor a disabled decrease
        // prevents the death. The die type stays as it was.
        m->energy = 0;
        m->show("setEnergy", 0.0f);
        m->event("die");
        return 1;
    }
    if (name == "stopSpeedUp") {
        // speedUpRunning is left alone. If a run is on, the next update finds the level empty,
        // ends it and sends "canNotSpeedUp".
        m->speedUp = 0.0f;
        m->show("setSpeedUp", 0.0f);
        return 1;
    }
    if (name == "reincarnateMe") {
        m->wasReincarnated = true;
        if (eGameApplication* app = gameApplication()) {
            app->requestRestart();
            if (Actor* checkpoint = app->getCheckpoint(); checkpoint && m->owner) {
                // The owner is turned the way the checkpoint faces; its position is not changed
                // here.
                m->owner->local.rotation = checkpoint->world.rotation;
                m->owner->dirtySphBound();
            }
        }
        // The display is not told here; restart sends all counters again.
        m->energy = 100;
        return 1;
    }
    if (name == "decreaseGloveNum") {
        // With unlimited gloves a throw costs nothing, so neither the count nor the display
        // changes.
        if (cheat(eCheatCode::UNLIMITED_BOOMERANGS) || m->unlimitedGloves)
            return 1;
        m->gloves = clampToInt(m->gloves - 1LL);
        if (m->gloves == 0)
            m->event("glovesToggledOff");
        m->show("setBumerangs", float(m->gloves));
        return 1;
    }
    if (name == "starNotificationSuccess") {
        // Adds one acknowledgement to the record: 100 becomes 101, which still stands for 100
        // stars but now has one announcement done.
        theGame.setPersistentFloat(kStarRecordFloat, float(starRecord() + 1LL));
        m->starNotificationReady = true;
        // The wait starts over, so a second announcement that is due follows after a full
        // maxNewStarNotificationTime.
        m->starNotificationTimer = m->maxNewStarNotificationTime;
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
