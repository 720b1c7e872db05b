// eGameCamera: the game's master camera, the one observer through which the
// level is seen. It has no controller of its own: it keeps a ring of up to
// eight blend entries, each naming a level camera (whose controller it
// evaluates on itself) or the follow controller, evaluates them every scene
// step, blends their eyes and look-at points with eased weights and turns
// towards the result, directly or through the camera target. It also keeps
// the camera-zone stack the follow controller reads, the second targets and
// deflectors, the pad steering, the steering-impossible icon and the shake.
//
// eCameraCtrl2: the game camera's view of a follow controller.
#pragma once

#include "core/Array.h"
#include "game/camera/CameraTarget.h"
#include "game/camera/PathCameraCtrl.h"
#include "game/camera/camera.h"

class eGameCamera;

// Implemented by the follow controllers, which are camera targets too.
class eCameraCtrl2 {
public:
    // The top of the game camera's camera-zone stack (an eCameraZonePacket)
    // and the nearest transform above the zone that sent it; both null when
    // the stack is empty.
    virtual void setCameraZonePacket(eRefCounter* packet, eTransform* zone) = 0;
    virtual void blendTo(eObserver* obs) = 0;
    virtual void reset(eObserver* obs) = 0;
    virtual void resetTarget(eObserver* obs) = 0;
    // Moves obs; dt in scene time units, t the game camera's blend clock.
    virtual void eval(eObserver* obs, float dt, float t) = 0;
    virtual bool canSteerX() = 0;
    virtual bool canSteerY() = 0;
    virtual bool isInSubjectiveView() = 0;
    virtual bool canShowIcon() = 0;
    virtual ePoint3 getFinalEye() = 0;
    virtual ePoint3 getLookAtPt() = 0;
    virtual void notifyCutToOtherCamera(eCamera* camera) = 0;
    // The object's side of the given class, null when it is none: the game
    // camera asks for eCameraTarget, and for eRefCounter to hold the
    // controller so that it reads null once the object has died.
    virtual eObject* queryInterface(const eTypeInfo* type) = 0;

protected:
    ~eCameraCtrl2() = default;
};

// A follow controller held without a count: it reads null once its object
// has died, so the game camera never calls a dead controller.
class eCameraCtrl2Ref {
public:
    eCameraCtrl2Ref() = default;
    eCameraCtrl2Ref(eCameraCtrl2* c) { *this = c; }
    eCameraCtrl2Ref& operator=(eCameraCtrl2* c);

    eCameraCtrl2* get() const { return object.get() ? ctrl : nullptr; }
    operator eCameraCtrl2*() const { return get(); }
    eCameraCtrl2* operator->() const { return get(); }

private:
    eCameraCtrl2* ctrl = nullptr;
    eWeakRef<eRefCounter> object;
};

// The name of the steering-impossible icon's node.
extern const char* const STEERING_IMPOSSIBLE_ICON_NAME;

class eGameCamera : public eCamera {
    E_TYPE(eGameCamera)
    E_HANDLER()
public:
    // One view the game camera blends: a level camera's controller, or the
    // follow controller.
    struct BlendQueueEntry {
        // Recomputed every sub-step.
        ePoint3 lookAt{0.0f, 0.0f, 0.0f};
        // What the entry's controller last produced.
        ePoint3 eye{0.0f, 0.0f, 0.0f};
        float weight = -1.0f;
        // The blend clock when the entry was made.
        float startTime = 0.0f;
        // 45 for blends, 0 for cuts.
        float blendTime = 0.0f;
        // The slave camera's controller, counted with the camera.
        eRef<eCameraCtrl> cameraCtrl;
        // The follow controller, for an entry without a slave camera.
        eCameraCtrl2Ref followCtrl;
        // The game camera's camera target when the entry was made, or null
        // when the slave camera does not follow it.
        eWeakRef<eCameraTarget> target;
        eRef<eCamera> slaveCamera;

        // What the source scan compares: the controller of either kind.
        const void* ctrl() const;
        bool hasCtrl() const { return ctrl() != nullptr; }
        // Evaluates the entry's controller on obs and takes its eye (and,
        // without a camera target, its look-at point). True when a path
        // camera may end its blend.
        bool updateOriginCtrl(eObserver* obs, float dt, float t);
    };

    // One entry of the camera-zone stack: the packet and the zone that sent
    // it, neither of which may dangle when the zone goes first.
    struct ZoneEntry {
        eRef<eRefCounter> packet;
        eWeakRef<eRefCounter> sender;
    };

    static constexpr int kQueueSize = 8;
    static constexpr float kBlendTime = 45.0f;
    static constexpr float kShakeDuration = 20.0f;
    static constexpr float kDefaultNear = 16.0f;
    static constexpr const char* kShakeArchive = "shaking_camera_offset.ar";
    static constexpr const char* kShakeDummy = "+Dummy01";

