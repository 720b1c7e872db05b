#include "sound/SoundDevice.h"

// No voice plays until the mixer exists: there is nothing to start, release,
// mark or refresh yet.
void eSoundDevice::initialize(void*) {}
void eSoundDevice::removeSmpls() {}
void eSoundDevice::terminate() {}
void setDirtFlagForSounds() {}
void updateSoundsFromPausedEmiters(float, float) {}
