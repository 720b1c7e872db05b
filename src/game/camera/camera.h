// eCamera: the level camera, an observer node placed in a level archive that
// carries a camera controller and a few settings. It never evaluates itself:
// the game camera evaluates the level camera's controller on itself while the
// level camera is the slave camera of one of its blend entries. Scripts show a
// level camera by sending it the cut and blend messages, which it passes on to
// the application's observer naming itself as the camera to show.
#pragma once

#include "render/Observer.h"

template <class T>
class eCtrl;

class eCamera : public eObserver {
    E_TYPE(eCamera)
    E_HANDLER()
public:
    static int _InstanceCount;

    // Blend entries of this camera carry the game camera's camera target, so
    // that the target's look-at rule turns the view.
    bool followsTarget = true;
    // A node the camera looks at; the game camera takes its world position
    // as the look-at point of entries without a camera target.
    eRef<eTransform> lookAtTarget;
    // Archived and cloned only.
    eRef<eCtrl<float>> floatTrack;
    float storedValue1 = 80.0f;
    // The look distance: the length of dir, the distance of the look-at point
    // along the view without a look-at target, and the distance a path
    // controller keeps to the camera target.
    static constexpr float kDefaultOptimalDistance = 600.0f;
    float optimalDistance = kDefaultOptimalDistance;
    float storedValue2 = 0.0f;
    // Read by the path controller.
    float pathSpeed = 200.0f;

    // The registry's: "observer" at the origin, pitch and yaw 0.
    eCamera();
    // Named after the argument, unlike the observer's constructor.
    explicit eCamera(const eString& cameraName);
    eCamera(eCamera& source, eCloner& cloner);
    ~eCamera() override;

    // The observer record, then the look-at target, the float track, the
    // optimal distance, the path speed, the two stored values and the
    // follows-target byte. A reference of the wrong class is fatal.
    void serialize(eArchive& ar) override;
    // The look-at target and the float track go through the cloner, so that
    // shared ones stay shared.
    eObject* clone(eCloner& cloner) override;

    // Passed to the controller's setTarget when one is attached.
    void setLookAtTarget(ePivot* p) override;
    // Nothing: the game camera drives the controller. Answers 0.
    int evalFrame(float dt, float t) override;

    // Not counted for the caller.
    eTransform* getTarget() const { return lookAtTarget; }
    // The view vector at animation time t: (0, 0, -optimal distance) turned
    // by the placement controller's rotation at t, or by the world rotation
    // without one. Fatal for a camera with a look-at target.
    ePoint3 dir(float t);
};

extern unsigned eCamera_ClassID;

// eCameraZonePacket: what a camera trigger zone hands the follow camera while
// the followed actor is inside it: an optimal height H and distance R and,
// with a direction type, a direction the view turns to. The zone actors own
// the packets; the game camera and the follow controller count theirs.
class eCameraZonePacket : public eRefCounter {
    E_TYPE(eCameraZonePacket)
public:
    enum : int {
        DISTANCES_ONLY = 0,
        // The eye turns towards the direction point, away from it, or along
        // the zone's fixed direction.
        TOWARDS_POINT = 1,
        AWAY_FROM_POINT = 2,
        ZONE_DIRECTION = 3,
    };
    // Archives from this version on carry the type (and the point).
    static constexpr int kTypeVersion = 128;

    int type = DISTANCES_ONLY;
    float H = 0.0f;
    float R = 0.0f;
    // In the zone transform's local space.
    ePoint3 point{0.0f, 0.0f, 0.0f};

    eCameraZonePacket() = default;
    eCameraZonePacket(eCameraZonePacket& source, eCloner& cloner);

    // H, R; from version 128 the type, and the point when the type is not 0.
    // An unknown type reads as 0 with a warning.
    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;

    bool hasDirection() const { return type != DISTANCES_ONLY; }
    // The way the eye should lie from the target point targetPos: its
    // azimuth atan2(x, y) is the zone's yaw. zone is the zone actor's
    // transform; without one the point is taken as a world point.
    ePoint3 getDirection(eTransform* zone, const ePoint3& targetPos) const;
};

extern unsigned eCameraZonePacket_ClassID;
