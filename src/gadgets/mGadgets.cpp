#include "gadgets/mGadgets.h"

#include "ui/eBonusShooting.h"

unsigned mGadgetsRegistration()
{
    // The package's five classes (eActivate, eAddPowerUp, eCloneChild,
    // eTargetGenerator, eBonusShooting) are added to the sum as they are
    // written; only eBonusShooting exists yet.
    return eBonusShooting_ClassID;
}
