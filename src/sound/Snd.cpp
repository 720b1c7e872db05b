/*
 * Plays sounds for actor scripts. begin resolves the wave and the emitter from the state's
 * properties, play starts the sound on that emitter, and handler turns script messages into plays,
 * stops and targets, which update approaches step by step on the held loop. Speech takes another
 * route: begin just queues the gadget in _Speeches, uploadAllSpeeches later converts the name,
 * loads the line and makes the callback, and play hands that callback to the emitter to shape the
 * level. A loop is held weakly, so every use of it has to allow for null.
 */
#include "sound/Snd.h"

#include "core/CallLog.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "scene/Animate.h"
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
E_REGISTER_CLASS(eStaticSnd, 0x39d5a029, eSnd, &eStaticSnd::handler)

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
                                    gadgetMember<&eSnd::ambient>(eSnd::AMBIENT_KEY),
                                    gadgetMember<&eSnd::ambientMinDistant>(eSnd::AMBIENT_MIN_KEY),
                                    gadgetMember<&eSnd::ambientMaxDistant>(eSnd::AMBIENT_MAX_KEY),
                                    gadgetMember<&eSnd::ambientMaxAttenuation>(eSnd::AMBIENT_ATTENUATION_KEY),
                                    gadgetMember<&eSnd::createOmniEmiter>(eSnd::CREATE_OMNI_KEY),
                                    gadgetMember<&eSnd::omniR1>(eSnd::OMNI_R1_KEY),
                                    gadgetMember<&eSnd::omniR2>(eSnd::OMNI_R2_KEY),
                                });

// Entries must be lower case, as convertSpeechName looks for them in a name it has lowered. The
// count must equal kSpeechNames: a shorter list would leave null pointers for the search to trip
// over.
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
        // Closes 15 percent of the gap per call, whatever the time step: from 0.81 towards 0.9 the
        // first call gives 0.8235. From 0.9 towards 0 it takes 28 calls to fall below 0.01.
        currentLevel = 0.85f * currentLevel + 0.15f * targetLevel;
        sound->setGlobalVolume(currentLevel);
    }
    // The eased level approaches 0 without landing on it, so a threshold decides when the line is
    // over.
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
    // Read again at every begin, which also undoes the language folder that uploadSpeech writes
    // into the name.
    wave = state ? state->getStringProp(*(name + ".wave"), "") : "";
    if (speech) {
        _Speeches.emplace_back(this);
    } else {
        speechSample = nullptr;
        // No wave, no sample: "play" does nothing without one anyway.
        if (!wave.isEmpty())
            createSmpl(wave, false, false);
    }
    emiterName = state ? state->getStringProp(*(name + ".emiterName"), "") : "";
    // The emitter is settled in this order: an omni made here, the named node, an emitter already
    // set, and last the scene's ambient one.
    if (createOmniEmiter) {
        // This counted reference ends with the block and the member is weak, so from then on the
        // emitter depends on the actor it was attached to.
        eRef<eSndEmiterOmni> omni(new eSndEmiterOmni(omniR1, omniR2));
        omni->setName(emiterName.isEmpty() ? eString("OmniEmiterCreatedByGadget") : emiterName);
        if (actor)
            actor->attachChild(omni, -1);
        emitter = static_cast<eSndEmiterOmni*>(omni);
    } else if (!emiterName.isEmpty()) {
        eNode* node = actor ? actor->findNode(emiterName) : nullptr;
        if (!node)
            error("Cannot find sound emiter %s.", *emiterName);
        // The cast below is unchecked and relies on this test.
        if (!node->instanceOf(&eSndEmiter::_TypeInfo))
            error("'%s' is not a sound emiter.", *emiterName);
        emitter = static_cast<eSndEmiter*>(node);
    } else if (!emitter) {
        // The result is null when the scene's node is of another type; play then does nothing.
        emitter = dynamic_cast<eSndEmiter*>(getSceneGlobalAmbSoundEmiter(eScene::current()));
    }
    loopedSound = nullptr;
}

void eSnd::end(Actor* actor, State* state)
{
    // From here on stopSpeaking has no effect, and a play of the line goes out without a level
    // callback until the next upload.
    speechCallback = nullptr;
    Gadget::end(actor, state);
}

