#include "game/combat/flyingEgg.h"

#include "collision/ALBox.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/eggFactory.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstdio>

E_REGISTER_CLASS(eEggTarget, 0x3bf45dcd, Gadget, &eEggTarget::handler)
E_REGISTER_CLASS(eFlyingEgg, 0x3bf45ddf, Gadget, &eFlyingEgg::handler)

static GadgetMembers eggTargetMembers(&eEggTarget::_TypeInfo,
                                      {gadgetMember<&eEggTarget::boneName>(eEggTarget::BONE_NAME_KEY)});

// --- the target ---

eEggTarget::eEggTarget() = default;

eEggTarget::~eEggTarget()
{
    leaveThrower();
}

eMultiTargetThrower* eEggTarget::getThrower() const
{
    return thrower;
}

void eEggTarget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (!thrower) {
        eScene* scene = eScene::current();
        eNode* hero = scene ? scene->findNode(eString("$hero")) : nullptr;
        if (hero && hero->instanceOf(&Actor::_TypeInfo))
            thrower = static_cast<eMultiTargetThrower*>(
                static_cast<Actor*>(hero)->findGadget(&eMultiTargetThrower::_TypeInfo));
        else
            std::printf("eEggTarget::begin troubles : no eagle in scene\n");
    }
    bone = nullptr;
    if ((*boneName)[0]) {
        eNode* found = findNode(actor, boneName);
        if (!found)
            error("no bone was found : '%s'. actor was dumped to log.", *boneName);
        bone = found;
    }
    maxCurrentTime = state ? state->getFloatProp(*(name + ".maxCurrentTime"), 5.0f) : 5.0f;
    xOffset = state ? state->getFloatProp(*(name + ".xOffset"), 0.0f) : 0.0f;
    yOffset = state ? state->getFloatProp(*(name + ".yOffset"), 0.0f) : 0.0f;
    zOffset = state ? state->getFloatProp(*(name + ".zOffset"), 0.0f) : 0.0f;
    offsetInLocal = state ? state->getBoolProp(*(name + ".offsetInLocal"), false) : false;
}

void eEggTarget::end(Actor* actor, State* state)
{
    leaveThrower();
    Gadget::end(actor, state);
}

void eEggTarget::leaveThrower()
{
    if (eMultiTargetThrower* t = thrower) {
        setAsCurrentTarget(false);
        setAsEggTarget(false);
        t->removeTarget(this);
    }
}

int eEggTarget::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isCurrentTarget")
        return currentTarget;
    if (statusName == "isEggTarget")
        return eggTarget;
    return Gadget::getStatus(statusName, argument);
}

void eEggTarget::update(eAnimate* animation)
{
    currentTime += (animation ? animation->lastStep : 0.0f);
    if (currentTarget && currentTime >= maxCurrentTime)
        currentTarget = false;
}

void eEggTarget::restart()
{
    leaveThrower();
    currentTarget = false;
    eggTarget = false;
    if (owner) {
        owner->flags |= NODE_VISIBLE;
        owner->setNoCollisionFlags(0);
    }
}

void eEggTarget::setAsCurrentTarget(bool on)
{
    currentTarget = on;
    if (on)
        currentTime = 0.0f;
}

void eEggTarget::setAsEggTarget(bool on)
{
    eggTarget = on;
}

void eEggTarget::setBullet(Actor*) {}

Actor* eEggTarget::getBullet()
{
    return nullptr;
}

ePoint3 eEggTarget::getTargetPos()
{
    if (eNode* b = bone; b && b->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(b)->world.position;
    if (!owner)
        return ePoint3(0.0f, 0.0f, 0.0f);
    const ePoint3 offset(xOffset, yOffset, zOffset);
    const eSRP& world = owner->world;
    return world.position + (offsetInLocal ? world.rotation * offset : offset);
}

int eEggTarget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("maxCurrentTime", nullptr, true);
            e->enumMsg("setEnabled", nullptr);
            e->enumMsg("setDisabled", nullptr);
            e->enumMsg("setInvisible", nullptr);
            e->enumStatus("isEggTarget", nullptr);
            for (const char* p : {"xOffset", "yOffset", "zOffset", "offsetInLocal"})
                e->enumProperty(p, nullptr, true);
            e->enumAutoSProp3("boneName", BONE_NAME_KEY, "");
        }
        return eObject::handler(self, msg);
    }
    auto* target = dynamic_cast<eEggTarget*>(self);
    if (target && msg->name == "setEnabled") {
        if (eMultiTargetThrower* t = target->getThrower())
            t->addTarget(target);
        return 1;
    }
    if (target && msg->name == "setDisabled") {
        target->leaveThrower();
        return 1;
    }
    if (target && msg->name == "setInvisible") {
        if (Actor* a = target->owner) {
            a->flags &= ~NODE_VISIBLE;
            a->setNoCollisionFlags(0x00FF);
        }
        return 1;
    }
    return eObject::handler(self, msg);
}

// --- the egg ---

eFlyingEgg::eFlyingEgg() = default;
eFlyingEgg::~eFlyingEgg() = default;

void eFlyingEgg::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    mode = CARRIED;
}

int eFlyingEgg::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "anyWorldCollision")
        return worldCollision;
    return Gadget::getStatus(statusName, argument);
}

void eFlyingEgg::enter(State*) {}

void eFlyingEgg::update(eAnimate*) {}

void eFlyingEgg::restart()
{
    mode = CARRIED;
    target = nullptr;
}

bool eFlyingEgg::hitTest(const ePoint3&)
{
    return false;
}

int eFlyingEgg::handler(eObject* self, eMsg* msg)
{
    return eObject::handler(self, msg);
}
