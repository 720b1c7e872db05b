#include "gadgets/eCloneChild.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eCloneChild, 0x3d819cf1, Gadget, &eCloneChild::handler)

eCloneChild::eCloneChild() = default;
eCloneChild::~eCloneChild() = default;

void eCloneChild::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

int eCloneChild::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumProperty("numClones", &eFloat::_TypeInfo, true);
    return Gadget::_TypeInfo.handler(self, msg);
}
