/*
 * Runs the four package registrations in a fixed order from a static's initialiser, so later calls
 * do nothing.
 */
#include "game/gamePackages.h"

#include "ai/ai_PKG.h"
#include "effects/particle_pkg.h"
#include "gadgets/mGadgets.h"
#include "game/GameAutoreg.h"

void registerGamePackages()
{
    static const bool registered = [] {
        gameRegistration();
        aiRegistration();
        particleRegistration();
        mGadgetsRegistration();
        return true;
    }();
    (void)registered;
}
