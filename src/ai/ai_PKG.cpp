#include "ai/ai_PKG.h"

#include "gadgets/eDzwig.h"
#include "script/StaticPool.h"
#include "sound/musicManagerGCN.h"
#include "ui/eCredits.h"
#include "ui/eDemoPlayer.h"
#include "ui/eLevelChanger.h"

unsigned aiRegistration()
{
    // In the package's order; the classes it lists that the game does not
    // have yet are left out until they are written.
    const unsigned ids[] = {
        eMusicManager_ClassID,
        eLevelChanger_ClassID,
        eDemoPlayer_ClassID,
        eDzwig_ClassID,
        eCredits_ClassID,
    };
    unsigned sum = 0;
    for (unsigned id : ids)
        sum += id;

    theStaticPool.registerGadget(&theMusicManager);
    return sum;
}
