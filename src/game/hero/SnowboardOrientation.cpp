/*
 * Finds the snow under a board, turns and tilts the board onto it, and holds the state that the
 * riding modes share. trace runs the swamp tracer along the board's up axis and copies the nearest
 * crossing into the _trace fields; computeOrientation takes a direction and a normal and changes
 * _yaw, _yawRotation and _boardRotation together. Script messages set the crouch, steering,
 * navigation and path fields through handler, and update advances the crouch timer that jumpScale
 * turns into a jump size. begin must run before applyLean and computeMark, since it looks up the
 * bone controllers and the marks.
 */
#include "game/hero/SnowboardOrientation.h"

#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "effects/emiter.h"
#include "effects/mark.h"
#include "gadgets/LookAtCtrl.h"
#include "game/camera/GCamera.h"
#include "game/hero/checkers.h"
#include "game/hero/springtrunk.h"
#include "scene/Animate.h"
#include "scene/BezierSpline.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "render/TriMesh.h"
#include "script/collision.h"

#include <cmath>
#include <cstdint>

static GadgetMembers orientationMembers(
    &eSnowboardOrientation::_TypeInfo,
    {gadgetMember<&eSnowboardOrientation::maxJumpTime>(eSnowboardOrientation::MAX_JUMP_TIME),
     gadgetMember<&eSnowboardOrientation::minJumpScale>(eSnowboardOrientation::MIN_JUMP_SCALE),
     gadgetMember<&eSnowboardOrientation::naviFlyTime>(eSnowboardOrientation::NAVI_FLY_TIME)});

namespace {

const eQuat kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const ePoint3 kZero(0.0f, 0.0f, 0.0f);
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kRadiansPerDegree = 0.017453292f;

eQuat conj(const eQuat& q)
{
    return eQuat(-q.x, -q.y, -q.z, q.w);
}

// Normalised; the zero vector stays.
ePoint3 unit(ePoint3 v)
{
    v.lengthUnify();
    return v;
}

// A float angle to the engine's integer angle, truncated towards zero. A
// value out of the integer range (or not a number) gives no turn.
int angleUnits(float v)
{
    // Written as a negated comparison so that NaN, which compares false, lands here too;
    // converting a float beyond the int range is undefined behaviour.
    if (!(std::fabs(v) < 2.0e9f))
        return 0;
    return int(v);
}

// The rotation about a unit axis by the integer angle of the given radians,
// normalised.
eQuat turnAbout(const ePoint3& axis, float radians)
{
    // The factor is 65536 / 2 pi, so a full turn is 65536 units and 1.5708 radians gives about
    // 16384, a quarter turn.
    eQuat q(axis, angleUnits(radians * 10430.378f), true);
    q.unify();
    return q;
}

} // namespace

// ---- the board's surface queries

eSwampTracer::eSwampTracer()
{
    continueAfterHit = 1;
}

bool eSwampTracer::iterateColliders(eALBox* box)
{
    // The tracer is reused, so a nearer hit from an earlier run would otherwise beat the new ones.
    // start and end are not reset here: the caller must set both before each run, because hit
    // shortens end.
    _hitType = -1;
    _hitDistance = 1000000.0f;
    _hitGeometry = nullptr;
    return eIsectAction::iterateColliders(box);
}

int eSwampTracer::processMesh(eTriMesh* mesh)
{
    // A refusal by the base check stands. A mesh without a physics property counts as type 0 and
    // is accepted as track.
    const int r = eTracer::processMesh(mesh);
    if (r)
        return r;
    const ePhysicProp* prop = physicPropOf(mesh);
    const int type = prop ? int(prop->surfaceType) : 0;
    return type == HURT_OBJECT || type == KILL_WATER ? 1 : 0;
}

int eSwampTracer::isectMeshChecker(eCollisionMesh* shape)
{
    if (!shape->iSHeroResponsable())
        return 1;
    return eTracer::isectMeshChecker(shape);
}

