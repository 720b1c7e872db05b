/*
 * Tests a shape found in the actor's subtree against the colliders of the actor's box and sends
 * "destroy" to what may break. begin looks the shape up, or a message supplies it later; isectAll
 * then builds a one-off query from the shape's size and world placement. The query class filters
 * by surface and does the sending while the colliders are iterated. Both gadgets share the lookup,
 * the message handling and the query wrapper through templates, and differ in the shape's
 * measures.
 */
#include "gadgets/isectGadget.h"

#include "collision/QueryShapes.h"
#include "collision/ShapeNodes.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <cmath>

E_REGISTER_CLASS(eSphereIsectGadget, 0x2dc4fffe, Gadget, &eSphereIsectGadget::handler)
E_REGISTER_CLASS(eCylinderIsectGadget, 0x2dc4ffff, Gadget, &eCylinderIsectGadget::handler)

static GadgetMembers sphereMembers(&eSphereIsectGadget::_TypeInfo,
                                   {gadgetMember<&eSphereIsectGadget::shapeName>(eSphereIsectGadget::SHAPE_NAME_KEY)});
// Both classes use key 1 for their shape name; each table is tied to its own type, so the keys do
// not clash.
static GadgetMembers cylinderMembers(&eCylinderIsectGadget::_TypeInfo,
                                     {gadgetMember<&eCylinderIsectGadget::shapeName>(
                                         eCylinderIsectGadget::SHAPE_NAME_KEY)});

namespace {

// This name makes a missing shape acceptable in begin, for actors that get theirs later by
// "setSphere" or "setCylinder".
const char* const kNoShape = "<none>";

bool destroyable(const eGeometry* geometry)
{
    return hasSurfaceBits(geometry, SURFACE_DESTROYABLE);
}

// The smashing query over either shape: only destroyable meshes are tested,
// every collision cylinder is, and whatever destroyable they hit is told
// "destroy" by the actor.
template <class Shape>
class SmashingIA : public Shape {
public:
    // Another surface is skipped by returning 1 with hitFlag untouched, which saves the test
    // against its triangles.
    int isectMesh(eTriMesh* mesh) override
    {
        if (!destroyable(mesh))
            return 1;
        return smashIfHit(mesh, [&] { return Shape::isectMesh(mesh); });
    }
    // Unlike a mesh, a cylinder of another surface still goes through the base test and may set
    // hitFlag, but no message follows.
    int isectCylNode(eCylNode* node) override
    {
        if (!destroyable(node))
            return Shape::isectCylNode(node);
        return smashIfHit(node, [&] { return Shape::isectCylNode(node); });
    }

private:
    // Runs the test alone, so that a hit of an earlier part of the same
    // collider does not count for this one.
    template <class Test>
    int smashIfHit(eNode* node, Test test)
    {
        // If an earlier part was hit and this node is missed, before is true and met false: the
        // flag goes back to true, yet the node gets no "destroy". Without the reset the old hit
        // would be taken for this node's.
        const bool before = this->hitFlag;
        this->hitFlag = false;
        const int r = test();
        const bool met = this->hitFlag;
        this->hitFlag = before || met;
        if (met && this->notifier)
            eDeferredDestroy::send(this->notifier, node);
        return r;
    }
};

using SphereActorIA = SmashingIA<eSphereIsectAction>;
using CylinderActorIA = SmashingIA<eCylinderIsectAction>;

// The placement the shape node hangs in; the identity outside any transform.
eSRP frameOf(eNode* node)
{
    if (eTransform* t = node->getParentTransform())
        return t->getWorldSRP();
    return eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
}

// Begin's common part: the named shape of the actor's subtree, and the
// actor's own collision box.
template <class G, class Node>
void findShape(G* gadget, Actor* actor, const char* className)
{
    // Cleared first, so a gadget begun again without an actor does not keep its former shape.
    gadget->shapeNode = nullptr;
    if (actor)
        gadget->shapeNode =
            static_cast<Node*>(findNodeByNameStartsWith(actor, gadget->shapeName, &Node::_TypeInfo));
    if (!gadget->shapeNode && !(gadget->shapeName == kNoShape))
        gadget->error(" cant find %s : %s ", className, *gadget->shapeName);
    // isectAll passes this box to iterateColliders, so the gadget cannot work without it.
    if (!actor || !actor->getALBox())
        gadget->error(" I need interactive albox.");
}

// "isectAll" and "setSphere"/"setCylinder" for either gadget.
template <class G, class Node>
int shapeHandler(eObject* self, eMsg* msg, const char* setName)
{
    auto* g = dynamic_cast<G*>(self);
    if (g && msg->name == "isectAll") {
        g->isectAll();
        return 1;
    }
    // A message without a usable node leaves the present shape in place, and either way it counts
    // as handled.
    if (g && msg->name == setName) {
        if (Node* node = refParam<Node>(msg))
            g->shapeNode = node;
        else
            warningf("%s: \"%s\" without a shape node ignored", self->getType()->name, setName);
        return 1;
    }
    return eObject::handler(self, msg);
}

} // namespace

