/*
 * Moves a pushable body once per update. A touch message only stores the toucher; the next update
 * turns that actor's last movement into velocity and spin, picks gravity or slope pull from the
 * ground contact left by the previous update, integrates, and then looks for ground and obstacles
 * at the new position. Rotation is rebuilt last from three parts, tumble, spin and ground tilt,
 * because the tilt needs the contact just found. The result is worked out in world space and
 * converted to the parent's space when it is written to the actor.
 */
#include "gadgets/simpleCR.h"

#include "core/Matrix.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Animate.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eSimpleCR, 0x3c4b9205, Gadget, &eSimpleCR::handler)

static GadgetMembers simpleCRMembers(&eSimpleCR::_TypeInfo,
                                     {
                                         gadgetMember<&eSimpleCR::mass>(eSimpleCR::MASS_KEY),
                                         gadgetMember<&eSimpleCR::tension>(eSimpleCR::TENSION_KEY),
                                         gadgetMember<&eSimpleCR::maxVelocity>(eSimpleCR::MAX_VELOCITY_KEY),
                                         gadgetMember<&eSimpleCR::maxAngularVelocity>(
                                             eSimpleCR::MAX_ANGULAR_VELOCITY_KEY),
                                         gadgetMember<&eSimpleCR::velocityDump>(eSimpleCR::VELOCITY_DUMP_KEY),
                                         gadgetMember<&eSimpleCR::rotationDump>(eSimpleCR::ROTATION_DUMP_KEY),
                                         gadgetMember<&eSimpleCR::scattering>(eSimpleCR::SCATTERING_KEY),
                                     });

namespace {

// The ground is looked for this far below and above the new position.
constexpr float kProbeReach = 400.0f;
// Ground steeper than 60 degrees is no ground.
constexpr float kLeastGroundZ = 0.5f;
// Displacements this short do not move the body.
constexpr float kLeastMove = 0.1f;
// Below this speed the force does not act: a body at rest stays at rest.
constexpr float kRestSpeed = 0.5f;

// Zero is not caught here, so the callers test the divisor first.
ePoint3 dividedBy(const ePoint3& p, float s)
{
    return ePoint3(p.x / s, p.y / s, p.z / s);
}

// The quaternion divided by its length as four components, unless zero.
eQuat unitQuat(eQuat q)
{
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (l != 0.0f)
        q = eQuat(q.x / l, q.y / l, q.z / l, q.w / l);
    return q;
}

// trunc(degrees x 65,536 / 360) and trunc(radians x 65,536 / 2 pi), as
// 16-bit angles.
int degreeUnits(float degrees)
{
    // For example, 90 degrees give 16,384, a quarter of the full circle of 65,536.
    return wrapUnits(degrees * 182.04445f);
}
int radianUnits(float radians)
{
    return wrapUnits(radians * 10430.378f);
}

// For a unit quaternion this is the inverse; update uses it to take a rotation off again.
eQuat conj(const eQuat& q)
{
    return eQuat(-q.x, -q.y, -q.z, q.w);
}

} // namespace

eCRBoxIsectAction::eCRBoxIsectAction()
    : eBoxIsectAction(eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)), ePoint3(0, 0, 0), eQuat(0, 0, 0, 1))
{
}

int eCRBoxIsectAction::hit(const ePoint3& point, eGeometry*, int, ePlane&)
{
    // The contact arrives in the box's own frame.
    eSRP(rotation, position, 1.0f).toMatrix4().xform43(contactPoint, point);
    hitFlag = true;
    return continueAfterHit == 1 ? 0 : 1;
}

eSimpleCR::eSimpleCR() = default;
eSimpleCR::~eSimpleCR() = default;

void eSimpleCR::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    query.box = eBox3(ePoint3(-95, -115, 0), ePoint3(95, 115, 140));
    query.continueAfterHit = 0;
    query.setNotifier(actor);
}

void eSimpleCR::enter(State*) {}

