/*
 * Leans a transform into its owner's turns, like a rider in a bend. Nothing happens until a
 * "setTransform" message names the transform, whose controller is then wrapped in one that adds an
 * extra rotation. After that each update() compares the owner's rotation with the one stored on
 * the update before, turns the difference into a limited roll and hands it to that controller.
 */
#include "gadgets/rollCtrl.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"
#include "game/hero/padgadget.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eRollCtrl, 0xf001a031, Gadget, &eRollCtrl::handler)

static GadgetMembers rollMembers(&eRollCtrl::_TypeInfo,
                                 {
                                     gadgetMember<&eRollCtrl::maxRoll>(eRollCtrl::MAX_ROLL_KEY),
                                     gadgetMember<&eRollCtrl::rollFactor>(eRollCtrl::ROLL_FACTOR_KEY),
                                     gadgetMember<&eRollCtrl::interpolation>(eRollCtrl::INTERPOLATION_KEY),
                                     gadgetMember<&eRollCtrl::axsis>(eRollCtrl::AXSIS_KEY),
                                 });

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// The roll axes point the negative way.
ePoint3 rollAxis(int axsis)
{
    return unitAxis(axsis) * -1.0f;
}

} // namespace

eRollCtrl::eRollCtrl() = default;
eRollCtrl::~eRollCtrl() = default;

void eRollCtrl::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eRollCtrl::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    transform = nullptr;
    active = true;
    padGadget = nullptr;
}

int eRollCtrl::getStatus(const eString& statusName, eObject* argument)
{
    return Gadget::getStatus(statusName, argument);
}

void eRollCtrl::setTransform(eTransform* t)
{
    transform = t;
    previousRotation = t->getWorldSRP().rotation;
    eCtrl<eSRP>* current = t->ctrl;
    // A transform that already has such a controller keeps it, so naming it again does not stack
    // one wrapper on another.
    if (current && current->instanceOf(&eExtraRotMultiCtrl::_TypeInfo)) {
        controller = static_cast<eExtraRotMultiCtrl*>(current);
        return;
    }
    // Without a controller the transform gets an empty combination first:
    // it then stands at its parent's origin apart from the roll.
    if (!current) {
        current = new eSRPCombineCtrl;
        t->ctrl = current;
    }
    // Wraps the present controller instead of replacing it, so the movement it supplies goes on
    // beneath the roll.
    auto* extra = new eExtraRotMultiCtrl(current);
    t->ctrl = static_cast<eCtrl<eSRP>*>(extra);
    controller = extra;
}

float eRollCtrl::rollFor(const eQuat& now, float stick) const
{
    // The dot product of the former side axis and the present forward axis is zero without a turn
    // and about the sine of the angle turned since the last update. A turn of 0.05 radians with
    // stick and rollFactor at 1 gives a roll of about 0.5 radians, which a maxRoll of 20 degrees
    // cuts to 0.35.
    const ePoint3 a = previousRotation * ePoint3(1, 0, 0);
    const ePoint3 b = now * ePoint3(0, -1, 0);
    const float c = a.x * b.x + a.y * b.y + a.z * b.z;
    const float roll = c * 10.0f * stick * rollFactor;
    const float lo = -kRadiansPerDegree * maxRoll;
    const float hi = kRadiansPerDegree * maxRoll;
    return roll < lo ? lo : roll > hi ? hi : roll;
}

void eRollCtrl::update(eAnimate*)
{
    eExtraRotMultiCtrl* c = controller;
    if (!transform || !c)
        return;
    Actor* actor = getOwner();
    // Without an owner the rotation counts as unchanged, which gives no roll.
    const eQuat now = actor ? actor->getWorldSRP().rotation : previousRotation;
    c->factor = interpolation;
    if (maxRoll == 0.0f || rollFactor == 0.0f || !active) {
        c->setRot(kIdentity);
    } else {
        // Without a pad gadget the roll has full strength; with one, a centred stick suppresses
        // it. Only the amount of deflection counts, as the direction comes from the turn itself.
        float m = 1.0f;
        if (ePadGadget* pad = padGadget)
            m = std::fabs(pad->getLeftStick().x);
        if (axsis < 0 || axsis > 2)
            error("axsis %d is not a bone axis: 0 X, 1 Y or 2 Z", axsis);
        const float roll = rollFor(now, m);
        c->setRot(eQuat(rollAxis(axsis), wrapUnits(roll * kAngleUnitsPerRadian), true));
    }
    // Stored even while inactive, so that switching on again does not take all the turning done
    // meanwhile for one sudden turn.
    previousRotation = now;
}

void eRollCtrl::restart()
{
    if (eExtraRotMultiCtrl* c = controller)
        c->setRot(kIdentity);
    // Until "setPadGadget" comes again, the roll no longer depends on the stick.
    padGadget = nullptr;
}

int eRollCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("maxRoll", MAX_ROLL_KEY, 0.0f);
            e->enumAutoFProp3("rollFactor", ROLL_FACTOR_KEY, 0.0f);
            e->enumAutoFProp3("interpolation", INTERPOLATION_KEY, 0.25f);
            e->enumAutoIProp3("axsis", AXSIS_KEY, 1);
            e->enumMsg("activate", nullptr);
            e->enumMsg("deactivate", nullptr);
            e->enumMsg("setTransform", &eTransform::_TypeInfo);
            e->enumMsg("setPadGadget", &ePadGadget::_TypeInfo);
        }
    auto* roll = dynamic_cast<eRollCtrl*>(self);
    if (!roll)
        return Gadget::_TypeInfo.handler(self, msg);
    if (msg->name == "activate" || msg->name == "deactivate") {
        roll->active = msg->name == "activate";
        return 1;
    }
    if (msg->name == "setTransform") {
        if (eTransform* t = refParam<eTransform>(msg))
            roll->setTransform(t);
        else
            warningf("eRollCtrl: \"setTransform\" without a transform is ignored");
    } else if (msg->name == "setPadGadget") {
        // A message without a pad gadget clears the link, and the roll is back to full strength.
        roll->padGadget = refParam<ePadGadget>(msg);
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
