// The sound device as the application frame drives it: started and stopped
// with the application, and told where each frame begins and ends so that
// voices no emitter refreshed can be brought up to date. Nothing plays yet:
// the mixer and the samples come with the sound system.
#pragma once

#include "core/Array.h"
#include "core/SRP.h"
#include "core/String.h"

#include <vector>

class eSample;
class eSndEmiter;
class eSound;

class eSoundDevice {
public:
    // The sample cache, in creation order; each entry holds one reference.
    static eArray<eSample*> samples;
    // Where the listener hears from: written each update by the listener
    // node under the hero, read by positional sound.
    static eSRP lstnrWorldSRP;
    // True until initialize has run: sound is off, and no sound gadget is
    // asked to play or stop.
    static bool isNoSound;

    // Starts the sound system; the window handle is null on this console.
    static void initialize(void* windowHandle);
    // Releases the cache's reference on every cached sample and empties it.
    static void removeSmpls();
    // Restarts the audio libraries over the same sample memory, discarding
    // every uploaded sample (recorded).
    static void purgeCache();
    // Nothing to stop on this console.
    static void terminate();
};

// Mono output: voices pan to the centre.
extern bool forceMonoOutput;

// Marks every playing sound dirty at the start of a frame.
void setDirtFlagForSounds();

// The cached sample of that name, compared ignoring case after '/' became
// '\', or a new one cached under it; a cached sample is answered unchanged
// whatever the flags. Only a new speech sample that is uploaded reads its
// file ("sound/" + the name with the extension "dsp") for its envelope: the
// mixer that would play the other samples' data does not exist yet. Never
// null.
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
