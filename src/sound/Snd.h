// eSnd: the gadget through which actor scripts play sounds. A state declares
// it with a sample name (".wave") and optionally an emitter node of the actor
// (".emiterName"); without one the sound plays on the scene's ambient
// emitter. Spoken lines ("isSpeech") are not loaded at begin: each speech
// gadget waits in a list until the level has loaded, when uploadAllSpeeches
// maps its name to the current language's folder and loads the line with
// its speech envelope, which the speaking animation reads.
//
// Here the speech path, the plain "play" with its random variation and
// "stop"; pitch easing, fades, distance attenuation and created emitters
// come with the mixer.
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
    bool speech = false;
    // The sample cache owns it; weak, as the cache is emptied between levels.
    eWeakRef<eSample> speechSample;
    float randomPanRange = 0.0f;
    float pan = 0.0f;
    float persistantFloatID = -100.0f;
    float persistantFloatValue = -1.0f;

    eSnd();
    ~eSnd() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;

    // "play": a speech line on the emitter with the speech callback, or the
    // plain sample with its random variation.
    void play();
    // "stop": stops the looped sound.
    void stop();
    // Lets the spoken line fade away; nothing without a speech callback.
    void stopSpeaking();

    // The wave in the current language's folder, lower-cased, with '\'
    // separators and the console recording's name where the table has one.
    static eString convertSpeechName(const eString& wave, const eString& langID);
    // Loads every waiting speech gadget's line and empties the list.
    static void uploadAllSpeeches();
    void uploadSpeech();
};

extern unsigned eSpeechSoundCallback_ClassID;
extern unsigned eSnd_ClassID;
