// The sound gadget's plain sounds on a started device: distance attenuation
// and pan of ambient sounds, the held loop and what "play" does while one is
// held, "stop", pitch easing by halves, the fade that leaves the loop playing
// silently, the omni emitter it creates, an empty wave, and the static
// variant that shares itself and does no per-frame work.
#include "sndGadget.h"
#include "soundScene.h"

#include "core/Cloner.h"
#include "core/messages.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/State.h"
#include "sound/Snd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class SoundGadget : public testing::Test {
protected:
    SoundScene sounds{"sndgadget"};
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor(eString("player"))};

    void SetUp() override
    {
        scene->setAsCurrent();
        scene->attachChild(actor, -1);
        eSoundDevice::lstnrWorldSRP.position = ePoint3(0, 0, 0);
    }
    void TearDown() override { eSoundDevice::lstnrWorldSRP.position = ePoint3(0, 0, 0); }
    template <class G = eSnd>
    eRef<G> make(const char* wave, bool omni = false, const char* emitterName = nullptr)
    {
        return beginSnd<G>(actor, wave, false, omni, emitterName);
    }
    static int send(eSnd* snd, const char* name) { return sendToSnd(snd, name); }
    static int send(eSnd* snd, const char* name, float value)
    {
        eRef<eRefMsg> msg(new eRefMsg(name, new eFloat(value)));
        return snd->getType()->handler(snd, msg);
    }
    // The last sound started: its play call.
    static const eSoundCall* lastPlay()
    {
        for (auto it = soundCalls.rbegin(); it != soundCalls.rend(); ++it)
            if (it->kind == eSoundCall::PLAY)
                return &*it;
        return nullptr;
    }
    void updateWithStep(eSnd* snd, float step)
    {
        actor->lastStep = step;
        snd->update(actor);
    }
};

} // namespace

