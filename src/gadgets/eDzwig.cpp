#include "gadgets/eDzwig.h"

#include "core/messages.h"

E_REGISTER_CLASS(eDzwig, 0x3bb66553, Gadget, &eDzwig::handler)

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
