/*
 * Ties the game's classes into the program by reading one class-id variable for each of them. The
 * variables are defined outside this function, so reading them leaves references that the linker
 * has to resolve. When classes sit in a static library, an object file that nothing refers to is
 * not linked, and static registration inside it would then not run. The function gathers the ids
 * in a local array and adds them up; it keeps no state and creates no object.
 */
#include "game/GameAutoreg.h"

#include "gadgets/BugFinder.h"
#include "gadgets/ParentListener.h"
#include "gadgets/StringParser.h"
#include "gadgets/TraceGadget.h"
#include "gadgets/addNode.h"
#include "gadgets/eFreeRotate.h"
#include "gadgets/eGroupMsgForward.h"
#include "gadgets/eLightBlinker.h"
#include "gadgets/eKalmar.h"
#include "gadgets/eMultiLookAt.h"
#include "gadgets/eObjectChain.h"
#include "gadgets/ePadRot.h"
#include "gadgets/eSetRotation.h"
#include "gadgets/eWhaleRing.h"
#include "gadgets/isectGadget.h"
#include "gadgets/linkToHero.h"
#include "gadgets/moveTo.h"
#include "gadgets/padLookAtCtrl.h"
#include "gadgets/simpleCR.h"
#include "gadgets/vibration.h"
#include "game/PersistentFloatRef.h"
#include "game/camera/Binoculars.h"
#include "game/camera/CameraDeflector.h"
#include "game/camera/CameraTarget.h"
#include "game/camera/DoubleCameraTarget.h"
#include "game/camera/FollowCameraCtrl.h"
#include "game/camera/GCamera.h"
#include "game/camera/GameCamera.h"
#include "game/camera/SecondCameraTarget.h"
#include "game/camera/SnowCameraCtrl.h"
#include "game/camera/camera.h"
#include "game/combat/FlyingObject.h"
#include "game/combat/PowerUp.h"
#include "game/combat/combat.h"
#include "game/combat/eggFactory.h"
#include "game/combat/energy.h"
#include "game/combat/flyingEgg.h"
#include "game/combat/gloveBullet.h"
#include "game/combat/murokAttack.h"
#include "game/combat/waterTarget.h"
#include "game/hero/BasePhysics.h"
#include "game/hero/ear.h"
#include "game/hero/edge.h"
#include "game/hero/flyingHelmet.h"
#include "game/hero/history.h"
#include "game/hero/ice.h"
#include "game/hero/SnowboardPhysics.h"
#include "game/hero/jumping.h"
#include "game/hero/padgadget.h"
#include "game/hero/pushableObject.h"
#include "game/hero/speedup.h"
#include "game/hero/springtrunk.h"
#include "game/hero/strafePhysics.h"
#include "game/hero/swampride.h"
#include "game/hero/walking.h"
#include "game/hero/waterphysics.h"
#include "game/hero/whalePhysics.h"
#include "script/collision.h"
#include "ui/TorpedoMode.h"
#include "ui/timerGadget.h"

// An entry needs the header that declares its id among the includes above, so a new class takes a
// line in the array and, if not yet there, an include. Taking an entry out still compiles; the
// loss would show only once something asks for a class that no other reference has linked in. The
// array is filled from the variables on each call, so nothing depends on an earlier call.
unsigned gameRegistration()
{
    // In the catalogue's order; the classes it lists that the game does not
    // have yet are left out until they are written.
    const unsigned ids[] = {
        eHistory_ClassID,
        ePadGadget_ClassID,
        ePadGadgetSim_ClassID,
        eVibrate_ClassID,
        ePadLookAtCtrl_ClassID,
        ePadRot_ClassID,
        eBasePhysics_ClassID,
        eIcePhysics_ClassID,
        eSnowboardPhysics_ClassID,
        eStrafePhysics_ClassID,
        eWalkingPhysics_ClassID,
        eSpeedUpPhysics_ClassID,
        ePushPhysics_ClassID,
        eSwampRidePhysics_ClassID,
        eJumpPhysics_ClassID,
        eStrafeJumpPhysics_ClassID,
        eSpringPhysics2_ClassID,
        eFlyingHelmetPhysics_ClassID,
        eEarWalkPhysics_ClassID,
        eEdgePhysics_ClassID,
        eWaterPhysics_ClassID,
        eWhalePhysics_ClassID,
        eObjectThrower_ClassID,
        eFlyingObjectCtrl_ClassID,
        eStrafeTarget_ClassID,
        eFlyingEgg_ClassID,
        eWaterBullet_ClassID,
        eGloveBullet_ClassID,
        eEggsFactory_ClassID,
        eEggsNotStatic_ClassID,
        eWaterTarget_ClassID,
        eGloveTarget_ClassID,
        eFlyingTarget_ClassID,
        ePowerUp_ClassID,
        ePowerUpManager_ClassID,
        eEnergy_ClassID,
        ePimKiller_ClassID,
        eEnemyKiller_ClassID,
        eAttackSphere_ClassID,
        eCollisionCylinder_ClassID,
        eCollisionSphere_ClassID,
        eTraceGadget_ClassID,
        eCamera_ClassID,
        eGameCamera_ClassID,
        eCameraTarget_ClassID,
        eFollowCameraCtrl_ClassID,
        eSnowCameraCtrl_ClassID,
        eDoubleCameraTarget_ClassID,
        eMotorboatCameraCtrl_ClassID,
        eMotorboatCameraCtrl4_ClassID,
        eSplineHintFollowCameraCtrl_ClassID,
        eSecondCameraTarget_ClassID,
        eGT2ndTarget_ClassID,
        eCameraShaker_ClassID,
        eCameraFOVCtrl_ClassID,
        eBinoculars_ClassID,
        eCameraDeflector_ClassID,
        eParentListener_ClassID,
        eHeroParent_ClassID,
        eAddNode_ClassID,
        eObjectLinker_ClassID,
        eSimpleCR_ClassID,
        eTimerGadget_ClassID,
        eScreenCounter_ClassID,
        eMoveTo_ClassID,
        SimpleWalk_ClassID,
        eCylinderIsectGadget_ClassID,
        eBugFinder_ClassID,
        ePlayerStart_ClassID,
        eWhaleRingManager_ClassID,
        eSetRotation_ClassID,
        ePadSeqeunce_ClassID,
        eMultiLookAt_ClassID,
        eMultiLookAtTarget_ClassID,
        eObjectChain_ClassID,
        eLookAtAndFollow_ClassID,
        eTorpedoMode_ClassID,
        eKalmar_ClassID,
        eFreeRotate_ClassID,
        eGroupMsgForward_ClassID,
        ePersistentFloatRef_ClassID,
        eLightBlinker_ClassID,
    };
    // Unsigned because ids may use all 32 bits, as the 0xeeef70a7 that ePersistentFloatRef
    // registers with does, and only unsigned overflow is defined to wrap. Adding 0x20000000 to
    // that id, for example, gives 0x0eef70a7.
    unsigned sum = 0;
    // The loop takes its length from the array, so there is no separate count to keep in step when
    // an entry is added.
    for (unsigned id : ids)
        sum += id;
    // Returning the sum gives the reads a use. If the result were dropped inside the function, the
    // compiler could remove the array and the references with it.
    return sum;
}
