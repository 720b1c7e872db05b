// eIsectAction: the base of every collision query against the scene. A query
// is a visitor: a node hands itself over through its isect, which calls the
// query's operation for its class. The base owns what all queries share: the
// visit order and the skip rules, the walk of a mesh's bounding-box tree down
// to single triangles, the run over the colliders the broad phase lists for a
// box, the result and hit flags, the touch notification and the statistics.
// A subclass supplies the shape: its world box (getBox), the test of one
// triangle (processTri), the shape-node and checker tests, and what it keeps
// of a contact (hit).
//
// Results of every isect, process and triangle test: 0 goes on, 1 skips the
// object (or stops it after a contact), 2 stops the whole query.
//
// Queries are built where they are needed and never archived; they live for
// one query or a short series of them, so the node pointers they keep
// (notifier, excluded node, current collider) are not counted: the notifier is
// the query's owner, the excluded node is only compared, and the current
// collider is set and restored within one actor's visit.
#pragma once

#include "collision/ABTree.h"
#include "core/Array.h"
#include "core/Point.h"
#include "core/SRP.h"
#include "core/String.h"
#include "scene/Node.h"
#include "scene/Transform.h"

#include <iosfwd>

class eGroup;
class eTransform;
class ePivot;
class eGeometry;
class eGeoEdge;
class eTriMesh;
class eALBox;
class eCylNode;
class eSphNode;
class Actor;
class eCollisionCylinder;
class eCollisionSphere;
class eCollisionMesh;
struct eABB;
struct ePlane;
struct eTriSource;

// Counters of the bounding-box-tree walk.
class ABStat {
public:
    unsigned triBoxCountS = 0; // leaf triangles whose box overlapped the search box
    unsigned triBoxCountF = 0; // leaf triangles whose box did not
    unsigned isectABBox = 0;   // inner nodes entered
    unsigned pop = 0;          // never counted by the walk

    virtual ~ABStat() = default;
    virtual void dump(std::ostream& os);
};

// The same counters for one mesh, by the mesh node's name.
class ABStatPerMesh : public ABStat {
public:
    eString name;

    void dump(std::ostream& os) override;
};

// Statistics: process-wide, one thread, no locking.
extern unsigned eIsectAction_iterateColliders; // iterateColliders calls; the frame display resets it
extern ABStat abstat;
extern eArray<ABStatPerMesh> ABMeshStats; // entries are never removed
extern bool ABStatPerMesh_enabled;        // off at start; nothing in the game sets it
extern int ABStatPerMesh_IDX;             // the entry of the mesh being walked

// Whether the mesh walk takes its shortcuts (the node test made inline where
// it is the plain overlap, the corners handed on to processTri); off, every
// node goes through isectABBox and every triangle test reads its corners
// itself: the path the shortcuts are checked against.
void eIsectAction_setWalkShortcuts(bool on);

class eIsectAction : public eTraverseAction {
public:
    int continueAfterHit = 0; // 0: the first contact ends the query
    bool resultFlag = false;  // some collider of iterateColliders was hit
    bool hitFlag = false;     // the object being visited produced a contact
    eBox3 localBox{};         // the shape's bound in the space of the object under test
    eSRP objectTransform{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eNode* notifier = nullptr; // its broad-phase box is touched with every visited collider
    unsigned noCollideMask = 0;
    eNode* excludedNode = nullptr; // never tested (typically the querying object)
    eNode* currentCollider = nullptr; // the actor whose parts are being visited

    eIsectAction() = default;
    ~eIsectAction() override = default;

    // Virtual operations in their slot order.
    int action(eNode* node) override;
    virtual int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane);
    virtual int hit(const ePoint3& point);
    virtual int isectNode(eNode* node);
    virtual int isectGeo(eGeometry* geometry);
    virtual int isectGeoEdges(eGeoEdge* edges);
    virtual int isectMesh(eTriMesh* mesh);
    virtual int isectGroup(eGroup* group);
    virtual int isectTransform(eTransform* transform);
    virtual int isectPivot(ePivot* pivot);
    virtual int isectActor(Actor* actor);
    virtual int isectCylNode(eCylNode* node);
    virtual int isectSphNode(eSphNode* node);
    virtual int isectCylinderChecker(eCollisionCylinder* shape);
    virtual int isectSphereChecker(eCollisionSphere* shape);
    virtual int isectMeshChecker(eCollisionMesh* shape);
    virtual bool iterateColliders(eALBox* box);
    virtual eBox3 getBox() = 0;
    virtual int isectABNodesOfMesh(eTriMesh* mesh);
    virtual int processTri(eTriMesh* mesh, int t, int t1, int t2) = 0;
    virtual bool isectABBox(eABB& node);
    virtual void localizeShapeBound();
    virtual int processNode(eNode* node);
    virtual int processGeo(eGeometry* geometry);
    virtual int processMesh(eTriMesh* mesh);
    virtual int processActor(Actor* actor);
    virtual int processGroup(eGroup* group);
    virtual int processTransform(eTransform* transform);
    virtual int processPivot(ePivot* pivot);
    virtual int processCylNode(eCylNode* node);
    virtual int processSphNode(eSphNode* node);

