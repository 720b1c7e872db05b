#include "game/hero/pushableObject.h"

#include "collision/CollisionMgr.h"
#include "core/Matrix.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

// The object registers before the mode that pushes it.
E_REGISTER_CLASS(ePushableObject, 0x20831, Gadget, &ePushableObject::handler)
E_REGISTER_CLASS(ePushPhysics, 0x20832, eWalkingPhysics, &ePushPhysics::handler)

namespace {

const ePoint3 kZero(0.0f, 0.0f, 0.0f);
const ePoint3 kForward(0.0f, -1.0f, 0.0f);

// The node a reference message carries; null for any other message.
eRefCounter* refParam(eMsg* msg)
{
    return msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
}

} // namespace

// ---- the pushing mode

ePushPhysics::ePushPhysics() = default;
ePushPhysics::~ePushPhysics() = default;

void ePushPhysics::enter(State* state)
{
    eWalkingPhysics::enter(state);
    _detach = false;
    _holdOffset = ePoint3(0.0f, -(state ? state->getFloatProp("ctrl.offset", 20.0f) : 20.0f), 0.0f);
}

void ePushPhysics::update(eAnimate* animation)
{
    ePhysics::update(animation);
}

void ePushPhysics::restart()
{
    eWalkingPhysics::restart();
    _object = nullptr;
}

bool ePushPhysics::checkDemandDirection(float threshold) const
{
    if (!pad || !owner)
        return false;
    const ePoint3 demanded = pad->getOrientation(pad->getLeftStick()) * kForward;
    const ePoint3 facing = owner->world.rotation * kForward;
    return demanded * facing > threshold;
}

ePoint3 ePushPhysics::padResponse()
{
    const ePoint3 pos0 = startSRP.position;
    targetSRP.position = pos0;
    eHistory& h = *history;
    ePushableObject* object = _object;
    Actor* objectActor = object ? object->getOwner() : nullptr;

    // 1. The object reaches the hold offset over 10 time units.
    _approach = _approach + _holdOffset * (frameStep * 0.1f);
    if (_approach.length() > _holdOffset.length())
        _approach = _holdOffset;

    // 2, 3. The root motion, square to the face.
    const float len = pad->getLeftStick().length();
    const float f = useAnalog ? len : 1.0f;
    const ePoint3 local = ctrlDelta.position * ctrlDelta.scale * (f * startSRP.scale);

    // Nothing to push (the state entered without a push, or the object is
    // gone): the hero lets go, keeping its own facing.
    if (!objectActor) {
        const ePoint3 d = startSRP.rotation * local;
        targetSRP.position = pos0 + d;
        h.velocity = kZero;
        _detach = true;
        return d;
    }
    targetSRP.rotation = _pushRotation;
    const ePoint3 d = _pushRotation * local;

    // 4. Where the object goes, in world space and in its parent's.
    const ePoint3 target = pos0 + _pushOffset + _pushRotation * _approach;
    ePoint3 targetLocal = target;
    if (eTransform* parent = objectActor->getParentTransform()) {
        eMatrix4 m = parent->world.toMatrix4();
        m.invert();
        m.xform43(targetLocal, target);
    }

    // 5. Released, or pulled back: let go.
    if (len < 0.1f || !checkDemandDirection(0.0f)) {
        targetSRP.position = pos0 + d;
        h.velocity = kZero;
        _detach = true;
        return d;
    }

    // A zero step has no velocity of its own: the last one stays.
    auto move = [&] {
        targetSRP.position = pos0 + d;
        if (frameStep > 0.0f)
            h.velocity = d / frameStep;
        objectActor->local.position = targetLocal;
        objectActor->dirtySphBound();
        return d;
    };
    Actor* hero = owner;
    // 6. Room where the object goes.
    if (!object->isBlockedAt(target, hero))
        return move();
    // 7. Its way is blocked but it stands clear: the hero stops and lets go.
    if (!object->isBlockedAt(objectActor->world.position, hero)) {
        h.velocity = kZero;
        _detach = true;
        return kZero;
    }
    // 8. Wedged where it stands: it still moves when ten steps ahead is free.
    if (!object->isBlockedAt(target + d * 10.0f, hero))
        return move();
    return kZero;
}

