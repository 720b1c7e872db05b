/*
 * Draws a fading trail behind a subtree by recording its world placement after each scene update
 * and replaying the older records on blended copies. begin rearranges the tree into a fixed
 * layout, child 0 the original and the clones after it, and postUpdate, clear and end address the
 * nodes by that index, so the layout has to hold until end undoes it. head and filled drive a ring
 * buffer in history, which clear resets. The scene is held weakly, so leaveScene can be called
 * whether or not the gadget is registered.
 */
#include "effects/OMB.h"

#include "core/Cloner.h"
#include "core/messages.h"
#include "render/Environment.h"
#include "render/Geometry.h"
#include "scene/Group.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eOMB, 0xffeef789, Gadget, &eOMB::handler)

static GadgetMembers ombMembers(&eOMB::_TypeInfo, {gadgetMember<&eOMB::numSteps>(eOMB::NUM_STEPS_KEY),
                                                   gadgetMember<&eOMB::useScale>(eOMB::USE_SCALE_KEY),
                                                   gadgetMember<&eOMB::rootNode>(eOMB::ROOT_NODE_KEY)});
static eFloatValueMembers<&eOMB::masterAlpha> ombAlphaMembers(&eOMB::_TypeInfo, eOMB::MASTER_ALPHA_KEY);

namespace {

const char* const kOriginal = "#original";
const char* const kDummyRoot = "#omb_dummy_root";

// Every opaque material of the copies becomes a blended one of their own, so
// the copies can fade; blended and additive ones stay.
class Converter : public eTraverseAction {
public:
    // The material is cloned before it is changed, since the visible original may still use the
    // old one and would otherwise turn blended too. The mode sits one bit up in the flags, hence
    // the shift.
    int action(eNode* node) override
    {
        if (!node->instanceOf(&eGeometry::_TypeInfo))
            return 0;
        auto* geometry = static_cast<eGeometry*>(node);
        eMaterial* material = geometry->getMaterial();
        if (!material || material->transparencyMode() != eMaterial::TM_OPAQUE)
            return 0;
        eCloner cloner(eCloner::ShareData);
        eRef<eMaterial> copy(cloner.clone(material));
        copy->flags = static_cast<uint8_t>((copy->flags & ~eMaterial::TM_MASK) | (eMaterial::TM_BLEND << 1));
        copy->flags = static_cast<uint8_t>(copy->flags & ~eMaterial::ALPHA_TEST);
        geometry->setMaterial(copy);
        return 0;
    }
};

// Moves every child of from, in order, to the end of to.
void moveChildren(eGroup* from, eGroup* to)
{
    // Detaching child 0 moves the rest down, so taking index 0 each time keeps the order. The
    // local reference keeps a child alive between its two parents.
    while (from->getNumChildren() > 0) {
        eRef<eNode> child(from->getIthChild(0));
        from->detachChild(child);
        to->attachChild(child, -1);
    }
}

} // namespace

int eOMB::handler(eObject* self, eMsg* msg)
{
    auto* omb = static_cast<eOMB*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoIProp3("numSteps", NUM_STEPS_KEY, 10);
            e->enumAutoBProp3("useScale", USE_SCALE_KEY, false);
            e->enumAutoSProp3("rootNode", ROOT_NODE_KEY, "");
            e->enumMsg("clear", nullptr);
        }
    } else if (omb && msg->name == "clear") {
        omb->clear();
        return 1;
    }
    if ((omb || msg->name == "enum") &&
        eFloatValue::handler(omb ? &omb->masterAlpha : nullptr, MASTER_ALPHA_KEY, "masterAlpha", msg, 1.0f) == 1)
        return 1;
    return eObject::handler(self, msg);
}

eOMB::eOMB() { masterAlpha.set(1.0f); }

eOMB::~eOMB()
{
    // A gadget that dies without its end must not stay in the scene's list.
    leaveScene();
}

void eOMB::leaveScene()
{
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
}

