/*
 * Keeps a node's child list and the data derived from it in step. Attaching and detaching edit the
 * list, walk the moved subtree to register it with the scene or take it out, then refresh the
 * bounding sphere, pass bits and collision mask; the last two climb the parents while they change.
 * Updates, drawing and other tree-wide calls go to the children in list order. Loading links each
 * child only after checking it, then checks the depth of the tree.
 */
#include "scene/Group.h"

#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "render/DrawContext.h"
#include "scene/SceneLink.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"

#include <ostream>
#include <string>
#include <utility>

E_REGISTER_CLASS(eGroup, 0x8111, eNode, &eGroup::handler)

int eGroup::_InstanceCount = 0;

namespace {

// Forgets the parent-transform caches of a subtree that left its place.
class ForgetParentTransforms : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        // Returning 0 sends the walk on into the children, so the whole subtree is cleared.
        node->parentTransform = nullptr;
        return 0;
    }
};

eTransform* nearestTransformAbove(eNode* node)
{
    // Starts at the parent, so a transform gets the one above it and not itself.
    for (eNode* p = node->parent; p; p = p->parent)
        if (p->instanceOf(&eTransform::_TypeInfo))
            return static_cast<eTransform*>(p);
    return nullptr;
}

bool isActor(const eNode* node)
{
    return isKindOfClassNamed(node, "Actor");
}

// The height of a subtree (a leaf is 1), bounded by limit + 1.
int subtreeHeight(eNode* node, int limit)
{
    // Ends the recursion even on a very deep tree. For a chain of five groups and a limit of 2,
    // the calls run with limits 2, 1 and 0 and return 3, 2 and 1: the result 3, limit + 1, says
    // only that the chain is too high.
    if (limit <= 0)
        return 1;
    int most = 0;
    if (node->instanceOf(&eGroup::_TypeInfo)) {
        eGroup* g = static_cast<eGroup*>(node);
        for (int i = 0; i < g->children.count && most < limit; ++i)
            if (eNode* c = g->children[i]) {
                const int h = subtreeHeight(c, limit - 1);
                if (h > most)
                    most = h;
            }
    }
    return most + 1;
}

} // namespace

eSceneLink* findSceneAbove(eNode* node)
{
    for (eNode* n = node; n; n = n->parent)
        if (eSceneLink* s = eSceneLink::of(n))
            return s;
    return nullptr;
}

eGroup::eGroup()
{
    ++_InstanceCount;
}

eGroup::eGroup(const eString& n, eGroup* p) : eNode(n, p)
{
    ++_InstanceCount;
}

eGroup::eGroup(eGroup& source, eCloner& cloner) : eNode(source, cloner)
{
    ++_InstanceCount;
    // Index -1 appends, so the copies keep the source's order. During construction this virtual
    // call reaches eGroup's own attachChild, even when a derived class is being built.
    for (int i = 0; i < source.children.count; ++i)
        attachChild(cloner.clone(source.children[i]), -1);
}

eGroup::~eGroup()
{
    --_InstanceCount;
    clearChildren();
}

void eGroup::clearChildren()
{
    eNode_placementChanged();
    ForgetParentTransforms forget;
    for (int i = 0; i < children.count; ++i) {
        eNode* c = children[i];
        if (!c)
            continue;
        // Parent links are cut before the list lets go of its references, so a child destroyed or
        // kept elsewhere has no pointer back to this group. A count above 1 means someone besides
        // the list holds the child.
        c->parent = nullptr;
        // A child that outlives this group must not keep a cache naming a
        // transform of the tree it leaves.
        if (c->getRefCount() > 1)
            c->traverse(forget);
    }
    children.create(0, 0);
}

eObject* eGroup::clone(eCloner& cloner)
{
    return new eGroup(*this, cloner);
}

bool eGroup::hasAncestorOrSelf(const eNode* node) const
{
    for (const eNode* n = this; n; n = n->parent)
        if (n == node)
            return true;
    return false;
}

int eGroup::indexOfChild(eNode* child) const
{
    for (int i = 0; i < children.count; ++i)
        if (children[i] == child)
            return i;
    return -1;
}

eNode* eGroup::getChild(const eString& n) const
{
    for (int i = 0; i < children.count; ++i)
        if (children[i]->name == n)
            return children[i];
    return nullptr;
}


eNode* eGroup::findNode(const eString& n)
{
    // The leading :: is needed: without it the lookup would stop at the member functions, which do
    // not take these two arguments.
    return ::findNode(this, n);
}

