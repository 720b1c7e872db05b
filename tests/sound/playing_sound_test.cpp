// Playing sounds: the frame's update as its emitter drives it (a one-shot out
// of hearing is dropped, a loop leaves and comes back with its voice, the
// callback's false ends it, a one-shot that has played out ends), the values
// sent to the voice (pitch held to 0.5 … 2.5, pan to -1 … 1), stop, pause
// and resume, the empty sound while sound is off, and the record.
#include "soundScene.h"

#include "core/Archive.h"
#include "scene/sceneTestUtil.h"
#include "sound/SoundCtrl.h"

#include "ax/mix.h"

#include <gtest/gtest.h>

namespace {

// The scene is declared first, so the sound device is up before the emitter is made and still
// there when the emitter goes.
class PlayingSound : public testing::Test {
protected:
    SoundScene scene{"playing"};
    eRef<TestEmitter> emitter{new TestEmitter};
};

TEST_F(PlayingSound, TheUpdateFollowsHearing)
{
    // One frame: whether the emitter hears it, what the callback answers,
    // whether the voice has played out meanwhile; then what the update
    // answers and whether a voice plays.
    struct Step {
        bool audible, callbackKeeps, voiceEnded;
        bool kept, voiceActive;
    };
    // In the rows where a one-shot that was playing ends, kept is false while voiceActive stays
    // true: the update only answers that the sound is over and does not silence the voice itself.
    // A loop that leaves hearing is the reverse: it is kept, but its voice is let go until it is
    // heard again.
    static const struct {
        const char* what;
        bool looped;
        std::vector<Step> steps;
    } kCases[] = {
        {"a one-shot out of range is dropped", false, {{false, true, false, false, false}}},
        {"a one-shot plays, then ends with its voice",
         false,
         {{true, true, false, true, true}, {true, true, false, true, true}, {true, true, true, false, true}}},
        {"a one-shot leaving hearing is dropped", false, {{true, true, false, true, true}, {false, true, false, false, true}}},
        {"a loop leaves hearing and comes back",
         true,
         {{true, true, false, true, true}, {false, true, false, true, false}, {false, true, false, true, false},
          {true, true, false, true, true}}},
        {"a loop out of range still asks its callback", true, {{false, false, false, false, false}}},
        {"the callback's false ends a one-shot", false, {{true, false, false, false, true}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        eRef<CountingCallback> shaper(new CountingCallback);
        eRef<eSound> s = new eSound(c.looped ? scene.loop() : scene.shot(), emitter, shaper);
        ASSERT_EQ(s->isLooped(), c.looped);
        s->update();
        EXPECT_FALSE(s->getVoice()->isActive()) << "the immediate update starts nothing";
        for (const Step& step : c.steps) {
            emitter->audible = step.audible;
            shaper->keep = step.callbackKeeps;
            // Stops the hardware voice beneath the sound, as happens when a sample has played to
            // its end, so the sound can learn of it only in its next update.
            if (step.voiceEnded)
                AXSetVoiceState(s->getVoice()->getVoice(), AX_PB_STATE_STOP);
            EXPECT_EQ(s->update(nullptr, 0.5f, 1.0f), step.kept);
            EXPECT_EQ(s->getVoice()->isActive(), step.voiceActive);
        }
        if (c.looped) {
            // Hearing makes no difference here: the loop that leaves and comes back has four
            // steps, two of them silent, and its callback still counts four.
            EXPECT_EQ(shaper->updates, int(c.steps.size())) << "every update of a loop reaches the callback";
        }
    }
}

TEST_F(PlayingSound, TheVoiceHearsTheClampedValues)
{
    // The ratio is the held pitch times 16000 / 32000, the sample's rate over the mixer's. A pitch
    // of 3.0 is held to 2.5 and gives 1.25; 0.1 is held to 0.5 and gives 0.25.
    static const struct {
        float pitch, ratio; // ratio for a 16 kHz sample
    } kPitches[] = {{3.0f, 1.25f}, {2.5f, 1.25f}, {1.0f, 0.5f}, {0.5f, 0.25f}, {0.1f, 0.25f}};
    eRef<eSound> s = new eSound(scene.loop(), emitter, nullptr);
    // The voice must already be playing, so that the updates below change a running voice and do
    // not just set up a new one.
    s->update(nullptr, 1.0f, 0.0f);
    ASSERT_TRUE(s->getVoice()->isActive());
    for (const auto& c : kPitches) {
        SCOPED_TRACE(c.pitch);
        s->setGlobalPitch(c.pitch);
        s->update(nullptr, 1.0f, 0.0f);
        // The voice keeps its ratio as 16.16 fixed point, so 0.5 is 32768.
        EXPECT_EQ(voiceRatio(s), uint32_t(c.ratio * 65536.0f));
    }
    // Emitter pan 0.8 with the sound's 0.5 sends 1.0 (the mixer's 127).
    emitter->pan = 0.8f;
    // The pans add up: 0.8 + 0.5 = 1.3 is held to 1, and below -0.8 - 0.5 = -1.3 is held to -1,
    // which is the mixer's 0.
    s->setGlobalPan(0.5f);
    s->update(nullptr, 1.0f, 0.0f);
    EXPECT_EQ(MIXGetPan(s->getVoice()->getVoice()), 127);
    emitter->pan = -0.8f;
    s->setGlobalPan(-0.5f);
    s->update(nullptr, 1.0f, 0.0f);
    EXPECT_EQ(MIXGetPan(s->getVoice()->getVoice()), 0);
    // The volume is the emitter's times the sound's.
    emitter->pan = 0.0f;
    emitter->volume = 0.5f;
    s->setGlobalVolume(0.2f);
    s->update(nullptr, 1.0f, 0.0f);
    // 0.5 from the emitter times 0.2 from the sound is 0.1, compared as the level the voice is
    // given.
    EXPECT_EQ(MIXGetInput(s->getVoice()->getVoice()), eVirtualSound::level(0.1f));
}

TEST_F(PlayingSound, StopSilencesALoopAndEndsAOneShot)
{
    eRef<eSound> loop = new eSound(scene.loop(), emitter, nullptr);
    eRef<eSound> shot = new eSound(scene.shot(), emitter, nullptr);
    // The list needs plain pointers of one type; the two eRefs go on owning the sounds.
    for (eSound* s : {loop.operator eSound*(), shot.operator eSound*()}) {
        s->update(nullptr, 1.0f, 0.0f);
        ASSERT_TRUE(s->isPlaying());
        s->stop();
        EXPECT_FALSE(s->isPlaying());
        EXPECT_FALSE(s->getVoice()->isActive());
    }
    // Stop has two meanings: a loop only falls silent and the next update starts it again, while a
    // one-shot is marked removed and its updates answer false. Only remove ends a loop for good.
    EXPECT_FALSE(loop->isRemoved()) << "a stopped loop starts again when heard";
    EXPECT_TRUE(loop->update(nullptr, 1.0f, 0.0f));
    EXPECT_TRUE(loop->getVoice()->isActive());
    EXPECT_TRUE(shot->isRemoved());
    EXPECT_FALSE(shot->update(nullptr, 1.0f, 0.0f));
    loop->remove();
    EXPECT_FALSE(loop->update(nullptr, 1.0f, 0.0f));

    // With sound off, stop does nothing.
    eRef<eSound> held = new eSound(scene.shot(), emitter, nullptr);
    held->update(nullptr, 1.0f, 0.0f);
    // The flag is up just for the stop call. The sound must come out of it still playing and not
    // removed.
    eSoundDevice::isNoSound = true;
    held->stop();
    eSoundDevice::isNoSound = false;
    EXPECT_TRUE(held->isPlaying());
    EXPECT_FALSE(held->isRemoved());
}

TEST_F(PlayingSound, PauseHoldsThePlayingVoiceOnce)
{
    eRef<eSound> s = new eSound(scene.loop(), emitter, nullptr);
    // Paused before its first update, so only the sound's own flag is set. It is resumed again
    // below so that the update can start the voice.
    s->pause();
    EXPECT_TRUE(s->isPaused());
    EXPECT_FALSE(s->getVoice()->isPaused()) << "no voice plays yet";
    s->resume();
    s->update(nullptr, 1.0f, 0.0f);
    s->pause();
    EXPECT_TRUE(s->getVoice()->isPaused());
    // A paused voice is held by a ratio of 0, so it stays where it is in the sample. Resuming
    // brings back 0x8000, which is 0.5 for a 16 kHz sample at pitch 1.
    EXPECT_EQ(voiceRatio(s), 0u);
    s->resume();
    EXPECT_FALSE(s->isPaused());
    EXPECT_EQ(voiceRatio(s), 0x8000u);
}

TEST_F(PlayingSound, WhileSoundIsOffEveryPlayIsTheEmptySound)
{
    eSoundDevice::isNoSound = true;
    // The cast chooses the overload: a bare nullptr would fit the key pointer as well.
    eSound* a = emitter->play(scene.loop(), static_cast<eSoundCallback*>(nullptr));
    eSound* b = emitter->play(scene.loop(), 1.0f, 1.0f, 0.0f);
    eSoundKey key;
    key.name = "loop.wav";
    eSound* c = emitter->play(scene.loop(), &key);
    // Sound is switched on again before the checks, so a failing one cannot leave it off for later
    // tests.
    eSoundDevice::isNoSound = false;
    for (eSound* s : {a, b, c})
        EXPECT_EQ(s, &eSndEmiter::emptySound);
    // The emitter keeps no entry for these plays, so it has nothing to update or end later.
    EXPECT_TRUE(emitter->getSounds().empty());
    EXPECT_EQ(eSndEmiter::emptySound.getGlobalVolume(), 0.0f);
    EXPECT_EQ(eSndEmiter::emptySound.getVoice(), nullptr);
    {
        // A caller may hold and adjust it.
        eRef<eSound> held = a;
        held->setGlobalVolume(0.0f);
    }
    // The empty sound is a static object, so the release of a caller's reference must not take its
    // count to zero.
    EXPECT_GE(eSndEmiter::emptySound.getRefCount(), 1);
}

TEST_F(PlayingSound, TheRecordWritesNoKeyAndReadsOneInline)
{
    // With no emitter, callback or key, the record holds only empty references beside the plain
    // values.
    eRef<eSound> s = new eSound(scene.loop(), static_cast<eSndEmiter*>(nullptr), nullptr);
    s->setGlobalVolume(0.25f);
    s->setGlobalPitch(1.5f);
    s->setGlobalPan(-0.5f);
    eArchive out;
    out.saveBegin(137, false);
    s->serialize(out);
    out.saveClose();
    // Copied out so that both records can be read through the same loop below.
    const fixture::Bytes written(out.buffer, out.buffer + out.fill);

    // The same fields by hand, with a key record inline (tag 0) of a
    // version-96 archive.
    eArchive hand;
    hand.saveBegin(96, false);
    // Index 1 stands for no object, while index 0 says that the object's own record follows at
    // once. The order of the writes is the order in which serialize reads.
    hand.writeIndex(1); // no emitter
    eString name = "loop.wav";
    hand << name;
    // The last three are the volume, pitch and pan set on the sound above, so both records must
    // load to the same values.
    float fields[] = {0.0f, 0.0f, 1.0f, 0.25f, 1.5f, -0.5f};
    for (float& f : fields)
        hand.swap4(&f);
    hand.writeIndex(1); // no callback
    hand.writeIndex(0);
    float time = 5.0f, volume = 0.5f;
    bool random = true;
    eString keyName = "shot.wav";
    hand.swap4(&time);
    hand << keyName;
    hand.swap4(&volume);
    hand.swap1(&random);
    // One more float closes the key record. Were it not read, the bytesLeft check below would find
    // 4 bytes too many.
    float spare = 0.0f;
    hand.swap4(&spare);
    hand.saveClose();
    const fixture::Bytes withKey(hand.buffer, hand.buffer + hand.fill);

    for (const fixture::Bytes* bytes : {&written, &withKey}) {
        // Starts from a default sound, so the values checked below can only come from the record.
        eRef<eSound> back = new eSound();
        MemoryLoad load(*bytes, false);
        back->serialize(load.ar);
        EXPECT_EQ(load.ar.bytesLeft(), 0u) << "every field read";
        load.ar.loadClose();
        // The record holds the sample by name, and loading finds the very sample the scene already
        // has, not a second copy.
        EXPECT_EQ(back->getSample(), scene.loop());
        EXPECT_EQ(back->getEmitter(), nullptr);
        EXPECT_EQ(back->getGlobalVolume(), 0.25f);
        EXPECT_EQ(back->getGlobalPitch(), 1.5f);
        EXPECT_EQ(back->getGlobalPan(), -0.5f);
        EXPECT_EQ(back->getKey(), nullptr) << "a key read is dropped";
        // The voice is not part of the record: loading makes one, and it stays silent until an
        // update starts it.
        ASSERT_NE(back->getVoice(), nullptr) << "a new voice";
        EXPECT_FALSE(back->isPlaying());
    }
}

} // namespace
