// The thrown object's flight and its contact query.
#include "collision/ALBox.h"
#include "collision/Plane.h"
#include "collision/ShapeNodes.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/FlyingObject.h"
#include "game/hero/checkers.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "scene/Pivot.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/collision.h"

#include <cmath>

namespace {

eNode* currentHero()
{
    return eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
}

// The spawn point in the world: the initial placement composed with the
// parent transform's world placement.
eSRP spawnOf(Actor* actor)
{
    const eSRP& initial = actor->getInitialSRP();
    if (eTransform* parent = actor->getParentTransform())
        return initial + parent->getWorldSRP();
    return initial;
}

// The spin of one frame about an axis: degrees per time unit times the step,
// truncated to 16-bit angle units.
eQuat spinAbout(const ePoint3& axis, float degreesPerUnit, float step)
{
    // The factor is 65536 / 360, a full turn being 65536 units. At 20 degrees per unit and a step
    // of 1 this is about 3640.9, truncated to 3640.
    const float units = degreesPerUnit * step * 182.04444885253906f;
    // A step of no sense spins nothing rather than overflowing the angle.
    const int angle = std::isfinite(units) && std::fabs(units) < 2147483520.0f ? int(units) : 0;
    return eQuat(axis, angle, false);
}

} // namespace

// --- the contact query ---

int eContactIsectAction::processNode(eNode* node)
{
    // The water mark is cleared for each node processed, so a caller that wants it for a whole
    // walk must collect it after each node.
    water = false;
    return eSphereIsectAction::processNode(node);
}

int eContactIsectAction::hit(const ePoint3& point, eGeometry* geometry, int, ePlane& plane)
{
    if (hasSurfaceBits(geometry, SURFACE_WATER)) {
        // Water is no surface to bounce on: it is only noted.
        water = true;
        hitFlag = true;
        return 1;
    }
    ePoint3 n = plane.n;
    // The plane's normal may face either way. With the centre at (0, 0, 10), the point at the
    // origin and a normal of (0, 0, -1), the product is 10, so the normal is flipped to (0, 0, 1),
    // toward the sphere.
    if ((point - centre) * n > 0.0f)
        n = -n;
    contactNormal = n;
    contactPoint = point;
    hitFlag = true;
    contact = true;
    return 0;
}

int eContactIsectAction::hit(const ePoint3& point)
{
    const ePoint3 away = centre - point;
    // With the point exactly at the centre there is no direction to take, and the normal stays
    // zero. A bounce on it then keeps the flight direction and pushes the object nowhere.
    contactNormal = away.length() > 0.0f ? away.normalize() : ePoint3(0.0f, 0.0f, 0.0f);
    contactPoint = point;
    hitFlag = true;
    contact = true;
    return 0;
}

int eContactIsectAction::isectCylNode(eCylNode* node)
{
    // Remembers an earlier contact with a real surface, so that only a contact made by this
    // cylinder is taken back below. hitFlag stays set, which is why testColliders reads contact
    // instead.
    const bool before = contact;
    const int r = eSphereIsectAction::isectCylNode(node);
    if (hitFlag && !before) {
        // A collision cylinder stands for something to smash or to walk
        // around, never for a surface the thrown object meets.
        contact = false;
        if (hasSurfaceBits(node, SURFACE_DESTROYABLE) && notifier)
            eDeferredDestroy::send(notifier, node);
        return 0;
    }
    return r;
}

// --- the flight ---

eFlyingObjectCtrl::eFlyingObjectCtrl() = default;
eFlyingObjectCtrl::~eFlyingObjectCtrl() = default;

void eFlyingObjectCtrl::begin(Actor* actor, State* state)
{
    inWater = false;
    Gadget::begin(actor, state);
    if (actor) {
        actor->flags &= ~PIVOT_CTRL_APPLIED;
        // The inherit flag is set before the world placement is read, so startPosition includes
        // the parent. The lower limit of the flight is measured from it.
        actor->flags |= PIVOT_SRP_INHERIT;
        actor->dirtySphBound();
        startPosition = actor->getWorldSRP().position;
    }
    fallingDown = false;
    contactRadius = 32.0f;
}

// Entering a state rereads the tuning values and restarts the timer but does not stop a flight
// under way. A changed velocity counts only from the next "power" message, while gravity and
// damping act at once.
void eFlyingObjectCtrl::enter(State* state)
{
    timer = 0.0f;
    newContact = false;
    inContact = false;
    auto prop = [&](const char* key, float def) { return state ? state->getFloatProp(*(name + key), def) : def; };
    gravity = prop(".gravity", 1.0f);
    bouncing = state ? state->getBoolProp(*(name + ".bouncing"), false) : false;
    velocity = prop(".velocity", 100.0f);
    velocityDump = prop(".velocityDump", 0.999f);
    bounceDump = prop(".bounceDump", 0.7f);
    respawnTime = prop(".respawnTime", 150.0f);
    if (owner)
        owner->setNoCollisionFlags(0);
}

