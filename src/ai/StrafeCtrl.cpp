/*
 * Slides an actor sideways, scaled to how much of the way is clear on the walk map. enter measures
 * the clear share into freeFraction, and update applies it, either over a window of animation
 * frames or to the length of the root motion. Both, and the two canStrife statuses, take their
 * side from strafeRotation, which begin, enter and the setRotation message can set; turning the
 * actor does not change it by itself.
 */
#include "ai/StrafeCtrl.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(eStrafeCtrl, 0x3a8c5fc6, ePathCtrl, &eStrafeCtrl::handler)

static GadgetMembers strafeCtrlMembers(&eStrafeCtrl::_TypeInfo,
                                       {
                                           gadgetMember<&eStrafeCtrl::maxDistant>(eStrafeCtrl::MAX_DISTANT_KEY),
                                           gadgetMember<&eStrafeCtrl::startFrame>(eStrafeCtrl::START_FRAME_KEY),
                                           gadgetMember<&eStrafeCtrl::endFrame>(eStrafeCtrl::END_FRAME_KEY),
                                           gadgetMember<&eStrafeCtrl::useDummy>(eStrafeCtrl::USE_DUMMY_KEY),
                                           gadgetMember<&eStrafeCtrl::useRotAtEnter>(eStrafeCtrl::USE_ROT_AT_ENTER_KEY),
                                       });

float sign(float x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}

eStrafeCtrl::eStrafeCtrl() = default;
eStrafeCtrl::~eStrafeCtrl() = default;

void eStrafeCtrl::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
}

void eStrafeCtrl::begin(Actor* a, State* s)
{
    ePathCtrl::begin(a, s);
    if (a)
        strafeRotation = a->getInitialSRP().rotation;
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
    // A root-motion slide is placed by the controller; a frame-window one
    // leaves the actor's own placement controller at work.
    if (a) {
        if (useDummy)
            a->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
        else
            a->flags |= PIVOT_CTRL_APPLIED;
    }
}

// Turns the rotated y axis by a quarter in the ground plane: with no rotation that axis is (0, 1,
// 0), so left is (1, 0, 0). Dropping z makes the result shorter than 1 when the rotation tilts the
// axis.
ePoint3 eStrafeCtrl::leftDirection() const
{
    const ePoint3 b = strafeRotation * ePoint3(0.0f, 1.0f, 0.0f);
    return ePoint3(b.y, -b.x, 0.0f);
}

int eStrafeCtrl::getStatus(const eString& name, eObject* argument)
{
    const bool left = name == "canStrifeL";
    if (!left && name != "canStrifeR")
        return ePathCtrl::getStatus(name, argument);
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        error("%s: status \"%s\" is asked without a number.", getGadgetName(), *name);
    const float s = static_cast<eFloat*>(argument)->value;
    Actor* a = actor;
    eNPCMap* map = getMap();
    if (!a || !map)
        return false;
    const ePoint3& p = a->getWorldSRP().position;
    // With left along +x, a number of 100 tests 100 toward +x for canStrifeL and toward -x for
    // canStrifeR; a negative number swaps them.
    const ePoint3 side = leftDirection() * s;
    return map->canTrace(p, left ? p + side : p - side, 15, 0.5f);
}

void eStrafeCtrl::enter(State* s)
{
    ePathCtrl::enter(s);
    Actor* a = actor;
    if (a && useRotAtEnter)
        strafeRotation = a->getWorldSRP().rotation;

    // How much of the slide is clear, in quarters, each tested 64 beyond.
    freeFraction = 0.0f;
    eNPCMap* map = getMap();
    // A maxDistant of 0 must leave here, before the division by its size below.
    if (!a || !map || maxDistant == 0.0f)
        return;
    const ePoint3 left = leftDirection();
    const ePoint3 p = a->getWorldSRP().position;
    const ePoint3 dir = left * maxDistant / std::fabs(maxDistant);
    const ePoint3 margin = dir * kClearanceMargin;
    const ePoint3 step = left * maxDistant * 0.25f;
    for (int i = 1; i <= 4; ++i) {
        // With maxDistant 200 the probes end at 114, 164, 214 and 264; if the third is blocked,
        // freeFraction stays 0.5 and the slide covers 100. Stopping at the first block keeps clear
        // ground beyond an obstacle from counting.
        if (!map->canTrace(p, p + margin + step * float(i), 15, 0.5f))
            break;
        freeFraction += 0.25f;
    }
}

void eStrafeCtrl::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
    Actor* a = actor;
    if (!a)
        return;
    const ePoint3 left = leftDirection();
    if (!useDummy) {
        // An empty or reversed window means no slide, and leaving here keeps the divisor below
        // positive.
        if (endFrame <= startFrame)
            return;
        eAnimState* playing = animation ? animation->headState() : nullptr;
        eTrack* track = playing ? animation->getTrack(playing->aID) : nullptr;
        if (!track)
            return;
        const float length = track->interval.end - track->interval.start;
        // Time wraps to one pass of the track: at length 40, time 95 gives 15, so a looping track
        // slides again on later passes. A zero length gives not a number, which fails the window
        // test.
        const float f = std::fmod(playing->time, length);
        if (!(startFrame < f && f <= endFrame))
            return;
        // With maxDistant 200, half of it free and a window from 10 to 30, this moves 5 for each
        // unit of frameStep.
        a->local.position = a->local.position + left * freeFraction * maxDistant * frameStep / (endFrame - startFrame);
    } else {
        // Only the length of the root motion counts; its direction gives way to left or right, by
        // the sign of maxDistant.
        const float n = getRelativeCtrlDelta().position.length();
        const float s = maxDistant < 0.0f ? -1.0f : maxDistant > 0.0f ? 1.0f : 0.0f;
        a->local.position = a->local.position + left * s * freeFraction * n;
    }
    a->dirtySphBound();
}

int eStrafeCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoFProp3("maxDistant", MAX_DISTANT_KEY, 0.0f);
            e->enumAutoFProp3("startFrame", START_FRAME_KEY, 0.0f);
            e->enumAutoFProp3("endFrame", END_FRAME_KEY, 0.0f);
            e->enumAutoBProp3("useDummy", USE_DUMMY_KEY, false);
            e->enumAutoBProp3("useRotAtEnter", USE_ROT_AT_ENTER_KEY, false);
            e->enumMsg("setRotation", &eTransform::_TypeInfo);
            e->enumStatus("canStrifeL", &eFloat::_TypeInfo);
            e->enumStatus("canStrifeR", &eFloat::_TypeInfo);
        }
    } else if (msg->name == "setRotation") {
        // Only a node gives sides; the base answers the message either way.
        auto* strafe = dynamic_cast<eStrafeCtrl*>(self);
        // Read once: later turns of the node are not followed, and with useRotAtEnter the next
        // enter overwrites it.
        if (eTransform* node = refParam<eTransform>(msg); strafe && node)
            strafe->strafeRotation = node->getWorldSRP().rotation;
    }
    return ePathCtrl::handler(self, msg);
}