// The order matters: the push needs the step before this one, the force needs the contact of the
// previous update, and the rotation needs the contact that collisionResponse finds now. Without an
// animation the step is 0, so nothing moves in this update and a touch handled in the next one
// gives no push.
void eSimpleCR::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a)
        return;
    previousStep = step;
    step = animation ? animation->lastStep : 0.0f;
    applyImpulse();
    startPlacement = a->getWorldSRP();
    newPlacement = startPlacement;

    if (groundContact != kNoGround) {
        // The share of "down" that runs along the ground.
        const ePoint3 g(0, 0, -1);
        // Removing the part of g along the normal leaves the downhill part. For the normal (0.6,
        // 0, 0.8), g * n is -0.8 and t is (0.48, 0, -0.36), of length 0.6. Level ground gives
        // zero, hence no pull.
        const ePoint3 t = g - groundNormal * (g * groundNormal);
        force = t.length() > 0.001f ? t * mass : ePoint3(0, 0, 0);
    } else {
        force = ePoint3(0, 0, -5.0f * mass);
    }

    const ePoint3 d = integrate(startPlacement);
    collisionResponse(d);

    // True just in the update that loses the ground, since previousGroundContact is brought up to
    // date further down. The tumble axis is horizontal and at right angles to the velocity.
    if (previousGroundContact != kNoGround && groundContact == kNoGround) {
        // Leaving the ground: tumble over the edge it went off.
        tumbleAxis = ePoint3(velocity.y, -velocity.x, 0).normalize();
        angularVelocity.y = 0.5f * maxAngularVelocity;
    }

    // The start rotation was built as tumble * spin * base, so the inverse of tumble * spin gives
    // the base back. This has to happen before the two rotations are rebuilt below, while they
    // still match the start placement. In the air the base stays the identity.
    eQuat base(0, 0, 0, 1);
    if (groundContact != kNoGround) {
        // The orientation the body has, without its spin and tumble.
        const eQuat b = unitQuat(conj(tumbleRotation * spinRotation) * startPlacement.rotation);
        base = alignToNormal(groundNormal, b);
    }
    spinRotation = eQuat(ePoint3(0, 0, 1), degreeUnits(spinAngle), false);
    tumbleRotation = eQuat(tumbleAxis, degreeUnits(tumbleAngle), false);
    newPlacement.rotation = tumbleRotation * spinRotation * base;
    previousGroundContact = groundContact;

    eTransform* parent = a->getParentTransform();
    // The model works in world space; an actor with a parent needs its placement relative to that
    // parent.
    a->setLocalSRP(parent ? newPlacement - parent->getWorldSRP() : newPlacement);
    a->dirtySphBound();
}

void eSimpleCR::restart()
{
    velocity = ePoint3(0, 0, 0);
    angularVelocity = ePoint3(0, 0, 0);
    // A touch still waiting from before the restart must not push the body afterwards.
    toucher = nullptr;
    tumbleAngle = 0.0f;
    spinAngle = 0.0f;
    groundContact = kNoGround;
    previousGroundContact = kNoGround;
}

void eSimpleCR::applyImpulse()
{
    Actor* t = toucher;
    // Cleared before any test, so one touch pushes at most once, even when the push is dropped
    // below.
    toucher = nullptr;
    Actor* a = owner;
    // A paused toucher (no previous step) or a massless body takes no push.
    const float mp = mass * previousStep;
    if (!t || !a || !(mp > 0.0f))
        return;
    // The toucher's displacement over its step, divided by the mass: 10 units in a step of 1
    // against mass 2 give a push of 5.
    const ePoint3 j = dividedBy(t->getWorldSRP().position - t->previousWorld.position, mp);
    const float jl = j.length();
    const float s = jl * (1.0f + std::fabs(scattering));
    if (!(jl > 0.0f))
        return;
    ePoint3 n = a->getWorldSRP().position - t->getWorldSRP().position;
    if (const float nl = n.length(); nl != 0.0f)
        n = dividedBy(n, nl);
    const ePoint3 u = dividedBy(j, jl);
    // Which side of the toucher's path the body lies on, seen from above;
    // straight ahead has no side and gives no spin.
    const float c = u.x * n.y - u.y * n.x;
    // c is positive when the body lies left of the toucher's path, and sigma is then -1; on the
    // right it is 1.
    const float sigma = std::fabs(c) < 1e-6f ? 0.0f : -c / std::fabs(c);
    // The spin replaces the old one, while the velocity below adds up. With a limit of 5, u * n of
    // 0.6, a push of 12, no scattering, maxVelocity 120 and tension 1, the rate is 5 * 0.6 * 12 /
    // 120 = 0.3.
    angularVelocity.z = std::fabs(maxAngularVelocity * (u * n)) * sigma * s / maxVelocity / tension;
    // Positive scattering drives the body further to the side it already lies on. A push of (10,
    // 0, 0) on a body to the left with scattering 0.2 adds (10, 2, 0).
    velocity = velocity + j + ePoint3(j.y, -j.x, 0) * (scattering * sigma);
}

ePoint3 eSimpleCR::integrate(eSRP&)
{
    const float dt = step;
    // Damping comes before the force: at 0.2 and a step of 1 the velocity keeps 80 percent.
    velocity = velocity - velocity * (velocityDump * dt);
    angularVelocity = angularVelocity - angularVelocity * (rotationDump * dt);
    if (velocity.length() > kRestSpeed)
        velocity = velocity + force * dt;
    spinAngle += angularVelocity.z * dt;
    tumbleAngle += angularVelocity.y * dt;
    // A step of no time moves nothing.
    if (!(dt > 0.0f))
        return ePoint3(0, 0, 0);
    const ePoint3 d = velocity * dt;
    const float l = d.length();
    const ePoint3 dir = l != 0.0f ? dividedBy(d, l) : d;
    // The limit shortens the displacement, not the stored velocity: 200 against a limit of 120
    // moves 120 in a step of 1.
    const float s = std::min(l / dt, maxVelocity) * dt;
    // With maxVelocity 120, a displacement under 12 units becomes none. The velocity is kept, so
    // later forces and pushes still build on it.
    if (s < maxVelocity / 10.0f)
        return ePoint3(0, 0, 0);
    return dir * s;
}