eNode* eGroup::findNode(const eTypeInfo* type)
{
    return ::findNode(this, type);
}

void eGroup::attachChild(eNode* child, int index)
{
    if (!child || indexOfChild(child) >= 0)
        return;
    if (hasAncestorOrSelf(child)) {
        warningf("eGroup::attachChild(): \"%s\" cannot be attached under its own descendant \"%s\".",
                 *child->name, *name);
        return;
    }
    // The old parent's list may hold the only reference, and detaching would then destroy the
    // child before it gets here.
    eRef<eNode> keep(child);
    if (child->parent)
        child->detach();
    // An index at or past the end appends too, just as a negative one does.
    if (index < 0 || index >= children.count) {
        children.add(keep);
    } else {
        children.add(eRef<eNode>());
        // Shifts from the back so that nothing is overwritten. Inserting at 1 into A B C: C moves
        // to slot 3, B to slot 2, and slot 1 takes the child.
        for (int i = children.count - 1; i > index; --i)
            children[i] = std::move(children[i - 1]);
        children[index] = child;
    }
    // Must come before the walk, which climbs the parent links to find the transform and the scene
    // above each node.
    child->parent = this;
    if (eSceneLink::current() && findSceneAbove(this)) {
        eAttachToScene attach;
        child->traverse(attach);
    }
    keep = nullptr;
    eNode_placementChanged();
    dirtySphBound();
    notifyChildDrawPassChanged();
    notifyChildCollisionChanged();
}

// The child may be destroyed in here when the list holds its last reference, so a caller that uses
// it afterwards must hold one of its own.
void eGroup::detachChild(eNode* child)
{
    const int index = indexOfChild(child);
    if (index < 0)
        return;
    // Runs while the child is still linked, because eDetachFromScene finds the scene to leave
    // through the parent links. Outside a scene only the transform caches need clearing.
    if (eSceneLink::current() && findSceneAbove(this)) {
        eDetachFromScene detachVisitor;
        child->traverse(detachVisitor);
    } else {
        ForgetParentTransforms forget;
        child->traverse(forget);
    }
    // The walk may have changed the list; the child is looked up again.
    const int at = indexOfChild(child);
    if (at >= 0) {
        // The reference is moved out and dropped last: if that destroys the child, the list is
        // already closed up and its parent link is null.
        eRef<eNode> gone(std::move(children[at]));
        for (int i = at; i + 1 < children.count; ++i)
            children[i] = std::move(children[i + 1]);
        children.pop();
        child->parent = nullptr;
        gone = nullptr;
    }
    eNode_placementChanged();
    dirtySphBound();
    notifyChildDrawPassChanged();
    notifyChildCollisionChanged();
}

int eGroup::eAttachToScene::action(eNode* node)
{
    if (node->alBox)
        node->alBox->attachToAxisList();
    node->parentTransform = nearestTransformAbove(node);
    // The scene is looked up from the parent, so the search for an actor's scene never ends at the
    // actor itself.
    if (isActor(node) && node->parent)
        if (eSceneLink* scene = findSceneAbove(node->parent))
            scene->addActor(node);
    return 0;
}

int eGroup::eDetachFromScene::action(eNode* node)
{
    if (node->alBox)
        node->alBox->removeFromAxisList();
    node->parentTransform = nullptr;
    if (isActor(node) && node->parent)
        if (eSceneLink* scene = findSceneAbove(node->parent))
            scene->removeActor(node);
    return 0;
}

void eGroup::notifyChildDrawPassChanged()
{
    // Rebuilt from all the children rather than adjusted, since a child that left may have been
    // the only one with some bit. The climb stops at the first ancestor whose bits come out
    // unchanged.
    unsigned bits = 0;
    for (int i = 0; i < children.count; ++i)
        bits |= children[i]->flags & NODE_PASS_MASK;
    const unsigned old = flags & NODE_PASS_MASK;
    flags = (flags & ~NODE_PASS_MASK) | bits;
    if (parent && old != bits)
        parent->notifyChildDrawPassChanged();
}

unsigned eGroup::getChildrenCollisionFlags()
{
    // A bit survives only if every child has it: 0x03 and 0x06 give 0x02. A group without children
    // yields 0xFF.
    unsigned r = 0xFF;
    for (int i = 0; i < children.count; ++i)
        r &= children[i]->noCollisionFlags;
    return r & 0xFF;
}

