// Animation playback: named tracks (a frame interval of the object's
// controllers and a loop rule) and the playing states that cross-fade into
// one another. Every pivot carries an eAnimate; controllers evaluate
// themselves at the frames its states hold.
//
// Time is in animation frames: one unit is 1/30 s at rate 1.
#pragma once

#include "core/Array.h"
#include "core/BiList2.h"
#include "core/Point.h"
#include "core/String.h"
#include "core/lang.h"

#include <iosfwd>

class eAnimate;

// Loop types of tracks and states.
enum {
    LOOP_SINGLE = 0, // play once and hold the end
    LOOP_REPEAT = 1,
    LOOP_QUARTZ = 2, // free-running; so is every other value
};

class eTrack : public eRefCounter {
    E_TYPE(eTrack)
public:
    eString name;
    eInterval interval{0.0f, 0.0f}; // first and last frame
    int loopType = LOOP_SINGLE;

    eTrack() = default;
    eTrack(const eString& name, float start, float end, int loopType)
        : name(name), interval(start, end), loopType(loopType)
    {
    }

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;
};

// One playing instance of a track.
class eAnimState : public eRefCounter {
    E_TYPE(eAnimState)
public:
    int aID = 0;          // the track's index in the animate's table
    float factor = 1.0f;  // kept in the record; read by nothing
    float time = 0.0f;    // frames since the state started
    float step = 0.0f;    // the last update's step
    float citt = 0.0f;    // current frame inside the track, after the loop rule
    float pitt = 0.0f;    // the previous update's citt
    float cott = 0.0f;    // the same frame before wrapping
    float pott = 0.0f;    // the previous update's cott
    float bt = 0.0f;      // blend time (0: no cross-fade)
    float bs = 0.0f;      // the time at which the fade-in begins
    float w = 1.0f;       // how much this state covers the older ones
    eInterval interval{0.0f, 0.0f};
    int loopType = LOOP_REPEAT;
    float bef = 0.0f, bet = 0.0f; // ease-in and ease-out fractions of the fade

    void serialize(eArchive& ar) override;

    // Advances by dt frames; true once the state is fully blended in.
    virtual bool update(float dt);
    virtual void dump(std::ostream& os, eAnimate* owner);
    virtual void restart();
    virtual void play(float blendTime, float startTime);
};

// The start frame offset that play and quartz give a new state as its bs;
// 0 except while the script's animation gadget sets it around a call.
extern float eAnimate_play_arg4_startFrame;

class eAnimate {
public:
    eArray<eRef<eTrack>> tracks;
    // Head: the newest state; tail: the oldest.
    eBiList2<eRef<eAnimState>> states;
    unsigned char paused = 1;
    float lastStep = 1.0f; // the scaled step of the last update
    float clock = 0.0f;    // scaled steps since construction or restart
    float oldRate = 1.0f, newRate = 1.0f, rateElapsed = 0.0f, rateDuration = 0.0f;
    float startFrame = 0.0f; // where restart starts the newest state's track again
    unsigned char playOnRestart = 1;

    explicit eAnimate(int unused = 0);
    // Not virtual: a pivot is destroyed through its node part.
    ~eAnimate();
    eAnimate(const eAnimate&) = delete;
    eAnimate& operator=(const eAnimate&) = delete;

    // Starts a track: with blend time 0 a hard cut, otherwise the new state
    // fades in over the playing ones. A track the table does not hold
    // starts nothing.
    virtual void play(int track, float blendTime, float startTime);
    // Replaces every state by one free-running state.
    virtual void quartz(int track, float blendTime);
    // Returns to the state after loading.
    virtual void restart();

    // Advances every state by dt frames times the rate; t and the animate
    // are not used. Does not look at the paused byte: the owner decides.
    void update(float dt, float t, eAnimate* unused);

    // The rate in effect now; a finished ramp ends here.
    float computeRate();
    // A new rate, at once (blend time 0) or by a linear ramp over blendTime
    // frames of unscaled time.
    void setRate(float rate, float blendTime);
    void pause() { paused = 1; }
    void resume() { paused = 0; }

    // Index of the first track of that name, -1 when there is none.
    int getAnimByName(const eString& name) const;
    // Whether the animate has left the state restart returns to.
    bool wasStateChanged();

    eAnimState* headState() const { return states.head ? (eAnimState*)states.head->value : nullptr; }
    int trackCount() const { return tracks.count; }
    // The track of that index, or null.
    eTrack* getTrack(int index) const
    {
        return index >= 0 && index < tracks.count ? (eTrack*)tracks.data[index] : nullptr;
    }
    void addTrack(eTrack* track) { tracks.add(eRef<eTrack>(track)); }

    // The record kept inside the pivot's.
    void serialize(eArchive& ar);

    void dumpTracks(std::ostream& os) const;
    void dumpState(std::ostream& os);

private:
    // Releases every state older than item, which becomes the tail.
    void dropOlderThan(eBiList2<eRef<eAnimState>>::Item* item);
};

extern unsigned eTrack_ClassID;
extern unsigned eAnimState_ClassID;
