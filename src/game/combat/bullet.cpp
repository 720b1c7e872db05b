/*
 * Flies a projectile along one of two paths, an arc under gravity aimed at the hero or a homing
 * flight that bends towards him. The "orientation" message supplies the reference node and must
 * come before "enableThrow", whose launch sets the start, velocity, speed and gravity. While
 * flying is set, each update computes the next position, sweeps a sphere towards it, and either
 * sends "worldCollision" or moves the owner and turns it along the flight. Touching the hero is
 * not tested during flight: scripts ask through the "isCollideWithHero" status, and damage goes
 * out only on the "hitHero" message.
 */
#include "game/combat/bullet.h"

#include "ai/pathCtrl.h"
#include "collision/QueryShapes.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eBullet, 0x3b2d7566, Gadget, &eBullet::handler)

namespace {

// "initOffset.x", ".y", ".z": one component of the start offset each.
template <float ePoint3::*C>
GadgetMember offsetMember(int key)
{
    // The component is a template argument, so the lambda captures nothing. A gadget that is not
    // an eBullet is left alone and reported with false.
    return {key, PROP_FLOAT, [](Gadget* gadget, const GadgetMemberValue& value) {
                eBullet* b = dynamic_cast<eBullet*>(gadget);
                if (!b)
                    return false;
                b->initOffset.*C = value.f;
                return true;
            }};
}

} // namespace

// The keys tie these members to the properties the handler announces for "enum", so a property
// needs the same key in both places.
static GadgetMembers bulletMembers(
    &eBullet::_TypeInfo,
    {gadgetMember<&eBullet::initSpeed>(eBullet::INIT_SPEED_KEY),
     gadgetMember<&eBullet::acceleration>(eBullet::ACCELERATION_KEY),
     gadgetMember<&eBullet::targetingFactor>(eBullet::TARGETING_FACTOR_KEY),
     gadgetMember<&eBullet::axsis>(eBullet::AXSIS_KEY), gadgetMember<&eBullet::zOffset>(eBullet::Z_OFFSET_KEY),
     gadgetMember<&eBullet::sphereSize>(eBullet::SPHERE_SIZE_KEY),
     offsetMember<&ePoint3::x>(eBullet::INIT_OFFSET_X_KEY), offsetMember<&ePoint3::y>(eBullet::INIT_OFFSET_Y_KEY),
     offsetMember<&ePoint3::z>(eBullet::INIT_OFFSET_Z_KEY), gadgetMember<&eBullet::align>(eBullet::ALIGN_KEY),
     gadgetMember<&eBullet::autotargeting>(eBullet::AUTOTARGETING_KEY),
     gadgetMember<&eBullet::enableInterpolationToTargetAtStart>(eBullet::INTERPOLATION_AT_START_KEY),
     gadgetMember<&eBullet::interpolationFactorAtStart>(eBullet::INTERPOLATION_FACTOR_KEY)});

eBullet::eBullet() = default;
eBullet::~eBullet() = default;

namespace {

// 16-bit angle units per radian.
constexpr float kUnitsPerRadian = 10430.3779296875f;
// Most samples of one sweep: a sphere far smaller than its move would
// otherwise keep the frame for ever.
constexpr float kSmallestStep = 1.0f / 65536.0f;

// A zero vector comes back unchanged instead of being divided by zero, so callers may get a length
// of 0 rather than 1.
ePoint3 unitOrSame(const ePoint3& v)
{
    const float l = v.length();
    return l > 0.0f ? v / l : v;
}

eTransform* hero()
{
    return ePathCtrl::heroNode();
}

} // namespace

void eBullet::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    actor->setNoCollisionFlags(NO_OTHERS);
    flying = false;
    velocity = ePoint3(0.0f, 0.0f, 0.0f);
}

// The argument is the reach, an eFloat, and sphereSize plays no part. With the hero 50 away, a
// reach of 60 answers 1 and a reach of 50 answers 0, as it does when the hero, owner or argument
// is missing.
int eBullet::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isCollideWithHero") {
        const eFloat* r = dynamic_cast<const eFloat*>(argument);
        eTransform* h = hero();
        if (!h || !owner || !r)
            return 0;
        return (owner->getWorldSRP().position - h->getWorldSRP().position).length() < r->value;
    }
    return Gadget::getStatus(statusName, argument);
}

void eBullet::restart()
{
    flying = false;
}

