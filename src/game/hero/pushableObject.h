// Pushing objects across the ground.
//
// - ePushableObject, on the object's actor: notices the hero touching the
//   object's box, checks that the hero stands squarely before one of its
//   faces and that the object has room to move, then hands itself to the
//   hero's pushing mode and asks the hero to push ("push_me").
// - ePushPhysics, a walking mode of the hero: keeps the facing square to
//   the face, moves by the pushing animation's root motion and carries the
//   object along while the stick points forwards and the object has room;
//   otherwise it lets go ("unlink" to the object, "pushableObjectDetached"
//   to the hero).
// - ePushObjectChecker: the segment trace that finds the face the hero
//   looks at and the facing square to it.
// - ePushableIsectAction: the upright cylinder of the room test, skipping
//   the hero and the object itself.
#pragma once

#include "collision/QueryShapes.h"
#include "collision/Tracer.h"
#include "core/Quat.h"
#include "game/hero/walking.h"

class ePushableObject;

class ePushPhysics : public eWalkingPhysics {
    E_TYPE(ePushPhysics)
    E_HANDLER()
public:
    // The object being pushed; written by the object when the hero is
    // aligned with it, cleared on restart and on letting go. Null too once
    // the object has died.
    eWeakRef<ePushableObject> _object;
    // Let go of the object at the frame's event step.
    bool _detach = false;
    // The hero's facing while pushing, square to the object's face.
    eQuat _pushRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Object position minus hero position (world) at the alignment.
    ePoint3 _pushOffset{0.0f, 0.0f, 0.0f};
    // (0, -"ctrl.offset", 0) in the pushing frame: how much further ahead
    // the object goes after each link, reached gradually.
    ePoint3 _holdOffset{0.0f, -20.0f, 0.0f};
    // Grows from zero to _holdOffset after each link.
    ePoint3 _approach{0.0f, 0.0f, 0.0f};

    ePushPhysics();
    ~ePushPhysics() override;

    const char* getGadgetName() const override { return "ePushPhysics"; }
    void enter(State* state) override;
    void leave(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;
    ePoint3 padResponse() override;
    void collisionResponse() override;
    void sendEvents() override;

    // Whether the stick's demanded direction and the hero's facing make a
    // dot product above threshold.
    bool checkDemandDirection(float threshold) const;

    // The collision sub-steps of a displacement of this length: truncated
    // tenths, held to 1 … 5.
    static int pushSubSteps(float length) { return truncStepCount(length, 10.0f, 5); }
};

class ePushableObject : public Gadget {
    E_TYPE(ePushableObject)
    E_HANDLER()
public:
    // The hero has linked to this object.
    bool _pushing = false;
    // The hero touching the object's box; null once it has died.
    eWeakRef<Actor> _hero;
    // The hero's pushing mode, looked up once; null when the hero has none
    // (then no push is offered) or it has died.
    eWeakRef<ePushPhysics> _pushPhysics;
    // The room test's cylinder (state properties "cylinder.r", "cylinder.h").
    float cylinderR = 100.0f;
    float cylinderH = 100.0f;

    ePushableObject();
    ~ePushableObject() override;

    // Asks the scene's collision manager for an entry point at the actor's
    // box: without it the object never hears "touch".
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Whether the hero stands squarely before a face of the object; when so
    // the hero's pushing mode gets the push rotation and offset.
    bool checkHeroAlignment();
    // The room test at a world point: true when something other than the
    // hero and the object overlaps the upright cylinder standing 25 units
    // above the point.
    bool isBlockedAt(const ePoint3& point, Actor* hero) const;
    // The hero links: "startPush" to the object's actor, once per push.
    void startPush();
};

// The segment trace of the alignment test: the nearest crossing with the
// object and, for a face that is not horizontal, the rotation that faces
// straight into it.
class ePushObjectChecker : public eTracer {
public:
    bool hitFound = false;
    eQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    ePoint3 hitPoint{0.0f, 0.0f, 0.0f}; // world

    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
};

// The room test's upright cylinder; the hero and the object are not
// obstacles.
class ePushableIsectAction : public eCylinderIsectAction {
public:
    Actor* hero = nullptr;
    Actor* object = nullptr;

    int isectActor(Actor* actor) override;
};

extern unsigned ePushableObject_ClassID;
extern unsigned ePushPhysics_ClassID;