void ePushPhysics::collisionResponse()
{
    eHistory& h = *history;
    ePushableObject* object = _object;
    Actor* objectActor = object ? object->getOwner() : nullptr;
    const int n = pushSubSteps(displacement.length());
    const ePoint3 step = displacement / float(n);
    ePoint3 p = startSRP.position;
    for (int i = 0; i < n; ++i) {
        p = p + step;
        query.setPosition(p);
        query.continueAfterHit = 1;
        query.beginIsect();
        // The hero never collides with what it pushes.
        query.excludedNode = objectActor;
        query.iterateColliders(owner->getALBox());
        query.closeIsect(0);
        if (query.materials.ifAnyHurtObjectFound())
            h.toggleEnvFlagOn(eHistory::ENV_HURT_OBJECT);
        query.computeWallResponse(p, kZero);
        p = p + query.getResponse();
        query.computeGroundResponse(p, 0.0f, 0, 0.1f);
        h.setGroundType(query.getGroundType());
        p = p + query.getGroundResponse();
        h.setParent(h.groundType == 0 ? query.getGroundOwner() : nullptr);
        if (query.isLocked())
            h.setGroundType(0);
    }
    targetSRP.position = p;
    h.setCameraPivotPoint(p);
}

void ePushPhysics::sendEvents()
{
    eWalkingPhysics::sendEvents();
    if (!_detach)
        return;
    query.excludedNode = nullptr;
    if (ePushableObject* object = _object) {
        if (Actor* objectActor = object->getOwner()) {
            eMsg unlink("unlink");
            send(objectActor, &unlink);
        }
    }
    _object = nullptr;
    _detach = false;
    // Also without an object: the script leaves the pushing state.
    if (owner) {
        eMsg detached("pushableObjectDetached");
        send(owner, &detached);
    }
}

int ePushPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("ctrl.offset", nullptr, false);
            e->enumName("object");
            e->enumEvent("pushableObjectDetached", nullptr);
            e->enumName("ctrl");
            e->enumMsg("link", nullptr);
            e->enumMsg("detachFromObject", nullptr);
        }
        return eWalkingPhysics::handler(self, msg);
    }
    auto* push = dynamic_cast<ePushPhysics*>(self);
    if (!push)
        return eWalkingPhysics::handler(self, msg);
    if (msg->name == "link") {
        if (ePushableObject* object = push->_object) {
            push->_approach = kZero;
            object->startPush();
        }
    } else if (msg->name == "detachFromObject") {
        push->_detach = true;
        push->sendEvents();
        return 1;
    }
    return eWalkingPhysics::handler(self, msg);
}

// ---- the pushable object

ePushableObject::ePushableObject() = default;
ePushableObject::~ePushableObject() = default;

void ePushableObject::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    requestEntryPoint(this, actor);
}

void ePushableObject::enter(State* state)
{
    cylinderR = state ? state->getFloatProp("cylinder.r", 100.0f) : 100.0f;
    cylinderH = state ? state->getFloatProp("cylinder.h", 100.0f) : 100.0f;
}

void ePushableObject::restart()
{
    _hero = nullptr;
    _pushing = false;
}

void ePushableObject::update(eAnimate*)
{
    Actor* hero = _hero;
    if (!hero || !owner)
        return;
    // Looked up once for the hero touching now.
    if (!_pushPhysics || _pushPhysics->getOwner() != hero)
        _pushPhysics = static_cast<ePushPhysics*>(hero->findGadget(&ePushPhysics::_TypeInfo));
    // A hero that cannot push is never offered a push.
    ePushPhysics* push = _pushPhysics;
    if (!push)
        return;
    const ePoint3 beyond = owner->world.position + hero->world.rotation * ePoint3(0.0f, -10.0f, 0.0f);
    if (isBlockedAt(beyond, hero) || !checkHeroAlignment())
        return;
    push->_object = this;
    eRefMsg pushMe("push_me", owner);
    send(hero, &pushMe);
}