    bool isCollision() const { return resultFlag; }
    void setNoCollideMask(unsigned mask) { noCollideMask = mask; }
    void setNotifier(eNode* node) { notifier = node; }
    // Between two runs of one query object.
    void clean();
    void setObjectTransform(const eSRP& placement)
    {
        objectTransform = placement;
        objectFrame = nullptr;
    }
    // Touches the notifier's box with node and the hit flag, unless the parts
    // of another collider are being visited.
    void notify(eNode* node);

protected:
    // The collider loop of iterateColliders. admit, when given, is asked
    // first for every listed collider: a collider it refuses is not visited
    // (the segment probes prune by height this way).
    using ColliderFilter = bool (*)(eIsectAction& query, eNode* collider);
    bool visitColliders(eALBox* box, ColliderFilter admit);
    // The child loop of isectGroup. passOver, when given, is asked first for
    // each child by its index: a child it passes over is not visited.
    using ChildFilter = bool (*)(eIsectAction& query, eGroup* group, int index);
    int visitChildren(eGroup* group, ChildFilter passOver);

    // The object transform becomes the world placement of the node's nearest
    // ancestor transform (identity outside any).
    void loadParentTransform(eNode* node);
    // Common pre-step of the shape nodes: skip test, localise, box test.
    int processShapeNode(eGeometry* node);
    // The inverse of the object transform for localizeShapeBound: the one
    // the transform loadParentTransform just read keeps (when the object
    // transform is still its world placement), else one kept here. Takes
    // that transform only once, so no pointer to it outlives the step.
    const eFrameInverse& objectInverse();
    // Whether isectABBox is this class's own plain overlap (not overridden):
    // the mesh walk then makes that test itself. False where the compiler
    // cannot tell.
    bool nodeTestIsPlain();
    // During processTri of the mesh walk's triangle t of mesh: the walk's
    // view of the mesh's triangles and the triangle's corners (as
    // eTriSource::corners gives them), which the walk already read; null
    // for any other call.
    const int* leafCorners(const eTriMesh* mesh, int t) const;
    const eTriSource* leafSource() const { return leaf_.source; }
    // walkABTree with meets(node) as the node test, every node entered
    // counted (in ABMeshStats[entry] too where entry is not -1; a nested
    // query may append entries, so it is looked up at every count).
    template <class Meets, class LeafTest>
    static int walkCounted(const eABB* nodes, int count, int first, int entry, const Meets& meets, LeafTest&& leaf)
    {
        return walkABTree(
            nodes, count, first,
            [&](const eABB& node) {
                if (!meets(node))
                    return false;
                ++abstat.isectABBox;
                if (entry >= 0)
                    ++ABMeshStats[entry].isectABBox;
                return true;
            },
            leaf);
    }

private:
    struct Leaf {
        const eTriMesh* mesh = nullptr;
        const eTriSource* source = nullptr;
        unsigned code = 0;
        int corners[3] = {0, 0, 0};
    };
    Leaf leaf_;

    void touchNotifier(eNode* node);

    // The transform whose world placement loadParentTransform took, until
    // objectInverse reads it (null for the identity).
    eTransform* objectFrame = nullptr;
    eFrameInverse ownInverse;
    // The last bound localizeShapeBound made and what it made it from:
    // consecutive objects often share a frame (a level's meshes all lie in
    // world space), and the same matrix and shape give the same bound.
    bool localized = false;
    eMatrix4 localizedBy{};
    eBox3 localizedShape{};
    eBox3 localizedBox{};
};
