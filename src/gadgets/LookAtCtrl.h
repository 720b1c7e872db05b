// eExtraRotMultiCtrl: a bone's placement controller that multiplies an extra
// rotation, eased towards a target that gadgets set, into the placement of
// the controller it wraps (or of a placement stored when the bone had none).
// The rotation joins the placement's on either side, or, in world space,
// about the frame of a reference node (the bone's parent transform).
//
// eLookAtCtrl: the base of the bone gadgets. It finds its bone, puts an
// extra-rotation controller on the bone's placement (sharing one already
// there), hands the controller its easing factor, and turns the target by
// an angle about one of the bone's axes. At end the bone gets back what the
// controller wrapped.
//
// eExtraRotCtrl: the rotation-only counterpart, a rotation controller that
// multiplies a fixed extra rotation after the one it wraps.
//
// eGiraffeNeck: lifts the hero's neck bone so that the head stays above a
// water surface: it puts a position controller over the bone's that adds
// the lift in world axes; the physics base sets the water top while the
// hero is under water and reads the lift back.
//
// Angles of these gadgets are 16-bit units, 65,536 to a turn; the helpers
// below convert and wrap them without overflowing whatever a script wrote.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/lang.h"
#include "core/messages.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "scene/Ctrl.h"
#include "scene/Transform.h"
#include "script/Gadget.h"

#include <cstdint>

// Degrees to 16-bit angle units.
constexpr float kAngleUnitsPerDegree = 182.04444f;
// Radians to 16-bit angle units.
constexpr float kAngleUnitsPerRadian = 10430.378f;
// 16-bit angle units to degrees.
constexpr float kDegreesPerAngleUnit = 0.0054931640625f;

// trunc(v), saturated at the 32-bit range; NaN gives 0.
int32_t truncSaturated(float v);
// The 16-bit angle of trunc(v) units: the wrap written out, and a value
// beyond the 32-bit range reduced by whole turns first, so any float gives
// the angle its rotation has.
int16_t wrapUnits(float v);
// trunc(degrees x 182.04444), wrapped to 16 bits.
inline int16_t degreesToUnits(float degrees)
{
    return wrapUnits(degrees * kAngleUnitsPerDegree);
}
// The rotation by units about the unit axis of index 0 (X), 1 (Y) or 2 (Z).
eQuat axisRotation(int axis, int units);
// The unit axis of index 0, 1 or 2.
ePoint3 unitAxis(int axis);
// A world rotation's heading about z in 16-bit units: twice the truncated
// half angle, negated when the axis points down; 0 for no rotation.
int32_t headingUnits(const eQuat& q);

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
    // Set: the extra rotation is taken about the reference node's world
    // frame instead of the bone's own.
    bool worldSpace = false;
    // Weak: the parent transform may leave the scene first; without it the
    // rotation joins in the bone's frame.
    eWeakRef<eTransform> reference;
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
    void mulPreRot(const eQuat& q) { target = target * q; }
};

class eExtraRotCtrl : public eCtrl<eQuat> {
    E_TYPE(eExtraRotCtrl)
public:
    using eCtrl<eQuat>::getValue;

    eQuat extra{0, 0, 0, 1};
    // Null from the factory: then the extra rotation alone.
    eRef<eCtrl<eQuat>> wrapped;

    eExtraRotCtrl() = default;
    ~eExtraRotCtrl() override;

    bool isAnimated() override { return true; }
    // The wrapped rotation at time, then the extra one.
    eQuat getValue(float time) override;
};

class eLookAtCtrl : public Gadget {
    E_TYPE(eLookAtCtrl)
    E_HANDLER()
public:
    // Keys of the automatic properties; the subclasses count from kOwnKeys.
    enum : int {
        ENABLED_KEY = 1,
        INTERPOLATION_FACTOR_KEY,
        APPLY_IN_WORLD_KEY,
        kOwnKeys = 16,
    };

    eLookAtCtrl();
    ~eLookAtCtrl() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // The controller's target becomes a turn of a units about the axis
    // (while there is a controller and the gadget is enabled).
    void setAngle(short a);
    // The controller's target becomes q (likewise).
    void setRotation(const eQuat& q);

    eExtraRotMultiCtrl* getController() const { return controller; }
    eRef<eExtraRotMultiCtrl> getRotCtrl() const { return controller; }
    eNode* getBone() const { return bone; }

    // Weak: the bone may leave the actor while the gadget lives.
    eWeakRef<eNode> bone;
    eRef<eExtraRotMultiCtrl> controller;
    // 0 X, 1 Y, 2 Z.
    int16_t axis = 1;
    int16_t maxAngle = 0;
    bool postRotated = false;
    bool enabled = false;
    float interpolationFactor = 0.2f;
    bool applyInWorld = false;

protected:
    // The state property of this gadget's name, a dot and key.
    eString propName(const char* key) const;
    // A bone axis read from a state property; outside 0-2 it is the
    // gadget's error naming the property.
    int readAxis(State* state, const char* key, int def);
    // An axis index checked where it is used.
    int checkedAxis(int value, const char* key);
};

class eGiraffeNeck : public Gadget {
    E_TYPE(eGiraffeNeck)
    E_HANDLER()
public:
    // The offset controller on the neck bone, from begin to end.
    eRef<eExtraPosMultiCtrl> neckCtrl;
    // The bone whose parent transform's world height the lift is measured
    // from; weak, as the bone may leave the actor first. Without one the
    // height is 0.
    eWeakRef<eNode> neckBone;
    // World offset of the neck bone, handed to the controller.
    ePoint3 offset{0, 0, 0};

    eGiraffeNeck();
    ~eGiraffeNeck() override;

    // Puts the offset controller on the bone named by "neckName" (once).
    void begin(Actor* actor, State* state) override;
    // Gives the bone back what the controller wrapped.
    void end(Actor* actor, State* state) override;

    // With on: (0, 0, max(top - the bone's height, 0)); else zero.
    void setWaterTop(float top, bool on);
    float getOffset() const { return offset.z; }

private:
    // A bone without a controller of its own is wrapped over its local
    // placement through this holder; end gives the bone none again.
    eRef<eCtrl<eSRP>> localHolder;
};

extern unsigned eExtraRotMultiCtrl_ClassID;
extern unsigned eExtraRotCtrl_ClassID;
extern unsigned eLookAtCtrl_ClassID;
extern unsigned eGiraffeNeck_ClassID;
