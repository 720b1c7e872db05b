// ePowerUp: the gadget of every collectable (medals, crystals, stars,
// hearts, speed-ups, gloves, boomerangs, helmets, eagle eggs, checkpoints).
// It knows its type, read from "powerUp.type" as it begins, tells the level
// list which item it counts as, and hands its type to the hero's power-up
// manager when the hero touches it; an eaten checkpoint becomes the game's
// checkpoint and asks for the scene's state to be committed.
//
// ePowerUpManager: the hero's power-up gadget. It owns the hero's energy
// and cause of death, the timed hit immunity with its blinking, the speed-up
// reserve, the gloves and boomerangs, the flying-helmet time and the star
// milestones; it applies what the hero eats, keeps the level list's totals
// and tells the head-up display ("UserInterfaceGadget") every change.
#pragma once

#include "core/Array.h"
#include "script/Gadget.h"

class eNode;
class ePowerBar;
class ePowerUpManager;
class eSpringTrunk2;

class ePowerUp : public Gadget {
    E_TYPE(ePowerUp)
    E_HANDLER()
public:
    // Reads "powerUp.type" (a text outside the table is fatal), collides
    // with the hero only, and finds the hero's manager.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // Shown again, colliding as a restarted item does (0x0090).
    void restart() override;
    virtual const char* getGadgetName() const { return "ePowerUp"; }

    // The manager takes the item: "eaten" to the owner, and a checkpoint
    // becomes the current one with a commit requested. False when there is
    // no manager or it refuses the item.
    bool eat();

    // The power-up's number, from the table of type texts; -1 before begin.
    int type = -1;
    // The hero's manager found at begin; not owned, and null once it dies.
    eWeakRef<ePowerUpManager> manager;

    // The number of a type text, -1 for a text outside the table.
    static int typeOf(const char* text);
};

class ePowerUpManager : public Gadget {
    E_TYPE(ePowerUpManager)
    E_HANDLER()
public:
    // Die types; the first six are script constants too.
    enum {
        DEATH_ENEMY = 0,
        DEATH_NORMAL = 1,
        DEATH_HURTGROUND = 2,
        DEATH_LAVA = 3,
        DEATH_WATER = 4,
        DEATH_PRECIPICE = 5,
        DEATH_BEAR = 6,
        DEATH_SNOWBOARD = 7,
    };
    // Power-up type numbers.
    enum {
        PU_MEDAL = 0,
        PU_CRYSTAL = 1,
        PU_STAR = 2,
        PU_SPEED_UP = 4,
        PU_GLOVE = 5,
        PU_BOOMERANG = 6,
        PU_SMALL_HEART = 7,
        PU_BIG_HEART = 8,
        PU_EAGLE_EGG = 9,
        PU_CHECKPOINT = 10,
        PU_FLYING_HELMET = 11,
    };
    // Keys of the members the automatic properties write.
    enum { ENEMY_HURT_DISABLED_KEY = 1, NOTIFY_NEW_STARS_KEY, MAX_STAR_TIME_KEY };
    // The persistent float that records star milestones and their
    // acknowledgements: 50 × milestones + acknowledgements.
    static constexpr int kStarRecordFloat = 10;
    static constexpr int kMaxGloves = 20;
    static constexpr int kUnlimitedGloves = 999;

    ~ePowerUpManager() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void update(eAnimate* animation) override;
    void restart() override;
    virtual const char* getGadgetName() const { return "ePowerUpManager"; }
    virtual void swapState(eArchive&) {}

    // Applies one power-up; false when it is refused (the item stays).
    bool eatPowerUp(int type);
    // One hit; ground, lava, water and precipice always count.
    void decreaseEnergy(int amount);
    void setImmortal(float time);
    void setNumStarsAndCheckAbilities(int n, bool silent);
    void checkStarCheat(int cheat, int n);

    // The spring trunk last touched; null once it has died.
    eSpringTrunk2* getSpringTrunk() const;
    void setSpringTrunk(eSpringTrunk2* trunk);

    // Nodes that blink while immune: every mesh of the owner but the shadow,
    // whole groups where a group holds meshes only; other actors left out.
    void collectBlinkNodes();

    // The record's acknowledgements: persistent float 10 taken as an
    // integer (0 when it is not a number the int range holds) modulo 50,
    // truncating, and never below 0.
    static int starAcknowledgements();
    // Persistent float 10 taken as an integer; 0 when it is NaN, infinite
    // or beyond the int range, as a damaged save may hold.
    static int starRecord();

    bool immortal = false;
    float immortalityDuration = 0.0f;
    float immortalityElapsed = 0.0f;
    int energy = 100;
    int smallHeartIncrease = 25;
    int bigHeartIncrease = 50;
    int dieType = DEATH_NORMAL;
    int attackSide = 0;
    float flyHelmetTime = 0.0f;
    float maxFlyHelmetTime = 100.0f;
    float speedUp = 0.0f;
    float speedUpIncrease = 1.0f;
    float speedUpRefill = 0.1f;
    bool speedUpRunning = false;
    float speedUpDrain = 0.2f;
    int gloves = 0;
    int boomerangs = 0;
    float throwLockTime = 0.0f;
    // Not owned: the scene's display and the blink nodes can go first.
    eWeakRef<eNode> display;
    bool invisibleForEnemies = false;
    bool wasReincarnated = false;
    float blinkShowPeriod = 1.5f;
    float blinkHidePeriod = 0.5f;
    float lastBlinkToggle = 0.0f;
    bool blinkNodesHidden = false;
    eArray<eWeakRef<eNode>> blinkNodes;
    bool unlimitedGloves = false;
    bool enemyHurtDisabled = false;
    bool energyDecreaseDisabled = false;
    bool notifyNewStarsEnabled = false;
    int _newStarNotificationSent = 0;
    float starNotificationTimer = 0.0f;
    float maxNewStarNotificationTime = 60.0f;
    bool starNotificationReady = true;
    eWeakRef<ePowerBar> speedBar;

private:
    // An event to the owner.
    void event(const char* name);
    // A float message to the display, when there is one.
    void show(const char* name, float value);
    void showAll(bool visible);

    eWeakRef<eSpringTrunk2> springTrunk;
};

extern unsigned ePowerUp_ClassID;
extern unsigned ePowerUpManager_ClassID;
