/*
 * Advances an actor along its spline and adds a height and a side offset that chase the hero. Each
 * update places the actor with the offsets from the update before, then measures what gap to the
 * hero remains and corrects the offsets for the next one. The same height correction feeds a
 * smoothed vertical speed, from which the pitch is taken. Messages change the aim flags, and
 * aimBlend fades the offset of a switched-off axis while the stored value stays.
 */
#include "gadgets/splineFly.h"

#include "core/Application.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(eSplineFly, 0x3b93187b, eSplineBase, &eSplineFly::handler)

namespace {

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

// aimPhase needs no reset here: it is read while aim is off, and each message that clears aim also
// sets it to 0. heightSpeedFactor gets its scripted value in enter.
void eSplineFly::arm()
{
    heightOffset = sideOffset = verticalSpeed = 0.0f;
    aim = aimZ = aimX = true;
    aimBlend = 1.0f;
    heightSpeedFactor = 1.0f;
}

void eSplineFly::begin(Actor* actor, State* state)
{
    eSplineBase::begin(actor, state);
    arm();
}

void eSplineFly::restart()
{
    eSplineBase::restart();
    arm();
}

void eSplineFly::enter(State* state)
{
    eSplineBase::enter(state);
    if (!state)
        return;
    // Each key is the gadget's name plus a suffix, so gadgets with different names can be tuned
    // apart in one state. Without a state the values already held stay.
    const auto prop = [&](const char* key, float def) { return state->getFloatProp(*(getName() + key), def); };
    minZOffset = prop(".minZOffset", -2000.0f);
    maxZOffset = prop(".maxZOffset", 2000.0f);
    speed = prop(".speed", 32.0f);
    minSideOffset = prop(".minSideOffset", 0.0f);
    maxSideOffset = prop(".maxSideOffset", 0.0f);
    heightSpeedFactor = prop(".heightSpeedFactor", 1.0f);
}

int eSplineFly::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "flyingDown")
        return verticalSpeed < -0.001f;
    return eSplineBase::getStatus(statusName, argument);
}