bool ePushableObject::checkHeroAlignment()
{
    Actor* hero = _hero;
    ePushPhysics* push = _pushPhysics;
    if (!hero || !push || !owner || _pushing)
        return false;
    const ePoint3 at = hero->world.position;
    ePushObjectChecker left, right;
    auto traceBoth = [&](const eQuat& r) {
        const ePoint3 ahead = r * ePoint3(0.0f, -150.0f, 0.0f);
        const ePoint3 fromLeft = at + r * ePoint3(-30.0f, 0.0f, 60.0f);
        const ePoint3 fromRight = at + r * ePoint3(30.0f, 0.0f, 60.0f);
        left.hitFound = right.hitFound = false;
        left.trace(owner, fromLeft, fromLeft + ahead);
        right.trace(owner, fromRight, fromRight + ahead);
        return left.hitFound && right.hitFound;
    };
    if (!traceBoth(hero->world.rotation))
        return false;
    // Again from square to the face found: both rays must still meet it.
    if (!traceBoth(left.rotation))
        return false;
    push->_pushRotation = left.rotation;
    push->_pushOffset = owner->world.position - at;
    return true;
}

bool ePushableObject::isBlockedAt(const ePoint3& point, Actor* hero) const
{
    eALBox* box = owner ? owner->getALBox() : nullptr;
    if (!box)
        return false;
    ePushableIsectAction room;
    room.radius = cylinderR;
    room.height = cylinderH;
    // Its base 25 above the point: the floor under the object does not count.
    room.centre = point + ePoint3(0.0f, 0.0f, cylinderH / 2.0f + 25.0f);
    room.hero = hero;
    room.object = owner;
    room.continueAfterHit = 1;
    room.iterateColliders(box);
    return room.isCollision();
}

void ePushableObject::startPush()
{
    if (!_pushing && owner) {
        eMsg msg("startPush");
        send(owner, &msg);
    }
    _pushing = true;
}

int ePushableObject::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("push");
            e->enumProperty("cylinder.r", nullptr, false);
            e->enumProperty("cylinder.h", nullptr, false);
            e->enumEvent("startPush", nullptr);
            e->enumEvent("endPush", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* o = dynamic_cast<ePushableObject*>(self);
    if (!o)
        return eObject::handler(self, msg);
    if (msg->name == "touch") {
        eRefCounter* node = refParam(msg);
        if (node && node->instanceOf(&Actor::_TypeInfo) && static_cast<Actor*>(node)->isKindOf("Hero")) {
            o->_hero = static_cast<Actor*>(node);
            o->_pushing = false;
        }
        return -1;
    }
    if (msg->name == "untouch") {
        Actor* hero = o->_hero;
        if (hero && refParam(msg) == hero) {
            o->_hero = nullptr;
            o->_pushing = false;
        }
        return -1;
    }
    if (msg->name == "unlink") {
        o->_pushing = false;
        if (o->owner) {
            eMsg endPush("endPush");
            o->send(o->owner, &endPush);
        }
        return 1;
    }
    return eObject::handler(self, msg);
}

// ---- the queries

int ePushObjectChecker::hit(const ePoint3& point, eGeometry*, int, ePlane& plane)
{
    const ePoint3 w = worldPointOf(objectTransform, point);
    // The nearest crossing wins; of two as near, the first.
    if (hitFound && !((hitPoint - start).length() > (w - start).length()))
        return 0;
    hitPoint = w;
    hitFound = true;
    // Turned to face the hero whichever way the triangle winds; a
    // horizontal face gives no facing.
    faceRotation(objectTransform.rotation * plane.n, (w - start).normalize(), 0.0f, rotation);
    return 0;
}

int ePushableIsectAction::isectActor(Actor* actor)
{
    if (actor == object || actor == hero)
        return 0;
    return eIsectAction::isectActor(actor);
}