// --- sphere ---

eSphereIsectGadget::eSphereIsectGadget() = default;
eSphereIsectGadget::~eSphereIsectGadget() = default;

void eSphereIsectGadget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    findShape<eSphereIsectGadget, eSphNode>(this, actor, "eSphNode");
}

void eSphereIsectGadget::isectAll()
{
    // The shape is weak and may have gone since begin, or may never have been set, so it is
    // checked at each call.
    eSphNode* node = shapeNode;
    if (!node || !owner) {
        warn("isectAll without a sphere");
        return;
    }
    const eSRP frame = frameOf(node);
    SphereActorIA query;
    // A mirrored frame has a negative scale, which must not make the radius negative: scale -2 and
    // radius 3 give 6.
    query.radius = std::fabs(frame.scale) * node->radius;
    query.centre = frame.position;
    // One blow can break several things, so the query has to go on after its first hit.
    query.continueAfterHit = 1;
    // Must be set before the iteration, because smashIfHit sends nothing without a notifier.
    query.setNotifier(owner);
    query.iterateColliders(owner->getALBox());
}

int eSphereIsectGadget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("sphereName", SHAPE_NAME_KEY, kNoShape);
            e->enumMsg("isectAll", nullptr);
            e->enumMsg("setSphere", &eSphNode::_TypeInfo);
        }
        return eObject::handler(self, msg);
    }
    return shapeHandler<eSphereIsectGadget, eSphNode>(self, msg, "setSphere");
}

// --- cylinder ---

eCylinderIsectGadget::eCylinderIsectGadget() = default;
eCylinderIsectGadget::~eCylinderIsectGadget() = default;

void eCylinderIsectGadget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    findShape<eCylinderIsectGadget, eCylNode>(this, actor, "eCylNode");
}

void eCylinderIsectGadget::isectAll()
{
    eCylNode* node = shapeNode;
    if (!node || !owner) {
        warn("isectAll without a cylinder");
        return;
    }
    const eSRP frame = frameOf(node);
    const float s = std::fabs(frame.scale);
    CylinderActorIA query;
    query.radius = s * node->radius;
    // The frame's position is the base, so the centre lies half the scaled height above it. Height
    // 4 at scale 0.5 on z = 10 gives a query height of 2 and a centre at z = 11.
    query.height = s * node->height;
    // Upright on its base whatever the frame's rotation.
    query.centre = frame.position + ePoint3(0.0f, 0.0f, query.height / 2.0f);
    query.continueAfterHit = 1;
    query.setNotifier(owner);
    query.iterateColliders(owner->getALBox());
}

int eCylinderIsectGadget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("cylinderName", SHAPE_NAME_KEY, kNoShape);
            e->enumMsg("isectAll", nullptr);
            e->enumMsg("setCylinder", &eCylNode::_TypeInfo);
        }
        return eObject::handler(self, msg);
    }
    return shapeHandler<eCylinderIsectGadget, eCylNode>(self, msg, "setCylinder");
}
