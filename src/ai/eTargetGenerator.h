// eTargetGenerator: picks a point ahead of the hero on a walk map, where the
// hero is about to be, for an enemy to run, jump or throw to. "generateTarget"
// (a map) predicts the point, 32 units along the hero's motion, or 300 when
// it runs, falls back to the hero's own cell, and answers with the event
// "generated" or "cantGenerate"; "setPosFromTarget" moves the actor there.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eNPCMap;

class eTargetGenerator : public Gadget {
    E_TYPE(eTargetGenerator)
    E_HANDLER()
public:
    // The hero's motion in one scene tick below which the lead is short.
    static constexpr float kRunSpeed = 5.0f;
    static constexpr float kShortLead = 32.0f;
    static constexpr float kLongLead = 300.0f;

    // The last point found; the origin until the first success.
    ePoint3 target{0.0f, 0.0f, 0.0f};
    // The map of the last "generateTarget": weak, it belongs to the level.
    eWeakRef<eNPCMap> map;

    eTargetGenerator();
    ~eTargetGenerator() override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // A target ahead of the hero on map; false when none was found (no map,
    // no hero, or neither the predicted point nor the hero's cell passable).
    bool generateTarget();
};

extern unsigned eTargetGenerator_ClassID;