void eSnd::update(eAnimate* anim)
{
    // With no loop held, neither the pitch nor the fade advances.
    eSound* s = loopedSound;
    if (!s)
        return;
    if (currentPitch != targetPitch) {
        // Halves the gap per update: from 1 towards 2 it gives 1.5, 1.75, 1.875.
        currentPitch = 0.5f * currentPitch + 0.5f * targetPitch;
        s->setGlobalPitch(currentPitch);
    }
    if (fading && fadeVolume > 0.0f) {
        const float step = anim ? anim->lastStep : 0.0f;
        // A fadeTime of 60 with steps of 30 goes 1, 0.5, 0. With fadeTime 0 the quotient is
        // infinite, and multiplied by a step of 0 it is not a number; the negated test below
        // catches both.
        fadeVolume -= (1.0f / fadeTime) * step;
        // A fade of no length ends at once.
        if (!(fadeVolume >= 0.0f)) {
            fadeVolume = 0.0f;
            fading = false;
        }
        // Silent at the end, but still playing: a later "setVolume" is heard.
        s->setGlobalVolume(fadeVolume * volume);
    }
}

void eSnd::restart()
{
    // Just lets go of the loop: stopping it is left to the emitter, whose own restart drops its
    // sounds.
    loopedSound = nullptr;
    currentPitch = targetPitch = 1.0f;
    if (speechCallback) {
        speechCallback->targetLevel = 1.0f;
        speechCallback->currentLevel = 0.9f;
    }
}

// With the defaults 256, 1024 and 0.2, a listener at 640 gets 1 - 384 / 768 = 0.5, and one at 1024
// gets 0, raised to 0.2. Equal distances make a hard step, as the infinite quotient clamps to 0.
// ambientMaxAttenuation may not exceed 1, since std::clamp needs its bounds in order.
float eSnd::ambientFactor(float d) const
{
    float factor = 1.0f;
    if (d > ambientMinDistant)
        factor = std::clamp(1.0f - (d - ambientMinDistant) / (ambientMaxDistant - ambientMinDistant), 0.0f, 1.0f);
    return std::clamp(factor, ambientMaxAttenuation, 1.0f);
}

