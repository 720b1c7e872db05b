#include "ai/plaszczka.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(ePlaszczka, 0xf0c1a024, eWalk, &ePlaszczka::handler)

ePlaszczka::ePlaszczka() = default;
ePlaszczka::~ePlaszczka() = default;

void ePlaszczka::enter(State*) {}

void ePlaszczka::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
}

void ePlaszczka::restart()
{
    walking = false;
}

int ePlaszczka::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumEvent("goalReached", nullptr);
    }
    return ePathCtrl::handler(self, msg);
}
