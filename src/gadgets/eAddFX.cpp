#include "gadgets/eAddFX.h"

#include "core/messages.h"

E_REGISTER_CLASS(eAddFX, 0x465720, Gadget, &eAddFX::handler)

eAddFX::eAddFX() = default;
eAddFX::~eAddFX() = default;

void eAddFX::attachAndPlayAt(const eSRP& placement)
{
    ++playCount;
    lastPlacement = placement;
}

int eAddFX::handler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}