void eSnd::play()
{
    // Also ends the fade of a loop that is already held; that loop keeps the volume the fade had
    // reached.
    fading = false;
    eSndEmiter* on = emitter;
    if (!on || wave.isEmpty())
        return;
    if (speech) {
        // A line played before the upload has no callback: it plays unshaped.
        if (speechCallback) {
            // The callback serves every play of the line, so a target of 0 left by stopSpeaking
            // must be undone here. Starting below the target gives a short fade-in.
            speechCallback->targetLevel = 0.9f;
            speechCallback->currentLevel = 0.81f;
        }
        on->play(createSmpl(wave, false, false), speechCallback);
        return;
    }
    // A held loop is not started a second time. A one-shot leaves loopedSound null, so the next
    // play starts it anew.
    if (!loopedSound) {
        // The draws are taken in the order volume, pitch, pan; moving one changes the number the
        // others receive.
        const float u1 = eRnd::draw();
        const float u2 = eRnd::draw();
        // For draws between 0 and 1, a volume range of 0.2 can only lower the volume, by up to a
        // fifth, while a pitch range of 0.2 spreads evenly around 1, from 0.9 to 1.1.
        float vol = volume * (1.0f - randomVolRange * u1);
        const float pitch = 1.0f + 0.5f * randomPitchRange - randomPitchRange * u2;
        float ambientPan = 0.0f;
        if (ambient && owner) {
            const ePoint3 at = owner->getWorldSRP().position;
            const float d = (at - eSoundDevice::lstnrWorldSRP.position).length();
            vol *= ambientFactor(d);
            // Cubing keeps the sign but draws small offsets to the centre: x = 0.5 gives 0.125. At
            // 256 units the distance factor below halves that to 0.0625.
            const float x = eSndEmiter::listenerDirectionFrom(at).x;
            ambientPan = x * x * x;
            if (d < 512.0f)
                ambientPan = ambientPan * d / 512.0f;
        }
        const float u3 = eRnd::draw();
        const float p =
            std::clamp(randomPanRange * u3 - 0.5f * randomPanRange + pan + ambientPan, -1.0f, 1.0f);
        // A looped sample's sound is held until "stop"; a one-shot stays the
        // emitter's.
        eSound* s = on->play(createSmpl(wave, false, false), vol, pitch, p);
        // With sound switched off the emitter answers the shared emptySound even for a one-shot.
        // Holding it would look like a running loop and block later plays.
        if (s != &eSndEmiter::emptySound)
            loopedSound = s;
    }
    // Setting both together keeps update from touching the random pitch just given, until a
    // "setPitch" moves the target.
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

// For "VOICES/Beaver_10.wav" and the language "xx": lowered, "beaver_10" is found at 7 and the
// rest replaced, giving "voices/beaver_10gc.wav"; the separator is turned and the first six
// characters exchanged, giving "voices_xx\beaver_10gc.wav".
eString eSnd::convertSpeechName(const eString& original, const eString& langID)
{
    std::string w = *original;
    // The unsigned char matters: std::tolower is undefined for negative values, which a plain char
    // can hold.
    std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* entry : speechNameConvertionTable) {
        const std::size_t at = w.find(entry);
        if (at != std::string::npos) {
            // Everything behind the match goes, the old extension included, and the first entry
            // found ends the search.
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
    // Gadgets that begin during the walk land in the emptied _Speeches and wait for the next call.
    pending.swap(_Speeches);
    for (const eWeakRef<eSnd>& g : pending)
        if (eSnd* snd = g)
            snd->uploadSpeech();
}

void eSnd::uploadSpeech()
{
    // Only a line under "voices" has a language folder to move to; any other
    // name would lose its first six characters, so it is loaded as it is.
    std::string head = std::string(*wave).substr(0, 6);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Needs the plain name from begin: a converted one still starts with "voices", and converting
    // it again would insert the language twice.
    if (head == "voices")
        wave = convertSpeechName(wave, theLang.getLangID());
    else
        warningf("speech wave '%s' is not under voices; it is loaded as it is", *wave);
    bool upload = true;
    // A negative id, such as the default -100, means no condition, and the line is uploaded.
    if (persistantFloatID >= 0.0f) {
        // Checked before the conversion: a script may give any float.
        if (!(persistantFloatID < float(E_MAX_PERSISTENT_FLOATS)))
            error("persistantFloatID %g is outside 0..%d", persistantFloatID, E_MAX_PERSISTENT_FLOATS - 1);
        const float value = theGame.getPersistentFloat(int(persistantFloatID));
        // Whole parts are compared, so a stored 2.0 matches 2.7.
        upload = std::trunc(value) == std::trunc(persistantFloatValue);
    }
    speechSample = createSmpl(wave, true, !upload);
    speechCallback = new eSpeechSoundCallback;
}

int eSnd::handler(eObject* self, eMsg* msg)
{
    // Answered from constants, without touching self. The defaults listed here equal the member
    // initialisers in Snd.h and have to be changed together with them.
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
            e->enumMsg("setPitch", &eFloat::_TypeInfo);
            e->enumMsg("setVolume", &eFloat::_TypeInfo);
            e->enumMsg("fadeOutSnd", &eFloat::_TypeInfo);
            e->enumAutoFProp3("volume", VOLUME_KEY, 1.0f);
            e->enumAutoBProp3("calculateVolumeForAmbients", AMBIENT_KEY, false);
            e->enumAutoFProp3("ambientMinDistant", AMBIENT_MIN_KEY, 256.0f);
            e->enumAutoFProp3("ambientMaxDistant", AMBIENT_MAX_KEY, 1024.0f);
            e->enumAutoFProp3("ambientMaxAttenuation", AMBIENT_ATTENUATION_KEY, 0.2f);
            e->enumAutoBProp3("isSpeech", IS_SPEECH_KEY, false);
            e->enumAutoBProp3("createOmniEmiter", CREATE_OMNI_KEY, false);
            e->enumAutoFProp3("omniR1", OMNI_R1_KEY, 512.0f);
            e->enumAutoFProp3("omniR2", OMNI_R2_KEY, 2048.0f);
            e->enumAutoFProp3("persistantFloatID", PERSISTANT_FLOAT_ID_KEY, -100.0f);
            e->enumAutoFProp3("persistantFloatValue", PERSISTANT_FLOAT_VALUE_KEY, -1.0f);
        }
        return eObject::_TypeInfo.handler(self, msg);
    }
    auto* snd = static_cast<eSnd*>(self);
    if (snd && msg->name == "play") {
        snd->play();
        // Ends the routing here, unlike the other messages below, which fall through to the base
        // handler.
        return 1;
    }
    float value = 0.0f;
    if (snd && msg->name == "stop") {
        snd->stop();
    } else if (snd && msg->name == "setPitch") {
        if (getFloatParam(msg, value))
            snd->targetPitch = value;
    } else if (snd && msg->name == "setVolume") {
        // Acts on the held loop alone and leaves the volume member as it is, so a later fade
        // scales from that member and not from this value.
        eSound* s = snd->loopedSound;
        if (s && getFloatParam(msg, value))
            s->setGlobalVolume(value);
    } else if (snd && msg->name == "fadeOutSnd") {
        if (getFloatParam(msg, value)) {
            // Just arms the fade; update lowers the level while a loop is held.
            snd->fading = true;
            snd->fadeVolume = 1.0f;
            snd->fadeTime = value;
        }
    }
    // Not handled: routing goes on to the other gadgets.
    return eObject::_TypeInfo.handler(self, msg);
}

// Since clone answers the gadget itself, a message sent through one copy of the actor changes the
// state that the other copies use too.
int eStaticSnd::handler(eObject* self, eMsg* msg)
{
    return eSnd::handler(self, msg);
}
