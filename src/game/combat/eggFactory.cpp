/*
 * Keeps a pool of ready-made egg actors and lets a thrower hang one in the scene, aim it and send
 * it off. The pool clones its eggs from one template at begin and marks each as free or taken; an
 * egg that hides itself while it hangs somewhere is taken back by the pool's update. The thrower
 * draws eggs on "showAtBone", while "throw" sets a request that its update carries out after a
 * delay. Targets sit in a list and are chosen by distance and by a cone around the camera's or a
 * bone's direction. The pool must have begun before the thrower begins, or no collision entry is
 * requested for the eggs.
 */
#include "game/combat/eggFactory.h"

#include "collision/ALBox.h"
#include "collision/CollisionMgr.h"
#include "core/Application.h"
#include "core/Cloner.h"
#include "core/fileio.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "render/Observer.h"
#include "scene/Factory.h"
#include "scene/Group.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/actorScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

E_REGISTER_CLASS(eEggsFactory, 0x3BF54C3F, Gadget, &eEggsFactory::handler)
E_REGISTER_CLASS(eMultiTargetThrower, 0x3bf54ddf, Gadget, &eMultiTargetThrower::handler)

static GadgetMembers throwerMembers(
    &eMultiTargetThrower::_TypeInfo,
    {
        gadgetMember<&eMultiTargetThrower::autoTargetSearching>(eMultiTargetThrower::AUTO_TARGET_SEARCHING),
        gadgetMember<&eMultiTargetThrower::coneH>(eMultiTargetThrower::CONE_H),
        gadgetMember<&eMultiTargetThrower::coneV>(eMultiTargetThrower::CONE_V),
        gadgetMember<&eMultiTargetThrower::waitToShowTime>(eMultiTargetThrower::WAIT_TO_SHOW_TIME),
        gadgetMember<&eMultiTargetThrower::waitToThrowTime>(eMultiTargetThrower::WAIT_TO_THROW_TIME),
        gadgetMember<&eMultiTargetThrower::multiFactory>(eMultiTargetThrower::MULTI_FACTORY),
        gadgetMember<&eMultiTargetThrower::attachToSceneRoot>(eMultiTargetThrower::ATTACH_TO_SCENE_ROOT),
        gadgetMember<&eMultiTargetThrower::sightArName>(eMultiTargetThrower::SIGHT_AR_NAME),
        gadgetMember<&eMultiTargetThrower::minAutoTargetDistance>(eMultiTargetThrower::MIN_AUTO_TARGET_DISTANCE),
        gadgetMember<&eMultiTargetThrower::minStrafeTargetDistance>(eMultiTargetThrower::MIN_STRAFE_TARGET_DISTANCE),
        gadgetMember<&eMultiTargetThrower::sightEnabled>(eMultiTargetThrower::SIGHT_ENABLED),
    });

// --- the pool ---

int eEggsFactory::_InstanceCount = 0;

eEggsFactory::eEggsFactory()
{
    ++_InstanceCount;
}

// Eggs may still hang in the scene, so they are detached before the pool lets go of them.
eEggsFactory::~eEggsFactory()
{
    releaseEggs();
    --_InstanceCount;
}

// Returning itself makes a copied actor share this pool. Begin and releaseEggs therefore have to
// cope with being called for more than one actor.
eObject* eEggsFactory::clone(eCloner&)
{
    return this;
}

