/*
 * Registers EventNotes as a gadget class whose handler records each message's name, except for
 * property enumerations, and answers none.
 */
#include "actorGadgetRig.h"

namespace actorgadget {

E_REGISTER_CLASS(EventNotes, 0x7E5C1010, Gadget, &EventNotes::handler)

int EventNotes::handler(eObject* self, eMsg* msg)
{
    if (auto* n = dynamic_cast<EventNotes*>(self))
        if (!msg->instanceOf(&eEnumMsg::_TypeInfo))
            n->heard.push_back(*msg->name);
    return -1;
}

} // namespace actorgadget
