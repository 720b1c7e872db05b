#include "game/combat/eKolec.h"

#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"

E_REGISTER_CLASS(eKolec, 0x3d0fb836, Gadget, &eKolec::handler)

static GadgetMembers kolecMembers(&eKolec::_TypeInfo,
                                  {gadgetMember<&eKolec::animRateMin>(eKolec::ANIM_RATE_MIN_KEY),
                                   gadgetMember<&eKolec::animRateMax>(eKolec::ANIM_RATE_MAX_KEY)});

eKolec::eKolec() = default;
eKolec::~eKolec() = default;
void eKolec::begin(Actor* actor, State* state) { Gadget::begin(actor, state); }
void eKolec::update(eAnimate*) {}
void eKolec::restart() { Gadget::restart(); }
void eKolec::enableRot(float) {}
void eKolec::setRandomRate() {}

int eKolec::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("enableRot", &eFloat::_TypeInfo);
            e->enumMsg("disableRot", nullptr);
            e->enumMsg("setRandomRate", nullptr);
            e->enumAutoFProp3("animRateMin", ANIM_RATE_MIN_KEY, 1.0f);
            e->enumAutoFProp3("animRateMax", ANIM_RATE_MAX_KEY, 1.0f);
        }
        return eObject::handler(self, msg);
    }
    auto* k = dynamic_cast<eKolec*>(self);
    if (!k)
        return eObject::handler(self, msg);
    if (msg->name == "enableRot") {
        // A period of another class is no period: the spike stays as it is.
        if (eFloat* p = refParam<eFloat>(msg))
            k->enableRot(p->value);
        return 1;
    }
    if (msg->name == "disableRot") {
        k->rotating = false;
        return 1;
    }
    if (msg->name == "setRandomRate") {
        k->setRandomRate();
        return 1;
    }
    return eObject::handler(self, msg);
}
