// The game package's class catalogue: every class of it that exists is in
// the type registry under its name, id and parent, and gameRegistration
// names each of them; the rows no class answers yet are listed as pending.
#include "game/GameAutoreg.h"

#include "classCatalogue.h"

#include <gtest/gtest.h>

namespace {

// Holds the expected type catalogue as plain data and compares it, in a single test, with what the
// game package registers. Each row gives a class name, its id and the name of its direct parent.
// checkCatalogue takes the whole table and yields a value that must equal the one from
// gameRegistration. A parent may be another row or a class from outside the table: eSpeedUpPhysics
// leads to eWalkingPhysics, which has its own row, and from there to ePhysics, which has none.
// Where the parent has a row, it stands above its children. No two rows share an id, so give a new
// row an unused one.
const ClassRecord catalogue[] = {
    {"eHistory", 0x2dfc4, "Gadget"},
    {"ePadGadget", 0x2fbad, "Gadget"},
    {"ePadGadgetSim", 0x2ebad, "ePadGadget"},
    {"eVibrate", 0x2fbae, "Gadget"},
    {"ePadLookAtCtrl", 0x3c1a9215, "eLookAtCtrl"},
    {"ePadRot", 0x3c1a9105, "eLookAtCtrl"},
    {"eBasePhysics", 0x2df00, "Gadget"},
    {"eIcePhysics", 0x2df04, "ePhysics"},
    {"eSnowboardPhysics", 0x3b950c40, "eBasePhysics"},
    {"eStrafePhysics", 0x2dff2, "ePhysics"},
    {"eWalkingPhysics", 0x2df02, "ePhysics"},
    {"eSpeedUpPhysics", 0x2df08, "eWalkingPhysics"},
    {"ePushPhysics", 0x20832, "eWalkingPhysics"},
    {"eSwampRidePhysics", 0x2df11, "ePhysics"},
    {"eJumpPhysics", 0x2df03, "ePhysics"},
    {"eStrafeJumpPhysics", 0xa2dff2, "eJumpPhysics"},
    {"eSpringPhysics2", 0x25403, "eJumpPhysics"},
    {"eFlyingHelmetPhysics", 0x2fedc, "eJumpPhysics"},
    {"eEarWalkPhysics", 0x2df06, "ePhysics"},
    {"eEdgePhysics", 0x2df10, "ePhysics"},
    {"eWaterPhysics", 0x2df20, "ePhysics"},
    {"eWhalePhysics", 0x2df21, "ePhysics"},
    {"eObjectThrower", 0x2f0f0, "Gadget"},
    {"eFlyingObjectCtrl", 0x2f0f1, "Gadget"},
    {"eStrafeTarget", 0xba2dff2, "Gadget"},
    {"eFlyingEgg", 0x3bf45ddf, "Gadget"},
    {"eWaterBullet", 0x3ac45edf, "Gadget"},
    {"eGloveBullet", 0x3de45edf, "eWaterBullet"},
    {"eEggsFactory", 0x3bf54c3f, "Gadget"},
    {"eEggsNotStatic", 0x3bf54c40, "eEggsFactory"},
    {"eWaterTarget", 0x3bfa6dcd, "eEggTarget"},
    {"eGloveTarget", 0x3deabedf, "eEggTarget"},
    {"eFlyingTarget", 0x2f0f4, "Gadget"},
    {"ePowerUp", 0x2f550, "Gadget"},
    {"ePowerUpManager", 0x2f551, "Gadget"},
    {"eEnergy", 0x2dc45edf, "ePowerBar"},
    {"ePimKiller", 0x2f552, "Gadget"},
    {"eEnemyKiller", 0x2f553, "Gadget"},
    {"eAttackSphere", 0x2f554, "Gadget"},
    {"eCollisionCylinder", 0x2fc02, "eCollisionPrimitive"},
    {"eCollisionSphere", 0x2fc01, "eCollisionPrimitive"},
    {"eTraceGadget", 0x3bd8476a, "Gadget"},
    {"eCamera", 0xca4e7a1, "eObserver"},
    {"eGameCamera", 0xca4e7a2, "eCamera"},
    {"eCameraTarget", 0xca3e7a10, "Gadget"},
    {"eFollowCameraCtrl", 0x12455672, "eCameraTarget"},
    {"eSnowCameraCtrl", 0xca3e7a33, "eFollowCameraCtrl"},
    {"eDoubleCameraTarget", 0xca3e7a12, "eCameraTarget"},
    {"eMotorboatCameraCtrl", 0x123400cc, "eFollowCameraCtrl"},
    {"eMotorboatCameraCtrl4", 0x123400cf, "eFollowCameraCtrl"},
    {"eSplineHintFollowCameraCtrl", 0x123400cd, "eFollowCameraCtrl"},
    {"eSecondCameraTarget", 0xca3e7a20, "Gadget"},
    {"eGT2ndTarget", 0xca3e7a23, "eSecondCameraTarget"},
    {"eCameraShaker", 0xca3e7a11, "Gadget"},
    {"eCameraFOVCtrl", 0xca3e7a0f, "Gadget"},
    {"eBinoculars", 0xca3e7a44, "Gadget"},
    {"eCameraDeflector", 0xc3a0002, "Gadget"},
    {"eParentListener", 0x2cdf, "Gadget"},
    {"eHeroParent", 0x2cde, "Gadget"},
    {"eAddNode", 0x465719, "Gadget"},
    {"eObjectLinker", 0x2abf, "Gadget"},
    {"eSimpleCR", 0x3c4b9205, "Gadget"},
    {"eTimerGadget", 0x3b248df2, "eTextWriterFields2"},
    {"eScreenCounter", 0x3b258df2, "eTextWriterFields2"},
    {"eMoveTo", 0x4de45edf, "Gadget"},
    {"SimpleWalk", 0x3acededf, "Gadget"},
    {"eCylinderIsectGadget", 0x2dc4ffff, "Gadget"},
    {"eBugFinder", 0xfde45678, "Gadget"},
    {"ePlayerStart", 0xfde33390, "Gadget"},
    {"eWhaleRingManager", 0x3c1a9115, "Gadget"},
    {"eSetRotation", 0x3c1a9145, "eLookAtCtrl"},
    {"ePadSeqeunce", 0x3f1a9115, "Gadget"},
    {"eMultiLookAt", 0x3c1a9114, "Gadget"},
    {"eMultiLookAtTarget", 0x3c1a9116, "Gadget"},
    {"eObjectChain", 0x204c4, "Gadget"},
    {"eLookAtAndFollow", 0x204c5, "Gadget"},
    {"eTorpedoMode", 0x7074ed01, "eFSOp"},
    {"eKalmar", 0x1234321, "Gadget"},
    {"eFreeRotate", 0x1234322, "Gadget"},
    {"eGroupMsgForward", 0x3f1a9215, "Gadget"},
    {"ePersistentFloatRef", 0xeeef70a7, "Float"},
    {"eLightBlinker", 0x12344321, "Gadget"},
};

// The two sides come from separate places, the registration code and the table above, so a class
// added to or dropped from one has to be matched in the other. The array takes its length from its
// initialiser, so a new row needs no count updated here. On a mismatch EXPECT_EQ prints both
// values but not the class behind the difference; compare the rows with the classes
// gameRegistration names to find it. Ids such as 0xca3e7a10 and 0xfde45678 lie above 0x7fffffff,
// so the id field of ClassRecord can't become a signed 32-bit type: the braced rows would then be
// narrowing and fail to compile.
TEST(GameCatalogue, EachExistingClassHasItsIdAndParentAndIsCounted)
{
    // A class that exists but that gameRegistration leaves out changes the sum.
    EXPECT_EQ(gameRegistration(), checkCatalogue(catalogue));
}

} // namespace