void eEggsFactory::begin(Actor* actor, State* state)
{
    // A copy of the actor sharing this pool begins: the pool stays the first
    // actor's.
    if (eggs.length() > 0)
        return;
    Gadget::begin(actor, state);
    // Properties are looked up under the gadget's own name, such as "name.maxEggs"; without a
    // state the defaults apply.
    maxEggs = state ? state->getIntProp(*(name + ".maxEggs"), 3) : 3;
    const eString meshName = state ? state->getStringProp(*(name + ".meshName"), "noMeshName") : "noMeshName";

    eRef<Actor> tmpl = loadTemplate(meshName);
    eProxy::uploadProxies(tmpl, ~0u, false);
    tmpl->setALBox(nullptr);
    compileScene(tmpl);
    // Eggs lie outside the scene: the committed state leaves them out, and
    // they take their placement from wherever a thrower hangs them.
    tmpl->flags |= NODE_TRANSIENT;
    tmpl->flags &= ~PIVOT_SRP_INHERIT;
    tmpl->dirtySphBound();
    const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    tmpl->setInitialSRP(identity);
    tmpl->world = identity;
    tmpl->local = identity;

    // A negative count gives an empty pool. Both arrays start at length 0 and grow together in the
    // loop, so index i means the same egg in each.
    const int n = maxEggs > 0 ? maxEggs : 0;
    eggs.create(0, n);
    freeFlags.create(0, n);
    for (int i = 0; i < n; ++i) {
        eCloner cloner(eCloner::ShareData);
        eRef<Actor> egg(static_cast<Actor*>(cloner.cloneObject(static_cast<Actor*>(tmpl))));
        compileScene(egg);
        char eggName[256];
        // The number is padded to two places: a template "egg" yields "egg 3" for i = 3 and
        // "egg12" for i = 12.
        std::snprintf(eggName, sizeof eggName, "%s%2d", *tmpl->getName(), i);
        egg->setName(eggName);
        // The eggs hang in no scene yet, so they are begun and restarted by hand here.
        beginScene(egg);
        egg->restart(nullptr);
        eggs.add(egg);
        freeFlags.add(true);
    }
    tmpl = nullptr;
    keepEggsAttached = state ? state->getBoolProp(*(name + ".keepEggsAttached"), false) : false;
}

eRef<Actor> eEggsFactory::loadTemplate(const eString& meshName)
{
    const char* n = *meshName;
    // A scene file that is not there, or lies off the disc, loads no actor;
    // one the cache holds already needs no file.
    const bool script = std::strstr(n, ".def") || n[0] == '?';
    // Script names, those with ".def" in them or a leading '?', skip the file check. For the
    // others the folder test comes before the disc is asked.
    if (!script && !theFactory.find(meshName, &loadActor) &&
        (!eFS::staysInDiscFolder(n) || !eFS::fileExists(*(eFS::getBuildPath() + n))))
        errorf("eEggsFactory::begin : cannot load actor : %s", n);
    eRef<eRefCounter> loaded = theFactory.clone(meshName, &loadActor);
    // The type is checked before the cast below, since the cache could hand back something other
    // than an actor.
    if (!loaded || !loaded->instanceOf(&Actor::_TypeInfo))
        errorf("eEggsFactory::begin : cannot load actor : %s", n);
    return eRef<Actor>(static_cast<Actor*>(static_cast<eRefCounter*>(loaded)));
}

void eEggsFactory::end(Actor* actor, State* state)
{
    releaseEggs();
    Gadget::end(actor, state);
}

int eEggsFactory::getStatus(const eString& statusName, eObject* argument)
{
    // Just looks at the flags; no egg is taken, so a script can ask before it sends "showAtBone".
    if (statusName == "isFreeEgg") {
        for (bool f : freeFlags)
            if (f)
                return 1;
        return 0;
    }
    return Gadget::getStatus(statusName, argument);
}

// An egg waiting in the pool has no parent, so the parent test leaves it alone. Once freed, the
// egg can be handed out again by getNextEgg.
void eEggsFactory::update(eAnimate*)
{
    // A thrown egg that hid itself where it hangs is back in the pool.
    for (int i = eggs.length() - 1; i >= 0; --i) {
        Actor* egg = eggs[i];
        if (egg && !(egg->flags & NODE_VISIBLE) && egg->getParent()) {
            egg->detach();
            freeFlags[i] = true;
        }
    }
}

// Calls back each egg, carried and flying ones included, and marks it free. Placement is set to
// identity after the egg's own restart, so that whatever the restart put there does not remain.
void eEggsFactory::restart()
{
    const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    for (int i = 0; i < eggs.length(); ++i) {
        Actor* egg = eggs[i];
        if (!egg)
            continue;
        egg->flags |= PIVOT_SRP_INHERIT;
        egg->dirtySphBound();
        if (egg->getParent())
            egg->detach();
        egg->restart(egg);
        egg->setInitialSRP(identity);
        egg->local = identity;
        egg->dirtySphBound();
        freeFlags[i] = true;
    }
}

// Hands out the free egg with the lowest index and marks it taken until update or restart frees
// it. With none left the reference is empty, which the caller must check.
eRef<Actor> eEggsFactory::getNextEgg()
{
    for (int i = 0; i < freeFlags.length(); ++i)
        if (freeFlags[i]) {
            freeFlags[i] = false;
            return eggs[i];
        }
    return eRef<Actor>();
}

