// The hero's link to a parent actor that carries him (a creature he rides,
// a moving ledge): eHeroParent, declared by the parent, and eParentListener,
// declared in the rider's states that can ride. While linked the listener
// puts the rider on the parent's link bone every frame (eased there at the
// start), plays the parent's animations of the same names on him, keeps his
// movement history and camera pivot current and sweeps his hull along the
// way so that pickups are still met. The parent's script forwards deaths,
// energy losses, attacks and the navigation jump to him; a checkpoint taken
// while riding makes the ride resume after a restart.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

#include <memory>
#include <vector>

class Actor;
class Anim;
class eArchive;
class eHistory;
class eMurokIA;
class eNode;
class ePowerUpManager;
class eTransform;

// An animation to play on the rider: a track and the four values
// Anim::playTrack takes (blend time, start time, ease-in, ease-out).
struct eRiderAnim {
    int track = -1;
    float blendTime = 0.0f, startTime = 0.0f, easeIn = 0.0f, easeOut = 0.0f;
};

class eParentListener : public Gadget {
    E_TYPE(eParentListener)
    E_HANDLER()
public:
    enum { PRESS_O_TO_USE_ENABLED = 1 };
    // The steps the pickup sweep cuts a move into: one per 10 units, 1 to 5.
    static constexpr float kSweepStep = 10.0f;
    static constexpr int kMaxSweeps = 5;

    // The parent's link node and the parent while linked; weak, as either
    // may die during the ride.
    eWeakRef<eTransform> linkNode;
    eWeakRef<Actor> linkedActor;
    bool active = false;
    eWeakRef<Anim> animGadget;
    // The state it began in; enter keeps the entered one while unlinked.
    State* state = nullptr;
    // Played at the next update.
    eRiderAnim animRequest;
    bool checkPowerUps = true;
    std::unique_ptr<eMurokIA> query;
    eRef<eHistory> history;
    bool firstUpdate = true;
    // Replayed by "playParentAnim".
    eRiderAnim parentAnim;
    // Status "jumpToNavi".
    bool naviJumpEnabled = false;
    // World point the navigation jump lands on.
    ePoint3 naviTarget{0.0f, 0.0f, 0.0f};
    bool pressOtoUseEnabled = false;
    bool steeringEnabled = true;
    // The parent with "enableNoCollide"; reads null once it has died.
    eWeakRef<Actor> noCollisionActor;
    bool interpolateLink = false;
    // Where the rider was relative to the link node when the link began.
    ePoint3 linkOffset{0.0f, 0.0f, 0.0f};
    eQuat startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float linkTimer = 0.0f;
    float linkDuration = 15.0f;
    eWeakRef<ePowerUpManager> powerUps;
    // How many hull queries the last update's pickup sweep ran.
    int lastSweeps = 0;

    eParentListener();
    ~eParentListener() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    void swapState(eArchive&) {}

    // Arms the navigation jump to point and has the hero's script jump.
    void enableNavi(const ePoint3& point, Actor* noCollide);
    void disableNavi();
    // Starts driving the rider from the link node (the parent has set the
    // link fields).
    void activate();
    // Forgets the parent; the rider's script hears "unlink" when told to.
    void unlink();
    // What "isLinked" and "isLinkedTo" read; null when not linked.
    Actor* getLinkedActor() const { return linkedActor; }
    // The number of hull queries a move of that length is swept in.
    static int sweepCount(float length);

    // Sends the rider a plain message of that name (a script event).
    void raise(const char* event);

private:
    void sweep(const ePoint3& from, const ePoint3& step);
};

class eHeroParent : public Gadget, public eCommitable {
    E_TYPE(eHeroParent)
    E_HANDLER()
public:
    enum {
        CHILD_NAME = 1,
        LINK_BONE,
        ENABLE_NO_COLLIDE,
        CHECK_POWER_UPS,
        PLAY_ANIMS,
        CHECK_RANGES,
        WARN_IF_NO_ANIMS,
        LNK_INTERP_ENABLED,
        IS_HERO_INVISIBLE_FOR_ENEMIES,
    };

    // Bound at begin; they read null once the rider or its parts die.
    eWeakRef<eTransform> linkNode;
    eWeakRef<Actor> child;
    eWeakRef<eParentListener> listener;
    eWeakRef<Anim> parentAnim;
    // Per parent track, the rider's track of the same name or -1.
    std::vector<int> translation;
    bool checkRanges = true;
    bool warnIfNoAnims = true;
    bool lnkInterpEnabled = false;
    eString childName = "hero";
    eString linkBone = "+pim";
    bool checkPowerUps = true;
    bool playAnims = true;
    int dieType = 1;
    bool linkedAtCommit = false;
    bool rideRestartPending = false;
    // The world position, at begin, of the parent's first navigation point
    // ("enableOutNavi"), when it has one.
    ePoint3 naviPoint{0.0f, 0.0f, 0.0f};
    bool hasNaviPoint = false;
    bool heroInvisibleForEnemies = false;
    // The trigger zone waiting for the ride's end; weak, as it may go.
    eWeakRef<eNode> waitingZone;
    bool enableNoCollide = false;

    eHeroParent();
    ~eHeroParent() override;

    // Finds the link node, the rider and its listener (fatal without them),
    // the parent's animation gadget and its navigation point.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    void commit() override;
    void swapState(eArchive&) {}

    // The death type of a name; 0 for a name outside the table.
    static int deathTypeOf(const eString& name);
    // Links the rider ("linkToMe") or lets him go ("detachFromMe").
    void sendLinkMsgs();
    void detachListener();

private:
    void buildTranslationTable(State* state);
    void sendChild(eMsg* msg);
    void sendDeathType();
    // The listener when it is linked to this parent.
    eParentListener* riding() const;
    eWeakRef<eScene> commitScene;
};

extern unsigned eParentListener_ClassID;
extern unsigned eHeroParent_ClassID;
