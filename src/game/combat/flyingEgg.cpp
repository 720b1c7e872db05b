#include "game/combat/flyingEgg.h"

#include "core/messages.h"
#include "game/combat/eggFactory.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstdio>

E_REGISTER_CLASS(eEggTarget, 0x3bf45dcd, Gadget, &eEggTarget::handler)

eEggTarget::eEggTarget() = default;
eEggTarget::~eEggTarget() = default;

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
    if (!state)
        return;
    xOffset = state->getFloatProp(*(name + ".xOffset"), 0.0f);
    yOffset = state->getFloatProp(*(name + ".yOffset"), 0.0f);
    zOffset = state->getFloatProp(*(name + ".zOffset"), 0.0f);
    offsetInLocal = state->getBoolProp(*(name + ".offsetInLocal"), false);
}

void eEggTarget::restart()
{
    if (eMultiTargetThrower* t = thrower)
        t->removeTarget(this);
}

ePoint3 eEggTarget::getTargetPos()
{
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
            e->enumMsg("setEnabled", nullptr);
            e->enumMsg("setDisabled", nullptr);
            for (const char* p : {"xOffset", "yOffset", "zOffset", "offsetInLocal"})
                e->enumProperty(p, nullptr, true);
        }
        return eObject::handler(self, msg);
    }
    auto* target = dynamic_cast<eEggTarget*>(self);
    eMultiTargetThrower* t = target ? target->getThrower() : nullptr;
    if (target && msg->name == "setEnabled") {
        if (t)
            t->addTarget(target);
        return 1;
    }
    if (target && msg->name == "setDisabled") {
        if (t)
            t->removeTarget(target);
        return 1;
    }
    return eObject::handler(self, msg);
}
