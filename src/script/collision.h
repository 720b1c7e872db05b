// Collision gadgets: the shapes an actor script declares (spheres and upright
// cylinders that follow a node of the actor, and meshes tested through their
// bounding-box trees), the actor's collision set through which scene queries
// reach them, and two gadgets that change how an actor takes part in
// collision at all.
//
// A shape does not test geometry: it hands itself to the query's checker for
// its kind, and the query marks it when the hero touched it (bit 1) or hit it
// with an attack (bit 2). The shape turns those marks into the script events
// "heroTouch" and "heroUntouch" over a two-update window.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"
#include "script/Gadget.h"

class Actor;
class eIsectAction;
class eNode;
class eTriMesh;

class eCollision : public Gadget {
    E_TYPE(eCollision)
public:
    // Keys of the members properties write.
    enum { HERO_RESPONSE = 1, CAN_STAND_ON = 2 };

    // Said once a process: a hit with no hero, a world query on an actor
    // without a broad-phase box.
    static bool _WarnedNoHero, _WarnedNoBox;

    // The declaring state is on the actor's active path.
    bool active = false;
    // Not switched off by "setDisabled".
    bool enabled = true;
    // Contact bits since the last update, and those of the update before.
    unsigned heroFlags = 0;
    unsigned prevHeroFlags = 0;
    // The hero's queries respond to the shape (walls, ground).
    bool heroResponse = false;
    // The hero may stand on the shape.
    bool canStandOn = false;

    // Joins the actor's collision set; an actor masked off from every query
    // (0x00FF) is let in again.
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void leave(State* state) override;
    // "heroTouch" or "heroUntouch" to the owner as the window moves.
    void update(eAnimate* animation) override;
    void restart() override;
    // "isNormalCollision", "isAttackCollision".
    int getStatus(const eString& name, eObject* argument) override;
    int vhandler(eMsg* msg) override { return handler(this, msg); }
    static int handler(eObject* self, eMsg* msg);

    virtual void draw() = 0;
    // The owner's world position.
    virtual ePoint3 getWorldPos();
    virtual int isect(eIsectAction& query) = 0;

    bool iSHeroResponsable() const { return heroResponse; }
    void setIsHeroCollision(int bits) { heroFlags |= unsigned(bits); }
    State* getDeclaringState() const { return declaringState; }

protected:
    // Not counted: the state tree outlives the gadgets of its actors.
    State* declaringState = nullptr;

private:
    // "hitHero": the hero is told it was hurt here.
    void hitHero(float damage);
};

// A shape that follows a node of the actor, with an offset.
class eCollisionPrimitive : public eCollision {
    E_TYPE(eCollisionPrimitive)
public:
    enum { OFFSET_IN_LOCAL = 3, OFFSET_X = 4, OFFSET_Y = 5, OFFSET_Z = 6, USE_SCALING = 7 };

    float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f;
    // The offset turns with the followed node.
    bool offsetInLocal = false;
    // The offset and the sizes scale with the followed node.
    bool useScaling = false;
    // The last world query touched something.
    bool anyWorldCollision = false;

    ~eCollisionPrimitive() override;
    // The first entry finds the node to follow: the "<name>.bone" text, by
    // default "Kolizja", which when missing means the actor itself.
    void enter(State* state) override;
    // Adds "anyWorldCollision".
    int getStatus(const eString& name, eObject* argument) override;
    int vhandler(eMsg* msg) override { return handler(this, msg); }
    static int handler(eObject* self, eMsg* msg);

    // The followed node's world position plus the offset (scaled by the
    // node's signed scale, turned by its rotation when asked).
    ePoint3 getWorldPos() override;
    // The shape as a query of the world around the owner's broad-phase box;
    // its contacts touch the owner.
    virtual void isectAll() = 0;

    // Null follows the actor itself.
    void follow(eNode* node);
    eNode* getFollowed() const;

protected:
    // The followed node's world scale in absolute value (1 when not scaling).
    float sizeScale() const;
    // Runs the query, going on after hits, over the colliders of the owner's
    // broad-phase box, the owner told of every contact; without a box,
    // nothing but a one-time warning.
    void queryWorld(eIsectAction& query);

private:
    // Counted: the node may leave the actor's tree before the shape dies. The
    // actor itself is never held here (it holds the shape).
    eRef<eNode> followed;
    bool nodeChosen = false;
};

class eCollisionSphere : public eCollisionPrimitive {
    E_TYPE(eCollisionSphere)
public:
    enum { R = 8 };
    float r = 10.0f;

