// eStillCameraCtrl: the least controller of a level camera, so that a level
// camera can be cut and blended to before the path cameras exist. Evaluated
// on the game camera, it stands the game camera's eye where its level camera
// stands and points it along that camera's view; a camera with a look-at
// target is turned towards the target by the game camera itself.
#pragma once

#include "render/Observer.h"

class eStillCameraCtrl : public eCameraCtrl {
    E_TYPE(eStillCameraCtrl)
public:
    eStillCameraCtrl() = default;
    explicit eStillCameraCtrl(eObserver* camera) : camera(camera) {}
    eStillCameraCtrl(eStillCameraCtrl& source, eCloner& cloner);

    // Held weakly: the camera holds its controller.
    eWeakRef<eObserver> camera;

    // The camera, which the archive meets before its controller.
    void serialize(eArchive& ar) override;
    // The copy names the copy of its camera when the camera is being cloned.
    eObject* clone(eCloner& cloner) override;

    // The observer's eye = the camera's world position, its view = the
    // camera's; nothing while the camera is gone.
    void eval(eObserver* observer, float dt, float t) override;
    void setTarget(ePivot*) override {}
    void reset(eObserver*) override {}
};

extern unsigned eStillCameraCtrl_ClassID;
