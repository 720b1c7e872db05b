/*
 * Keeps a yaw in degrees, advances it by the clock's last step and writes it as the owner's whole
 * local rotation. The messages only set flags and the timer; update acts on them, either ramping
 * the speed or, once stopping, running on to 360 with the speed last reached. Begin and restart
 * take the yaw anew from the actor's world rotation.
 */
#include "gadgets/eFreeRotate.h"

#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eFreeRotate, 0x1234322, Gadget, &eFreeRotate::handler)

static GadgetMembers freeRotateMembers(&eFreeRotate::_TypeInfo,
                                       {
                                           gadgetMember<&eFreeRotate::maxYawStep>(eFreeRotate::MAX_YAW_STEP_KEY),
                                           gadgetMember<&eFreeRotate::toMaxSpeedTime>(eFreeRotate::TO_MAX_SPEED_TIME_KEY),
                                       });

namespace {

// Degrees to 16-bit angle units, truncated toward zero; only the angle
// modulo a turn matters to the rotation built from it.
int degreesToUnits(float degrees)
{
    const float units = degrees * 182.04445f;
    // Converting an infinity or NaN to int is undefined, so such an angle becomes 0; the fmod
    // below keeps every finite one in int range.
    if (!std::isfinite(units))
        return 0;
    return int(std::fmod(units, 65536.0f));
}

} // namespace

eFreeRotate::eFreeRotate() = default;
eFreeRotate::~eFreeRotate() = default;

float eFreeRotate::yawOf(const eQuat& q)
{
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(s > 0.000001f))
        return 0.0f;
    // A rotation whose w strays past 1 by rounding is no turn at all.
    const float w = q.w > 1.0f ? 1.0f : q.w < -1.0f ? -1.0f : q.w;
    // The acos gives half the turn in radians, scaled by 65536 / 2 pi and doubled: w = z = 0.7071
    // gives about 16384 units, so 90 degrees, and z = -0.7071 gives -90.
    const int angle = 2 * int(std::acos(w) * 10430.378f);
    const float yaw = float(angle) * 0.0054931640625f;
    return q.z / s > 0.0f ? yaw : -yaw;
}

void eFreeRotate::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    _yaw = actor ? yawOf(actor->getWorldSRP().rotation) : 0.0f;
}

void eFreeRotate::restart()
{
    _yaw = owner ? yawOf(owner->getWorldSRP().rotation) : 0.0f;
    reached = false;
    stopping = false;
    time = 0.0f;
}

void eFreeRotate::update(eAnimate* animation)
{
    const float dt = animation ? animation->lastStep : 0.0f;
    time += dt;
    if (reached)
        return;
    if (stopping) {
        if (_yaw > 320.0f) {
            // The last 40 degrees: slower the closer to the full turn.
            float v = (360.0f - _yaw) / 40.0f * speed;
            // At speed 1 a yaw of 340 moves at 0.5, while 350 would give 0.25 and is raised to
            // 0.3. Without this floor the yaw would creep towards 360 and never pass it.
            if (v < 0.3f)
                v = 0.3f;
            else if (v > speed)
                v = speed;
            _yaw += v * dt;
        } else {
            _yaw += speed * dt;
        }
        if (_yaw > 360.0f) {
            // Set before the event goes out, so a "start" sent in answer is not overwritten. The
            // final pose is still written below; the early return takes effect from the next
            // update.
            reached = true;
            _yaw = 360.0f;
            if (owner) {
                eMsg event("reachedZero");
                send(owner, &event);
            }
        }
    } else {
        // No ramp time: full speed at once.
        float f = toMaxSpeedTime > 0.0f ? time / toMaxSpeedTime : 1.0f;
        f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
        speed = maxYawStep * f;
        _yaw = std::fmod(_yaw + speed * dt, 360.0f);
    }
    if (egetKeyToggleCount(0x5C) % 13 == 2) {
        userWName = "_yaw/3.6f";
        userWData = _yaw / 3.6f;
    }
    if (!owner)
        return;
    eSRP local = owner->getLocalSRP();
    local.rotation = eQuat(ePoint3(0.0f, 0.0f, 1.0f), degreesToUnits(_yaw), true);
    owner->setLocalSRP(local);
    owner->dirtySphBound();
}

int eFreeRotate::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("maxYawStep", MAX_YAW_STEP_KEY, 1.0f);
            e->enumAutoFProp3("toMaxSpeedTime", TO_MAX_SPEED_TIME_KEY, 60.0f);
            e->enumMsg("stopAtZero", nullptr);
            e->enumMsg("start", nullptr);
            e->enumEvent("reachedZero", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* g = static_cast<eFreeRotate*>(self);
    if (!g)
        return eObject::handler(self, msg);
    if (msg->name == "stopAtZero") {
        g->time = 0.0f;
        // The speed is left as it is, since the stopping branch runs on it. A repeat after the
        // stop changes no pose, because reached stays set.
        g->stopping = true;
        return 1;
    }
    if (msg->name == "start") {
        g->stopping = false;
        g->time = 0.0f;
        g->reached = false;
        return 1;
    }
    return eObject::handler(self, msg);
}
