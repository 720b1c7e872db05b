// eVibrate: controller rumble for scripts. A left channel that runs at a
// strength and a right one that only runs, each stopped by message or after
// its time; a rumble pack of up to four timed steps of falling strength on
// the left channel, once or looped. "-novbr" switches all rumble off for the
// run; the options page and the save switch it too.
#pragma once

#include "script/Gadget.h"

class eVibrate : public Gadget {
    E_TYPE(eVibrate)
    E_HANDLER()
public:
    enum : int {
        PACK_TIME_KEY = 1, // packTime0 to packTime3: keys 1 to 4
        PACK_POWER_KEY = 5, // packPower0 to packPower3: keys 5 to 8
        PACK_IS_LOOPED_KEY = 9,
    };
    // The pad's channel numbers.
    static constexpr int kLeft = 1, kRight = 0;

    // Pad vibration allowed; the options page writes it.
    static bool _isVibrationEnabled;

    // The last request made of the pad, and how many there were.
    struct Request {
        int channel = -1;
        int value = -1;
    };
    static Request _LastRequest;
    static unsigned _RequestCount;

    float leftTime = 5.0f;
    float rightTime = 5.0f;
    float leftTimer = 0.0f;
    float rightTimer = 0.0f;
    bool leftOn = false;
    bool rightOn = false;
    bool packRunning = false;
    bool packLooped = false;
    float packTimer = 0.0f;
    float packTime[4] = {4.0f, 10.0f, 18.0f, 25.0f};
    float packPower[4] = {0.7f, 0.5f, 0.3f, 0.1f};

    eVibrate();
    ~eVibrate() override;
    void end(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // trunc(255 x strength held to 0..1).
    static int strengthValue(float strength);

    void beginLeft(float strength);
    void beginRight();
    void endLeft();
    void endRight();
    void beginPack();
    void endPack();

private:
    // The request to the pad, made only while rumble is enabled.
    static void request(int channel, int value);
    void stopBoth();
};

extern unsigned eVibrate_ClassID;
