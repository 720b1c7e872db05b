// eEarWalkPhysics: the movement mode in which the hero hangs from a ceiling
// and moves along under it. Only EARWALK ceilings carry the hero: its
// position stays hangHeight below the ceiling point found above it, the
// ceiling's own triangles give no walls, and a move that would leave the
// EARWALK surface slides along the nearest edge of the ceiling triangle hung
// from last, or stays where the hero last hung. A wall pushing straight back
// against the move returns the hero to that last hanging position.
//
// The mode never lets go by itself: the hanging ends when the hero's script
// leaves the state.
#pragma once

#include "game/hero/BasePhysics.h"

class eCameraTarget;
class eGeoSet;

class eEarWalkPhysics : public ePhysics {
    E_TYPE(eEarWalkPhysics)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum { HANG_HEIGHT = 1 };

    float hangHeight = 110.0f;
    // The query's ceiling point of the current sub-step (world).
    ePoint3 ceilingPoint{0.0f, 0.0f, 0.0f};
    // The EARWALK ceiling point hung from last (world): where a blocked or
    // failed move returns. Starts above the hero when the own state is
    // entered.
    ePoint3 lastCeilingPoint{0.0f, 0.0f, 0.0f};
    eWeakRef<eCameraTarget> cameraTarget;
    State* ownState = nullptr;
    // Between the enter and the leave of the own state.
    bool inside = false;

    eEarWalkPhysics();
    ~eEarWalkPhysics() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    void collisionResponse() override;
    // The common pad response, turning 10 % of the way to the stick.
    ePoint3 padResponse() override;

    // Where the hero can slide to under the ceiling above p: along the
    // nearest edge of the EARWALK triangle above p by the projection of the
    // whole displacement, when EARWALK ceiling lies above that point; true
    // with out hangHeight below it, else false with out = p. Runs a trace,
    // never inside a run of the hero's query.
    bool getCeilSlidingPoint(ePoint3& out, ePoint3 p);

    // The number of sub-steps: ceil(|d| / 5) held to 1 … 10.
    static int subStepCount(const ePoint3& displacement) { return stepCount(displacement.length(), 5.0f, 10); }
    // The three world corners of triangle t of a geometry set (bit 30: the
    // winding flipped), by its 16-bit index list when it has one; false when
    // the triangle or a corner lies outside the set.
    static bool triangleCorners(const eGeoSet& set, int t, ePoint3 corners[3]);
};

extern unsigned eEarWalkPhysics_ClassID;