void eEggsFactory::releaseEggs()
{
    // An owner that ends after the other finds the pool empty already.
    for (Actor* egg : eggs)
        if (egg && egg->getParent())
            egg->detach();
    // create, not empty: empty frees the storage without releasing the eggs.
    eggs.create(0, 0);
    // Cleared together with the eggs, or "isFreeEgg" would go on answering 1 for eggs that are
    // gone.
    freeFlags.create(0, 0);
}

int eEggsFactory::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("meshName", nullptr, true);
            e->enumProperty("maxEggs", nullptr, true);
            e->enumProperty("keepEggsAttached", nullptr, true);
            e->enumStatus("isFreeEgg", nullptr);
        }
        return eObject::handler(self, msg);
    }
    // The scene-wide passes of level loading reach the eggs, which lie
    // outside the scene, through their pool.
    auto* pool = dynamic_cast<eEggsFactory*>(self);
    // Answered with 1 even when the message carries no action.
    if (pool && msg->name == "traverse" && msg->instanceOf(&eTraverseMsg::_TypeInfo)) {
        if (eTraverseAction2* action = static_cast<eTraverseMsg*>(msg)->action)
            for (Actor* egg : pool->eggs)
                if (egg)
                    egg->traverse(*action);
        return 1;
    }
    return eObject::handler(self, msg);
}

// --- the pool whose copies have their own eggs ---

E_REGISTER_CLASS(eEggsNotStatic, 0x3bf54c40, eEggsFactory, &eEggsFactory::handler)

eEggsNotStatic::eEggsNotStatic() = default;
eEggsNotStatic::~eEggsNotStatic() = default;

// Goes past eEggsFactory::clone, which would return this same pool, to the plain gadget copy.
eObject* eEggsNotStatic::clone(eCloner& cloner)
{
    return Gadget::clone(cloner);
}

// --- the thrower ---

eMultiTargetThrower::eMultiTargetThrower() = default;

// The scene holds the sight as a child too, so clearing the reference alone would leave it hanging
// there.
eMultiTargetThrower::~eMultiTargetThrower()
{
    // A thrower that dies without its end must not stay in the scene's list.
    leaveScene();
    if (sight && sight->getParent())
        sight->detach();
    sight = nullptr;
}

// Clearing registeredIn makes a second call do nothing, so end, makeSight and the destructor can
// each call it without regard to the others.
void eMultiTargetThrower::leaveScene()
{
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
}

namespace {

// The node a qualified bone property of the thrower names; null for an
// empty name, fatal for a name that matches nothing in the actor.
eNode* namedBone(Actor* actor, State* state, const eString& key, const eTypeInfo* type)
{
    const char* bone = state ? state->getStringProp(*key, "") : "";
    if (!bone[0])
        return nullptr;
    eNode* node = findNode(actor, eString(bone));
    if (!node || !node->instanceOf(type))
        errorf("no bone named '%s' in actor '%s'", bone, *actor->getName());
    return node;
}

// Throwers find the group by this name and so share one group in a scene.
const char* const kEggGroupName = "MultiTargetThrower group";

// Takes every collision box below the sight's root, the root's own kept.
class DropBoxes : public eTraverseAction {
public:
    explicit DropBoxes(eNode* keep) : keep(keep) {}
    int action(eNode* node) override
    {
        if (node != keep && node->getALBox())
            node->setALBox(nullptr);
        // A result of 1 lets the traversal go on to the remaining nodes.
        return 1;
    }

private:
    eNode* keep;
};

constexpr float kDegrees = 57.29578f;

} // namespace

