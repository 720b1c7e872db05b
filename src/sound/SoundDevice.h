// The sound device: starts the console's audio libraries, reserves the
// auxiliary-RAM block that holds every sample, drives the sequencer and
// synthesizer from the audio frame, and keeps the sample cache. Told where
// each frame begins and ends so that voices no emitter refreshed can be
// brought up to date.
#pragma once

#include "core/Array.h"
#include "core/SRP.h"
#include "core/String.h"
#include "sound/translationTable.h"

#include <atomic>
#include <cstdint>
#include <vector>

class eSample;
class eSndEmiter;
class eSound;

class eSoundDevice {
public:
    // The sample cache, in creation order; each entry holds one reference.
    static eArray<eSample*> samples;
    // Footsteps and landings by surface, built before any sample is made.
    static eTranslationTable transTbl;
    // Where the listener hears from: written each update by the listener
    // node under the hero, read by positional sound.
    static eSRP lstnrWorldSRP;
    // True until initialize has run: sound is off, and no sound gadget is
    // asked to play or stop.
    static bool isNoSound;

    // Starts the sound system; the window handle is ignored.
    static void initialize(void* windowHandle);
    // Releases the cache's reference on every cached sample and empties it.
    // No voice may still hold one of them (checked in debug builds).
    static void removeSmpls();
    // Restarts the audio libraries over the same sample block, discarding
    // every uploaded sample and sequence (recorded).
    static void purgeCache();
    // Nothing to stop on this console.
    static void terminate();
};

// Mono output: voices pan to the centre.
extern bool forceMonoOutput;
// The sample block in auxiliary RAM: 8 MB from aramBase.
extern uint32_t aramSize;
extern uint32_t aramBase;
// Audio frames run since start-up; written only by the audio-frame callback.
extern std::atomic<uint32_t> callbackAudioFrameCounter;
// The audio-frame callback: sequencer, synthesizer, the count, the mixer.
void callbackAudioFrame();

// Marks every active voice dirty at the start of a frame.
void setDirtFlagForSounds();

// The cached sample of that name, compared ignoring case after '/' became
// '\', or a new one cached under it; a cached sample is answered unchanged
// whatever the flags (a speech request that finds no envelope gets none; a
// line without one ends at once for the speaking animation). A new sample reads its file ("sound/" + the name with the
// extension "dsp"), is uploaded unless noUpload, and brings its surface
// variants into the cache with it. While sound is off (before initialize)
// there is no sample memory: a new sample is then only registered by name,
// a speech sample reading its file for the envelope alone. Never null.
eSample* createSmpl(const eString& name, bool speech, bool noUpload);

// What the sound calls were asked, in order: until samples are loaded and
// voices mixed, the sample cache and the emitters write their calls down
// here, so that tests and tools can see what would be heard.
struct eSoundCall {
    enum Kind { CREATE_SMPL, PLAY, SET_MATERIAL_TYPE, SET_GLOBAL_VOLUME, SET_GLOBAL_PITCH, STOP };
    Kind kind = CREATE_SMPL;
    // The sample's cache name (all but SET_MATERIAL_TYPE).
    eString sample;
    // The emitter asked (all but CREATE_SMPL) and the sound started,
    // changed or stopped (PLAY, SET_GLOBAL_*, STOP); only compared, never
    // followed.
    const eSndEmiter* emitter = nullptr;
    const eSound* sound = nullptr;
    bool speech = false, noUpload = false;
    // As asked: the pitch is clamped only where it is applied.
    float volume = 0.0f, pitch = 0.0f, pan = 0.0f;
    int material = 0;
};
extern std::vector<eSoundCall> soundCalls;
// Appends to soundCalls, which keeps at least the newest 4,096 calls (a
// running game plays sounds for as long as it runs).
void noteSoundCall(const eSoundCall& call);