    void draw() override {}
    int isect(eIsectAction& query) override;
    void isectAll() override;
    // "setR", "increase", "decrease" (an eFloat each).
    int vhandler(eMsg* msg) override { return handler(this, msg); }
    static int handler(eObject* self, eMsg* msg);
    virtual const char* getGadgetName() { return "eCollisionCylinder"; }

    float getRadius() const { return r * sizeScale(); }
};

// Upright; spans its world position ± h/2 vertically.
class eCollisionCylinder : public eCollisionPrimitive {
    E_TYPE(eCollisionCylinder)
public:
    enum { R = 8, H = 9 };
    float r = 10.0f;
    float h = 10.0f;

    void draw() override {}
    int isect(eIsectAction& query) override;
    void isectAll() override;
    int vhandler(eMsg* msg) override { return handler(this, msg); }
    static int handler(eObject* self, eMsg* msg);

    float getRadius() const { return r * sizeScale(); }
    float getHeight() const { return h * sizeScale(); }
};

// One of the actor's meshes, marked so that scene walks leave it to this
// shape: it is tested only while the shape is active and enabled.
class eCollisionMesh : public eCollision {
    E_TYPE(eCollisionMesh)
public:
    ~eCollisionMesh() override;
    // Chooses the mesh ("<name>.findFirst", "<name>.meshNameStartsWith",
    // "<name>.meshName"), marks it and moves its broad-phase box to the actor.
    void begin(Actor* actor, State* state) override;
    // The mesh is an ordinary mesh again.
    void end(Actor* actor, State* state) override;
    void restart() override;
    int vhandler(eMsg* msg) override { return handler(this, msg); }
    static int handler(eObject* self, eMsg* msg);

    void draw() override {}
    // Clears the mark for the query's visit and sets it again.
    int isect(eIsectAction& query) override;

    // Marks the new mesh and unmarks the old one.
    void setMesh(eTriMesh* mesh);
    eTriMesh* getMesh() const;

private:
    eTriMesh* chooseMesh(Actor* actor, State* state);
    void moveBoxToActor(Actor* actor);

    eRef<eTriMesh> mesh;
};

// The actor's shapes, in the order they began. Every root script declares
// one, so it begins before any shape.
class eActorCollision : public Gadget {
    E_TYPE(eActorCollision)
public:
    ~eActorCollision() override;
    // Becomes the actor's collision set.
    void begin(Actor* actor, State* state) override;
    // Lets every shape go.
    void end(Actor* actor, State* state) override;

    // Appends the shape, counted.
    void add(eCollision* shape);
    const eArray<eRef<eCollision>>& getCheckers() const { return shapes; }
    // Each active and enabled shape in order; the first answer of 1 or 2,
    // else 0.
    int isect(eIsectAction& query);
    // The actor dies: no shape keeps a pointer to it.
    void forgetOwner(const Actor* actor);

private:
    eArray<eRef<eCollision>> shapes;
};

// Switches collision off below the actor (the actor itself keeps its own).
class eTurnCollisionOff : public Gadget {
    E_TYPE(eTurnCollisionOff)
public:
    void begin(Actor* actor, State* state) override;
};

// Sets the actor's no-collision mask at begin.
class eSetCollisionFlags : public Gadget {
    E_TYPE(eSetCollisionFlags)
public:
    enum { FLAGS = 1 };
    int flags = 0;

    void begin(Actor* actor, State* state) override;
    static int handler(eObject* self, eMsg* msg);
};

// "destroy" for a node that a collision query met. A walk over a box's
// colliders holds the colliders' list; a handler that destroyed a node at
// once would pull it from under the walk. Inside a walk the message waits
// until the outermost walk ends; a node hears it at most once per scene
// step (queries run several sub-steps and may ask again).
class eDeferredDestroy {
public:
    // From sender (the query's notifier) to target, now or after the walk.
    static void send(eNode* sender, eNode* target);

    // Held by every walk over colliders; the last one out delivers.
    class Walk {
    public:
        Walk() { ++depth; }
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
    };

    static int depth;
};

extern unsigned eCollision_ClassID;
extern unsigned eCollisionPrimitive_ClassID;
extern unsigned eCollisionSphere_ClassID;
extern unsigned eCollisionCylinder_ClassID;
extern unsigned eCollisionMesh_ClassID;
extern unsigned eActorCollision_ClassID;
extern unsigned eTurnCollisionOff_ClassID;
extern unsigned eSetCollisionFlags_ClassID;
