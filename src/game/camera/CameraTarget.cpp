#include "game/camera/CameraTarget.h"

#include "core/messages.h"

E_REGISTER_CLASS(eCameraTarget, 0xca3e7a10, Gadget, &eCameraTarget::handler)

static GadgetMembers cameraTargetMembers(&eCameraTarget::_TypeInfo,
                                         {gadgetMember<&eCameraTarget::_lookAtH>(eCameraTarget::LOOK_AT_H)});

void eCameraTarget::notifyChange(const ePoint3& before, const ePoint3& after)
{
    heightChange += after.z - before.z;
}

// Messages go on to the object's handler, not the gadget's.
int eCameraTarget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoFProp3("lookAtH", LOOK_AT_H, 120.0f);
    return eObject::handler(self, msg);
}