void eGroup::notifyChildCollisionChanged()
{
    const unsigned low = getChildrenCollisionFlags();
    const unsigned old = noCollisionFlags & 0xFF;
    // Only the low byte is derived from the children; the high byte keeps the value it had.
    noCollisionFlags = static_cast<unsigned short>((noCollisionFlags & 0xFF00) | low);
    if (parent && low != old)
        parent->notifyChildCollisionChanged();
}

void eGroup::recomputeSphBound()
{
    // A radius of -1 stands for no bound, and it stays when there are no children or the box below
    // remains empty.
    sphBound.radius = -1.0f;
    if (children.count == 0)
        return;
    if (children.count == 1) {
        sphBound = children[0]->getSphBound();
        return;
    }
    // Starts inverted in x, 1 above 0, to mark it empty. The box serves only to choose the centre;
    // the sphere then grows from radius 0 over the children's spheres.
    eBox3 box(ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < children.count; ++i)
        box.extendBy(children[i]->getSphBound());
    if (!(box.min.x <= box.max.x))
        return;
    sphBound.centre = (box.min + box.max) * 0.5f;
    sphBound.radius = 0.0f;
    for (int i = 0; i < children.count; ++i)
        sphBound.extendBy(children[i]->getSphBound());
}

void eGroup::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eNode::update(anim, dt, t, parentWorld, parentMoved);
    const bool all = eisKeyToggled(118);
    for (int i = 0; i < children.count; ++i) {
        const unsigned f = children[i]->flags;
        // Toggle 118 lets disabled children update as well, but NODE_UPDATABLE is required either
        // way.
        if ((f & NODE_UPDATABLE) && ((f & NODE_ENABLED) || all)) {
            // Held while it runs: an update may detach the child.
            eRef<eNode> child(children[i]);
            child->update(anim, dt, t, parentWorld, parentMoved);
        }
    }
}

void eGroup::innerDraw(eDrawContext* dc)
{
    eNode::innerDraw(dc);
    for (int i = 0; i < children.count; ++i) {
        eNode* child = children[i];
        // The child needs every bit of the mask. A child group carries the union of its own
        // children's pass bits, so a subtree with nothing for a pass is skipped whole.
        if ((child->flags & dc->drawMask) != dc->drawMask)
            continue;
        // Once these two bits read 0x40, children are drawn without a cull test of their own.
        if (!(child->flags & NODE_NO_VFC) && (dc->clipState & 0xC0) != 0x40) {
            const unsigned r = child->vfCull(dc);
            if (!(r & 0xC0))
                continue;
            // The child draws under its own cull result, which a nested group reads for its
            // children. The old state is put back so that the next sibling does not inherit it.
            const unsigned before = dc->clipState;
            dc->clipState = r;
            child->outerDraw(dc);
            dc->clipState = before;
        } else {
            child->outerDraw(dc);
        }
    }
}

int eGroup::traverse(eTraverseAction& action)
{
    // The action's result steers the walk: 0 goes on into the children, 1 skips them but lets the
    // siblings continue, 3 asks the caller to detach this node, and anything else ends the whole
    // walk as 2.
    const int r = action.action(this);
    if (r == 3)
        return 3;
    if (r == 1)
        return 0;
    if (r != 0)
        return 2;
    for (int i = 0; i < children.count;) {
        eRef<eNode> child(children[i]);
        const int c = child->traverse(action);
        if (c == 3) {
            // The index stays put because the next child slides into this slot. If B of A B C
            // returns 3, the list becomes A C and slot 1 is visited again for C.
            detachChild(child);
        } else if (c == 0) {
            ++i;
        } else {
            return 2;
        }
    }
    return 0;
}

int eGroup::isect(eIsectAction& action)
{
    return action.isectGroup(this);
}

void eGroup::commit()
{
    eNode::commit();
    for (int i = 0; i < children.count; ++i)
        if (!(children[i]->flags & NODE_TRANSIENT)) {
            eRef<eNode> child(children[i]);
            child->commit();
        }
}

void eGroup::restart(eAnimate* anim)
{
    eNode::restart(anim);
    for (int i = 0; i < children.count; ++i) {
        eRef<eNode> child(children[i]);
        child->restart(anim);
    }
}

void eGroup::compile()
{
    for (int i = 0; i < children.count; ++i)
        children[i]->compile();
}

