/*
 * Loads a power-up actor at begin and places it in one of three ways: under a shared group of the
 * scene, beside the owner in place of a placeholder transform, or as a child of a target node. The
 * scene-root flag is tested first, so it wins when both mode flags are set. Later messages move,
 * release or turn the item, and update keeps it facing the camera in reattach mode. The powerUp
 * reference ties these together: end clears it, and the other methods check it before touching the
 * item.
 */
#include "gadgets/eAddPowerUp.h"

#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/messages.h"
#include "render/Geometry.h"
#include "render/Observer.h"
#include "scene/Ctrl.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/actorScript.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eAddPowerUp, 0x3e1ca1fd, Gadget, &eAddPowerUp::handler)

static GadgetMembers addPowerUpMembers(
    &eAddPowerUp::_TypeInfo,
    {
        gadgetMember<&eAddPowerUp::reattachToParentSpace>(eAddPowerUp::REATTACH_TO_PARENT_SPACE_KEY),
        gadgetMember<&eAddPowerUp::useXformScale>(eAddPowerUp::USE_XFORM_SCALE_KEY),
        gadgetMember<&eAddPowerUp::attachToSceneRoot>(eAddPowerUp::ATTACH_TO_SCENE_ROOT_KEY),
    });

namespace {

const eQuat kNoTurn(0, 0, 0, 1);

// Every box of the subtree joins one, and the nodes lose theirs. A geometry
// that gave its box up no longer needs its per-frame update unless
// something animates it.
class ALBoxCombiner : public eTraverseAction {
public:
    // The first corner's x of 1 lies beyond the second's 0, so the start value encloses nothing. A
    // box of zeros would pull the origin into the union.
    eBox3 box{ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f)};

    int action(eNode* node) override
    {
        eALBox* own = node->getALBox();
        if (!own)
            return 0;
        // Copied into the union before the node lets go of its box, because own may not outlive
        // the next call.
        box.extendBy(eBox3(*own));
        node->setALBox(nullptr);
        if (node->instanceOf(&eGeometry::_TypeInfo) && !node->visCtrl) {
            node->flags &= ~NODE_UPDATABLE;
            // Only a parent whose single child is this geometry is adjusted. With more children,
            // another one may still depend on the parent's updates.
            if (eGroup* parent = node->parent; parent && parent->children.count == 1) {
                const bool animated = parent->instanceOf(&eTransform::_TypeInfo) &&
                                      static_cast<eTransform*>(parent)->ctrl &&
                                      static_cast<eTransform*>(parent)->ctrl->isAnimated();
                if (animated || parent->visCtrl)
                    parent->flags |= NODE_UPDATABLE;
                else
                    parent->flags &= ~NODE_UPDATABLE;
            }
        }
        return 0;
    }
};

// Callers divide by this to cancel the inherited scale: a result of 2 gives the item a scale of
// 0.5, and 2 * 0.5 = 1. With no node or no transform above it the result is 1, which changes
// nothing.
float parentTransformScale(eNode* node)
{
    eTransform* t = node ? node->getParentTransform() : nullptr;
    return t ? t->getWorldSRP().scale : 1.0f;
}

// The world placement is given outright instead of being derived from the local one, since begin
// calls this before the item has a parent.
void placeItem(Actor* item, const eSRP& local, const eSRP& world, const eSRP& initial)
{
    item->setLocalSRP(local);
    item->setWorld(world);
    item->setInitialSRP(initial);
    item->dirtySphBound();
}

} // namespace

eAddPowerUp::eAddPowerUp() = default;
eAddPowerUp::~eAddPowerUp() = default;

