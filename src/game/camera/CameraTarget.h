// eCameraTarget: the gadget that makes an actor followable by cameras. The
// target follows the floor under the actor (the trace point) rather than the
// actor's own height, so that jumps do not shake the view: sudden height
// changes become an offset that eases away, the target falls with constant
// acceleration when the floor drops away, walkable slopes correct its height
// and, over a floor that is not too steep, it never hangs more than 400 above
// the actor. It also turns an observer towards a look-at point, keeping a
// sphere round the actor in view, and smooths the view over up to eight
// samples.
//
// The game camera drives it each frame: preUpdate once, preEval(dt, frac)
// once per sub-step before the controllers run, the view operations as often
// as the cameras turn the view, postUpdate once. Follow controllers, the
// double target and the target proxies derive from it.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "script/FloatValue.h"
#include "script/Gadget.h"

class eALBox;
class eObserver;

class eCameraTarget : public Gadget {
    E_TYPE(eCameraTarget)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum : int {
        USE_TRACE_POINT = 1,
        KEEP_TRACE_POINT_MODE,
        LOOK_AT_H,
        SPH_BOUND_RADIUS,
        SPH_BOUND_OFFSET,
        SLOPE_EPSILON,
        MAX_Z_VELOCITY,
        OFFSET_INTERP_MULT,
        OFFSET_EASE_FROM,
        OFFSET_EASE_TO,
        GRAVITY_ACCEL,
        GRAVITY_Z_DIST,
        NUM_FILTER_SAMPLES,
        // The eased values' settings take key + 0, 4 and 8.
        OFFSET_H = 16,
        OFFSET_Z = 32,
    };

    // The surface-type word of the floor's material that lets the target
    // neither settle on the floor from below nor stay within 400 of the actor.
    static constexpr int HURT_LAVA = 0x2000000d;
    // Surface-type bit of water surfaces.
    static constexpr int WATER_BIT = 0x10000000;
    // The view history's length.
    static constexpr int kMaxSamples = 8;

    // One view of the history.
    struct Sample {
        ePoint3 lookAt;
        float pitch;     // radians
        float distance;  // horizontal, eye to look-at point
        ePoint3 eye;
    };

    // Script properties.
    bool useTracePoint = true;
    bool keepTracePointMode = false;
    float _lookAtH = 120.0f;
    float sphBoundRadius = 80.0f;
    float sphBoundOffset = 70.0f;
    float slopeEpsilon = 1.0f;
    float maxZVelocity = 3.0f;
    float offsetInterpMult = 1.0f;
    float offsetEaseFrom = 10.0f;
    float offsetEaseTo = 40.0f;
    float gravityAccel = 2.0f;
    float gravityZDist = 20.0f;
    // Samples the view filter averages; at most 0 acts as 1, above 8 as 8.
    int numFilterSamples = kMaxSamples;

    // The mode in force (isTracePointUsed).
    bool tracePointUsed = true;
    // Surface-type word of the floor's material; -1 when no floor was found.
    int floorSurface = -1;
    // A floor was found and it is not water.
    bool floorSolid = false;
    // The floor point under the actor, or the fixed pivot.
    ePoint3 tracePoint{0.0f, 0.0f, 0.0f};
    // While set, the trace point keeps its height.
    bool fixedPivot = false;
    // The running offset ease: its length (not positive: none), the time
    // into it and the height step it eases away.
    float offsetDuration = -1.0f;
    float offsetElapsed = 0.0f;
    float offsetTotal = 0.0f;
    // Height offset added to the target point now.
    float _offsetValue = 0.0f;
    // The smoothed target point, before offsets.
    ePoint3 prevTargetPos{0.0f, 0.0f, 0.0f};
    ePoint3 floorNormal{0.0f, 0.0f, 1.0f};
    // How long the target has been falling.
    float fallTime = 0.0f;
    bool sphBoundOn = true;
    // Eased extra heights of the target point and of the look-at point.
    eFloatValue offsetH;
    eFloatValue offsetZ;
    // The lowest ceiling above the actor (or 600 above it), set by every
    // floor search.
    bool ceilingValid = false;
    ePoint3 ceilingPoint{0.0f, 0.0f, 0.0f};
    // The owner's position at the end of the last frame, and interpolated
    // to the current sub-step.
    ePoint3 frameStartActorPos{0.0f, 0.0f, 0.0f};
    ePoint3 actorPos{0.0f, 0.0f, 0.0f};
    // Sum of the height changes reported this frame, and how much of it the
    // sub-steps have applied.
    float heightChange = 0.0f;
    float heightChangeApplied = 0.0f;
    // The trace point at the start of the frame and the one found for it.
    ePoint3 frameStartTracePoint{0.0f, 0.0f, 0.0f};
    ePoint3 frameTracePoint{0.0f, 0.0f, 0.0f};
    // The view history, newest first, and its live count (0 to 8).
    Sample samples[kMaxSamples];
    int sampleCount = 0;

    eCameraTarget();
    ~eCameraTarget() override;

    // Eased values restarted on the scene's clock, the mode and floor state
    // set back, the broad-phase box looked up (fatal without one).
    void restart() override;

    // Positions and floor only; without a floor the actor's position is the
    // trace point.
    virtual void reset(eObserver* observer);
    // Everything: offsets, fall, height change, fixed pivot, samples.
    virtual void resetTarget(eObserver* observer);
    virtual ePoint3 getTargetPos();
    virtual eQuat getTargetRot();
    virtual eString getTargetName();
    virtual void preUpdate();
    virtual void preEval(float dt, float frac);
    virtual void applyLookAtTarget(eObserver* observer, float h);
    virtual void postUpdate();
    virtual bool isTracePointUsed();
    virtual float getSphBoundRadius();
    virtual float getSphBoundOffset();
    virtual void applyLookAtPoint(eObserver* observer, ePoint3 lookAt);
    virtual ePoint3 getLookAtPt();
    // The parent the hero is linked to moved from before to after: its
    // height step is spread over this frame's sub-steps.
    virtual void notifyChange(const ePoint3& before, const ePoint3& after);
    // Only targets that answer true average their views.
    virtual bool wasUpdated();
    virtual bool isLowPassFilterEnabled();
    virtual void resetTargetPos();
    // True when a floor, or a water surface above the actor, was found.
    virtual bool findFloor();
    // The height jump h the offset then compensates.
    virtual float notifyHChange(float h);
    virtual int getNumFilterSamples();

    // The game camera forgets the view history on every cut.
    void resetSamples() { sampleCount = 0; }
    // Starts easing away a height step v.
    void recomputeOffset(float v);
    void enableAndSetFixedPivotPt(const ePoint3& p)
    {
        tracePoint = p;
        fixedPivot = true;
    }
    void disableFixedPivotPt() { fixedPivot = false; }

    // The box the floor search runs through: the eExtraAlbox node's when the
    // owner has one, else the owner's; null before restart.
    eALBox* getBox() const { return box; }

protected:
    // Counted: the owner or the extra actor may let the box go first.
    eRef<eALBox> box;

    // The owner's world position; the origin without an owner.
    ePoint3 ownerPosition() const;
    // The box by the rule above, or null.
    eALBox* findBox() const;
    // The box held, looked up again when its node has let it go.
    eALBox* currentBox();
};

extern unsigned eCameraTarget_ClassID;
