// eButterfly: an ambient flyer over the walk map that is its actor's parent.
// It wanders at a cruising height with a bobbing, swaying flight, steered off
// walls and map edges by the map's force fields, and now and then comes down,
// rests (track 2) and takes off again (track 1). Within 256 of the hero its
// phase clock stands still and it speeds up; within 512 a resting one takes
// off. Every instance draws its own rate, size, heights and times from the
// shared random generator. No script vocabulary.
//
// The scene must give the butterfly actor an eNPCMap as its direct parent
// and animation tracks 1 (flying) and 2 (resting).
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eNPCMap;

class eButterfly : public Gadget {
    E_TYPE(eButterfly)
    E_HANDLER()
public:
    // A little less than pi, as the flight waves and the yaw use it.
    static constexpr float kPi = 3.1415901f;

    // The map the actor flies over; set at the first enter. Weak: the map
    // may be discarded before the gadget.
    eWeakRef<eNPCMap> map;
    // The vertical offset the last frame added, taken off at the next.
    float bobOffset = 0.0f;
    // Time offset of the flight waves.
    float phaseOffset = 0.0f;
    // Unit horizontal flight direction.
    ePoint3 heading{0.0f, 0.0f, 0.0f};
    // Animation time at which the current phase's timing started.
    float phaseStart = 0.0f;
    float flightTime = 0.0f;
    float restTime = 0.0f;
    // Landing height while descending; take-off height while resting and
    // taking off.
    float targetHeight = 0.0f;
    bool flying = false;
    bool descending = false;
    bool takingOff = false;
    bool resting = false;
    // 1 to 2: multiplies the flight speed.
    float speedFactor = 1.0f;
    bool landingHeightChosen = false;
    // Height above the ground while flying.
    float cruiseHeight = 0.0f;

    eButterfly();
    ~eButterfly() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eButterfly"; }
};

extern unsigned eButterfly_ClassID;
