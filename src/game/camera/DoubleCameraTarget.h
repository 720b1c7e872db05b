// eCameraTargetProxy: a camera target that hands the camera protocol on to
// another camera target, the proxied one. eDoubleCameraTarget is the proxy in
// use: a gadget on a second actor that, once its script activates it, stands
// in the game camera's place of camera target and shifts the look-at point
// from the followed target towards its own actor by an eased ratio, so that
// the view frames both. Passivating it gives the game camera its target back.
#pragma once

#include "game/camera/CameraTarget.h"

class eGameCamera;

class eCameraTargetProxy : public eCameraTarget {
    E_TYPE(eCameraTargetProxy)
public:
    // Forwarded unchanged to the proxied target. Without one (a plain proxy,
    // or one whose target has died) they stand for the proxy's own actor:
    // positions are its position, the view turns straight at the point, and
    // the per-frame steps do nothing.
    void reset(eObserver* observer) override;
    ePoint3 getTargetPos() override;
    eQuat getTargetRot() override;
    void preUpdate() override;
    void preEval(float dt, float frac) override;
    void applyLookAtTarget(eObserver* observer, float h) override;
    void postUpdate() override;
    bool isTracePointUsed() override;
    float getSphBoundRadius() override;
    float getSphBoundOffset() override;
    void applyLookAtPoint(eObserver* observer, ePoint3 lookAt) override;
    ePoint3 getLookAtPt() override;

    // "CameraTargetProxy to " and the proxied target's name.
    eString getTargetName() override;
    // Nothing: the proxied target hears of its own actor's moves directly.
    void notifyChange(const ePoint3&, const ePoint3&) override {}
    // Forgets the proxied target; the proxy itself needs no box.
    void restart() override;

    eCameraTarget* getProxiedTarget() const { return proxied; }

protected:
    // Not counted: the proxied target belongs to another actor, which may
    // end first; the handle then reads null.
    eWeakRef<eCameraTarget> proxied;
};

class eDoubleCameraTarget : public eCameraTargetProxy {
    E_TYPE(eDoubleCameraTarget)
    E_HANDLER()
public:
    // Key of the ratio's settings (key + 0, 4 and 8), above the target's own.
    enum : int { RATIO = 100 };

    // Eased share of the way from the proxied target to this actor.
    eFloatValue ratio;
    // Whether this target stands in the game camera.
    bool active = false;

    // The proxied target's position moved towards this actor's by the ratio.
    virtual ePoint3 getMiddlePt();
    // The middle point raised by the proxied target's look-at height.
    ePoint3 getLookAtPt() override;
    void restart() override;
    // Dying or ending while it stands in the game camera, it gives the
    // camera its target back, so the camera never keeps a dead one.
    ~eDoubleCameraTarget() override;
    void end(Actor* actor, State* state) override;

    // "activate": stands in the game camera for its camera target (once).
    void activate();
    // "passivate": gives the game camera its target back, unless another
    // target has replaced this one meanwhile.
    void passivate();

private:
    // The application's observer when it is a game camera.
    static eGameCamera* gameCamera();
};

extern unsigned eCameraTargetProxy_ClassID;
extern unsigned eDoubleCameraTarget_ClassID;