void eSplineFly::update(eAnimate* animation)
{
    // Without a path (waiting for "setSpline") the flyer stays where it is.
    if (!spline)
        return;
    const float step = animation ? animation->lastStep : 0.0f;
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    // Without a hero the target is the path's own point, read before t advances.
    const ePoint3 H = hero && hero->instanceOf(&eTransform::_TypeInfo)
                          ? static_cast<eTransform*>(hero)->getWorldSRP().position
                          : spline->getValue(t);
    eSplineBase::update(animation);
    ePoint3 P;
    t = spline->integrate(t, speed * step, P, 1.0f);
    // A lap ends by wrapping: 1.2 becomes 0.2.
    t = std::fmod(t, 1.0f);
    const ePoint3 n = spline->derivative(t).normalize();
    // Horizontal and at right angles to the path. It is not unit length on a slope: for n = (0.8,
    // 0, 0.6) it is 0.8 long, so a side offset then moves the actor by 0.8 of its value.
    const ePoint3 right(n.y, -n.x, 0.0f);

    P.z += aimZ ? heightOffset : heightOffset * aimBlend;
    P = P + right * (aimX ? sideOffset : sideOffset * aimBlend);

    const float dx = H.x - P.x, dy = H.y - P.y;
    const float dh = std::sqrt(dx * dx + dy * dy);
    // Beyond 12,000 units of horizontal distance the pull is scaled down; at 24,000 it is halved.
    const float g = dh < 12000.0f ? 1.0f : 12000.0f / dh;

    if (aim && minSideOffset != 0.0f && maxSideOffset != 0.0f) {
        const ePoint3 s = right.normalize();
        // P already holds the current offset, so this is the gap still open. One percent of it is
        // closed per unit of step, at most 20 per update: a gap of 500 gives 5, one of 3,000 gives
        // 20.
        sideOffset += clampf((s * (H - P)) * g * 0.01f * step, -20.0f, 20.0f);
    }
    sideOffset = clampf(sideOffset, minSideOffset, maxSideOffset);

    const float c = clampf((H.z - P.z) * g * 0.01f * heightSpeedFactor * step, -60.0f * heightSpeedFactor,
                           60.0f * heightSpeedFactor);
    // After disableAimX aim is off but aimZ is on, so the height goes on following the hero.
    if (aimZ || aim)
        heightOffset += c;
    float w = c;
    if (!aim) {
        // The weight is 1 at 0 degrees, 0.5 at 90 and 0 at 180, reached after 45 units of step. Up
        // to 140 degrees w points the actor back toward the path's height; after that it levels
        // out.
        aimBlend = 0.5f * (1.0f + std::cos(aimPhase * 0.01745329f));
        if (aimPhase < 140.0f)
            w = heightOffset > 0.0f ? -25.0f : heightOffset < 0.0f ? 25.0f : 0.0f;
        else
            w = 0.0f;
        aimPhase += 4.0f * step;
        // The phase runs on past 180, where the cosine would bring the offsets back; this holds
        // the weight at 0.
        if (aimPhase >= 180.0f)
            aimBlend = 0.0f;
    }
    heightOffset = clampf(heightOffset, minZOffset, maxZOffset);

    // At a height limit the actor no longer climbs or sinks, so its pitch dies away quickly.
    // Otherwise the speed eases toward 0.04 * w: a correction of 10 aims at 0.4.
    if (aim && (heightOffset <= minZOffset || heightOffset >= maxZOffset))
        verticalSpeed *= 0.6f;
    else
        verticalSpeed = 0.95f * verticalSpeed + 0.05f * (0.04f * w);
    verticalSpeed = clampf(verticalSpeed, -0.5f, 0.5f);

    placeOwner(P);
    // A vertical speed of 0 gives -90 degrees, the level pose; the limits of 0.5 swing it about 18
    // degrees either way.
    const eQuat R = pitchRotation(yawRotation(yawOf(n)), std::atan2(-1.5f, verticalSpeed));
    eQuat turned;
    turned.slerp(owner->getWorldSRP().rotation, R, 0.2f * step);
    turnOwner(turned);
}

int eSplineFly::handler(eObject* self, eMsg* msg)
{
    auto* fly = static_cast<eSplineFly*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const char* p : {"speed", "maxZOffset", "minZOffset", "minSideOffset", "maxSideOffset",
                                  "heightSpeedFactor"})
                e->enumProperty(p, &eFloat::_TypeInfo, true);
            for (const char* m : {"disableAim", "enableAim", "disableAimX", "disableAimZ"})
                e->enumMsg(m, nullptr);
            e->enumStatus("flyingDown", nullptr);
        }
        return eSplineBase::handler(self, msg);
    }
    if (!fly)
        return eSplineBase::handler(self, msg);
    // Each switch goes on to the base, which answers: the script may act on
    // it too.
    if (msg->name == "enableAim") {
        // An offset of 400 at weight 0.25 is stored as 100 before the weight returns to 1, so the
        // actor does not jump.
        fly->aim = true;
        fly->aimPhase = 0.0f;
        // The faded values become the new full ones.
        if (!fly->aimX)
            fly->sideOffset *= fly->aimBlend;
        if (!fly->aimZ)
            fly->heightOffset *= fly->aimBlend;
        fly->aimX = fly->aimZ = true;
        fly->aimBlend = 1.0f;
    } else if (msg->name == "disableAim") {
        fly->aim = fly->aimX = fly->aimZ = false;
        fly->aimPhase = 0.0f;
        fly->aimBlend = 1.0f;
    } else if (msg->name == "disableAimZ") {
        // aimX keeps the side offset at full weight, but with aim off it no longer follows the
        // hero.
        fly->aim = fly->aimZ = false;
        fly->aimX = true;
        fly->aimPhase = 0.0f;
        fly->aimBlend = 1.0f;
    } else if (msg->name == "disableAimX") {
        fly->aim = fly->aimX = false;
        fly->aimZ = true;
        fly->aimPhase = 0.0f;
        fly->aimBlend = 1.0f;
    }
    return eSplineBase::handler(self, msg);
}