// Stops any motion without an event and lets the placement follow the parent again; it does not
// move the object itself.
void eFlyingObjectCtrl::restart()
{
    flying = false;
    inWater = false;
    fallingDown = false;
    if (owner) {
        owner->flags |= PIVOT_SRP_INHERIT;
        owner->dirtySphBound();
    }
}

// The count is truncated: 75 gives 2 tests 37.5 apart, and 300 is capped at 5 tests 60 apart. The
// result is at least 1, so the caller can divide by it.
int eFlyingObjectCtrl::subSteps(float length)
{
    const float n = length / kSubStepLength;
    // Written as a negation so that a length that is not a number gives one test. The cap below
    // comes before the conversion to int, which a huge length would overflow.
    if (!(n >= 1.0f))
        return 1;
    if (n >= float(kMaxSubSteps))
        return kMaxSubSteps;
    return int(n);
}

void eFlyingObjectCtrl::update(eAnimate* animation)
{
    frameStep = animation ? animation->lastStep : 0.0f;
    timer += frameStep;
    // A scripted fall takes precedence: a flight that is still flagged does not advance meanwhile.
    if (fallingDown) {
        fallDown();
        return;
    }
    if (!flying) {
        // While the object neither flies nor falls the timer is held at zero, so idle time does
        // not count toward respawnTime or speed up the next fall.
        timer = 0.0f;
        return;
    }
    Actor* actor = owner;
    if (!actor)
        return;
    // Held across the contact tests: a "destroy" or an event handler may
    // end the actor meanwhile.
    eRef<Actor> keep(actor->getRefCount() > 0 ? actor : nullptr);
    ePoint3 p = actor->getWorldSRP().position;
    const ePoint3 d = integrate();
    const int n = subSteps(d.length());
    const ePoint3 s(d.x / float(n), d.y / float(n), d.z / float(n));
    for (int i = 0; i < n; ++i) {
        p = p + s;
        testColliders(p);
        // The remaining steps follow the old velocity and would carry the object into the surface,
        // so they are dropped after a response.
        if (collisionResponse(p))
            break;
    }
    actor->local.position = p;
    actor->dirtySphBound();

    // The turns scale with the step and are multiplied onto the current world rotation, so the
    // tumbling adds up from frame to frame.
    const eQuat qx = spinAbout(ePoint3(1.0f, 0.0f, 0.0f), 20.0f, frameStep);
    const eQuat qy = spinAbout(ePoint3(0.0f, 1.0f, 0.0f), 10.0f, frameStep);
    actor->local.rotation = actor->getWorldSRP().rotation * (qx * qy);
    actor->dirtySphBound();

    // Both limits are checked after a contact too: die may run twice.
    if (actor->getWorldSRP().position.z < startPosition.z - 5000.0f)
        die();
    if (timer > respawnTime)
        die();
}

ePoint3 eFlyingObjectCtrl::integrate()
{
    if (flying) {
        // Gravity comes first, then the limit, then damping. With gravity 1, speed 100 and a step
        // of 1, (100, 0, 0) becomes (100, 0, -1), is cut back to length 100 and leaves at 99.9.
        // Speed is thus a ceiling for falling too. The damping factor applies once per call,
        // whatever the step.
        currentVelocity.z -= gravity * frameStep;
        const float length = currentVelocity.length();
        currentVelocity = currentVelocity.normalize() * std::min(length, speed);
        currentVelocity = currentVelocity * velocityDump;
    }
    return currentVelocity * frameStep;
}

void eFlyingObjectCtrl::setupVelocity()
{
    // Without a thrower the previous velocity stays as it was.
    Actor* hero = thrower;
    if (!hero)
        return;
    const eSRP& h = hero->getWorldSRP();
    if (hasTarget && speed > 0.0f) {
        const float dx = target.x - h.position.x;
        const float dy = target.y - h.position.y;
        const float dz = target.z - (h.position.z + kLaunchHeight);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= kMinTargetDistance) {
            // t is the flight time over the horizontal distance, and w the upward speed that
            // solves dz = w * t - gravity * t * t / 2. For a level target 200 away at speed 100
            // and gravity 1, t is 2 and w is 1.
            const float t = d / speed;
            const float w = (dz + 0.5f * gravity * t * t) / t;
            const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (std::isfinite(w)) {
                currentVelocity = ePoint3(dx / l * speed, dy / l * speed, w);
                return;
            }
        }
    }
    // No target, or none a finite arc can reach: straight ahead with an
    // upward half.
    ePoint3 ahead;
    h.rotation.xform(ahead, ePoint3(0.0f, -1.0f, 0.5f));
    // The direction is longer than a unit, so speed 100 starts at about 111.8; the limit in
    // integrate cuts it back on the first step.
    currentVelocity = ahead * speed;
}

