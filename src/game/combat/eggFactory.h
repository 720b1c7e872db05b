// eEggsFactory: a pool of actors that enemies and the hero throw. At begin it
// loads the actor its script names and makes a fixed number of copies, kept
// outside the scene until a thrower takes one; a taken egg that is hidden
// while still attached somewhere comes back at the next update, and restart
// brings every egg back. Copies of an actor that holds a factory share it:
// its clone is itself, so one pool serves every copy.
//
// eEggsNotStatic: the same pool for actors that are copied and must each
// have eggs of their own: its clone is a new pool.
//
// eMultiTargetThrower: keeps the egg targets its scripts enabled and picks
// the current one inside a view cone (the camera's when the player cycles
// targets, the actor's facing when it searches by itself). Each pick or
// drop tells its own actor "strafe_center" with the new current target, or
// with no object when none is left, which the strafe and swim modes turn the
// hero towards. A sight model sits on the current target after every scene
// update. "showAtBone" takes the pool's next egg and hangs it on the link
// bone; "throw" lets it go waitToThrowTime later with "eagle",
// "orientation", "aim_to" and "startFly".
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

#include <vector>

class eEggTarget;
class eGroup;
class eNode;
class ePivot;
class eTransform;

class eEggsFactory : public Gadget {
    E_TYPE(eEggsFactory)
    E_HANDLER()
public:
    // Live pools of this class and of its per-copy variant.
    static int _InstanceCount;

    eEggsFactory();
    ~eEggsFactory() override;
    // The factory itself: copies of its actor share the one pool.
    eObject* clone(eCloner& cloner) override;

    // Loads and copies the egg actor; nothing when the pool is full already
    // (a copy of the actor that shares this factory begins).
    void begin(Actor* actor, State* state) override;
    // Detaches and releases every egg.
    void end(Actor* actor, State* state) override;
    // "isFreeEgg": at least one egg is in the pool.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    // Takes back the eggs hidden while attached somewhere.
    void update(eAnimate* animation) override;
    // Every egg back in the pool, unattached, at the identity placement.
    void restart() override;

    // The lowest free egg, marked taken; empty when none is free.
    eRef<Actor> getNextEgg();

    int getEggCount() const { return eggs.length(); }
    Actor* getEgg(int i) const { return eggs[i]; }
    bool isFree(int i) const { return freeFlags[i]; }
    int getMaxEggs() const { return maxEggs; }
    bool getKeepEggsAttached() const { return keepEggsAttached; }

protected:
    // The pool in creation order, and whether each egg is in it.
    eArray<eRef<Actor>> eggs;
    eArray<bool> freeFlags;
    int maxEggs = 3;
    bool keepEggsAttached = false;

    // Every egg detached and released, both lists emptied.
    void releaseEggs();
    // A copy of the named actor from the archive cache; fatal without one.
    static eRef<Actor> loadTemplate(const eString& meshName);
};

class eEggsNotStatic : public eEggsFactory {
    E_TYPE(eEggsNotStatic)
public:
    eEggsNotStatic();
    ~eEggsNotStatic() override;
    // A pool of its own for the copy.
    eObject* clone(eCloner& cloner) override;
};

class eMultiTargetThrower : public Gadget, public ePostUpdateCallback {
    E_TYPE(eMultiTargetThrower)
    E_HANDLER()
public:
    enum : int {
        AUTO_TARGET_SEARCHING = 1,
        CONE_H,
        CONE_V,
        WAIT_TO_SHOW_TIME,
        WAIT_TO_THROW_TIME,
        MULTI_FACTORY,
        ATTACH_TO_SCENE_ROOT,
        SIGHT_AR_NAME,
        MIN_AUTO_TARGET_DISTANCE,
        MIN_STRAFE_TARGET_DISTANCE,
        SIGHT_ENABLED,
    };

    eMultiTargetThrower();
    // Leaves the scene's post-update callbacks and drops the sight.
    ~eMultiTargetThrower() override;

    // Bones (fatal when named and missing), the egg group, the sight, the
    // pool of its state (fatal without one), and the collision entry for
    // the eggs.
    void begin(Actor* actor, State* state) override;
    // Drops the sight and the callback, the carried and last thrown eggs.
    void end(Actor* actor, State* state) override;
    // "isCarryingEgg", "canShow", "canThrow".
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    // The timers; a pending throw goes once waitToThrowTime has passed.
    void update(eAnimate* animation) override;
    // No current target, nothing carried, timers at zero, sight hidden.
    void restart() override;

