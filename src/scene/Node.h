// eNode: the base of every member of a scene tree, and eTraverseAction, the
// visitor of subtrees. A node has a name, a non-owning link to its parent
// group, a flags word (visibility, enabling, draw passes, bounding-sphere
// state), a bounding sphere, a no-collision mask, an optional broad-phase box,
// an optional visibility controller and an alpha.
//
// Traversal: a visitor is applied in pre-order, the start node included; its
// action answers 0 to go on into the children, 1 to skip them, 2 to stop the
// walk and 3 to have the node detached from its parent group.
#pragma once

#include "core/Point.h"
#include "core/SRP.h"
#include "core/String.h"
#include "scene/Ctrl.h"
#include "scene/Primitive.h"

#include <cstddef>
#include <iosfwd>

class eALBox;
class eAnimate;
class eDrawContext;
class eGroup;
class eIsectAction;
class eMsg;
class eNode;
class eTransform;

// Counts every change that can move or reshape what a collision query meets
// in the scene: a world placement written, a child attached or detached, a
// geometry's box tree replaced. A world-space bound kept between queries is
// good while this still reads what it read when the bound was made.
extern unsigned long long eNode_PlacementGeneration;
inline void eNode_placementChanged()
{
    ++eNode_PlacementGeneration;
}

class eTraverseAction {
public:
    virtual ~eTraverseAction() = default;
    virtual int action(eNode* node) = 0;
};

// Node flag bits.
enum : unsigned {
    NODE_VISIBLE = 0x1,
    NODE_OLD_COLLIDE = 0x2,        // read only from archives older than 103
    NODE_WORLD_CHANGED = 0x4,
    NODE_ENABLED = 0x8,
    NODE_BOX_DIRTY = 0x10,
    NODE_BOX_STATIC = 0x20,
    NODE_NO_VFC = 0x40,
    NODE_SPH_DIRTY = 0x80,
    NODE_SPH_STATIC = 0x100,
    NODE_UPDATABLE = 0x400,
    NODE_TRANSIENT = 0x800,
    NODE_RESTART_ENABLED = 0x2000,
    // An actor whose hit resolver takes part in fights: the hero's attacks
    // are announced and sent only to actors with this mark.
    NODE_HIT_RESOLVER = 0x01000000,
    NODE_PASS1 = 0x10000000,
    NODE_PASS2 = 0x20000000,
    NODE_PASS3 = 0x40000000,
    NODE_PASS_MASK = 0x70000000,
    NODE_MATERIAL_LOCK = 0x80000000,
    NODE_DEFAULT_FLAGS = 0x249D,
};

class eNode : public ePrimitive {
    E_TYPE(eNode)
    E_HANDLER()
public:
    static int _InstanceCount;

    // Nearest eTransform ancestor, filled on demand; not counted. Cleared
    // whenever the node's subtree leaves its parent, so it never outlives
    // the transform it names.
    eTransform* parentTransform = nullptr;
    unsigned colour = 0x00FFFFFF;
    // Set and cleared only by the parent group; not counted.
    eGroup* parent = nullptr;
    eString name;
    eRef<eALBox> alBox;
    unsigned flags = NODE_DEFAULT_FLAGS;
    // In the space of the nearest transform above; a negative radius: no bound.
    eSphere sphBound{ePoint3(0.0f, 0.0f, 0.0f), -1.0f};
    // Bit k set: no collision with collider kind k; 0x00FF collides with nothing.
    unsigned short noCollisionFlags = 0x00FF;
    eRef<eCtrl<float>> visCtrl;
    float alpha = 1.0f;

    // Debug dump switch for the visibility controller; nothing sets it.
    static bool _IsDumpVisCtrlEnabled;

    eNode();
    // Appended as the last child of parent when parent is not null.
    eNode(const eString& name, eGroup* parent);
    // Copies mask, flags, colour, sphere and alpha; shares the name; copies
    // the box through the cloner; shares or copies the visibility controller.
    eNode(eNode& source, eCloner& cloner);
    ~eNode() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    void serialize(eArchive& ar) override;
    eBox3 getBox() override;

    virtual void compile() {}
    virtual void dump(std::ostream& os, int indent);
    virtual void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved);
    virtual void innerDraw(eDrawContext*) {}
    virtual void outerDraw(eDrawContext* dc);
    virtual int traverse(eTraverseAction& action);
    virtual eString toString();
    virtual int isect(eIsectAction& action);
    virtual unsigned vfCull(eDrawContext* dc);
    virtual void recomputeSphBound();
    virtual void commit();
    virtual void begin();
    virtual void end() {}
    virtual void gameResume() {}
    virtual void gamePause() {}
    virtual void restart(eAnimate* anim);

    void setName(const eString& n) { name = n; }
    const eString& getName() const { return name; }
    // The names from the root down to this node joined by "::".
    eString getFullName() const;
    eGroup* getParent() const { return parent; }
    void attachTo(eGroup* group, int index);
    void detach();

    void setDrawPassMask(unsigned mask);
    void setNoCollisionFlags(unsigned mask);
    bool isCollide() const { return noCollisionFlags != 0x00FF; }
    void setAlpha(float a) { alpha = a; }

    void setSphBound(const eSphere& s)
    {
        sphBound = s;
        flags &= ~NODE_SPH_DIRTY;
    }
    void setSphBoundStatic(bool on)
    {
        if (on)
            flags |= NODE_SPH_STATIC;
        else
            flags &= ~NODE_SPH_STATIC;
    }
    bool isSphBoundStatic() const { return (flags & NODE_SPH_STATIC) != 0; }
    bool isSphBoundDirty() const { return (flags & NODE_SPH_DIRTY) != 0; }
    // Marks this node and its ancestors dirty, up to the first static or
    // already dirty one.
    void dirtySphBound();
    // The sphere, recomputed first when dirty.
    const eSphere& getSphBound();

    void setParentTransform(eTransform* t) { parentTransform = t; }
    eTransform* getParentTransform();

    // Replaces the box reference. A replaced box that this node owned leaves
    // the axis lists and forgets its owner, so no list keeps the node through it.
    void setALBox(eALBox* box);
    eALBox* getALBox() const { return alBox; }

    // The messages that nodes hand on to their parent.
    static bool isMsgUpRoutable(const eMsg* msg);

protected:
    // A box bound of a record older than version 130; only geometry keeps it.
    virtual void takeOldBoxBound(const eBox3&) {}

private:
    // Releases the box; a box that survives leaves the lists and its owner.
    void dropALBox();
};

// The node itself or its nearest ancestor that has a box; null when none has.
eNode* findParentWithALbox(eNode* node);

// True when the object's class, or a registry ancestor of it, has this name
// (the scene tests classes of other subsystems, such as Actor, this way).
bool isKindOfClassNamed(const eObject* object, const char* className);

extern unsigned eNode_ClassID;
