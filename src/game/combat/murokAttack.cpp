#include "game/combat/murokAttack.h"

#include "collision/ALBox.h"
#include "collision/Plane.h"
#include "collision/ShapeNodes.h"
#include "collision/primitiveTests.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/collision.h"

#include <cmath>

E_REGISTER_CLASS(eAttackSphere, 0x2f554, Gadget, &eAttackSphere::handler)

static GadgetMembers sphereMembers(&eAttackSphere::_TypeInfo,
                                   {gadgetMember<&eAttackSphere::bone>(eAttackSphere::BONE_KEY),
                                    gadgetMember<&eAttackSphere::radius>(eAttackSphere::RADIUS_KEY),
                                    gadgetMember<&eAttackSphere::scale>(eAttackSphere::SCALE_KEY),
                                    gadgetMember<&eAttackSphere::allowBreakMsg>(eAttackSphere::ALLOW_BREAK_KEY)});

namespace {

// A surface whose normal points this far against the hero's facing stops
// the attack.
constexpr float kFacingLimit = -0.6f;
// The shape's hero-collision bit that reads "isAttackCollision".
constexpr int kAttackCollision = 2;

bool isDestroyable(const eGeometry* node)
{
    return hasSurfaceBits(node, SURFACE_DESTROYABLE);
}

float dot(const ePoint3& a, const ePoint3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// --- the query of one sample ---

void ePimAttackIsectAction::resetSample(bool allowBreakMsg)
{
    resultFlag = false;
    hitFlag = false;
    actorHit = false;
    responsiveShapeHit = false;
    destroyableHit = false;
    allowBreak = allowBreakMsg;
}

int ePimAttackIsectAction::processNode(eNode* node)
{
    triangleContact = false;
    return eSphereIsectAction::processNode(node);
}

int ePimAttackIsectAction::hit(const ePoint3&, eGeometry*, int, ePlane& plane)
{
    hitFlag = true;
    triangleContact = true;
    contactNormal = plane.n;
    return 0;
}

int ePimAttackIsectAction::hit(const ePoint3&)
{
    // A contact without a triangle has no facing: it never breaks the attack.
    hitFlag = true;
    contactNormal = ePoint3(0.0f, 0.0f, 0.0f);
    return 0;
}

int ePimAttackIsectAction::isectCylinderChecker(eCollisionCylinder* shape)
{
    if (cylinder_sphere(*this, shape->getRadius(), shape->getHeight(), shape->getWorldPos(), radius, centre)) {
        shape->setIsHeroCollision(kAttackCollision);
        if (shape->iSHeroResponsable())
            actorHit = responsiveShapeHit = true;
    }
    return 0;
}

int ePimAttackIsectAction::isectSphereChecker(eCollisionSphere* shape)
{
    if (sphere_sphere(*this, radius, centre, shape->getRadius(), shape->getWorldPos())) {
        shape->setIsHeroCollision(kAttackCollision);
        if (shape->iSHeroResponsable())
            actorHit = responsiveShapeHit = true;
    }
    return 0;
}

int ePimAttackIsectAction::afterNodeTest(eGeometry* node, bool touched, int answer)
{
    if (!touched)
        return answer;
    if (isDestroyable(node)) {
        destroyableHit = true;
        // Delivered once the sweep is over: the colliders' list is walked now.
        eDeferredDestroy::send(notifier, node);
    } else if (allowBreak && !currentCollider && dot(contactNormal, forward) < kFacingLimit) {
        breakFound = true;
    }
    return answer;
}

template <class Node, class Test>
int ePimAttackIsectAction::shapeNode(Node* node, Test test)
{
    if (!currentCollider && !allowBreak)
        return 0;
    // Whether this node, not an earlier one of the collider, was touched.
    const bool kept = hitFlag;
    hitFlag = false;
    const int r = test(node);
    const bool touched = hitFlag;
    hitFlag = touched || kept;
    return afterNodeTest(node, touched, r);
}

int ePimAttackIsectAction::isectCylNode(eCylNode* node)
{
    return shapeNode(node, [this](eCylNode* n) { return eSphereIsectAction::isectCylNode(n); });
}

int ePimAttackIsectAction::isectSphNode(eSphNode* node)
{
    return shapeNode(node, [this](eSphNode* n) { return eSphereIsectAction::isectSphNode(n); });
}

int ePimAttackIsectAction::isectMesh(eTriMesh* mesh)
{
    if (!currentCollider && !allowBreak)
        return 0;
    // The scene's own meshes are tested without telling the hero's box.
    eNode* const hero = notifier;
    if (!currentCollider)
        notifier = nullptr;
    // A mesh skipped before its node step must not read an earlier contact.
    triangleContact = false;
    const int r = eSphereIsectAction::isectMesh(mesh);
    notifier = hero;
    return afterNodeTest(mesh, triangleContact, r);
}

int ePimAttackIsectAction::isectActor(Actor* actor)
{
    const bool kept = hitFlag;
    hitFlag = false;
    const int r = eSphereIsectAction::isectActor(actor);
    if (hitFlag) {
        actorHit = true;
        if ((actor->flags & NODE_HIT_RESOLVER) && notifier) {
            eIntMsg attacked("attacked_by_murok", attackType);
            notifier->send(actor, &attacked);
        }
        // No break for a sample that hit an actor, and no more scene tests.
        allowBreak = false;
        breakFound = false;
    }
    hitFlag = hitFlag || kept;
    return r;
}

// --- the gadget ---

eAttackSphere::eAttackSphere() = default;
eAttackSphere::~eAttackSphere() = default;

void eAttackSphere::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    killer = static_cast<eEnemyKiller*>(actor->findGadget(&eEnemyKiller::_TypeInfo));
    if (!killer)
        error("eAttackSphere needs eEnemyKiller in actor '%s'.", *actor->getName());
    contactReported = false;
    if (bone == "")
        errorfInnerf("Gadget eAttackSphere without bone in state : %s", state ? *state->getFullName() : "");
    eNode* node = actor->findNode(bone);
    if (!node || !node->instanceOf(&eTransform::_TypeInfo))
        error("no bone named : '%s'.", *bone);
    boneNode = static_cast<eTransform*>(node);
}

void eAttackSphere::enter(State* state)
{
    Gadget::enter(state);
    contactReported = false;
}

void eAttackSphere::update(eAnimate*)
{
    const eEnemyKiller* k = killer;
    if (k && k->isAttacking() && k->isInAttackTime())
        checkEnemies();
}

int eAttackSphere::sampleCount(float distance, float r)
{
    if (!(r > 0.0f))
        return 1;
    const float n = std::ceil(distance / r);
    if (!(n >= 1.0f))
        return 2;
    return (n >= float(kMaxSteps) ? kMaxSteps : int(n)) + 1;
}

void eAttackSphere::checkEnemies()
{
    eEnemyKiller* k = killer;
    eTransform* b = boneNode;
    Actor* hero = owner;
    if (!k || !b || !hero)
        return;
    const eSRP& world = b->getWorldSRP();
    float r = radius;
    if (scale)
        r *= std::fabs(world.scale);

    ePimAttackIsectAction q;
    q.radius = r;
    q.centre = world.position;
    q.continueAfterHit = 1;
    q.attackType = k->getAttackType();
    q.setNotifier(hero);
    q.setNoCollideMask(0x20);
    hero->getWorldSRP().rotation.xform(q.forward, ePoint3(0.0f, -1.0f, 0.0f));

    const ePoint3 d = b->previousWorld.position - world.position;
    const int samples = sampleCount(d.length(), r);
    const ePoint3 step = samples > 1 ? d / float(samples - 1) : ePoint3(0.0f, 0.0f, 0.0f);
    // The surfaces hit hear "destroy" after the whole sweep.
    eDeferredDestroy::Walk destroyLater;
    ePoint3 at = world.position;
    for (int i = 0; i < samples; ++i, at = at + step) {
        q.resetSample(allowBreakMsg);
        q.centre = at;
        q.iterateColliders(hero->getALBox());
        if (!q.isCollision())
            continue;
        if (!contactReported && ((q.responsiveShapeHit && q.actorHit && k->hitLanded) || q.destroyableHit)) {
            raise("enemyContact");
            contactReported = true;
        }
        if (q.breakFound)
            raise("breakAttack");
        break;
    }
}

void eAttackSphere::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

int eAttackSphere::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("bone", BONE_KEY, "");
            e->enumAutoFProp3("sphere.R", RADIUS_KEY, 0.0f);
            e->enumAutoBProp3("scale", SCALE_KEY, false);
            e->enumAutoBProp3("allowBreakMsg", ALLOW_BREAK_KEY, false);
            e->enumEvent("enemyContact", nullptr);
            e->enumEvent("wallContact", nullptr);
            e->enumEvent("breakAttack", nullptr);
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
