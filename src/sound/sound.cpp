#include "sound/sound.h"

#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <algorithm>

E_REGISTER_CLASS(eSoundCallback, 0x9994556, eRefCounter, &eObject::handler)

bool eSoundCallback::update(eSound*, eAnimate*, float, float)
{
    return true;
}

eSound::eSound(eSample* sample, eSndEmiter* emitter, eSoundCallback* callback)
    : emitter(emitter), sample(sample), callback(callback)
{
}

namespace {

void noteFactor(eSoundCall::Kind kind, const eSound* sound, float value)
{
    eSoundCall call;
    call.kind = kind;
    call.sound = sound;
    call.emitter = sound->getEmitter();
    call.sample = sound->getSample() ? sound->getSample()->getName() : eString();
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

float eSound::appliedPitch() const
{
    return std::clamp(globalPitch, kMinPitch, kMaxPitch);
}

void eSound::stop()
{
    if (!playing)
        return;
    // The emitter's reference may be the last one.
    eRef<eSound> keep(this);
    playing = false;
    dirty = false;
    noteFactor(eSoundCall::STOP, this, 0.0f);
    if (emitter) {
        auto& list = emitter->sounds;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == this) {
                list.erase(it);
                break;
            }
    }
}

void eSound::update(eAnimate* anim, float step, float time)
{
    dirty = false;
    if (!playing || !callback)
        return;
    // The callback may stop the sound, or its owner let both go.
    eRef<eSound> keep(this);
    eRef<eSoundCallback> shaper(callback);
    if (!shaper->update(this, anim, step, time))
        stop();
}
