#include "sound/sound.h"

#include "sound/Sample.h"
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
    (kind == eSoundCall::SET_GLOBAL_VOLUME ? call.volume : call.pitch) = value;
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