void eFlyingObjectCtrl::testColliders(ePoint3 p)
{
    // Kept so that "intoWaterFall" is raised only on the test that enters water, not on each one
    // spent in it.
    const bool wasInWater = inWater;
    eContactIsectAction query;
    query.radius = contactRadius;
    query.centre = p;
    query.setNotifier(owner);
    query.continueAfterHit = 0;
    query.setNoCollideMask(0x80);
    query.allCheckers = false;
    newContact = false;
    inWater = false;

    bool found = false;
    // Only colliders in the owner's box are tested; without an owner or a box there is no contact
    // and inContact falls back to false.
    if (eALBox* box = owner ? owner->getALBox() : nullptr) {
        // A "destroy" sent by the query waits for the walk to end.
        eDeferredDestroy::Walk destroyLater;
        eALBoxWork work;
        for (int i = 0; i < box->colliders.count; ++i) {
            ePrimitive* collider = box->colliders[i];
            if (!collider || !collider->instanceOf(&eNode::_TypeInfo))
                continue;
            query.clean();
            static_cast<eNode*>(collider)->isect(query);
            inWater = inWater || query.water;
            if (query.contact) {
                // Only the first of several touching tests in a row is new. For the results no,
                // yes, yes, no, yes, the second and the fifth are new, so resting against a
                // surface does not bounce again on each test.
                newContact = !inContact;
                contactNormal = query.contactNormal;
                contactPoint = query.contactPoint;
                inContact = true;
                found = true;
                break;
            }
        }
    }
    if (!found)
        inContact = false;
    if (!wasInWater && inWater)
        raise("intoWaterFall");
}

bool eFlyingObjectCtrl::collisionResponse(ePoint3& p)
{
    if (!newContact)
        return false;
    if (!bouncing) {
        die();
        return true;
    }
    const float s = currentVelocity.length();
    const ePoint3 n = contactNormal;
    // Mirrors the velocity at the surface: (10, 0, -10) against the normal (0, 0, 1) gives (10, 0,
    // 10). With bounceDump 0.7 the result is then shortened to about (7, 0, 7).
    const ePoint3 r = currentVelocity - n * (2.0f * (currentVelocity * n));
    raise("worldContact");
    currentVelocity = r.normalize() * s * bounceDump;
    // Moves the sphere out until it just touches: with radius 32 and the contact point 30 from the
    // centre, it goes 2 along the normal.
    p = p + n * (contactRadius - (contactPoint - p).length());
    // A step of 0 counts as stopped: there is no speed per step to keep.
    const float horizontal = std::sqrt(r.x * r.x + r.y * r.y);
    // Only horizontal motion keeps a bouncing object alive, measured before bounceDump. One that
    // drops straight onto level ground has none left and ends its flight there.
    if (!(frameStep > 0.0f) || horizontal / frameStep < 0.5f)
        die();
    return true;
}

void eFlyingObjectCtrl::fallDown()
{
    Actor* actor = owner;
    if (!actor)
        return;
    // The drop is the growth of the squared time, (timer + step)^2 - timer^2, so the fall
    // accelerates. With a step of 1 and the timer at 1, 2 and 3, it is 3, 5 and 7.
    const float drop = 2.0f * timer * frameStep + frameStep * frameStep;
    const ePoint3 at = actor->getWorldSRP().position;
    const float z = at.z - drop;
    const eSRP spawn = spawnOf(actor);
    // Landing snaps to the initial placement under the parent instead of stopping at z. It does
    // not clear fallingDown; "endFallingDown", begin or restart does that.
    if (z < spawn.position.z) {
        raise("ground");
        actor->flags |= PIVOT_SRP_INHERIT;
        actor->dirtySphBound();
        actor->local = actor->getInitialSRP();
        actor->dirtySphBound();
        if (eNode* hero = currentHero()) {
            const ePoint3 h = hero->instanceOf(&eTransform::_TypeInfo)
                                  ? static_cast<eTransform*>(hero)->getWorldSRP().position
                                  : ePoint3(0.0f, 0.0f, 0.0f);
            // Measured from where the object was before the snap, and horizontally only, so the
            // hero's height does not matter.
            const float dx = at.x - h.x, dy = at.y - h.y;
            if (hero->instanceOf(&Actor::_TypeInfo) && std::sqrt(dx * dx + dy * dy) < kCatchRange)
                sendCatchMsgs(static_cast<Actor*>(hero));
        }
        return;
    }
    actor->local.position = ePoint3(at.x, at.y, z);
    actor->dirtySphBound();
}

