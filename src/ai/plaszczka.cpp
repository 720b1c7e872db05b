#include "ai/plaszczka.h"

#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(ePlaszczka, 0xf0c1a024, eWalk, &ePlaszczka::handler)

namespace {

// The glider's own half turn, a little short of pi.
constexpr float kHalfTurn = 3.14159f;
constexpr float kQuarterTurn = 1.570795f;
constexpr float kRadiansPerDegree = 0.017453292f;

// The heading that turns the forward axis away from (x, y).
eQuat headingOf(float x, float y)
{
    return ePathCtrl::yawQuat(ePathCtrl::toUnits(ePathCtrl::kUnitsPerRadian * (std::atan2(x, y) + kHalfTurn)));
}

// q tilted by angle radians about its own side axis, the share t of the way.
eQuat tilted(const eQuat& q, float angle, float t)
{
    ePoint3 axis = q * ePoint3(1.0f, 0.0f, 0.0f);
    axis.lengthUnify();
    const eQuat p(axis, ePathCtrl::toUnits(ePathCtrl::kUnitsPerRadian * angle), true);
    eQuat r;
    r.slerp(q, q * p, t);
    return r;
}

} // namespace

ePlaszczka::ePlaszczka() = default;
ePlaszczka::~ePlaszczka() = default;

void ePlaszczka::enter(State*)
{
    // Only the facing: the goal, the target and the pivot are left as they
    // were, so a re-entered state glides on to the same target.
    if (Actor* a = actor)
        direction = a->local.rotation * ePoint3(0.0f, -1.0f, 0.0f);
}

void ePlaszczka::update(eAnimate* animation)
{
    Actor* a = beginDirectStep(animation, targetPosition);
    if (!a)
        return;

    const ePoint3 here = a->local.position;
    const ePoint3 toTarget = targetPosition - here;
    const float dist = toTarget.length();
    direction = dist > 0.0f ? toTarget / dist : ePoint3(0.0f, 0.0f, 0.0f);

    // Slows linearly to a tenth of its speed on the target.
    float v = kSpeed * frameStep;
    if (dist < kSlowdownDistance)
        v = v * (0.1f + 0.9f * dist / kSlowdownDistance);
    const ePoint3 next = here + direction * v;

    if ((next - targetPosition).length() < v) {
        goalStatus = GOAL_REACHED;
        eMsg reached("goalReached");
        send(a, &reached);
        walking = false;
    }

    // Heading along the course, the body banked by half its climb.
    eQuat q = headingOf(direction.x, direction.y);
    const float g = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (g > 0.005f)
        q = tilted(q, (kQuarterTurn + std::atan2(-g, direction.z)) * 0.5f, 0.75f);

    // Near the target it turns to look at the hero, the more the nearer.
    if (eTransform* hero = heroNode(); hero && dist < kFacingDistance) {
        const float w = 1.0f - dist / kFacingDistance;
        ePoint3 e = hero->getLocalSRP().position - here;
        const float el = e.length();
        if (el > 0.0f)
            e = e / el;
        q.slerp(q, headingOf(e.x, e.y), std::sin(kRadiansPerDegree * 90.0f * w));
        const float across = std::sqrt(e.x * e.x + e.y * e.y);
        if (across > 0.005f)
            q = tilted(q, kQuarterTurn + std::atan2(-across, e.z), w);
    }

    eQuat r;
    r.slerp(a->getWorldSRP().rotation, q, 0.25f);
    a->local.rotation = r;
    a->dirtySphBound();
    a->local.position = next;
    a->dirtySphBound();
}

void ePlaszczka::restart()
{
    walking = false;
    if (Actor* a = actor) {
        a->local.scale = kRestartScale;
        a->dirtySphBound();
    }
}

int ePlaszczka::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumEvent("goalReached", nullptr);
    }
    return ePathCtrl::handler(self, msg);
}
