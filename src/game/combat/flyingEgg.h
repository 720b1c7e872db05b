// eEggTarget: marks an actor as something the hero's multi-target thrower
// can aim at. It registers with the hero's thrower while its script enables
// it, carries the thrower's "current" mark (which lapses by itself after
// maxCurrentTime) and the flying egg's "egg target" mark, and gives its aim
// point: a bone's world position, or the actor's plus an offset, turned by
// the actor's rotation when the offset is local. Its five own operations are
// virtual, in this order, for the water and glove targets built on it.
//
// eFlyingEgg: moves one egg actor of the hero's pool. Carried, it measures
// its speed from how its carrier moves it; released, it is pushed forward
// and down along its orientation; flying, it goes straight or bends towards
// its target while a sphere around it looks for hits; holding, it waits in
// place until its target's egg mark clears.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/String.h"
#include "script/Gadget.h"

class Actor;
class eALBox;
class eMsg;
class eMultiTargetThrower;
class eNode;

class eEggTarget : public Gadget {
    E_TYPE(eEggTarget)
    E_HANDLER()
public:
    enum : int { BONE_NAME_KEY = 1 };

    eEggTarget();
    // Leaves the thrower's list.
    ~eEggTarget() override;

    // Finds the thrower of the scene's hero, the bone, and reads the
    // offsets and maxCurrentTime, each under the gadget's name.
    void begin(Actor* actor, State* state) override;
    // Leaves the thrower's list, so that it never holds a target that ended.
    void end(Actor* actor, State* state) override;
    // "isCurrentTarget", "isEggTarget".
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    // The current mark lapses after maxCurrentTime; the thrower is not told.
    void update(eAnimate* animation) override;
    // Off the thrower's list, both marks off, shown, colliding with all.
    void restart() override;

    // The thrower's pick; on restarts the current time.
    virtual void setAsCurrentTarget(bool on);
    // An egg flies at this target.
    virtual void setAsEggTarget(bool on);
    // The egg or bullet thrown at this target; kept by the subclasses only.
    virtual void setBullet(Actor* bullet);
    virtual Actor* getBullet();
    // The point to aim at; the origin once the target has no actor.
    virtual ePoint3 getTargetPos();

    // The hero's thrower found at begin; null without one or once it died.
    eMultiTargetThrower* getThrower() const;
    bool isCurrentTarget() const { return currentTarget; }
    bool isEggTarget() const { return eggTarget; }

protected:
    // Not owned: a thrower that dies reads null.
    eWeakRef<eMultiTargetThrower> thrower;
    bool currentTarget = false;
    bool eggTarget = false;
    float currentTime = 0.0f;

public:
    float maxCurrentTime = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float zOffset = 0.0f;
    bool offsetInLocal = false;

protected:
    // Not owned: a bone that dies reads null and the offset rule applies.
    eWeakRef<eNode> bone;

public:
    eString boneName;

private:
    // Off the thrower's list with both marks off ("setDisabled").
    void leaveThrower();
};

class eFlyingEgg : public Gadget {
    E_TYPE(eFlyingEgg)
    E_HANDLER()
public:
    enum Mode : int { CARRIED = 0, RELEASING = 1, FLYING = 2, HOLDING = 3 };

    eFlyingEgg();
    ~eFlyingEgg() override;

    // The actor's own collision box; carried.
    void begin(Actor* actor, State* state) override;
    // "anyWorldCollision".
    int getStatus(const eString& name, eObject* argument) override;
    // Reads the flight's properties under the gadget's name.
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    // Carried again, at the eagle when one is known.
    void restart() override;

    int getMode() const { return mode; }
    eEggTarget* getTarget() const { return target; }
    float getSpeed() const { return speed; }
    float getDropVelocity() const { return dropVelocity; }
    const ePoint3& getVelocity() const { return velocity; }
    const eQuat& getOrientation() const { return orientation; }
    bool hadWorldCollision() const { return worldCollision; }

    // The radius of the hit query around the egg.
    static constexpr float kHitRadius = 200.0f;

private:
    int mode = CARRIED;
    // Not owned: a target that dies reads null.
    eWeakRef<eEggTarget> target;
    eQuat orientation{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 0.0f;

public:
    float maxVelocity = 0.0f;
    float acceleration = 0.0f;

private:
    float dropVelocity = 0.0f;

public:
    float startZVelocity = 0.0f;
    float endZVelocity = 0.0f;
    float extraVelocity = 0.0f;

private:
    float releaseTimer = 0.0f;

public:
    float releaseTime = 0.0f;

private:
    float frameStep = 0.0f;
    ePoint3 previousPosition{0.0f, 0.0f, 0.0f};
    ePoint3 velocity{0.0f, 0.0f, 0.0f};

public:
    bool autoTargeting = false;
    float maxDistance = 10000.0f;

private:
    bool worldCollision = false;
    // Not owned: the thrower's actor, and the box whose colliders are hit.
    eWeakRef<eNode> eagle;
    eWeakRef<eALBox> collisionBox;

    // The hit query at pos over the box's colliders; true on a hit.
    bool hitTest(const ePoint3& pos);
    // The orientation from the velocity: a turn about z, then a tilt.
    void face();
    // False, with a warning, when msg carries an object that is not a T.
    template <class T>
    bool acceptObject(eMsg* msg, const char* what);
};

extern unsigned eEggTarget_ClassID;
extern unsigned eFlyingEgg_ClassID;
