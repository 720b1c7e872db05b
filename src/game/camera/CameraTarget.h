// eCameraTarget: the gadget that makes an actor followable by cameras. The
// target follows the floor under the actor (the trace point) rather than
// the actor's own height, so that jumps do not shake the view.
//
// Only what the hero's physics uses is here yet: the look-at height, the
// fixed pivot the ledge and ear-walk modes set, and the height change the
// physics reports when the hero's platform moves. The floor search, the
// offset ease and the view come with the cameras.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eCameraTarget : public Gadget {
    E_TYPE(eCameraTarget)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum { LOOK_AT_H = 1 };

    // Height of the look-at point above the target point.
    float _lookAtH = 120.0f;
    // The floor point under the actor, or the fixed pivot.
    ePoint3 tracePoint{0.0f, 0.0f, 0.0f};
    // While set, the trace point keeps its height.
    bool fixedPivot = false;
    // Sum of the height changes reported this frame.
    float heightChange = 0.0f;

    // The parent the hero is linked to moved from before to after: its
    // height step is added to this frame's change.
    virtual void notifyChange(const ePoint3& before, const ePoint3& after);

    void enableAndSetFixedPivotPt(const ePoint3& p)
    {
        tracePoint = p;
        fixedPivot = true;
    }
    void disableFixedPivotPt() { fixedPivot = false; }
};

extern unsigned eCameraTarget_ClassID;