int eSwampTracer::hit(const ePoint3& p, eGeometry* geometry, int, ePlane& plane)
{
    const ePoint3 w = worldPointOf(objectTransform, p);
    const float d = (w - start).length();
    if (_hitType == -1 || _hitDistance > d) {
        _hitDistance = d;
        _hitPoint = w;
        _hitNormal = objectTransform.rotation * plane.n;
        const ePhysicProp* prop = physicPropOf(geometry);
        _hitType = prop ? int(prop->surfaceType) : 0;
        _hitGeometry = geometry;
        // Nothing beyond the nearest crossing can win: the objects still to
        // visit are traced only a little past it.
        const ePoint3 along = end - start;
        const float length = along.length();
        // On a segment of 5000, a crossing at 2400 moves end to 2401 from start, while one at
        // 4999.5 leaves it alone. The test below also rules out a division by zero, since reach is
        // at least 1.
        const float reach = d + kPastNearest;
        if (reach < length)
            end = start + along * (reach / length);
    }
    return 0;
}

int eSwampBoxIsectAction::processMesh(eTriMesh* mesh)
{
    const ePhysicProp* prop = physicPropOf(mesh);
    return prop && int(prop->surfaceType) == eSwampTracer::SWAMP_RAMP ? 0 : 1;
}

int eSwampBoxIsectAction::hit(const ePoint3& p, eGeometry* geometry, int triangle, ePlane&)
{
    // Collision spheres and cylinders are not ramps.
    if (triangle < 0)
        return 0;
    _geometry = geometry;
    const ePoint3 w = worldPointOf(eSRP(rotation, position, 1.0f), p);
    const float d = (w - position).length();
    // hitFlag has to admit the first hit, because _distance starts at -999 and no real distance is
    // below that. After it, the point nearest the box's position is kept.
    if (!hitFlag || _distance > d) {
        _point = w;
        _distance = d;
    }
    hitFlag = true;
    return continueAfterHit == 1 ? 0 : 1;
}

// ---- the orientation gadget

eSnowboardOrientation::eSnowboardOrientation() = default;

eSnowboardOrientation::~eSnowboardOrientation()
{
    // A scene that outlives the gadget must not keep it as a commitable.
    if (eScene* scene = _commitScene)
        scene->removeCommitable(this);
}

eQuat eSnowboardOrientation::yawRotationOf(float degrees)
{
    // 182.04445 is 65536 / 360, so 90 degrees becomes 16384 units.
    eQuat q(ePoint3(0.0f, 0.0f, 1.0f), angleUnits(degrees * 182.04445f), true);
    return q;
}

// Takes the whole rotation angle, twice acos(w), and signs it by the axis's z. That is the heading
// for a rotation about z alone; in a tilted q the tilt is part of the angle too. For (0, 0,
// 0.7071, 0.7071) the half angle is about 8192 units, u about 16384 and the result about 90; with
// z negative it is about -90.
float eSnowboardOrientation::yawOf(const eQuat& q)
{
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    float a = 1.0f;
    int u = 0;
    if (l > 0.000001f) {
        a = q.z / l;
        // A rotation a little off unit length must not leave acos's range.
        const float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
        u = 2 * angleUnits(std::acos(w) * 10430.378f);
    }
    const float yaw = float(u) * 0.0054931640625f;
    return a < 0.0f ? -yaw : yaw;
}

void eSnowboardOrientation::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    // begin may run again without end: the same scene is not joined twice, and a former scene lets
    // the gadget go before the new one takes it.
    if (scene && scene != _commitScene.get()) {
        if (eScene* old = _commitScene)
            old->removeCommitable(this);
        scene->addCommitable(this);
        _commitScene = scene;
    }
    _yaw = yawOf(actor->world.rotation);
    _yawRotation = yawRotationOf(_yaw);
    _boardRotation = _yawRotation;
    _maxYawStep = 5.0f;
    _extraRotCtrl = nullptr;
    _exactRotCtrl = nullptr;
    installBoneCtrl(actor);
    _crouchTime = 0.0f;
    _crouching = false;
    // A minJumpScale written before begin is lost here; maxJumpTime and naviFlyTime keep their
    // values.
    minJumpScale = 0.45f;
    _marks = static_cast<eMarks*>(actor->findGadget(&eMarks::_TypeInfo));
    _relativeSteering = false;
    _rampCheckDelay = 0.0f;
    _emitter = static_cast<eParticleEmiter*>(actor->findNode(&eParticleEmiter::_TypeInfo));
    clearNavi();
    _directionPathT = 0.0f;
    _committedPathT = 0.0f;
}

