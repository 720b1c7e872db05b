// A chain of copies of one actor trailing the hero (the torpedoes). The
// chain gadget, eObjectChain, spawns a fixed pool of copies of an actor file
// under the scene's shared group "chain_object_group", gives each member
// its master (the chain) and the node it follows, lines them up, shows the
// first few counted from the head, and moves the lead on by one member when
// a member asks to go to the end. It is a commitable of the scene: a
// checkpoint commit records which member leads while the chain moves, and a
// restart to that checkpoint resumes from it.
//
// The members move themselves with the follower, eLookAtAndFollow, in their
// script: the head swims straight at the hero, growing as it closes in, and
// on reaching him tells its script and swaps water-physics references with
// him; every other member hangs 300 behind the member ahead, facing it;
// without a target a member cruises along its own forward axis (-y).
//
// Script use of the chain: properties "actorName" (default
// "objects\torpeda\scripts\torpeda_level16.def"), "maxObjectsInFactory"
// (10), "visibleObjects" (2); messages "activate", "deactivate". Of the
// follower: properties "minVel" (30), "followScale" (0.3); messages
// "addToEnd", "activate", "deactivate", "startMovement"; status "isFirst";
// events "disableActivity", "enableActivity", "targetContact".
#pragma once

#include "core/Array.h"
#include "core/Quat.h"
#include "core/String.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

class eGroup;
class eWaterPhysics;

class eObjectChain : public Gadget, public eCommitable {
    E_TYPE(eObjectChain)
    E_HANDLER()
public:
    enum : int {
        ACTOR_NAME_KEY = 1,
        MAX_OBJECTS_IN_FACTORY_KEY,
        VISIBLE_OBJECTS_KEY,
    };
    // A member stands this far behind the one ahead of it.
    static constexpr float kLinkLength = 300.0f;

    // In spawn order: a member's index here is its member index.
    eArray<eRef<Actor>> members;
    eString actorName = "objects\\torpeda\\scripts\\torpeda_level16.def";
    int maxObjectsInFactory = 10;
    int headIndex = 0;
    int tailIndex = 0;
    int visibleObjects = 2;
    bool active = false;
    // The head when the last checkpoint was committed; -1 for none.
    int committedHeadIndex = -1;

    eObjectChain();
    ~eObjectChain() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;
    void commit() override;

    // Every member enabled and told the node it follows: the head the hero,
    // each other the member before it in the ring.
    void setupOrder();
    // The members from the head: the first visibleObjects shown, the rest
    // hidden.
    void setupVisibility();
    // The line from the owner (or from the hero, after a committed head or
    // when asked) along the base's +y, a link apart.
    void setupPositions(bool fromHero);
    // The head moves on by one; the actor, a member, follows the old tail.
    // Anything that is not a member is ignored.
    void addToEnd(Actor* actor);

    // The group that holds the members; null before begin.
    eGroup* getChainGroup() const { return chainGroup; }
    // The member at a place of the chain's order (0 is the head).
    Actor* memberAt(int place) const;

private:
    // Copies of the actor file, begun and ready to draw.
    void spawn();
    void tellAll(const char* name);

    // The scene owns the group; all chains of the scene share it.
    eWeakRef<eGroup> chainGroup;
    // The scene this chain is registered with as a commitable.
    eWeakRef<eScene> commitScene;
};

class eLookAtAndFollow : public Gadget {
    E_TYPE(eLookAtAndFollow)
    E_HANDLER()
public:
    enum : int {
        MIN_VEL_KEY = 1,
        FOLLOW_SCALE_KEY,
    };

    // Cruising speed without a target, units per scene time unit.
    float speed = 0.0f;
    float minVel = 30.0f;
    // Time step of the latest update, in scene time units.
    float frameTime = 1.0f;
    bool activity = false;
    float followScale = 0.3f;

    eLookAtAndFollow();
    ~eLookAtAndFollow() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void update(eAnimate* animation) override;
    void restart() override;

    eObjectChain* getMaster() const { return master; }
    eNode* getTarget() const { return target; }
    // The rotation without roll whose +y axis points along d (from the
    // target to the follower), to the 16-bit angle steps.
    static eQuat lookAt(const ePoint3& d);
    // The head's scale at a distance from the hero: followScale at 300 and
    // beyond, growing to 1 at 150.
    static float headScale(float dist, float followScale);

private:
    // Both can die first: the chain with its actor, the target with its
    // actor or the hero.
    eWeakRef<eObjectChain> master;
    eWeakRef<eNode> target;
    eWeakRef<eWaterPhysics> waterPhysics;

    // False, with a warning, for an object that is not a node.
    bool setTargetFrom(eMsg* msg);
    void contact(eNode* hero);
};

extern unsigned eObjectChain_ClassID;
extern unsigned eLookAtAndFollow_ClassID;
