/*
 * Turns the stick, the ground under the hero and the motion left from the last step into a slide.
 * The pad response blends these into a new horizontal velocity, held under a speed limit that
 * slopes raise or lower, and writes the target rotation and position. The collision response then
 * walks the resulting displacement in sub-steps, setting the height from the ground and moving out
 * of walls. Both work through the shared history and query objects, and the velocity kept in the
 * history is what makes the slide carry on from step to step.
 */
#include "game/hero/swampride.h"

#include "core/messages.h"
#include "game/hero/history.h"
#include "game/hero/nodes.h"
#include "game/hero/padgadget.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(eSwampRidePhysics, 0x2df11, ePhysics, &eSwampRidePhysics::handler)

namespace {

// The state properties, in the order the mode publishes them.
const char* const kCtrlProps[] = {"ctrl.turningInertia", "ctrl.forwardInertia", "ctrl.floorInertia",
                                  "ctrl.wallInertia",    "ctrl.maximumV",       "ctrl.minimumV",
                                  "ctrl.noSteeringTime"};

// The rotation about an axis by an angle in radians, through the 16-bit
// angle; a zero axis gives the identity.
eQuat rotationAbout(const ePoint3& axis, float radians)
{
    // 10430.378 is 65536 / 2π, so the angle is counted in units of 65536 to the turn; the cast
    // drops the fraction.
    eQuat q(axis, int(10430.378f * radians), false);
    q.unify();
    return q;
}

ePoint3 horizontal(const ePoint3& p)
{
    return ePoint3(p.x, p.y, 0.0f);
}

} // namespace

eSwampRidePhysics::eSwampRidePhysics() = default;
eSwampRidePhysics::~eSwampRidePhysics() = default;

void eSwampRidePhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    _slope = ePoint3(0.0f, 0.0f, 1.0f);
    _speed = 80.0f;
    _wallBlend = 0.0f;
    history->setCameraPivotPoint(actor->world.position);
}

void eSwampRidePhysics::restart()
{
    _slope = ePoint3(0.0f, 0.0f, 1.0f);
    _speed = 80.0f;
}

void eSwampRidePhysics::enter(State* state)
{
    ePhysics::enter(state);
    // Must stay in the order of kCtrlProps and of the defaults: the loop pairs the three arrays by
    // index alone. Without a state the defaults are taken.
    float* const fields[] = {&_turningInertia, &_forwardInertia, &_floorInertia, &_wallInertia,
                             &_maximumV,       &_minimumV,       &_noSteeringTime};
    const float defaults[] = {2.8f, 1.0f, 2.0f, 3.0f, 100.0f, 30.0f, 0.0f};
    for (int i = 0; i < 7; ++i)
        *fields[i] = state ? state->getFloatProp(kCtrlProps[i], defaults[i]) : defaults[i];
    // A time of 0 leaves the flag as it was. If it is still false, the first step longer than 0
    // takes the time below 0 and so ends the lockout.
    if (_noSteeringTime > 0.0f)
        _steeringOK = false;
}

int eSwampRidePhysics::getStatus(const eString& name, eObject* argument)
{
    if (name == "steeringOK")
        return _steeringOK;
    return ePhysics::getStatus(name, argument);
}

void eSwampRidePhysics::attachHShape()
{
    Actor* actor = owner;
    if (actor->findNode(&eHShape::_TypeInfo))
        return;
    auto* hull = new eHShape;
    hull->beginEdit();
    // The offset of 30 and the second values 70, 15 and 20 add up to the height of 135.
    hull->setOffset(30.0f, 0.0f);
    hull->setRH(0, 50.0f, 70.0f);
    hull->setRH(1, 50.0f, 15.0f);
    hull->setRH(2, 0.0f, 20.0f);
    hull->endEdit();
    actor->attachChild(hull, -1);
}

void eSwampRidePhysics::sendEvents()
{
    eBasePhysics::sendEvents();
    if (_noSteeringTime < 0.0f && !_steeringOK) {
        // Set before sending, so that a receiver asking for the status "steeringOK" already gets
        // 1, and so that the message goes out once per lockout.
        _steeringOK = true;
        eMsg msg("steeringOK");
        send(owner, &msg);
    }
}

