#include "game/combat/PowerUp.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/pushableObject.h"
#include "game/hero/springtrunk.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstring>

E_REGISTER_CLASS(ePowerUp, 0x2f550, Gadget, &ePowerUp::handler)
E_REGISTER_CLASS(ePowerUpManager, 0x2f551, Gadget, &ePowerUpManager::handler)

int ePowerUp::typeOf(const char* text)
{
    // Compared in this order; no text gives 3.
    static const struct {
        const char* text;
        int type;
    } table[] = {
        {"silver_medal", 0}, {"bonus_cristal", 1}, {"speed_up", 4},         {"power_glove", 5},
        {"boomerang", 6},    {"big_heart", 8},     {"small_heart", 7},      {"eagle_flying_egg", 9},
        {"checkpoint", 10},  {"flying_helmet", 11}, {"power_star", 2},
    };
    for (const auto& t : table)
        if (!std::strcmp(text, t.text))
            return t.type;
    return -1;
}

void ePowerUp::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    const char* text = state ? state->getStringProp("powerUp", "type", "") : "";
    type = typeOf(text);
    if (type < 0)
        errorf("%s: unknown powerUp type : %s", actor ? *actor->getName() : "", text);
}

int ePowerUp::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("powerUp");
            e->enumProperty("powerUp.type", nullptr, false);
            e->enumEvent("eaten", nullptr);
            e->enumMsg("setInvisible", nullptr);
            e->enumMsg("forceEat", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* p = static_cast<ePowerUp*>(self);
    // Only medals, crystals and stars are items to collect.
    if (p && msg->name == "getItemToCollectTypeTo" && p->type >= 0 && p->type < 3) {
        if (auto* query = dynamic_cast<eIntMsg*>(msg)) {
            query->param = p->type;
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

eSpringTrunk2* ePowerUpManager::getSpringTrunk() const
{
    return springTrunk.get();
}

void ePowerUpManager::setSpringTrunk(eSpringTrunk2* trunk)
{
    springTrunk = trunk;
    if (owner) {
        eMsg msg("springTrunk2");
        send(owner, &msg);
    }
}

int ePowerUpManager::getStatus(const eString& name, eObject* argument)
{
    if (name == "pushDirection") {
        auto* push = owner ? static_cast<ePushPhysics*>(owner->findGadget(&ePushPhysics::_TypeInfo)) : nullptr;
        return push && push->checkDemandDirection(0.9f);
    }
    return Gadget::getStatus(name, argument);
}

int ePowerUpManager::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("pushObject", nullptr);
            e->enumStatus("pushDirection", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* m = static_cast<ePowerUpManager*>(self);
    if (m && msg->name == "push_me") {
        if (m->owner) {
            eMsg pushObject("pushObject");
            m->send(m->owner, &pushObject);
        }
        return 1;
    }
    if (m && msg->name == "on_spring_trunk_2") {
        auto* ref = dynamic_cast<eRefMsg*>(msg);
        eRefCounter* object = ref ? static_cast<eRefCounter*>(ref->param) : nullptr;
        if (!object || !object->instanceOf(&eSpringTrunk2::_TypeInfo)) {
            warningf("ePowerUpManager: on_spring_trunk_2 without a spring trunk ignored");
            return 1;
        }
        m->setSpringTrunk(static_cast<eSpringTrunk2*>(object));
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
