// eFlockAway: the flock member that flees its leader (the hero unless a
// script names another with "setLeader", until the next enter) while
// separation, the map's force field and its bound force hold it among its
// fellows, off the walls and on the map. It moves by its root motion, tests
// only the point it would reach and faces its heading at once. Script
// vocabulary: the flock's.
#pragma once

#include "ai/flock.h"

class eFlockAway : public eFlock {
    E_TYPE(eFlockAway)
    E_HANDLER()
public:
    static constexpr int kForceFieldRadius = 2;
    // The half turn of its yaw: the float nearest pi.
    static constexpr float kHalfTurn = 3.1415927f;

    eFlockAway();
    ~eFlockAway() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    float getMaxDeltaTime() override { return 30.0f; }
    const char* getGadgetName() override { return "eFlockAway"; }
};

extern unsigned eFlockAway_ClassID;
