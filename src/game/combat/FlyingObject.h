// Picking up, aiming and throwing objects.
//
// eObjectThrower sits in the hero's script. It keeps the one object that
// offered itself ("catch_me"), holds it in the hand node while carrying,
// measures the aiming time (shown on a power bar) and at the release hands
// the object the thrower, the throw power and the aim point before "start_fly".
// It also keeps the targets that announced themselves and picks the nearest
// one within 15 degrees of the hero's facing. The carried object is placed at
// the hand after the scene's node tree is updated (its post-update callback),
// so it sits at the hand's final place of that frame.
//
// eFlyingTarget sits in anything that may be aimed at: it announces itself to
// the hero's thrower ("aimToMe") and withdraws ("setDisabled", end); its aim
// point is its actor's position plus an offset.
//
// eFlyingObjectCtrl sits in the throwable object: it offers the object to a
// hero that touches it, follows the thrower's messages, flies with gravity,
// a speed limit and damping, tests up to five contact spheres a frame,
// bounces or ends the flight, and then puts the object back 500 above its
// spawn point ("reincarnate"); a scripted fall brings it down onto its spawn.
//
// eContactIsectAction is the flight's contact query: it keeps the first
// contact's point and normal, flags water surfaces without a contact, and
// never counts a collision cylinder as a contact (a destroyable one is told
// "destroy" instead).
#pragma once

#include "collision/QueryShapes.h"
#include "core/Point.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

#include <vector>

class Actor;
class eFlyingTarget;
class eNode;
class ePowerBar;

class eObjectThrower : public Gadget, public ePostUpdateCallback {
    E_TYPE(eObjectThrower)
    E_HANDLER()
public:
    enum { SET_MAX_TIME_KEY = 1, START_FRAME_KEY };

    // Throw kinds published for scripts; the thrower itself does not use them.
    enum { NONE = 0, GLOVE = 1, BOOMERANG = 2, OTHER = 3 };

    // Nearer than this to the hero while not carried: "objectInRange";
    // this far or farther, the offer is forgotten.
    static constexpr float kPickUpRange = 150.0f;
    // Half the width of the aiming window, in degrees.
    static constexpr float kAimWindow = 15.0f;

    // The object that offered itself; weak, as it can die while held.
    eWeakRef<Actor> held;
    bool carrying = false;
    bool aiming = false;
    float setMaxTime = 2.0f;
    float elapsed = 0.0f;
    // Zero until the first aim: a throw without aiming has power 0.5.
    float aimTime = 0.0f;
    float startFrame = 0.0f;
    bool throwRequested = false;
    eRef<eNode> hand;
    eString handName;
    // In registration order; weak, so a target that dies is skipped.
    std::vector<eWeakRef<eFlyingTarget>> targets;
    eWeakRef<ePowerBar> powerBar;
    // The scene whose post-update callbacks hold this gadget (once at most).
    eWeakRef<eScene> registeredIn;

    eObjectThrower();
    ~eObjectThrower() override;

    const char* getGadgetName() const { return "eObjectThrower"; }

    // Registers the post-update callback once and finds the hand node
    // ("thrower.handName", default "reka"); fatal without it.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "isCarryingThrowable", "objectInRange".
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;
    // The carried object at the hand, then a pending release.
    void postUpdate() override;

    // The message effects, callable from tests as from scripts.
    void takeObjectNow();
    void startAim();
    void requestThrow();
    void detachObject();
    void catchMe(Actor* object);
    void addTarget(eFlyingTarget* target);
    void removeTarget(eFlyingTarget* target);

    // Index in targets of the nearest target in the aiming window, or -1;
    // marks it the current target and clears the mark of every other one.
    int getNearestTarget();
    // False without a target in the window; else out = its aim point.
    bool getBestTargetPos(ePoint3& out);
    // The difference of the single-precision atan2 angles, in degrees, of the
    // hero's facing and the target's direction in the horizontal plane.
    static float aimAngle(const ePoint3& facing, const ePoint3& toTarget);
    // Inside the window: below 15 or above 345 (the wrap at +-180).
    static bool inAimWindow(float difference);

private:
    void leaveScene();
    void release();
};

