// ePathCamCtrl: the camera controller of a level camera whose eye may run
// along a path node. The game camera evaluates it on itself while it shows
// the camera and hands it its camera target on every cut or blend to it.
// Without a path the eye stands at the camera node; without a camera target
// it rides the path by time. With both, the eye stands at the path point of
// the current parameter: the search that moves the parameter so that the
// target keeps the camera's optimal distance is not built yet.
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

    // The camera (which the archive meets first), a dropped reference, the
    // parameter, the eye mode, the path, the distance mode, the two flags
    // and the stored position; from version 124 on also the height offset
    // and the two extension flags.
    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;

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

private:
    void updateEyeOnPath(eObserver* obs);
};

// c when it is a path camera controller; null otherwise.
inline ePathCamCtrl* asPathCamCtrl(eCameraCtrl* c)
{
    return c && c->instanceOf(&ePathCamCtrl::_TypeInfo) ? static_cast<ePathCamCtrl*>(c) : nullptr;
}

extern unsigned ePathCamCtrl_ClassID;