// Sets at most one of the two controller references. An extra-rotation controller already on the
// bone is reused, so a repeated begin does not wrap it again; a different controller is kept
// inside a new wrapper; a bare bone gets an exact rotation that starts at identity. Without a
// "+pim" transform both stay null.
void eSnowboardOrientation::installBoneCtrl(Actor* actor)
{
    eNode* node = actor->findNode(eString("+pim"));
    if (!node || !node->instanceOf(&eTransform::_TypeInfo))
        return;
    auto* bone = static_cast<eTransform*>(node);
    eCtrl<eSRP>* c = bone->ctrl;
    if (c && c->instanceOf(&eExtraRotMultiCtrl::_TypeInfo)) {
        _extraRotCtrl = static_cast<eExtraRotMultiCtrl*>(c);
    } else if (c) {
        // The wrapper holds the bone's controller before the bone lets it go.
        eExtraRotMultiCtrl* wrapper = new eExtraRotMultiCtrl(c);
        bone->ctrl = wrapper;
        _extraRotCtrl = wrapper;
    } else {
        eExactRotCtrl* exact = new eExactRotCtrl;
        exact->_value = kIdentity;
        bone->ctrl = new eSRPCombineCtrl(nullptr, exact, nullptr);
        _exactRotCtrl = exact;
    }
}

void eSnowboardOrientation::end(Actor* actor, State* state)
{
    if (eScene* scene = _commitScene)
        scene->removeCommitable(this);
    // Cleared so that the destructor does not remove the gadget a second time.
    _commitScene = nullptr;
    Gadget::end(actor, state);
}

void eSnowboardOrientation::commit()
{
    _committedPathT = _directionPathT;
}

int eSnowboardOrientation::getStatus(const eString& name, eObject* argument)
{
    if (name == "isNaviAcquired")
        return _naviAcquired;
    return Gadget::getStatus(name, argument);
}

void eSnowboardOrientation::update(eAnimate* animation)
{
    const float s = animation ? animation->lastStep : 0.0f;
    _rampCheckDelay -= s;
    if (_crouching) {
        // The timer stops at maxJumpTime, so with 40 there and two steps of 25 it reads 25, then
        // 40. After "endCrouch" it stands still and keeps its value, so jumpScale can still read
        // it.
        _crouchTime += s;
        if (_crouchTime < 0.0f)
            _crouchTime = 0.0f;
        if (_crouchTime > maxJumpTime)
            _crouchTime = maxJumpTime;
    }
}

void eSnowboardOrientation::clearNavi()
{
    _naviAcquired = false;
    _naviPoint = kZero;
    _naviStarted = false;
    _naviSpeed = 0.0f;
    _naviDirection = kZero;
}

void eSnowboardOrientation::restart()
{
    Actor* actor = owner;
    _crouchTime = 0.0f;
    _crouching = false;
    _relativeSteering = false;
    clearNavi();
    _directionPath = nullptr;
    // The parameter returns to its last committed value while the path itself is dropped, so
    // directionTangent gives zero until "setDirectionSpline" arrives. That message leaves the
    // parameter alone.
    _directionPathT = _committedPathT;
    if (!actor)
        return;

    // Back to the hero's start on the track.
    ePoint3 p = actor->world.position;
    eQuat q = actor->world.rotation;
    eApplication* app = eApplication::_Current;
    eNode* hero = app ? app->getHero() : nullptr;
    if (hero && hero->instanceOf(&ePivot::_TypeInfo)) {
        const eSRP& initial = static_cast<ePivot*>(hero)->getInitialSRP();
        p = initial.position;
        q = initial.rotation;
        actor->local.rotation = q;
        actor->dirtySphBound();
    }
    _yaw = yawOf(q);
    _yawRotation = yawRotationOf(_yaw);
    _boardRotation = _yawRotation;

    eALBox* box = actor->getALBox();
    actor->local.position = p;
    actor->dirtySphBound();
    // The tracer reaches the colliders through this box, so the box must stand at the start before
    // trace runs. It moves again once the ground is known.
    if (box)
        box->setPos(p);
    trace(p, q, 2500.0f, 2500.0f);
    if (_traceType >= 0) {
        actor->local.position = _tracePoint;
        actor->dirtySphBound();
        if (box)
            box->setPos(_tracePoint);
    }
    // A zero direction keeps the heading read above, so only the tilt changes. On a miss useNormal
    // is false and the board takes its heading alone, without tilt.
    const eQuat r = computeOrientation(kZero, _traceNormal, _traceType >= 0);
    actor->local.rotation = r;
    actor->dirtySphBound();
    actor->setWorld(actor->local);
}

