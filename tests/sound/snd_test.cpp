// The sound gadget's speech path: the upload maps each waiting line to the
// current language's folder (and the console recordings' names), loads its
// envelope, gives it a speech callback, and skips gadgets already gone;
// "play" starts a line with the callback's start level, a plain sound with
// its random variation; stopSpeaking fades the line out until it ends.
#include "core/discFolder.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/State.h"
#include "speech/speechFile.h"
#include "sound/Sample.h"
#include "sound/Snd.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sndGadget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Holds a current scene with one actor in it, and puts back the global state the gadgets use: the
// language, the list of waiting lines and the sample cache. The sound device is not started here;
// a test that needs sounds to start does that itself.
class SndTest : public testing::Test {
protected:
    DiscFolder disc{"snd"};
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor(eString("talker"))};
    eString oldLang;

    void SetUp() override
    {
        scene->setAsCurrent();
        scene->attachChild(actor, -1);
        eSoundDevice::removeSmpls();
        // The waiting list is shared by all gadgets. An entry left by an earlier test would be
        // uploaded along with this test's lines and upset the counts.
        eSnd::_Speeches.clear();
        soundCalls.clear();
        oldLang = theLang.getLangID();
        theLang.setLangID("en");
    }
    void TearDown() override
    {
        theLang.setLangID(oldLang);
        eSnd::_Speeches.clear();
        eSoundDevice::removeSmpls();
    }
    void writeLine(const char* path, uint32_t entries)
    {
        const auto bytes = speechfile::build(speechfile::syntheticEnvelope(entries, 12000));
        disc.write(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    // A gadget named "snd" begun with that wave from its state.
    eRef<eSnd> make(const char* wave, bool speech, const char* emitterName = nullptr)
    {
        return beginSnd(actor, wave, speech, false, emitterName);
    }
    static int send(eSnd* snd, const char* name) { return sendToSnd(snd, name); }
};

} // namespace

TEST(SndNames, SpeechWavesMoveToTheLanguagesFolder)
{
    // From a matched name on, the rest up to the extension is dropped and "gc" put in its place:
    // parrot_19_b gives parrot_19gc, and beaver_100 matches as beaver_10 and gives beaver_10gc. A
    // name without a match, such as talker, is only moved and put in lower case. A name shorter
    // than the folder leaves the bare folder.
    const struct {
        const char *wave, *lang, *file;
    } cases[] = {
        {"voices/Beaver_10.wav", "en", "voices_en\\beaver_10gc.wav"},
        {"voices/talker.wav", "en", "voices_en\\talker.wav"},
        {"VOICES/Sub/Parrot_19_b.WAV", "fr", "voices_fr\\sub\\parrot_19gc.wav"},
        // The table's order decides, not the place in the name.
        {"voices/beaver_12_firefly_03.wav", "de", "voices_de\\beaver_12_firefly_03gc.wav"},
        {"voices\\beaver_100.wav", "en", "voices_en\\beaver_10gc.wav"},
        {"abc", "en", "voices_en"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(*eSnd::convertSpeechName(c.wave, c.lang), c.file) << c.wave;
}

TEST_F(SndTest, TheUploadLoadsEachWaitingLineWithItsEnvelope)
{
    writeLine("sound/voices_en/talker.dsp", 120);
    eRef<eSnd> snd = make("voices/Talker.wav", true);
    eRef<eSnd> gone = make("voices/gone.wav", true);
    eRef<eSnd> plain = make("steps/grass.wav", false);
    ASSERT_EQ(eSnd::_Speeches.size(), 2u) << "only speech waits for the upload";
    EXPECT_EQ(plain->speechSample.get(), nullptr);
    // Gives up the test's reference while the gadget is still waiting. The upload below must get
    // past it and still load the other line; no file was written for this one.
    gone = nullptr;

    eSnd::uploadAllSpeeches();
    EXPECT_TRUE(eSnd::_Speeches.empty());
    // The upload rewrites the gadget's own wave, so a later "play" asks for the converted name.
    EXPECT_STREQ(*snd->wave, "voices_en\\talker.wav");
    eSample* line = snd->speechSample;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->speechEnvelopeCount, 120u);
    ASSERT_NE(snd->speechCallback.operator eSpeechSoundCallback*(), nullptr);
    EXPECT_EQ(snd->speechCallback->targetLevel, 1.0f);
    EXPECT_EQ(snd->speechCallback->currentLevel, 1.0f);
}

TEST_F(SndTest, ASpeechWaveOutsideTheVoicesFolderKeepsItsNameWithAWarning)
{
    writeLine("sound/lines/talker.dsp", 30);
    eRef<eSnd> snd = make("lines/talker.wav", true);
    // Capturing starts after the gadget has begun, so the warning is known to come from the
    // upload.
    testing::internal::CaptureStdout();
    eSnd::uploadAllSpeeches();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(*snd->wave, "lines/talker.wav");
    EXPECT_NE(out.find("WARNING: speech wave 'lines/talker.wav' is not under voices"), std::string::npos) << out;
    eSample* line = snd->speechSample;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->speechEnvelopeCount, 30u);
}

