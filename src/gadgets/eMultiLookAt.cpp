#include "gadgets/eMultiLookAt.h"

#include "core/messages.h"
#include "script/Actor.h"

// The target class first.
E_REGISTER_CLASS(eMultiLookAtTarget, 0x3c1a9116, Gadget, &eMultiLookAtTarget::handler)
E_REGISTER_CLASS(eMultiLookAt, 0x3c1a9114, Gadget, &eMultiLookAt::handler)

static GadgetMembers multiLookAtMembers(&eMultiLookAt::_TypeInfo,
                                        {
                                            gadgetMember<&eMultiLookAt::maxYawStep>(eMultiLookAt::MAX_YAW_STEP_KEY),
                                            gadgetMember<&eMultiLookAt::time>(eMultiLookAt::TIME_KEY),
                                            gadgetMember<&eMultiLookAt::yawOffset>(eMultiLookAt::YAW_OFFSET_KEY),
                                        });
static GadgetMembers multiLookAtTargetMembers(
    &eMultiLookAtTarget::_TypeInfo,
    {
        gadgetMember<&eMultiLookAtTarget::masterName>(eMultiLookAtTarget::MASTER_NAME_KEY),
        gadgetMember<&eMultiLookAtTarget::offsetX>(eMultiLookAtTarget::OFFSET_X_KEY),
        gadgetMember<&eMultiLookAtTarget::offsetY>(eMultiLookAtTarget::OFFSET_Y_KEY),
        gadgetMember<&eMultiLookAtTarget::offsetZ>(eMultiLookAtTarget::OFFSET_Z_KEY),
    });

eMultiLookAt::eMultiLookAt() = default;
eMultiLookAt::~eMultiLookAt() = default;

void eMultiLookAt::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eMultiLookAt::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void eMultiLookAt::update(eAnimate*) {}

void eMultiLookAt::restart() {}

void eMultiLookAt::addTarget(eMultiLookAtTarget*) {}

void eMultiLookAt::removeTarget(eMultiLookAtTarget*) {}

float eMultiLookAt::directionTo(const ePoint3&) const
{
    return 0.0f;
}

void eMultiLookAt::takeYawFromActor() {}

void eMultiLookAt::dropDeadTargets() {}

int eMultiLookAt::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("maxYawStep", MAX_YAW_STEP_KEY, 1.0f);
            e->enumAutoFProp3("time", TIME_KEY, 10.0f);
            e->enumAutoFProp3("yawOffset", YAW_OFFSET_KEY, 90.0f);
            e->enumEvent("targetReached", nullptr);
            e->enumMsg("enableRotation", nullptr);
            e->enumMsg("disableRotation", nullptr);
            e->enumMsg("notifyCurrentTarget", nullptr);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}

eMultiLookAtTarget::eMultiLookAtTarget() = default;
eMultiLookAtTarget::~eMultiLookAtTarget() = default;

void eMultiLookAtTarget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eMultiLookAtTarget::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void eMultiLookAtTarget::tellMaster(const char*) {}

ePoint3 eMultiLookAtTarget::point() const
{
    return ePoint3(0, 0, 0);
}

int eMultiLookAtTarget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("masterName", MASTER_NAME_KEY, "Enemy01");
            e->enumAutoFProp3("offsetX", OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("offsetY", OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("offsetZ", OFFSET_Z_KEY, 0.0f);
            e->enumMsg("register", nullptr);
            e->enumMsg("unregister", nullptr);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