// Codes pair up as plus and minus x, y and z. Any other code gives the zero vector, which is no
// direction at all.
ePoint3 eBullet::axisOfCode(int code)
{
    switch (code) {
    case 0: return ePoint3(1.0f, 0.0f, 0.0f);
    case 1: return ePoint3(-1.0f, 0.0f, 0.0f);
    case 2: return ePoint3(0.0f, 1.0f, 0.0f);
    case 3: return ePoint3(0.0f, -1.0f, 0.0f);
    case 4: return ePoint3(0.0f, 0.0f, 1.0f);
    case 5: return ePoint3(0.0f, 0.0f, -1.0f);
    default: return ePoint3(0.0f, 0.0f, 0.0f);
    }
}

// Needs the reference set by "orientation"; without it the call warns and changes nothing. The arc
// values are worked out first, and autotargeting then replaces the velocity.
void eBullet::launch()
{
    eTransform* ref = reference;
    if (!ref || !owner) {
        warningf("eBullet in actor '%s': \"enableThrow\" before \"orientation\" is ignored",
                 owner ? *owner->getName() : "");
        return;
    }
    flying = true;
    const ePoint3 S = ref->getWorldSRP().position + initOffset;
    owner->local.position = S;
    owner->dirtySphBound();
    start = S;

    eTransform* h = hero();
    if (h) {
        const ePoint3 H = h->getWorldSRP().position;
        const ePoint3 u(H.x - S.x, H.y - S.y, 0.0f);
        launchDistance = u.length();
        if (launchDistance > 0.0f)
            velocity = u / launchDistance;

        const float height = S.z - H.z;
        // The greater the bullet's height over the hero, the lower this value: 200 above gives 15
        // - 10 = 5, while 1000 above is held at 15 - 30 = -15. Only its size counts below.
        const float w = std::clamp(15.0f + std::clamp(height / -20.0f, -30.0f, 36.0f), -30.0f, 40.0f);
        // Starting above the hero shortens the distance by at most a quarter; starting below makes
        // the lead negative and lengthens it. Height 200 and distance 100 give a lead of 25 and d
        // = 75.
        const float lead = std::min(height, launchDistance * 0.25f);
        float d = launchDistance - lead;
        if (initSpeed * initSpeed + 2.0f * acceleration * d < 0.0f)
            d = 3000.0f;
        // Final speed and time over d under constant acceleration. With initSpeed 10, acceleration
        // 2 and d = 75, e is sqrt(100 + 300) = 20 and T is 5, so w = 5 yields a gravity of 2.
        const float e = std::sqrt(initSpeed * initSpeed + 2.0f * acceleration * d);
        const float T = (e - initSpeed) / acceleration;
        gravity = 2.0f * std::fabs(w) / T;
        // Not a number (no acceleration) as well as too little.
        if (!(gravity >= 0.15f))
            gravity = 0.15f;
        velocity = unitOrSame(H + ePoint3(0.0f, 0.0f, 64.0f) - S);
    }
    speed = initSpeed;

    if (autotargeting) {
        // A homing bullet leaves along an axis of the reference node, turned by that node's world
        // rotation. The float axsis is truncated, so 3.9 selects code 3.
        ref->getWorldSRP().rotation.xform(velocity, axisOfCode(int(axsis)));
        if (h && enableInterpolationToTargetAtStart) {
            const ePoint3 a = unitOrSame(h->getWorldSRP().position + ePoint3(0.0f, 0.0f, zOffset) - S);
            const float f = interpolationFactorAtStart;
            // Below 1 the factor mixes only x and y, while z is taken wholly from the aim. From 1
            // upwards the aim replaces the start direction entirely.
            if (f < 1.0f) {
                velocity.x = velocity.x * (1.0f - f) + a.x * f;
                velocity.y = velocity.y * (1.0f - f) + a.y * f;
                velocity.z = a.z;
            } else {
                velocity = a;
            }
        }
    }
}

// Returns the distance between samples as a fraction of the move, where 1 means that only the
// start is sampled.
float eBullet::sweepStep(float length, float size)
{
    if (!(size > 0.0f))
        return 1.0f;
    // Slightly less than the sphere's diameter, so neighbouring spheres overlap and leave no gap.
    // Size 32 over a move of 243.2 gives 0.25, hence samples at 0, 0.25, 0.5 and 0.75. A zero
    // length gives infinity, which the next test turns into 1.
    const float step = 1.9f * size / length;
    if (!(step < 1.0f))
        return 1.0f;
    return step > kSmallestStep ? step : kSmallestStep;
}

