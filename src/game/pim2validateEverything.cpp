/*
 * Prepares a loaded scene for its first frame by one recursive walk that places every node it
 * handles and decides which ones need updating later. World placement and a "moving" flag travel
 * down from parent to child; each handler returns whether its node may change, and process_eGroup
 * writes that answer into the child's NODE_UPDATABLE flag. A group with such a child returns true
 * itself, so the flagged nodes form an unbroken path from the scene. On the way, controllers that
 * do not animate are folded into the local placement and collider boxes are moved to world space.
 */
#include "game/pim2validateEverything.h"

#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "core/Matrix.h"
#include "effects/emiter.h"
#include "game/hero/GroundTest.h"
#include "render/Billboard.h"
#include "render/Geometry.h"
#include "render/Light.h"
#include "render/Observer.h"
#include "render/WSGroup.h"
#include "scene/BezierSpline.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/XRef.h"
#include "scene/Zone.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "ui/menu.h"

#include <cstdio>

namespace {

// The parent placement for scene roots and for pivots that do not inherit one: no rotation, no
// offset, scale 1.
const eSRP kIdentity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);

void setUpdatable(eNode* n, bool on)
{
    if (on)
        n->flags |= NODE_UPDATABLE;
    else
        n->flags &= ~NODE_UPDATABLE;
}

// Both placements agree before the first frame: no node seems to have moved.
void placeWorld(eTransform* t, const eSRP& parentWorld)
{
    const eSRP world = t->local + parentWorld;
    t->setWorld(world);
    t->previousWorld = world;
    t->dirtySphBound();
}

void report(const char* what, eNode* n)
{
    std::printf("%s[%s]: %s\n", what, n->getType()->name, *n->name);
}

} // namespace

void validateEverything(eScene* scene)
{
    eValidateEverything v;
    v.process(scene);
}

void eValidateEverything::process(eScene* s)
{
    scene = s;
    // The scene member must be set first, since process_ePivot compares against it to tell the
    // root from other pivots.
    process_ePivot(s, kIdentity, false);
    // process_eGroup flags children only, so the root has to be flagged here, whatever its subtree
    // returned.
    s->flags |= NODE_UPDATABLE;
}

bool eValidateEverything::process_eNode(eNode* n, const eSRP&, bool)
{
    // A second reference means that something besides the parent holds the node and could change
    // it, so it is not taken as static.
    return n->visCtrl || n->getRefCount() >= 2;
}

bool eValidateEverything::process_eALBox(eGeometry* g, const eSRP& world)
{
    if (!g->alBox)
        return false;
    // The bound must be current before it is placed; the flag is cleared here so that it is not
    // computed again.
    if (g->isBoxBoundDirty()) {
        g->recomputeBoxBound();
        g->flags &= ~NODE_BOX_DIRTY;
    }
    const eBox3& box = g->getBoxBound();
    // An inverted x range marks a bound with no usable extent. The collider box then keeps its
    // former place and a warning is printed.
    if (box.min.x <= box.max.x) {
        eMatrix4 m;
        world.toMatrix4(m);
        eBox3 placed;
        m.xform43(placed, box);
        g->alBox->set(placed);
    } else {
        report("WARNING: invalid box bound for ", g);
    }
    // True says that the geometry has a collider box, even when its bound was invalid and nothing
    // was placed.
    return true;
}

bool eValidateEverything::process_eSphNode(eSphNode* n, const eSRP& world, bool moving)
{
    return process_eGeometry(n, world, moving);
}

bool eValidateEverything::process_eCylNode(eCylNode* n, const eSRP& world, bool moving)
{
    // Forces process_eALBox to compute the bound afresh instead of using a stored one.
    n->dirtyBoxBound();
    return process_eGeometry(n, world, moving);
}

bool eValidateEverything::process_eGeometry(eGeometry* g, const eSRP& world, bool moving)
{
    // Only geometry with a collider box takes over the parent's motion, because that box has to
    // follow it. Without one, a moving parent alone does not make the geometry updatable.
    if (process_eALBox(g, world))
        return moving || process_eNode(g, world, moving);
    return process_eNode(g, world, moving);
}

bool eValidateEverything::process_eSRPCtrl(eTransform* t)
{
    if (!t->ctrl)
        return false;
    if (t->ctrl->isAnimated())
        return true;
    // A controller that does not animate gives the same placement at any time, so its value at
    // time 0 becomes the local placement and the controller is dropped. Later updates then have
    // nothing to evaluate.
    t->local = t->ctrl->getValue(0.0f);
    t->dirtySphBound();
    t->ctrl = nullptr;
    return false;
}

