/*
 * Turns an actor toward the hero and back on a timer. enter fixes the start rotation and two
 * constant rates; update computes the yaw afresh from these and phaseTime instead of adding to the
 * last yaw, so rounding does not build up. Once turningOut and turningBack are both down, update
 * leaves the rotation alone.
 */
#include "ai/DirAttack.h"

#include "ai/pathCtrl.h"
#include "scene/Animate.h"
#include "script/Actor.h"

#include <cstdint>

// No vocabulary: the root handler answers nothing.
E_REGISTER_CLASS(eDirAttack, 0x3a24c384, Gadget, &eObject::handler)

eDirAttack::eDirAttack() = default;
eDirAttack::~eDirAttack() = default;

void eDirAttack::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eDirAttack::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
}

void eDirAttack::enter(State*)
{
    turnOutTime = kTurnOutTime;
    turnBackTime = kTurnBackTime;
    maxTurn = kMaxTurn;
    turningOut = true;
    turningBack = false;
    phaseTime = 0.0f;
    turnOutRate = 0.0f;
    turnBackRate = 0.0f;
    Actor* a = owner;
    if (!a)
        return;
    const eSRP& world = a->getWorldSRP();
    startRotation = world.rotation;

    // Without a hero there is nowhere to turn: the snap keeps the heading.
    eTransform* hero = ePathCtrl::heroNode();
    if (!hero)
        return;
    const ePoint3& h = hero->getLocalSRP().position;
    const int target = ePathCtrl::bearingOf(world.position.x - h.x, world.position.y - h.y);
    const int current = ePathCtrl::yawOf(startRotation);
    const int largest = ePathCtrl::toUnits(ePathCtrl::kUnitsPerDegree * maxTurn);
    const int d = ePathCtrl::cappedTurn(target, current, largest);
    // Both rates cover the same signed angle d: a hero 100 degrees off is capped to 80, giving
    // about 5.33 degrees a tick out and 6.67 back.
    turnOutRate = float(d) / turnOutTime;
    turnBackRate = float(d) / turnBackTime;
}

void eDirAttack::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a)
        return;
    phaseTime += animation ? animation->lastStep : 0.0f;
    if (turningOut && phaseTime > turnOutTime) {
        turningOut = false;
        turningBack = true;
        // The excess carries over: a step of 30 leaves 15, which is past the 12 of the way back,
        // so the next test ends the snap in this same update.
        phaseTime -= turnOutTime;
    }
    if (turningBack && phaseTime > turnBackTime) {
        // Back exactly where it began, tilt and all.
        a->local.rotation = startRotation;
        a->dirtySphBound();
        turningBack = false;
    }
    if (!turningOut && !turningBack)
        return;

    const float base = float(ePathCtrl::yawOf(startRotation));
    const float yaw = turningOut ? base + turnOutRate * phaseTime
                                 : base + turnOutRate * turnOutTime - turnBackRate * phaseTime;
    a->local.rotation = ePathCtrl::yawQuat(ePathCtrl::toUnits(yaw));
    a->dirtySphBound();
}
