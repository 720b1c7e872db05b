/*
 * Advances an actor along its spline, lets it drift toward the hero and turns it the way it really
 * moved. Each update finds the hero, advances t, smooths the two offsets, places the actor, and
 * takes the facing from the difference to lastPos. begin must therefore give lastPos a value
 * before the first update. The smoothing factors apply per update and do not scale with the step.
 */
#include "gadgets/splineSwim.h"

#include "core/Application.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eSplineSwim, 0x3b93287c, eSplineBase, &eSplineSwim::handler)

static GadgetMembers splineSwimMembers(&eSplineSwim::_TypeInfo,
                                       {
                                           gadgetMember<&eSplineSwim::speed>(eSplineSwim::SPEED_KEY),
                                           gadgetMember<&eSplineSwim::maxRadius>(eSplineSwim::MAX_RADIUS_KEY),
                                           gadgetMember<&eSplineSwim::useDummy>(eSplineSwim::USE_DUMMY_KEY),
                                           gadgetMember<&eSplineSwim::isLooped>(eSplineSwim::IS_LOOPED_KEY),
                                       });

namespace {

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

void eSplineSwim::begin(Actor* actor, State* state)
{
    eSplineBase::begin(actor, state);
    // Primed one unit along the path, so the first update already has a
    // direction to face.
    if (spline)
        spline->integrate(0.0f, 1.0f, lastPos, 1.0f);
    verticalSpeed = 0.0f;
}

void eSplineSwim::restart()
{
    eSplineBase::restart();
    verticalSpeed = heightOffset = sideOffset = 0.0f;
}

int eSplineSwim::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "flyingDown")
        return verticalSpeed < -0.001f;
    return eSplineBase::getStatus(statusName, argument);
}

void eSplineSwim::update(eAnimate* animation)
{
    // Without a path (waiting for "setSpline") the swimmer stays where it is.
    if (!spline)
        return;
    const float step = animation ? animation->lastStep : 0.0f;
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    ePoint3 H;
    // The path point is used as a position beside the parent, so the parent's position is
    // subtracted from the hero's. Without a hero the path's own point, read before t advances, is
    // the target.
    if (hero && hero->instanceOf(&eTransform::_TypeInfo)) {
        H = static_cast<eTransform*>(hero)->getWorldSRP().position;
        if (eTransform* parent = owner->getParentTransform())
            H = H - parent->getWorldSRP().position;
    } else {
        H = spline->getValue(t);
    }
    eSplineBase::update(animation);
    ePoint3 P;
    const float length = useDummy ? getRelativeCtrlDelta().position.length() : speed * step;
    t = spline->integrate(t, length, P, 1.0f);
    // A looped path wraps, 1.05 becoming 0.05; otherwise t stays at the end of the path while the
    // offsets go on moving the actor.
    if (isLooped)
        t = std::fmod(t, 1.0f);
    else if (t > 1.0f)
        t = 1.0f;
    const ePoint3 n = spline->derivative(t).normalize();

    // A tenth of the way per update: with the hero 100 above, the offset runs 10, 19, 27.1.
    // Limiting the target also keeps the offset within maxRadius.
    heightOffset = 0.9f * heightOffset + 0.1f * clampf(H.z - P.z, -maxRadius, maxRadius);
    // The side offset of the previous update moves the actor now.
    const float sideX = n.y * sideOffset, sideY = -n.x * sideOffset;
    const ePoint3 s = ePoint3(n.y, -n.x, 0.0f).normalize();
    // The gap is measured from the path, not from the actor, so the present offset is subtracted.
    // A target of 100 from an offset of 50 gives 5; a target of 200 from 0 would give 20 and is
    // held to 12.
    const float change = clampf(0.1f * (s * (H - P)) - 0.1f * sideOffset, -12.0f, 12.0f);
    sideOffset = clampf(sideOffset + change, -maxRadius, maxRadius);

    // Height and side are limited separately, so with a radius of 128 the actor can be up to about
    // 181 from the path.
    const ePoint3 N(P.x + sideX, P.y + sideY, P.z + heightOffset);
    placeOwner(N);
    // Must be taken before lastPos is overwritten. It includes the drift, so the actor faces its
    // real movement and not just the path.
    const ePoint3 V = (N - lastPos).normalize();
    lastPos = N;

    eQuat R = yawRotation(yawOf(V));
    const float hl = std::sqrt(V.x * V.x + V.y * V.y);
    // Level movement gives -90 degrees and a 45 degree climb gives -45. Movement straight up or
    // down has no usable heading, so the pitch is left out.
    if (hl > 0.0001f)
        R = pitchRotation(R, std::atan2(-hl, V.z));
    eQuat turned;
    // A tenth of the remaining turn per update keeps the actor from snapping round.
    turned.slerp(owner->getWorldSRP().rotation, R, 0.1f);
    turnOwner(turned);
}

int eSplineSwim::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            // These keys must agree with splineSwimMembers, which ties each to its field.
            e->enumAutoFProp3("speed", SPEED_KEY, 0.0f);
            e->enumAutoFProp3("maxRadius", MAX_RADIUS_KEY, 128.0f);
            e->enumAutoBProp3("useDummy", USE_DUMMY_KEY, false);
            e->enumAutoBProp3("isLooped", IS_LOOPED_KEY, true);
            e->enumStatus("flyingDown", nullptr);
        }
    }
    return eSplineBase::handler(self, msg);
}
