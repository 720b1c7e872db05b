// eGroup: the node with children. It owns them through counted references in
// a fixed order, passes every tree-wide operation on to them, and keeps three
// summaries of its subtree: the bounding sphere, the union of the children's
// draw-pass bits and the AND of their no-collision masks' low bytes.
// Attaching under a scene registers the subtree's boxes and actors with the
// scene; detaching unregisters them.
#pragma once

#include "core/Array.h"
#include "scene/Node.h"

#include <vector>

// A world-space box about everything a collision query could meet under one
// child of a group, kept by the segment trace so that it can pass over the
// children it clearly misses. Not bounded: the child is always visited; a box
// with lo above hi: nothing under the child can be met.
struct eChildBound {
    float lo[3], hi[3];
    float magnitude; // the largest coordinate of the box and of the placements it came from
    bool bounded;
};

class eGroup : public eNode {
    E_TYPE(eGroup)
    E_HANDLER()
public:
    static int _InstanceCount;
    // The deepest tree the walks allow: a loaded tree deeper than this, or
    // with a cycle, is a fatal error.
    static constexpr int kMaxTreeDepth = 1000;

    eArray<eRef<eNode>> children;
    // One per child, made by the segment trace when eNode_PlacementGeneration
    // read childBoundsMade (0: never); sized once, remade in place.
    std::vector<eChildBound> childBounds;
    unsigned long long childBoundsMade = 0;

    eGroup();
    eGroup(const eString& name, eGroup* parent);
    // The node part, then every child copied through the cloner and appended.
    eGroup(eGroup& source, eCloner& cloner);
    // Clears the children's parent links, then releases them.
    ~eGroup() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    void compile() override;
    void dump(std::ostream& os, int indent) override;
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    void innerDraw(eDrawContext* dc) override;
    int traverse(eTraverseAction& action) override;
    int isect(eIsectAction& action) override;
    void recomputeSphBound() override;
    void commit() override;
    void restart(eAnimate* anim) override;

    // Appends (index < 0) or inserts the child; a child already here stays
    // where it is; a child of another group moves. A group is never attached
    // under itself or its own descendants: that attach is refused with a
    // warning.
    virtual void attachChild(eNode* child, int index);
    virtual void detachChild(eNode* child);
    virtual void notifyChildDrawPassChanged();
    virtual void notifyChildCollisionChanged();
    virtual unsigned getChildrenCollisionFlags();

    int getNumChildren() const { return children.count; }
    eNode* getIthChild(int i) const { return children[i]; }
    int indexOfChild(eNode* child) const;
    // The first direct child of that exact name; null when none.
    eNode* getChild(const eString& name) const;
    // The first node of the subtree, in pre-order from this group, with that
    // name, or of that class.
    eNode* findNode(const eString& name);
    eNode* findNode(const eTypeInfo* type);

    // True when this group or one of its ancestors is node.
    bool hasAncestorOrSelf(const eNode* node) const;

    // Registers a subtree with the current scene: its boxes join the axis
    // lists, its parent-transform caches are refreshed, its actors join the
    // actor list of the scene above them.
    class eAttachToScene : public eTraverseAction {
    public:
        int action(eNode* node) override;
    };
    // Undoes eAttachToScene.
    class eDetachFromScene : public eTraverseAction {
    public:
        int action(eNode* node) override;
    };

private:
    // Called for each child a record lists, before it enters the list: it
    // gets this group as its parent; a null child, a node held twice or a
    // cycle is fatal (a tree deeper than kMaxTreeDepth once all are read).
    void adoptLoadedChild(eArchive& ar, eNode* child);
    void clearChildren();
};

// The scene root above the node (the node itself included), or null.
class eSceneLink;
eSceneLink* findSceneAbove(eNode* node);

extern unsigned eGroup_ClassID;