// Bones, group and sight are looked up once and kept over later begins, while the pool, the target
// choice and the pending throw are set anew each time.
void eMultiTargetThrower::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    if (!linkBone) {
        linkBone = namedBone(actor, state, name + ".linkBoneName", &eGroup::_TypeInfo);
        if (!linkBone)
            error("eMultiTargetThrower in actor : '%s' property '%s.linkBoneName' should be specified",
                  *actor->getName(), *name);
    }
    if (!eggGroup && scene) {
        eGroup* found = nullptr;
        // With "attachToSceneRoot" a match must be a direct child of the scene, and the last one
        // wins; otherwise a group at a deeper level will do. If there is none, one is made at the
        // root.
        if (attachToSceneRoot) {
            for (int i = 0; i < scene->getNumChildren(); ++i) {
                eNode* child = scene->getIthChild(i);
                if (child && child->getName() == kEggGroupName && child->instanceOf(&eGroup::_TypeInfo))
                    found = static_cast<eGroup*>(child);
            }
        } else {
            found = static_cast<eGroup*>(findNodeByNameAndType(scene, eString(kEggGroupName), &eGroup::_TypeInfo));
        }
        if (!found) {
            found = new eGroup(eString(kEggGroupName), nullptr);
            scene->attachChild(found, -1);
        }
        eggGroup = found;
    }
    if (!directionBone)
        directionBone = static_cast<eTransform*>(
            namedBone(actor, state, name + ".directionBoneName", &eTransform::_TypeInfo));
    if (!sight && (*sightArName)[0])
        makeSight(scene);

    carryingEgg = false;
    pool = static_cast<eEggsFactory*>(findGadget(state, &eEggsFactory::_TypeInfo));
    if (!pool)
        error("gadget eMultiTargetThrower needs eEggsFactory in actor %s", *actor->getName());
    hasCurrentTarget = false;
    currentIndex = -1;
    throwRequested = false;

    eEggsFactory* factory = pool;
    // Asks the collision manager for an entry at the link bone. The first egg's box can stand for
    // the rest, as they are clones of one template. The answer comes as "axis_list_entry_created"
    // and leads to entryCreated.
    if (factory->getEggCount() > 0)
        if (Actor* first = factory->getEgg(0); first && first->getALBox())
            if (eNode* bone = linkBone)
                if (eCollisionMgr* manager = currentCollisionMgr()) {
                    eRef<AxisListEntryRequest> request = new AxisListEntryRequest;
                    request->requester = this;
                    request->entryNode = bone;
                    request->box = eBox3(*first->getALBox());
                    eRefMsg ask("create_axis_list_entry", request);
                    send(manager, &ask);
                }
    lastThrown = nullptr;
}

void eMultiTargetThrower::makeSight(eScene* scene)
{
    // A model the cache does not hold and the disc lacks loads nothing: say
    // which, rather than hang nothing on the pivot.
    const char* file = *sightArName;
    if (!theFactory.find(sightArName, &loadObjectProxy) &&
        (!eFS::staysInDiscFolder(file) || !eFS::fileExists(*(eFS::getBuildPath() + file))))
        error("cannot load '%s'", file);
    eRef<eRefCounter> loaded = theFactory.clone(sightArName, &loadObjectProxy);
    if (!loaded || !loaded->instanceOf(&eNode::_TypeInfo))
        error("cannot load '%s'", *sightArName);
    eRef<ePivot> pivot(new ePivot);
    pivot->addTrack(new eTrack(eString("default"), 0.0f, 0.0f, LOOP_QUARTZ));
    pivot->quartz(0, 0.0f);
    pivot->setName(eString("#water_target_sight"));
    pivot->attachChild(static_cast<eNode*>(static_cast<eRefCounter*>(loaded)), -1);
    DropBoxes drop(pivot);
    pivot->traverse(drop);
    // Hidden until postUpdate has a target to put it on.
    pivot->flags &= ~NODE_VISIBLE;
    sight = pivot;
    // Registered once, however often the gadget is begun.
    leaveScene();
    if (scene) {
        // As a direct child of the scene the pivot can take a target's world position as its local
        // one, which postUpdate relies on.
        scene->attachChild(pivot, -1);
        scene->addPostUpdateCallback(this);
        registeredIn = scene;
    }
}

void eMultiTargetThrower::end(Actor* actor, State* state)
{
    if ((*sightArName)[0] && sight) {
        if (sight->getParent())
            sight->detach();
        sight = nullptr;
        leaveScene();
    }
    Gadget::end(actor, state);
    carried = nullptr;
    lastThrown = nullptr;
}

// "canShow" measures the time since the last throw or restart, while "canThrow" is 0 as long as a
// requested throw is still waiting.
int eMultiTargetThrower::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isCarryingEgg")
        return carryingEgg;
    if (statusName == "canShow")
        return showTimer >= waitToShowTime;
    if (statusName == "canThrow")
        return !throwRequested;
    return Gadget::getStatus(statusName, argument);
}