void eSnowboardOrientation::trace(ePoint3 p, eQuat q, float up, float down)
{
    // Both ends are set anew on each call because the last run may have pulled end in. They follow
    // the rotated up axis, so under a tilted board the segment is not vertical.
    const ePoint3 from = p + q * ePoint3(0.0f, 0.0f, up);
    const ePoint3 to = p + q * ePoint3(0.0f, 0.0f, -down);
    _tracer.setNoCollideMask(0x20);
    _tracer.start = from;
    _tracer.end = to;
    eALBox* box = owner ? owner->getALBox() : nullptr;
    if (box) {
        _tracer.iterateColliders(box);
    } else {
        // Without a box there is nothing to look through: no ground.
        _tracer._hitType = -1;
        _tracer._hitGeometry = nullptr;
    }
    // On a miss the point and normal are leftovers of an earlier hit, so a caller must test
    // _traceType before using them, as restart does.
    _traceType = _tracer._hitType;
    _tracePoint = _tracer._hitPoint;
    _traceNormal = _tracer._hitNormal;
    _traceGeometry = _tracer._hitGeometry;
    const ePoint3 u = q * ePoint3(0.0f, 0.0f, 1.0f);
    // Puts the normal on the same side as the board's up axis, judged by z only: (0, 0, -1) under
    // an upright board becomes (0, 0, 1).
    if (_traceNormal.z * u.z < 0.0f)
        _traceNormal = _traceNormal * -1.0f;
    // A destroyable surface is not ground.
    if (_traceType < 0)
        _traceType = -1;
}

eQuat eSnowboardOrientation::computeOrientation(const ePoint3& d, const ePoint3& n, bool useNormal)
{
    // The board's rotation is heading times tilt, so taking the heading off the front leaves the
    // tilt t. This must happen before _yawRotation changes below.
    eQuat t = conj(_yawRotation) * _boardRotation;
    t.unify();
    const ePoint3 v = conj(t) * d;
    if (std::sqrt(v.x * v.x + v.y * v.y) > 0.001f) {
        // The board faces its local -y, hence the added half turn: the direction (0, -1, 0) gives
        // 180 + 180 = 360, the same heading as 0.
        const float g = kDegreesPerRadian * std::atan2(v.x, v.y) + 180.0f;
        float delta = g - _yaw;
        bool wrapped = false;
        if (delta > 180.0f) {
            // More than half a turn up is less than half a turn down, so the limit is applied to
            // the shorter arc and the result turned back into its complement. From 10 to 350,
            // delta 340 becomes 20, is cut to 5 and returns as 355; _yaw becomes 365, then 5.
            delta = 360.0f - delta;
            wrapped = true;
        } else if (delta < -180.0f) {
            delta = delta + 360.0f;
        }
        if (delta > _maxYawStep)
            delta = _maxYawStep;
        if (delta < -_maxYawStep)
            delta = -_maxYawStep;
        if (wrapped)
            delta = 360.0f - delta;
        _yaw += delta;
        if (_yaw > 360.0f)
            _yaw -= 360.0f;
        else if (_yaw < 0.0f)
            _yaw += 360.0f;
        _yawRotation = yawRotationOf(_yaw);
    }
    eQuat a = kIdentity;
    if (useNormal)
        a = alignToNormal(n, t);
    _boardRotation = _yawRotation * a;
    return _boardRotation;
}

eQuat eSnowboardOrientation::alignToNormal(const ePoint3& n, eQuat t)
{
    const ePoint3 X = unit(t * ePoint3(1.0f, 0.0f, 0.0f));
    const ePoint3 Y = unit(t * ePoint3(0.0f, 1.0f, 0.0f));
    const ePoint3 Z = unit(t * ePoint3(0.0f, 0.0f, 1.0f));
    // The normal's parts along the tilt's own axes give one angle to turn about Y and one about X.
    // With t at identity and n = (0, 0.5, 0.866), alpha is 0 and beta about 30 degrees. With n
    // along Z both are 0 and t comes back unchanged. fabs keeps beta within a quarter turn either
    // way.
    const float alpha = std::atan2(n * X, n * Z);
    const float beta = std::atan2(n * Y, std::fabs(n * Z));
    const eQuat A = turnAbout(Y, -alpha);
    const eQuat B = turnAbout(X, beta);
    return t * A * B;
}

