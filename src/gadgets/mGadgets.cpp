#include "gadgets/mGadgets.h"

#include "ai/eTargetGenerator.h"
#include "ui/eBonusShooting.h"

unsigned mGadgetsRegistration()
{
    // The package's five classes (eActivate, eAddPowerUp, eCloneChild,
    // eTargetGenerator, eBonusShooting) are added to the sum as they are
    // written; only eTargetGenerator and eBonusShooting exist yet.
    return eTargetGenerator_ClassID + eBonusShooting_ClassID;
}
