// eSound: one playing instance of a sample on an emitter, the handle callers
// keep to change a looping sound's volume, pitch and pan while it plays, and
// to end it. Every update asks the emitter how loud the sound is and where it
// sits, starts or stops its voice as it comes in and out of hearing, lets the
// callback shape it and sends the result to the voice. The emitter owns the
// sound: it drops it once it has ended, and a dropped sound is inert (no
// voice, no emitter) for whoever still holds a reference.
#pragma once

#include "core/lang.h"

class eAnimate;
class eSample;
class eSndEmiter;
class eSound;
class eSoundKey;
class eVirtualSound;

// What an emitter's rule gives a sound, before the sound's own factors.
struct eSoundParams {
    float pan = 0.0f;    // -1 left … +1 right
    float volume = 0.0f; // 0 … 1
    // Set to 1 by every emitter; carried and archived, applied nowhere.
    float third = 0.0f;
};

// The hook through which a sound is shaped while it plays (the speech level,
// the rain, the crane): update runs on every update of the sound, and false
// ends it.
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
    // Started by a sound key: no callback.
    eSound(eSample* sample, eSoundKey* key, eSndEmiter* emitter);
    // The empty sound that emitters answer while sound is off: no voice,
    // emitter or sample, volume 0.
    eSound();
    // Frees the voice (a voice still held is stopped).
    ~eSound() override;
    eSound(const eSound&) = delete;
    eSound& operator=(const eSound&) = delete;

    eSndEmiter* getEmitter() const { return emitter; }
    eSample* getSample() const { return sample; }
    eSoundCallback* getCallback() const { return callback; }
    eSoundKey* getKey() const { return key; }
    eVirtualSound* getVoice() const { return voice; }
    const eSoundParams& getParams() const { return params; }

    // Store the factor (recorded); it takes effect at the next update.
    void setGlobalVolume(float v);
    void setGlobalPitch(float p);
    void setGlobalPan(float p);
    float getGlobalVolume() const { return globalVolume; }
    float getGlobalPitch() const { return globalPitch; }
    float getGlobalPan() const { return globalPan; }
    // The pitch the voice is given: the factor clamped to [0.5, 2.5].
    float appliedPitch() const;
    // The sample's looped flag (false without a sample).
    bool isLooped() const;

    // Right after creation: the emitter's parameters at step 1, sent to the
    // voice that has not started yet.
    bool update();
    // The frame's update; false: the sound has ended and its emitter drops
    // it. The animate may be null (the post-tick refresh).
    bool update(eAnimate* anim, float step, float time);

    // Only while sound is on: silences the voice; a one-shot is also removed.
    // A looped sound that is stopped but not removed starts again at its
    // next audible update.
    void stop();
    void pause();
    void resume();
    // Ended: the emitter drops it at its next update.
    void remove() { removed = true; }

    // True while play has been asked of the voice.
    bool isPlaying() const { return playing; }
    bool isRemoved() const { return removed; }
    bool isPaused() const { return paused; }

    // The record: reads a key written inline (tag 0), always writes tag 1.
    void serialize(eArchive& ar) override;

private:
    friend class eSndEmiter;
    // What the emitter does when it drops the sound: the voice goes, the
    // pointer back is cleared and the sound stays removed.
    void detach();
    void sendAll();

    eVirtualSound* voice = nullptr;
    // Not owned: the emitter owns its sounds and clears this when it drops
    // one; the sample cache outlives every emitter of its level.
    eSndEmiter* emitter = nullptr;
    eSample* sample = nullptr;
    eSoundParams params;
    float globalVolume = 1.0f;
    float globalPitch = 1.0f;
    float globalPan = 0.0f;
    bool playing = false;
    bool removed = false;
    bool paused = false;
    eRef<eSoundCallback> callback;
    // The key that started it: owned by a controller the emitter holds.
    eSoundKey* key = nullptr;
    float spare = 0.0f;
};

extern unsigned eSoundCallback_ClassID;
