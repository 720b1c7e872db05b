// Anim: plays the actor's animation tracks by state. Each state may name an
// animation (and a prefix); entering the state plays the track on the actor's
// own animate, blended from what played before. The gadget reports the end
// of a track as the event "finished" and as statuses, takes blend settings
// from shifts, and lets scripts pause, resume and change the playback rate.
// Every root script has one, named "anim", as its first gadget.
#pragma once

#include "core/messages.h"
#include "script/Gadget.h"

class Anim : public Gadget {
    E_TYPE(Anim)
    E_HANDLER()
public:
    // Keys of the automatic properties' members.
    enum : int {
        SEND_FINISHED_IN_LOOPING = 1,
        USE_RANDOM_FRAME,
        START_FRAME,
        BLEND_TIME,
        BLEND_EASE_TO,
        BLEND_EASE_FROM,
        ALLOW_LATENCY_TRACKING_SINGLE,
        ALLOW_LATENCY_TRACKING_REPEAT,
        LOOP_TYPE,
    };
    // Values of loopType: keep the track's own mode, or force one of the
    // animation states' loop modes.
    enum : int { LOOP_DEFAULT = -1 };

    bool finished = false;
    // Time run past the end or loop point at the last finish; carried into
    // the start of the next track.
    float overrun = 0.0f;
    // 1 plus the completed repeats of the current track.
    float loopCounter = 1.0f;
    bool useRandomFrame = false;
    float startFrame = 0.0f;
    // Reused for every send.
    eFloatMsg finishedMsg;
    bool sendFinishedInLooping = false;
    int currentTrack = -1;
    bool allowLatencyTrackingSingle = false;
    bool allowLatencyTrackingRepeat = false;
    float lastBlendTime = 0.0f;
    float lastEaseIn = 0.0f, lastEaseOut = 0.0f;
    // Ease of state blends in units of 1/50 of the blend.
    float blendEaseFrom = 0.0f;
    float blendEaseTo = 0.0f;
    float blendTime = 0.0f;
    int loopType = LOOP_DEFAULT;

    Anim();
    // The gadget record, then overrun, finished and, from version 64, the
    // loop counter.
    void serialize(eArchive& ar) override;

    // Links every state of the actor's script to its track.
    void begin(Actor* actor, State* state) override;
    // "isFinished"; "isFinishedN" with an eFloat n: at least n repeats done.
    int getStatus(const eString& name, eObject* argument) override;
    // Plays the entered state's track, blended by the shift's settings or
    // the blend properties.
    void enter(State* state) override;
    // Keeps an eFloat, eFloatPair or eFloatTriple for the next enter; any
    // other class is fatal.
    void shift(State* from, State* to, eObject* parameter) override;
    // Watches the newest animation state for the end of its track.
    void update(eAnimate* animation) override;
    void restart() override;

    // Starts track t (blend time, start time, ease-in and ease-out fractions)
    // unless it is already the current track.
    void playTrack(int track, float blendTime, float startTime, float easeIn, float easeOut);
    // The track the state resolves to in the actor's animation, as linking
    // finds it, without storing it; -1 when there is none.
    int findTrackIDByState(State* state, Actor* actor);
    // End minus start of the state's track; 0 without one.
    float getLength(State* state);

    eRefCounter* getShiftParameter() const { return shiftParameter; }

private:
    void startTrack(int track, float blendTime, float startTime, float easeIn, float easeOut);
    void sendFinished(eAnimate* anim);
    eAnimate* ownerAnimate() const;

    // Counted, so that a parameter outlives the code that handed it over.
    eRef<eRefCounter> shiftParameter;
};

extern unsigned Anim_ClassID;
