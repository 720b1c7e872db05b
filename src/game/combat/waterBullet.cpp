#include "game/combat/waterBullet.h"

#include "collision/ShapeNodes.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <cmath>

E_REGISTER_CLASS(eWaterBullet, 0x3ac45edf, Gadget, &eWaterBullet::handler)

static GadgetMembers waterBulletMembers(
    &eWaterBullet::_TypeInfo,
    {gadgetMember<&eWaterBullet::initialVelocity>(eWaterBullet::INITIAL_VELOCITY_KEY),
     gadgetMember<&eWaterBullet::endVelocity>(eWaterBullet::END_VELOCITY_KEY),
     gadgetMember<&eWaterBullet::liveTime>(eWaterBullet::LIVE_TIME_KEY),
     gadgetMember<&eWaterBullet::autoTargeting>(eWaterBullet::AUTO_TARGETING_KEY),
     gadgetMember<&eWaterBullet::autoTargetingAtStart>(eWaterBullet::AUTO_TARGETING_AT_START_KEY),
     gadgetMember<&eWaterBullet::align>(eWaterBullet::ALIGN_KEY),
     gadgetMember<&eWaterBullet::radius>(eWaterBullet::RADIUS_KEY),
     gadgetMember<&eWaterBullet::splineName>(eWaterBullet::SPLINE_NAME_KEY),
     gadgetMember<&eWaterBullet::splineMode>(eWaterBullet::SPLINE_MODE_KEY),
     gadgetMember<&eWaterBullet::zOffset>(eWaterBullet::Z_OFFSET_KEY),
     gadgetMember<&eWaterBullet::enableRotation>(eWaterBullet::ENABLE_ROTATION_KEY)});

eWaterBullet::eWaterBullet() = default;
eWaterBullet::~eWaterBullet() = default;

namespace {

// The bullet's own no-collision flags: NO_OTHERS and NO_CAMERA.
constexpr unsigned kBulletNoCollision = 0x90;
// The sweep skips nodes that hold NO_OTHERS.
constexpr unsigned kSweepMask = 0x80;
constexpr float kPi = 3.14159265358979f;
// 16-bit angle units per radian and per degree.
constexpr float kUnitsPerRadian = 10430.3779296875f;
constexpr float kUnitsPerDegree = 182.04444885253906f;

bool isSurface(eGeometry* node, uint32_t word, uint32_t mask)
{
    const eMaterial* m = node ? node->getMaterial() : nullptr;
    return m && (m->physicProp.surfaceType & mask) == word;
}

// A hit the base test of visit adds to the query: the flag is cleared
// around it so that an earlier contact does not count, then restored.
template <class Visit>
int visitAndSee(eIsectAction& q, bool& touched, Visit visit)
{
    const bool earlier = q.hitFlag;
    q.hitFlag = false;
    const int r = visit();
    touched = q.hitFlag;
    q.hitFlag = q.hitFlag || earlier;
    return r;
}

} // namespace

int eBulletSphereIsectAction::processMesh(eTriMesh* mesh)
{
    const int r = eSphereIsectAction::processMesh(mesh);
    // Surfaces the hero walks hanging from are no obstacle to a shot.
    if (r == 0 && isSurface(mesh, eWaterBullet::EARWALK, 0xFFFFFFFFu))
        return 1;
    return r;
}

int eBulletSphereIsectAction::isectMesh(eTriMesh* mesh)
{
    bool touched = false;
    const int r = visitAndSee(*this, touched, [&] { return eSphereIsectAction::isectMesh(mesh); });
    if (touched && notifier && isSurface(mesh, eWaterBullet::DESTROYABLE, eWaterBullet::DESTROYABLE))
        eDeferredDestroy::send(notifier, mesh);
    return r;
}

int eBulletSphereIsectAction::isectCylNode(eCylNode* node)
{
    bool touched = false;
    const int r = visitAndSee(*this, touched, [&] { return eSphereIsectAction::isectCylNode(node); });
    if (touched && notifier && isSurface(node, eWaterBullet::DESTROYABLE, eWaterBullet::DESTROYABLE))
        eDeferredDestroy::send(notifier, node);
    return r;
}

int eBulletSphereIsectAction::isectActor(Actor* actor)
{
    bool touched = false;
    const int r = visitAndSee(*this, touched, [&] { return eIsectAction::isectActor(actor); });
    if (touched)
        actorHit = true;
    return r;
}

