#include "sound/sound.h"

#include "core/Archive.h"

E_REGISTER_CLASS(eSoundCallback, 0x9994556, eRefCounter, &eObject::handler)

bool eSoundCallback::update(eSound*, eAnimate*, float, float)
{
    return true;
}

eSound::eSound(eSample* sample, eSndEmiter* emitter, eSoundCallback* callback)
    : emitter(emitter), sample(sample), callback(callback)
{
}
eSound::eSound(eSample* sample, eSoundKey* key, eSndEmiter* emitter) : emitter(emitter), sample(sample), key(key) {}
eSound::eSound() : globalVolume(0.0f) {}
eSound::~eSound() = default;
void eSound::setGlobalVolume(float v) { globalVolume = v; }
void eSound::setGlobalPitch(float p) { globalPitch = p; }
void eSound::setGlobalPan(float p) { globalPan = p; }
float eSound::appliedPitch() const { return globalPitch < kMinPitch ? kMinPitch : globalPitch > kMaxPitch ? kMaxPitch : globalPitch; }
bool eSound::isLooped() const { return false; }
bool eSound::update() { return true; }
bool eSound::update(eAnimate*, float, float) { return !removed; }
void eSound::stop() { playing = false; }
void eSound::pause() { paused = true; }
void eSound::resume() { paused = false; }
void eSound::serialize(eArchive&) {}
void eSound::detach() { emitter = nullptr; removed = true; }
void eSound::sendAll() {}
