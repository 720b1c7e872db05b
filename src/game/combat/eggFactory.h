// eEggsFactory: a pool of actors that enemies and the hero throw. At begin it
// loads the actor its script names and makes a fixed number of copies, kept
// outside the scene until a thrower takes one; a taken egg that is hidden
// while still attached somewhere comes back at the next update, and restart
// brings every egg back. Copies of an actor that holds a factory share it:
// its clone is itself, so one pool serves every copy.
//
// eMultiTargetThrower: the gadget that keeps the egg targets its scripts
// enabled and picks the current one, and shows and throws the eggs of the
// factory of its state. Each pick or drop tells its own actor
// "strafe_center" with the new current target, or with no object when none
// is left, which the strafe modes turn the hero towards. "showAtBone" takes
// the pool's next egg and hangs it on the link bone; "throw" lets it go at
// once with "eagle", "orientation", "aim_to" and "startFly". The view cone,
// the sight and the throw delays are not here yet: "getNextTarget" takes the
// nearest other target within minStrafeTargetDistance.
#pragma once

#include "core/Array.h"
#include "script/Gadget.h"

#include <vector>

class eEggTarget;
class eNode;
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

class eMultiTargetThrower : public Gadget {
    E_TYPE(eMultiTargetThrower)
    E_HANDLER()
public:
    enum { MIN_STRAFE_TARGET_DISTANCE = 1 };

    float minStrafeTargetDistance = 2000.0f;

    eMultiTargetThrower();
    ~eMultiTargetThrower() override;

    // Finds the factory of its state (fatal without one) and the bones its
    // qualified properties name.
    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    // Drops the current target without telling anyone and the carried egg.
    void restart() override;

    // The pool's next egg hung on the link bone, inheriting its placement
    // from the identity; "beLinked" to it. Nothing when the pool is empty.
    void showObjectAtBone();
    // The carried egg let go: "eagle", "orientation" (with a direction bone),
    // "aim_to", "startFly", in that order.
    void throwObject();

    // Appends a target that is not listed yet.
    void addTarget(eEggTarget* target);
    // Takes a target off the list; when it was the current one the actor
    // hears "strafe_center" with no object and the next target is picked.
    void removeTarget(eEggTarget* target);
    // The nearest listed target other than the current one, within the
    // distance, becomes current; "strafe_center" with it, or with no object
    // when there is none.
    void getNextTarget();
    // No current target any more; "strafe_center" with no object.
    void discardTarget();

    // Null without one.
    eEggTarget* getCurrentTarget() const;
    int targetCount() const { return int(targets.size()); }
    eEggsFactory* getPool() const { return pool; }
    Actor* getCarriedEgg() const { return carried; }

private:
    // Not owned: a target that dies reads null and is skipped.
    std::vector<eWeakRef<eEggTarget>> targets;
    eWeakRef<eEggTarget> current;
    // The factory of the state; the actor's table holds it.
    eWeakRef<eEggsFactory> pool;
    eRef<Actor> carried;
    eWeakRef<eNode> linkBone;
    eWeakRef<eTransform> directionBone;

    void tellCenter(eEggTarget* target);
};

extern unsigned eEggsFactory_ClassID;
extern unsigned eMultiTargetThrower_ClassID;
