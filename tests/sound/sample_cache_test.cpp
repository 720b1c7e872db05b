// The sample cache and the emitter calls as they are written down until
// samples play: one sample per name whatever its slashes and letter case,
// every call noted in order, and the cache emptied without leaking.
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

TEST(SampleCache, OneSamplePerName)
{
    eSoundDevice::removeSmpls();
    soundCalls.clear();
    eSample* a = createSmpl("pim/Landing.wav", false, false);
    EXPECT_STREQ(*a->getName(), "pim\\Landing.wav");
    EXPECT_EQ(createSmpl("PIM\\landing.WAV", true, true), a) << "same name ignoring case and slashes";
    eSample* b = createSmpl("pim/splash.wav", false, false);
    EXPECT_NE(b, a);
    ASSERT_EQ(eSoundDevice::samples.count, 2);
    EXPECT_EQ(a->getRefCount(), 1) << "the cache holds one reference, a hit adds none";

    ASSERT_EQ(soundCalls.size(), 3u);
    EXPECT_STREQ(*soundCalls[1].sample, "PIM\\landing.WAV");
    EXPECT_TRUE(soundCalls[1].speech);
    EXPECT_TRUE(soundCalls[1].noUpload);
    EXPECT_EQ(soundCalls[1].kind, eSoundCall::CREATE_SMPL);

    // A reference held elsewhere outlives the cache.
    eRef<eSample> kept = b;
    eSoundDevice::removeSmpls();
    EXPECT_EQ(eSoundDevice::samples.count, 0);
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_NE(createSmpl("pim/splash.wav", false, false), b) << "a new sample after the cache was emptied";
    eSoundDevice::removeSmpls();
}

TEST(SampleCache, EmitterCallsAreNoted)
{
    eSoundDevice::removeSmpls();
    soundCalls.clear();
    eRef<eSndEmiterAmb> emitter = new eSndEmiterAmb;
    eSample* s = createSmpl("steps/grass.wav", false, false);
    emitter->setMaterialType(0x4000);
    eSound* sound = emitter->play(s, 0.5f, 1.1f, 0.0f);
    ASSERT_NE(sound, nullptr) << "every play answers a sound";
    ASSERT_EQ(soundCalls.size(), 3u);
    EXPECT_EQ(soundCalls[1].kind, eSoundCall::SET_MATERIAL_TYPE);
    EXPECT_EQ(soundCalls[1].material, 0x4000);
    const eSoundCall& play = soundCalls[2];
    EXPECT_EQ(play.kind, eSoundCall::PLAY);
    EXPECT_EQ(play.emitter, emitter.operator eSndEmiterAmb*());
    EXPECT_STREQ(*play.sample, "steps\\grass.wav");
    EXPECT_EQ(play.volume, 0.5f);
    EXPECT_EQ(play.pitch, 1.1f);
    EXPECT_EQ(play.pan, 0.0f);
    EXPECT_EQ(play.material, 0x4000) << "later plays use the material";
    EXPECT_EQ(play.sound, sound);
    eSoundDevice::removeSmpls();
}
