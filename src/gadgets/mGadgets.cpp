#include "gadgets/mGadgets.h"

#include "ai/eTargetGenerator.h"
#include "gadgets/eActivate.h"
#include "gadgets/eAddPowerUp.h"
#include "gadgets/eCloneChild.h"
#include "ui/eBonusShooting.h"

unsigned mGadgetsRegistration()
{
    // Reading the ids is what keeps the five classes, and so their
    // registering initialisers, in the program.
    return eActivate_ClassID + eAddPowerUp_ClassID + eCloneChild_ClassID + eTargetGenerator_ClassID +
           eBonusShooting_ClassID;
}
