#include "gadgets/mGadgets.h"

unsigned mGadgetsRegistration()
{
    // The package's five classes (eActivate, eAddPowerUp, eCloneChild,
    // eTargetGenerator, eBonusShooting) are added to the sum as they are
    // written; none exists yet.
    return 0;
}
