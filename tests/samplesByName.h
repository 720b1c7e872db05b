// Samples cached by name only, as sound caches them while it is off: for
// tests whose application has started sound over a disc that lacks those
// sample files (with sound on, a new sample is read from the disc).
#pragma once

#include "sound/SoundDevice.h"

#include <initializer_list>

inline void cacheSamplesByName(std::initializer_list<const char*> names)
{
    const bool off = eSoundDevice::isNoSound;
    eSoundDevice::isNoSound = true;
    for (const char* name : names)
        createSmpl(name, false, false);
    eSoundDevice::isNoSound = off;
}
