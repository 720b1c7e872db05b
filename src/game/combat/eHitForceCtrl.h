// eHitForceCtrl: throws an actor the hero has hit back from the hero. After
// "enableForce" each update moves it away from the hero along a fixed hop
// (32 a tick out to 224, then 175; a sine of height 128 over 7 ticks that
// goes on below the start), or in dummy mode ("useDummy") by the distance its
// animation moves it, keeps it on enterable cells of its walk map and on the
// ground, and turns it toward the hero. The status "isFinished" tells the
// script the hop is over: on landing after tick 7, or at 10.5. The event
// "finshed" is declared for the scripts but never raised.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class ePathFinder;

class eHitForceCtrl : public Gadget {
    E_TYPE(eHitForceCtrl)
    E_HANDLER()
public:
    enum : int { USE_DUMMY_KEY = 1 };
    static constexpr float kSpeed = 32.0f;
    static constexpr float kFlightTime = 7.0f;
    static constexpr float kEndTime = 10.5f;
    static constexpr float kHeight = 128.0f;
    // The sideways offset once the rise is over: 35 × 5, not 32 × 7.
    static constexpr float kFallOffset = 175.0f;
    // A time past the end: the next update finishes the hop.
    static constexpr float kRestartTime = 100.0f;

    // Horizontal unit vector from the hero to the actor at "enableForce".
    ePoint3 direction{0.0f, 0.0f, 0.0f};
    // The actor's world position at "enableForce".
    ePoint3 start{0.0f, 0.0f, 0.0f};
    // The offset from start the last update wrote.
    ePoint3 lastOffset{0.0f, 0.0f, 0.0f};
    float time = kRestartTime;
    eRef<ePathFinder> pathFinder;
    bool finished = false;
    bool useDummy = false;

    eHitForceCtrl();
    ~eHitForceCtrl() override;
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "isFinished"; any other name is fatal.
    int getStatus(const eString& name, eObject* argument) override;
    void update(eAnimate* animation) override;
    void restart() override;

    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eHitForceCtrl"; }

    // Starts a new hop away from the hero from the actor's place.
    void enableForce();
};

extern unsigned eHitForceCtrl_ClassID;
