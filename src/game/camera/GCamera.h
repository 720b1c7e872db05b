// The small camera gadgets scripts use on the game camera: the spline-hint
// follow camera, which follows the point a spline mover has reached instead
// of the actor's own; the field-of-view gadget, which eases the game
// camera's field of view; and the shaker, whose "shake" goes on to the
// application's observer, the game camera, so that an actor's script can
// shake the view without naming the camera. Also the search along closed
// paths with which the course cameras and the board modes follow where a
// point lies along a loop. The gadgets live in GCameraGadgets.cpp.
#pragma once

#include "core/Point.h"
#include "gadgets/SplineBase.h"
#include "game/camera/FollowCameraCtrl.h"
#include "script/FloatValue.h"
#include "script/Gadget.h"

class eBezierSplineNode;
class eSpline3D;

// Moves t, in place, to a nearby zero of f along the node's first spline,
// the range 0 to 1 taken as a circle; f gets the parameter, ctx and the
// spline. A search that brackets no sign change or does not converge
// leaves t as it was.
void cyclicSplinePlaneIntegrateGeneric(float& t, eBezierSplineNode* node, const void* ctx,
                                       float (*f)(float, const void*, eSpline3D*), float tolerance);
// x taken into [0, 1) by one turn: the parameter range of a closed path
// is a circle.
float cyclicWrap(float x);
// The search for the plane through p across the path: where p lies along it.
void cyclicSplinePlaneIntegrate(float& t, eBezierSplineNode* node, const ePoint3& p, float tolerance);
// How far the point *p (an ePoint3) lies ahead of the spline's point at t,
// along its unit tangent there; in the spline's own coordinates.
float planeDistFunc(float t, const void* p, eSpline3D* s);

// A follow camera whose target point is where a spline mover stands on its
// path, once a script has named the mover with "setSplineBase".
class eSplineHintFollowCameraCtrl : public eFollowCameraCtrl {
    E_TYPE(eSplineHintFollowCameraCtrl)
    E_HANDLER()
public:
    // Read through a weak link: the mover's actor may go first.
    eWeakRef<eSplineBase> splineBase;

    eSplineHintFollowCameraCtrl() = default;
    ~eSplineHintFollowCameraCtrl() override;

    // The base's restart; the mover is forgotten until named again.
    void restart() override;
    // The mover's point on its path; the target's own without one.
    ePoint3 getTargetPos() override;
};

extern unsigned eSplineHintFollowCameraCtrl_ClassID;

// Drives the game camera's field of view, in degrees, by the eased value
// "fov" while its state is active.
class eCameraFOVCtrl : public Gadget {
    E_TYPE(eCameraFOVCtrl)
    E_HANDLER()
public:
    static constexpr float kDefaultFov = 75.0f;
    // Keys of the value's settings as properties write them.
    enum : int { FOV = 0 };

    eFloatValue fov;

    eCameraFOVCtrl();
    ~eCameraFOVCtrl() override;

    void update(eAnimate* animation) override;
    // The value on the scene's clock, and the view set to it at once.
    void restart() override;
};

extern unsigned eCameraFOVCtrl_ClassID;

class eCameraShaker : public Gadget {
    E_TYPE(eCameraShaker)
    E_HANDLER()
};

extern unsigned eCameraShaker_ClassID;

// ---- the motorboat cameras (GCameraMotorboat.cpp, GCameraCourse.cpp)

#include "core/Application.h"
#include "game/camera/FollowCameraCtrl.h"
#include "scene/BezierSpline.h"

// What the two motorboat cameras share: their path searches' tolerance,
// and angles.
namespace motorboatcam {
inline constexpr float kSearchTolerance = 0.001f;
inline constexpr float kPi = 3.14159265f;
inline constexpr float kDeg = 0.0174533f;
} // namespace motorboatcam

// Moves the observer, local and world placement alike.
void setObserverPosition(eObserver* obs, const ePoint3& p);
// The path an "attachSpline" carries; another class is the gadget's error.
eBezierSplineNode* coursePathParam(Gadget* gadget, eMsg* msg);
// Colours an attached course path and makes its bound, and its ancestors'
// up to the environment or scene, static and all-embracing.
void markCoursePath(eNode* node, unsigned colour);

// The follow camera of the motorboat ride: up to three closed course paths
// ("trackers") give each frame a blended backward direction along the
// course, and the steered yaw turns towards it at 2 degrees a unit of dt
// and goes to the follow camera through the zone packet in force.
class eMotorboatCameraCtrl : public eFollowCameraCtrl {
    E_TYPE(eMotorboatCameraCtrl)
    E_HANDLER()
public:
    static constexpr int kMaxTrackers = 3;
    // Key of the "range" member, clear of the follow controller's.
    enum : int { RANGE = 256 };

    // Where the boat and the eye lie along one course path. Slot 0 serves
    // before the follow update, slot 1 after it: each keeps its own warm
    // starts.
    struct DoubleTracker {
        float boatParam[2] = {0.0f, 0.0f};
        float eyeParam[2] = {0.0f, 0.0f};
        // A path that goes first leaves the tracker idle, never dangling.
        eWeakRef<eBezierSplineNode> path;
        // The eye's path point minus the boat's.
        ePoint3 offset{0.0f, 0.0f, 0.0f};
        // From the boat to its point on the path.
        float distance = 0.0f;

        // dt is not used. A tracker without a path or an observer keeps
        // what it had.
        void eval(eTransform* boat, eObserver* obs, float dt, int slot);
    };

