// The actor's collision gadgets as the collision queries see them: the
// actor's collision set (eActorCollision) and its shapes (spheres and upright
// cylinders that follow a node of the actor, and meshes tested through their
// bounding-box trees). A shape hands itself to the query's checker for its
// kind. Only what the queries read is here; the script side (states, events,
// messages, properties) comes with the script runtime, whose Gadget base
// replaces eRefCounter below.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"

class Actor;
class eIsectAction;
class eNode;
class eTriMesh;

class eCollision : public eRefCounter {
public:
    // The declaring state is on the actor's active path.
    bool active = false;
    // Not switched off by "setDisabled".
    bool enabled = true;
    // The "heroResponse" property: the hero's queries respond to the shape.
    bool heroResponse = false;

    // The owner's world position.
    virtual ePoint3 getWorldPos();
    virtual int isect(eIsectAction& query) = 0;

    bool iSHeroResponsable() const { return heroResponse; }
    Actor* getOwner() const { return owner; }
    void setOwner(Actor* actor) { owner = actor; }

private:
    // Not counted: the actor owns its set and clears this when it dies.
    Actor* owner = nullptr;
};

// A shape that follows a node of the actor, with an offset.
class eCollisionPrimitive : public eCollision {
public:
    float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f;
    // The offset turns with the followed node.
    bool offsetInLocal = false;
    // The offset and the sizes scale with the followed node.
    bool useScaling = false;

    ~eCollisionPrimitive() override;
    // The followed node's world position plus the offset (scaled by the
    // node's signed scale, turned by its rotation when asked).
    ePoint3 getWorldPos() override;
    // Null follows the actor itself.
    void follow(eNode* node);
    eNode* getFollowed() const;

protected:
    // The followed node's world scale in absolute value (1 when not scaling).
    float sizeScale() const;

private:
    // Counted: the node may leave the actor's tree before the shape dies.
    eRef<eNode> followed;
};

class eCollisionSphere : public eCollisionPrimitive {
public:
    float r = 10.0f;

    int isect(eIsectAction& query) override;
    float getRadius() const { return r * sizeScale(); }
};

// Upright; spans its world position ± h/2 vertically.
class eCollisionCylinder : public eCollisionPrimitive {
public:
    float r = 10.0f;
    float h = 10.0f;

    int isect(eIsectAction& query) override;
    float getRadius() const { return r * sizeScale(); }
    float getHeight() const { return h * sizeScale(); }
};

// One of the actor's meshes, marked so that scene walks leave it to this shape.
class eCollisionMesh : public eCollision {
public:
    ~eCollisionMesh() override;
    // Clears the mark for the query's visit and sets it again.
    int isect(eIsectAction& query) override;
    // Marks the new mesh and unmarks the old one.
    void setMesh(eTriMesh* mesh);
    eTriMesh* getMesh() const;

private:
    eRef<eTriMesh> mesh;
};

// The actor's shapes, in the order they joined.
class eActorCollision : public eRefCounter {
public:
    ~eActorCollision() override;
    // Appends the shape (counted) and makes owner its actor.
    void add(eCollision* shape, Actor* owner);
    const eArray<eRef<eCollision>>& getCheckers() const { return shapes; }
    // Each active and enabled shape in order; the first answer of 1 or 2,
    // else 0.
    int isect(eIsectAction& query);
    // The actor dies: no shape keeps a pointer to it.
    void forgetOwner();

private:
    eArray<eRef<eCollision>> shapes;
};
