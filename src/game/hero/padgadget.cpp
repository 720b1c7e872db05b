#include "game/hero/padgadget.h"

#include "core/Application.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "platform/pad_gcn.h"
#include "render/Observer.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(ePadGadget, 0x2fbad, Gadget, &ePadGadget::handler)

bool ePadGadget::_firstCrossRelesae = false;
bool ePadGadget::_firstQuadRelesae = false;

namespace {

constexpr float kUnitsPerDegree = 182.04444885253906f; // 65,536 / 360
constexpr float kRadiansPerUnit = 9.58738019107841e-05f; // 2π / 65,536
constexpr float kDegreesPerRadian = 57.2957763671875f;

// The unit direction of a raw stick (x, y), and its dead-zoned length held
// to 0 … 1.
ePoint3 stickDirection(float x, float y, float deadZone, float& length)
{
    ePoint3 v(x, y, 0.0f);
    const float l = applyDeadZone(v.lengthUnify(), deadZone);
    length = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
    return v;
}

} // namespace

eQuat padYawRotation(float degrees)
{
    const int a = int(degrees * kUnitsPerDegree);
    const int h = int(unsigned(a) & 0xFFFFu) / 2;
    const float half = float(h) * kRadiansPerUnit;
    return eQuat(0.0f, 0.0f, std::sin(half), std::cos(half));
}

eQuat getCameraUnRotation(ePoint3, eQuat)
{
    eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    ePoint3 d(0.0f, 0.0f, 0.0f), u(0.0f, 0.0f, 0.0f);
    if (observer) {
        d = ePoint3(observer->direction.x, observer->direction.y, 0.0f);
        u = ePoint3(observer->up.x, observer->up.y, 0.0f);
    }
    const float dLength = d.lengthUnify();
    const float uLength = u.lengthUnify();
    // A camera looking steeply down: its up vector shows the heading better.
    if (dLength < uLength)
        d = u;
    return padYawRotation(std::atan2(d.y, d.x) * kDegreesPerRadian);
}

ePadGadget::ePadGadget() = default;
ePadGadget::~ePadGadget() = default;

void ePadGadget::update(eAnimate*)
{
    float length;
    const ePoint3 left = stickDirection(eInputManager::getLX(), -eInputManager::getLY(), deadZone, length);
    // Full deflection comes a little before the stick's rim.
    _leftLength = length > 0.85f ? 1.0f : length / 0.85f;
    _leftStick = left * _leftLength;
    const ePoint3 right = stickDirection(eInputManager::getRX(), -eInputManager::getRY(), deadZone, length);
    _rightStick = right * length;
    // The rescaled length passes the dead zone a second time.
    if (_leftLength < deadZone) {
        _leftStick = ePoint3(0.0f, 0.0f, 0.0f);
        _leftLength = 0.0f;
    }
}

eQuat ePadGadget::getOrientation(ePoint3 stick) const
{
    stick.y = -stick.y;
    const eQuat c = getCameraUnRotation(stick, owner ? owner->local.rotation : eQuat(0, 0, 0, 1));
    ePoint3 b = c * ePoint3(0.0f, 1.0f, 0.0f);
    b.z = 0.0f;
    b.unify();
    ePoint3 a(stick.x, stick.y, 0.0f);
    a.unify();
    float angle = std::acos(a * b) * kDegreesPerRadian;
    const eQuat cInverse(-c.x, -c.y, -c.z, c.w);
    if ((cInverse * a).x < 0.0f)
        angle = 360.0f - angle;
    return padYawRotation(angle - 90.0f);
}

int ePadGadget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("deadZone", 1, 0.1f);
            e->enumName("pad");
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

static GadgetMembers padMembers(&ePadGadget::_TypeInfo, {gadgetMember<&ePadGadget::deadZone>(1)});
