#include "sound/Snd.h"

#include "core/CallLog.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

E_REGISTER_CLASS(eSpeechSoundCallback, 0x9993556, eSoundCallback, &eObject::handler)
E_REGISTER_CLASS(eSnd, 0x39d5a028, Gadget, &eSnd::handler)

static GadgetMembers sndMembers(&eSnd::_TypeInfo,
                                {
                                    gadgetMember<&eSnd::randomVolRange>(eSnd::RANDOM_VOL_RANGE_KEY),
                                    gadgetMember<&eSnd::randomPitchRange>(eSnd::RANDOM_PITCH_RANGE_KEY),
                                    gadgetMember<&eSnd::randomPanRange>(eSnd::RANDOM_PAN_RANGE_KEY),
                                    gadgetMember<&eSnd::pan>(eSnd::PAN_KEY),
                                    gadgetMember<&eSnd::volume>(eSnd::VOLUME_KEY),
                                    gadgetMember<&eSnd::speech>(eSnd::IS_SPEECH_KEY),
                                    gadgetMember<&eSnd::persistantFloatID>(eSnd::PERSISTANT_FLOAT_ID_KEY),
                                    gadgetMember<&eSnd::persistantFloatValue>(eSnd::PERSISTANT_FLOAT_VALUE_KEY),
                                });

const char* const eSnd::speechNameConvertionTable[kSpeechNames] = {
    "beaver_10",  "beaver_11",  "beaver_19",  "pelican_07", "firefly_03", "firefly_07", "firefly_22", "firefly_23",
    "firefly_25", "firefly_31", "firefly_36", "firefly_39", "firefly_40", "firefly_41", "firefly_42", "firefly_56",
    "firefly_60", "firefly_65", "firefly_69", "firefly_71", "firefly_85", "firefly_87", "firefly_91", "firefly_92",
    "firefly_94", "firefly_95", "parrot_11",  "parrot_19",  "turtle_06",  "turtle_08",  "beaver_12",
};

std::vector<eWeakRef<eSnd>> eSnd::_Speeches;

bool eSpeechSoundCallback::update(eSound* sound, eAnimate*, float, float)
{
    if (targetLevel != currentLevel) {
        currentLevel = 0.85f * currentLevel + 0.15f * targetLevel;
        sound->setGlobalVolume(currentLevel);
    }
    if (currentLevel < 0.01f) {
        currentLevel = 0.0f;
        sound->setGlobalVolume(0.0f);
        return false;
    }
    return true;
}

eSnd::eSnd() = default;
eSnd::~eSnd() = default;

void eSnd::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    wave = state ? state->getStringProp(*(name + ".wave"), "") : "";
    if (speech) {
        _Speeches.emplace_back(this);
    } else {
        speechSample = nullptr;
        createSmpl(wave, false, false);
    }
    emiterName = state ? state->getStringProp(*(name + ".emiterName"), "") : "";
    if (!emiterName.isEmpty()) {
        eNode* node = actor ? actor->findNode(emiterName) : nullptr;
        if (!node)
            error("Cannot find sound emiter %s.", *emiterName);
        if (!node->instanceOf(&eSndEmiter::_TypeInfo))
            error("'%s' is not a sound emiter.", *emiterName);
        emitter = static_cast<eSndEmiter*>(node);
    } else if (!emitter) {
        emitter = dynamic_cast<eSndEmiter*>(getSceneGlobalAmbSoundEmiter(eScene::current()));
    }
    loopedSound = nullptr;
}

void eSnd::end(Actor* actor, State* state)
{
    speechCallback = nullptr;
    Gadget::end(actor, state);
}

void eSnd::restart()
{
    loopedSound = nullptr;
    currentPitch = targetPitch = 1.0f;
    if (speechCallback) {
        speechCallback->targetLevel = 1.0f;
        speechCallback->currentLevel = 0.9f;
    }
}

