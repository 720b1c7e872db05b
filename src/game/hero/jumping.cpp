#include "game/hero/jumping.h"

#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/hero/behaviour.h"
#include "game/hero/edge.h"
#include "game/hero/history.h"
#include "script/Actor.h"

#include <algorithm>

E_REGISTER_CLASS(eJumpPhysics, 0x2df03, ePhysics, &eJumpPhysics::handler)

#define JUMP_MEMBERS                                                                                  \
    gadgetMember<&eJumpPhysics::allowRotation>(eJumpPhysics::ALLOW_ROTATION),                        \
        gadgetMember<&eJumpPhysics::rotInertia>(eJumpPhysics::ROT_INERTIA),                          \
        gadgetMember<&eJumpPhysics::edgeDetectorR>(eJumpPhysics::EDGE_DETECTOR_R),                   \
        gadgetMember<&eJumpPhysics::edgeDetectorY>(eJumpPhysics::EDGE_DETECTOR_Y),                   \
        gadgetMember<&eJumpPhysics::edgeDetectorZ>(eJumpPhysics::EDGE_DETECTOR_Z)
static GadgetMembers jumpMembers(&eJumpPhysics::_TypeInfo, {JUMP_MEMBERS});
// The ledge mode is registered under ePhysics, not under this class, so its
// properties do not reach these members through the registry: it is given
// them itself.
static GadgetMembers edgeJumpMembers(&eEdgePhysics::_TypeInfo, {JUMP_MEMBERS});

eJumpPhysics::eJumpPhysics() = default;

eJumpPhysics::~eJumpPhysics()
{
    gravity = nullptr;
}

void eJumpPhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    gravity = static_cast<eGravity*>(findGadget(state, &eGravity::_TypeInfo));
    if (!gravity)
        error("no gravity. Referenced from eJumpPhysics in actor : '%s'", *actor->getName());
    edgePhysics = static_cast<eEdgePhysics*>(findGadget(state, &eEdgePhysics::_TypeInfo));
}

int eJumpPhysics::getStatus(const eString& name, eObject* argument)
{
    return ePhysics::getStatus(name, argument);
}

void eJumpPhysics::enter(State* state)
{
    ePhysics::enter(state);
}

void eJumpPhysics::leave(State* state)
{
    ePhysics::leave(state);
}

void eJumpPhysics::update(eAnimate* animation)
{
    ePhysics::update(animation);
}

void eJumpPhysics::restart()
{
    ePhysics::restart();
}

void eJumpPhysics::sendEvents()
{
    ePhysics::sendEvents();
}

ePoint3 eJumpPhysics::padResponse()
{
    return ePhysics::padResponse();
}

float eJumpPhysics::timeScaleAt(float scaledTime, float scaleTime)
{
    return 2.0f - std::max(scaledTime, 0.5f * scaleTime) / scaleTime;
}

ePoint3 eJumpPhysics::naviArc(const ePoint3& start, const ePoint3& delta, float t)
{
    return ePoint3(start.x + delta.x * t, start.y + delta.y * t, start.z + 400.0f * t + (delta.z - 400.0f) * t * t);
}

int eJumpPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoBProp3("allowRotation", ALLOW_ROTATION, false);
            e->enumAutoFProp3("rotInertia", ROT_INERTIA, 0.1f);
            e->enumAutoFProp3("edgeDetectorR", EDGE_DETECTOR_R, 0.0f);
            e->enumAutoFProp3("edgeDetectorY", EDGE_DETECTOR_Y, 0.0f);
            e->enumAutoFProp3("edgeDetectorZ", EDGE_DETECTOR_Z, 0.0f);
        }
    return ePhysics::handler(self, msg);
}
