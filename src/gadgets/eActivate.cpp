#include "gadgets/eActivate.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eActivate, 0x358e5a86, Gadget, &eActivate::handler)

eActivate::eActivate() = default;
eActivate::~eActivate() = default;

void eActivate::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    type = state ? state->getIntProp(*(name + ".type"), 0) : 0;
}

int eActivate::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("activate", nullptr);
            e->enumMsg("sendToParent", &eString2::_TypeInfo);
            e->enumMsg("sendToChildren", &eString2::_TypeInfo);
            e->enumMsg("traverseToChildren", &eString2::_TypeInfo);
            e->enumProperty("type", &eFloat::_TypeInfo, true);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