    // Live entries (0 to 8); entry n (0 = oldest) is at (head + n) & 7.
    int blendCount = 0;
    BlendQueueEntry blendEntries[kQueueSize];
    int blendHead = 0;
    // The game camera's own time in scene time units, advanced by every
    // sub-step.
    float blendClock = 0.0f;
    eCameraCtrl2Ref followCtrl;
    eCameraCtrl2Ref scheduledFollowCtrl;
    bool cutOnChange = false;
    // The follow controller's camera target side (or a target interposed in
    // its place).
    eWeakRef<eCameraTarget> cameraTarget;
    // Filled by "set2ndTarget" and registerDeflector; read by the follow
    // controllers. Entries read null once their gadget has died.
    eArray<eWeakRef<Gadget>> secondTargets;
    eArray<eWeakRef<Gadget>> deflectors;
    eRef<eCtrl<ePoint3>> shakeOffsetCtrl;
    float shakeDuration = kShakeDuration;
    // Twice the duration: idle.
    float shakeTime = 2.0f * kShakeDuration;
    float shakeScale = 1.0f;
    eArray<ZoneEntry> zoneStack;
    // From preRestart until the first sub-step of the next evalFrame.
    bool restartFlag = false;
    // Filtered pad steering: yaw, pitch and the subjective view's zoom.
    float steering[3] = {0.0f, 0.0f, 0.0f};
    // The last four raw samples of each steering value, oldest first.
    float steeringHistory[3][4] = {};
    eRef<eNode> steeringImpossibleIcon;
    float iconTime = 0.0f;
    // 30 while the icon is wanted, -30 while it fades out.
    float iconTarget = 0.0f;
    // Sub-steps the last evalFrame ran (for traces).
    int lastSubSteps = 0;

    // The registry's: named "Observer".
    eGameCamera();
    // Loads the shake track: a missing or malformed one is fatal.
    explicit eGameCamera(const eString& cameraName);
    ~eGameCamera() override;

    // The camera record whole; the game camera has nothing of its own.
    void serialize(eArchive& ar) override;
    void commit() override;
    // Builds the steering-impossible icon; end removes it.
    void begin() override;
    void end() override;
    // Settles the view at once: no transform restart.
    void restart(eAnimate* anim) override;
    // The game camera drives itself: nothing is attached or detached.
    void attachCtrl(eCameraCtrl* c) override;
    void detachCtrl() override;
    // An inert marker, never a controller: callers only test it for null.
    eCameraCtrl* getCtrl() override;
    // The per-frame evaluation; answers 0. Fatal on an empty queue.
    int evalFrame(float dt, float t) override;
    // Before a level restart: empties the queue, the zone stack and the
    // second targets and forgets the follow controllers.
    virtual void preRestart();

    // After a quick load: back to the follow controller at once.
    void postQuickSaveLoad();
    // Takes effect at the next checkFollowCtrlChange.
    void setFollowCtrl(eCameraCtrl2* ctrl, bool cutOnChange);
    void checkFollowCtrlChange();
    // A null camera means the follow controller. Requests that would make an
    // entry without a controller are refused with a warning.
    void cutTo(eCamera* camera, ePathSearchType type);
    void blendTo(eCamera* camera, ePathSearchType type);
    // cutTo with the camera an eRefMsg carries; answers 1.
    int cutToCamera(eMsg* msg, ePathSearchType type);
    // A path camera's controller gets the camera target and places its
    // parameter; other controllers are left alone.
    void resetSlaveCameraPathCtrl(eCamera* camera, ePathSearchType type);
    // dt of this sub-step; frac the fraction of the frame reached.
    void updateBlendQueue(float dt, float frac);
    // Pops the top zone, hands the new top over and tells the popped zone
    // "disable". Answers 1.
    int disableHintZone();
    void registerDeflector(Gadget* deflector);
    // Reads the pad (step 3 of evalFrame); the icon fades with dt.
    void updateSteering(float dt);
    void createSteeringImpossibleIcon();
    void loadShakingCameraOffsetCtrl();

    // The slave camera of the newest entry; null for none.
    eCamera* getSlaveCamera() const;
    eCameraTarget* getCameraTarget() const { return cameraTarget; }
    void setCameraTarget(eCameraTarget* t) { cameraTarget = t; }
    eCameraCtrl2* getFollowCtrl() const { return followCtrl; }
    // Entry n of the ring, 0 the oldest; n must be below blendCount.
    BlendQueueEntry& entry(int n) { return blendEntries[(blendHead + n) & (kQueueSize - 1)]; }
    const BlendQueueEntry& entry(int n) const { return blendEntries[(blendHead + n) & (kQueueSize - 1)]; }
    BlendQueueEntry* newestEntry() { return blendCount ? &entry(blendCount - 1) : nullptr; }

private:
    // The queue becomes this one entry with weight 1.
    void resetQueueTo(eCamera* camera, eCameraCtrl2* follow);
    // Appends a blend entry, dropping the oldest when the ring is full.
    void appendBlend(eCamera* camera, eCameraCtrl2* follow);
    BlendQueueEntry makeEntry(eCamera* camera, eCameraCtrl2* follow, float weight, float blendTime) const;
    // Hands the zone stack's top to the follow controller.
    void handOverZone();
    void clearQueue();
};

extern unsigned eGameCamera_ClassID;