void eAddPowerUp::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    billboarding = false;
    if (!actor)
        return;
    // Without a state both strings are empty, so begin stops at the powerUpName check below.
    const eString nodeName(state ? state->getStringProp(*(name + ".nodeName"), "") : "");
    const eString powerUpName(state ? state->getStringProp(*(name + ".powerUpName"), "") : "");
    if (powerUpName.isEmpty()) {
        std::printf("b: nodeName or powerUpName not initialized correctlyActor: %s\n", *actor->name);
        return;
    }
    if (nodeName.isEmpty())
        target = actor;
    // In reattach mode target may still be set from an earlier begin. That placeholder has left
    // the scene by then, so a search by name could not be relied on to find it again.
    if (!target)
        target = actor->findNode(nodeName);
    // Scene-root mode never uses the target, so a missing node matters only in the other two
    // modes.
    if (!target && !attachToSceneRoot)
        error("Not such node '%s'", *nodeName);

    eRef<eRefCounter> loaded = theFactory.clone(powerUpName, &loadActor);
    if (!loaded || !loaded->instanceOf(&Actor::_TypeInfo))
        error("cannot load '%s'", *powerUpName);
    powerUp = static_cast<Actor*>(static_cast<eRefCounter*>(loaded));
    eProxy::uploadProxies(powerUp, ~0u, false);

    const eSRP identity(kNoTurn, ePoint3(0, 0, 0), 1.0f);
    if (attachToSceneRoot) {
        powerUp->begin();
        eScene* scene = eScene::current();
        eNode* group = scene ? scene->findNode(eString("eAddPowerUp group")) : nullptr;
        if (!group || !group->instanceOf(&eGroup::_TypeInfo)) {
            if (!scene)
                error("no scene to carry '%s'", *powerUpName);
            auto* made = new eGroup(eString("eAddPowerUp group"), nullptr);
            group = made;
            // Before the shared references' environment; appended without one
            // (a negative index appends).
            int index = -1;
            if (eNode* env = scene->findNode(eString("$XRefEnv")); env && env->parent)
                index = env->parent->indexOfChild(env) - 1;
            scene->attachChild(made, index);
        }
        sceneGroup = static_cast<eGroup*>(group);
        // The item waits at the origin, unturned and at scale 1, until something such as
        // "enableAtXform" moves it.
        placeItem(powerUp, identity, identity, identity);
        sceneGroup.get()->attachChild(powerUp, -1);
        sceneGroup.get()->flags |= NODE_ENABLED;
    } else if (reattachToParentSpace) {
        if (!target->instanceOf(&eGroup::_TypeInfo))
            error("node : '%s' is not transform.", *target->name);
        reattachToParentSpaceOf(static_cast<eGroup*>(static_cast<eNode*>(target)));
    } else {
        if (!target->instanceOf(&eGroup::_TypeInfo))
            error("node '%s' cannot hold the item.", *target->name);
        // The item keeps its own size whatever the scale above it.
        const eSRP scaled(kNoTurn, ePoint3(0, 0, 0), 1.0f / parentTransformScale(target));
        placeItem(powerUp, scaled, scaled, scaled);
        powerUp->begin();
        powerUp->setName("targetPowerUp");
        static_cast<eGroup*>(static_cast<eNode*>(target))->attachChild(powerUp, -1);
    }
}