void eGroup::dump(std::ostream& os, int indent)
{
    os << std::string(indent > 0 ? indent : 0, ' ') << "+ Group" << toString() << '\n';
    const bool skipNonColliding = eisKeyToggled(74);
    const bool showDisabled = eisKeyToggled(118);
    for (int i = 0; i < children.count; ++i) {
        eNode* c = children[i];
        if (skipNonColliding && !c->isCollide())
            continue;
        // Skipping a disabled child hides everything below it too.
        if (!(c->flags & NODE_ENABLED) && !showDisabled)
            continue;
        c->dump(os, indent + 4);
    }
}

int eGroup::handler(eObject* self, eMsg* msg)
{
    eGroup* g = static_cast<eGroup*>(self);
    const eString& n = msg->name;
    if (g && n == "detachChild") {
        if (msg->instanceOf(&eRefMsg::_TypeInfo)) {
            eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
            eNode* found = nullptr;
            if (p && p->instanceOf(&eString2::_TypeInfo))
                found = g->getChild(static_cast<eString2*>(p)->text);
            else if (p && p->instanceOf(&eNode::_TypeInfo))
                found = static_cast<eNode*>(p);
            if (found)
                g->detachChild(found);
        }
        return 1;
    }
    if (g && n == "detachIthChild") {
        float value = 0.0f;
        // The conversion drops the fraction, so with three children 2.9 picks index 2 and -0.5
        // picks 0, while 3.0 is ignored. A value that is not a number fails both comparisons.
        if (getFloatParam(msg, value) && value > -1.0f && value < float(g->children.count)) {
            const int i = int(value);
            g->detachChild(g->children[i]);
        }
        return 1;
    }
    if (g && n == "findAndDetachChild") {
        if (msg->instanceOf(&eRefMsg::_TypeInfo)) {
            eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
            if (p && p->instanceOf(&eString2::_TypeInfo))
                if (eNode* found = g->findNode(static_cast<eString2*>(p)->text)) {
                    // The search covers the whole subtree and begins with this group, so the node
                    // found may be the group itself. The reference keeps it alive until detach has
                    // returned.
                    eRef<eNode> keep(found);
                    found->detach();
                }
        }
        return 1;
    }
    if (n == "enum" && msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        eEnumMsg* e = static_cast<eEnumMsg*>(msg);
        e->enumMsg("detachChild", &eString2::_TypeInfo);
        e->enumMsg("detachChild", &eNode::_TypeInfo);
        e->enumMsg("detachIthChild", &eFloat::_TypeInfo);
        e->enumMsg("findAndDetachChild", &eString2::_TypeInfo);
    }
    // An enum message falls through to here as well, so the base handler also sees it.
    return eNode::handler(self, msg);
}

void eGroup::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    if (!ar.isLoading()) {
        unsigned count = unsigned(children.count);
        ar.swap4(&count);
        for (int i = 0; i < children.count; ++i) {
            eNode* c = children[i];
            ar.serializeObject(c);
        }
        return;
    }
    unsigned count = 0;
    ar.swap4(&count);
    count = ar.checkCount(count, 4);
    // Children already in the group are released first: a load replaces the list and does not add
    // to it.
    clearChildren();
    children.create(0, int(count));
    // Each child is checked before it enters the list, so a load that stops
    // half way leaves a tree the destructors and discard can walk.
    for (unsigned i = 0; i < count; ++i) {
        eNode* c = nullptr;
        ar.serializeObject(c);
        adoptLoadedChild(ar, c);
    }
    // The levels above count along with the subtree. Under 3 ancestors a height of 997 makes 1000
    // and passes, while 998 is fatal.
    int above = 0;
    for (const eNode* p = parent; p; p = p->parent)
        ++above;
    if (above + subtreeHeight(this, kMaxTreeDepth) > kMaxTreeDepth)
        errorf("%s: the scene tree is deeper than %i levels.", ar.name(), kMaxTreeDepth);
}

void eGroup::adoptLoadedChild(eArchive& ar, eNode* c)
{
    if (!c)
        errorf("%s: group \"%s\" lists a null child.", ar.name(), *name);
    if (c->parent)
        errorf("%s: node \"%s\" is listed as a child twice.", ar.name(), *c->name);
    // Catches what the parent test cannot: this group itself, or the root above it, has no parent
    // yet could still be listed here and close a loop.
    if (hasAncestorOrSelf(c))
        errorf("%s: the scene tree has a cycle through \"%s\".", ar.name(), *c->name);
    children.add(eRef<eNode>(c));
    c->parent = this;
    eNode_placementChanged();
}
