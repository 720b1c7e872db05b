// The engine's one-time set-up for tests that load levels the way the
// program does: its classes and gadgets registered, the game's packages with
// them as the program registers them (so that level scripts naming the
// static pool's gadgets, such as "musicManager", compile as in the game), and
// the key-data arena made, once per test program (doing either twice is
// fatal or drops keys).
#pragma once

#include "game/gamePackages.h"
#include "platform/vmuser.h"
#include "scene/engineRegistration.h"

inline void ensureEngine()
{
    static const bool ready = (engineRegistration(), registerGamePackages(), vminit(), true);
    (void)ready;
}
