#include "game/hero/jumping.h"

#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/hero/behaviour.h"
#include "game/hero/edge.h"
#include "game/hero/history.h"
#include "script/Actor.h"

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

void eJumpPhysics::collisionResponse()
{
    ePhysics::collisionResponse();
    ledgeSearch = true;
}

void eJumpPhysics::checkEnv()
{
    ePhysics::checkEnv();
    if (ledgeSearch) {
        ledgeSearch = false;
        detectEdge();
    }
}

bool eJumpPhysics::detectEdge()
{
    eEdgeIsectAction finder;
    finder.detectorRadius = edgeDetectorR;
    finder.heroPosition = targetSRP.position;
    finder.heroRotation = targetSRP.rotation;
    finder.detectorOffset = ePoint3(0.0f, -edgeDetectorY, edgeDetectorZ);
    if (eALBox* box = owner->getALBox())
        finder.iterateColliders(box);
    if (!finder.found)
        return false;

    eHistory::EdgeRecord& edge = history->edge;
    edge.normal = finder.outwardNormal;
    edge.grab = finder.grabPoint;
    edge.start = finder.edgeStart;
    edge.end = finder.edgeEnd;
    edge.node = finder.edgeNode;
    if (eEdgePhysics* hang = edgePhysics) {
        ePoint3 at = targetSRP.position;
        eQuat rotation = targetSRP.rotation;
        hang->computeWorldEdgeNavy(at, rotation, 1);
        if (!hang->checkCutCollision(targetSRP.position, at))
            history->toggleEnvFlagOn(eHistory::ENV_EDGE);
    }
    return true;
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
