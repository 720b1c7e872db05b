#include "gadgets/rollCtrl.h"

#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"
#include "game/hero/padgadget.h"
#include "scene/Transform.h"

E_REGISTER_CLASS(eRollCtrl, 0xf001a031, Gadget, &eRollCtrl::handler)

static GadgetMembers rollMembers(&eRollCtrl::_TypeInfo,
                                 {
                                     gadgetMember<&eRollCtrl::maxRoll>(eRollCtrl::MAX_ROLL_KEY),
                                     gadgetMember<&eRollCtrl::rollFactor>(eRollCtrl::ROLL_FACTOR_KEY),
                                     gadgetMember<&eRollCtrl::interpolation>(eRollCtrl::INTERPOLATION_KEY),
                                     gadgetMember<&eRollCtrl::axsis>(eRollCtrl::AXSIS_KEY),
                                 });

eRollCtrl::eRollCtrl() = default;
eRollCtrl::~eRollCtrl() = default;

void eRollCtrl::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eRollCtrl::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

int eRollCtrl::getStatus(const eString& statusName, eObject* argument)
{
    return Gadget::getStatus(statusName, argument);
}

void eRollCtrl::update(eAnimate*) {}

void eRollCtrl::restart() {}

void eRollCtrl::setTransform(eTransform*) {}

int eRollCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("maxRoll", MAX_ROLL_KEY, 0.0f);
            e->enumAutoFProp3("rollFactor", ROLL_FACTOR_KEY, 0.0f);
            e->enumAutoFProp3("interpolation", INTERPOLATION_KEY, 0.25f);
            e->enumAutoIProp3("axsis", AXSIS_KEY, 1);
            e->enumMsg("activate", nullptr);
            e->enumMsg("deactivate", nullptr);
            e->enumMsg("setTransform", &eTransform::_TypeInfo);
            e->enumMsg("setPadGadget", &ePadGadget::_TypeInfo);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