void eSimpleCR::collisionResponse(ePoint3 d)
{
    // The ground contact, its normal and the placement stay as they were, so a resting body keeps
    // its ground without a new probe.
    if (d.length() <= kLeastMove)
        return;
    const ePoint3 p = startPlacement.position + d;
    Actor* a = owner;
    eALBox* box = a ? a->getALBox() : nullptr;
    if (!box) {
        // Nothing to collide with: the body flies on.
        groundContact = kNoGround;
        newPlacement.position = p;
        return;
    }
    eVerticalTrace probe;
    probe.start = ePoint3(p.x, p.y, p.z - kProbeReach);
    probe.end = ePoint3(p.x, p.y, p.z + kProbeReach);
    probe.ceilingThreshold = probe.groundThreshold = p.z + kProbeReach;
    probe.skipWater = probe.skipHurting = true;
    probe.iterateColliders(box);
    groundContact = probe.groundType;
    groundPoint = probe.groundPoint;
    groundNormal = probe.groundNormal;
    // The normal is turned upward before the steepness test, so that test does not depend on which
    // way the surface faces.
    if (groundNormal.z < 0.0f)
        groundNormal = -groundNormal;
    if (groundNormal.z < kLeastGroundZ)
        groundContact = kNoGround;
    if (groundContact == kNoGround) {
        newPlacement.position = p;
        return;
    }
    // On the ground the body follows the surface by being set onto it, so fall speed must not pile
    // up.
    velocity.z = 0.0f;
    newPlacement.position = groundPoint;
    // newPlacement still has the start rotation here, as update sets the new one later. The box
    // origin is raised 100 along the body's up axis, which puts its height range of 0 to 140 at
    // 100 to 240 from the contact.
    query.rotation = newPlacement.rotation;
    query.position = groundPoint + newPlacement.rotation * ePoint3(0, 0, 100);
    query.iterateColliders(box);
    if (query.isCollision()) {
        velocity = ePoint3(0, 0, 0);
        angularVelocity = ePoint3(0, 0, 0);
    }
}

// a and b measure how far the normal leans toward the body's own x and y axes. For an unrotated
// body and the normal (0.6, 0, 0.8), a is about 36.9 degrees and b is 0.
eQuat eSimpleCR::alignToNormal(const ePoint3& n, const eQuat& q)
{
    const ePoint3 x = (q * ePoint3(1, 0, 0)).normalize();
    const ePoint3 y = (q * ePoint3(0, 1, 0)).normalize();
    const ePoint3 z = (q * ePoint3(0, 0, 1)).normalize();
    const float a = std::atan2(n * x, n * z);
    // The absolute value keeps b within 90 degrees either way; a normal below the body's own
    // horizon is left to a.
    const float b = std::atan2(n * y, std::fabs(n * z));
    const eQuat q1 = unitQuat(eQuat(y, radianUnits(-a), false));
    const eQuat q2 = unitQuat(eQuat(x, radianUnits(b), false));
    return q * q1 * q2;
}

int eSimpleCR::handler(eObject* self, eMsg* msg)
{
    // The keys must agree with simpleCRMembers, which ties each of them to its field.
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumAutoFProp3("mass", MASS_KEY, 1.0f);
        e->enumAutoFProp3("tension", TENSION_KEY, 1.0f);
        e->enumAutoFProp3("maxVelocity", MAX_VELOCITY_KEY, 120.0f);
        e->enumAutoFProp3("maxAngularVelocity", MAX_ANGULAR_VELOCITY_KEY, 5.0f);
        e->enumAutoFProp3("velocityDump", VELOCITY_DUMP_KEY, 0.2f);
        e->enumAutoFProp3("rotationDump", ROTATION_DUMP_KEY, 0.2f);
        e->enumAutoFProp3("scattering", SCATTERING_KEY, 0.0f);
        return eObject::handler(self, msg);
    }
    // Only the toucher is noted; of several touches before an update, the last one counts.
    if (msg->name == "touch")
        if (auto* cr = dynamic_cast<eSimpleCR*>(self))
            if (Actor* other = refParam<Actor>(msg))
                cr->toucher = other;
    // Routing goes on to the other gadgets and the script's handlers.
    return eObject::handler(self, msg);
}
