// The sounds emitters start: never null, carrying the play's factors, their
// volume and pitch changes written down as asked and the pitch clamped only
// where it is applied; an emitter bounds the sounds it keeps, and a holder's
// reference outlives the emitter's. A playing sound's callback runs once a
// frame, from its emitter's update or after the frame's updates; a false
// answer or a stop ends the sound.
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

namespace {

class Sounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        eSoundDevice::removeSmpls();
        soundCalls.clear();
        emitter = new eSndEmiterAmb;
        engine = createSmpl("objects//motorowka//engine.wav", false, false);
    }
    void TearDown() override { eSoundDevice::removeSmpls(); }

    eRef<eSndEmiterAmb> emitter;
    eSample* engine = nullptr;
};

TEST_F(Sounds, EachPlayIsANewSoundAndItsChangesAreNoted)
{
    eSound* a = emitter->play(engine, 0.0f, 1.0f, 0.0f);
    eSound* b = emitter->play(engine, 0.7f, 1.0f, 0.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getSample(), engine);
    EXPECT_EQ(a->getEmitter(), emitter.operator eSndEmiterAmb*());
    EXPECT_EQ(a->getGlobalVolume(), 0.0f) << "the play's volume is the sound's";
    EXPECT_EQ(b->getGlobalVolume(), 0.7f);

    soundCalls.clear();
    a->setGlobalVolume(0.15f * 0.2f);
    a->setGlobalPitch(0.8f);
    ASSERT_EQ(soundCalls.size(), 2u);
    EXPECT_EQ(soundCalls[0].kind, eSoundCall::SET_GLOBAL_VOLUME);
    EXPECT_EQ(soundCalls[0].volume, 0.15f * 0.2f);
    EXPECT_EQ(soundCalls[1].kind, eSoundCall::SET_GLOBAL_PITCH);
    EXPECT_EQ(soundCalls[1].pitch, 0.8f);
    for (const eSoundCall& c : soundCalls) {
        EXPECT_EQ(c.sound, a);
        EXPECT_EQ(c.emitter, emitter.operator eSndEmiterAmb*());
        EXPECT_STREQ(*c.sample, "objects\\\\motorowka\\\\engine.wav");
    }
}

TEST_F(Sounds, PitchIsClampedWhereItIsApplied)
{
    static const struct {
        float asked, applied;
    } kCases[] = {{3.0f, 2.5f}, {2.5f, 2.5f}, {1.34f, 1.34f}, {0.5f, 0.5f}, {0.1f, 0.5f}, {-1.0f, 0.5f}};
    eSound* sound = emitter->play(engine, 1.0f, 1.0f, 0.0f);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.asked);
        sound->setGlobalPitch(c.asked);
        EXPECT_EQ(sound->getGlobalPitch(), c.asked) << "kept as asked";
        EXPECT_EQ(soundCalls.back().pitch, c.asked);
        EXPECT_EQ(sound->appliedPitch(), c.applied);
    }
}

} // namespace
