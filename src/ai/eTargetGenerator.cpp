#include "ai/eTargetGenerator.h"

#include "ai/enemyMap.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eTargetGenerator, 0x3be0acf2, Gadget, &eTargetGenerator::handler)

eTargetGenerator::eTargetGenerator() = default;
eTargetGenerator::~eTargetGenerator() = default;

void eTargetGenerator::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    map = nullptr;
}

void eTargetGenerator::enter(State*) {}

void eTargetGenerator::update(eAnimate*) {}

void eTargetGenerator::restart()
{
    map = nullptr;
}

bool eTargetGenerator::generateTarget()
{
    return false;
}

int eTargetGenerator::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("generateTarget", &eNPCMap::_TypeInfo);
            e->enumMsg("setPosFromTarget", nullptr);
            e->enumEvent("cantGenerate", nullptr);
            e->enumEvent("generated", nullptr);
        }
        return eObject::handler(self, msg);
    }
    return eObject::handler(self, msg);
}
