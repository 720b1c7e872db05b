// eVirtualSound: the hardware side of one playing sound. It holds a voice of
// the console's voice library only while its sound is audible, programs the
// voice from the sample and turns the sound's volume, pan and pitch into
// mixer levels and resampling ratios, sending only what changed. At most 128
// voices are active at once, at most 5 on the same sample; a refused start
// leaves the voice inactive and silent.
#pragma once

#include "core/Array.h"

#include <cstdint>

struct AXVPB;
class eSample;
class eSound;

class eVirtualSound {
public:
    static constexpr int kMaxSlots = 128;
    static constexpr int kMaxPerSample = 5;
    // Voice-library priority of sound effects: the highest, above the music.
    static constexpr uint32_t kPriority = 31;

    // The active voices; removing one moves the last entry into its place.
    static eArray<eVirtualSound*> playedSounds;

    // Bound to the sound and its sample; inactive until play.
    explicit eVirtualSound(eSound* owner);
    // Stops and frees a voice still held.
    ~eVirtualSound();
    eVirtualSound(const eVirtualSound&) = delete;
    eVirtualSound& operator=(const eVirtualSound&) = delete;

    // Starts a voice (nothing when active or when a limit is reached).
    void play();
    // Stops and frees the voice (nothing when inactive).
    void stop();
    // Sends what changed; clears the dirty mark in every case.
    void setAll(float volume, float pan, float pitch);
    // Active and paused, or active with the voice running.
    bool isPlaying() const;
    // Holds the voice by a resampling ratio of 0; resume restores the pitch.
    void pause();
    void resume();

    bool isActive() const { return active; }
    bool isPaused() const { return paused; }
    bool isDirty() const { return dirty; }
    void markDirty() { dirty = true; }
    eSound* getOwner() const { return owner; }
    eSample* getSample() const { return sample; }
    AXVPB* getVoice() const { return voice; }
    int getSlot() const { return slot; }

    // The mixer input level of a volume, in tenths of a decibel.
    static int level(float volume);
    // The mixer pan of a pan from -1 to 1 (128 for 1, which the mixer
    // clamps to 127).
    static int panValue(float pan);

private:
    // The sample rate played and the resampling ratio of a pitch.
    float rate() const;
    float ratio(float pitch) const;

    bool paused = false;
    AXVPB* voice = nullptr;
    uint32_t sampleAddress = 0;
    eSample* sample = nullptr;
    eSound* owner = nullptr;
    bool active = false;
    int slot = 0;
    float lastVolume = -1.0f;
    float lastPan = -1.0f;
    float lastPitch = -1.0f;
    float currentPitch = 1.0f;
    bool dirty = false;
};

// Master volume of sound effects (the music manager sets it).
extern float mVol;

// Every active voice.
void pauseAll();
void resumeAll();
// Given to the voice library for a voice it takes away: nothing to do, as
// nothing takes away a voice of the highest priority.
void ax_drop_voice_callback(void* voice);
