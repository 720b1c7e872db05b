// eSnd: the gadget through which actor scripts play sounds. A state declares
// it with a sample name (".wave") and optionally an emitter node of the actor
// (".emiterName"); without one the sound plays on the scene's ambient
// emitter. Spoken lines ("isSpeech") are not loaded at begin: each speech
// gadget waits in a list until the level has loaded, when uploadAllSpeeches
// maps its name to the current language's folder and loads the line with
// its speech envelope, which the speaking animation reads.
//
// Without an emitter named the gadget plays on the scene's ambient emitter,
// or on an omni emitter it creates under the actor. Ambient sounds may be
// attenuated and panned by the listener's distance; a looped sound is held
// until "stop", its pitch eased towards "setPitch" and faded by
// "fadeOutSnd".
#pragma once

#include "script/Gadget.h"
#include "sound/sound.h"

#include <vector>

class eSample;
class eSndEmiter;

// The level of a spoken line: fades it in when it starts and out after
// stopSpeaking.
class eSpeechSoundCallback : public eSoundCallback {
    E_TYPE(eSpeechSoundCallback)
public:
    float targetLevel = 1.0f;
    float currentLevel = 1.0f;

    // Eases the level towards the target and sets it as the sound's volume;
    // below 0.01 the sound ends.
    bool update(eSound* sound, eAnimate* anim, float step, float time) override;
};

class eSnd : public Gadget {
    E_TYPE(eSnd)
    E_HANDLER()
public:
    enum : int {
        RANDOM_VOL_RANGE_KEY = 1,
        RANDOM_PITCH_RANGE_KEY,
        RANDOM_PAN_RANGE_KEY,
        PAN_KEY,
        VOLUME_KEY,
        IS_SPEECH_KEY,
        PERSISTANT_FLOAT_ID_KEY,
        PERSISTANT_FLOAT_VALUE_KEY,
        AMBIENT_KEY,
        AMBIENT_MIN_KEY,
        AMBIENT_MAX_KEY,
        AMBIENT_ATTENUATION_KEY,
        CREATE_OMNI_KEY,
        OMNI_R1_KEY,
        OMNI_R2_KEY,
    };
    static constexpr int kSpeechNames = 31;
    // Lines recorded again for the console: their waves take the suffix
    // "gc.wav".
    static const char* const speechNameConvertionTable[kSpeechNames];
    // The speech gadgets waiting for the upload; weak, as a level's actors
    // may go before it runs.
    static std::vector<eWeakRef<eSnd>> _Speeches;

    eRef<eSpeechSoundCallback> speechCallback;
    eString wave;
    eString emiterName;
    // The emitter and the looped sound belong to the scene: weak.
    eWeakRef<eSndEmiter> emitter;
    eWeakRef<eSound> loopedSound;
    float currentPitch = 1.0f;
    float targetPitch = 1.0f;
    float volume = 1.0f;
    float randomVolRange = 0.0f;
    float randomPitchRange = 0.0f;
    bool ambient = false; // "calculateVolumeForAmbients"
    float ambientMinDistant = 256.0f;
    float ambientMaxDistant = 1024.0f;
    // The lowest factor distance can give.
    float ambientMaxAttenuation = 0.2f;
    bool speech = false;
    // The sample cache owns it; weak, as the cache is emptied between levels.
    eWeakRef<eSample> speechSample;
    float randomPanRange = 0.0f;
    float pan = 0.0f;
    bool createOmniEmiter = false;
    float omniR1 = 512.0f;
    float omniR2 = 2048.0f;
    float persistantFloatID = -100.0f;
    float persistantFloatValue = -1.0f;
    bool fading = false;
    float fadeVolume = 1.0f; // from 1 when a fade starts, down to 0
    float fadeTime = 0.0f;   // the fade's length in scene units

    eSnd();
    ~eSnd() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // Eases the held loop's pitch and runs its fade.
    void update(eAnimate* anim) override;
    void restart() override;
    // The longest step an update is given, in scene time units.
    virtual float getMaxDeltaTime() const { return 30.0f; }
    virtual const char* getGadgetName() const { return "eSnd"; }

    // "play": a speech line on the emitter with the speech callback, or the
    // plain sample with its random variation.
    void play();
    // "stop": stops the looped sound.
    void stop();
    // The ambient factor for a listener d units away: 1 up to the minimum
    // distance, falling to the maximum, never below the attenuation floor.
    float ambientFactor(float d) const;
    // Lets the spoken line fade away; nothing without a speech callback.
    void stopSpeaking();

    // The wave in the current language's folder, lower-cased, with '\'
    // separators and the console recording's name where the table has one.
    static eString convertSpeechName(const eString& wave, const eString& langID);
    // Loads every waiting speech gadget's line and empties the list.
    static void uploadAllSpeeches();
    void uploadSpeech();
};

// The sound gadget without per-frame work, shared by the copies of its actor.
class eStaticSnd : public eSnd {
    E_TYPE(eStaticSnd)
    E_HANDLER()
public:
    void update(eAnimate*) override {}
    eObject* clone(eCloner&) override { return this; }
};

extern unsigned eSpeechSoundCallback_ClassID;
extern unsigned eSnd_ClassID;
extern unsigned eStaticSnd_ClassID;
