#include "game/combat/eggFactory.h"

#include "core/Cloner.h"
#include "core/fileio.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "scene/Factory.h"
#include "scene/Group.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/actorScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

E_REGISTER_CLASS(eEggsFactory, 0x3BF54C3F, Gadget, &eEggsFactory::handler)
E_REGISTER_CLASS(eMultiTargetThrower, 0x3bf54ddf, Gadget, &eMultiTargetThrower::handler)

static GadgetMembers throwerMembers(&eMultiTargetThrower::_TypeInfo,
                                    {gadgetMember<&eMultiTargetThrower::minStrafeTargetDistance>(
                                        eMultiTargetThrower::MIN_STRAFE_TARGET_DISTANCE)});

// --- the pool ---

int eEggsFactory::_InstanceCount = 0;

eEggsFactory::eEggsFactory()
{
    ++_InstanceCount;
}

eEggsFactory::~eEggsFactory()
{
    releaseEggs();
    --_InstanceCount;
}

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

    const int n = maxEggs > 0 ? maxEggs : 0;
    eggs.create(0, n);
    freeFlags.create(0, n);
    for (int i = 0; i < n; ++i) {
        eCloner cloner(eCloner::ShareData);
        eRef<Actor> egg(static_cast<Actor*>(cloner.cloneObject(static_cast<Actor*>(tmpl))));
        compileScene(egg);
        char eggName[256];
        std::snprintf(eggName, sizeof eggName, "%s%2d", *tmpl->getName(), i);
        egg->setName(eggName);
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
    if (!script && !theFactory.find(meshName, &loadActor) &&
        (!eFS::staysInDiscFolder(n) || !eFS::fileExists(*(eFS::getBuildPath() + n))))
        errorf("eEggsFactory::begin : cannot load actor : %s", n);
    eRef<eRefCounter> loaded = theFactory.clone(meshName, &loadActor);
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
    if (statusName == "isFreeEgg") {
        for (bool f : freeFlags)
            if (f)
                return 1;
        return 0;
    }
    return Gadget::getStatus(statusName, argument);
}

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
    if (pool && msg->name == "traverse" && msg->instanceOf(&eTraverseMsg::_TypeInfo)) {
        if (eTraverseAction2* action = static_cast<eTraverseMsg*>(msg)->action)
            for (Actor* egg : pool->eggs)
                if (egg)
                    egg->traverse(*action);
        return 1;
    }
    return eObject::handler(self, msg);
}

// --- the thrower ---

eMultiTargetThrower::eMultiTargetThrower() = default;
eMultiTargetThrower::~eMultiTargetThrower() = default;

namespace {

// The node a qualified bone property of the thrower names; null for an
// empty name, fatal for a name that matches nothing in the actor.
eNode* namedBone(Actor* actor, State* state, const eString& key)
{
    const char* bone = state ? state->getStringProp(*key, "") : "";
    if (!bone[0])
        return nullptr;
    eNode* node = actor->findNode(eString(bone));
    if (!node)
        errorf("no bone named '%s' in actor '%s'", bone, *actor->getName());
    return node;
}

} // namespace

void eMultiTargetThrower::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (!linkBone) {
        eNode* bone = namedBone(actor, state, name + ".linkBoneName");
        if (bone && !bone->instanceOf(&eGroup::_TypeInfo))
            errorf("no bone named '%s' in actor '%s'", *bone->getName(), *actor->getName());
        linkBone = bone ? bone : actor;
    }
    if (!directionBone) {
        eNode* bone = namedBone(actor, state, name + ".directionBoneName");
        if (bone && !bone->instanceOf(&eTransform::_TypeInfo))
            errorf("no bone named '%s' in actor '%s'", *bone->getName(), *actor->getName());
        directionBone = static_cast<eTransform*>(bone);
    }
    pool = static_cast<eEggsFactory*>(findGadget(state, &eEggsFactory::_TypeInfo));
    if (!pool)
        errorf("gadget eMultiTargetThrower needs eEggsFactory in actor %s", *actor->getName());
    current = nullptr;
}