void eSnowboardOrientation::computeMark(ePoint3, ePoint3 d, bool braking)
{
    eMarks* marks = _marks;
    if (!marks || !owner)
        return;
    const eQuat m = _yawRotation * _leanRotation;
    const ePoint3 P = owner->world.position;
    const ePoint3 w = unit((P + m * ePoint3(0.0f, -200.0f, 0.0f)) - (P + m * ePoint3(0.0f, 200.0f, 0.0f)));
    const ePoint3 nd = unit(d);
    ePoint3 s(d.y, -d.x, 0.0f);
    const float sl = std::sqrt(s.x * s.x + s.y * s.y);
    if (sl != 0.0f)
        s = s * (1.0f / sl);

    float a1 = kDegreesPerRadian * std::atan2(w.x, w.y);
    float a2 = kDegreesPerRadian * std::atan2(nd.x, nd.y);
    // Both angles go to 0..360 and their difference to -180..180: 350 against 10 gives 340, then
    // -20.
    if (a1 < 0.0f)
        a1 += 360.0f;
    if (a2 < 0.0f)
        a2 += 360.0f;
    float delta = a1 - a2;
    if (delta > 180.0f)
        delta -= 360.0f;
    else if (delta < -180.0f)
        delta += 360.0f;

    // phi is about 18.7 degrees and always widens delta away from zero. Going straight, delta 0
    // gives theta -18.7, sn about 0.321 and cs about 0.947.
    const float phi = kDegreesPerRadian * std::atan2(19.0f, 56.0f);
    const float theta = delta <= 0.0f ? kRadiansPerDegree * (delta - phi) : kRadiansPerDegree * (delta + phi);
    const float sn = std::fabs(std::sin(theta));
    const float cs = std::cos(theta);

    ePoint3 A, B;
    // Braking sets the two ends opposite each other about the actor. Otherwise they share one
    // shift along the travel direction and spread sideways from it: going straight, about 2.9 back
    // and 17 to either side.
    if (braking) {
        const float k1 = 54.0f * (1.0f - cs);
        const float k2 = 54.0f * sn;
        const ePoint3 V = delta <= 0.0f ? nd * k1 - s * k2 : (nd * k1 + s * k2) * -1.0f;
        A = V;
        B = V * -1.0f;
    } else {
        const ePoint3 along = nd * (-54.0f * (1.0f - cs));
        const ePoint3 side = s * (25.0f * (1.0f - sn));
        const eQuat turn = yawRotationOf(delta);
        A = turn * (along - side);
        B = turn * (along + side);
    }
    const ePoint3 base = P + ePoint3(0.0f, 0.0f, 12.0f);
    marks->setMarkPositions(A + base, B + base);
}

void eSnowboardOrientation::applyLean(const eQuat& a, const eQuat& b)
{
    if (eExtraRotMultiCtrl* extra = _extraRotCtrl) {
        extra->postRotation = true;
        extra->setRot(a);
        extra->mulPostRot(b);
    } else if (eExactRotCtrl* exact = _exactRotCtrl) {
        exact->_value = b * a;
    }
    // Only a is kept, even when the bone has no controller, so computeMark sees the lean without
    // b.
    _leanRotation = a;
}

ePoint3 eSnowboardOrientation::directionTangent()
{
    eBezierSplineNode* path = _directionPath;
    return path ? unit(path->getWSDeriv(_directionPathT)) : kZero;
}

void eSnowboardOrientation::advanceDirectionPath(const ePoint3& position)
{
    if (eBezierSplineNode* path = _directionPath)
        cyclicSplinePlaneIntegrate(_directionPathT, path, position, 0.001f);
}