TEST_F(SndTest, APersistentValueThatDoesNotMatchOnlyRegistersTheLine)
{
    writeLine("sound/voices_en/yes.dsp", 40);
    // Both the number and the value are cut to whole numbers before use: 3.9 selects float 3, and
    // 2.2 matches the stored 2.75 because both become 2, while 3.0 stays 3 and does not match.
    // Rounding would turn 2.75 into 3 and swap the two results.
    theGame.setPersistentFloat(3, 2.75f);
    const struct {
        const char* wave;
        float value;
        bool uploaded;
    } cases[] = {{"voices/yes.wav", 2.2f, true}, {"voices/no.wav", 3.0f, false}};
    for (const auto& c : cases) {
        eRef<eSnd> snd = make(c.wave, true);
        snd->persistantFloatID = 3.9f;
        snd->persistantFloatValue = c.value;
        eSnd::uploadAllSpeeches();
        eSample* line = snd->speechSample;
        ASSERT_NE(line, nullptr) << c.wave;
        EXPECT_EQ(line->notUploaded, !c.uploaded) << c.wave;
        EXPECT_EQ(line->speechEnvelopeCount, c.uploaded ? 40u : 0u) << c.wave;
    }
    eRef<eSnd> bad = make("voices/yes.wav", true);
    // Far outside what an int can hold, and converting such a float to int is undefined in C++.
    // The message shows the value as the float it was.
    bad->persistantFloatID = 1e12f;
    EXPECT_EXIT(eSnd::uploadAllSpeeches(), ExitedWithCode(1), "persistantFloatID 1e\\+12 is outside 0..31");
}

