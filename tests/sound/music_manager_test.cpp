// The music manager and the sound calls the game's application object makes
// around levels and menus: mute and resume only on a change, the master
// volumes, the stereo mode, and the sample-cache purge and speech upload,
// written down as the sound device does not play yet.
#include "sound/musicManagerGCN.h"

#include "classRecord.h"
#include "ai/ai_PKG.h"
#include "core/CallLog.h"
#include "script/StaticPool.h"
#include "sound/Snd.h"
#include "sound/SoundDevice.h"
#include "staticPoolScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The manager, its mute flag and the mono flag are globals shared by the tests in this process, so
// each test starts with an empty call log and hands back the state it changed.
class MusicManager : public ::testing::Test {
protected:
    void SetUp() override { clearRecordedCalls(); }
    void TearDown() override
    {
        // Written to the globals directly, not through the setters, which would record calls. A
        // leftover mute or a volume of 0.25 would otherwise reach the next test.
        eMusicManager::isMuted = false;
        forceMonoOutput = false;
        theMusicManager.effectsVolume = theMusicManager.musicVolume = 1.0f;
    }
};

} // namespace

TEST_F(MusicManager, MuteAndTurnOnActOnlyOnAChange)
{
    // Not muted yet, so this turnOn has nothing to change and leaves no record. Five calls in this
    // test make just two records, one for each real change.
    theMusicManager.turnOn();
    theMusicManager.mute();
    theMusicManager.mute();
    EXPECT_TRUE(eMusicManager::isMuted);
    theMusicManager.turnOn();
    theMusicManager.turnOn();
    EXPECT_FALSE(eMusicManager::isMuted);
    const std::vector<std::string> expected = {"theMusicManager.mute", "theMusicManager.turnOn"};
    EXPECT_EQ(recordedCalls(), expected);
}

TEST_F(MusicManager, MasterVolumesAreKeptAndReadBack)
{
    // The two values differ, so a setter that wrote the other one's field would be caught by the
    // reads below.
    theMusicManager.setMasterSFXVolume(0.73f);
    theMusicManager.setMasterMusicVolume(0.25f);
    EXPECT_EQ(theMusicManager.getMasterSFXVolume(), 0.73f);
    EXPECT_EQ(theMusicManager.getMasterMusicVolume(), 0.25f);
    const std::vector<std::string> expected = {"theMusicManager.setMasterSFXVolume(0.73)",
                                               "theMusicManager.setMasterMusicVolume(0.25)"};
    EXPECT_EQ(recordedCalls(), expected);
}

TEST_F(MusicManager, StereoModeIsTheMonoFlag)
{
    // True means mono here, despite the setter's and the getter's names: the argument goes to
    // forceMonoOutput unchanged, and getStereoMode reads the same sense back.
    theMusicManager.setSteroMode(true);
    EXPECT_TRUE(forceMonoOutput);
    EXPECT_TRUE(theMusicManager.getStereoMode());
    theMusicManager.setSteroMode(false);
    EXPECT_FALSE(forceMonoOutput);
    EXPECT_FALSE(theMusicManager.getStereoMode());
    const std::vector<std::string> expected = {"theMusicManager.setSteroMode(mono)",
                                               "theMusicManager.setSteroMode(stereo)"};
    EXPECT_EQ(recordedCalls(), expected);
}

TEST_F(MusicManager, LevelCallsAreRecordedInOrder)
{
    eSnd::uploadAllSpeeches();
    theMusicManager.commitVolume();
    theMusicManager.postRestart();
    eSoundDevice::removeSmpls();
    eSoundDevice::purgeCache();
    // Five calls but two records: commitVolume, postRestart and removeSmpls leave nothing in the
    // log.
    const std::vector<std::string> expected = {"eSnd::uploadAllSpeeches", "eSoundDevice::purgeCache"};
    EXPECT_EQ(recordedCalls(), expected);
}

TEST(MusicManagerGadget, RegisteredAndPutInThePoolByTheAIPackage)
{
    StaticPoolScope pool;
    expectClassRecord({"eMusicManager", 0xff8a7791, "Gadget"});
    EXPECT_EQ(theMusicManager.getName(), eString("musicManager"));

    // The count before registration is also the index the new gadget gets, as the package adds
    // exactly one at the end.
    const int before = theStaticPool.getCount();
    aiRegistration();
    ASSERT_EQ(theStaticPool.getCount(), before + 1);
    EXPECT_EQ(theStaticPool.getGadget(before), &theMusicManager);
    // A second registration ends the process with code 1. EXPECT_EXIT runs it in a child process,
    // so this test's own pool is untouched.
    EXPECT_EXIT(aiRegistration(), ::testing::ExitedWithCode(1), "");
}

// A running game records calls for as long as it runs: both logs keep the
// newest calls and stay bounded.
TEST(CallRecords, KeepTheNewestCallsAndStayBounded)
{
    clearRecordedCalls();
    soundCalls.clear();
    // 20000 calls are more than twice the upper bound of 8192, so both logs have to drop old
    // entries on the way.
    for (int i = 0; i < 20000; i++) {
        recordCall("call %d", i);
        eSoundCall call;
        call.material = i;
        noteSoundCall(call);
    }
    const auto& lines = recordedCalls();
    EXPECT_GE(lines.size(), 4096u);
    EXPECT_LE(lines.size(), 8192u);
    EXPECT_EQ(lines.back(), "call 19999");
    // The last entry is call 19999, and the one at size - 4096 lies 4095 places before it: 19999 -
    // 4095 = 15904. A gap among the newest 4096 would shift this number.
    EXPECT_EQ(lines[lines.size() - 4096], "call 15904");
    EXPECT_GE(soundCalls.size(), 4096u);
    EXPECT_LE(soundCalls.size(), 8192u);
    EXPECT_EQ(soundCalls.back().material, 19999);
    EXPECT_EQ(soundCalls[soundCalls.size() - 4096].material, 15904);
    clearRecordedCalls();
    soundCalls.clear();
}