void eBullet::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!flying || !a)
        return;
    const float dt = animation ? animation->lastStep : 0.0f;
    const ePoint3 old = a->local.position;
    ePoint3 P = old;
    eTransform* h = hero();

    if (!autotargeting) {
        float k = 1.0f;
        if (h) {
            const ePoint3 H = h->getWorldSRP().position;
            // Measures the hero's present distance from the launch point, not from the bullet. If
            // he was 100 away at launch and is now 80 away, gravity is scaled by 1.25 squared,
            // about 1.56, and the arc drops sooner; at 50 the result 4 is held at 3.
            const float now = ePoint3(H.x - start.x, H.y - start.y, 0.0f).length();
            const float ratio = launchDistance / now;
            k = ratio * ratio;
            // Not a number (hero on the start) counts as the nearest.
            k = k > 0.5f ? (k < 3.0f ? k : 3.0f) : (k == k ? 0.5f : 3.0f);
        }
        P.x += velocity.x * speed * dt;
        P.y += velocity.y * speed * dt;
        P.z += velocity.z;
        velocity.z -= k * gravity * dt;
        speed += acceleration * dt;
    } else {
        if (h) {
            const ePoint3 aim =
                unitOrSame(h->getWorldSRP().position + ePoint3(0.0f, 0.0f, zOffset) - (a->getWorldSRP().position + initOffset));
            velocity = unitOrSame(velocity);
            // The old direction is made a unit vector first so that the factor is a true share:
            // 0.03 keeps 97% of it. The blend itself is not normalised, so a sharp turn shortens
            // this step. Without a hero the bullet keeps its course.
            velocity = velocity * (1.0f - targetingFactor) + aim * targetingFactor;
        }
        P = P + velocity * (speed * dt);
        speed += acceleration * dt;
    }

    // On a hit the owner stays at its old position, but flying is not cleared. The next update
    // sweeps again unless a message such as "stop" has ended the flight. An owner without a
    // collision box moves unchecked.
    if (a->getALBox() && sweep(old, P)) {
        raise("worldCollision");
        return;
    }
    a->local.position = P;
    a->dirtySphBound();
    if (align)
        alignToFlight();
}

bool eBullet::sweep(const ePoint3& from, const ePoint3& to)
{
    Actor* a = owner;
    eSphereIsectAction q;
    q.radius = sphereSize;
    q.setNotifier(a);
    q.setNoCollideMask(NO_COLLIDE | NO_OTHERS);
    // The node given by "eagle" is left out, so a bullet starting inside its shooter does not hit
    // it at once.
    q.excludedNode = shooter;
    q.continueAfterHit = 0;
    const float step = sweepStep((to - from).length(), sphereSize);
    // The end itself is never sampled: the next update starts there.
    for (int i = 0;; ++i) {
        const float t = float(i) * step;
        if (!(t < 1.0f))
            break;
        q.centre = from * (1.0f - t) + to * t;
        // One query object serves all samples, so its result is cleared before each.
        q.resultFlag = false;
        q.iterateColliders(a->getALBox());
        if (q.isCollision())
            return true;
    }
    return false;
}

// Builds a yaw about z, adds a pitch about the yawed x axis, and turns the owner part of the way
// there.
void eBullet::alignToFlight()
{
    Actor* a = owner;
    const ePoint3 d = unitOrSame(velocity);
    const float yawAngle = std::atan2(d.x, d.y) + 3.14159f;
    const eQuat yaw(ePoint3(0.0f, 0.0f, 1.0f), int(yawAngle * kUnitsPerRadian), true);
    eQuat target = yaw;
    const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
    // In nearly vertical flight the heading is poorly defined, so the pitch is left out and the
    // yaw alone is the target.
    if (horizontal > 0.0001f) {
        // Level flight gives a pitch of about 0, and a climb of 45 degrees about 8192 units, an
        // eighth of a turn.
        const float pitchAngle = std::atan2(-horizontal, d.z) + 1.570795f;
        ePoint3 axis;
        yaw.xform(axis, ePoint3(1.0f, 0.0f, 0.0f));
        target = yaw * eQuat(axis, int(pitchAngle * kUnitsPerRadian), true);
    }
    eQuat turned;
    // Each update covers half of the remaining turn, for instance 90 degrees to 45 and then 22.5,
    // so the smoothing depends on the update rate, not on dt.
    turned.slerp(a->getWorldSRP().rotation, target, 0.5f);
    a->local.rotation = turned;
    a->dirtySphBound();
}

