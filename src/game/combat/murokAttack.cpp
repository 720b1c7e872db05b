#include "game/combat/murokAttack.h"

#include "scene/Transform.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eAttackSphere, 0x2f554, Gadget, &eAttackSphere::handler)

static GadgetMembers sphereMembers(&eAttackSphere::_TypeInfo,
                                   {gadgetMember<&eAttackSphere::bone>(eAttackSphere::BONE_KEY),
                                    gadgetMember<&eAttackSphere::radius>(eAttackSphere::RADIUS_KEY),
                                    gadgetMember<&eAttackSphere::scale>(eAttackSphere::SCALE_KEY),
                                    gadgetMember<&eAttackSphere::allowBreakMsg>(eAttackSphere::ALLOW_BREAK_KEY)});

int ePimAttackIsectAction::hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane)
{
    return eSphereIsectAction::hit(point, geometry, triangle, plane);
}
int ePimAttackIsectAction::hit(const ePoint3& point) { return eSphereIsectAction::hit(point); }
int ePimAttackIsectAction::isectMesh(eTriMesh* mesh) { return eSphereIsectAction::isectMesh(mesh); }
int ePimAttackIsectAction::isectActor(Actor* actor) { return eSphereIsectAction::isectActor(actor); }
int ePimAttackIsectAction::isectCylNode(eCylNode* node) { return eSphereIsectAction::isectCylNode(node); }
int ePimAttackIsectAction::isectSphNode(eSphNode* node) { return eSphereIsectAction::isectSphNode(node); }
int ePimAttackIsectAction::isectCylinderChecker(eCollisionCylinder* shape)
{
    return eSphereIsectAction::isectCylinderChecker(shape);
}
int ePimAttackIsectAction::isectSphereChecker(eCollisionSphere* shape)
{
    return eSphereIsectAction::isectSphereChecker(shape);
}
int ePimAttackIsectAction::processNode(eNode* node) { return eSphereIsectAction::processNode(node); }
void ePimAttackIsectAction::resetSample(bool allowBreakMsg) { allowBreak = allowBreakMsg; }

eAttackSphere::eAttackSphere() = default;
eAttackSphere::~eAttackSphere() = default;
void eAttackSphere::begin(Actor* actor, State* state) { Gadget::begin(actor, state); }
void eAttackSphere::enter(State* state) { Gadget::enter(state); }
void eAttackSphere::update(eAnimate*) {}
void eAttackSphere::checkEnemies() {}
int eAttackSphere::stepCount(float, float) { return 1; }
void eAttackSphere::raise(const char*) {}

int eAttackSphere::handler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}