float eSnowboardOrientation::jumpScale()
{
    // Negated so that NaN is raised as well. The raised value is stored, so the warning does not
    // repeat until a bad value is written again.
    if (!(maxJumpTime >= kMinTimeSetting)) {
        warningf("eSnowboardOrientation: maxJumpTime %g is raised to %g", double(maxJumpTime),
             double(kMinTimeSetting));
        maxJumpTime = kMinTimeSetting;
    }
    // With maxJumpTime 40 a crouch of 30 gives 0.75; one of 10 gives 0.25, so a minJumpScale of
    // 0.45 wins.
    const float k = _crouchTime / maxJumpTime;
    return k > minJumpScale ? k : minJumpScale;
}

float eSnowboardOrientation::flyTime()
{
    if (!(naviFlyTime >= kMinTimeSetting)) {
        warningf("eSnowboardOrientation: naviFlyTime %g is raised to %g", double(naviFlyTime),
             double(kMinTimeSetting));
        naviFlyTime = kMinTimeSetting;
    }
    return naviFlyTime;
}

void eSnowboardOrientation::acquireNaviPoint(eObject* sender)
{
    eNode* zone = sender && sender->instanceOf(&eNode::_TypeInfo) ? static_cast<eNode*>(sender) : nullptr;
    eGroup* group = zone ? zone->getParent() : nullptr;
    if (!group) {
        warningf("eSnowboardOrientation: \"acquireNaviPoint\" from %s, not a node in a group, is ignored",
                 zone ? *zone->getName() : "a sender that is no node");
        return;
    }
    // The point is searched for from the zone's parent, so "+navi" can be a sibling of the zone
    // that sent the message.
    eNode* navi = group->findNode(eString("+navi"));
    if (!navi)
        error("there shuld be naviPoint named '+navi' linked to boxZone : '%s'", *zone->getName());
    if (!navi->instanceOf(&eTransform::_TypeInfo)) {
        warningf("eSnowboardOrientation: '+navi' under '%s' has no placement; ignored", *zone->getName());
        return;
    }
    _naviAcquired = true;
    // The position is copied, so later moves of the node are not followed.
    _naviPoint = static_cast<eTransform*>(navi)->world.position;
    _naviStarted = false;
}

int eSnowboardOrientation::handler(eObject* self, eMsg* msg)
{
    const eString& name = msg->name;
    if (name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("maxJumpTime", MAX_JUMP_TIME, 40.0f);
            e->enumMsg("startCrouch", nullptr);
            e->enumMsg("endCrouch", nullptr);
            e->enumAutoFProp3("minJumpScale", MIN_JUMP_SCALE, 0.45f);
            e->enumAutoFProp3("naviFlyTime", NAVI_FLY_TIME, 50.0f);
            e->enumMsg("enableRelativeSteering", nullptr);
            e->enumMsg("disableRelativeSteering", nullptr);
            e->enumMsg("disbaleExtraRampCheck", nullptr);
            e->enumMsg("acquireNaviPoint", nullptr);
            e->enumMsg("setDirectionSpline", &eBezierSplineNode::_TypeInfo);
            e->enumStatus("isNaviAcquired", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* o = dynamic_cast<eSnowboardOrientation*>(self);
    if (!o)
        return eObject::handler(self, msg);
    if (name == "startCrouch") {
        o->_crouching = true;
        o->_crouchTime = 0.0f;
        return 1;
    }
    if (name == "endCrouch") {
        o->_crouching = false;
        return 1;
    }
    if (name == "enableRelativeSteering" || name == "disableRelativeSteering") {
        o->_relativeSteering = name == "enableRelativeSteering";
        return 1;
    }
    // This spelling is the message's name, so it must stay the same here, in the listing above and
    // in the senders.
    if (name == "disbaleExtraRampCheck") {
        // The actor's other receivers hear it too.
        o->_rampCheckDelay = 25.0f;
        return -1;
    }
    if (name == "acquireNaviPoint") {
        o->acquireNaviPoint(msg->sender);
        return 1;
    }
    if (name == "setDirectionSpline") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // A parameter that is not a path leaves the former path in use, and the message still
        // counts as handled.
        if (p && p->instanceOf(&eBezierSplineNode::_TypeInfo))
            o->_directionPath = static_cast<eBezierSplineNode*>(p);
        else
            warningf("eSnowboardOrientation: \"setDirectionSpline\" with %s, not a path, is ignored",
                     p ? p->getType()->getName() : "nothing");
        return 1;
    }
    return eObject::handler(self, msg);
}