void eOMB::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Cleared first, so that a return for numSteps of 1 or less leaves postUpdate, clear and end
    // with nothing to act on.
    root = nullptr;
    wrappedGeometry = nullptr;
    if (numSteps <= 1)
        return;
    if (numSteps > kMaxSteps)
        error("_numSteps out of range [1..%i]", kMaxSteps);

    eGroup* group = nullptr;
    if (!(rootNode == "")) {
        // A group is looked for first, and a geometry only when no group fits the prefix. A
        // geometry cannot hold the copies, so it goes into a dummy group inserted at its own
        // index, which keeps the order among its siblings.
        group = static_cast<eGroup*>(findNodeByNameStartsWith(actor, rootNode, &eGroup::_TypeInfo));
        if (!group) {
            auto* geometry =
                static_cast<eGeometry*>(findNodeByNameStartsWith(actor, rootNode, &eGeometry::_TypeInfo));
            eGroup* parent = geometry ? geometry->getParent() : nullptr;
            if (!parent)
                error("%s not found.", *rootNode);
            eRef<eGroup> dummy(new eGroup(eString(kDummyRoot), nullptr));
            eRef<eNode> keep(geometry);
            parent->attachChild(dummy, parent->indexOfChild(geometry));
            dummy->attachChild(geometry, -1);
            group = dummy;
            wrappedGeometry = geometry;
        }
    } else {
        group = actor;
        if (actor->getNumChildren() == 1 && actor->getIthChild(0)->instanceOf(&eEnvironment::_TypeInfo))
            group = static_cast<eGroup*>(actor->getIthChild(0));
    }

    eRef<eTransform> original(new eTransform(eString(kOriginal), nullptr));
    moveChildren(group, original);

    eRef<eTransform> templ;
    {
        eCloner cloner(eCloner::ShareData);
        templ = cloner.clone(static_cast<eTransform*>(original));
    }
    // Visibility, collision and materials are settled on the template, so the clones made below
    // start from that state while the original keeps its own.
    templ->flags &= ~NODE_VISIBLE;
    turnCollisionOff(templ, false, false);
    Converter convert;
    templ->traverse(convert);

    for (int i = 1; i < numSteps; ++i) {
        eCloner cloner(eCloner::ShareData);
        eRef<eTransform> copy(cloner.clone(static_cast<eTransform*>(templ)));
        char name[32];
        std::snprintf(name, sizeof name, "#copy#%i", i);
        copy->setName(name);
        group->attachChild(copy, -1);
    }
    // Inserted last at index 0, the original pushes the copies to the indexes in their names: with
    // numSteps 4 the children are #original, #copy#1, #copy#2 and #copy#3.
    group->attachChild(original, 0);

    root = group;
    copies = numSteps - 1;
    filled = 0;
    head = 0;
    if (group->instanceOf(&eTransform::_TypeInfo))
        refTransform = static_cast<eTransform*>(group);
    else
        refTransform = group->getParentTransform();
    // Leaving first keeps the gadget from being listed twice when begin runs again without an end.
    leaveScene();
    if (eScene* scene = eScene::current()) {
        scene->addPostUpdateCallback(this);
        registeredIn = scene;
    }
}

void eOMB::end(Actor* actor, State* state)
{
    leaveScene();
    if (eGroup* group = root) {
        // Highest index first, so that detaching one copy does not shift those still to go.
        for (int i = copies; i >= 1; --i)
            if (i < group->getNumChildren())
                group->detachChild(group->getIthChild(i));
        if (group->getNumChildren() > 0) {
            eRef<eNode> first(group->getIthChild(0));
            if (first->getName() == eString(kOriginal) && first->instanceOf(&eGroup::_TypeInfo)) {
                moveChildren(static_cast<eGroup*>(static_cast<eNode*>(first)), group);
                group->detachChild(first);
            }
        }
        if (eGeometry* geometry = wrappedGeometry) {
            eGroup* parent = group->getParent();
            if (parent) {
                eRef<eNode> keepGroup(group);
                eRef<eNode> keep(geometry);
                // The geometry takes the dummy group's index before that group is detached, so it
                // lands in its old place among its siblings.
                parent->attachChild(geometry, parent->indexOfChild(group));
                parent->detachChild(group);
            }
        }
    }
    wrappedGeometry = nullptr;
    root = nullptr;
    refTransform = nullptr;
    copies = 0;
    Gadget::end(actor, state);
}

void eOMB::clear()
{
    eGroup* group = root;
    if (!group)
        return;
    filled = 0;
    head = 0;
    for (int i = 1; i <= copies && i < group->getNumChildren(); ++i)
        group->getIthChild(i)->flags &= ~NODE_VISIBLE;
}

void eOMB::restart()
{
    clear();
    masterAlpha.restart(eScene::current());
}

void eOMB::postUpdate()
{
    eGroup* group = root;
    if (!group || copies < 1)
        return;
    const float a = masterAlpha.computeValue();
    const Actor* actor = getOwner();
    const unsigned on = NODE_VISIBLE | NODE_ENABLED;
    // Written as !(a > 0.0f), so that a NaN alpha also counts as not positive.
    if (!actor || (actor->flags & on) != on || !(a > 0.0f)) {
        if (filled > 0)
            clear();
        return;
    }
    // The tree is the gadget's own while it runs; a child count that does
    // not match any more (someone took copies out) stops the trail.
    if (group->getNumChildren() <= copies)
        return;

    const int slots = copies;
    const eTransform* frame = refTransform;
    const eSRP refWorld = frame ? frame->getWorldSRP() : eSRP();
    for (int i = 1; i <= filled; ++i) {
        eNode* node = group->getIthChild(i);
        // Copy 1 gets the oldest record and copy number filled the newest. With 3 slots, head 5
        // and filled 3, copies 1 to 3 read slots 2, 0 and 1 and get a t of 0.25, 0.5 and 0.75.
        const int slot = ((head - filled + i - 1) % slots + slots) % slots;
        const float t = static_cast<float>(i) / static_cast<float>(filled + 1);
        node->flags |= NODE_VISIBLE;
        eSRP p = history[slot];
        // The fourth root keeps the shrinking mild: a t of 0.0625 still leaves half the size.
        if (useScale)
            p.scale *= std::sqrt(std::sqrt(t));
        if (node->instanceOf(&eTransform::_TypeInfo))
            static_cast<eTransform*>(node)->setLocalSRP(p - refWorld);
        node->dirtySphBound();
        node->setAlpha(a * t);
    }
    // Recorded after the copies are placed, so the newest copy shows the previous update and not
    // the spot where the original stands now.
    eNode* original = group->getIthChild(0);
    if (original->instanceOf(&eTransform::_TypeInfo))
        history[head % slots] = static_cast<eTransform*>(original)->getWorldSRP();
    head += 1;
    // Only head modulo the slots matters; keep the count from overflowing.
    if (head > (1 << 30))
        head = head % slots + slots;
    if (filled < slots)
        filled += 1;
}
