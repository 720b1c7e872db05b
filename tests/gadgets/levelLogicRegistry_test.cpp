// After start-up every gameplay gadget class of the combat and level-gadget
// packages is in the type registry, found by its name and by its class id,
// under its registry parent (which differs from the C++ base in places); the
// classes not written yet are listed as pending. Eleven of these classes are
// named by no registration function and rely on their own initialisers.
#include "ai/ai_PKG.h"
#include "gadgets/mGadgets.h"
#include "game/GameAutoreg.h"

#include "classCatalogue.h"
#include "script/Property.h"
#include "script/parserTest.h"
#include "staticPoolScope.h"

#include <gtest/gtest.h>

namespace {

const ClassRecord gadgetClasses[] = {
    {"ePowerUpManager", 0x2f551, "Gadget"},
    {"ePowerUp", 0x2f550, "Gadget"},
    {"eEnergy", 0x2dc45edf, "ePowerBar"},
    {"eEggTarget", 0x3bf45dcd, "Gadget"},
    {"eFlyingEgg", 0x3bf45ddf, "Gadget"},
    {"eEggsNotStatic", 0x3bf54c40, "eEggsFactory"},
    {"eMultiTargetThrower", 0x3bf54ddf, "Gadget"},
    {"eObjectThrower", 0x2f0f0, "Gadget"},
    {"eFlyingTarget", 0x2f0f4, "Gadget"},
    {"eFlyingObjectCtrl", 0x2f0f1, "Gadget"},
    {"eWaterBullet", 0x3ac45edf, "Gadget"},
    {"eGloveBullet", 0x3de45edf, "eWaterBullet"},
    {"eWaterTarget", 0x3bfa6dcd, "eEggTarget"},
    {"eGloveTarget", 0x3deabedf, "eEggTarget"},
    {"eSplineBase", 0x3bb4fde7, "Gadget"},
    {"eSplineWalk", 0x3b93177b, "eSplineBase"},
    {"eSplineFly", 0x3b93187b, "eSplineBase"},
    {"eSplineSwim", 0x3b93287c, "eSplineBase"},
    {"eBaseballBieg", 0x3bcfe7e9, "eSplineWalk"},
    {"eBonusBieg", 0x3bcfe7e4, "eBaseballBieg"},
    {"eMotorowki", 0x3a173f0e, "eSplineWalk"},
    {"eBaseball", 0x3c05b6e0, "ePowerBar"},
    {"eDzwig", 0x3bb66553, "Gadget"},
    {"eDzwigSoundCallback", 0x9983556, "eSoundCallback"},
    {"eReadySteadyGo", 0x3b97b235, "Gadget"},
    {"eWhaleRingManager", 0x3c1a9115, "Gadget"},
    {"eNeckCtrl", 0x3bb4efbe, "eLookAtCtrl"},
    {"ePadRot", 0x3c1a9105, "eLookAtCtrl"},
    {"eSetRotation", 0x3c1a9145, "eLookAtCtrl"},
    {"eMultiLookAt", 0x3c1a9114, "Gadget"},
    {"eMultiLookAtTarget", 0x3c1a9116, "Gadget"},
    {"eRealTimeClock", 0x3a2cb899, "Gadget"},
    {"eExtraPosMultiCtrl", 0x9710affa, nullptr},
    {"eRollCtrl", 0xf001a031, "Gadget"},
    {"eObjectChain", 0x204c4, "Gadget"},
    {"eLookAtAndFollow", 0x204c5, "Gadget"},
    {"eLinkToObject", 0x3ba2cfff, "Gadget"},
    {"eKalmar", 0x1234321, "Gadget"},
    {"eFreeRotate", 0x1234322, "Gadget"},
    {"eActivate", 0x358e5a86, "Gadget"},
    {"eGroupMsgForward", 0x3f1a9215, "Gadget"},
    {"eAddNode", 0x465719, "Gadget"},
    {"eAddFX", 0x465720, "Gadget"},
    {"eCloneChild", 0x3d819cf1, "Gadget"},
    {"eAddPowerUp", 0x3e1ca1fd, "Gadget"},
    {"eVisibilityCtrl", 0xfac13020, "Gadget"},
    {"eCollisionCtrl", 0x38f55765, "Gadget"},
    {"eDisableGeo", 0x3ac241bb, "Gadget"},
    {"eLightBlinker", 0x12344321, "Gadget"},
    {"eAnimNotyfier", 0x3b272876, "Gadget"},
    {"eAskXRefAboutFrame", 0x87ef0123, "Gadget"},
    {"eGotoNavi", 0x2dfe4, "Gadget"},
    {"eSphereIsectGadget", 0x2dc4fffe, "Gadget"},
    {"eCylinderIsectGadget", 0x2dc4ffff, "Gadget"},
    {"eFootPrints", 0x3b46ec8f, "Gadget"},
    {"eSpider", 0x3b9365f6, "Gadget"},
    {"eSzczeki", 0x3ac96859, "Gadget"},
    {"ePlayerStart", 0xfde33390, "Gadget"},
    {"ePim3L01BoxZoneCameraInstaller", 0xfde33391, "Gadget"},
    {"eBugFinder", 0xfde45678, "Gadget"},
    {"eXformsContinuityChecker", 0xfd245678, "Gadget"},
    {"eMtlConverter", 0xfde45679, "Gadget"},
    {"eShowCMeshes", 0xfde4567a, "Gadget"},
};

TEST(LevelLogicRegistry, EveryGadgetClassResolvesByNameAndIdAfterStartUp)
{
    // The package hooks the game's start-up calls, in its order.
    StaticPoolScope pool;
    gameRegistration();
    aiRegistration();
    mGadgetsRegistration();
    checkCatalogue(gadgetClasses);
}

// Scripts find the classes by name: a script declaring them compiles though
// no archive has named them, and the visibility switch's property is taken
// under its own section name.
TEST(LevelLogicRegistry, AScriptDeclaringTheGadgetsCompiles)
{
    StaticPoolScope pool;
    gameRegistration();
    aiRegistration();
    mGadgetsRegistration();
    eRef<Namespace> ns = parsertest::compile("actor Logic {\n"
                                             " gadget eActivate act\n"
                                             " gadget eAddPowerUp item\n"
                                             " gadget eCloneChild copies\n"
                                             " gadget eVisibilityCtrl shown\n"
                                             " gadget eCollisionCtrl solid\n"
                                             " gadget eDisableGeo geo\n"
                                             " gadget eLightBlinker lights\n"
                                             " gadget eAnimNotyfier frames\n"
                                             " gadget ePlayerStart pim01\n"
                                             " gadget ePim3L01BoxZoneCameraInstaller zone\n"
                                             " prop act.type = 1\n"
                                             " prop copies.numClones = 2\n"
                                             " prop visibility.show = true\n"
                                             " prop pim01.yaw = 90\n"
                                             " prop frames.frameA = 10\n"
                                             " default state S { prop visibility.show = false }\n"
                                             "}\n");
    ASSERT_NE(ns, nullptr);
    StringProperty* show = ns->findStringProp("visibility.show");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->getValue(), "true");
}

} // namespace
