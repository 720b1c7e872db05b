// The ramp: the board carried along the ramp's path at the board's top speed.
// While the entry lasts the sideways offset shrinks to 0 and the rider turns
// sideways; then the stick moves the board across the ramp and the rider
// leans with the offset. Walls and track are the board's, run upright.
#include "game/hero/SnowboardPhysics.h"

#include "core/messages.h"
#include "game/hero/SnowboardOrientation.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "render/Geometry.h"
#include "scene/BezierSpline.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>

static GadgetMembers rampMembers(
    &eSnowboardRampPhysics::_TypeInfo,
    {gadgetMember<&eSnowboardRampPhysics::maxPathOffset>(eSnowboardRampPhysics::MAX_PATH_OFFSET),
     gadgetMember<&eSnowboardRampPhysics::pathOffsetVelocity>(eSnowboardRampPhysics::PATH_OFFSET_VELOCITY),
     gadgetMember<&eSnowboardRampPhysics::maxOffsetDumpTime>(eSnowboardRampPhysics::MAX_OFFSET_DUMP_TIME)});

namespace {

const eQuat kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// The path's horizontal normal at t, to the right of its direction.
ePoint3 sideOf(eBezierSplineNode* path, float t)
{
    const ePoint3 d = path->getWSDeriv(t);
    return ePoint3(d.y, -d.x, 0.0f).normalize();
}

bool isRampGroup(const eNode* node)
{
    const char* name = *node->getName();
    return name && name[0] == '#';
}

} // namespace

eSnowboardRampPhysics::eSnowboardRampPhysics() = default;

// The path belongs to the scene.
eSnowboardRampPhysics::~eSnowboardRampPhysics() = default;

void eSnowboardRampPhysics::begin(Actor* actor, State* state)
{
    eSnowboardPhysics::begin(actor, state);
    maxOffsetDumpTime = 5.0f;
    _offsetTime = 5.0f;
    _groundNormal = ePoint3(0.0f, 0.0f, 1.0f);
}

void eSnowboardRampPhysics::restart()
{
    _path = nullptr;
    _pathT = 0.0f;
    _pathOffset = 0.0f;
}

void eSnowboardRampPhysics::enter(State* state)
{
    eSnowboardPhysics::enter(state);
    holdDivisor("maxOffsetDumpTime", maxOffsetDumpTime);
}

void eSnowboardRampPhysics::leave(State* state)
{
    ePhysics::leave(state);
}

int eSnowboardRampPhysics::getStatus(const eString& name, eObject* argument)
{
    return eSnowboardPhysics::getStatus(name, argument);
}

void eSnowboardRampPhysics::sendEvents()
{
    eSnowboardPhysics::sendEvents();
}

void eSnowboardRampPhysics::update(eAnimate* animation)
{
    ePhysics::update(animation);
    graphSpeed();
    _offsetTime -= frameStep;
}

void eSnowboardRampPhysics::getSplineData()
{
    eBezierSplineNode* path = _path.get();
    if (!path) {
        eGeometry* ground = history->getGeoParent();
        if (!ground)
            return;
        eGroup* group = ground->getParent();
        while (group && !isRampGroup(group))
            group = group->getParent();
        if (!group)
            error("something is wrong. Rampa : '%s'", *ground->getName());
        path = static_cast<eBezierSplineNode*>(group->findNode(&eBezierSplineNode::_TypeInfo));
        if (!path) {
            std::printf("eSnowboardRampPhysics::getSplineData() : no spline.... \n");
            std::printf(" _history->getGeoParent()              : %s\n", *ground->getFullName());
            return;
        }
        _path = path;
    }
    const ePoint3 a = owner->world.position;
    _pathT = path->findNearestPoint(a, 1.0f, true);
    _pathOffset = sideOf(path, _pathT) * (a - path->getWSPoint(_pathT));
    _startOffset = _pathOffset;
    _offsetTime = maxOffsetDumpTime;
}

ePoint3 eSnowboardRampPhysics::padResponse()
{
    eBezierSplineNode* path = _path.get();
    if (!path) {
        followDirectionPath();
        return ePoint3(0.0f, 0.0f, 0.0f);
    }
    const float dt = frameStep;
    const ePoint3 p0 = startSRP.position;
    ePoint3& p1 = targetSRP.position;
    ePoint3& v = history->velocity;

    // The entry glues the board to the path; then the stick moves it across.
    if (_offsetTime >= 0.0f)
        _pathOffset = _startOffset * _offsetTime / divisor(maxOffsetDumpTime);
    else
        _pathOffset = clampf(_pathOffset + pathOffsetVelocity * dt * pad->getLeftStick().x, -maxPathOffset,
                             maxPathOffset);

    if (_pathT < 0.99f) {
        ePoint3 local;
        _pathT = path->integrate(_pathT, _maxSpeed * dt, local, 0.01f);
        const ePoint3 P = path->getWSPoint(_pathT);
        p1.x = P.x;
        p1.y = P.y;
        // After the entry the track trace settles the height.
        if (_offsetTime >= 0.0f)
            p1.z = P.z;
        p1 = p1 + sideOf(path, _pathT) * _pathOffset;
        if (dt > 0.0f)
            v = (p1 - p0) / dt;
    } else {
        p1 = p1 + v * dt;
    }
    align();

    // The rider turns sideways over the entry, then leans with the offset.
    eQuat a, b = kIdentity;
    if (_offsetTime > 0.0f) {
        a = leanRotation(ePoint3(0.0f, 0.0f, 1.0f), 90.0f * (1.0f - _offsetTime / divisor(maxOffsetDumpTime)));
    } else {
        a = eQuat(0.0f, 0.0f, std::sin(0.7853982f), std::cos(0.7853982f));
        b = leanRotation(ePoint3(1.0f, 0.0f, 0.0f), -45.0f * _pathOffset / divisor(maxPathOffset));
    }
    _orientation->applyLean(a, b);
    followDirectionPath();
    return p1 - p0;
}

void eSnowboardRampPhysics::collisionResponse()
{
    // Walls and track are met with the board upright.
    const eQuat q1 = targetSRP.rotation;
    targetSRP.rotation = kIdentity;
    eSnowboardPhysics::collisionResponse();
    targetSRP.rotation = q1;
    if (history->groundType != SWAMP_RAMP && _offsetTime >= 0.0f)
        history->setGroundType(SWAMP_RAMP);
}

int eSnowboardRampPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumMsg("getSpline", nullptr);
            e->enumMsg("clearSpline", nullptr);
            e->enumAutoFProp3("maxPathOffset", MAX_PATH_OFFSET, 23.0f);
            e->enumAutoFProp3("pathOffsetVelocity", PATH_OFFSET_VELOCITY, 2.0f);
            e->enumAutoFProp3("maxOffsetDumpTime", MAX_OFFSET_DUMP_TIME, 5.0f);
        }
        return eSnowboardPhysics::handler(self, msg);
    }
    auto* ramp = dynamic_cast<eSnowboardRampPhysics*>(self);
    if (ramp && ramp->owner && msg->name == "getSpline") {
        ramp->getSplineData();
        return 1;
    }
    if (ramp && msg->name == "clearSpline") {
        ramp->_path = nullptr;
        ramp->_pathT = 0.0f;
        ramp->_pathOffset = 0.0f;
        return 1;
    }
    return eSnowboardPhysics::handler(self, msg);
}
