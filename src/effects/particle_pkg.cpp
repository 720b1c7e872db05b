/*
 * Ties the effect classes into the program and readies the package's shared objects at start-up.
 * Reading the class ids makes the linker keep the units that define them; after that the two
 * full-screen gadgets are registered and the sine table is filled.
 */
#include "effects/particle_pkg.h"

#include "effects/FSMB.h"
#include "effects/FSSprite.h"
#include "effects/OMB.h"
#include "effects/Lisajoux.h"
#include "effects/SkyManager.h"
#include "effects/electricity.h"
#include "effects/emiter.h"
#include "effects/mark.h"
#include "effects/particleSet.h"
#include "effects/prtctrl.h"
#include "effects/rain.h"
#include "effects/shadows.h"
#include "effects/snow.h"
#include "effects/forrestFlakes.h"
#include "effects/lavalFlakes.h"
#include "effects/planktonFlakes.h"
#include "effects/bubbleFlakes.h"
#include "script/StaticPool.h"

unsigned particleRegistration()
{
    // In the package's order: every effect class, so that each is linked in
    // and its type record registered.
    const unsigned ids[] = {
        eParticleSet_ClassID,
        eParticleEmiter_ClassID,
        ePointEmiter_ClassID,
        eLineEmiter_ClassID,
        ePlaneEmiter_ClassID,
        eSphereEmiter_ClassID,
        eGlobalCtrl_ClassID,
        ePosCtrl_ClassID,
        eRotCtrl_ClassID,
        eColorCtrl_ClassID,
        eOscilationCtrl_ClassID,
        eSnow_ClassID,
        eForrestFlakes_ClassID,
        eLavaFlakes_ClassID,
        eParticleGeometry_ClassID,
        eMarkModifier_ClassID,
        eMarks_ClassID,
        eIceCubeMarks_ClassID,
        eRain_ClassID,
        eLisajoux_ClassID,
        eSkyManager_ClassID,
        ePlanktonFlakes_ClassID,
        eBubbleFlakes_ClassID,
        eElectricity_ClassID,
        eElectricityModyfier_ClassID,
        eOMB_ClassID,
        eFSSprite_ClassID,
        eFSMB_ClassID,
        eShadowCaster_ClassID,
        eShadowManager_ClassID,
    };
    // Adding the ids up gives the reads a result; being unsigned, the sum wraps without harm.
    unsigned sum = 0;
    for (unsigned id : ids)
        sum += id;

    theStaticPool.registerGadget(&theFSSprite);
    theStaticPool.registerGadget(&theFSMB);
    // The table is static and holds zeros until this call, so it must run before anything looks up
    // a sine.
    ePrtLookUp::fillSinfTbl();
    return sum;
}
