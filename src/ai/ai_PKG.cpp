/*
 * Refers to the class id of each listed class and adds the ids up, then hands the global music
 * manager to the static pool. The headers supply the declarations of the ids and of the two global
 * objects used at the end. Control runs straight through aiRegistration, which keeps no state of
 * its own.
 */
#include "ai/ai_PKG.h"

#include "ai/BeeAttack.h"
#include "ai/Boids.h"
#include "ai/Butterfly.h"
#include "ai/DirAttack.h"
#include "ai/StrafeCtrl.h"
#include "ai/aStar.h"
#include "ai/directionCtrl.h"
#include "ai/eEnemyMapUpgrader.h"
#include "ai/empty.h"
#include "ai/eFlockAway.h"
#include "ai/enemyMap.h"
#include "ai/flock.h"
#include "ai/flockEx.h"
#include "ai/followWPF.h"
#include "ai/groupCtrl.h"
#include "ai/groupManager.h"
#include "ai/naviCtrl.h"
#include "ai/npcPath.h"
#include "ai/pathCtrl.h"
#include "ai/pathFinder.h"
#include "ai/plaszczka.h"
#include "ai/targetingCtrl.h"
#include "ai/teleportCtrl.h"
#include "ai/walk.h"
#include "effects/ParticleManager.h"
#include "effects/WaterCircles.h"
#include "effects/particleCtrl.h"
#include "game/combat/Gravity.h"
#include "game/combat/bullet.h"
#include "game/combat/eBombaExplodujaca.h"
#include "game/combat/eFloatObject.h"
#include "game/combat/eHitForceCtrl.h"
#include "game/combat/eKolec.h"
#include "game/combat/eSwitelikPim.h"
#include "game/combat/floatCtrlObject.h"
#include "gadgets/AnimNotyfier.h"
#include "gadgets/FootPrints.h"
#include "gadgets/LinkToObject.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "gadgets/NeckCtrl.h"
#include "gadgets/RealTimeClock.h"
#include "gadgets/SplineBase.h"
#include "gadgets/Sczeki.h"
#include "gadgets/Spider.h"
#include "gadgets/SplineWalk.h"
#include "gadgets/eBaseball.h"
#include "gadgets/eCollisionCtrl.h"
#include "gadgets/eDisableGeo.h"
#include "gadgets/eBaseballBieg.h"
#include "gadgets/eBonusBieg.h"
#include "gadgets/eDzwig.h"
#include "gadgets/eMotorowki.h"
#include "gadgets/eReadySteadyGo.h"
#include "gadgets/rollCtrl.h"
#include "gadgets/splineFly.h"
#include "gadgets/splineSwim.h"
#include "gadgets/visibilityCtrl.h"
#include "script/StaticPool.h"
#include "sound/Snd.h"
#include "sound/musicManagerGCN.h"
#include "ui/CinemaMode.h"
#include "ui/TextWriter.h"
#include "ui/eAskYesNo.h"
#include "ui/eCredits.h"
#include "ui/eDemoPlayer.h"
#include "ui/eLevelChanger.h"
#include "ui/ePowerBar.h"
#include "ui/eSpeaking.h"
#include "ui/eTextWriterEx.h"

// A class joins the package with two edits: its header among the includes above and its id in the
// array. The array takes its size from the list, so no count has to be kept in step. The result
// depends on every id, but nothing here gives the number a meaning of its own; it changes whenever
// a class is added or removed.
unsigned aiRegistration()
{
    // In the package's order. Reading each id ties the class's registering
    // unit into the program; the classes of the package the game does not
    // have yet are left out until they are written.
    const unsigned ids[] = {
        eNPCMap_ClassID,
        ePathCtrl_ClassID,
        eWalk_ClassID,
        ePathFinder_ClassID,
        eEmptyCtrl_ClassID,
        eNaviCtrl_ClassID,
        eRndNavi_ClassID,
        eRndMapNavi_ClassID,
        eKasztanCtrl_ClassID,
        eAStar_ClassID,
        eNPCPath_ClassID,
        eNPCPathSegment_ClassID,
        eNPCSegmentArc_ClassID,
        eNPCSegmentLine_ClassID,
        eGroupManager_ClassID,
        eGroupCtrl_ClassID,
        eFlock_ClassID,
        eTargeting_ClassID,
        eBeeAttack_ClassID,
        eDirectionCtrl_ClassID,
        eFollowWPF_ClassID,
        eVisibilityCtrl_ClassID,
        eParticleCtrl_ClassID,
        eTeleportCtrl_ClassID,
        eWalkWPF_ClassID,
        eFlyWalkWPF_ClassID,
        eEnumNavi_ClassID,
        eFlockAway_ClassID,
        eFloatObject_ClassID,
        eCollisionCtrl_ClassID,
        eDisableGeo_ClassID,
        eBoids_ClassID,
        eButterfly_ClassID,
        eTextWriter_ClassID,
        eDirAttack_ClassID,
        eNeckCtrl_ClassID,
        eSzczeki_ClassID,
        eSnd_ClassID,
        eStaticSnd_ClassID,
        eExtraPosMultiCtrl_ClassID,
        eCinemaMode_ClassID,
        eFloatCtrlObject_ClassID,
        eSplineBase_ClassID,
        eSplineWalk_ClassID,
        eSplineFly_ClassID,
        eGravitation_ClassID,
        eBullet_ClassID,
        eFootPrints_ClassID,
        eAnimNotyfier_ClassID,
        eParticleManager_ClassID,
        eWaterCircles_ClassID,
        eFlockEx_ClassID,
        eLinkToObject_ClassID,
        eRollCtrl_ClassID,
        eSplineSwim_ClassID,
        eStrafeCtrl_ClassID,
        ePlaszczka_ClassID,
        eNearestNavi_ClassID,
        eMusicManager_ClassID,
        eHitForceCtrl_ClassID,
        eSwitelikPim_ClassID,
        eBombaExplodujaca_ClassID,
        ePowerBar_ClassID,
        eBaseball_ClassID,
        eLevelChanger_ClassID,
        eSpeaking_ClassID,
        eDemoPlayer_ClassID,
        eSpider_ClassID,
        eRealTimeClock_ClassID,
        eKolec_ClassID,
        eDzwig_ClassID,
        eBonusBieg_ClassID,
        eBaseballBieg_ClassID,
        eMotorowki_ClassID,
        eReadySteadyGo_ClassID,
        eTextWriterEx_ClassID,
        eEnemyMapUpgrader_ClassID,
        eAskYesNo_ClassID,
        eCredits_ClassID,
        ePowerBarIconModyfier_ClassID,
    };
    // The sum is unsigned because ids can be large: on overflow it wraps around, which is well
    // defined, where a signed sum would not be.
    unsigned sum = 0;
    // Adding up and returning the ids makes each read count. If the array were filled and then
    // ignored, an optimizer could drop the reads, and with them the references to the classes'
    // units.
    for (unsigned id : ids)
        sum += id;

    // This passes the address of an object that already exists and creates none, so the music
    // manager and the pool must both be usable by the time this function is called. Nothing here
    // remembers an earlier call: each call registers the gadget again.
    theStaticPool.registerGadget(&theMusicManager);
    return sum;
}
