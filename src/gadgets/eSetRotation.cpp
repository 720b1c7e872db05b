#include "gadgets/eSetRotation.h"

#include "core/messages.h"

E_REGISTER_CLASS(eSetRotation, 0x3c1a9145, eLookAtCtrl, &eSetRotation::handler)

static GadgetMembers setRotationMembers(&eSetRotation::_TypeInfo,
                                        {
                                            gadgetMember<&eSetRotation::maxTime>(eSetRotation::MAX_TIME_KEY),
                                        });

eSetRotation::eSetRotation() = default;
eSetRotation::~eSetRotation() = default;

void eSetRotation::begin(Actor* actor, State* state)
{
    eLookAtCtrl::begin(actor, state);
}

void eSetRotation::end(Actor* actor, State* state)
{
    eLookAtCtrl::end(actor, state);
}

void eSetRotation::update(eAnimate*) {}

void eSetRotation::restart()
{
    eLookAtCtrl::restart();
}

void eSetRotation::setRotation(float) {}

void eSetRotation::applyCurrent() {}

int eSetRotation::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("setRotation", &eFloat::_TypeInfo);
            e->enumAutoFProp3("maxTime", MAX_TIME_KEY, 10.0f);
        }
    return eLookAtCtrl::handler(self, msg);
}
