// eSound: one playing instance of a sample on an emitter, the handle callers
// keep to change a looping sound's volume and pitch while it plays, and to
// stop it. Until voices are mixed a sound only holds its factors; every
// change is written down with the other sound calls (soundCalls). A playing
// sound's callback runs once a frame: from its emitter's update, or after
// the frame's updates when the emitter was not updated.
#pragma once

#include "core/lang.h"

class eAnimate;
class eSample;
class eSndEmiter;
class eSound;

// The hook through which a sound is shaped while it plays (the speech level,
// the rain): update runs on every update of the sound, and false ends it.
class eSoundCallback : public eRefCounter {
    E_TYPE(eSoundCallback)
public:
    virtual bool update(eSound* sound, eAnimate* anim, float step, float time);
};

class eSound : public eRefCounter {
public:
    // The pitch factor reaches the voice within these bounds.
    static constexpr float kMinPitch = 0.5f;
    static constexpr float kMaxPitch = 2.5f;

    eSound(eSample* sample, eSndEmiter* emitter, eSoundCallback* callback = nullptr);

    eSndEmiter* getEmitter() const { return emitter; }
    eSample* getSample() const { return sample; }
    eSoundCallback* getCallback() const { return callback; }

    // Store the factor (recorded); it takes effect at the next update.
    void setGlobalVolume(float v);
    void setGlobalPitch(float p);
    float getGlobalVolume() const { return globalVolume; }
    float getGlobalPitch() const { return globalPitch; }
    // The pitch the voice is given: the factor clamped to [0.5, 2.5].
    float appliedPitch() const;

    // True from play until stop (or the callback's false answer).
    bool isPlaying() const { return playing; }
    // Ends the sound (recorded) and takes it off its emitter; a stopped
    // sound's callback runs no more. Stopping twice does nothing.
    void stop();
    // This frame's callback update: a false answer stops the sound. A
    // stopped sound or one without a callback only loses its dirty mark.
    void update(eAnimate* anim, float step, float time);
    // Set on every playing sound at the start of a frame, cleared by update.
    bool isDirty() const { return dirty; }
    void markDirty() { dirty = playing; }

private:
    friend class eSndEmiter;
    // Plain pointers: the emitter owns its sounds and the sample cache
    // outlives every emitter of its level.
    eSndEmiter* emitter = nullptr;
    eSample* sample = nullptr;
    float globalVolume = 1.0f;
    float globalPitch = 1.0f;
    eRef<eSoundCallback> callback;
    bool playing = true;
    bool dirty = false;
};

extern unsigned eSoundCallback_ClassID;