bool eValidateEverything::process_ePivot(ePivot* p, const eSRP& world, bool moving)
{
    // Without the inherit flag the pivot is placed as if it stood at the top of the scene,
    // whatever its parents do.
    const eSRP& parent = (p->flags & PIVOT_SRP_INHERIT) ? world : kIdentity;
    const bool animated = process_eSRPCtrl(p);
    // Every pivot except the root of this walk counts as moving, and so does its subtree; the root
    // does so only when its controller animates.
    const bool m = p != scene || animated;
    p->local = p->getInitialSRP();
    p->dirtySphBound();
    placeWorld(p, parent);
    if (p->alBox)
        p->alBox->setPos(p->world.position);
    // The children are placed relative to p->world, so the pivot must have its own placement
    // before this call.
    const bool r = process_eGroup(p, p->world, moving || m);
    return m || r;
}

bool eValidateEverything::process_Actor(Actor* a, const eSRP& world, bool moving)
{
    // An actor with a namespace is taken as moved by its script, and passes that on to its
    // children.
    const bool scripted = a->getNamespace() != nullptr;
    const bool r = process_ePivot(a, world, moving || scripted);
    return scripted || r;
}

bool eValidateEverything::process_eObserver(eObserver* o, const eSRP& world, bool)
{
    // The observer counts as moving even without a controller, so colliders below it are flagged
    // as well.
    process_eTransform(o, world, true);
    return true;
}

bool eValidateEverything::process_eListener(eListener*, const eSRP&, bool)
{
    return true;
}

bool eValidateEverything::process_eMenu(eMenu* m, const eSRP& world, bool)
{
    // The menu adds no placement of its own: its children get the parent's world placement, but
    // are treated as moving.
    process_eGroup(m, world, true);
    return true;
}

bool eValidateEverything::process_eWSGroup(eWSGroup* g, const eSRP& world, bool moving)
{
    return process_eGroup(g, world, moving);
}

bool eValidateEverything::process_eSndEmiter(eSndEmiter* e, const eSRP& world, bool)
{
    process_eTransform(e, world, true);
    return true;
}

bool eValidateEverything::process_eGroundTest(eGroundTest*, const eSRP&, bool)
{
    return true;
}

bool eValidateEverything::process_eLight(eLight* l, const eSRP&, bool)
{
    // Unlike process_eNode, a second reference does not make a light updatable; only a visibility
    // controller does.
    return l->visCtrl;
}

bool eValidateEverything::process_eParticleEmiter(eParticleEmiter* e, const eSRP& world, bool)
{
    process_eGroup(e, world, true);
    return true;
}

bool eValidateEverything::process_eBillboard(eBillboard* b, const eSRP& world, bool moving)
{
    // A billboard turning about z alone follows the camera every frame.
    const bool turns = b->fullBillboard == 0;
    const bool r = process_eTransform(b, world, moving || turns);
    return turns || r;
}

bool eValidateEverything::process_eTransform(eTransform* t, const eSRP& world, bool moving)
{
    // The controller is handled first because it may replace the local placement that placeWorld
    // reads next. Motion from above or from the controller reaches the whole subtree.
    const bool m = process_eSRPCtrl(t) || moving;
    placeWorld(t, world);
    const bool r = process_eGroup(t, t->world, moving || m);
    return m || r;
}

bool eValidateEverything::process_eHShape(eBoxZone*, const eSRP&, bool)
{
    return false;
}

bool eValidateEverything::process_eBoxZone(eBoxZone* z, const eSRP& world, bool)
{
    eMatrix4 m;
    world.toMatrix4(m);
    eBox3 placed;
    m.xform43(placed, z->box);
    // The zone's box is kept in local space and only the sensor gets the world box; a zone without
    // a sensor is still reported as updatable.
    if (eALZoneSensor* sensor = z->getSensor())
        sensor->set(placed);
    return true;
}

bool eValidateEverything::process_eBezierSplineNode(eNode*, const eSRP&, bool)
{
    return false;
}

bool eValidateEverything::process_eProxy(eProxy* p, const eSRP& world, bool moving)
{
    // What is still to be loaded may move (a proxy the game fills later),
    // but not the hero's start point.
    const bool waiting = !p->isLoaded() && p->category != eProxy::HERO;
    const bool r = process_eTransform(p, world, moving || waiting);
    return waiting || r;
}

bool eValidateEverything::process_eXRefProxy(eNode* n, const eSRP& world, bool moving)
{
    // Handled as a bare node: it gets no placement here and its children are not visited.
    return process_eNode(n, world, moving);
}

