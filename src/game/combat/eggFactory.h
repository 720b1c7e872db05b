// eMultiTargetThrower: the hero's gadget that keeps the egg targets its
// scripts enabled and picks the current one. For now it only picks and drops
// targets: each pick or drop tells its own actor "strafe_center" with the
// new current target, or with no object when none is left, which the strafe
// modes turn the hero towards. The throw itself, the view cone and the sight
// are not here yet: "getNextTarget" takes the nearest other target within
// minStrafeTargetDistance.
#pragma once

#include "script/Gadget.h"

#include <vector>

class eEggTarget;

class eMultiTargetThrower : public Gadget {
    E_TYPE(eMultiTargetThrower)
    E_HANDLER()
public:
    enum { MIN_STRAFE_TARGET_DISTANCE = 1 };

    float minStrafeTargetDistance = 2000.0f;

    eMultiTargetThrower();
    ~eMultiTargetThrower() override;

    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    // Drops the current target without telling anyone.
    void restart() override;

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

private:
    // Not owned: a target that dies reads null and is skipped.
    std::vector<eWeakRef<eEggTarget>> targets;
    eWeakRef<eEggTarget> current;

    void tellCenter(eEggTarget* target);
};

extern unsigned eMultiTargetThrower_ClassID;
