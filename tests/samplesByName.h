// Samples cached by name only, as sound caches them while it is off: for
// tests whose application has started sound over a disc that lacks those
// sample files (with sound on, a new sample is read from the disc).
#pragma once

#include "sound/Sample.h"
#include "sound/SoundDevice.h"

#include <initializer_list>

// Looped ones loop over a short stretch (they have no data to play).
inline void cacheSamplesByName(std::initializer_list<const char*> names, bool looped = false)
{
    const bool off = eSoundDevice::isNoSound;
    eSoundDevice::isNoSound = true;
    for (const char* name : names) {
        eSample* s = createSmpl(name, false, false);
        if (looped)
            s->setLoop(0, 100);
    }
    eSoundDevice::isNoSound = off;
}