void eMultiTargetThrower::update(eAnimate* animation)
{
    const float dt = animation ? animation->lastStep : 0.0f;
    showTimer += dt;
    throwTimer += dt;
    // The "throw" message sets throwTimer to 0, so with a wait of 40 and steps of 1 the egg leaves
    // on the 40th update after it. The request is cleared before the throw, so a new one raised by
    // the messages throwObject sends is kept.
    if (throwTimer >= waitToThrowTime && throwRequested) {
        throwRequested = false;
        throwObject();
    }
}

void eMultiTargetThrower::restart()
{
    carryingEgg = false;
    // Read before currentIndex is reset, or the old target would keep its mark. The target list
    // itself survives a restart.
    if (eEggTarget* t = getCurrentTarget())
        t->setAsCurrentTarget(false);
    hasCurrentTarget = false;
    currentIndex = -1;
    if (carried && carried->getParent())
        carried->detach();
    carried = nullptr;
    throwTimer = 0.0f;
    showTimer = 0.0f;
    throwRequested = false;
    lastThrown = nullptr;
    hideSight();
}

void eMultiTargetThrower::hideSight()
{
    if (sightEnabled && sight)
        sight->flags &= ~NODE_VISIBLE;
}

// Called by the scene, where makeSight registers the gadget. It shows and moves the sight; taking
// it away again is left to hideSight.
void eMultiTargetThrower::postUpdate()
{
    ePivot* s = sight;
    eEggTarget* t = hasCurrentTarget ? getCurrentTarget() : nullptr;
    if (!s || !t || !sightEnabled)
        return;
    s->flags |= NODE_VISIBLE;
    s->local.position = t->getTargetPos();
    s->dirtySphBound();
}

// Null has two causes: no index is chosen (-1), or the target was destroyed and its weak entry is
// empty. Callers therefore test the pointer even when hasCurrentTarget is set.
eEggTarget* eMultiTargetThrower::getCurrentTarget() const
{
    if (currentIndex < 0 || currentIndex >= int(targets.size()))
        return nullptr;
    return targets[size_t(currentIndex)];
}

// Unlike getCurrentTarget this does not check the range; i must lie between 0 and the number of
// targets less one.
eEggTarget* eMultiTargetThrower::getTarget(int i) const
{
    return targets[size_t(i)];
}

void eMultiTargetThrower::addTarget(eEggTarget* target)
{
    if (!target)
        return;
    // removeTarget drops one entry a call, so a target listed twice would remain after its
    // removal.
    for (const eWeakRef<eEggTarget>& t : targets)
        if (t.get() == target)
            return;
    targets.emplace_back(target);
}

void eMultiTargetThrower::removeTarget(eEggTarget* target)
{
    int index = -1;
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].get() == target)
            index = int(i);
    if (index < 0)
        return;
    // Noted now because currentIndex is reset and moved below. The old target loses its mark while
    // its entry still exists.
    const bool wasCurrent = index == currentIndex;
    if (wasCurrent) {
        target->setAsCurrentTarget(false);
        hasCurrentTarget = false;
        currentIndex = -1;
        tellCenter(nullptr);
        hideSight();
    }
    // The last entry fills the hole; the current index follows it there, so
    // it still names the same target.
    const int last = int(targets.size()) - 1;
    // With A, B, C, D and D current at 3, removing B at 1 sets the current index to 1 and leaves
    // A, D, C. If the removed target was current, the index is already -1 and does not match.
    if (currentIndex == last)
        currentIndex = index;
    targets[size_t(index)] = targets[size_t(last)].get();
    targets.pop_back();
    // The search waits until the entry is gone; earlier it could pick the target being removed.
    if (wasCurrent) {
        getNextTarget();
        if (owner) {
            eMsg acquired("newTargetAcquired");
            send(owner, &acquired);
        }
    }
}

