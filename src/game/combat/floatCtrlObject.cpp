/*
 * Carries a raft along a spline while the hero's place on it tilts and steers it. With floating
 * enabled, update works out tilt and bob first, then a velocity mixed from the path's tangent and
 * the sideways push, then obstacles, the new placement and spin, and last lets the path parameter
 * catch up with the raft. Messages mostly set fields of drift that the next update reads. commit
 * and restart copy drift as a whole, so a new field that must survive a restart belongs in it.
 * begin has to find a spline, as update does nothing without one.
 */
#include "game/combat/floatCtrlObject.h"

#include "ai/pathCtrl.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/BezierSpline.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eFloatCtrlObject, 0x3A5612B8, eFloatObject, &eFloatCtrlObject::handler)

int eFloatIASph::isectSphereChecker(eCollisionSphere* shape)
{
    // A sphere that answers the hero is an obstacle wherever it is.
    if (!shape->iSHeroResponsable())
        return 0;
    hit(shape->getWorldPos());
    return continueAfterHit ? 0 : 1;
}

int eFloatIASph::processMesh(eTriMesh* mesh)
{
    // The water the raft floats on is no obstacle (nonzero: not walked).
    if (const ePhysicProp* prop = physicPropOf(mesh); prop && (prop->surfaceType & SURFACE_WATER))
        return 1;
    return eIsectAction::processMesh(mesh);
}

eFloatCtrlObject::eFloatCtrlObject() = default;

eFloatCtrlObject::~eFloatCtrlObject()
{
    unregister();
}

void eFloatCtrlObject::unregister()
{
    if (eScene* scene = registeredScene.get())
        scene->removeCommitable(this);
    registeredScene = nullptr;
}

// The record is the floating object's: the raft adds nothing.
void eFloatCtrlObject::serialize(eArchive& ar)
{
    eFloatObject::serialize(ar);
}

void eFloatCtrlObject::begin(Actor* actor, State* state)
{
    path = nullptr;
    currentRotation = eQuat(0.0f, 0.0f, 0.0f, 1.0f);
    drift = Drift();
    speed = 0.0f;
    eFloatObject::begin(actor, state);
    if (!actor)
        return;
    currentRotation = actor->local.rotation;
    eNode* found = nullptr;
    eGroup* parent = actor->getParent();
    if (parent)
        found = findNode(parent, &eBezierSplineNode::_TypeInfo);
    if (!found && parent && parent->getParent())
        found = findNode(parent->getParent(), &eBezierSplineNode::_TypeInfo);
    if (!found)
        errorf("Cannot find spline attached to actor %s", *actor->getName());
    path = static_cast<eBezierSplineNode*>(found);

    // A restart before any commit gives a moving raft at its first place.
    committed = Drift();
    // An unrotated actor gets push (0, -1, 0), which the quarter turn in update makes (1, 0, 0).
    // Only committed is filled in here; drift keeps its defaults until a restart copies this over
    // it.
    committed.push = actor->getWorldSRP().rotation * ePoint3(0.0f, -1.0f, 0.0f);
    committed.moving = true;
    committed.spinDamping = 0.995f;
    committedPlacement = actor->getInitialSRP();
    // Queries that pass through rafts pass through this one.
    actor->setNoCollisionFlags(actor->noCollisionFlags | kNoCollisionBit);
    // Leaves the earlier registration first, so a second begin cannot keep the raft listed in a
    // scene it has left.
    unregister();
    if (eScene* scene = eScene::current()) {
        scene->addCommitable(this);
        registeredScene = scene;
    }
}

void eFloatCtrlObject::end(Actor* actor, State* state)
{
    unregister();
    Gadget::end(actor, state);
}

int eFloatCtrlObject::getStatus(const eString& name, eObject* argument)
{
    if (name == "isAtNavi") {
        eBezierSplineNode* p = path.get();
        if (!p || !argument || !argument->instanceOf(&eString2::_TypeInfo))
            return 0;
        // An advance that reached no knot matches no name, not even "".
        const eString knot = p->getNaviPoint(drift.previousParameter, drift.parameter);
        // update changes both parameters only while the raft moves, so a halted one keeps giving
        // the same answer.
        return knot.length() > 0 && knot == static_cast<eString2*>(argument)->text;
    }
    if (name == "floatIsEnable")
        return drift.floatEnabled;
    if (name == "isOnRaft")
        return heroOn;
    return Gadget::getStatus(name, argument);
}

void eFloatCtrlObject::enter(State* state)
{
    eFloatObject::enter(state);
}

void eFloatCtrlObject::commit()
{
    committed = drift;
    if (owner)
        committedPlacement = owner->local;
}

void eFloatCtrlObject::restart()
{
    eFloatObject::restart();
    // Comes after the base restart so that the committed state has the last word.
    drift = committed;
    if (owner) {
        owner->local = committedPlacement;
        owner->dirtySphBound();
    }
}

