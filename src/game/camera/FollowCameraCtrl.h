// eFollowCameraCtrl: the gadget that makes the game camera follow an actor,
// as a rule the hero. It is the actor's camera target (the smoothed point
// over the floor, the look-at point, the view turning) and, through its
// second base, the follow controller the game camera evaluates every
// sub-step, cuts and blends to.
//
// The eye keeps a horizontal distance R and a height H from the target point
// (the distance model); the player's stick turns and pitches it within
// limits, zones and second targets turn it, automatic swings take it round
// obstacles, deflectors keep it low, and the collision query keeps it out of
// the level. Holding button 5 moves it into the actor's look-at point (the
// subjective view).
// A script makes it the game camera's with "makeCurrent" (the next frame cuts
// to it) or "scheduleCurrent" (taken without a cut).
//
// The update lives in FollowCameraUpdate.cpp, reset, cut and blend-in in
// FollowCameraReset.cpp, the subjective view in FollowCameraSubjective.cpp,
// zone packets in FollowCameraZone.cpp and the deflector response in
// FollowCameraDeflect.cpp.
#pragma once

#include "game/camera/CameraResponder.h"
#include "game/camera/CameraTarget.h"
#include "game/camera/GameCamera.h"
#include "game/camera/ViewerFilter.h"
#include "game/camera/cameraCDR.h"

class eBinoculars;

class eFollowCameraCtrl : public eCameraTarget, public eCameraCtrl2 {
    E_TYPE(eFollowCameraCtrl)
    E_HANDLER()
public:
    // "Not set" in an optimal distance or height.
    static constexpr float kUnset = -19770210.0f;
    static const ePoint3 UP_VEC;
    // The back direction of a rotation.
    static const ePoint3 BACK_VEC;
    // sin 20 degrees: a floor steeper than this from the vertical is a
    // precipice for the fall freeze.
    static const float precipiceLimit;

    // Keys of the members properties write, above the target's own.
    enum : int {
        IS_FROZEN = 100,
        FORCE_VIEW_YAW,
        USE_TARGET_PITCH,
        SV_INTERP_TOTAL,
        SV_TOGGLE_TIME,
        SV_EASE_FROM,
        SV_EASE_TO,
        SV_PITCH_LERP_BGN,
        SV_PITCH_SPEED,
        SV_YAW_SPEED,
        SV_BINOCULARS,
        DEFAULT_OPTIMAL_R,
        DEFAULT_OPTIMAL_H,
        KEEP_DIRECTION,
        RS_X_DEGS_PER_FRAME,
        RS_Y_DEGS_PER_FRAME,
        RS_Y_MIN_PITCH,
        RS_Y_MAX_PITCH,
        RS_ACTIVE,
        RS_X_ACTIVE,
        RS_Y_ACTIVE,
        YAW_STEP,
        CDR_OFFSET,
        USE_COLLISION,
        BACK_PROPAGATION,
        SKIP_WATER,
        RS_CAN_SHOW_ICON,
        ALLOW_AUTO_YR,
        USE_DUMMY_TARGET_FOR_RESPONSE,
        // The eased values' settings take key + 0, 4 and 8.
        R_STEP = 160,
        H_STEP = 176,
        SECOND_TARGET_INFLUENCE = 192,
    };