void eFlyingObjectCtrl::die()
{
    flying = false;
    if (Actor* actor = owner) {
        // Inheritance goes off because the placement written below is already in world space; with
        // the parent applied again it would be counted twice.
        actor->flags &= ~PIVOT_SRP_INHERIT;
        actor->dirtySphBound();
        actor->setNoCollisionFlags(0);
        actor->flags |= NODE_VISIBLE;
        eSRP w = spawnOf(actor);
        w.position.z += 500.0f;
        actor->local = w;
        actor->dirtySphBound();
    }
    // The next throw has to bring its own "hero_pos_rot" and, if aimed, "target_pos". The event
    // comes last, so its handler finds the flight already closed.
    thrower = nullptr;
    hasTarget = false;
    raise("reincarnate");
}

void eFlyingObjectCtrl::sendCatchMsgs(Actor* hero)
{
    if (!hero || !owner)
        return;
    // The offer must come first, since the second message names no object and relies on the
    // thrower already holding this one. A thrower that holds another object ignores the offer.
    eRefMsg catchMe("catch_me", owner);
    send(hero, &catchMe);
    eMsg take("forceTakeObjectNow");
    send(hero, &take);
}

void eFlyingObjectCtrl::startFly()
{
    if (owner)
        owner->setNoCollisionFlags(0);
    flying = true;
    // The thrower, the power and any target must have arrived before this point, as the launch is
    // computed once here and not updated later.
    setupVelocity();
    raise("thrown");
}

void eFlyingObjectCtrl::startCarrying(eNode* hand)
{
    if (Actor* actor = owner) {
        // From now on local is taken as a world placement, so the hand's world position can be
        // written straight into it. Without a hand the object stays where local puts it.
        actor->flags &= ~PIVOT_SRP_INHERIT;
        actor->dirtySphBound();
        if (hand) {
            actor->local.position = hand->instanceOf(&eTransform::_TypeInfo)
                                        ? static_cast<eTransform*>(hand)->getWorldSRP().position
                                        : (hand->getParentTransform() ? hand->getParentTransform()->getWorldSRP().position
                                                                      : ePoint3(0.0f, 0.0f, 0.0f));
            actor->dirtySphBound();
        }
    }
    // Also stops a flight in progress, so an object caught in the air no longer moves on its own.
    flying = false;
    raise("caught");
}

void eFlyingObjectCtrl::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

int eFlyingObjectCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const char* p : {"gravity", "bouncing", "velocity", "velocityDump", "bounceDump", "respawnTime"})
                e->enumProperty(p, nullptr, true);
            for (const char* ev : {"thrown", "caught", "reincarnate", "intoWaterFall"})
                e->enumEvent(ev, nullptr);
            for (const char* m : {"beginFallingDown", "endFallingDown", "forceDie"})
                e->enumMsg(m, nullptr);
            e->enumEvent("ground", nullptr);
            e->enumEvent("worldContact", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* f = dynamic_cast<eFlyingObjectCtrl*>(self);
    if (!f)
        return eObject::handler(self, msg);
    const eString& name = msg->name;
    if (name == "forceDie") {
        f->die();
        return 1;
    }
    if (name == "beginFallingDown" || name == "endFallingDown") {
        f->fallingDown = name == "beginFallingDown";
        return 1;
    }
    if (name == "hero_pos_rot") {
        f->thrower = refParam<Actor>(msg);
        // Drops the target of an earlier throw, so a throw without "target_pos" goes straight
        // ahead.
        f->hasTarget = false;
        return 1;
    }
    if (name == "power") {
        // The type is checked because the static_cast below would read a wrong message as a
        // number. A refused message leaves speed unchanged.
        if (!msg->instanceOf(&eFloatMsg::_TypeInfo)) {
            warningf("eFlyingObjectCtrl: \"power\" without a number ignored");
            return -1;
        }
        f->speed = f->velocity * static_cast<eFloatMsg*>(msg)->param;
        return 1;
    }
    if (name == "target_pos") {
        if (!msg->instanceOf(&ePoint3Msg::_TypeInfo)) {
            warningf("eFlyingObjectCtrl: \"target_pos\" without a point ignored");
            return -1;
        }
        f->target = static_cast<ePoint3Msg*>(msg)->param;
        f->hasTarget = true;
        return 1;
    }
    if (name == "start_fly") {
        f->startFly();
        return 1;
    }
    if (name == "start_carrying") {
        f->startCarrying(refParam<eNode>(msg));
        return 1;
    }
    if (name == "touch") {
        // Also in flight: a returning object can be caught.
        Actor* other = refParam<Actor>(msg);
        if (other && other->isKindOf("Hero"))
            f->sendCatchMsgs(other);
        // The result is the same whether or not a hero was offered the object, so the sender
        // cannot tell a catch from it.
        return -1;
    }
    return eObject::handler(self, msg);
}