    // Before the first restart: the back axis of an unturned boat.
    float _targetAngle = 1.5707964f;
    float _currentAngle = 1.5707964f;
    // The blended direction, not normalised.
    ePoint3 direction{0.0f, 1.0f, 0.0f};
    bool initialised = false;
    // Degrees the line of sight may turn away from _currentAngle.
    float range = 60.0f;
    DoubleTracker trackers[kMaxTrackers];
    int trackerCount = 0;
    float _weights[kMaxTrackers] = {1.0f, 0.0f, 0.0f};
    float _scores[kMaxTrackers] = {0.0f, 0.0f, 0.0f};
    int frameCount = 0;

    // "no trackers." is told once a run.
    static bool _NoTrackersReported;

    void restart() override;
    bool isLowPassFilterEnabled() override { return false; }
    using eFollowCameraCtrl::update;
    void update(float dt) override;
    void applyLimitToLOS(ePoint3& los) override;
    // The world rotation of n's nearest transform applied to the back axis.
    virtual void setDirection(eNode* n);
    virtual void setDirection(const ePoint3& d);

    // The next tracker; fatal "Too many trackers." past three.
    void attachSpline(eBezierSplineNode* node);

private:
    // The developer curves: the angles and weights, or the scores.
    void showCurves() const;
};

// The second motorboat camera: once its course is attached it places the
// eye itself, behind the target along a yaw kept between the two direction
// paths, turned at most 1 degree a unit of dt, and never past the nearest
// border or obstacle on either side.
class eMotorboatCameraCtrl4 : public eFollowCameraCtrl, public ePostDrawCallback {
    E_TYPE(eMotorboatCameraCtrl4)
    E_HANDLER()
public:
    static constexpr int kMaxObstacles = 16;
    enum : int { TOLERANCE = 256 };
    enum : int { LEFT = 0, RIGHT = 1, INACTIVE = 3 };

    // A curve the course is cut with: three planes across the course at R
    // behind, level with and R ahead of the boat.
    struct Base {
        // Weak: a path node that goes first leaves its searches idle.
        eWeakRef<eBezierSplineNode> node;
        float params[3] = {0.0f, 0.0f, 0.0f};
        ePoint3 points[3] = {};

        virtual ~Base() = default;
        virtual float distFunc(float t);
        virtual ePoint3 getValue(float t);
        virtual float cyclicSphere2DIntegrateDFSignFunc() { return 1.0f; }

        // The three cross-sections for the cut distance R.
        void crossSections(float R);

        static float staticDistFunc(float t, const void* base, eSpline3D*);
        // ctx is a SphereContext.
        static float cyclicSphere2DIntegrateDF(float t, const void* ctx, eSpline3D*);

        // The search context of distFunc, shared by every instance: searches
        // never interleave.
        static ePoint3 _Normal;
        static ePoint3 _Pos;
        static float _Dist;
    };
    struct SphereContext {
        Base* b;
        ePoint3 c;
        float r;
    };
    struct Path : Base {};
    struct Obstacle : Base {
        ePoint3 centroid{0.0f, 0.0f, 0.0f};
        float centroidParam = 0.0f;
        float tMin = 0.0f;
        float t0 = 0.0f;
        ePoint3 A{0.0f, 0.0f, 0.0f};
        float tMax = 0.0f;
        float t1 = 0.0f;
        ePoint3 B{0.0f, 0.0f, 0.0f};
        int side = INACTIVE;

        float distFunc(float t) override;
        ePoint3 getValue(float t) override { return getValue(t, _Normal); }
        float cyclicSphere2DIntegrateDFSignFunc() override { return side == LEFT ? -1.0f : 1.0f; }
        // The outline continued by two rays past its ends, so every plane
        // across the course meets it.
        ePoint3 getValue(float t, const ePoint3& n);
        // Its course range on dir; s0 carries the warm start on.
        void compile(eBezierSplineNode* dir, float& s0);
    };
    struct ActiveList {
        int index[kMaxObstacles] = {};
        int count = 0;
    };
    // A side's nearest border or obstacle this frame.
    struct Boundary {
        float params[3] = {0.0f, 0.0f, 0.0f};
        eWeakRef<eBezierSplineNode> node;
        ePoint3 points[3] = {};
        float sphereParam = 0.0f;
        // The curve the boundary was taken from (one of this controller's).
        Base* source = nullptr;
        // The boat came within 0.95 R of it this frame.
        bool flagged = false;
    };

    eWeakRef<eBezierSplineNode> dir;
    Path path[2];
    Path dirSplines[2];
    int attachCount = 0;
    int obstacleCount = 0;
    Obstacle obstacles[kMaxObstacles];
    float tolerance = 30.0f;
    ActiveList active[2];
    ePoint3 courseNormal{0.0f, 0.0f, 0.0f};
    float courseParam = 0.0f;
    float viewYaw = 0.0f;
    Boundary boundary[2];

    // The attach reminder is given once a run.
    static bool _AttachWarned;

    void restart() override;
    ePoint3 getLookAtPt() override;
    bool isLowPassFilterEnabled() override { return false; }
    using eFollowCameraCtrl::update;
    void update(float dt) override;

    // By the attach count: borders, course line, direction paths, then
    // obstacles (fatal past sixteen).
    void attachSpline(eBezierSplineNode* node);
    void compile();

private:
    // Enter, leave or follow each obstacle for a course move prev -> now.
    void updateObstacles(float prev, float now, float R);
    void insertActive(int side, int index);
    void removeActive(int side, int index);
    // Distance from the boat that orders an active list.
    float activeDistance(int index) const;
    void takeBoundary(int side);
};

extern unsigned eMotorboatCameraCtrl_ClassID;
extern unsigned eMotorboatCameraCtrl4_ClassID;
