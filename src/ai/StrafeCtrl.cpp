#include "ai/StrafeCtrl.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eStrafeCtrl, 0x3a8c5fc6, ePathCtrl, &eStrafeCtrl::handler)

static GadgetMembers strafeCtrlMembers(&eStrafeCtrl::_TypeInfo,
                                       {
                                           gadgetMember<&eStrafeCtrl::maxDistant>(eStrafeCtrl::MAX_DISTANT_KEY),
                                           gadgetMember<&eStrafeCtrl::startFrame>(eStrafeCtrl::START_FRAME_KEY),
                                           gadgetMember<&eStrafeCtrl::endFrame>(eStrafeCtrl::END_FRAME_KEY),
                                           gadgetMember<&eStrafeCtrl::useDummy>(eStrafeCtrl::USE_DUMMY_KEY),
                                           gadgetMember<&eStrafeCtrl::useRotAtEnter>(eStrafeCtrl::USE_ROT_AT_ENTER_KEY),
                                       });

float sign(float x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}

eStrafeCtrl::eStrafeCtrl() = default;
eStrafeCtrl::~eStrafeCtrl() = default;

void eStrafeCtrl::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
}

void eStrafeCtrl::begin(Actor* a, State* s)
{
    ePathCtrl::begin(a, s);
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
}

ePoint3 eStrafeCtrl::leftDirection() const
{
    const ePoint3 b = strafeRotation * ePoint3(0.0f, 1.0f, 0.0f);
    return ePoint3(b.y, -b.x, 0.0f);
}

int eStrafeCtrl::getStatus(const eString& name, eObject* argument)
{
    return ePathCtrl::getStatus(name, argument);
}

void eStrafeCtrl::enter(State* s)
{
    ePathCtrl::enter(s);
}

void eStrafeCtrl::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
}

int eStrafeCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoFProp3("maxDistant", MAX_DISTANT_KEY, 0.0f);
            e->enumAutoFProp3("startFrame", START_FRAME_KEY, 0.0f);
            e->enumAutoFProp3("endFrame", END_FRAME_KEY, 0.0f);
            e->enumAutoBProp3("useDummy", USE_DUMMY_KEY, false);
            e->enumAutoBProp3("useRotAtEnter", USE_ROT_AT_ENTER_KEY, false);
            e->enumMsg("setRotation", &eTransform::_TypeInfo);
            e->enumStatus("canStrifeL", &eFloat::_TypeInfo);
            e->enumStatus("canStrifeR", &eFloat::_TypeInfo);
        }
    }
    return ePathCtrl::handler(self, msg);
}
