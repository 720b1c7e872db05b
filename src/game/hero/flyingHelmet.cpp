#include "game/hero/flyingHelmet.h"

#include "core/messages.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eFlyingHelmetPhysics, 0x2FEDC, eJumpPhysics, &eFlyingHelmetPhysics::handler)

static GadgetMembers helmetMembers(&eFlyingHelmetPhysics::_TypeInfo,
                                   {gadgetMember<&eFlyingHelmetPhysics::maxHeight>(eFlyingHelmetPhysics::MAX_HEIGHT)});

int eFlyingHelmetPhysics::getStatus(const eString& name, eObject* argument)
{
    if (name == "canFlyUp")
        return canFlyUp();
    // The airborne statuses as the airborne mode answers them; the rest as
    // every mode does.
    if (name == "overGroundHeightGT" || name == "absLastGroundPointDiffGT" || name == "absAverageZVelocityLT")
        return eJumpPhysics::getStatus(name, argument);
    return ePhysics::getStatus(name, argument);
}

int eFlyingHelmetPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoFProp3("maxHeight", MAX_HEIGHT, 300.0f);
            e->enumStatus("canFlyUp", nullptr);
            e->enumMsg("acquireZ", nullptr);
        }
    } else if (msg->name == "acquireZ") {
        if (auto* h = dynamic_cast<eFlyingHelmetPhysics*>(self)) {
            if (h->owner)
                h->_acquiredZ = h->owner->getWorldSRP().position.z;
            return 1;
        }
    }
    return eJumpPhysics::handler(self, msg);
}