bool eValidateEverything::process_eXRefManager(eXRefManager* x, const eSRP&, bool)
{
    for (int i = 0; i < x->targets.count; ++i) {
        eXRefTarget* target = x->targets[i];
        eScene* root = target ? static_cast<eScene*>(target->root) : nullptr;
        if (!root)
            continue;
        // Each referenced scene needs a walker of its own, so that its root is recognised as the
        // root and not treated as a moving pivot. It starts from the identity placement,
        // independent of where the manager hangs.
        eValidateEverything own;
        own.process(root);
    }
    return false;
}

bool eValidateEverything::process_eGroup(eGroup* g, const eSRP& world, bool moving)
{
    // Collects the answers without stopping at the first true one, since every child still has to
    // be placed and flagged.
    bool any = false;
    for (int i = 0; i < g->getNumChildren(); ++i) {
        eNode* c = g->getIthChild(i);
        bool r;
        // The first class that matches decides: derived classes come first.
        if (c->instanceOf(&Actor::_TypeInfo))
            r = process_Actor(static_cast<Actor*>(c), world, moving);
        else if (c->instanceOf(&eXRefProxy::_TypeInfo))
            r = process_eXRefProxy(c, world, moving);
        else if (c->instanceOf(&eProxy::_TypeInfo))
            r = process_eProxy(static_cast<eProxy*>(c), world, moving);
        else if (c->instanceOf(&eXRefManager::_TypeInfo))
            r = process_eXRefManager(static_cast<eXRefManager*>(c), world, moving);
        else if (c->instanceOf(&eMenu::_TypeInfo))
            r = process_eMenu(static_cast<eMenu*>(c), world, moving);
        else if (c->instanceOf(&eParticleEmiter::_TypeInfo))
            r = process_eParticleEmiter(static_cast<eParticleEmiter*>(c), world, moving);
        else if (c->instanceOf(&eSndEmiter::_TypeInfo))
            r = process_eSndEmiter(static_cast<eSndEmiter*>(c), world, moving);
        else if (c->instanceOf(&eListener::_TypeInfo))
            r = process_eListener(static_cast<eListener*>(c), world, moving);
        else if (c->instanceOf(&eObserver::_TypeInfo))
            r = process_eObserver(static_cast<eObserver*>(c), world, moving);
        else if (c->instanceOf(&ePivot::_TypeInfo))
            r = process_ePivot(static_cast<ePivot*>(c), world, moving);
        else if (c->instanceOf(&eBillboard::_TypeInfo))
            r = process_eBillboard(static_cast<eBillboard*>(c), world, moving);
        else if (c->instanceOf(&eTransform::_TypeInfo))
            r = process_eTransform(static_cast<eTransform*>(c), world, moving);
        else if (c->instanceOf(&eWSGroup::_TypeInfo))
            r = process_eWSGroup(static_cast<eWSGroup*>(c), world, moving);
        else if (c->instanceOf(&eGroup::_TypeInfo))
            r = process_eGroup(static_cast<eGroup*>(c), world, moving);
        else if (c->instanceOf(&eBoxZone::_TypeInfo))
            r = process_eBoxZone(static_cast<eBoxZone*>(c), world, moving);
        else if (c->instanceOf(&eCylNode::_TypeInfo))
            r = process_eCylNode(static_cast<eCylNode*>(c), world, moving);
        else if (c->instanceOf(&eSphNode::_TypeInfo))
            r = process_eSphNode(static_cast<eSphNode*>(c), world, moving);
        else if (c->instanceOf(&eGeometry::_TypeInfo))
            r = process_eGeometry(static_cast<eGeometry*>(c), world, moving);
        else if (c->instanceOf(&eGroundTest::_TypeInfo))
            r = process_eGroundTest(static_cast<eGroundTest*>(c), world, moving);
        else if (c->instanceOf(&eLight::_TypeInfo))
            r = process_eLight(static_cast<eLight*>(c), world, moving);
        else if (c->instanceOf(&eBezierSplineNode::_TypeInfo))
            r = process_eBezierSplineNode(c, world, moving);
        else {
            // Its children are not visited: nothing below it can be trusted
            // to be static.
            report("unrecognized node", c);
            r = true;
        }
        // Written for true and false alike, so a flag left from earlier is cleared on a static
        // child. With one still mesh and one animated transform, the mesh loses the flag, the
        // transform gets it and the group returns true.
        setUpdatable(c, r);
        any = any || r;
    }
    if (any)
        return true;
    // With only static children, the group can still need updates for its own visibility
    // controller or a second reference.
    return process_eNode(g, world, moving);
}