TEST_F(SndTest, PlayStartsTheLineWithTheCallbackAndStopSpeakingFadesItOut)
{
    writeLine("sound/voices_en/talker.dsp", 60);
    // Sound on: while it is off an emitter starts nothing.
    eSoundDevice::initialize(nullptr);
    // A guard object rather than plain calls at the end, because a failed ASSERT returns early. It
    // is declared before the gadget and so destroyed after it, when the gadget no longer holds its
    // line.
    struct SoundOff {
        ~SoundOff()
        {
            eSoundDevice::removeSmpls();
            eSoundDevice::isNoSound = true;
        }
    } off;
    eRef<eSnd> snd = make("voices/talker.wav", true);
    eSnd::uploadAllSpeeches();
    soundCalls.clear();
    EXPECT_EQ(send(snd, "play"), 1);
    ASSERT_EQ(soundCalls.size(), 2u) << "the cached line, then the play";
    EXPECT_EQ(soundCalls[1].kind, eSoundCall::PLAY);
    EXPECT_STREQ(*soundCalls[1].sample, "voices_en\\talker.wav");
    // The log keeps the sound as const, but the callback's update, called directly below, changes
    // its volume.
    eSound* sound = const_cast<eSound*>(soundCalls[1].sound);
    EXPECT_EQ(sound->getCallback(), snd->speechCallback.operator eSpeechSoundCallback*());
    // The line starts at nine tenths of its target: 0.9 * 0.9 = 0.81 here, and 0.9 * 1.0 = 0.9
    // after the restart at the end.
    EXPECT_EQ(snd->speechCallback->currentLevel, 0.81f);
    EXPECT_EQ(snd->speechCallback->targetLevel, 0.9f);

    // The level settles towards 0.9; after stopSpeaking it decays by 0.85 an
    // update and the sound ends once below 0.01.
    eSpeechSoundCallback* level = snd->speechCallback;
    EXPECT_TRUE(level->update(sound, nullptr, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(level->currentLevel, 0.85f * 0.81f + 0.15f * 0.9f);
    EXPECT_EQ(sound->getGlobalVolume(), level->currentLevel);
    // Stopping only moves the target to 0; the sound goes on until enough updates have brought the
    // level down.
    snd->stopSpeaking();
    EXPECT_EQ(level->targetLevel, 0.0f);
    // 0.8235 x 0.85^27 is still above 0.01, x 0.85^28 below.
    int updates = 0;
    // The limit of 100 keeps a level that never falls far enough from hanging the test. The update
    // that answers false is counted too, and it sets volume and level to exactly 0 instead of
    // leaving the last 0.0087.
    do
        ASSERT_LT(++updates, 100);
    while (level->update(sound, nullptr, 1.0f, 0.0f));
    EXPECT_EQ(updates, 28);
    EXPECT_EQ(sound->getGlobalVolume(), 0.0f);
    EXPECT_EQ(level->currentLevel, 0.0f);

    snd->restart();
    EXPECT_EQ(level->targetLevel, 1.0f);
    EXPECT_EQ(level->currentLevel, 0.9f);
}

TEST_F(SndTest, APlainSoundVariesByItsRangesWithThreeSharedDraws)
{
    eRef<eSnd> snd = make("steps/grass.wav", false);
    snd->volume = 0.8f;
    snd->randomVolRange = 0.5f;
    snd->randomPitchRange = 0.4f;
    snd->randomPanRange = 0.4f;
    snd->pan = 0.9f;
    // The volume is scaled down by up to its range, 0.8 * (1 - 0.5) = 0.4 at the lowest. Pitch and
    // pan spread half their range to either side: 1 - 0.2 to 1 + 0.2, and 0.9 - 0.2 = 0.7 up to
    // 1.1, which is cut to 1. Fifty rounds try different draws.
    for (int i = 0; i < 50; ++i) {
        soundCalls.clear();
        const uint32_t seed = eRnd::randomSeed;
        send(snd, "play");
        ASSERT_EQ(soundCalls.size(), 2u);
        const eSoundCall& play = soundCalls[1];
        EXPECT_GT(play.volume, 0.4f);
        EXPECT_LE(play.volume, 0.8f);
        EXPECT_GT(play.pitch, 0.8f - 1e-6f);
        EXPECT_LE(play.pitch, 1.2f);
        EXPECT_GE(play.pan, 0.7f);
        EXPECT_LE(play.pan, 1.0f) << "clamped";
        uint32_t drawn = seed;
        // Repeats the generator's step three times from the saved seed, wrapping at 32 bits. Equal
        // seeds mean that a play drew exactly three numbers, also when the pan was clamped.
        for (int k = 0; k < 3; ++k)
            drawn = drawn * 214013u + 2531011u;
        EXPECT_EQ(eRnd::randomSeed, drawn);
    }
}

TEST_F(SndTest, NothingPlaysWithoutAWave)
{
    eRef<eSnd> snd = make("", false);
    soundCalls.clear();
    EXPECT_EQ(send(snd, "play"), 1);
    EXPECT_TRUE(soundCalls.empty());
    snd->stopSpeaking(); // no callback: nothing
}

TEST_F(SndTest, TheEmitterMustBeASoundEmitterOfTheActor)
{
    // A plain transform with a name, so that the lookup finds something under "mouth" that is not
    // an emitter. That must fail with a different message than a name that is not found.
    eRef<eTransform> node(new eTransform);
    node->setName("mouth");
    actor->attachChild(node, -1);
    eRef<eSndEmiterAmb> voice(new eSndEmiterAmb);
    voice->setName("voice");
    actor->attachChild(voice, -1);
    EXPECT_EQ(make("a.wav", false, "voice")->emitter.get(), voice.operator eSndEmiterAmb*());
    EXPECT_NE(make("a.wav", false)->emitter.get(), nullptr) << "the scene's ambient emitter";
    EXPECT_EXIT(make("a.wav", false, "nowhere"), ExitedWithCode(1), "Cannot find sound emiter nowhere\\.");
    EXPECT_EXIT(make("a.wav", false, "mouth"), ExitedWithCode(1), "'mouth' is not a sound emiter\\.");
}
