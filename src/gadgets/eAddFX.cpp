#include "gadgets/eAddFX.h"

#include "core/messages.h"
#include "scene/Group.h"
#include "scene/Pivot.h"

E_REGISTER_CLASS(eAddFX, 0x465720, Gadget, &eAddFX::handler)

static GadgetMembers addFXMembers(&eAddFX::_TypeInfo,
                                  {
                                      gadgetMember<&eAddFX::fxArName>(eAddFX::FX_AR_NAME_KEY),
                                      gadgetMember<&eAddFX::rootName>(eAddFX::ROOT_NAME_KEY),
                                      gadgetMember<&eAddFX::applyPlaySRP>(eAddFX::APPLY_PLAY_SRP_KEY),
                                  });

eAddFX::eAddFX() = default;
eAddFX::~eAddFX() = default;

void eAddFX::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eAddFX::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void eAddFX::restart() {}

void eAddFX::attachAndPlayAt(const eSRP& placement)
{
    ++playCount;
    lastPlacement = placement;
}

int eAddFX::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("fxArName", FX_AR_NAME_KEY, "");
            e->enumAutoSProp3("rootName", ROOT_NAME_KEY, "");
            e->enumAutoBProp3("applyPlaySRP", APPLY_PLAY_SRP_KEY, true);
            e->enumMsg("restartTarget", nullptr);
            e->enumMsg("attachAndPlay", nullptr);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