// Gives the cone's tip and its direction as two angles in degrees. cameraCone chooses between the
// camera's view and the direction bone; without an observer the bone serves, and without a bone
// the owner's own rotation.
eMultiTargetThrower::Cone eMultiTargetThrower::computeConeData() const
{
    Cone cone{ePoint3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f};
    if (!owner)
        return cone;
    cone.origin = owner->world.position;
    ePoint3 axis(0.0f, -1.0f, 0.0f);
    eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    if (cameraCone && observer) {
        axis = observer->getWorldSRP().rotation * ePoint3(0.0f, 0.0f, -1.0f);
    } else {
        eTransform* bone = directionBone;
        const eQuat& r = bone ? bone->getWorldSRP().rotation : owner->world.rotation;
        axis = r * ePoint3(0.0f, -1.0f, 0.0f);
    }
    cone.yaw = std::atan2(axis.y, axis.x) * kDegrees;
    // Measured from straight up: 0 is up, 90 level and 180 down. The axis (0, -1, 0) gives yaw -90
    // and pitch 90.
    cone.pitch = std::atan2(std::sqrt(axis.x * axis.x + axis.y * axis.y), axis.z) * kDegrees;
    return cone;
}

bool eMultiTargetThrower::isInCone(const Cone& cone, const ePoint3& point) const
{
    const ePoint3 d = point - cone.origin;
    const float dyaw = std::fabs(std::atan2(d.y, d.x) * kDegrees - cone.yaw);
    const float dpitch = std::fabs(std::atan2(std::sqrt(d.x * d.x + d.y * d.y), d.z) * kDegrees - cone.pitch);
    // coneH and coneV are half angles. The second yaw test handles the jump at 180 degrees: 179
    // and -179 differ by 358, which is more than 360 - 32 = 328, so they count as close.
    return (dyaw < coneH || dyaw > 360.0f - coneH) && (dpitch < coneV || dpitch > 360.0f - coneV);
}

