// eRealTimeClock: turns a clock model's seconds, minutes and hours hands,
// each with a mirrored twin turning the other way, from the scene time
// counted since restart from 26,460 units (14:42 past the hour). The hands
// jump: seconds and minutes by 6 degrees, hours by 1 degree each 2 minutes.
#pragma once

#include "core/Quat.h"
#include "scene/Node.h"
#include "script/Gadget.h"

#include <cstdint>

class eRealTimeClock : public Gadget {
    E_TYPE(eRealTimeClock)
    E_HANDLER()
public:
    static constexpr float kStartTime = 26460.0f;

    struct Hand {
        eRef<eNode> bone;
        eQuat rest{0, 0, 0, 1};
    };
    enum { SECONDS, MINUTES, HOURS, SECONDS_MIRRORED, MINUTES_MIRRORED, HOURS_MIRRORED, HAND_COUNT };

    eRealTimeClock();
    ~eRealTimeClock() override;

    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;
    const char* getGadgetName() const { return "eRealTimeClock"; }
    float getMaxDeltaTime() const { return 30.0f; }

    // Degrees of the seconds, minutes and hours hands at whole second s.
    static void handAngles(int64_t s, int out[3]);

    Hand hands[HAND_COUNT];
    float runningTime = 0.0f;
};

extern unsigned eRealTimeClock_ClassID;
