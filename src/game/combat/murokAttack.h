// eAttackSphere: a bone of the hero's model made a weapon. While the hero
// attacks inside the live window it sweeps a sphere on the bone from where
// the bone is to where it was last frame, in up to four samples, stopping at
// the first sample that finds anything. Marked actors it touches hear
// "attacked_by_murok", destroyable surfaces "destroy"; a wall facing the
// hero breaks the attack ("breakAttack"), and a landed hit or a destroyed
// surface raises "enemyContact" once per entry of the state.
//
// ePimAttackIsectAction: the sphere query of one sample.
#pragma once

#include "collision/QueryShapes.h"
#include "core/Point.h"
#include "core/String.h"
#include "game/combat/combat.h"
#include "script/Gadget.h"

class eGeometry;
class eTransform;

class ePimAttackIsectAction : public eSphereIsectAction {
public:
    int attackType = eEnemyKiller::NONE;
    bool breakFound = false;
    bool allowBreak = false;
    bool triangleContact = false;
    bool actorHit = false;
    bool responsiveShapeHit = false;
    bool destroyableHit = false;
    // Normal of the last triangle contact; zero for contacts that have none
    // (shape nodes), so they never break the attack.
    ePoint3 contactNormal{0.0f, 0.0f, 0.0f};
    ePoint3 forward{0.0f, 0.0f, 0.0f};

    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    int hit(const ePoint3& point) override;
    int isectMesh(eTriMesh* mesh) override;
    int isectActor(Actor* actor) override;
    int isectCylNode(eCylNode* node) override;
    int isectSphNode(eSphNode* node) override;
    int isectCylinderChecker(eCollisionCylinder* shape) override;
    int isectSphereChecker(eCollisionSphere* shape) override;
    int processNode(eNode* node) override;

    // Clears what one sample found; allowBreak takes allowBreakMsg.
    void resetSample(bool allowBreakMsg);

private:
    // A shape node or mesh was tested: a touched destroyable one is
    // destroyed, a touched wall of the scene facing the hero breaks the
    // attack. Answers the test's answer.
    int afterNodeTest(eGeometry* node, bool touched, int answer);
    // A shape node of an actor, or of the scene while walls count: the
    // sphere query's test, then the above.
    template <class Node, class Test>
    int shapeNode(Node* node, Test test);
};

class eAttackSphere : public Gadget {
    E_TYPE(eAttackSphere)
    E_HANDLER()
public:
    enum { BONE_KEY = 1, RADIUS_KEY, SCALE_KEY, ALLOW_BREAK_KEY };
    // Most samples past the current position in one sweep.
    static constexpr int kMaxSteps = 3;

    // The hero's attack state, found at begin; weak, as the hero's gadgets
    // may go before this one.
    eWeakRef<eEnemyKiller> killer;
    eWeakRef<eTransform> boneNode;
    float radius = 0.0f; // "sphere.R"
    bool contactReported = false;
    bool scale = false;
    bool allowBreakMsg = false;
    eString bone;

    eAttackSphere();
    ~eAttackSphere() override;

    // Finds the attack state and the bone; fatal without either.
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    // One sweep from the bone's current to its previous world position.
    void checkEnemies();
    // Samples of one sweep for a bone that moved by distance, radius r:
    // ceil(distance / r) within [1, 3], plus the current position; a
    // sphere without a radius has the current position only.
    static int sampleCount(float distance, float r);

private:
    void raise(const char* event);
};

extern unsigned eAttackSphere_ClassID;
