// ePathCamCtrl: the camera controller of a level camera whose eye may run
// along a path node. The game camera evaluates it on itself while it shows
// the camera and hands it its camera target on every cut or blend to it.
// Without a path the eye stands at the camera node; without a camera target
// it rides the path by time. With both, the parameter moves each frame,
// by at most the camera's path speed, to where the target keeps the camera's
// optimal distance from the path point, and a cut places it by one of four
// search types. The searches live in PathCameraSearch.cpp.
#pragma once

#include "game/camera/CameraTarget.h"
#include "game/camera/camera.h"
#include "scene/BezierSpline.h"

// How a path camera chooses its first parameter on a cut or blend.
enum ePathSearchType { PATH_SEARCH_NONE = 0, PATH_SEARCH_BIDIR = 1, PATH_SEARCH_FWD = 2, PATH_SEARCH_BKW = 3 };

class ePathCamCtrl : public eCameraCtrl {
    E_TYPE(ePathCamCtrl)
    E_HANDLER()
public:
    static constexpr float kDefaultHeightOffset = 180.0f;
    // canDetach answers true above this parameter.
    static constexpr float kDetachParameter = 0.99f;

    // The camera that carries the controller: held weakly, as the camera
    // holds its controller.
    eWeakRef<eCamera> camera;
    // The eye's path; counted, so that a path met first in this record
    // stays alive.
    eRef<eBezierSplineNode> path;
    // Archived and copied; nothing reads it.
    ePoint3 storedPosition{0.0f, 0.0f, 0.0f};
    // 1: straight-line distance; otherwise the distance along the path.
    int distanceMode = 0;
    bool distanceWithHeight = false;
    bool detachAtEnd = true;
    bool extendBeforeStart = false;
    bool extendAfterEnd = false;
    int eyeMode = 0;
    float heightOffset = kDefaultHeightOffset;
    float sideLimitMin = -9999.0f;
    float sideLimitMax = 9999.0f;
    // Handed over by the game camera.
    eWeakRef<eCameraTarget> cameraTarget;
    float parameter = 0.0f;
    // Of the last reset2 with a type other than none.
    ePathSearchType searchType = PATH_SEARCH_NONE;

    ePathCamCtrl() = default;
    explicit ePathCamCtrl(eCamera* camera) : camera(camera) {}
    // Every setting; no camera target and parameter 0.
    ePathCamCtrl(ePathCamCtrl& source, eCloner& cloner);
    ~ePathCamCtrl() override;

    // Nesting of findFirstOptimalInRange, shared by every path controller.
    static int _RecursionDepth;
    // Refused nesting is said once a run.
    static bool _RecursionWarned;

    // The camera (which the archive meets first), a dropped reference, the
    // parameter, the eye mode, the path, the distance mode, the two flags
    // and the stored position; from version 124 on also the height offset
    // and the two extension flags.
    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;
    // The quick save's share: the parameter only. The camera target is no
    // pointer to keep in a file; the game camera hands it over again at its
    // next cut.
    virtual void swapState(eArchive& ar);

    void eval(eObserver* obs, float dt, float t) override;
    // Fatal: a path camera takes its target from the game camera.
    void setTarget(ePivot* target) override;
    void reset(eObserver* obs) override;
    // Places the parameter for a cut; nothing without a camera target.
    void reset2(eObserver* obs, ePathSearchType type);
    void setCameraTarget(eCameraTarget* target) { cameraTarget = target; }
    // Whether a blend along the path may end: the camera has a placement
    // controller, detach at end is set and the parameter is past 0.99.
    bool canDetach() const;
    // The path's unit world tangent at the parameter; zero without a path
    // or where the tangent vanishes.
    ePoint3 getCurrentDir();

    // ---- the searches (PathCameraSearch.cpp)
    // The target's distance from the path point b at t: straight (mode 1)
    // or along the path's unit tangent, height dropped unless asked for.
    float targetDistance(const ePoint3& a, const ePoint3& b, float t);
    // The best parameter in [from, to] where D = W by the search type,
    // sampled every step and refined round crossings and slope changes;
    // -1 when there is none or the nesting is too deep.
    float findFirstOptimalInRange(eObserver* obs, float from, float to, float step);
    // Offers u as the root by the search type; equal values are not taken.
    bool acceptBetterRoot(eObserver* obs, float& root, float& rootDist, float u);
    // Bisection for D = W between the parameter and t2; sets and answers
    // the parameter.
    float binarySearch(float t2, bool rising);
    // The frame's step within the travel budget dt x path speed.
    float findNextOptimal(eObserver* obs, float dt);
    // The eye from the parameter by the eye mode: on the path, shifted
    // towards the target within the side limits, lifted above it.
    void updateEyeOnPath(eObserver* obs);

private:
    // The camera target's position; the origin without one.
    ePoint3 targetPos();
    // The path has a first spline with a knot: one with none is no path.
    bool hasPath() const;
};

// c when it is a path camera controller; null otherwise.
inline ePathCamCtrl* asPathCamCtrl(eCameraCtrl* c)
{
    return c && c->instanceOf(&ePathCamCtrl::_TypeInfo) ? static_cast<ePathCamCtrl*>(c) : nullptr;
}

extern unsigned ePathCamCtrl_ClassID;