void eWaterBullet::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    actor->setNoCollisionFlags(kBulletNoCollision);
    // The sweep divides by it.
    if (!(radius > 0.0f))
        error("eWaterBullet: radius %g is not positive", double(radius));
    if (!splineMode)
        return;
    eScene* scene = eScene::current();
    eNode* found = scene ? findNodeByNameStartsWith(scene, splineName, &eBezierSplineNode::_TypeInfo) : nullptr;
    if (!found)
        error("_spineMode is turned on. No spline named '%s' found in scene. ", *splineName);
    spline = static_cast<eBezierSplineNode*>(found);
}

void eWaterBullet::restart()
{
    started = false;
}

void eWaterBullet::sendDieNotify(const eString& event)
{
    if (owner) {
        eMsg msg(event);
        send(owner, &msg);
    }
    started = false;
}

int eWaterBullet::sweepSteps(float length, float r)
{
    // Compared as a float first: a huge or undefined quotient is no integer.
    const float n = std::ceil(length / (1.8f * r));
    if (!(n > 1.0f))
        return 1;
    return n < 3.0f ? int(n) : 3;
}

namespace {

eQuat turnAbout(const ePoint3& axis, float radians)
{
    return eQuat(axis, int(radians * kUnitsPerRadian), false);
}

} // namespace

eQuat eWaterBullet::computeRotation(const ePoint3& d)
{
    const float h = std::sqrt(d.x * d.x + d.y * d.y);
    eQuat yaw(0.0f, 0.0f, 0.0f, 1.0f);
    if (h > 0.001f)
        yaw = turnAbout(ePoint3(0.0f, 0.0f, 1.0f), kPi + std::atan2(d.x, d.y));
    if (d.length() > 0.001f)
        return turnAbout(ePoint3(1.0f, 0.0f, 0.0f), kPi / 2.0f + std::atan2(-h, d.z)) * yaw;
    return yaw;
}

ePoint3 eWaterBullet::collisionCheck(ePoint3 from, ePoint3 move)
{
    Actor* a = owner;
    if (!a)
        return move;
    eBulletSphereIsectAction q;
    q.radius = radius;
    q.centre = from + ePoint3(0.0f, 0.0f, zOffset);
    q.setNoCollideMask(kSweepMask);
    q.continueAfterHit = 1;
    q.excludedNode = eagle;
    q.setNotifier(a);
    q.allCheckers = true;
    const int n = sweepSteps(move.length(), radius);
    const ePoint3 s = move / float(n);
    // One centre beyond the end of the move: the bullet keeps its radius
    // ahead of it.
    for (int k = 1; k <= n + 1; ++k) {
        q.centre = q.centre + s;
        q.clean();
        q.iterateColliders(a->getALBox());
        if (q.isCollision()) {
            eMsg any("anyContact");
            send(a, &any);
            sendDieNotify(q.actorHit ? "actorContact" : "finished");
            return ePoint3(0.0f, 0.0f, 0.0f);
        }
    }
    return move;
}

void eWaterBullet::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!started || !a)
        return;
    // Not a positive life time counts as over: the speed profile divides by it.
    if (time > liveTime || !(liveTime > 0.0f)) {
        sendDieNotify("finished");
        return;
    }
    const float dt = animation ? animation->lastStep : 0.0f;
    const ePoint3 P = a->getWorldSRP().position;
    speed = initialVelocity + time / liveTime * (endVelocity - initialVelocity);

    eEggTarget* aim = target;
    if (aim && autoTargetingAtStart && !turnedToTarget) {
        turnedToTarget = true;
        orientation = computeRotation(aim->getTargetPos() - P);
        a->local.rotation = orientation;
        a->dirtySphBound();
    }
    ePoint3 F;
    orientation.xform(F, ePoint3(0.0f, -speed, 0.0f));

    ePoint3 S;
    eBezierSplineNode* path = splineMode ? spline.get() : nullptr;
    if (path) {
        const float h = std::sqrt(F.x * F.x + F.y * F.y);
        ePoint3 Q;
        if (h > 0.0001f)
            splineParameter = path->integrate(splineParameter, h, Q, 0.1f);
        else
            Q = path->getValue(splineParameter);
        // The path repeats from its other end.
        if (splineParameter >= 1.0f)
            splineParameter = 0.0f;
        else if (splineParameter <= 0.0f)
            splineParameter = 1.0f;
        S = ePoint3(Q.x - P.x, Q.y - P.y, F.z);
    } else {
        ePoint3 V = F;
        if (aim && autoTargeting) {
            ePoint3 D = aim->getTargetPos() - P;
            const float l = D.length();
            D = l > 0.0f ? D / l : ePoint3(0.0f, 0.0f, 0.0f);
            const ePoint3 sum = F + D * speed;
            const float m = sum.length();
            V = m > 0.0f ? sum / m * speed : sum;
        }
        S = V * dt;
    }

    const ePoint3 M = collisionCheck(P, S);
    if (align) {
        orientation = computeRotation(M);
        a->local.rotation = orientation;
        a->dirtySphBound();
    } else if (enableRotation) {
        const float st = a->getAnimate()->lastStep;
        const eQuat qx(ePoint3(1.0f, 0.0f, 0.0f), int(20.0f * st * kUnitsPerDegree), false);
        const eQuat qy(ePoint3(0.0f, 1.0f, 0.0f), int(10.0f * st * kUnitsPerDegree), false);
        a->local.rotation = a->getWorldSRP().rotation * (qx * qy);
        a->dirtySphBound();
    }
    a->local.position = P + M;
    a->dirtySphBound();
    time += dt;
}