TEST_F(SoundGadget, AmbientSoundsFadeWithTheListenersDistanceDownToTheFloor)
{
    eRef<eSnd> snd = make("shot.wav");
    snd->ambient = true;
    const struct {
        float distance, factor;
    } cases[] = {{100.0f, 1.0f}, {256.0f, 1.0f}, {640.0f, 0.5f}, {1024.0f, 0.2f}, {2000.0f, 0.2f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(snd->ambientFactor(c.distance), c.factor) << c.distance;
        // Straight ahead of the actor along y: no pan from the ambient rule.
        eSoundDevice::lstnrWorldSRP.position = ePoint3(0, c.distance, 0);
        soundCalls.clear();
        send(snd, "play");
        ASSERT_NE(lastPlay(), nullptr);
        EXPECT_FLOAT_EQ(lastPlay()->volume, c.factor) << c.distance;
        EXPECT_FLOAT_EQ(lastPlay()->pan, 0.0f);
    }
    snd->ambientMaxAttenuation = 0.0f;
    EXPECT_FLOAT_EQ(snd->ambientFactor(2000.0f), 0.0f);
}

TEST_F(SoundGadget, WithoutACameraAnAmbientSoundIsAttenuatedButNotPanned)
{
    eRef<eSnd> snd = make("shot.wav");
    snd->ambient = true;
    // Without a camera the direction is zero: the pan comes only from the
    // listener's side seen by the camera, which these runs have none of.
    eSoundDevice::lstnrWorldSRP.position = ePoint3(300, 0, 0);
    send(snd, "play");
    ASSERT_NE(lastPlay(), nullptr);
    EXPECT_FLOAT_EQ(lastPlay()->pan, 0.0f);
    EXPECT_FLOAT_EQ(lastPlay()->volume, snd->ambientFactor(300.0f));
}

TEST_F(SoundGadget, ASecondPlayWithALoopHeldStartsNothingAndStopEndsIt)
{
    eRef<eSnd> snd = make("loop.wav");
    send(snd, "play");
    eSound* held = snd->loopedSound;
    ASSERT_NE(held, nullptr);
    send(snd, "setPitch", 2.0f);
    EXPECT_EQ(snd->targetPitch, 2.0f);
    soundCalls.clear();
    EXPECT_EQ(send(snd, "play"), 1);
    EXPECT_EQ(lastPlay(), nullptr);
    EXPECT_EQ(snd->loopedSound.get(), held);
    EXPECT_EQ(snd->targetPitch, 1.0f) << "the pitches reset all the same";
    EXPECT_EQ(send(snd, "stop"), -1) << "routing goes on";
    EXPECT_EQ(snd->loopedSound.get(), nullptr);
    soundCalls.clear();
    send(snd, "play");
    EXPECT_NE(lastPlay(), nullptr) << "a new loop once the old one is gone";

    // A one-shot is never held.
    eRef<eSnd> shot = make("shot.wav");
    send(shot, "play");
    EXPECT_EQ(shot->loopedSound.get(), nullptr);
}

TEST_F(SoundGadget, SetPitchEasesByHalvesAndSetVolumeSetsTheLoop)
{
    eRef<eSnd> snd = make("loop.wav");
    send(snd, "play");
    eSound* held = snd->loopedSound;
    EXPECT_EQ(send(snd, "setPitch", 2.0f), -1);
    const float expected[] = {1.5f, 1.75f, 1.875f};
    for (float p : expected) {
        updateWithStep(snd, 1.0f);
        EXPECT_EQ(snd->currentPitch, p);
        EXPECT_EQ(held->getGlobalPitch(), p);
    }
    EXPECT_EQ(send(snd, "setVolume", 0.3f), -1);
    EXPECT_EQ(held->getGlobalVolume(), 0.3f);
    // Not a float: nothing.
    send(snd, "setVolume");
    send(snd, "setPitch");
    send(snd, "fadeOutSnd");
    EXPECT_EQ(held->getGlobalVolume(), 0.3f);
    EXPECT_EQ(snd->targetPitch, 2.0f);
    EXPECT_FALSE(snd->fading);
}

TEST_F(SoundGadget, AFadeOutLeavesTheLoopPlayingSilently)
{
    eRef<eSnd> snd = make("loop.wav");
    snd->volume = 0.8f;
    send(snd, "play");
    eSound* held = snd->loopedSound;
    snd->emitter->forceUpdateSound(held, 1.0f, 1.0f);
    ASSERT_TRUE(held->isPlaying());
    EXPECT_EQ(send(snd, "fadeOutSnd", 30.0f), -1);
    updateWithStep(snd, 15.0f);
    EXPECT_FLOAT_EQ(held->getGlobalVolume(), 0.4f);
    updateWithStep(snd, 16.0f);
    EXPECT_EQ(held->getGlobalVolume(), 0.0f);
    EXPECT_FALSE(snd->fading);
    EXPECT_EQ(snd->loopedSound.get(), held);
    snd->emitter->forceUpdateSound(held, 1.0f, 1.0f);
    EXPECT_TRUE(held->isPlaying());
    EXPECT_FALSE(held->isRemoved());
    // A fade of no length silences at once; "play" clears a fade.
    send(snd, "setVolume", 1.0f);
    send(snd, "fadeOutSnd", 0.0f);
    updateWithStep(snd, 1.0f);
    EXPECT_EQ(held->getGlobalVolume(), 0.0f);
    send(snd, "fadeOutSnd", 30.0f);
    send(snd, "play");
    EXPECT_FALSE(snd->fading);
}

TEST_F(SoundGadget, CreateOmniEmiterMakesTheActorsLastChild)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {{nullptr, "OmniEmiterCreatedByGadget"}, {"mouth", "mouth"}};
    for (const auto& c : cases) {
        eRef<eSnd> snd = make("shot.wav", true, c.name);
        snd->omniR1 = 512.0f;
        eNode* last = actor->children[actor->children.count - 1];
        ASSERT_TRUE(last->instanceOf(&eSndEmiterOmni::_TypeInfo));
        EXPECT_EQ(last->getName(), eString(c.expected));
        EXPECT_EQ(snd->emitter.get(), static_cast<eSndEmiter*>(last));
        EXPECT_EQ(static_cast<eSndEmiterOmni*>(last)->minRadius, 512.0f);
        EXPECT_EQ(static_cast<eSndEmiterOmni*>(last)->maxRadius, 2048.0f);
    }
}

TEST_F(SoundGadget, AnEmptyWaveCreatesNoSample)
{
    soundCalls.clear();
    eRef<eSnd> snd = make("");
    EXPECT_TRUE(soundCalls.empty());
    EXPECT_EQ(send(snd, "play"), 1);
    EXPECT_TRUE(soundCalls.empty());
}

TEST_F(SoundGadget, TheStaticVariantSharesItselfAndDoesNoFrameWork)
{
    EXPECT_EQ(eStaticSnd::_TypeInfo.parent, &eSnd::_TypeInfo);
    EXPECT_EQ(eStaticSnd_ClassID, 0x39d5a029u);
    eRef<eStaticSnd> snd = make<eStaticSnd>("loop.wav");
    // Both take updates of at most 30 units under the plain gadget's name.
    EXPECT_EQ(snd->getMaxDeltaTime(), 30.0f);
    EXPECT_STREQ(snd->getGadgetName(), "eSnd");
    eCloner cloner(eCloner::CopyAll);
    EXPECT_EQ(snd->clone(cloner), static_cast<eObject*>(snd.operator eStaticSnd*()));
    send(snd, "play");
    eSound* held = snd->loopedSound;
    ASSERT_NE(held, nullptr);
    send(snd, "setPitch", 2.0f);
    updateWithStep(snd, 1.0f);
    EXPECT_EQ(held->getGlobalPitch(), 1.0f);
    EXPECT_EQ(send(snd, "stop"), -1);
    EXPECT_EQ(snd->loopedSound.get(), nullptr);
}
