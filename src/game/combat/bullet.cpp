#include "game/combat/bullet.h"

#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eBullet, 0x3b2d7566, Gadget, &eBullet::handler)

namespace {

// "initOffset.x", ".y", ".z": one component of the start offset each.
template <float ePoint3::*C>
GadgetMember offsetMember(int key)
{
    return {key, PROP_FLOAT, [](Gadget* gadget, const GadgetMemberValue& value) {
                eBullet* b = dynamic_cast<eBullet*>(gadget);
                if (!b)
                    return false;
                b->initOffset.*C = value.f;
                return true;
            }};
}

} // namespace

static GadgetMembers bulletMembers(
    &eBullet::_TypeInfo,
    {gadgetMember<&eBullet::initSpeed>(eBullet::INIT_SPEED_KEY),
     gadgetMember<&eBullet::acceleration>(eBullet::ACCELERATION_KEY),
     gadgetMember<&eBullet::targetingFactor>(eBullet::TARGETING_FACTOR_KEY),
     gadgetMember<&eBullet::axsis>(eBullet::AXSIS_KEY), gadgetMember<&eBullet::zOffset>(eBullet::Z_OFFSET_KEY),
     gadgetMember<&eBullet::sphereSize>(eBullet::SPHERE_SIZE_KEY),
     offsetMember<&ePoint3::x>(eBullet::INIT_OFFSET_X_KEY), offsetMember<&ePoint3::y>(eBullet::INIT_OFFSET_Y_KEY),
     offsetMember<&ePoint3::z>(eBullet::INIT_OFFSET_Z_KEY), gadgetMember<&eBullet::align>(eBullet::ALIGN_KEY),
     gadgetMember<&eBullet::autotargeting>(eBullet::AUTOTARGETING_KEY),
     gadgetMember<&eBullet::enableInterpolationToTargetAtStart>(eBullet::INTERPOLATION_AT_START_KEY),
     gadgetMember<&eBullet::interpolationFactorAtStart>(eBullet::INTERPOLATION_FACTOR_KEY)});

eBullet::eBullet() = default;
eBullet::~eBullet() = default;

void eBullet::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    flying = false;
    velocity = ePoint3(0.0f, 0.0f, 0.0f);
}

int eBullet::getStatus(const eString& name, eObject* argument)
{
    return Gadget::getStatus(name, argument);
}

void eBullet::update(eAnimate*) {}

void eBullet::restart()
{
    flying = false;
}

void eBullet::launch() {}

float eBullet::sweepStep(float, float)
{
    return 1.0f;
}

ePoint3 eBullet::axisOfCode(int)
{
    return ePoint3(0.0f, 0.0f, 0.0f);
}

int eBullet::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("finishFlying", nullptr);
            for (const char* m : {"setInvisible", "setVisible", "enableThrow", "stop", "hitHero", "return"})
                e->enumMsg(m, nullptr);
            e->enumAutoFProp3("initSpeed", INIT_SPEED_KEY, 32.0f);
            e->enumAutoFProp3("acceleration", ACCELERATION_KEY, 0.1f);
            e->enumAutoFProp3("targetingFactor", TARGETING_FACTOR_KEY, 0.03f);
            e->enumAutoFProp3("axsis", AXSIS_KEY, 3.0f);
            e->enumAutoFProp3("zOffset", Z_OFFSET_KEY, 10.0f);
            e->enumAutoFProp3("sphereSize", SPHERE_SIZE_KEY, 32.0f);
            e->enumAutoFProp3("initOffset.x", INIT_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("initOffset.y", INIT_OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("initOffset.z", INIT_OFFSET_Z_KEY, 0.0f);
            e->enumAutoBProp3("align", ALIGN_KEY, true);
            e->enumAutoBProp3("autotargeting", AUTOTARGETING_KEY, false);
            e->enumAutoBProp3("enableInterpolationToTargetAtStart", INTERPOLATION_AT_START_KEY, true);
            e->enumAutoFProp3("interpolationFactorAtStart", INTERPOLATION_FACTOR_KEY, 0.5f);
            e->enumStatus("isCollideWithHero", &eFloat::_TypeInfo);
            e->enumEvent("worldCollision", nullptr);
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