void eBullet::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

// The hero loses energy as a shot one.
static int hitHero(eBullet* b)
{
    eNode* h = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    if (!h)
        return -1;
    // The cause and the place are sent ahead of the energy loss they describe; keep this order.
    eIntMsg death("death_type", 9);
    b->send(h, &death);
    eFloatTriple* at = new eFloatTriple;
    if (Actor* a = b->getOwner()) {
        const ePoint3 p = a->getWorldSRP().position;
        at->x = p.x;
        at->y = p.y;
        at->z = p.z;
    }
    eRefMsg where("decrease_energy_position", at);
    b->send(h, &where);
    eIntMsg energy("decrease_energy", 20);
    b->send(h, &energy);
    return 1;
}

int eBullet::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("finishFlying", nullptr);
            for (const char* m : {"setInvisible", "setVisible", "enableThrow", "stop", "hitHero", "return"})
                e->enumMsg(m, nullptr);
            e->enumAutoFProp3("initSpeed", INIT_SPEED_KEY, 32.0f);
            e->enumAutoFProp3("acceleration", ACCELERATION_KEY, 0.1f);
            e->enumAutoFProp3("targetingFactor", TARGETING_FACTOR_KEY, 0.03f);
            e->enumAutoFProp3("axsis", AXSIS_KEY, 3.0f);
            e->enumAutoFProp3("zOffset", Z_OFFSET_KEY, 10.0f);
            e->enumAutoFProp3("sphereSize", SPHERE_SIZE_KEY, 32.0f);
            e->enumAutoFProp3("initOffset.x", INIT_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("initOffset.y", INIT_OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("initOffset.z", INIT_OFFSET_Z_KEY, 0.0f);
            e->enumAutoBProp3("align", ALIGN_KEY, true);
            e->enumAutoBProp3("autotargeting", AUTOTARGETING_KEY, false);
            e->enumAutoBProp3("enableInterpolationToTargetAtStart", INTERPOLATION_AT_START_KEY, true);
            e->enumAutoFProp3("interpolationFactorAtStart", INTERPOLATION_FACTOR_KEY, 0.5f);
            e->enumStatus("isCollideWithHero", &eFloat::_TypeInfo);
            e->enumEvent("worldCollision", nullptr);
        }
        // The base handler gets the message as well, so that it can add its own entries.
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* b = dynamic_cast<eBullet*>(self);
    if (!b)
        return Gadget::_TypeInfo.handler(self, msg);
    Actor* a = b->getOwner();
    const eString& n = msg->name;
    if (n == "orientation") {
        // Anything but a transform is ignored.
        if (eTransform* node = refParam<eTransform>(msg)) {
            // A new reference also puts the owner at its start point and ends any flight, leaving
            // the bullet ready for "enableThrow".
            b->reference = node;
            if (a) {
                a->local.position = node->getWorldSRP().position + b->initOffset;
                a->dirtySphBound();
            }
            b->flying = false;
        }
        return 1;
    }
    if (n == "eagle") {
        if (eNode* node = refParam<eNode>(msg))
            b->shooter = node;
        return 1;
    }
    if (n == "enableThrow") {
        b->launch();
        return 1;
    }
    if (n == "stop") {
        b->flying = false;
        return 1;
    }
    if (n == "return") {
        // Only the direction flips; speed is kept. With autotargeting on, later updates bend the
        // bullet back towards the hero.
        b->velocity = b->velocity * -1.0f;
        return 1;
    }
    if (n == "setInvisible") {
        if (a)
            a->flags &= ~NODE_VISIBLE;
        // Hiding also stops the flight, and "setVisible" does not resume it; that takes another
        // "enableThrow".
        b->flying = false;
        return 1;
    }
    if (n == "setVisible") {
        if (a)
            a->flags |= NODE_VISIBLE;
        return 1;
    }
    if (n == "hitHero")
        return hitHero(b);
    // Consumed here, so the base handler does not see it.
    if (n == "albox")
        return 1;
    return Gadget::_TypeInfo.handler(self, msg);
}
