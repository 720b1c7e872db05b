#include "gadgets/eDzwig.h"

#include "core/messages.h"
#include "game/hero/padgadget.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "sound/SndEmiter.h"

E_REGISTER_CLASS(eDzwig, 0x3bb66553, Gadget, &eDzwig::handler)
E_REGISTER_CLASS(eDzwigSoundCallback, 0x9983556, eSoundCallback, &eObject::handler)

bool eDzwigSoundCallback::update(eSound*, eAnimate*, float, float)
{
    return true;
}

eDzwig::eDzwig() = default;
eDzwig::~eDzwig() = default;

void eDzwig::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eDzwig::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void eDzwig::update(eAnimate*) {}
void eDzwig::restart() {}
void eDzwig::start() {}
void eDzwig::countMoney() {}
void eDzwig::addCoins() {}
void eDzwig::step(float, float) {}
void eDzwig::stopSounds() {}
void eDzwig::setOffsets() {}

eExtraPosMultiCtrl* eDzwig::takeTransform(const eString&, eRef<eNode>&)
{
    return nullptr;
}

int eDzwig::handler(eObject* self, eMsg* msg)
{
    if (self && msg->name == "getItemToCollectTypeTo") {
        if (auto* query = dynamic_cast<eIntMsg*>(msg)) {
            query->param = ITEM_TO_COLLECT;
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