int eWaterBullet::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("start", nullptr);
            e->enumMsg("die", nullptr);
            for (const char* name : {"finished", "actorContact", "anyContact"})
                e->enumEvent(name, nullptr);
            e->enumAutoFProp3("initialVelocity", INITIAL_VELOCITY_KEY, 100.0f);
            e->enumAutoFProp3("endVelocity", END_VELOCITY_KEY, 0.0f);
            e->enumAutoFProp3("liveTime", LIVE_TIME_KEY, 50.0f);
            e->enumAutoBProp3("autoTargeting", AUTO_TARGETING_KEY, false);
            e->enumAutoBProp3("autoTargetingAtStart", AUTO_TARGETING_AT_START_KEY, false);
            e->enumAutoBProp3("align", ALIGN_KEY, true);
            e->enumAutoFProp3("radius", RADIUS_KEY, 40.0f);
            e->enumAutoSProp3("splineName", SPLINE_NAME_KEY, "Circle01");
            e->enumAutoBProp3("splineMode", SPLINE_MODE_KEY, false);
            e->enumAutoFProp3("zOffset", Z_OFFSET_KEY, 0.0f);
            e->enumAutoBProp3("enableRotation", ENABLE_ROTATION_KEY, false);
        }
        return eObject::handler(self, msg);
    }
    auto* b = dynamic_cast<eWaterBullet*>(self);
    if (!b)
        return eObject::handler(self, msg);
    Actor* a = b->getOwner();
    const eString& n = msg->name;
    if (n == "start") {
        b->started = true;
        b->time = 0.0f;
        if (b->splineMode && b->spline && a)
            b->splineParameter = b->spline->findNearestPoint(a->getWorldSRP().position, 1.0f, false);
        return 1;
    }
    if (n == "die") {
        if (a)
            a->flags &= ~NODE_VISIBLE;
        return 1;
    }
    // The shooter's messages carry objects; one of another class is ignored.
    if (n == "orientation") {
        if (eTransform* node = refParam<eTransform>(msg))
            b->orientation = node->getWorldSRP().rotation;
        else
            b->warnWrongObject(msg, "a transform");
        return 1;
    }
    if (n == "eagle") {
        if (eNode* node = refParam<eNode>(msg))
            b->eagle = node;
        else
            b->warnWrongObject(msg, "a node");
        return 1;
    }
    if (n == "aim_to") {
        b->turnedToTarget = false;
        if (!msg->instanceOf(&eRefMsg::_TypeInfo) || !static_cast<eRefMsg*>(msg)->param) {
            b->target = nullptr;
        } else if (eEggTarget* t = refParam<eEggTarget>(msg)) {
            b->target = t;
        } else {
            b->warnWrongObject(msg, "an egg target");
        }
        return 1;
    }
    return eObject::handler(self, msg);
}

void eWaterBullet::warnWrongObject(eMsg* msg, const char* wanted)
{
    const eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    warningf("eWaterBullet in actor '%s': \"%s\" with %s, not %s, is ignored", owner ? *owner->getName() : "",
             *msg->name, p ? p->getType()->getName() : "no object", wanted);
}
