/*
 * Steers an actor's rotation toward the hero a little each frame. update first lets the path
 * controller record the frame step, then works out a capped yaw, adds an optional tilt and writes
 * a blend of the old and new rotations. enter must run before it, as it decides whether the root
 * motion is applied afterwards.
 */
#include "ai/targetingCtrl.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>
#include <cstdint>

E_REGISTER_CLASS(eTargeting, 0xf002a029, eEmptyCtrl, &eTargeting::handler)

static GadgetMembers targetingMembers(
    &eTargeting::_TypeInfo,
    {
        gadgetMember<&eTargeting::pitchInterpolationFactor>(eTargeting::PITCH_INTERPOLATION_FACTOR_KEY),
        gadgetMember<&eTargeting::angleOffset>(eTargeting::ANGLE_OFFSET_KEY),
    });

eTargeting::eTargeting() = default;
eTargeting::~eTargeting() = default;

void eTargeting::serialize(eArchive& ar)
{
    eEmptyCtrl::serialize(ar);
}

void eTargeting::begin(Actor* a, State* s)
{
    eEmptyCtrl::begin(a, s);
}

void eTargeting::enter(State* s)
{
    eEmptyCtrl::enter(s);
    // A turret turns in place unless its state asks for the root motion too.
    ignoreDummy = s ? s->getBoolProp("ctrl.ignoreDummy", true) : true;
}

void eTargeting::update(eAnimate* animation)
{
    // Comes first because it sets frameStep, which scales the turn limit below.
    ePathCtrl::update(animation);
    Actor* a = actor;
    eTransform* hero = heroNode();
    if (!a || !hero)
        return;

    const eSRP& world = a->getWorldSRP();
    const ePoint3& h = hero->getLocalSRP().position;
    int target = bearingOf(world.position.x - h.x, world.position.y - h.y);
    // Wraps the sum into signed 16 bits: 170 degrees plus an offset of 20 becomes -170, not 190.
    target = int16_t(uint16_t(unsigned(target + toUnits(kUnitsPerDegree * angleOffset))));
    const int current = yawOf(world.rotation);
    // At the default 32 degrees and a frame step of 1 this is 5825 units. For a level actor with
    // the hero 90 degrees aside, the yaw advances by 32 degrees, and the half-way blend below
    // writes about 16.
    const int largest = toUnits(kUnitsPerDegree * maxTurnAngle * frameStep);
    const int turn = cappedTurn(target, current, largest);
    eQuat yaw = yawQuat(current + turn);

    if (pitchInterpolationFactor > 0.0f) {
        ePoint3 d = h - a->local.position;
        d.lengthUnify();
        const float across = std::sqrt(d.x * d.x + d.y * d.y);
        // Straight above or below there is no side to tilt toward.
        if (across > 0.005f) {
            // Zero for a hero at the same height, as atan2(-1, 0) is minus a quarter turn; 45
            // degrees up gives plus an eighth of a turn, 45 degrees down minus an eighth.
            const int pitch = toUnits(kUnitsPerRadian * (1.5707951f + std::atan2(-across, d.z)));
            ePoint3 axis = yaw * ePoint3(1.0f, 0.0f, 0.0f);
            axis.lengthUnify();
            const eQuat tilted = yaw * eQuat(axis, pitch, true);
            yaw.slerp(yaw, tilted, pitchInterpolationFactor);
        }
    }

    eQuat r;
    r.lerp(world.rotation, yaw, 0.5f);
    a->local.rotation = r;
    a->dirtySphBound();

    if (!ignoreDummy)
        eEmptyCtrl::update(animation);
}

int eTargeting::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumProperty("ctrl.ignoreDummy", nullptr, false);
            e->enumAutoFProp3("pitchInterpolationFactor", PITCH_INTERPOLATION_FACTOR_KEY, 0.0f);
            e->enumAutoFProp3("angleOffset", ANGLE_OFFSET_KEY, 0.0f);
        }
    }
    return eEmptyCtrl::handler(self, msg);
}
