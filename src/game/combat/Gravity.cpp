#include "game/combat/Gravity.h"

#include "ai/pathFinder.h"
#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "render/TriMesh.h"
#include "scene/Pivot.h"

E_REGISTER_CLASS(eGravitation, 0x3BD892F0, Gadget, &eGravitation::handler)

static GadgetMembers gravitationMembers(
    &eGravitation::_TypeInfo,
    {gadgetMember<&eGravitation::gravityFactor>(eGravitation::GRAVITY_FACTOR_KEY),
     gadgetMember<&eGravitation::useGravitation>(eGravitation::USE_GRAVITATION_KEY),
     gadgetMember<&eGravitation::castShadow>(eGravitation::CAST_SHADOW_KEY),
     gadgetMember<&eGravitation::shadowMesh>(eGravitation::SHADOW_MESH_KEY),
     gadgetMember<&eGravitation::shadowScale>(eGravitation::SHADOW_SCALE_KEY),
     gadgetMember<&eGravitation::useWorldSRP>(eGravitation::USE_WORLD_SRP_KEY),
     gadgetMember<&eGravitation::useGT>(eGravitation::USE_GT_KEY),
     gadgetMember<&eGravitation::startSpeed>(eGravitation::START_SPEED_KEY),
     gadgetMember<&eGravitation::useProps>(eGravitation::USE_PROPS_KEY)});

eGravitation::eGravitation() = default;
eGravitation::~eGravitation() = default;
void eGravitation::begin(Actor* actor, State* state) { Gadget::begin(actor, state); }
void eGravitation::end(Actor* actor, State* state) { Gadget::end(actor, state); }
int eGravitation::getStatus(const eString& name, eObject* argument)
{
    if (name == "isOnTheFloor")
        return onTheFloor;
    return Gadget::getStatus(name, argument);
}
void eGravitation::enter(State*) {}
void eGravitation::update(eAnimate*) {}
void eGravitation::restart() { Gadget::restart(); }
void eGravitation::layShadow(Actor*) {}

int eGravitation::handler(eObject* self, eMsg* msg)
{
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumStatus("isOnTheFloor", nullptr);
        e->enumAutoFProp3("gravityFactor", GRAVITY_FACTOR_KEY, 5.0f);
        e->enumAutoBProp3("useGravitation", USE_GRAVITATION_KEY, true);
        e->enumAutoBProp3("castShadow", CAST_SHADOW_KEY, false);
        e->enumAutoSProp3("shadowMesh", SHADOW_MESH_KEY, "");
        e->enumAutoFProp3("shadowScale", SHADOW_SCALE_KEY, 1.0f);
        e->enumAutoBProp3("useWorldSRP", USE_WORLD_SRP_KEY, false);
        e->enumAutoBProp3("useGT", USE_GT_KEY, true);
        e->enumAutoFProp3("startSpeed", START_SPEED_KEY, 0.0f);
        e->enumAutoBProp3("useProps", USE_PROPS_KEY, true);
        e->enumMsg("setStartSpeed", &eFloat::_TypeInfo);
        e->enumMsg("setGravityFactor", &eFloat::_TypeInfo);
        return eObject::handler(self, msg);
    }
    auto* g = dynamic_cast<eGravitation*>(self);
    if (g && msg->name == "setStartSpeed") {
        // A parameter of another class leaves the fall as it is.
        if (eFloat* v = refParam<eFloat>(msg)) {
            g->msgStartSpeed = v->value;
            g->fallSpeed = 0.0f;
            g->onTheFloor = false;
        }
        return 1;
    }
    if (g && msg->name == "setGravityFactor") {
        if (eFloat* v = refParam<eFloat>(msg))
            g->msgGravityFactor = v->value;
        return 1;
    }
    return eObject::handler(self, msg);
}