    // Not counted: the game camera outlives its follow controllers' use of
    // it, and reads null once it has gone.
    eWeakRef<eGameCamera> _gameCamera;
    float _dt = 1.0f;
    eQuat _rotation = eQuat::identityQuat;
    // The zone's packet is counted and its transform read through a weak
    // link, so a zone that goes first leaves nothing dangling.
    eRef<eCameraZonePacket> _packet;
    eWeakRef<eTransform> _packetXform;
    float _zoneTime = 0.0f;
    float _zoneDuration = 0.0f;
    float _zoneRatio = 0.0f;
    eRef<eCameraZonePacket> _prevPacket;
    eWeakRef<eTransform> _prevPacketXform;
    bool isFrozen = false;
    bool _frozen = false;
    ePoint3 _eye{0.0f, 0.0f, 0.0f};
    float forceViewYaw = -1.0f;
    bool useTargetPitch = false;
    float _optimalDist = 0.0f;
    float _optimalPitch = 0.0f;
    bool _svEnabled = false;
    float svInterpTotal = 30.0f;
    float _svTime = 0.0f;
    float svToggleTime = 15.0f;
    bool _actorShown = true;
    bool _binocularsShown = false;
    float _svRatio = 1.0f;
    float svEaseFrom = 25.0f;
    float svEaseTo = 25.0f;
    float svPitchLerpBgn = 2.0f;
    float svPitchSpeed = 4.0f;
    float svYawSpeed = 5.0f;
    // Read through a weak link: the overlay's actor may go first.
    eWeakRef<Gadget> svBinoculars;
    float _defaultFov = 75.0f;
    float _svFov = 75.0f;
    float _svPitch = 0.0f;
    float _originDistLimit = 0.0f;
    ePoint3 _prevTargetPos{0.0f, 0.0f, 0.0f};
    float _currentR = 280.0f;
    float _currentH = 180.0f;
    float defaultOptimalR = 280.0f;
    float defaultOptimalH = 180.0f;
    bool keepDirection = false;
    float rsXDegsPerFrame = 7.0f;
    float rsYDegsPerFrame = 1.0f;
    float rsYMinPitch = -15.0f;
    float rsYMaxPitch = 60.0f;
    bool rsActive = true;
    bool rsXActive = true;
    bool rsYActive = true;
    float yawStep = 0.0f;
    float _optimalR = kUnset;
    float _optimalH = kUnset;
    float _startR = 280.0f;
    float _startH = 180.0f;
    bool _allowInterp = false;
    eFloatValue rStep;
    eFloatValue hStep;
    float cdrOffset = 120.0f;
    bool useCollision = true;
    bool _collisionsEnabled = true;
    bool backPropagation = true;
    bool skipWater = true;
    bool _noCollideZone = false;
    eFloatValue secondTargetInfluence;
    eViewerFilter _viewerFilter;
    bool _secondTargetActive = false;
    ePoint3 _finalEye{0.0f, 0.0f, 0.0f};
    bool rsCanShowIcon = true;
    bool _disableZBlendOnce = false;
    float _autoYaw = 0.0f;
    float _autoYawTime = 9999.0f;
    float _autoYawDuration = 5.0f;
    bool allowAutoYR = false;
    bool _autoYawRequest = false;
    int _cdrCount = 0;
    ePoint3 _prevCdrTarget{0.0f, 0.0f, 0.0f};
    bool _frozenHigh = false;
    ePoint3 _frozenTargetPos{0.0f, 0.0f, 0.0f};
    bool useDummyTargetForResponse = true;
    bool _updated = false;
    float _approachTime = 0.0f;
    ePoint3 _prevActorPos{0.0f, 0.0f, 0.0f};
    eCameraResponder _responder;
    ecameraCDR::ResponseContext _responseContext;

    eFollowCameraCtrl();
    ~eFollowCameraCtrl() override;

    // ---- gadget and camera target (FollowCameraCtrl.cpp)
    // Takes the observer's field of view as the default; refuses zero
    // divisors among the properties with a warning.
    void begin(Actor* actor, State* state) override;
    void restart() override;
    void reset(eObserver* observer) override;
    void resetTarget(eObserver* observer) override { eCameraTarget::resetTarget(observer); }
    float getSphBoundRadius() override;
    float getSphBoundOffset() override;
    void applyLookAtPoint(eObserver* observer, ePoint3 point) override;
    ePoint3 getLookAtPt() override { return eCameraTarget::getLookAtPt(); }
    bool wasUpdated() override { return _updated; }
    // The follow controller does not react to the target's height jumps:
    // the whole jump is still eased away.
    float notifyHChange(float h) override { return h; }