void eFloatCtrlObject::enableFloat(eMsg* msg)
{
    drift.floatEnabled = true;
    if (!heroOn)
        return;
    raise("fallDown");
    // Without a speed in the message the landing stays as it was.
    if (float v = 0.0f; getFloatParam(msg, v))
        setLandingFactor(v);
    raise("startFloat");
}

void eFloatCtrlObject::start()
{
    drift.slowing = false;
    drift.moving = true;
    drift.direction = ePoint3(0.0f, 0.0f, 0.0f);
    // update can go on ramping speed while the raft stands still, so without this zero it would
    // set off fast instead of building up.
    speed = 0.0f;
}

void eFloatCtrlObject::stop()
{
    // Slowing is set as well so that update lets even a slow spin die out. Clearing forceFloat
    // lets update rest once the raft is empty and done sinking and emerging.
    drift.slowing = true;
    drift.moving = false;
    drift.forceFloat = false;
    drift.velocity = drift.direction = ePoint3(0.0f, 0.0f, 0.0f);
}

void eFloatCtrlObject::explode()
{
    // Spin loses 2% an update: from -15 it takes 169 updates to get below 0.5 in size, where
    // update leaves it turning unless the raft is slowing.
    drift.spinRate = -15.0f;
    drift.spinDamping = 0.98f;
}

bool eFloatCtrlObject::avoidObstacles(Actor* a, const ePoint3& at, float dt)
{
    eFloatIASph query;
    query.radius = kObstacleRadius;
    query.centre = at;
    query.continueAfterHit = 1;
    if (!query.iterateColliders(a->getALBox()))
        return false;
    const ePoint3 e = (path->getValue(drift.parameter) - at).normalize();
    drift.push.x = 2.0f * e.y * dt;
    drift.push.y = 2.0f * e.x * dt;
    // The heading is replaced, not blended, and update calls this before computing the position,
    // so the raft turns in the same update.
    drift.direction = e;
    // The side of the plane with normal e through the point e.
    const float side = e * a->getWorldSRP().position - e * e;
    drift.spinRate = kHitSpin * (side >= 0.0f ? 1.0f : -1.0f);
    drift.spinDamping = 0.995f;
    raise("collision");
    return true;
}

// Moves the parameter forward until the path point is no longer behind the raft, measured along
// the tangent. With the tangent along +x, a raft at x 10 and a point at x 7 give 3, so a step is
// taken; a point at x 12 gives -2 and ends the walk. The negated test lets a NaN end it too.
void eFloatCtrlObject::advance(const ePoint3& position, float dt)
{
    eBezierSplineNode* p = path.get();
    // At the path's end, or with a step that moves nothing, the walk is over.
    for (int i = 0; i < kMaxPathSteps && drift.parameter < 1.0f; ++i) {
        const ePoint3 point = p->getValue(drift.parameter);
        const ePoint3 n = p->derivative(drift.parameter).normalize();
        if (!(n * position - n * point > 0.0f))
            break;
        ePoint3 reached;
        const float next = p->integrate(drift.parameter, 3.0f * dt, reached, 0.1f);
        if (next == drift.parameter)
            break;
        drift.parameter = next;
    }
}

