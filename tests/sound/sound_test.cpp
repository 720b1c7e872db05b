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

TEST_F(Sounds, EmitterKeepsItsNewestSoundsAndHoldersKeepTheirs)
{
    eRef<eSound> held = emitter->play(engine, 1.0f, 1.0f, 0.0f);
    eWeakRef<eSound> second = emitter->play(engine, 1.0f, 1.0f, 0.0f);
    for (std::size_t i = 0; i < eSndEmiter::kKeptSounds; ++i)
        emitter->play(engine, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(emitter->getSounds().size(), eSndEmiter::kKeptSounds);
    EXPECT_EQ(second.get(), nullptr) << "dropped by the emitter";
    EXPECT_EQ(held->getRefCount(), 1) << "alive through its holder alone";

    eWeakRef<eSound> newest = emitter->getSounds().back().operator eSound*();
    emitter->restart(nullptr);
    EXPECT_TRUE(emitter->getSounds().empty());
    EXPECT_EQ(newest.get(), nullptr) << "a restart drops every sound";
}

// Counts its updates and answers as told.
class CountingCallback : public eSoundCallback {
public:
    int updates = 0;
    bool keep = true;
    float lastStep = -1.0f, lastTime = -1.0f;
    bool update(eSound*, eAnimate*, float step, float time) override
    {
        ++updates;
        lastStep = step;
        lastTime = time;
        return keep;
    }
};

TEST_F(Sounds, EachFrameRunsAPlayingSoundsCallbackOnce)
{
    eRef<CountingCallback> shaper(new CountingCallback);
    eRef<eSound> sound = emitter->play(engine, shaper);
    emitter->play(engine, 1.0f, 1.0f, 0.0f); // no callback: nothing to run
    // A frame whose tree update reaches the emitter: the refresh after it
    // leaves the sound alone.
    setDirtFlagForSounds();
    EXPECT_TRUE(sound->isDirty());
    emitter->update(nullptr, 0.5f, 3.0f, nullptr, false);
    updateSoundsFromPausedEmiters(3.0f, 0.5f);
    EXPECT_EQ(shaper->updates, 1);
    EXPECT_EQ(shaper->lastTime, 3.0f);
    // A frame in which the emitter is not updated (paused): the refresh
    // runs it, with the scene's time and step.
    setDirtFlagForSounds();
    updateSoundsFromPausedEmiters(4.0f, 0.25f);
    EXPECT_EQ(shaper->updates, 2);
    EXPECT_EQ(shaper->lastStep, 0.25f);
    EXPECT_EQ(shaper->lastTime, 4.0f);
    EXPECT_FALSE(sound->isDirty());
    // Without a frame's mark the refresh has nothing to do.
    updateSoundsFromPausedEmiters(5.0f, 0.25f);
    EXPECT_EQ(shaper->updates, 2);
}

TEST_F(Sounds, AFalseAnswerOrAStopEndsTheSound)
{
    for (const bool byCallback : {true, false}) {
        SCOPED_TRACE(byCallback ? "callback" : "stop");
        eRef<CountingCallback> shaper(new CountingCallback);
        shaper->keep = !byCallback;
        eRef<eSound> sound = emitter->play(engine, shaper);
        soundCalls.clear();
        if (byCallback)
            emitter->updateSounds(nullptr, 0.5f, 1.0f, false);
        else
            sound->stop();
        EXPECT_FALSE(sound->isPlaying());
        EXPECT_TRUE(emitter->getSounds().empty()) << "off its emitter";
        ASSERT_EQ(soundCalls.size(), 1u);
        EXPECT_EQ(soundCalls[0].kind, eSoundCall::STOP);
        EXPECT_EQ(soundCalls[0].sound, sound.operator eSound*());
        sound->stop(); // a second stop changes nothing
        EXPECT_EQ(soundCalls.size(), 1u);
        const int before = shaper->updates;
        setDirtFlagForSounds();
        emitter->updateSounds(nullptr, 0.5f, 1.0f, false);
        updateSoundsFromPausedEmiters(1.0f, 0.5f);
        EXPECT_EQ(shaper->updates, before) << "an ended sound's callback runs no more";
    }
}

TEST_F(Sounds, ShapedLoopsOutliveOneShotsAndTheirEmitter)
{
    eRef<CountingCallback> shaper(new CountingCallback);
    eRef<eSound> loop = emitter->play(engine, shaper);
    for (std::size_t i = 0; i < 2 * eSndEmiter::kKeptSounds; ++i)
        emitter->play(engine, 1.0f, 1.0f, 0.0f);
    EXPECT_TRUE(loop->isPlaying()) << "one-shots make room first";
    EXPECT_EQ(emitter->getSounds().front().operator eSound*(), loop.operator eSound*());

    // A restart stops what it drops, held or not.
    emitter->restart(nullptr);
    EXPECT_FALSE(loop->isPlaying());

    eRef<eSound> held = emitter->play(engine, shaper);
    emitter = nullptr;
    EXPECT_EQ(held->getEmitter(), nullptr) << "no pointer to a gone emitter";
    EXPECT_FALSE(held->isPlaying());
    held->stop();
    setDirtFlagForSounds();
    updateSoundsFromPausedEmiters(1.0f, 0.5f);
}

} // namespace
