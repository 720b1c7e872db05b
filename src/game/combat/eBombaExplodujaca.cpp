#include "game/combat/eBombaExplodujaca.h"

#include "ai/enemyMap.h"
#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eBombaExplodujaca, 0x3DEC4BC6, Gadget, &eBombaExplodujaca::handler)

static GadgetMembers bombMembers(
    &eBombaExplodujaca::_TypeInfo,
    {gadgetMember<&eBombaExplodujaca::flyTime>(eBombaExplodujaca::FLY_TIME_KEY),
     gadgetMember<&eBombaExplodujaca::predictionDist>(eBombaExplodujaca::PREDICTION_DIST_KEY),
     gadgetMember<&eBombaExplodujaca::maxHeight>(eBombaExplodujaca::MAX_HEIGHT_KEY),
     gadgetMember<&eBombaExplodujaca::enableRotation>(eBombaExplodujaca::ENABLE_ROTATION_KEY),
     gadgetMember<&eBombaExplodujaca::enableCelownik>(eBombaExplodujaca::ENABLE_CELOWNIK_KEY),
     gadgetMember<&eBombaExplodujaca::allowRequiredRot>(eBombaExplodujaca::ALLOW_REQUIRED_ROT_KEY),
     gadgetMember<&eBombaExplodujaca::enableFollow>(eBombaExplodujaca::ENABLE_FOLLOW_KEY)});

eBombaExplodujaca::eBombaExplodujaca() = default;
eBombaExplodujaca::~eBombaExplodujaca() = default;

void eBombaExplodujaca::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    naviTargetName = "undefined";
}

int eBombaExplodujaca::getStatus(const eString& name, eObject* argument)
{
    return Gadget::getStatus(name, argument);
}

void eBombaExplodujaca::update(eAnimate*) {}

void eBombaExplodujaca::restart()
{
    progress = 0.0f;
    flying = false;
    map = nullptr;
}

bool eBombaExplodujaca::generateMapTarget()
{
    return false;
}

void eBombaExplodujaca::generateNaviTarget() {}
void eBombaExplodujaca::generateNamedNaviTarget() {}
void eBombaExplodujaca::generateFlyParams() {}
void eBombaExplodujaca::align() {}

eQuat eBombaExplodujaca::computeFollowRotation(const ePoint3&)
{
    return eQuat(0.0f, 0.0f, 0.0f, 1.0f);
}

int eBombaExplodujaca::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("align", nullptr);
            e->enumMsg("flyTo", &eTransform::_TypeInfo);
            e->enumMsg("flyToMap", &eNPCMap::_TypeInfo);
            e->enumMsg("flyToMap", nullptr);
            e->enumMsg("flyToNavi", nullptr);
            e->enumMsg("setNaviTargetName", &eString2::_TypeInfo);
            e->enumMsg("flyToNamedNavi", nullptr);
            e->enumEvent("targetReached", nullptr);
            e->enumEvent("cantFly", nullptr);
            e->enumStatus("isNearBomb", &eTransform::_TypeInfo);
            e->enumAutoFProp3("flyTime", FLY_TIME_KEY, -1.0f);
            e->enumAutoFProp3("predictionDist", PREDICTION_DIST_KEY, -450.0f);
            e->enumAutoFProp3("maxHeight", MAX_HEIGHT_KEY, -1.0f);
            e->enumAutoBProp3("enableRotation", ENABLE_ROTATION_KEY, true);
            e->enumAutoBProp3("enableCelownik", ENABLE_CELOWNIK_KEY, true);
            e->enumAutoBProp3("allowRequiredRot", ALLOW_REQUIRED_ROT_KEY, true);
            e->enumAutoBProp3("enableFollow", ENABLE_FOLLOW_KEY, false);
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