void eFloatCtrlObject::update(eAnimate* animation)
{
    Actor* a = owner;
    eBezierSplineNode* p = path.get();
    if (!a || !p)
        return;
    if (!drift.forceFloat && !heroOn && !sinking && !emerging)
        return;
    if (!drift.floatEnabled) {
        eFloatObject::update(animation);
        return;
    }
    const float dt = animation ? animation->lastStep : 0.0f;
    // World space from here on; the parent is taken off again when the local placement is written.
    // The resting height adds only the two heights: 20 in a parent at 100 gives 120.
    const eSRP parent = parentWorld();
    const eSRP world = a->local + parent;
    const float rest = initialPosition.z + parent.position.z;
    float z = world.position.z;
    // Without a hero the raft neither tilts nor is pushed.
    eTransform* hero = ePathCtrl::heroNode();
    if (hero)
        lastHeroPosition = hero->local.position;

    const eQuat restRotation = parent.rotation * initialRotation;
    if (heroOn) {
        // Any landing sinks the raft by the full depth.
        if (!sinking)
            startSink(z, rest, deep, totalTime);
        eQuat target = restRotation;
        if (hero) {
            const ePoint3 d = hero->local.position - ePoint3(world.position.x, world.position.y, z);
            ePoint3 axis;
            target = tiltToward(d, restRotation, axis);
            // Push eases towards twice the axis times the hero's distance over objectLength: at
            // half that length the goal is the axis itself, and with dt 1 a twentieth of the gap
            // closes. Standing further out steers harder.
            drift.push = drift.push * (1.0f - 0.05f * dt) + (axis * (2.0f * (d.length() / objectLength))) * (0.05f * dt);
        }
        currentRotation.slerp(currentRotation, target, downAngleInterpolation);
    } else {
        countOff(dt, z, rest);
        currentRotation.slerp(currentRotation, restRotation, upAngleInterpolation);
    }
    z = wave(dt, z);

    drift.tangent = p->derivative(drift.parameter).normalize();
    // A quarter turn about z takes (x, y) to (-y, x). Of the result only the side part goes into
    // the velocity.
    const ePoint3 v(-drift.push.y, drift.push.x, drift.push.z);
    ePoint3 along, side;
    v.decompose(along, side, drift.tangent);
    side.z = 0.0f;

    ePoint3& velocity = drift.velocity;
    if (!drift.aligning) {
        // The old velocity keeps 0.71 * 0.8 = 0.568 of itself, side adds 0.8 * 0.29 * 0.8 = 0.186
        // and the tangent 0.2. The shares are per update, not scaled by dt.
        velocity = velocity * 0.71f + (side * 0.8f) * 0.29f;
        velocity = velocity * 0.8f + drift.tangent * 0.2f;
    } else {
        // Aligning ignores the push and pulls towards the path point instead; the obstacle query
        // is off as well.
        velocity = velocity * 0.8f + drift.tangent * 0.2f;
        velocity = velocity * 0.8f + ((p->getValue(drift.parameter) - a->getWorldSRP().position) * (0.02f * dt)) * 0.2f;
    }
    velocity.z = 0.0f;

    ePoint3& direction = drift.direction;
    if (drift.slowing) {
        // Not normalised here, so the length of direction acts as a brake, shrunk further while
        // above 0.2. The other branch brings it back to 1.
        direction = direction * 0.98f + velocity * 0.02f;
        if (direction.length() > 0.2f)
            direction = direction * (1.0f - 0.045f * dt);
    } else {
        direction = (direction * 0.9f + velocity * 0.1f).normalize();
    }
    speed = std::min(speed + kSpeedRamp * dt, kMaxSpeed);

    const ePoint3 at(world.position.x, world.position.y, z);
    if (!drift.aligning)
        avoidObstacles(a, at, dt);
    const ePoint3 position = drift.moving ? at + direction * (speed * dt) : at;

    const ePoint3 up = (currentRotation * ePoint3(0.0f, 0.0f, 1.0f)).normalize();
    // The spin turns about the tilted up axis, so it leaves the tilt alone. 182.04444 is 65536 /
    // 360: spinAngle is in degrees, the argument in 65536ths of a turn.
    const eQuat rotation = currentRotation * eQuat(up, int(182.04444f * drift.spinAngle), true);
    drift.spinAngle += drift.spinRate * dt;
    // A slow spin keeps going unless the raft is slowing.
    if (std::fabs(drift.spinRate) > 0.5f || drift.slowing)
        drift.spinRate *= drift.spinDamping;

    a->local = eSRP(rotation, position, world.scale) - parent;
    a->dirtySphBound();

    if (drift.moving) {
        // Saved before the walk so that "isAtNavi" can ask about the stretch this update covers.
        drift.previousParameter = drift.parameter;
        advance(position, dt);
    }
}

int eFloatCtrlObject::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumStatus("isAtNavi", &eString2::_TypeInfo);
            e->enumStatus("floatIsEnable", nullptr);
            e->enumStatus("isOnRaft", nullptr);
            e->enumMsg("startAlign", nullptr);
            e->enumMsg("endAlign", nullptr);
            e->enumMsg("slow", nullptr);
            e->enumMsg("stop", nullptr);
            e->enumMsg("start", nullptr);
            e->enumEvent("collision", nullptr);
            e->enumMsg("enableFloat", &eFloatMsg::_TypeInfo);
            e->enumMsg("disableFloat", nullptr);
            e->enumMsg("forceFloat", nullptr);
        }
        return eFloatObject::handler(self, msg);
    }
    auto* r = dynamic_cast<eFloatCtrlObject*>(self);
    if (!r)
        return eFloatObject::handler(self, msg);
    Drift& d = r->drift;
    if (msg->name == "startAlign")
        d.aligning = true;
    else if (msg->name == "endAlign")
        d.aligning = false;
    else if (msg->name == "slow")
        d.slowing = true;
    else if (msg->name == "stop")
        r->stop();
    else if (msg->name == "start")
        r->start();
    else if (msg->name == "enableFloat")
        r->enableFloat(msg);
    else if (msg->name == "disableFloat")
        d.floatEnabled = false;
    else if (msg->name == "forceFloat")
        d.forceFloat = true;
    else if (msg->name == "explode")
        r->explode();
    else
        return eFloatObject::handler(self, msg);
    // A message taken above does not reach the base handler.
    return 1;
}
