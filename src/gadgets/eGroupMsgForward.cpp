#include "gadgets/eGroupMsgForward.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eGroupMsgForward, 0x3f1a9215, Gadget, &eGroupMsgForward::handler)

static GadgetMembers groupMsgForwardMembers(&eGroupMsgForward::_TypeInfo,
                                            {
                                                gadgetMember<&eGroupMsgForward::actorType>(
                                                    eGroupMsgForward::ACTOR_TYPE_KEY),
                                            });

eGroupMsgForward::eGroupMsgForward() = default;
eGroupMsgForward::~eGroupMsgForward() = default;

void eGroupMsgForward::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eGroupMsgForward::end(Actor* actor, State* state)
{
    actors.clear();
    Gadget::end(actor, state);
}

void eGroupMsgForward::forward(const eString&, eObject*) {}

int eGroupMsgForward::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("actorType", ACTOR_TYPE_KEY, "prad");
            e->enumMsg("forward", &eString2::_TypeInfo);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
