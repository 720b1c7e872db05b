#include "gadgets/NeckCtrl.h"

#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eNeckCtrl, 0x3bb4efbe, eLookAtCtrl, &eNeckCtrl::handler)

namespace {
// A float property written into one coordinate of a point member.
template <ePoint3 eNeckCtrl::*P, float ePoint3::*C>
GadgetMember pointMember(int key)
{
    return {key, PROP_FLOAT, [](Gadget* gadget, const GadgetMemberValue& value) {
                auto* neck = dynamic_cast<eNeckCtrl*>(gadget);
                if (!neck)
                    return false;
                (neck->*P).*C = value.f;
                return true;
            }};
}
} // namespace

static GadgetMembers neckMembers(
    &eNeckCtrl::_TypeInfo,
    {
        gadgetMember<&eNeckCtrl::pitchMaxAngle>(eNeckCtrl::PITCH_MAX_ANGLE_KEY),
        gadgetMember<&eNeckCtrl::pitchMinAngle>(eNeckCtrl::PITCH_MIN_ANGLE_KEY),
        gadgetMember<&eNeckCtrl::yawMaxAngle>(eNeckCtrl::YAW_MAX_ANGLE_KEY),
        gadgetMember<&eNeckCtrl::yawMinAngle>(eNeckCtrl::YAW_MIN_ANGLE_KEY),
        pointMember<&eNeckCtrl::refOffset, &ePoint3::x>(eNeckCtrl::REF_OFFSET_X_KEY),
        pointMember<&eNeckCtrl::refOffset, &ePoint3::y>(eNeckCtrl::REF_OFFSET_Y_KEY),
        pointMember<&eNeckCtrl::refOffset, &ePoint3::z>(eNeckCtrl::REF_OFFSET_Z_KEY),
        gadgetMember<&eNeckCtrl::referenceBone>(eNeckCtrl::REFERENCE_BONE_KEY),
        pointMember<&eNeckCtrl::localTargetOffset, &ePoint3::x>(eNeckCtrl::LOCAL_TARGET_OFFSET_X_KEY),
        pointMember<&eNeckCtrl::localTargetOffset, &ePoint3::y>(eNeckCtrl::LOCAL_TARGET_OFFSET_Y_KEY),
        pointMember<&eNeckCtrl::localTargetOffset, &ePoint3::z>(eNeckCtrl::LOCAL_TARGET_OFFSET_Z_KEY),
        gadgetMember<&eNeckCtrl::useProceduralAnimation>(eNeckCtrl::USE_PROCEDURAL_ANIMATION_KEY),
        gadgetMember<&eNeckCtrl::proceduralAnimationScale>(eNeckCtrl::PROCEDURAL_ANIMATION_SCALE_KEY),
        gadgetMember<&eNeckCtrl::proceduralAnimationTempo>(eNeckCtrl::PROCEDURAL_ANIMATION_TEMPO_KEY),
        gadgetMember<&eNeckCtrl::targetOffsetApliedOnTargetMove>(eNeckCtrl::TARGET_OFFSET_ON_MOVE_KEY),
    });

eNeckCtrl::eNeckCtrl() = default;
eNeckCtrl::~eNeckCtrl() = default;

void eNeckCtrl::begin(Actor* actor, State* state)
{
    eLookAtCtrl::begin(actor, state);
}

int eNeckCtrl::getStatus(const eString& statusName, eObject* argument)
{
    return eLookAtCtrl::getStatus(statusName, argument);
}

void eNeckCtrl::enter(State* state)
{
    eLookAtCtrl::enter(state);
}

void eNeckCtrl::update(eAnimate* animation)
{
    eLookAtCtrl::update(animation);
}

void eNeckCtrl::restart()
{
    eLookAtCtrl::restart();
}

bool eNeckCtrl::heroInsight(float)
{
    return false;
}

int eNeckCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumBProp2("enablePitch", false);
            e->enumIProp2("pitchAxis", 1);
            e->enumBProp2("pitchPostRotated", false);
            e->enumAutoFProp3("pitchMaxAngle", PITCH_MAX_ANGLE_KEY, 45.0f);
            e->enumAutoFProp3("pitchMinAngle", PITCH_MIN_ANGLE_KEY, -45.0f);
            e->enumAutoFProp3("yawMaxAngle", YAW_MAX_ANGLE_KEY, 45.0f);
            e->enumAutoFProp3("yawMinAngle", YAW_MIN_ANGLE_KEY, -45.0f);
            e->enumAutoFProp3("refOffset.x", REF_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("refOffset.y", REF_OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("refOffset.z", REF_OFFSET_Z_KEY, 0.0f);
            e->enumAutoSProp3("referenceBone", REFERENCE_BONE_KEY, "");
            e->enumBProp2("enableYaw", false);
            e->enumBProp2("yawPostRotated", false);
            e->enumIProp2("yawAxis", 1);
            e->enumFProp2("yawMult", 1.0f);
            e->enumFProp2("pitchMult", 1.0f);
            e->enumAutoFProp3("localTargetOffset.x", LOCAL_TARGET_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("localTargetOffset.y", LOCAL_TARGET_OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("localTargetOffset.z", LOCAL_TARGET_OFFSET_Z_KEY, 0.0f);
            e->enumAutoBProp3("useProceduralAnimation", USE_PROCEDURAL_ANIMATION_KEY, false);
            e->enumAutoFProp3("proceduralAnimationScale", PROCEDURAL_ANIMATION_SCALE_KEY, 0.3f);
            e->enumAutoFProp3("proceduralAnimationTempo", PROCEDURAL_ANIMATION_TEMPO_KEY, 1.0f);
            e->enumAutoBProp3("targetOffsetApliedOnTargetMove", TARGET_OFFSET_ON_MOVE_KEY, false);
            e->enumStatus("heroInsight", &eFloat::_TypeInfo);
            e->enumMsg("activate", nullptr);
            e->enumMsg("deactivate", nullptr);
            e->enumMsg("disablePitch", nullptr);
            e->enumMsg("enablePitch", nullptr);
            e->enumMsg("setTarget", &eTransform::_TypeInfo);
        }
    return eLookAtCtrl::handler(self, msg);
}
