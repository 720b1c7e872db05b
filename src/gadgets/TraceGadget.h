// eTraceGadget: on "trace" with a length, probes the scene along a segment
// from a start node of its actor (a bone, or the actor itself), straight up
// or along one of the node's axes, optionally aimed at the hero or cut at
// the hero's distance, and keeps what it met for the statuses "isCollision",
// "isAnyPoint" and "isWaterPoint".
#pragma once

#include "game/hero/checkers.h"
#include "script/Gadget.h"

class eTraceGadget : public Gadget {
    E_TYPE(eTraceGadget)
    E_HANDLER()
public:
    enum : int {
        TRACE_AXIS_KEY = 1,
        CLAMP_KEY,
        EXCLUDE_HERO_KEY,
        TARGET_Z_OFFSET_KEY,
        INTERPOLATION_KEY,
        AUTOTARGETING_Z_KEY,
    };
    // The vertical mode's axis code.
    static constexpr float kVertical = -1.0f;

    eFreeDirTrace probe;
    // Resolved at the first enter; a node that dies first is forgotten.
    eWeakRef<eNode> startNode;
    float traceAxis = 0.0f;
    float targetZOffset = 0.0f;
    bool autotargetingZ = false;
    bool excludeHero = false;
    bool clampToTargetDistance = false;
    float interpolationFactorAtStart = 0.0f;

    eTraceGadget();
    ~eTraceGadget() override;
    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    void trace(float length);
    // The unit axis of an axis code: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z,
    // any other (0, 0, 0).
    static ePoint3 axisOf(float code);
};

extern unsigned eTraceGadget_ClassID;
