/*
 * Finds the floor under a character by tracing a segment straight down through the colliders that
 * a tall box has gathered. The box and the segment are both derived from the same cylinder, so
 * moving or resizing the cylinder has to refresh the box too, or floor would ask colliders
 * gathered for the old place.
 */
#include "game/hero/GroundTest.h"

#include "collision/ALBox.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eGroundTest, 0x8888ffff, eNode, &eNode::handler)

namespace {

eCylinderShape* newCylinder(float r, float h, const ePoint3& centre)
{
    auto* c = new eCylinderShape;
    c->height = h;
    c->radius = r;
    c->orientation = eQuat(0, 0, 0, 1);
    c->center = centre;
    return c;
}

} // namespace

// ---- eEnemyCheckGround

int eEnemyCheckGround::isectMesh(eTriMesh* mesh)
{
    return eIsectAction::isectMesh(mesh);
}

int eEnemyCheckGround::isectActor(Actor* actor)
{
    if (actor == ignoredActor)
        return 0;
    return eIsectAction::isectActor(actor);
}

// ---- eGroundTest

eGroundTest::eGroundTest() : eGroundTest("ground test", 10, 10) {}

eGroundTest::eGroundTest(const eString& name, float r, float h) : eNode(name, nullptr)
{
    noCollisionFlags = 0;
    cylinder = newCylinder(r, h, ePoint3(0, 0, 0));
}

eGroundTest::eGroundTest(eGroundTest& source, eCloner& cloner) : eNode(source, cloner)
{
    const eCylinderShape& c = *source.cylinder;
    // The copy gets a new cylinder rather than a shared reference, since setPos writes into the
    // cylinder and would otherwise move both nodes' tests.
    cylinder = newCylinder(c.radius, c.height, c.center);
}

eGroundTest::~eGroundTest()
{
    setALBox(nullptr);
    cylinder = nullptr;
}

eObject* eGroundTest::clone(eCloner& cloner)
{
    return new eGroundTest(*this, cloner);
}

void eGroundTest::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    ar << cylinder;
    // Every other operation reads the cylinder.
    if (ar.isLoading() && !cylinder)
        errorf("eGroundTest::serialize(): the record has no cylinder.");
}

eBox3 eGroundTest::activeBox() const
{
    const eCylinderShape& c = *cylinder;
    const ePoint3 half(c.radius, c.radius, c.height / 2);
    eBox3 box(c.center - half, c.center + half);
    // With radius 10, height 10 and the centre at the origin, the box runs from z -5 to 5 and its
    // bottom then drops to -100005.
    box.min.z -= kDepth;
    return box;
}

void eGroundTest::init()
{
    new eALBox(this, activeBox());
}

void eGroundTest::setPos(const ePoint3& p)
{
    // p is the base, so the centre lies half a height above it: p.z 50 with height 10 gives 55,
    // and floor takes the 5 off again.
    cylinder->center = ePoint3(p.x, p.y, p.z + cylinder->height / 2);
    if (alBox) {
        const eBox3 box = activeBox();
        alBox->set(box.min, box.max);
    }
}

// The centre stays put, so a new height also shifts the base until the next setPos.
void eGroundTest::setRH(float r, float h)
{
    cylinder->radius = r;
    cylinder->height = h;
    if (alBox)
        alBox->set(activeBox());
}

bool eGroundTest::floor(float& z)
{
    // Callers init first; without a box there are no colliders to ask.
    if (!alBox)
        return false;
    eEnemyCheckGround probe;
    // A parent that is not an actor leaves nothing ignored.
    probe.ignoredActor = parent && parent->instanceOf(&Actor::_TypeInfo) ? static_cast<Actor*>(parent) : nullptr;
    probe.setNoCollideMask(64);
    probe.continueAfterHit = 1;
    const eCylinderShape& c = *cylinder;
    probe.start = ePoint3(c.center.x, c.center.y, c.center.z - c.height / 2);
    probe.end = ePoint3(probe.start.x, probe.start.y, probe.start.z - kDepth);
    probe.iterateColliders(alBox);
    if (!probe.found)
        return false;
    z = probe.point.z;
    return true;
}
