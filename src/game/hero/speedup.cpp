/*
 * Turns one frame's root motion into the hero's target placement, the displacement handed back and
 * the velocity kept in the history.
 */
#include "game/hero/speedup.h"

#include "core/messages.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"

E_REGISTER_CLASS(eSpeedUpPhysics, 0x2df08, eWalkingPhysics, &eSpeedUpPhysics::handler)

static GadgetMembers speedUpMembers(&eSpeedUpPhysics::_TypeInfo,
                                    {gadgetMember<&eSpeedUpPhysics::rotInertia>(eSpeedUpPhysics::ROT_INERTIA)});

eSpeedUpPhysics::eSpeedUpPhysics() = default;
eSpeedUpPhysics::~eSpeedUpPhysics() = default;

ePoint3 eSpeedUpPhysics::padResponse()
{
    // A paused animation moves nothing and keeps the last velocity.
    if (!(frameStep > 1e-6f)) {
        targetSRP = startSRP;
        return ePoint3(0.0f, 0.0f, 0.0f);
    }
    const float scale = moveOnTheWall ? 0.2f : 1.0f;
    eQuat rot = startSRP.rotation;
    if (pad->isOutSideDeadZone() || pad->autoEyeDirectionEnabled)
        rot = pad->getInterpolatedRotation();
    // Against a wall with a start scale of 2, the factor is 0.2 * 2 = 0.4 of the animation's step.
    const ePoint3 local = ctrlDelta.position * ctrlDelta.scale * (scale * startSRP.scale);
    // Turned by the new rotation, not the starting one, so a turn already bends this frame's step.
    const ePoint3 d = rot * local;
    targetSRP.position = startSRP.position + d;
    targetSRP.rotation = rot;
    // The early return keeps frameStep above 1e-6 here, so this never divides by zero.
    history->velocity = d / frameStep;
    return d;
}

int eSpeedUpPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoFProp3("rotInertia", ROT_INERTIA, 0.1f);
        }
    }
    // Every message goes on to the walking mode, "enum" included.
    return eWalkingPhysics::handler(self, msg);
}
