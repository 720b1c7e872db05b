// eSplineBase: the gadget that ties its actor to a path node and keeps the
// actor's place on it as one parameter from 0 (first knot) to 1 (last knot).
// It finds the path when the actor begins, places and turns the actor at the
// parameter, and tells scripts whether the actor is at the path's end or has
// just passed a named knot. It never advances the parameter: the movers built
// on it (walker, flyer, swimmer, the squid) do that in their update, which
// runs this update first. The spline-hint follow camera reads the point the
// parameter has reached through getPosOnSpline.
//
// The path is found at begin, unless "useDefaultSpline" is off (then the
// gadget waits for "setSpline"): either the first path node named like the
// search root below it, the search root being the owner's parent with every
// '#' group climbed over, or, with "<gadget name>.takeSplineFromCtrl", the
// path of the owner's path-constraint position controller.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"
#include "scene/BezierSpline.h"
#include "script/Gadget.h"

class ePivot;

class eSplineBase : public Gadget {
    E_TYPE(eSplineBase)
    E_HANDLER()
public:
    // Keys of the members properties write. The movers built on this class
    // number theirs from FIRST_MOVER_KEY on, and their own subclasses from
    // FIRST_MOVER_KEY + 100 on, so that no key is published twice along a
    // class's registry ancestry.
    enum : int { USE_DEFAULT_SPLINE = 1, FIRST_MOVER_KEY = 16 };

    // The path; null from the start of begin until the lookup ends, and
    // while "useDefaultSpline" is off until the first "setSpline".
    eRef<eBezierSplineNode> spline;
    // "useDefaultSpline": begin looks the path up by itself.
    bool useDefaultSpline = true;
    // The current parameter, and the one at the start of this frame's update.
    float t = 0.0f;
    float prevT = 0.0f;
    // Read at begin from "<gadget name>.takeSplineFromCtrl".
    bool takeSplineFromCtrl = false;

    eSplineBase() = default;
    ~eSplineBase() override;

    // Releases the path, then finds it (unless "useDefaultSpline" is off),
    // sets t and prevT to 0 and places the actor at the path's start.
    void begin(Actor* actor, State* state) override;
    // "isAtNavi" (eString2: a knot name) and "isAtEnd"; others are the
    // gadget's (fatal).
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    // prevT = t; the movers run it first in their own update.
    void update(eAnimate* animation) override;
    // t and prevT back to 0; the actor is not moved.
    void restart() override;

    virtual float getMaxDeltaTime() const { return 30.0f; }
    virtual const char* getGadgetName() const { return "eSplineBase"; }

    // The path's point at t in the path node's own space; the origin
    // without a path.
    ePoint3 getPosOnSpline() const;
    // The owner's local position becomes the path point at t and its local
    // rotation the yaw of the path's tangent there. Nothing without a path
    // or an owner.
    void setActorPosAndRot();
    // The owner's root motion of this animation step: its placement
    // controller's delta when the controller is applied as motion (node
    // flag 0x20000), else the identity placement.
    eSRP getRelativeCtrlDelta() const;

    // The knot a move between prevT and t passed (the knot of the segment
    // the higher of them reached; the first knot when the lower is 0);
    // empty without a path.
    eString naviPointPassed() const;

    // ---- the angle recipe every mover turns its actor by
    // Radians as a 16-bit angle (65,536 units a turn), truncated toward 0;
    // wraps modulo a turn for values no int holds; NaN and infinities are 0.
    static int toAngle16(float radians);
    // The turn by a radians about +Z (the up axis) from bits 1 to 15 of the
    // 16-bit angle: with a model's front on its local -Y axis, the yaw of
    // atan2(d.x, d.y) + 3.14159 faces it along d.
    static eQuat yawRotation(float radians);
    // R pitched by p: the turn about R applied to +X (normalised) by the
    // 16-bit angle of p + 1.570795, after R (Hamilton product, R first).
    // p = -pi/2 (a horizontal direction) leaves R as it is.
    static eQuat pitchRotation(const eQuat& R, float pitch);
    // The yaw facing along the direction d: atan2(d.x, d.y) + 3.14159.
    static float yawOf(const ePoint3& d);

    // The world position of the application's hero; false without one.
    static bool heroPosition(ePoint3& out);

protected:
    // The owner as a pivot (placement, controller, own animation); null
    // before begin.
    ePivot* ownerPivot() const;
    // The owner's name for the fatal texts.
    const char* ownerName() const;
    // The path lookup of begin: '#' climb and name prefix, or the controller
    // chain; fatal when it finds nothing.
    eBezierSplineNode* findSpline();
    // The owner's local position becomes p; its sphere is marked dirty.
    void placeOwner(const ePoint3& p);
    // The owner's local rotation becomes r; its sphere is marked dirty.
    void turnOwner(const eQuat& r);
};

extern unsigned eSplineBase_ClassID;
