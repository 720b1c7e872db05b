// The AI package's class catalogue: every class of it that exists is in the
// type registry under its name and id, and aiRegistration names each of them
// (the sum of their ids); the rows no class answers yet are listed as
// pending.
#include "ai/ai_PKG.h"

#include "classCatalogue.h"
#include "staticPoolScope.h"

#include <gtest/gtest.h>

namespace {

// In the package's order: names and ids; the path movers' and the
// controllers' rows also give their registry parents (the runner counts as a
// walker).
const ClassRecord catalogue[] = {
    {"eNPCMap", 0xa10000ff, nullptr},
    {"ePathCtrl", 0xf0010020, nullptr},
    {"eWalk", 0xf0010024, nullptr},
    {"ePathFinder", 0xf0012020, nullptr},
    {"eEmptyCtrl", 0xf0010029, "ePathCtrl"},
    {"eNaviCtrl", 0xfe010020, nullptr},
    {"eRndNavi", 0xfe010030, nullptr},
    {"eRndMapNavi", 0xfefe0030, nullptr},
    {"eKasztanCtrl", 0xf0a10029, "eEmptyCtrl"},
    {"eAStar", 0x12ab200, nullptr},
    {"eNPCPath", 0x12bd, nullptr},
    {"eNPCPathSegment", 0x12ba, nullptr},
    {"eNPCSegmentArc", 0x12bc, nullptr},
    {"eNPCSegmentLine", 0x12bb, nullptr},
    {"eGroupManager", 0xfa9283, nullptr},
    {"eGroupCtrl", 0xfa013020, nullptr},
    {"eFlock", 0xf001a029, "ePathCtrl"},
    {"eTargeting", 0xf002a029, "eEmptyCtrl"},
    {"eBeeAttack", 0xf0a2a029, "ePathCtrl"},
    {"eDirectionCtrl", 0xfebe, "Gadget"},
    {"eFollowWPF", 0xf0c1a029, "ePathCtrl"},
    {"eVisibilityCtrl", 0xfac13020, nullptr},
    {"eParticleCtrl", 0xface3020, nullptr},
    {"eTeleportCtrl", 0xfac13022, "Gadget"},
    {"eWalkWPF", 0xf0c10024, nullptr},
    {"eFlyWalkWPF", 0xfac10024, nullptr},
    {"eEnumNavi", 0xfec10030, nullptr},
    {"eFlockAway", 0x3ce70e18, "eFlock"},
    {"eFloatObject", 0x3a5611b7, "Gadget"},
    {"eCollisionCtrl", 0x38f55765, nullptr},
    {"eDisableGeo", 0x3ac241bb, nullptr},
    {"eBoids", 0x3b061261, "Gadget"},
    {"eButterfly", 0x3bf56ddf, "Gadget"},
    {"eTextWriter", 0x3b238df2, nullptr},
    {"eDirAttack", 0x3a24c384, "Gadget"},
    {"eNeckCtrl", 0x3bb4efbe, nullptr},
    {"eSzczeki", 0x3ac96859, nullptr},
    {"eSnd", 0x39d5a028, nullptr},
    {"eStaticSnd", 0x39d5a029, nullptr},
    {"eExtraPosMultiCtrl", 0x9710affa, nullptr},
    {"eCinemaMode", 0x394321f4, nullptr},
    {"eFloatCtrlObject", 0x3a5612b8, "eFloatObject"},
    {"eSplineBase", 0x3bb4fde7, "Gadget"},
    {"eSplineWalk", 0x3b93177b, "eSplineBase"},
    {"eSplineFly", 0x3b93187b, "eSplineBase"},
    {"eGravitation", 0x3bd892f0, "Gadget"},
    {"eBullet", 0x3b2d7566, "Gadget"},
    {"eFootPrints", 0x3b46ec8f, nullptr},
    {"eAnimNotyfier", 0x3b272876, nullptr},
    {"eParticleManager", 0x3b8b1f8c, nullptr},
    {"eWaterCircles", 0x3dc2f58a, "Gadget"},
    {"eFlockEx", 0xf001a030, "eFlock"},
    {"eLinkToObject", 0x3ba2cfff, nullptr},
    {"eRollCtrl", 0xf001a031, nullptr},
    {"eSplineSwim", 0x3b93287c, "eSplineBase"},
    {"eStrafeCtrl", 0x3a8c5fc6, "ePathCtrl"},
    {"ePlaszczka", 0xf0c1a024, "eWalk"},
    {"eNearestNavi", 0xfe010131, nullptr},
    {"eMusicManager", 0xff8a7791, nullptr},
    {"eHitForceCtrl", 0x3d33d5b7, "Gadget"},
    {"eSwitelikPim", 0x3d50e749, "Gadget"},
    {"eBombaExplodujaca", 0x3dec4bc6, "Gadget"},
    {"ePowerBar", 0x3c6f95aa, nullptr},
    {"eBaseball", 0x3c05b6e0, "ePowerBar"},
    {"eLevelChanger", 0x3d2646a2, nullptr},
    {"eSpeaking", 0x3bf132fa, nullptr},
    {"eDemoPlayer", 0x3d3b21e9, nullptr},
    {"eSpider", 0x3b9365f6, nullptr},
    {"eRealTimeClock", 0x3a2cb899, nullptr},
    {"eKolec", 0x3d0fb836, "Gadget"},
    {"eDzwig", 0x3bb66553, nullptr},
    {"eBonusBieg", 0x3bcfe7e4, "eBaseballBieg"},
    {"eBaseballBieg", 0x3bcfe7e9, "eSplineWalk"},
    {"eMotorowki", 0x3a173f0e, "eSplineWalk"},
    {"eReadySteadyGo", 0x3b97b235, "Gadget"},
    {"eTextWriterEx", 0x3f39ac2f, nullptr},
    {"eEnemyMapUpgrader", 0x3a5eb586, nullptr},
    {"eAskYesNo", 0x38339aa6, nullptr},
    {"eCredits", 0x3b601778, nullptr},
    {"ePowerBarIconModyfier", 0x301242, nullptr},
};

TEST(AiCatalogue, EachExistingClassHasItsIdAndIsCounted)
{
    const unsigned sum = checkCatalogue(catalogue);
    // A class that exists but that aiRegistration leaves out changes the sum.
    StaticPoolScope pool;
    EXPECT_EQ(aiRegistration(), sum);
}

} // namespace
