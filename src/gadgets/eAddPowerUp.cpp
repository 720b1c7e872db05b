#include "gadgets/eAddPowerUp.h"

#include "core/messages.h"
#include "scene/Ctrl.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eAddPowerUp, 0x3e1ca1fd, Gadget, &eAddPowerUp::handler)

static GadgetMembers addPowerUpMembers(
    &eAddPowerUp::_TypeInfo,
    {
        gadgetMember<&eAddPowerUp::reattachToParentSpace>(eAddPowerUp::REATTACH_TO_PARENT_SPACE_KEY),
        gadgetMember<&eAddPowerUp::useXformScale>(eAddPowerUp::USE_XFORM_SCALE_KEY),
        gadgetMember<&eAddPowerUp::attachToSceneRoot>(eAddPowerUp::ATTACH_TO_SCENE_ROOT_KEY),
    });

eAddPowerUp::eAddPowerUp() = default;
eAddPowerUp::~eAddPowerUp() = default;

void eAddPowerUp::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    billboarding = false;
}

void eAddPowerUp::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

int eAddPowerUp::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isTargetVisible")
        return 0;
    return Gadget::getStatus(statusName, argument);
}

void eAddPowerUp::update(eAnimate*) {}

void eAddPowerUp::restart()
{
    billboarding = false;
}

void eAddPowerUp::reattachToParentSpaceOf(eGroup*) {}

int eAddPowerUp::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("nodeName", &eString2::_TypeInfo, true);
            e->enumProperty("powerUpName", &eString2::_TypeInfo, true);
            e->enumMsg("detach", nullptr);
            e->enumAutoBProp3("reattachToParentSpace", REATTACH_TO_PARENT_SPACE_KEY, false);
            e->enumAutoBProp3("useXformScale", USE_XFORM_SCALE_KEY, false);
            e->enumAutoBProp3("attachToSceneRoot", ATTACH_TO_SCENE_ROOT_KEY, false);
            e->enumStatus("isTargetVisible", nullptr);
            e->enumMsg("forward", &eString2::_TypeInfo);
            e->enumMsg("enableBillboarding", nullptr);
            e->enumMsg("disableBillboarding", nullptr);
            e->enumMsg("enableAtXform", &eTransform::_TypeInfo);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
