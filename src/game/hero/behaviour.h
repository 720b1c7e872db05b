// eGravity: the vertical fall of the hero's airborne modes. It never updates
// itself: a mode advances it once per physics update with the frame step and
// reads back the vertical displacement of that update (actDelta). Scripts
// set its parameters as properties and compare the current vertical
// movement with a threshold.
//
// The fall follows P(t) = -gravity t^2 - initialVelocity t, gravity being the
// coefficient of t^2 itself; the velocity term, not the position, is capped
// by limit.
#pragma once

#include "core/lang.h"
#include "script/Gadget.h"

class eHistory;

class eGravity : public Gadget {
    E_TYPE(eGravity)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum { GRAVITY = 1, INITIAL_VELOCITY = 2, CONTINUE_Z_MOVEMENT = 3 };

    float gravity = 0.0f; // 0: switched off
    float gravityAtEnter = 0.0f;
    float initialVelocity = 0.0f; // downward speed at time 0
    float limit = 0.0f;           // upper bound of the velocity term
    float time = 0.0f;            // since the fall started, in frame steps
    float actDelta = 0.0f;        // displacement of the last update
    bool frozen = false;
    // On enter, the fall goes on from the hero's current vertical speed.
    bool continueZMovement = false;
    eRef<eHistory> history; // may be null

    eGravity();
    ~eGravity() override;

    void begin(Actor* actor, State* state) override;
    // "velocityLT" and "velocityGT" (eFloat): actDelta below or above it.
    int getStatus(const eString& name, eObject* argument) override;
    // A state entered restarts the fall unless it goes on with the gravity
    // it had at the last enter.
    void enter(State* state) override;
    void restart() override;

    // Advances the fall by dt; nothing while frozen.
    void update(float dt);
    float getActDelta() const { return actDelta; }
    // Restarts the fall; the initial velocity is dropped unless kept.
    void start(bool keepVelocity);
    void setParams(float initialVelocity, float gravity, float limit);
    void setZero() { gravity = 0.0f; }
    bool isZero() const { return gravity == 0.0f; }
    void freeze() { frozen = true; }
    void unfreeze() { frozen = false; }

    // The vertical position after time t of the current fall.
    float position(float t) const;
};

extern unsigned eGravity_ClassID;
