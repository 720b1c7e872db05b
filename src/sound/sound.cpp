/*
 * Combines what the emitter computes with the sound's own factors and hands the result to the
 * voice. The global setters only store a factor; both updates end in sendAll, which is where the
 * factors meet the emitter's parameters. The flags playing and removed carry state from one call
 * to the next: the frame update starts the voice and sets playing, stop and detach clear it, and
 * removed makes the next frame update return false. Loading an archive rebuilds the voice and
 * resets these flags.
 */
#include "sound/sound.h"

#include "core/Archive.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundCtrl.h"
#include "sound/SoundDevice.h"
#include "sound/VirtualSoundGCN.h"

#include <algorithm>

E_REGISTER_CLASS(eSoundCallback, 0x9994556, eRefCounter, &eObject::handler)

bool eSoundCallback::update(eSound*, eAnimate*, float, float)
{
    return true;
}

eSound::eSound(eSample* sample, eSndEmiter* emitter, eSoundCallback* callback)
    : emitter(emitter), sample(sample), callback(callback)
{
    voice = new eVirtualSound(this);
}

eSound::eSound(eSample* sample, eSoundKey* key, eSndEmiter* emitter) : emitter(emitter), sample(sample), key(key)
{
    voice = new eVirtualSound(this);
}

// Voice, emitter and sample stay at their null defaults, so methods that can be called on this
// sound have to test them before use.
eSound::eSound() : globalVolume(0.0f) {}

eSound::~eSound()
{
    delete voice;
}

namespace {

void noteFactor(eSoundCall::Kind kind, const eSound* sound, float value)
{
    eSoundCall call;
    call.kind = kind;
    call.sound = sound;
    call.emitter = sound->getEmitter();
    call.sample = sound->getSample() ? sound->getSample()->getName() : eString();
    // STOP matches neither branch, so the value passed with it goes unused.
    if (kind == eSoundCall::SET_GLOBAL_VOLUME)
        call.volume = value;
    else if (kind == eSoundCall::SET_GLOBAL_PITCH)
        call.pitch = value;
    noteSoundCall(call);
}

} // namespace

void eSound::setGlobalVolume(float v)
{
    globalVolume = v;
    noteFactor(eSoundCall::SET_GLOBAL_VOLUME, this, v);
}

void eSound::setGlobalPitch(float p)
{
    globalPitch = p;
    noteFactor(eSoundCall::SET_GLOBAL_PITCH, this, p);
}

void eSound::setGlobalPan(float p)
{
    globalPan = p;
}

float eSound::appliedPitch() const
{
    // The stored factor keeps its value: after setGlobalPitch(4.0f) the getter still gives 4.0
    // while the voice receives 2.5.
    return std::clamp(globalPitch, kMinPitch, kMaxPitch);
}

bool eSound::isLooped() const
{
    return sample && sample->isLooped();
}

void eSound::sendAll()
{
    // Volumes multiply and pans add: a rule pan of 0.8 with a globalPan of 0.5 makes 1.3 and is
    // sent as 1.0.
    if (voice)
        voice->setAll(params.volume * globalVolume, std::clamp(params.pan + globalPan, -1.0f, 1.0f), appliedPitch());
}

bool eSound::update()
{
    if (emitter)
        emitter->calcParams(&params, 1.0f);
    sendAll();
    return true;
}

bool eSound::update(eAnimate* anim, float step, float time)
{
    if (removed || !emitter || !voice)
        return false;
    const bool looped = isLooped();
    // A one-shot that has ended, or whose voice never started.
    if (!looped && playing && !voice->isPlaying())
        return false;
    const bool audible = emitter->calcParams(&params, step);
    // While sound is off playing stays false, so the ended test above does not fire for a one-shot
    // that was never started.
    if (audible && !playing && !eSoundDevice::isNoSound) {
        // Set even when the voice is refused: a one-shot then ends, a loop
        // waits until it has left hearing and come back.
        playing = true;
        voice->play();
    }
    if (!audible) {
        // Clearing playing is what lets a loop pass the start test again once it is back in
        // hearing.
        if (looped && playing && !eSoundDevice::isNoSound) {
            playing = false;
            voice->stop();
        }
        if (!looped)
            return false;
    }
    if (callback) {
        // The callback may drop the sound from its emitter, or its owner
        // let both go.
        eRef<eSound> keep(this);
        eRef<eSoundCallback> shaper(callback);
        if (!shaper->update(this, anim, step, time))
            return false;
        if (!voice)
            return false;
    }
    sendAll();
    return true;
}

void eSound::stop()
{
    if (eSoundDevice::isNoSound)
        return;
    // A second stop of a one-shot is not recorded, since the first left it removed and not
    // playing; a loop that is not removed records each one.
    if (playing || !removed)
        noteFactor(eSoundCall::STOP, this, 0.0f);
    playing = false;
    if (!isLooped())
        removed = true;
    if (voice)
        voice->stop();
}

void eSound::pause()
{
    if (paused)
        return;
    if (playing && voice)
        voice->pause();
    paused = true;
}

void eSound::resume()
{
    if (!paused)
        return;
    if (playing && voice)
        voice->resume();
    paused = false;
}

void eSound::detach()
{
    // The pointer is nulled after the delete so that the destructor does not free the voice again
    // and sendAll skips it.
    delete voice;
    voice = nullptr;
    emitter = nullptr;
    key = nullptr;
    playing = false;
    removed = true;
}

// Loading and saving share one field order, so a field moved or added here changes the archive
// format. The sample travels as a name and is created again from it on loading.
void eSound::serialize(eArchive& ar)
{
    ar.serializeObject(emitter);
    eString name = sample ? sample->getName() : eString();
    ar << name;
    ar.swap4(&params.pan);
    ar.swap4(&params.volume);
    ar.swap4(&params.third);
    ar.swap4(&globalVolume);
    ar.swap4(&globalPitch);
    ar.swap4(&globalPan);
    ar << callback;
    if (ar.isLoading()) {
        sample = createSmpl(name, false, false);
        // The key, written inline: 0 and its record, 1 none, n >= 2 a key
        // read before. A sound keeps no key of an archive's.
        const unsigned tag = ar.loadIndex();
        if (tag == 0) {
            // Read into a local only to move the archive past the record; the random byte is
            // present from version 96 on.
            eSoundKey read;
            ar.swap4(&read.time);
            ar << read.name;
            ar.swap4(&read.volume);
            if (ar.version() >= 96)
                ar.swap1(&read.random);
        } else if (tag >= 2) {
            ar.getRef(int(tag - 2));
        }
        key = nullptr;
    } else {
        ar.writeIndex(1);
    }
    ar.swap4(&spare);
    if (ar.isLoading()) {
        // The fresh voice has not played, so the flags must be reset with it; the sound then
        // starts at its next audible update.
        delete voice;
        voice = new eVirtualSound(this);
        playing = removed = paused = false;
    }
}