ePoint3 eSwampRidePhysics::padResponse()
{
    if (_noSteeringTime >= 0.0f && !_steeringOK)
        _noSteeringTime -= frameStep;
    const ePoint3 s = pad->getLeftStick();
    frameStep = frameStep < 0.0f ? 0.0f : frameStep > 3.0f ? 3.0f : frameStep;
    const float dt = frameStep;
    const ePoint3 p0 = startSRP.position;
    ePoint3& v = history->velocity;

    // The wanted facing: the stick's once steering is allowed, else the
    // current one.
    eQuat wanted = startSRP.rotation;
    // Taken before v changes: the direction of the last motion is what the facing, the slope test
    // and the wall turn below are measured against.
    const ePoint3 m = v.normalize();
    if (_steeringOK && pad->isOutSideDeadZone()) {
        wanted = pad->getOrientation(s);
        wanted.unify();
    }
    // Forward is -y, so this is the wanted facing with the turning weight as its length. Only its
    // part across m is used, so pushing the stick straight ahead or back adds nothing to dir.
    const ePoint3 f = wanted * ePoint3(0.0f, -_turningInertia, 0.0f);
    // The current direction, and of the wanted facing what lies across it.
    ePoint3 dir = m * _forwardInertia + (f - m * (m * f));

    runQuery(p0);
    const bool onFloor = query.getGroundType() == SWAMP_FLOOR;
    const float inertia = onFloor ? _floorInertia : _wallInertia;
    ePoint3 n = query.getGroundNormal();
    if (n.z < 0.0f)
        n = -n;
    // A normal with z below 0.9 leans more than about 26 degrees. Such slopes are blended in at 5%
    // a call, so that an edge between two faces does not jerk the motion; flatter ground drops the
    // slope at once.
    if (n.z < 0.9f) {
        _slope = _slope * 0.95f + n * 0.05f;
        if (_slope.length() > 1.0f)
            _slope.unify();
    } else {
        _slope = ePoint3(0.0f, 0.0f, 1.0f);
    }
    // Off the swamp floor the stick cannot steer along the slope.
    if (!onFloor) {
        const ePoint3 h = horizontal(_slope).normalize();
        dir = dir - h * (dir * h);
    }
    // The horizontal part of an upward normal points downhill, so this is the push down the slope.
    // Its z is cleared below, which leaves no push on flat ground.
    dir = dir + _slope * inertia;

    // Positive when moving downhill, negative when climbing. Level or downhill motion raises the
    // limit by 2 / n.z: 2 on flat ground, 4 where n.z is 0.5. Climbing on the swamp floor itself
    // changes neither the limit nor the blend.
    const float g = n.x * m.x + n.y * m.y;
    if (g >= -0.08f) {
        _speed += 2.0f / n.z;
        _wallBlend = 0.0f;
    } else if (!onFloor) {
        // Riding up a wall: a growing share of the motion into it turns
        // along it, and the speed limit drops.
        _wallBlend += 0.01f * dt;
        const ePoint3 k = horizontal(n).normalize();
        const float e = k * m;
        // e is negative here, so the subtraction takes away part of the motion into the wall. A
        // blend of 0.25 removes a quarter of it, and the length of v is restored afterwards.
        v = (m - k * (_wallBlend * e)).normalize() * v.length();
        _speed -= 1.0f / n.z;
    }
    dir.z = 0.0f;
    v = v + dir * dt;
    // The maximum is applied last and wins if the state gives a minimum above it.
    if (_speed < _minimumV)
        _speed = _minimumV;
    if (_speed > _maximumV)
        _speed = _maximumV;

    const ePoint3 u(v.x * dt, v.y * dt, 0.0f);
    // With a limit of 80 and a step of 0.5 the hero moves at most 40, however large v has become.
    const float most = _speed * dt;
    const float length = u.length();
    ePoint3 p1 = p0 + u.normalize() * (length < most ? length : most);
    p1.z = p0.z;

    // The atan2 of the negated velocity gives 0 for motion along -y, the direction the hero faces
    // unrotated.
    const eQuat yaw = rotationAbout(ePoint3(0.0f, 0.0f, 1.0f), std::atan2(-v.x, -v.y));
    const ePoint3 across = horizontal(n);
    const eQuat tilt =
        rotationAbout(across ^ ePoint3(0.0f, 0.0f, 1.0f), std::atan2(across.length(), n.z));
    // Only a tenth of the way is turned per call, so the body follows the heading and the ground
    // with a lag.
    targetSRP.rotation.slerp(targetSRP.rotation, yaw * tilt, 0.1f);
    targetSRP.rotation.unify();
    targetSRP.position = p1;

    // The velocity is taken back from the limited move, so what the limit cut off does not pile up
    // for the next step.
    const ePoint3 moved = p1 - p0;
    // A step of 0 has no velocity of its own: the last one stays.
    if (dt > 0.0f)
        v = moved / dt;
    return moved;
}

void eSwampRidePhysics::collisionResponse()
{
    eHistory& h = *history;
    const ePoint3 zero(0.0f, 0.0f, 0.0f);
    // A move of 23 gives 4 sub-steps of 5.75. Short steps keep the hero from passing a wall or a
    // ledge between two queries; from 30 on the count stays at 6 and the steps grow.
    const int n = subStepCount(displacement);
    const ePoint3 step = displacement / float(n);
    ePoint3 p = startSRP.position;
    for (int i = 0; i < n; ++i) {
        p = p + step;
        runQuery(p);
        ePoint3 ground;
        // Without ground the height stays that of the previous sub-step. The ground type left in
        // the history is the one of the last sub-step.
        if (query.getGroundPoint(ground)) {
            p.z = ground.z;
            h.setGroundType(query.getGroundType());
        } else {
            h.setGroundType(eHistory::TYPE_NONE);
        }
        if (query.materials.ifAnyHurtObjectFound())
            h.toggleEnvFlagOn(eHistory::ENV_HURT_OBJECT);
        query.computeWallResponse(p, zero);
        p = p + query.getResponse();
    }
    targetSRP.position = p;
    h.setCameraPivotPoint(p);
}

int eSwampRidePhysics::handler(eObject* self, eMsg* msg)
{
    // The enumeration also goes on to the base handler, which can add its own entries.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const char* p : kCtrlProps)
                e->enumProperty(p, nullptr, false);
            e->enumName("ctrl");
            e->enumStatus("steeringOK", nullptr);
        }
    }
    return eBasePhysics::handler(self, msg);
}
