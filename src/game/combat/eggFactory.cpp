#include "game/combat/eggFactory.h"

#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "script/Actor.h"

#include <algorithm>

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
    if (eggs.length() > 0)
        return;
    Gadget::begin(actor, state);
}

void eEggsFactory::end(Actor* actor, State* state)
{
    releaseEggs();
    Gadget::end(actor, state);
}

int eEggsFactory::getStatus(const eString& name, eObject* argument)
{
    if (name == "isFreeEgg") {
        for (bool f : freeFlags)
            if (f)
                return 1;
        return 0;
    }
    return Gadget::getStatus(name, argument);
}

void eEggsFactory::update(eAnimate*) {}

void eEggsFactory::restart() {}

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
    eggs.empty();
    freeFlags.empty();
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
    }
    return eObject::handler(self, msg);
}

// --- the thrower ---

eMultiTargetThrower::eMultiTargetThrower() = default;
eMultiTargetThrower::~eMultiTargetThrower() = default;

void eMultiTargetThrower::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    current = nullptr;
}

void eMultiTargetThrower::showObjectAtBone() {}

void eMultiTargetThrower::throwObject() {}

void eMultiTargetThrower::restart()
{
    current = nullptr;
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