class eFlyingTarget : public Gadget {
    E_TYPE(eFlyingTarget)
    E_HANDLER()
public:
    ePoint3 offset{0.0f, 0.0f, 0.0f};
    bool useRotation = false;
    bool isCurrentTarget = false;

    eFlyingTarget();
    ~eFlyingTarget() override;

    // Withdraws from the hero's thrower, as "setDisabled".
    void end(Actor* actor, State* state) override;
    // "heroInside" (eFloat r), "isCurrentTarget".
    int getStatus(const eString& name, eObject* argument) override;
    // Reads the offset and useRotation of the gadget's properties.
    void enter(State* state) override;
    void update(eAnimate*) override {}
    void restart() override;

    // The owner's world position plus the offset, the offset turned by the
    // owner's world rotation when useRotation is set.
    ePoint3 getAimPoint() const;
    void aimToMe();
    void setDisabled();
};

// The flight's contact query: a sphere that keeps its first contact.
class eContactIsectAction : public eSphereIsectAction {
public:
    // Unit normal from the surface toward the sphere's centre.
    ePoint3 contactNormal{0.0f, 0.0f, 0.0f};
    ePoint3 contactPoint{0.0f, 0.0f, 0.0f};
    bool contact = false;
    bool water = false;

    // A water triangle sets water and the hit flag and records no contact.
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    int hit(const ePoint3& point) override;
    // A collision cylinder is never a contact; a DESTROYABLE one gets
    // "destroy" through the notifier.
    int isectCylNode(eCylNode* node) override;
    int processNode(eNode* node) override;
};

class eFlyingObjectCtrl : public Gadget {
    E_TYPE(eFlyingObjectCtrl)
    E_HANDLER()
public:
    // At most this many contact tests per frame, each at most this far on.
    static constexpr int kMaxSubSteps = 5;
    static constexpr float kSubStepLength = 30.0f;
    // The height above the thrower's position where a throw starts.
    static constexpr float kLaunchHeight = 60.0f;
    // A landing this near a hero offers the object to it.
    static constexpr float kCatchRange = 60.0f;
    // Below this horizontal distance to the target, or without speed, the
    // aimed launch has no finite time of flight: the object is thrown
    // straight ahead instead.
    static constexpr float kMinTargetDistance = 0.001f;

    bool flying = false;
    bool fallingDown = false;
    float timer = 0.0f;
    float frameStep = 0.0f;
    float respawnTime = 150.0f;
    ePoint3 currentVelocity{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float velocity = 100.0f;
    float gravity = 1.0f;
    float velocityDump = 0.999f;
    float bounceDump = 0.7f;
    bool bouncing = false;
    bool newContact = false;
    bool inContact = false;
    ePoint3 contactNormal{0.0f, 0.0f, 0.0f};
    ePoint3 contactPoint{0.0f, 0.0f, 0.0f};
    bool inWater = false;
    // The hero that threw the object; weak, as it can die first.
    eWeakRef<Actor> thrower;
    ePoint3 target{0.0f, 0.0f, 0.0f};
    bool hasTarget = false;
    float contactRadius = 32.0f;
    ePoint3 startPosition{0.0f, 0.0f, 0.0f};

    eFlyingObjectCtrl();
    ~eFlyingObjectCtrl() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void leave(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    // Tests the contact sphere at p against the colliders of the owner's box.
    virtual void testColliders(ePoint3 p);
    // Bounces or ends the flight at a new contact; true when it did either
    // (p may be pushed out of the surface).
    virtual bool collisionResponse(ePoint3& p);
    // Gravity, the speed limit and damping; the displacement of this frame.
    virtual ePoint3 integrate();
    // Ends the flight: 500 above the spawn point, "reincarnate".
    virtual void die();

    // The launch velocity from the thrower's placement, at the target when
    // there is one.
    void setupVelocity();
    void fallDown();
    // "catch_me" with the owner, then "forceTakeObjectNow", to the hero.
    void sendCatchMsgs(Actor* hero);
    // The number of contact tests for a frame displacement of that length.
    static int subSteps(float length);

    // The message effects.
    void startFly();
    void startCarrying(eNode* hand);

private:
    // An event to the owner.
    void raise(const char* event);
};

extern unsigned eObjectThrower_ClassID;
extern unsigned eFlyingTarget_ClassID;
extern unsigned eFlyingObjectCtrl_ClassID;