    // ---- the follow controller's side
    void eval(eObserver* observer, float dt, float t) override;
    void blendTo(eObserver* observer) override;
    void notifyCutToOtherCamera(eCamera* camera) override;
    ePoint3 getFinalEye() override { return _finalEye; }
    void setCameraZonePacket(eRefCounter* packet, eTransform* zone) override;
    eObject* queryInterface(const eTypeInfo* type) override;
    bool canSteerX() override;
    bool canSteerY() override;
    bool isInSubjectiveView() override { return _svRatio != 1.0f; }
    // The transition's length as a divisor: a non-positive one, refused with
    // a warning at begin, acts as 30 (states may write it again).
    float svTotal() const { return svInterpTotal > 0.0f ? svInterpTotal : 30.0f; }
    bool canShowIcon() override { return rsCanShowIcon; }
    using eCameraTarget::update;
    virtual void update(float dt);
    virtual void applyLimitToLOS(ePoint3&) {}
    virtual ePoint3 getCDRTargetPt(const ePoint3& targetPos);

    // ---- the distance model
    float getOptimalR() const;
    float getOptimalH() const;
    void setOptimalRH(float r, float h);
    // R and H, the optimal values, and the interpolation's start, settled.
    void settleDistances(float r, float h, float optimalR, float optimalH);
    float computeCurrentDist() const;
    float getTargetDist() const;
    const ePoint3& getEye() const { return _eye; }
    void setEye(const ePoint3& eye) { _eye = eye; }
    // A packet with a direction type is in force.
    bool hasDirectedPacket() const;

    // ---- the update's helpers (FollowCameraUpdate.cpp)
    // Limits the horizontal turn from ref to v to 5 degrees per time unit by
    // a blend and renormalisation.
    static void applyRotationLimits(ePoint3& v, const ePoint3& ref, float dt);
    // The game camera's broad-phase box made a cube round the actor as large
    // as the eye's distance from it.
    void resizeALBox();
    // The collision pivot never lengthened past d0; the pull-in count and the
    // swing request. Step 19e.
    void takeCollisionAnswer(const ePoint3& answered, const ePoint3& target, bool pulledIn, bool steered);
    // Both probes of a swing by a; answers the side with more room.
    float chooseSwingSide(const ePoint3& los, const ePoint3& target, float a);

    // ---- reset, cut and blend-in (FollowCameraReset.cpp)
    void cut();
    void resetCameraPosition();
    ePoint3 recomputeOptimalOrigin();

    // ---- zones (FollowCameraZone.cpp)
    void updateCameraZoneInterpRatio();

    // ---- deflectors (FollowCameraDeflect.cpp)
    ePoint3 responseDeflector(ePoint3 targetPt, float cdrOffset, const ePoint3& wantedEye, float dt);

    // ---- the subjective view (FollowCameraSubjective.cpp)
    void svUpdate(bool allowEnter);
    // No transition: the view is left at once.
    void endSubjectiveViewAtOnce();
    // The field of view of step 21.
    void updateSubjectiveFov();

    // The game camera that took this controller; null until "makeCurrent"
    // or "scheduleCurrent", and once that camera has gone.
    eGameCamera* getGameCamera() const { return _gameCamera; }
    eBinoculars* getBinoculars() const;

private:
    // "makeCurrent" (cut) and "scheduleCurrent" (no cut).
    void makeCurrent(bool cut);
    // The actor's world placement from its local one (and its transform
    // ancestor's while it inherits), its box moved along.
    void refreshActorPlacement(bool inherit);
    // The followed actor's world rotation (the target's may be another).
    eQuat actorRotation() const;
    // Sends the event to the followed actor.
    void sendActorEvent(const char* name);
    void setActorShown(bool shown);
};

// The rotation about the vertical by a 16-bit angle.
eQuat yawQuat16(int angle);
// Turns los about the vertical towards the azimuth yaw by at most maxStep;
// answers the angle applied.
float rotateLOS(ePoint3& los, float yaw, float maxStep);

extern unsigned eFollowCameraCtrl_ClassID;
// "CH-no_collide": a zone whose actor's name holds it switches the
// collision response off.
extern const char* const CH_TOTAL_NO_COLLIDE_NAME;
