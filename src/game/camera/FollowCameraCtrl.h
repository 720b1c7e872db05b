// eFollowCameraCtrl: the gadget that makes the game camera follow an actor,
// as a rule the hero. It is the actor's camera target (the smoothed point
// over the floor, the look-at point, the view turning) and, through its
// second base, the follow controller the game camera evaluates every
// sub-step, cuts and blends to.
//
// For now it keeps the eye at the default distance R and height H behind the
// followed actor, turned with the actor's rotation at once (the hero's stick
// is relative to the view, and the demo pads count on a view that stands
// behind him as the old fixed camera did); the viewer filter, stick steering,
// zones, second targets and the collision response come later.
// A script makes it the game camera's with "makeCurrent" (the next frame cuts
// to it) or "scheduleCurrent" (taken without a cut).
#pragma once

#include "game/camera/CameraTarget.h"
#include "game/camera/GameCamera.h"

class eFollowCameraCtrl : public eCameraTarget, public eCameraCtrl2 {
    E_TYPE(eFollowCameraCtrl)
    E_HANDLER()
public:
    // Keys of the members properties write, above the target's own.
    enum : int { DEFAULT_OPTIMAL_R = 100, DEFAULT_OPTIMAL_H };

    // Script properties: the eye's horizontal distance from the target point
    // and its height above it.
    float defaultOptimalR = 280.0f;
    float defaultOptimalH = 180.0f;

    // The eye the controller computes, and the filtered eye handed to the
    // game camera.
    ePoint3 _eye{0.0f, 0.0f, 0.0f};
    ePoint3 _finalEye{0.0f, 0.0f, 0.0f};
    // Horizontal distance and height of the eye from the target point.
    float _currentR = 280.0f;
    float _currentH = 180.0f;
    // Step of the running update, scene time units.
    float _dt = 1.0f;

    void restart() override;

    // The camera target's reset, then the eye placed behind the actor.
    void reset(eObserver* observer) override;
    void resetTarget(eObserver* observer) override { eCameraTarget::resetTarget(observer); }
    ePoint3 getLookAtPt() override { return eCameraTarget::getLookAtPt(); }

    // The follow controller's side.
    void setCameraZonePacket(eRefCounter* packet, eTransform* zone) override;
    void blendTo(eObserver* observer) override;
    void eval(eObserver* observer, float dt, float t) override;
    // It cannot be steered yet: any steering asks for the icon.
    bool canSteerX() override { return false; }
    bool canSteerY() override { return false; }
    bool isInSubjectiveView() override { return false; }
    bool canShowIcon() override { return true; }
    ePoint3 getFinalEye() override { return _finalEye; }
    void notifyCutToOtherCamera(eCamera*) override {}
    eObject* queryInterface(const eTypeInfo* type) override;

    // One step of the eye: R and H behind the target point.
    using eCameraTarget::update;
    virtual void update(float dt);

    // The eye at R and H behind the target point, turned with the actor.
    ePoint3 recomputeOptimalOrigin();

    // The game camera that took this controller; null until "makeCurrent"
    // or "scheduleCurrent", and once that camera has gone.
    eGameCamera* getGameCamera() const { return _gameCamera; }

private:
    // "makeCurrent" (cut) and "scheduleCurrent" (no cut).
    void makeCurrent(bool cut);

    eWeakRef<eGameCamera> _gameCamera;
};

extern unsigned eFollowCameraCtrl_ClassID;