void eSnd::play()
{
    eSndEmiter* on = emitter;
    if (!on || wave.isEmpty())
        return;
    if (speech) {
        // A line played before the upload has no callback: it plays unshaped.
        if (speechCallback) {
            speechCallback->targetLevel = 0.9f;
            speechCallback->currentLevel = 0.81f;
        }
        on->play(createSmpl(wave, false, false), speechCallback);
        return;
    }
    if (!loopedSound) {
        const float u1 = eRnd::draw();
        const float u2 = eRnd::draw();
        const float vol = volume * (1.0f - randomVolRange * u1);
        const float pitch = 1.0f + 0.5f * randomPitchRange - randomPitchRange * u2;
        const float u3 = eRnd::draw();
        const float p = std::clamp(randomPanRange * u3 - 0.5f * randomPanRange + pan, -1.0f, 1.0f);
        // A looped sample's sound is held until "stop"; a one-shot stays the
        // emitter's.
        eSound* s = on->play(createSmpl(wave, false, false), vol, pitch, p);
        if (s != &eSndEmiter::emptySound)
            loopedSound = s;
    }
    currentPitch = targetPitch = 1.0f;
}

void eSnd::stop()
{
    if (eSound* s = loopedSound) {
        s->stop();
        s->remove();
    }
    loopedSound = nullptr;
}

void eSnd::stopSpeaking()
{
    if (speechCallback)
        speechCallback->targetLevel = 0.0f;
}

eString eSnd::convertSpeechName(const eString& original, const eString& langID)
{
    std::string w = *original;
    std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* entry : speechNameConvertionTable) {
        const std::size_t at = w.find(entry);
        if (at != std::string::npos) {
            w = w.substr(0, at) + entry + "gc.wav";
            break;
        }
    }
    std::replace(w.begin(), w.end(), '/', '\\');
    w = "voices_" + std::string(*langID) + (w.size() > 6 ? w.substr(6) : std::string());
    return eString(w.c_str());
}

void eSnd::uploadAllSpeeches()
{
    recordCall("eSnd::uploadAllSpeeches");
    // Taken out first: an upload that creates gadgets cannot disturb the walk.
    std::vector<eWeakRef<eSnd>> pending;
    pending.swap(_Speeches);
    for (const eWeakRef<eSnd>& g : pending)
        if (eSnd* snd = g)
            snd->uploadSpeech();
}

void eSnd::uploadSpeech()
{
    wave = convertSpeechName(wave, theLang.getLangID());
    bool upload = true;
    if (persistantFloatID >= 0.0f) {
        // Checked before the conversion: a script may give any float.
        if (!(persistantFloatID < float(E_MAX_PERSISTENT_FLOATS)))
            error("persistantFloatID %g is outside 0..%d", persistantFloatID, E_MAX_PERSISTENT_FLOATS - 1);
        const float value = theGame.getPersistentFloat(int(persistantFloatID));
        upload = std::trunc(value) == std::trunc(persistantFloatValue);
    }
    speechSample = createSmpl(wave, true, !upload);
    speechCallback = new eSpeechSoundCallback;
}

int eSnd::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("wave", nullptr, true);
            e->enumProperty("emiterName", nullptr, true);
            e->enumAutoFProp3("randomVolRange", RANDOM_VOL_RANGE_KEY, 0.0f);
            e->enumAutoFProp3("randomPitchRange", RANDOM_PITCH_RANGE_KEY, 0.0f);
            e->enumAutoFProp3("randomPanRange", RANDOM_PAN_RANGE_KEY, 0.0f);
            e->enumAutoFProp3("pan", PAN_KEY, 0.0f);
            e->enumMsg("play", nullptr);
            e->enumMsg("stop", nullptr);
            e->enumAutoFProp3("volume", VOLUME_KEY, 1.0f);
            e->enumAutoBProp3("isSpeech", IS_SPEECH_KEY, false);
            e->enumAutoFProp3("persistantFloatID", PERSISTANT_FLOAT_ID_KEY, -100.0f);
            e->enumAutoFProp3("persistantFloatValue", PERSISTANT_FLOAT_VALUE_KEY, -1.0f);
        }
        return eObject::_TypeInfo.handler(self, msg);
    }
    auto* snd = static_cast<eSnd*>(self);
    if (snd && msg->name == "play") {
        snd->play();
        return 1;
    }
    if (snd && msg->name == "stop")
        snd->stop();
    return eObject::_TypeInfo.handler(self, msg);
}
