// eGroundTest: the node that tells characters other than the hero how high
// the floor is under them. It carries an upright test cylinder and a
// broad-phase box reaching 100,000 below it, so the broad phase lists every
// collider that could lie underneath; floor traces straight down from the
// cylinder's base through those colliders.
//
// Callers: init once, setRH with the character's size, hang the node under
// the character's actor (which then never counts as its own floor), then
// every update setPos and floor.
//
// Record (class id 0x8888ffff, after eNode's): the cylinder as an object
// reference (eCylinderShape's record).
#pragma once

#include "game/hero/checkers.h"
#include "scene/Node.h"
#include "scene/Shapes.h"

class Actor;

// The probe of floor: the highest non-water crossing, with one actor (and
// everything in it) passed over.
class eEnemyCheckGround : public eCheckGround {
public:
    Actor* ignoredActor = nullptr;

    int isectMesh(eTriMesh* mesh) override;
    int isectActor(Actor* actor) override;
};

class eGroundTest : public eNode {
    E_TYPE(eGroundTest)
public:
    // How far below the cylinder's base the box and the trace reach.
    static constexpr float kDepth = 100000.0f;

    eRef<eCylinderShape> cylinder;

    // "ground test", radius 10, height 10.
    eGroundTest();
    // A node with no-collision mask 0 and its own cylinder (identity
    // rotation, centred on the origin); no box yet.
    eGroundTest(const eString& name, float r, float h);
    // The node's copy with a cylinder of its own of the same size and place.
    eGroundTest(eGroundTest& source, eCloner& cloner);
    ~eGroundTest() override;

    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    // A new broad-phase box around the active box, replacing any earlier one.
    void init();
    // The cylinder's base to p; the box follows when there is one.
    void setPos(const ePoint3& p);
    void setRH(float r, float h);
    // The height of the highest solid surface under the cylinder's base,
    // within kDepth; false (z untouched) when there is none or no box.
    bool floor(float& z);

    // The cylinder's box with its bottom lowered by kDepth.
    eBox3 activeBox() const;
};

extern unsigned eGroundTest_ClassID;