// Works in a fixed order: compute the item's place, take over the placeholder's controllers,
// attach the item, remove the placeholder, then merge the collision boxes. The early returns near
// the end skip only the merge; the item is fully in place by then.
void eAddPowerUp::reattachToParentSpaceOf(eGroup* placeholder)
{
    if (!placeholder->instanceOf(&eTransform::_TypeInfo))
        error("node : '%s' is not transform.", *placeholder->name);
    auto* xform = static_cast<eTransform*>(placeholder);
    Actor* item = powerUp;
    eGroup* p = owner->parent;
    if (!p)
        error("actor '%s' has no parent to carry the item.", *owner->name);
    // Taken before anything is inserted. With the owner at 2 the item goes in at 3; a new box
    // group later also goes in at 3 and pushes the item to 4, until both move into the group.
    const int k = p->indexOfChild(owner);

    // Only the position, and the scale when useXformScale is set, come from the placeholder; its
    // rotation is dropped.
    eSRP t = xform->getWorldSRP();
    t.rotation = kNoTurn;
    t.scale = useXformScale ? xform->getWorldSRP().scale : 1.0f;
    // Becomes the world placement of the space the item will live in: the parent's if it is a
    // transform, otherwise that of the nearest transform above, otherwise the identity.
    eSRP b(kNoTurn, ePoint3(0, 0, 0), 1.0f);
    if (p->instanceOf(&eTransform::_TypeInfo))
        b = static_cast<eTransform*>(p)->getWorldSRP();
    else if (eTransform* above = p->getParentTransform())
        b = above->getWorldSRP();
    // The difference t - b expresses t in the space of b. With b at x 10, unturned and unscaled,
    // and t at x 12, the local x is 2.
    placeItem(item, t - b, t, t - b);

    // The item takes over the placeholder's animation, all but its scale.
    eCtrl<eSRP>* c = xform->ctrl;
    if (c && c->instanceOf(&eMultiCtrl<eCtrl<eSRP>>::_TypeInfo)) {
        auto* multi = static_cast<eMultiCtrl<eCtrl<eSRP>>*>(c);
        if (multi->tracks.count > 1)
            warn("More than one track in multiCtrl : %d.", multi->tracks.count);
        // Only the first track is used. An empty multi-controller gives null, which leaves the
        // item without a controller and without a warning.
        c = multi->tracks.count > 0 ? static_cast<eCtrl<eSRP>*>(multi->tracks[0]) : nullptr;
    }
    if (c && c->instanceOf(&eSRPCombineCtrl::_TypeInfo)) {
        auto* combine = static_cast<eSRPCombineCtrl*>(c);
        item->ctrl = new eSRPCombineCtrl(combine->getPosCtrl(), combine->getRotCtrl(), nullptr);
        item->flags |= PIVOT_CTRL_MOTION;
        // The item's own controller has no scale part, so the original is held here, where update
        // can still sample its scale after the placeholder is gone.
        scaleSource = combine;
    } else if (c) {
        warn("reattachToParentSpace : unsupported controler : '%s'", c->getType()->getName());
    }

    item->setName("targetPowerUp");
    p->attachChild(item, k + 1);
    beginScene(item);
    item->restart(owner->getAnimate());
    // The target reference keeps the placeholder alive after this, ready for the next begin.
    placeholder->detach();

    // The object and its item collide as one box, unless the object answers
    // for its own box or lies inside another actor.
    if (owner->getALBox())
        return;
    for (eNode* n = owner->parent; n; n = n->parent)
        if (n->instanceOf(&Actor::_TypeInfo))
            return;
    const eString groupName = eString("#albox of ") + owner->name;
    // After a first begin the owner already sits in this group, so a later begin finds it by name
    // and reuses it with the box it has. Building another would nest a group inside the group.
    eNode* boxed = findParentWithALbox(owner);
    eGroup* group = nullptr;
    if (boxed && boxed->name == groupName && boxed->instanceOf(&eGroup::_TypeInfo)) {
        group = static_cast<eGroup*>(boxed);
    } else {
        eRef<eGroup> made(new eGroup(groupName, nullptr));
        p->attachChild(made, k + 1);
        ALBoxCombiner combiner;
        // The item is a sibling of the owner, so this traversal misses it and its box is added
        // separately below.
        owner->traverse(combiner);
        if (!item->getALBox())
            error("target[%s]\"%s\" has no ALBox.", *item->scriptName, *item->getFullName());
        combiner.box.extendBy(eBox3(*item->getALBox()));
        new eALBox(made, combiner.box);
        // Moving the owner to a new parent may drop the old parent's reference, which could be the
        // last one.
        eRef<Actor> keep(owner);
        made->attachChild(owner, -1);
        group = made;
    }
    // First in the group, also when the group already held it further on.
    if (item->parent == group)
        group->detachChild(item);
    // On reuse the group holds only the owner at 0 and the new item at 1; detaching the item and
    // inserting it at 0 restores the order item, owner.
    group->attachChild(item, 0);
    // The group's box now stands for the item, which would otherwise collide a second time with
    // its own.
    item->setALBox(nullptr);
}

void eAddPowerUp::end(Actor* actor, State* state)
{
    if (Actor* item = powerUp) {
        // Keeps the item alive through endScene and detach, whatever other references they
        // release.
        eRef<Actor> keep(item);
        endScene(item);
        item->detach();
        powerUp = nullptr;
    }
    // In reattach mode the detached placeholder must survive for the next begin, which reads its
    // transform and controllers again.
    if (!reattachToParentSpace)
        target = nullptr;
    Gadget::end(actor, state);
}

int eAddPowerUp::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isTargetVisible") {
        const Actor* item = powerUp;
        return item && (item->flags & NODE_ENABLED) && (item->flags & NODE_VISIBLE);
    }
    return Gadget::getStatus(statusName, argument);
}

