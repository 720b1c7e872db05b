/*
 * Works out the point a follow view should turn to, from the place of the gadget's owner and the
 * point the view is seen from. Restart leaves a target inactive and announces it to the current
 * observer; "activate" and "passivate" then switch it. The base type answers the owner's position,
 * while the derived types turn the line to the owner about the vertical, by a tangent angle or by
 * a right angle. A handler passes on what it does not consume, so an "enum" message gathers
 * entries along the class chain.
 */
#include "game/camera/SecondCameraTarget.h"

#include "core/Application.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "render/Observer.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eSecondCameraTarget, 0xca3e7a20, Gadget, &eSecondCameraTarget::handler)
E_REGISTER_CLASS(eOctopussy2ndTarget, 0xca3e7a21, eSecondCameraTarget, &eOctopussy2ndTarget::handler)
E_REGISTER_CLASS(eGT2ndTarget, 0xca3e7a23, eSecondCameraTarget, &eSecondCameraTarget::handler)

static GadgetMembers secondTargetMembers(
    &eSecondCameraTarget::_TypeInfo,
    {gadgetMember<&eSecondCameraTarget::deadZone>(eSecondCameraTarget::DEAD_ZONE),
     gadgetMember<&eSecondCameraTarget::maxRange>(eSecondCameraTarget::MAX_RANGE),
     gadgetMember<&eSecondCameraTarget::lowerHeight>(eSecondCameraTarget::LOWER_HEIGHT),
     gadgetMember<&eSecondCameraTarget::upperHeight>(eSecondCameraTarget::UPPER_HEIGHT),
     gadgetMember<&eSecondCameraTarget::useCollision>(eSecondCameraTarget::USE_COLLISION)});
static GadgetMembers octopussyMembers(&eOctopussy2ndTarget::_TypeInfo,
                                      {gadgetMember<&eOctopussy2ndTarget::radius>(eSecondCameraTarget::RADIUS)});
// yawStep is an eFloatValue, so it is bound through its own helper here and served by
// eFloatValue::handler below.
static eFloatValueMembers<&eSecondCameraTarget::yawStep> yawStepMembers(&eSecondCameraTarget::_TypeInfo,
                                                                         eSecondCameraTarget::YAW_STEP);

namespace {
constexpr float kDefaultYawStep = 0.01f;
}

eSecondCameraTarget::eSecondCameraTarget()
{
    yawStep.set(kDefaultYawStep);
}

ePoint3 eSecondCameraTarget::ownerPosition() const
{
    return owner ? owner->world.position : ePoint3(0.0f, 0.0f, 0.0f);
}

// Without an application or an observer no registration is sent; the target is still reset to
// inactive.
void eSecondCameraTarget::restart()
{
    yawStep.restart(owner);
    active = false;
    eApplication* app = eApplication::_Current;
    if (eObserver* observer = app ? app->getObserver() : nullptr) {
        eRefMsg registration("set2ndTarget", this);
        send(observer, &registration);
    }
}

ePoint3 eSecondCameraTarget::getPos(const ePoint3&)
{
    return ownerPosition();
}

// The sine of the angle between the line to the owner and the tangent is radius / len. With radius
// 1024 and the owner 2048 away the ratio is 0.5, so the line turns by 30 degrees. The turn keeps
// the length, so the answer lies 2048 away, beyond the touching point.
ePoint3 eOctopussy2ndTarget::getPos(const ePoint3& from)
{
    const ePoint3 o = ownerPosition();
    ePoint3 d = o - from;
    const float len = d.length();
    // Keeps the division below away from a zero length; written negated, it also catches a NaN.
    if (!(len > 1.0f)) {
        info("fail");
        return o;
    }
    // A radius beyond the owner's distance would leave asin's domain: the
    // tangent then runs at a right angle.
    const float ratio = std::clamp(radius / len, -1.0f, 1.0f);
    rotateZ(d, d, std::asin(ratio));
    return from + d;
}

// Needs no distance guard, as nothing is divided: at the owner's own position the answer is simply
// from.
ePoint3 eGT2ndTarget::getPos(const ePoint3& from)
{
    ePoint3 d = ownerPosition() - from;
    rotateZ(d, d, static_cast<float>(M_PI / 2.0));
    return from + d;
}

// A repeated "activate" or "passivate" fails the state test and goes on to the handlers below.
int eSecondCameraTarget::handler(eObject* self, eMsg* msg)
{
    auto* target = static_cast<eSecondCameraTarget*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("activate", nullptr);
            e->enumMsg("passivate", nullptr);
            // The defaults listed here repeat the member initialisers in the header; change both
            // together.
            e->enumAutoFProp3("deadZone", DEAD_ZONE, 256.0f);
            e->enumAutoFProp3("maxRange", MAX_RANGE, 1024.0f);
            e->enumAutoFProp3("lowerHeight", LOWER_HEIGHT, -128.0f);
            e->enumAutoFProp3("upperHeight", UPPER_HEIGHT, 128.0f);
            e->enumAutoBProp3("useCollision", USE_COLLISION, true);
        }
    } else if (target && msg->name == "activate" && !target->active) {
        target->active = true;
        return 1;
    } else if (target && msg->name == "passivate" && target->active) {
        target->active = false;
        return 1;
    }
    if (eFloatValue::handler(target ? &target->yawStep : nullptr, YAW_STEP, "yawStep", msg, kDefaultYawStep) == 1)
        return 1;
    return eObject::handler(self, msg);
}

int eOctopussy2ndTarget::handler(eObject* self, eMsg* msg)
{
    // No return here: the base handler must still add its own entries.
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoFProp3("radius", RADIUS, 1024.0f);
    return eSecondCameraTarget::handler(self, msg);
}
