// eSnowCameraCtrl: the follow controller of the snowboard slopes. It follows
// a steadier point than the plain follow controller: its own vertical trace
// finds the ground under the rider, the curved surface of the ground's
// triangle (eNPatchTess) smooths the faceted slope away, and the camera aims
// between that ground point and the rider. A sudden rise of the ground point
// is not followed at once: a lagging point keeps its height until the ground
// point comes back to it, and the rise then eases away through the target's
// height offset. Under a marked ceiling it stops searching the ground; with
// relative steering on, it aims at the ground point itself and turns the
// view part of the way towards the reverse of a leading path camera's
// direction.
//
// The game camera evaluates it once a frame: it asks for no sub-steps.
#pragma once

#include "game/camera/FollowCameraCtrl.h"

class eSnowCameraCtrl : public eFollowCameraCtrl {
    E_TYPE(eSnowCameraCtrl)
    E_HANDLER()
public:
    // Keys of the members properties write, clear of the base classes' keys.
    enum : int {
        DISABLE_NPATCH_TESS = 300,
        TRACE_TO_TARGET_RATIO,
        PATH_DIR_AMOUNT,
    };

    // The floor search's reach above and below the rider, and the height
    // above it that separates ceilings from ground.
    static constexpr float kTraceReach = 10000.0f;
    static constexpr float kTraceSplit = 10.0f;
    // Nodes whose no-collision flags share this mask are not traced.
    static constexpr unsigned kTraceMask = 16;
    // A marked ceiling: its geometry's no-collision flags hold 0x20 and not
    // 0x10.
    static constexpr unsigned kCeilingMarkMask = 0x30;
    static constexpr unsigned kCeilingMark = 0x20;
    // Past this time under a marked ceiling the search stays off until the
    // next restart.
    static constexpr float kCeilingTimeLimit = 10.0f;
    // A trace-point rise greater than this is not followed at once.
    static constexpr float kJumpLimit = 50.0f;

    // The lagging trace point.
    ePoint3 _snowTracePt{0.0f, 0.0f, 0.0f};
    // -1 idle; 0 or more while the lagging point catches up.
    int _snowTraceState = -1;
    bool _relativeSteering = false;
    bool disableNPatchTess = false;
    // Where between the lagging trace point (0) and the rider (1) the camera
    // aims.
    float traceToTargetRatio = 0.6f;
    // Weight of the reversed path direction under relative steering.
    float pathDirAmount = 0.5f;
    // Time spent under a marked ceiling.
    float _underCeilingTime = 0.0f;

    eSnowCameraCtrl();
    ~eSnowCameraCtrl() override;

    // Relative steering off and the ceiling clock cleared; the rider's world
    // placement taken from its local one first.
    void restart() override;
    ePoint3 getTargetPos() override;
    void preEval(float dt, float t) override;
    void applyLookAtTarget(eObserver* obs, float f) override;
    bool isTracePointUsed() override;
    // The game camera runs no sub-steps for this controller.
    bool isLowPassFilterEnabled() override { return false; }
    void resetTargetPos() override;
    bool findFloor() override;
    ePoint3 getCDRTargetPt(const ePoint3& targetPos) override;
};

extern unsigned eSnowCameraCtrl_ClassID;