// Does its work only in reattach mode with billboarding switched on. The camera-facing rotation is
// written to the world placement first, then converted to a local one so that both agree under the
// parent.
void eAddPowerUp::update(eAnimate*)
{
    Actor* item = powerUp;
    if (!reattachToParentSpace || !billboarding || !item)
        return;
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    if (!observer)
        return;
    const eQuat q = observer->getZBindBillboardRot();
    eSRP w = item->getWorldSRP();
    w.rotation = q;
    item->setWorld(w);
    const eTransform* above = item->getParentTransform();
    // Dividing by the parent's rotation removes what the item would inherit: if the parent is
    // already turned by q, the item needs no turn of its own.
    eQuat r = q / (above ? above->getWorldSRP().rotation : kNoTurn);
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    // Scaled back to unit length, since a rotation needs a unit quaternion; a zero length is left
    // alone to avoid dividing by zero.
    if (len != 0.0f)
        r = eQuat(r.x / len, r.y / len, r.z / len, r.w / len);
    eSRP l = item->getLocalSRP();
    l.rotation = r;
    // Without the placeholder's scale track the item keeps its scale.
    if (eSRPCombineCtrl* source = scaleSource)
        l.scale = source->getValue(item->getAnimate()).scale;
    item->setLocalSRP(l);
    item->dirtySphBound();
}

// Billboarding goes off in every mode, but the rest applies only to child mode. There it undoes a
// "detach": the item inherits from its parent again, returns to the target's origin with the scale
// correction and restarts.
void eAddPowerUp::restart()
{
    billboarding = false;
    Actor* item = powerUp;
    if (reattachToParentSpace || attachToSceneRoot || !item || !target ||
        !target->instanceOf(&eGroup::_TypeInfo))
        return;
    item->flags |= PIVOT_SRP_INHERIT;
    item->setLocalSRP(eSRP(kNoTurn, ePoint3(0, 0, 0), 1.0f / parentTransformScale(target)));
    item->dirtySphBound();
    static_cast<eGroup*>(static_cast<eNode*>(target))->attachChild(item, -1);
    item->restart(item->getAnimate());
}

int eAddPowerUp::handler(eObject* self, eMsg* msg)
{
    auto* gadget = dynamic_cast<eAddPowerUp*>(self);
    Actor* item = gadget ? static_cast<Actor*>(gadget->powerUp) : nullptr;
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("nodeName", &eString2::_TypeInfo, true);
            e->enumProperty("powerUpName", &eString2::_TypeInfo, true);
            e->enumMsg("detach", nullptr);
            e->enumAutoBProp3("reattachToParentSpace", REATTACH_TO_PARENT_SPACE_KEY, false);
            e->enumAutoBProp3("useXformScale", USE_XFORM_SCALE_KEY, false);
            e->enumAutoBProp3("attachToSceneRoot", ATTACH_TO_SCENE_ROOT_KEY, false);
            e->enumStatus("isTargetVisible", nullptr);
            e->enumMsg("forward", &eString2::_TypeInfo);
            e->enumMsg("enableBillboarding", nullptr);
            e->enumMsg("disableBillboarding", nullptr);
            e->enumMsg("enableAtXform", &eTransform::_TypeInfo);
        }
    } else if (gadget && msg->name == "forward") {
        const eString2* s = refParam<eString2>(msg);
        // Nothing to pass it to: not handled.
        if (!item || !s)
            return -1;
        // The receiving script may cause the gadget to drop the item, so it is held until the send
        // returns.
        eRef<Actor> keep(item);
        eMsg forwarded(s->text);
        eObject* sender = msg->sender ? msg->sender : gadget;
        return sender->send(item, &forwarded);
    } else if (gadget && msg->name == "enableAtXform") {
        eTransform* at = refParam<eTransform>(msg);
        if (item && at) {
            // Only the position is taken from the transform. The same values serve as local and
            // world placement, which agree where the parent adds no transform of its own.
            const eSRP p(kNoTurn, at->getWorldSRP().position, 1.0f);
            item->setLocalSRP(p);
            item->setWorld(p);
            item->dirtySphBound();
            eMsg start("startActivity");
            gadget->send(item, &start);
        }
        return 1;
    } else if (gadget && msg->name == "detach") {
        if (item) {
            eSRP l = item->getWorldSRP();
            // The world scale is replaced by 1, while position and rotation carry over into the
            // local placement.
            l.scale = 1.0f;
            item->setLocalSRP(l);
            item->dirtySphBound();
            // It stays where it is in the world and no longer follows its parent.
            item->flags &= ~PIVOT_SRP_INHERIT;
            return 1;
        }
    } else if (gadget && msg->name == "enableBillboarding") {
        gadget->billboarding = true;
        return 1;
    } else if (gadget && msg->name == "disableBillboarding") {
        gadget->billboarding = false;
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
