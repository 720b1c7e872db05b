// The engine's one-time set-up for tests that load levels the way the
// program does: its classes and gadgets registered and the key-data arena
// made, once per test program (doing either twice is fatal or drops keys).
#pragma once

#include "platform/vmuser.h"
#include "scene/engineRegistration.h"

inline void ensureEngine()
{
    static const bool ready = (engineRegistration(), vminit(), true);
    (void)ready;
}
