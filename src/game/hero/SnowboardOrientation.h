// The board's shared state and its surface queries.
//
// - eSwampTracer: the segment trace that finds the track under the board. It
//   keeps the nearest crossing from the segment's start whatever the visit
//   order, passes over hurting objects and kill water, and does not look into
//   an actor whose collision mesh ignores the hero.
// - eSwampBoxIsectAction: the oriented box with which the board jump finds a
//   ramp under the board; it sees ramp meshes only.
// - eSnowboardOrientation: the gadget every board rider carries beside its
//   board modes. It moves nothing itself: it keeps what the snowboard, ramp
//   and board jump modes share (the trace's result, the heading and tilt,
//   the crouch timer, the navigation point, the direction path and the rider
//   bone's controllers) and offers them the trace, the orientation step and
//   the snow mark. The direction path's parameter is committed with the
//   scene's saved state and comes back on restart.
//
// The registrations of the board classes live together with the snowboard
// mode's, in the order the board module registers them.
#pragma once

#include "collision/Plane.h"
#include "collision/QueryShapes.h"
#include "collision/Tracer.h"
#include "core/Quat.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

class eBezierSplineNode;
class eExactRotCtrl;
class eExtraRotMultiCtrl;
class eGeometry;
class eMarks;
class eParticleEmiter;

class eSwampTracer : public eTracer {
public:
    // Surface-type words the board tells apart.
    enum : int { HURT_OBJECT = 0x20000007, KILL_WATER = 0x30000009, SWAMP_RAMP = 0x40000008 };
    // How far past the nearest crossing so far the segment is still traced.
    static constexpr float kPastNearest = 1.0f;

    ePoint3 _hitNormal{0.0f, 0.0f, 0.0f};
    ePoint3 _hitPoint{0.0f, 0.0f, 0.0f};
    int _hitType = -1;
    float _hitDistance = 1000000.0f;
    eGeometry* _hitGeometry = nullptr;

    eSwampTracer();

    // Keeps the nearest crossing; always goes on, so every one is seen.
    int hit(const ePoint3& p, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
    // Only actors' meshes that answer the hero are looked into; 1 otherwise,
    // which ends that actor's visit.
    int isectMeshChecker(eCollisionMesh* shape) override;
    // Forgets the last nearest crossing, then the framework's run.
    bool iterateColliders(eALBox* box) override;
    // Hurting objects and kill water are not track.
    int processMesh(eTriMesh* mesh) override;
};

class eSwampBoxIsectAction : public eBoxIsectAction {
public:
    eGeometry* _geometry = nullptr;
    ePoint3 _point{0.0f, 0.0f, 0.0f};
    float _distance = -999.0f;

    using eBoxIsectAction::eBoxIsectAction;

    int hit(const ePoint3& p, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eBoxIsectAction::hit;
    // Ramp meshes only; without the framework's node checks.
    int processMesh(eTriMesh* mesh) override;
};

class eSnowboardOrientation : public Gadget, public eCommitable {
    E_TYPE(eSnowboardOrientation)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum { MAX_JUMP_TIME = 1, MIN_JUMP_SCALE, NAVI_FLY_TIME };
    // The least maxJumpTime and naviFlyTime: both divide; smaller ones are
    // raised to it with a warning.
    static constexpr float kMinTimeSetting = 0.01f;

    int _traceType = -1;
    ePoint3 _traceNormal{0.0f, 0.0f, 0.0f};
    ePoint3 _tracePoint{0.0f, 0.0f, 0.0f};
    eGeometry* _traceGeometry = nullptr;
    ePlane _groundPlane{ePoint3(0.0f, 0.0f, 0.0f), 0.0f};
    eSwampTracer _tracer;
    eQuat _yawRotation{0.0f, 0.0f, 0.0f, 1.0f};
    eQuat _boardRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float _yaw = 0.0f;
    float _maxYawStep = 0.0f;
    eQuat _leanRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // The rider bone's controllers, at most one set. The bone owns them;
    // these read null once it has let them go.
    eWeakRef<eExtraRotMultiCtrl> _extraRotCtrl;
    eWeakRef<eExactRotCtrl> _exactRotCtrl;
    float _crouchTime = 0.0f;
    float maxJumpTime = 40.0f;
    bool _crouching = false;
    float minJumpScale = 0.45f;
    eWeakRef<eMarks> _marks;
    bool _relativeSteering = false;
    float _rampCheckDelay = 0.0f;
    ePoint3 _naviPoint{0.0f, 0.0f, 0.0f};
    bool _naviAcquired = false;
    float _naviSpeed = 0.0f;
    bool _naviStarted = false;
    float naviFlyTime = 50.0f;
    ePoint3 _naviDirection{0.0f, 0.0f, 0.0f};
    eWeakRef<eParticleEmiter> _emitter;
    // Reads null once the path node has died.
    eWeakRef<eBezierSplineNode> _directionPath;
    float _directionPathT = 0.0f;
    float _committedPathT = 0.0f;

    eSnowboardOrientation();
    ~eSnowboardOrientation() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void update(eAnimate* animation) override;
    void restart() override;
    void commit() override;

    // The ground under the board along its up axis, from up above to down
    // below the position; fills the _trace fields.
    void trace(ePoint3 p, eQuat q, float up, float down);
    // Turns the heading towards d by at most _maxYawStep, the short way, and
    // tilts onto n when useNormal; the new _boardRotation.
    eQuat computeOrientation(const ePoint3& d, const ePoint3& n, bool useNormal);
    // The tilt t turned onto the normal n.
    eQuat alignToNormal(const ePoint3& n, eQuat t);
    // The mark segment's two ends around the actor, to _marks.
    void computeMark(ePoint3 position, ePoint3 d, bool braking);

    // The rider bone's lean: the extra-rotation controller gets a then b,
    // or the exact controller b × a; _leanRotation = a either way.
    void applyLean(const eQuat& a, const eQuat& b);
    // The direction path's unit world tangent at _directionPathT; zero
    // without a path.
    ePoint3 directionTangent();
    // Moves _directionPathT to where the path passes the position.
    void advanceDirectionPath(const ePoint3& position);
    // The board jump's size from the crouch: _crouchTime / maxJumpTime, at
    // least minJumpScale.
    float jumpScale();
    // The flight time to the navigation point (raised to its least value).
    float flyTime();
    // Forgets the navigation point.
    void clearNavi();

    // A heading in degrees as a rotation about +z, through the 16-bit angle.
    static eQuat yawRotationOf(float degrees);
    // The heading in degrees that begin and restart read from a rotation.
    static float yawOf(const eQuat& q);

private:
    // "acquireNaviPoint" from sender.
    void acquireNaviPoint(eObject* sender);
    // The rider bone "+pim" gets a controller the board can turn.
    void installBoneCtrl(Actor* actor);

    // The scene the gadget is a commitable of, while it is.
    eWeakRef<eScene> _commitScene;
};

extern unsigned eSnowboardOrientation_ClassID;
