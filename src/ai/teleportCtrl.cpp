/*
 * Moves its owner to a navigation point, at once or in a straight line over teleportTime. begin
 * looks up the state's navigation controller, enter asks it for a target, and update carries out a
 * timed move, guarded by the moving flag.
 */
#include "ai/teleportCtrl.h"

#include "ai/naviCtrl.h"
#include "ai/naviPoint.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eTeleportCtrl, 0xfac13022, Gadget, &eTeleportCtrl::handler)

static GadgetMembers teleportCtrlMembers(&eTeleportCtrl::_TypeInfo,
                                         {gadgetMember<&eTeleportCtrl::teleportTime>(eTeleportCtrl::TELEPORT_TIME_KEY)});

eTeleportCtrl::eTeleportCtrl() = default;
eTeleportCtrl::~eTeleportCtrl()
{
    naviCtrl = nullptr;
}

void eTeleportCtrl::serialize(eArchive& ar)
{
    ar << naviCtrl;
}

void eTeleportCtrl::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    naviCtrl = static_cast<eNaviCtrl*>(findGadget(s, &eNaviCtrl::_TypeInfo));
}

void eTeleportCtrl::enter(State*)
{
    eNaviCtrl* navi = naviCtrl;
    // Each entry asks for a new target. A missing controller and a missing point both end in the
    // error below.
    eNaviPoint* point = navi ? navi->generateTarget() : nullptr;
    Actor* a = owner;
    if (!point)
        error("%s: Cant find navi point for Teleport Ctrl !!!!!", a ? *a->getName() : "");
    destination = point;
    if (!a)
        return;
    // With no travel time the whole move happens here, and moving stays false so that update does
    // nothing.
    if (teleportTime == 0.0f) {
        moving = false;
        a->local.position = point->getLocalSRP().position;
        a->dirtySphBound();
        a->local.rotation = point->getLocalSRP().rotation;
        a->dirtySphBound();
        return;
    }
    moving = true;
    startPosition = a->getWorldSRP().position;
    elapsed = 0.0f;
}

void eTeleportCtrl::update(eAnimate* animation)
{
    if (!moving)
        return;
    Actor* a = owner;
    eNaviPoint* point = destination;
    // A point gone from the level ends the move where the actor is.
    if (!a || !point) {
        moving = false;
        return;
    }
    // Without an animation no time passes and the move waits.
    elapsed += animation ? animation->lastStep : 0.0f;
    // Read every frame, so a point that itself moves is followed.
    const eSRP& to = point->getLocalSRP();
    // Tested before the division below, which a teleportTime of zero therefore does not reach. The
    // rotation changes only here, on arrival.
    if (elapsed >= teleportTime) {
        moving = false;
        a->local.rotation = to.rotation;
        a->dirtySphBound();
        a->local.position = to.position;
        a->dirtySphBound();
        return;
    }
    // k is the share of the way left: with teleportTime 20 and elapsed 5 it is 0.75, a quarter of
    // the way along.
    const float k = (teleportTime - elapsed) / teleportTime;
    a->local.position = startPosition * k + to.position * (1.0f - k);
    a->dirtySphBound();
}

void eTeleportCtrl::restart()
{
    // Cancels a move under way and leaves the actor where it has got to.
    elapsed = 0.0f;
    moving = false;
}

int eTeleportCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("teleport");
            e->enumAutoFProp3("teleportTime", TELEPORT_TIME_KEY, 0.0f);
        }
    }
    return eObject::handler(self, msg);
}
