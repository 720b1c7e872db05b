// World-space static batching. Meshes that hang from the scene root through
// plain groups and environments only already have their vertices in world
// coordinates; after loading, eCreateWSGroups moves them into batching groups
// (eWSGroup, named "#ws"). While the scene is drawn a visible batching group
// only registers itself; two control nodes (eWSGroupCtrl) then cull the
// registered groups' meshes one by one, sort them into a buffer per draw pass
// by a key of transparency, alpha test, clipping, textures and water, and
// draw them in that order with the view transform only.
//
// Sort key of a mesh (bit 0 lowest): 0-1 transparency mode, 2 alpha test,
// 3 crosses a guard plane, 4-16 texture A and 17-29 texture B (low 13 bits of
// bitmap handles: A is texture 0 of a one-texture material and texture 1 of
// one with more, B texture 0 of one with two or more), 30 not water.
// Equal keys keep their order of insertion: the groups' registration order,
// then their children's order.
#pragma once

#include "scene/Group.h"

class eDrawContext;
class eTriMesh;

class eWSGroup : public eGroup {
    E_TYPE(eWSGroup)
public:
    static int _InstanceCount;
    // Groups made by the last createWSGroups.
    static int _TotalCount;

    // The draw context's cull state when the group was last drawn.
    unsigned cullState = 0;
    // The union of the children's draw-pass bits; the group's own flags keep
    // pass 1 only, as it registers itself in that pass.
    unsigned childrenDrawPasses = 0;

    eWSGroup();
    ~eWSGroup() override;
    // Batching groups are not copied.
    eObject* clone(eCloner&) override { return nullptr; }
    // Registers the group for the frame's sort (with debug toggle 82 it
    // draws its children as a plain group).
    void innerDraw(eDrawContext* dc) override;
    // Keeps the union in childrenDrawPasses; the flags and the parent stay.
    void notifyChildDrawPassChanged() override;

    // After the scene's begin: the two control nodes, under the current
    // scene's "global_env" environment (or the scene): pass 1 just before its
    // child "$ShadowManager" (last when there is none), pass 2 first. Nothing
    // when the last createWSGroups made no group.
    static void postBegin();

private:
    friend void eDrawContext_sortWS(eDrawContext* dc);
    // In the registered list until the next sort; a group is listed once.
    bool registered = false;
};

// The control node of one draw pass: pass 1 sorts and draws the pass-1
// meshes, pass 2 draws the pass-2 meshes that sort collected. Never culled.
class eWSGroupCtrl : public eNode {
    E_TYPE(eWSGroupCtrl)
public:
    // NODE_PASS1 or NODE_PASS2.
    explicit eWSGroupCtrl(unsigned pass = NODE_PASS1);
    ~eWSGroupCtrl() override;
    void innerDraw(eDrawContext* dc) override;
    unsigned vfCull(eDrawContext*) override { return 192; }
};

// Moves the qualifying meshes of each plain group or environment on a
// transform-free path from the scene root into one batching group appended
// to it.
class eCreateWSGroups : public eTraverseAction {
public:
    static constexpr const char* WS_GROUP_NAME = "#ws";

    int groupsMade = 0;
    int meshesMoved = 0;

    int action(eNode* node) override;
};

// Runs eCreateWSGroups over root and keeps the number of groups made in
// eWSGroup::_TotalCount; returns it.
int createWSGroups(eNode* root);

// One mesh of a draw pass's buffer; order is its place of insertion, which
// breaks ties between equal keys.
struct eWSMeshInfo {
    eTriMesh* mesh;
    unsigned key;
    unsigned order;
};

// The frame's buffers, process-wide: the registered groups, then the meshes
// of each draw pass. Filled in pass 1, emptied by the sort (groups) and by
// each flush (meshes).
struct eWSBuffers {
    static constexpr int kMaxGroups = 128;
    static constexpr int kMaxMeshes = 2048;

    eWSGroup* groups[kMaxGroups];
    int groupCount;
    eWSMeshInfo meshes[2][kMaxMeshes];
    int meshCount[2];
    // The draw context frame whose sort filled the mesh buffers: a flush in a
    // later frame finds them stale and draws nothing.
    int sortFrame;
};
extern eWSBuffers wsBuffers;

// The sort key of a mesh; clip is 1 when it crosses a guard plane.
unsigned wsMeshKey(eTriMesh* mesh, int clip);
// Culls the registered groups' meshes into the buffers and sorts them.
void eDrawContext_sortWS(eDrawContext* dc);
// Draws and empties the buffer of pass 0 or 1.
void eDrawContext_flushWS(eDrawContext* dc, int pass);
// Appends the mesh with its key to the buffer of its draw pass.
void insertMesh(eTriMesh* mesh, int clip);
// Ascending key, then ascending order: negative, 0 or positive.
int eWSMeshInfo_compare(const eWSMeshInfo& a, const eWSMeshInfo& b);

extern unsigned eWSGroup_ClassID;
extern unsigned eWSGroupCtrl_ClassID;
