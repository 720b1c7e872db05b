#include "gadgets/ePadRot.h"

#include "core/messages.h"
#include "game/hero/padgadget.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(ePadRot, 0x3c1a9105, eLookAtCtrl, &ePadRot::handler)

static GadgetMembers padRotMembers(&ePadRot::_TypeInfo,
                                   {
                                       gadgetMember<&ePadRot::minYaw>(ePadRot::MIN_YAW_KEY),
                                       gadgetMember<&ePadRot::maxYaw>(ePadRot::MAX_YAW_KEY),
                                       gadgetMember<&ePadRot::minPitch>(ePadRot::MIN_PITCH_KEY),
                                       gadgetMember<&ePadRot::maxPitch>(ePadRot::MAX_PITCH_KEY),
                                       gadgetMember<&ePadRot::secondAxis>(ePadRot::SECOND_AXIS_KEY),
                                       gadgetMember<&ePadRot::yawStep>(ePadRot::YAW_STEP_KEY),
                                       gadgetMember<&ePadRot::pitchStep>(ePadRot::PITCH_STEP_KEY),
                                       gadgetMember<&ePadRot::allowPadManipulation>(ePadRot::ALLOW_PAD_MANIPULATION_KEY),
                                       gadgetMember<&ePadRot::showSight>(ePadRot::SHOW_SIGHT_KEY),
                                   });

ePadRot::ePadRot() = default;
ePadRot::~ePadRot() = default;

void ePadRot::begin(Actor* actor, State* state)
{
    eLookAtCtrl::begin(actor, state);
}

void ePadRot::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void ePadRot::update(eAnimate*) {}

void ePadRot::restart()
{
    eLookAtCtrl::restart();
}

void ePadRot::setSightVisible(bool) {}

void ePadRot::findOrBuildSight() {}

int ePadRot::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("minYaw", MIN_YAW_KEY, -45.0f);
            e->enumAutoFProp3("maxYaw", MAX_YAW_KEY, 45.0f);
            e->enumAutoFProp3("minPitch", MIN_PITCH_KEY, -15.0f);
            e->enumAutoFProp3("maxPitch", MAX_PITCH_KEY, 15.0f);
            e->enumAutoIProp3("secondAxis", SECOND_AXIS_KEY, 0);
            e->enumAutoFProp3("yawStep", YAW_STEP_KEY, 10.0f);
            e->enumAutoFProp3("pitchStep", PITCH_STEP_KEY, 10.0f);
            e->enumAutoBProp3("allowPadManipulation", ALLOW_PAD_MANIPULATION_KEY, false);
            e->enumAutoBProp3("showSight", SHOW_SIGHT_KEY, false);
            e->enumMsg("setAnglesToZero", nullptr);
            e->enumMsg("showSight", nullptr);
            e->enumMsg("hideSight", nullptr);
            e->enumMsg("enableSpeed", nullptr);
            e->enumMsg("disableSpeed", nullptr);
        }
    return eLookAtCtrl::handler(self, msg);
}
