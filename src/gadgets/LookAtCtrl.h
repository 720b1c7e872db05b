// eExtraRotMultiCtrl: a bone's placement controller that multiplies an extra
// rotation, eased towards a target that gadgets set, into the placement of
// the controller it wraps (or of a placement stored when the bone had none).
// Here only what the hero's modes and the speaking animation use: both
// constructions, the setters, the order flag, the easing by the factor and
// the fixed-step easing; the world-space mode comes with the look-at gadgets.
//
// eGiraffeNeck: lifts the hero's neck bone so that the head stays above a
// water surface. Here only the lift itself: the physics base sets the water
// top while the hero is under water and reads the lift back; placing the
// lift on the bone comes with the look-at controllers.
#pragma once

#include "core/Point.h"
#include "core/lang.h"
#include "scene/Ctrl.h"
#include "script/Gadget.h"

class eNode;

class eExtraRotMultiCtrl : public eCtrl<eSRP> {
    E_TYPE(eExtraRotMultiCtrl)
public:
    using eCtrl<eSRP>::getDelta;

    // The bone's previous controller; null when the bone had none.
    eRef<eCtrl<eSRP>> wrapped;
    // The placement used without a wrapped controller.
    eSRP stored{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eQuat target{0, 0, 0, 1};
    eQuat current{0, 0, 0, 1};
    // Set: the rotation is p.rotation * current; clear: current * p.rotation.
    bool postRotation = false;
    float factor = 0.2f;
    // Set: the easing runs in steps of 0.17 x factor per 0.1 unit of the
    // animation's time, whatever the frame rate; the time waiting for the
    // next step is kept, at most 4 units of it.
    bool fixedStep = false;
    float stepAcc = 0.0f;

    eExtraRotMultiCtrl() = default;
    // Over the bone's controller, with the stored placement at identity.
    explicit eExtraRotMultiCtrl(eCtrl<eSRP>* wrappedCtrl) : wrapped(wrappedCtrl) {}
    // Over a fixed placement, for a bone without a controller.
    explicit eExtraRotMultiCtrl(const eSRP& placement) : stored(placement) {}
    ~eExtraRotMultiCtrl() override;

    bool isAnimated() override { return true; }
    // The wrapped controller's value (or the stored placement) unchanged.
    eSRP getValue(float time) override;
    // Eases the current rotation towards the target and applies it.
    eSRP getValue(eAnimate* anim) override;
    eSRP getDelta(eAnimate* anim) override;

    void setRot(const eQuat& q) { target = q; }
    void mulPostRot(const eQuat& q) { target = q * target; }
};

class eGiraffeNeck : public Gadget {
    E_TYPE(eGiraffeNeck)
    E_HANDLER()
public:
    // The bone whose parent transform's world height the lift is measured
    // from; weak, as the bone may leave the actor first. Without one the
    // height is 0.
    eWeakRef<eNode> neckBone;
    // World offset of the neck bone.
    ePoint3 offset{0, 0, 0};

    // With on: (0, 0, max(top - the bone's height, 0)); else zero.
    void setWaterTop(float top, bool on);
    float getOffset() const { return offset.z; }
};

extern unsigned eExtraRotMultiCtrl_ClassID;
extern unsigned eGiraffeNeck_ClassID;