// Returns the index of the nearest target within searchDistance and the cone, or -1. The caller
// has to set searchDistance and cameraCone first, as both are read here.
int eMultiTargetThrower::findNextTargetInCone()
{
    float bestDistance = 1000000.0f;
    int best = -1;
    const Cone cone = computeConeData();
    for (size_t i = 0; i < targets.size(); ++i) {
        eEggTarget* target = targets[i];
        if (!target)
            continue;
        Actor* actor = target->getOwner();
        // Targets without an owner or with a disabled one do not count. One already marked as
        // current is passed over, so the search yields a different one.
        if (!actor || !(actor->flags & NODE_ENABLED) || target->isCurrentTarget())
            continue;
        target->setAsCurrentTarget(false);
        const ePoint3 aim = target->getTargetPos();
        const float distance = (aim - cone.origin).length();
        if (distance >= searchDistance || !isInCone(cone, aim))
            continue;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

void eMultiTargetThrower::getNextTarget()
{
    searchDistance = minStrafeTargetDistance;
    // What the camera looks at comes first; the cone of the direction bone is tried when that
    // finds nothing. cameraCone keeps the choice that led to the result, and throwObject tests the
    // target against the same cone.
    cameraCone = true;
    int found = findNextTargetInCone();
    if (found < 0) {
        cameraCone = false;
        found = findNextTargetInCone();
    }
    currentIndex = found;
    eEggTarget* target = getCurrentTarget();
    if (!target) {
        hideSight();
        hasCurrentTarget = false;
        tellCenter(nullptr);
        return;
    }
    tellCenter(target);
    target->setAsCurrentTarget(true);
    hasCurrentTarget = true;
}

// Picks a target for a single throw and does not make it current: neither the sight nor the strafe
// centre changes. It uses the bone's cone and the auto-target distance.
eEggTarget* eMultiTargetThrower::getBestTarget()
{
    cameraCone = false;
    searchDistance = minAutoTargetDistance;
    const int found = findNextTargetInCone();
    return found < 0 ? nullptr : targets[size_t(found)].get();
}

void eMultiTargetThrower::discardTarget()
{
    if (!hasCurrentTarget)
        return;
    // The mark is taken off while currentIndex still names the target.
    if (eEggTarget* t = getCurrentTarget())
        t->setAsCurrentTarget(false);
    hasCurrentTarget = false;
    currentIndex = -1;
    tellCenter(nullptr);
    hideSight();
}

void eMultiTargetThrower::showObjectAtBone()
{
    eEggsFactory* factory = pool;
    eGroup* group = eggGroup;
    if (group)
        group->flags |= NODE_UPDATABLE;
    if (!factory)
        return;
    // If the pool has no free egg, the call ends with the carrying state unchanged.
    eRef<Actor> egg = factory->getNextEgg();
    if (!egg)
        return;
    carried = egg;
    if (group) {
        if (eALBox* box = egg->getALBox()) {
            eTransform* above = group->getParentTransform();
            box->setPos(above ? above->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f));
        }
        eCollisionMgr* manager = currentCollisionMgr();
        eNode* bone = linkBone;
        // The link bone's box is the entry point while the egg is attached, and is reset straight
        // after so that later insertions do not use it.
        if (manager)
            manager->setActiveEntryPoint(bone ? bone->getALBox() : nullptr);
        group->attachChild(egg, -1);
        if (manager)
            manager->setActiveEntryPoint(nullptr);
    }
    // throwObject cleared this flag when the egg last flew, so it is set again before the egg
    // hangs in the group.
    egg->flags |= PIVOT_SRP_INHERIT;
    const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    egg->setInitialSRP(identity);
    egg->local = identity;
    // A group at the scene root does not move with the thrower, so the egg takes the owner's world
    // placement. It is a copy made once and does not follow the owner afterwards.
    if (attachToSceneRoot && owner)
        egg->local = owner->world;
    egg->dirtySphBound();
    eMsg linked("beLinked");
    send(egg, &linked);
    carryingEgg = true;
    // A throw that is already waiting starts its delay again with the new egg.
    throwTimer = 0.0f;
}

void eMultiTargetThrower::throwObject()
{
    // A reference of its own keeps the egg alive through the messages below, whatever their
    // handlers do to "carried".
    eRef<Actor> egg = carried;
    if (!egg)
        return;
    carryingEgg = false;
    eEggTarget* target = nullptr;
    if (hasCurrentTarget) {
        // A chosen target that has left the cone is not aimed at, and no other is sought in its
        // place; the automatic search runs just when nothing was chosen.
        if (eEggTarget* t = getCurrentTarget(); t && isInCone(computeConeData(), t->getTargetPos()))
            target = t;
    } else if (autoTargetSearching) {
        target = getBestTarget();
    }
    // It keeps its place in the group but flies in world coordinates now.
    egg->flags &= ~PIVOT_SRP_INHERIT;
    // The order matters to the receiver. eSwitelikPim, for one, looks for a ceiling above the
    // "eagle" node as soon as "orientation" arrives, so "eagle" goes first, and "startFly" follows
    // once the aim is known.
    eRefMsg eagle("eagle", owner);
    send(egg, &eagle);
    if (eTransform* direction = directionBone) {
        eRefMsg orientation("orientation", direction);
        send(egg, &orientation);
    }
    if (target) {
        target->setBullet(egg);
        eRefMsg aim("aim_to", target);
        send(egg, &aim);
    } else {
        // Sent without a target too, so that an egg used before is told there is nothing to aim
        // at.
        eMsg aim("aim_to");
        send(egg, &aim);
    }
    eMsg fly("startFly");
    send(egg, &fly);
    lastThrown = static_cast<Actor*>(egg);
    carried = nullptr;
    // The wait for "canShow" runs from the moment of the throw.
    showTimer = 0.0f;
}

// A null target is passed on as well, and tells the actor that it has no centre to strafe around.
void eMultiTargetThrower::tellCenter(eEggTarget* target)
{
    if (!owner)
        return;
    eRefMsg msg("strafe_center", target);
    send(owner, &msg);
}

// The text parameter becomes the name of the message passed on; without it the answer is -1.
int eMultiTargetThrower::forward(eMsg* msg, int which)
{
    eString2* text = refParam<eString2>(msg);
    if (!text)
        return -1;
    eMsg out(text->text);
    if (which == FORWARD_ALL) {
        // With several eggs the answer of the last one counts; with none it stays 1.
        int answer = 1;
        if (eEggsFactory* factory = pool)
            for (int i = 0; i < factory->getEggCount(); ++i)
                if (Actor* egg = factory->getEgg(i))
                    answer = factory->send(egg, &out);
        return answer;
    }
    Actor* to = which == FORWARD_CARRIED ? static_cast<Actor*>(carried) : lastThrown.get();
    if (!to) {
        warn(which == FORWARD_CARRIED ? "no object attached." : "no object was released.");
        return 1;
    }
    // The egg sees the original sender, so its reply does not stop at the thrower. This gadget
    // steps in when the message has no sender.
    eObject* from = msg->sender ? msg->sender : this;
    return from->send(to, &out);
}

int eMultiTargetThrower::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("linkBoneName", nullptr, true);
            e->enumProperty("directionBoneName", nullptr, true);
            e->enumProperty("sendALBox", nullptr, true);
            e->enumProperty("createALBox", nullptr, true);
            e->enumAutoBProp3("autoTargetSearching", AUTO_TARGET_SEARCHING, true);
            e->enumAutoFProp3("coneH", CONE_H, 32.0f);
            e->enumAutoFProp3("coneV", CONE_V, 40.0f);
            e->enumAutoFProp3("waitToShowTime", WAIT_TO_SHOW_TIME, 40.0f);
            e->enumAutoFProp3("waitToThrowTime", WAIT_TO_THROW_TIME, 40.0f);
            e->enumAutoBProp3("multiFactory", MULTI_FACTORY, false);
            e->enumAutoBProp3("attachToSceneRoot", ATTACH_TO_SCENE_ROOT, false);
            e->enumAutoSProp3("sightArName", SIGHT_AR_NAME, "");
            e->enumAutoFProp3("minAutoTargetDistance", MIN_AUTO_TARGET_DISTANCE, 1000.0f);
            e->enumAutoFProp3("minStrafeTargetDistance", MIN_STRAFE_TARGET_DISTANCE, 2000.0f);
            e->enumAutoBProp3("sightEnabled", SIGHT_ENABLED, true);
            e->enumMsg("throw", nullptr);
            e->enumMsg("showAtBone", nullptr);
            e->enumStatus("isCarryingEgg", nullptr);
            e->enumStatus("canShow", nullptr);
            e->enumStatus("canThrow", nullptr);
            e->enumMsg("discardTarget", nullptr);
            e->enumMsg("getNextTarget", nullptr);
            e->enumMsg("setDirectionBone", &eTransform::_TypeInfo);
            e->enumMsg("forward", &eString2::_TypeInfo);
            e->enumMsg("forwardToAll", &eString2::_TypeInfo);
            e->enumMsg("forwardToThrown", &eString2::_TypeInfo);
            e->enumEvent("newTargetAcquired", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* thrower = dynamic_cast<eMultiTargetThrower*>(self);
    if (!thrower)
        return eObject::handler(self, msg);
    if (msg->name == "showAtBone") {
        thrower->showObjectAtBone();
        return 1;
    }
    if (msg->name == "throw") {
        // Just notes the request; update makes the throw once the wait is over. A second "throw"
        // before that starts the wait again.
        thrower->throwRequested = true;
        thrower->throwTimer = 0.0f;
        return 1;
    }
    if (msg->name == "getNextTarget") {
        thrower->getNextTarget();
        return 1;
    }
    if (msg->name == "discardTarget") {
        thrower->discardTarget();
        return 1;
    }
    if (msg->name == "setDirectionBone") {
        // A message without a transform clears the bone, and the cone then follows the owner's
        // rotation.
        thrower->directionBone = refParam<eTransform>(msg);
        return 1;
    }
    if (msg->name == "forward")
        return thrower->forward(msg, FORWARD_CARRIED);
    if (msg->name == "forwardToThrown")
        return thrower->forward(msg, FORWARD_THROWN);
    if (msg->name == "forwardToAll")
        return thrower->forward(msg, FORWARD_ALL);
    if (msg->name == "axis_list_entry_created") {
        thrower->entryCreated();
        return 1;
    }
    return eObject::handler(self, msg);
}

// Runs when the manager reports the entry that begin asked for, and has a collision box made there
// for each egg of the pool. The entry point is set around the loop and reset after it, as in
// showObjectAtBone.
void eMultiTargetThrower::entryCreated()
{
    eCollisionMgr* manager = currentCollisionMgr();
    eEggsFactory* factory = pool;
    eNode* bone = linkBone;
    if (!manager || !factory)
        return;
    manager->setActiveEntryPoint(bone ? bone->getALBox() : nullptr);
    for (int i = 0; i < factory->getEggCount(); ++i)
        if (Actor* egg = factory->getEgg(i)) {
            eRefMsg bullet("create_albox_bullet", egg);
            factory->send(manager, &bullet);
        }
    manager->setActiveEntryPoint(nullptr);
}
