// The ready-made queries: a sphere, an upright cylinder (axis along world z),
// a cylinder of any orientation and an oriented box. Each gives its shape's
// world bound, the test of a mesh triangle, and the tests of the shape nodes
// and of the actors' collision shapes. They keep no contact data: their hit
// operations mark the hit (and, for the box, say whether to go on); game
// queries derive from them to keep points and planes.
//
// A shape-node, checker or triangle test of the sphere and cylinder queries
// answers 1 when its test reported a contact and the query does not continue
// after hits, else 0; the box's triangle test answers what box_tri answers.
#pragma once

#include "collision/isectAction.h"
#include "core/Quat.h"

// Counters of the hero's queries, read and reset every frame by the
// statistics display; the sphere query counts its sphere tests here too.
extern unsigned eMurokIA_isectMesh;
extern unsigned eMurokIA_isectCylNode;
extern unsigned eMurokIA_isectSphNode;
extern unsigned eMurokIA_iterateColliders;

class eSphereIsectAction : public eIsectAction {
public:
    float radius = 0.0f;
    ePoint3 centre{0.0f, 0.0f, 0.0f};
    // False tests only the actors' shapes whose "heroResponse" is on.
    bool allCheckers = false;

    eBox3 getBox() override;
    // The centre and radius carried into the object's frame.
    void localizeShapeBound() override;
    // The same, also giving the centre turned back into the frame before it
    // is scaled (untouched when the scale has no inverse).
    void localizeSphere(ePoint3& turned);
    int processTri(eTriMesh* mesh, int t, int t1, int t2) override;
    int isectSphNode(eSphNode* node) override;
    int isectCylNode(eCylNode* node) override;
    int isectSphereChecker(eCollisionSphere* shape) override;
    int isectCylinderChecker(eCollisionCylinder* shape) override;
    // The skip test and the node's frame; no box comparison, so every
    // enabled, collidable sphere node reached is tested.
    int processSphNode(eSphNode* node) override;
};

// Spans centre.z ± height/2.
class eCylinderIsectAction : public eIsectAction {
public:
    float radius = 0.0f;
    float height = 0.0f;
    ePoint3 centre{0.0f, 0.0f, 0.0f};

    eBox3 getBox() override;
    int processTri(eTriMesh* mesh, int t, int t1, int t2) override;
    int isectSphNode(eSphNode* node) override;
    int isectCylNode(eCylNode* node) override;
    int isectSphereChecker(eCollisionSphere* shape) override;
    int isectCylinderChecker(eCollisionCylinder* shape) override;

protected:
    // Both orders of the oriented pair test, both always run; then the
    // notification.
    int cylinderPair(eCylNode* node, const eSRP& own);
};

// The solid x² + y² <= radius², 0 <= z <= height of placement's frame. The
// upright cylinder's centre is not read.
class eOCylinderIsectAction : public eCylinderIsectAction {
public:
    // Set by its users; the query does not read it.
    eQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    eSRP placement{eQuat(0.0f, 0.0f, 0.0f, 1.0f), ePoint3(0.0f, 0.0f, 0.0f), 1.0f};

    eBox3 getBox() override;
    int processTri(eTriMesh* mesh, int t, int t1, int t2) override;
    int isectSphNode(eSphNode* node) override;
    int isectCylNode(eCylNode* node) override;
    int isectSphereChecker(eCollisionSphere* shape) override;
    // Never tested.
    int isectCylinderChecker(eCollisionCylinder* shape) override;
};

// Tests mesh triangles only. The box's size counts, not its offset: it is
// centred on position, in the frame of rotation and position (scale 1).
class eBoxIsectAction : public eIsectAction {
public:
    eBox3 box;
    eQuat rotation;
    ePoint3 position;

    eBoxIsectAction(eBox3 box, ePoint3 position, eQuat rotation);

    // Marks the hit; stops box_tri unless continue-after-hit is exactly 1.
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eIsectAction::hit;
    eBox3 getBox() override;
    int processTri(eTriMesh* mesh, int t, int t1, int t2) override;
    int isectSphNode(eSphNode* node) override;
    int isectCylNode(eCylNode* node) override;
    int isectSphereChecker(eCollisionSphere* shape) override;
    int isectCylinderChecker(eCollisionCylinder* shape) override;
};