    // Places the sight on the current target.
    void postUpdate() override;
    // The carried egg let go: "eagle", "orientation" (with a direction
    // bone), the target's setBullet and "aim_to", "startFly".
    virtual void throwObject();

    // The pool's next egg hung on the link bone, inheriting its placement
    // from the identity; "beLinked" to it. Nothing when the pool is empty.
    void showObjectAtBone();
    // Appends a target that is not listed yet.
    void addTarget(eEggTarget* target);
    // Takes a target off the list; the current index stays on the same
    // target. When it was the current one the actor hears "strafe_center"
    // with no object, the next target is picked and "newTargetAcquired".
    void removeTarget(eEggTarget* target);
    // Camera cone, then facing cone, within minStrafeTargetDistance; the
    // pick becomes current, "strafe_center" with it or with no object.
    void getNextTarget();
    // Facing cone within minAutoTargetDistance; null for none.
    eEggTarget* getBestTarget();
    // No current target any more; "strafe_center" with no object.
    void discardTarget();

    // The cone's origin, yaw and pitch (degrees) of the present cone kind.
    struct Cone {
        ePoint3 origin;
        float yaw;
        float pitch;
    };
    Cone computeConeData() const;
    bool isInCone(const Cone& cone, const ePoint3& point) const;
    // The nearest enabled, not current target within the search distance
    // and the cone; -1 for none. Clears each candidate's current mark.
    int findNextTargetInCone();

    // Null without one.
    eEggTarget* getCurrentTarget() const;
    int getCurrentIndex() const { return currentIndex; }
    int targetCount() const { return int(targets.size()); }
    eEggTarget* getTarget(int i) const;
    eEggsFactory* getPool() const { return pool; }
    Actor* getCarriedEgg() const { return carried; }
    Actor* getLastThrownEgg() const { return lastThrown; }
    ePivot* getSight() const { return sight; }
    eGroup* getEggGroup() const { return eggGroup; }
    bool usesCameraCone() const { return cameraCone; }
    void setCameraCone(bool on) { cameraCone = on; }
    // The cone search's reach without a strafe or auto-target pass to set it
    // (the benchmark searches the whole field).
    void setSearchDistance(float d) { searchDistance = d; }

private:
    // Not owned; every target leaves the list in its end and destructor.
    std::vector<eWeakRef<eEggTarget>> targets;
    eWeakRef<eTransform> directionBone;
    eWeakRef<eNode> linkBone;
    bool throwRequested = false;
    float throwTimer = 0.0f;
    float showTimer = 0.0f;

public:
    float waitToThrowTime = 40.0f;
    float waitToShowTime = 40.0f;

private:
    bool carryingEgg = false;

public:
    bool autoTargetSearching = true;

private:
    int currentIndex = -1;
    bool hasCurrentTarget = false;
    bool cameraCone = true;

public:
    float coneH = 32.0f;
    float coneV = 40.0f;

private:
    float searchDistance = 0.0f;

public:
    float minStrafeTargetDistance = 2000.0f;
    float minAutoTargetDistance = 1000.0f;
    bool multiFactory = false;

private:
    // The factory of the state; the actor's table holds it.
    eWeakRef<eEggsFactory> pool;
    eRef<Actor> carried;
    eWeakRef<eGroup> eggGroup;
    eWeakRef<Actor> lastThrown;

public:
    bool attachToSceneRoot = false;
    eString sightArName;

private:
    eRef<ePivot> sight;

public:
    bool sightEnabled = true;

private:
    // The scene whose post-update callbacks hold this gadget (once at most).
    eWeakRef<eScene> registeredIn;

    enum { FORWARD_CARRIED, FORWARD_THROWN, FORWARD_ALL };

    void tellCenter(eEggTarget* target);
    void hideSight();
    // "forward", "forwardToThrown", "forwardToAll" with the message's text.
    int forward(eMsg* msg, int which);
    // The collision manager's answer: every egg a bullet box under the
    // link bone's entry.
    void entryCreated();
    void leaveScene();
    // Step 5 of begin: the sight pivot with its model; fatal when the
    // model does not load.
    void makeSight(eScene* scene);
};

extern unsigned eEggsFactory_ClassID;
extern unsigned eEggsNotStatic_ClassID;
extern unsigned eMultiTargetThrower_ClassID;