void eMultiTargetThrower::showObjectAtBone()
{
    eEggsFactory* factory = pool;
    eNode* bone = linkBone;
    if (!factory || !bone || !bone->instanceOf(&eGroup::_TypeInfo))
        return;
    eRef<Actor> egg = factory->getNextEgg();
    if (!egg)
        return;
    static_cast<eGroup*>(bone)->attachChild(egg, -1);
    egg->flags |= PIVOT_SRP_INHERIT;
    const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    egg->setInitialSRP(identity);
    egg->local = identity;
    egg->dirtySphBound();
    carried = egg;
    eMsg linked("beLinked");
    send(egg, &linked);
}

void eMultiTargetThrower::throwObject()
{
    eRef<Actor> egg = carried;
    if (!egg)
        return;
    carried = nullptr;
    // It stays where it hangs but flies in world coordinates from now on.
    egg->flags &= ~PIVOT_SRP_INHERIT;
    eRefMsg eagle("eagle", owner);
    send(egg, &eagle);
    if (eTransform* direction = directionBone) {
        eRefMsg orientation("orientation", direction);
        send(egg, &orientation);
    }
    eMsg aim("aim_to");
    send(egg, &aim);
    eMsg fly("startFly");
    send(egg, &fly);
}

void eMultiTargetThrower::restart()
{
    current = nullptr;
    if (carried && carried->getParent())
        carried->detach();
    carried = nullptr;
}

eEggTarget* eMultiTargetThrower::getCurrentTarget() const
{
    return current;
}

void eMultiTargetThrower::addTarget(eEggTarget* target)
{
    if (!target)
        return;
    for (const eWeakRef<eEggTarget>& t : targets)
        if (t.get() == target)
            return;
    targets.push_back(target);
}

void eMultiTargetThrower::removeTarget(eEggTarget* target)
{
    // Targets that died meanwhile go as well.
    const size_t before = targets.size();
    std::erase_if(targets, [&](const eWeakRef<eEggTarget>& t) { return !t.get() || t.get() == target; });
    if (targets.size() == before || !target || target != current.get())
        return;
    current = nullptr;
    tellCenter(nullptr);
    getNextTarget();
}

void eMultiTargetThrower::getNextTarget()
{
    eEggTarget* best = nullptr;
    if (owner) {
        const ePoint3& from = owner->world.position;
        float bestDistance = minStrafeTargetDistance;
        for (const eWeakRef<eEggTarget>& t : targets) {
            eEggTarget* target = t.get();
            if (!target || target == current.get())
                continue;
            const float d = (target->getTargetPos() - from).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = target;
            }
        }
    }
    current = best;
    tellCenter(best);
}

void eMultiTargetThrower::discardTarget()
{
    if (!current)
        return;
    current = nullptr;
    tellCenter(nullptr);
}

void eMultiTargetThrower::tellCenter(eEggTarget* target)
{
    if (!owner)
        return;
    eRefMsg msg("strafe_center", target);
    send(owner, &msg);
}

int eMultiTargetThrower::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("minStrafeTargetDistance", MIN_STRAFE_TARGET_DISTANCE, 2000.0f);
            e->enumProperty("linkBoneName", nullptr, true);
            e->enumProperty("directionBoneName", nullptr, true);
            e->enumMsg("throw", nullptr);
            e->enumMsg("showAtBone", nullptr);
            e->enumMsg("discardTarget", nullptr);
            e->enumMsg("getNextTarget", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* thrower = dynamic_cast<eMultiTargetThrower*>(self);
    if (thrower && msg->name == "showAtBone") {
        thrower->showObjectAtBone();
        return 1;
    }
    if (thrower && msg->name == "throw") {
        thrower->throwObject();
        return 1;
    }
    if (thrower && msg->name == "getNextTarget") {
        thrower->getNextTarget();
        return 1;
    }
    if (thrower && msg->name == "discardTarget") {
        thrower->discardTarget();
        return 1;
    }
    return eObject::handler(self, msg);
}
