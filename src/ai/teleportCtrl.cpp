#include "ai/teleportCtrl.h"

#include "ai/naviCtrl.h"
#include "ai/naviPoint.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eTeleportCtrl, 0xfac13022, Gadget, &eTeleportCtrl::handler)

static GadgetMembers teleportCtrlMembers(&eTeleportCtrl::_TypeInfo,
                                         {gadgetMember<&eTeleportCtrl::teleportTime>(eTeleportCtrl::TELEPORT_TIME_KEY)});

eTeleportCtrl::eTeleportCtrl() = default;
eTeleportCtrl::~eTeleportCtrl()
{
    naviCtrl = nullptr;
}

void eTeleportCtrl::serialize(eArchive& ar)
{
    ar << naviCtrl;
}

void eTeleportCtrl::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    naviCtrl = static_cast<eNaviCtrl*>(findGadget(s, &eNaviCtrl::_TypeInfo));
}

void eTeleportCtrl::enter(State*) {}

void eTeleportCtrl::update(eAnimate*) {}

void eTeleportCtrl::restart()
{
    elapsed = 0.0f;
    moving = false;
}

int eTeleportCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("teleport");
            e->enumAutoFProp3("teleportTime", TELEPORT_TIME_KEY, 0.0f);
        }
    }
    return eObject::handler(self, msg);
}
