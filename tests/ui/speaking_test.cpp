// The speaking animation over lines of hand-made envelopes at a scene step of
// 1 unit (2 envelope entries an update): how long a line lasts, the loudness
// thresholds and the closed tail, the flaps, the bones' 16-bit angles, "stop"
// and its late "finishSpeaking" and "speakingFinish", lines without a sample
// or with sound off, and the checks of what scripts hand it.
#include "ui/eSpeaking.h"

#include "core/messages.h"
#include "core/random.h"
#include "core/theLang.h"
#include "gadgets/LookAtCtrl.h"
#include "hudScene.h"
#include "scene/Ctrl.h"
#include "sound/Sample.h"
#include "speech/speechFile.h"
#include "sound/Snd.h"
#include "sound/SoundDevice.h"
#include "testFont.h"
#include "ui/eTextWriterEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Keeps the name of every message sent to it.
class HeardWriter : public eTextWriterEx {
public:
    // Names land here as they arrive through vhandler, before the base class handles them. A
    // message passed straight to the type's handler, as the first test does with "setText", is not
    // expected in the list.
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return eTextWriterEx::vhandler(msg);
    }
};

// The angle in degrees by which q turns about the unit axis, in (-180, 180].
float degreesAbout(const eQuat& q, float x, float y, float z)
{
    // The vector part projected on the axis is the sine of half the angle and w its cosine, so
    // atan2 gives the half angle and the doubling the whole. With a negative w the doubled value
    // lies beyond 180 degrees, which is why callers that may meet one pass the result through
    // wrapDegrees.
    const float s = q.x * x + q.y * y + q.z * z;
    return 2.0f * std::atan2(s, q.w) * 57.29578f;
}

// The comparison is exact, so it holds for a target that was set to rest, not for one that is
// merely easing towards it. The negated quaternion, which is the same rotation, does not count.
bool isIdentity(const eQuat& q)
{
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

// The range is open at -180 and closed at 180: 270 becomes -90, and -180 becomes 180. A quaternion
// of 370 degrees, for example, has a half angle of 185, which atan2 gives as -175; doubled that is
// -350, and here it becomes 10.
float wrapDegrees(float a)
{
    while (a > 180.0f)
        a -= 360.0f;
    while (a <= -180.0f)
        a += 360.0f;
    return a;
}

// Drives one speaking gadget by hand on the actor of a small scene. A test makes the gadget, then
// a line with its envelope, sends "say" and calls update itself; the actor logs the messages it
// hears, and that log shows when a line has finished.
class SpeakingTest : public testing::Test {
protected:
    HudScene h;
    TestFontScope font;
    eRef<eTransform> jaw{new eTransform}, head{new eTransform};
    eRef<eSpeaking> speak;
    eRef<eSnd> snd;
    // Holds the hand-made sample of the latest line. WhatGoesAwayMidLineIsForgotten drops this
    // reference, empties the cache and expects the gadget's own pointer to be null afterwards.
    eRef<eSample> sample;
    // Read when the fixture is built, before SetUp turns sound on, so TearDown can put the global
    // flag back for other tests.
    bool oldNoSound = eSoundDevice::isNoSound;

    void SetUp() override
    {
        // The language table outlives a single test, so the tag is added once. The text has 20
        // letters and a space; the subtitle timing expected below divides by the 20 letters.
        if (!theLang.hasTag("sp_twenty"))
            theLang.table.add(eString("sp_twenty"), eStringW("ABCDEFGHIJ KLMNOPQRST"));
        jaw->setName("jaw");
        // A placement other than the origin lets a test see that the new controller has stored the
        // bone's own position.
        jaw->local.position = ePoint3(0, 5, 0);
        h.actor->attachChild(jaw, -1);
        head->setName("head");
        // The head starts with a controller and the jaw without one, so both ways of fitting a
        // bone are covered.
        head->ctrl = new eSRPCombineCtrl;
        h.actor->attachChild(head, -1);
        // Cached while sound is off (by name only): with sound on a new
        // sample would be read from a disc these tests have not got.
        createSmpl("voices_en\\line.wav", false, false);
        eSoundDevice::isNoSound = false;
        soundCalls.clear();
    }
    void TearDown() override
    {
        eSoundDevice::isNoSound = oldNoSound;
        speak = nullptr;
        eSoundDevice::removeSmpls();
    }

    // The bone names must be set before begin, which looks the bones up in the actor: an unknown
    // name ends the program there, and an empty one leaves that bone without a controller.
    eRef<eSpeaking> make(const char* bone1 = "jaw", const char* bone2 = "head")
    {
        eRef<eSpeaking> s(new eSpeaking);
        s->setName("speak");
        s->bone1Name = bone1;
        s->bone2Name = bone2;
        s->begin(h.actor, nullptr);
        return s;
    }
    // A speech gadget whose line has that envelope; without entries it has
    // no sample at all.
    eRef<eSnd> line(const std::vector<uint16_t>* envelope)
    {
        eRef<eSnd> g(new eSnd);
        g->setName("voice");
        g->speech = true;
        g->begin(h.actor, nullptr);
        // The list is static, so it is emptied after begin to keep this gadget from staying in it
        // when another test uploads the speeches.
        eSnd::_Speeches.clear();
        // This is the name SetUp has cached, so playing the line needs no file.
        g->wave = "voices_en\\line.wav";
        g->speechCallback = new eSpeechSoundCallback;
        if (envelope) {
            sample = new eSample(eString("line"));
            // The count is set for an empty envelope too. A sample with no entries is a different
            // case from no sample at all, and each has its own test.
            sample->speechEnvelopeCount = uint32_t(envelope->size());
            if (!envelope->empty()) {
                sample->speechEnvelope = new int16_t[envelope->size()];
                // Entries above 32767 turn negative in the signed array: 0xFFFF is stored as -1.
                // The loudness test expects 65535 back, so the gadget has to read them unsigned.
                for (std::size_t i = 0; i < envelope->size(); ++i)
                    sample->speechEnvelope[i] = int16_t((*envelope)[i]);
            }
            g->speechSample = sample.operator eSample*();
        }
        return g;
    }
    // The message lives on the stack and is handled before this returns, so its effects can be
    // checked straight away. The result is the handler's own, 1 for the messages whose result the
    // tests check.
    int tell(const char* name, eRefCounter* param = nullptr)
    {
        eRefMsg msg(name, param);
        return speak->getType()->handler(speak, &msg);
    }
    // A subtitle writer of the actor, attached; then the line is said.
    eRef<HeardWriter> sayWithWriter()
    {
        // The writer is handed over before "say", so it is in place when the line starts. The
        // caller should keep the returned reference for as long as the writer is to be told of a
        // stop.
        eRef<HeardWriter> writer(new HeardWriter);
        writer->setName("writer");
        writer->begin(h.actor, nullptr);
        tell("setTextWriterEx", writer);
        tell("say", snd);
        return writer;
    }
    // Updates until "finishSpeaking" (at most limit); the count of updates.
    int updatesUntilFinished(int limit = 1000)
    {
        // The actor's log is not cleared here. If it still holds a "finishSpeaking" from an
        // earlier line, the first update already returns 1, so tests that run several lines clear
        // the log before each.
        for (int n = 1; n <= limit; ++n) {
            speak->update(nullptr);
            if (h.actor->count("finishSpeaking"))
                return n;
        }
        return -1;
    }
    // The cast is unchecked and right only once make has fitted the bone; before that the jaw has
    // no controller and the head one of another type.
    eExtraRotMultiCtrl* ctrlOf(eTransform* bone) { return static_cast<eExtraRotMultiCtrl*>(bone->ctrl.operator eCtrl<eSRP>*()); }
};

} // namespace

TEST_F(SpeakingTest, AHundredEntryLineLastsFiftyUnitsAndTimesTheSubtitle)
{
    const std::vector<uint16_t> env(100, 20000);
    speak = make();
    snd = line(&env);
    eRef<HeardWriter> writer(new HeardWriter);
    writer->setName("writer");
    writer->begin(h.actor, nullptr);
    // The text has to reach the writer before "say", because the letter time is worked out from it
    // when the line starts.
    eRefMsg text("setText", new eString2(eString("sp_twenty")));
    writer->getType()->handler(writer, &text);
    EXPECT_EQ(tell("setTextWriterEx", writer), 1);
    EXPECT_EQ(tell("say", snd), 1);
    EXPECT_EQ(writer->letterTime, 2.0f) << "(50 - 10) / 20 letters";
    // Entries 0, 2, ..., 98 are read; the update at entry 100 ends the line.
    EXPECT_EQ(updatesUntilFinished(), 51);
    EXPECT_EQ(speak->getStatus("isSpeaking", nullptr), 1) << "set until stop, restart or the next line";
    EXPECT_TRUE(isIdentity(ctrlOf(jaw)->target)) << "the bones go back at the end";
    EXPECT_TRUE(writer->heard.empty()) << "the writer is told only of a stop";
    speak->update(nullptr);
    EXPECT_EQ(h.actor->count("finishSpeaking"), 1) << "once";
}

// Both thresholds belong to the louder step: 511 is silent and 512 is not, 9999 gives 0.7 and
// 10000 gives 1. Each case makes a new gadget so that loudness starts from 0, and one update then
// covers 0.09 of the way: 0.063 for a target of 0.7.
TEST_F(SpeakingTest, LoudnessFollowsTheEnvelopesThresholds)
{
    const struct {
        uint16_t entry;
        float target;
    } cases[] = {{0, 0.0f}, {511, 0.0f}, {512, 0.7f}, {9999, 0.7f}, {10000, 1.0f}, {0xFFFF, 1.0f}};
    for (const auto& c : cases) {
        const std::vector<uint16_t> env(100, c.entry);
        speak = make();
        snd = line(&env);
        tell("say", snd);
        speak->update(nullptr);
        EXPECT_FLOAT_EQ(speak->loudness, 0.09f * c.target) << c.entry;
        EXPECT_EQ(speak->lastEnvelopeValue, float(c.entry)) << "read unsigned";
    }
}

TEST_F(SpeakingTest, TheLastTenEntriesCloseTheMouth)
{
    const std::vector<uint16_t> env(40, 20000);
    speak = make();
    snd = line(&env);
    tell("say", snd);
    float before = 0.0f;
    // Twenty updates read entries 0 to 38 and stop short of the one at entry 40, which would end
    // the line.
    for (int i = 0; i < 40; i += 2) {
        speak->update(nullptr);
        // 39 - i entries remain after entry i: fewer than 10 from entry 30.
        if (i < 30)
            EXPECT_GT(speak->loudness, before) << "entry " << i;
        else
            EXPECT_LT(speak->loudness, before) << "entry " << i;
        before = speak->loudness;
    }
}

TEST_F(SpeakingTest, FlapsAlternateHighAndLowWithinTheirIntervals)
{
    // At 2 entries an update this lasts 1000 updates, so the 400 below reach neither the closing
    // tail nor the end.
    const std::vector<uint16_t> env(2000, 20000);
    speak = make();
    snd = line(&env);
    tell("say", snd);
    // A fixed seed makes the run repeatable. It is set after "say", so nothing drawn while the
    // line starts can shift the sequence.
    eRnd::randomSeed = 18;
    std::vector<float> flaps;
    float last = speak->amplitude;
    for (int n = 0; n < 400; ++n) {
        const uint32_t seed = eRnd::randomSeed;
        speak->update(nullptr);
        // A changed seed is how the test notices a flap. Stepping the generator's formula twice
        // from the old seed must give the new one, so a single draw or a third one would fail.
        if (eRnd::randomSeed != seed) {
            uint32_t twice = seed;
            for (int k = 0; k < 2; ++k)
                twice = twice * 214013u + 2531011u;
            ASSERT_EQ(eRnd::randomSeed, twice) << "two draws a flap";
            EXPECT_LE(speak->flapTimer, 0.4f * speak->tempo);
            flaps.push_back(speak->amplitude);
        }
        EXPECT_TRUE(eRnd::randomSeed != seed || speak->amplitude == last);
        last = speak->amplitude;
    }
    // The timer restarts at 0 to 2 and flaps once above 5: every 4 to 6 updates.
    ASSERT_GE(flaps.size(), 66u);
    // 400 updates at 4 a flap give 100 flaps at most, and at 6 a flap at least 66.
    EXPECT_LE(flaps.size(), 100u);
    for (std::size_t k = 0; k < flaps.size(); ++k) {
        if (k % 2 == 0) {
            EXPECT_GE(flaps[k], 15.0f) << k;
            EXPECT_LE(flaps[k], 30.0f) << k;
        } else {
            EXPECT_LE(flaps[k], 12.0f) << k;
        }
    }
}

// A full turn is 65536 units, and the offset is subtracted from the angle before scaling. With the
// defaults, silence gives bone 1 0 + 10 degrees, 1820.4 units cut to 1820, and 30 degrees gives it
// 40, cut to 7281. Bone 2 gets -30 degrees, -5461.3 units cut to -5461. The cut is towards zero,
// as the -91 row shows: 91.02 units would become -92 if rounded down.
TEST(SpeakingAngles, TheTwoBonesTruncateDifferently)
{
    eRef<eSpeaking> s(new eSpeaking);
    const struct {
        float bone1Scale, bone1Offset, bone2Scale, bone2Offset, a;
        int bone1, bone2;
    } cases[] = {
        // The defaults: bone 1 at 10 degrees when silent, 40 at full; bone 2
        // the other way.
        {1.0f, -10.0f, -1.0f, 0.0f, 0.0f, 1820, 0},
        {1.0f, -10.0f, -1.0f, 0.0f, 30.0f, 7281, -5461},
        // Bone 1 truncates before its scale: trunc(2 x trunc(163.84)); bone 2
        // only after: trunc(327.68).
        {2.0f, 0.0f, 2.0f, 0.0f, 0.9f, 326, 327},
        {-1.0f, 0.0f, -1.0f, 0.0f, 0.5f, -91, -91},
        // Saturates rather than convert out of range.
        {1e30f, 0.0f, -1e30f, 0.0f, 30.0f, 2147483647, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        // The gadget is shared by the cases and was never begun, so all four fields are set each
        // time; the two conversions need no actor.
        s->bone1Scale = c.bone1Scale;
        s->bone1Offset = c.bone1Offset;
        s->bone2Scale = c.bone2Scale;
        s->bone2Offset = c.bone2Offset;
        EXPECT_EQ(s->bone1Units(c.a), c.bone1) << c.bone1Scale << " " << c.a;
        EXPECT_EQ(s->bone2Units(c.a), c.bone2) << c.bone2Scale << " " << c.a;
    }
}

TEST(SpeakingAngles, SixteenBitAnglesTurnAboutTheAxis)
{
    const struct {
        int k;
        float x, y, z;
        float degrees;
    } cases[] = {
        {1820, 0, 0, 1, 1820 * 360.0f / 65536},
        {-5461, 0, 0, 1, -5461 * 360.0f / 65536},
        {65536 + 1820, 0, 0, 1, 1820 * 360.0f / 65536},
        {7281, 0, 3, 0, 7281 * 360.0f / 65536},
    };
    for (const auto& c : cases) {
        const eQuat q = eSpeaking::rotationOf(c.k, c.x, c.y, c.z);
        // The axis (0, 3, 0) is not of unit length. The measuring helper needs a unit axis, while
        // rotationOf has to normalise for itself, which the length check on the result confirms.
        const float len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << c.k;
        EXPECT_NEAR(wrapDegrees(degreesAbout(q, c.x / len, c.y / len, c.z / len)), c.degrees, 0.02f) << c.k;
    }
    // Dividing by a length of 0 would give NaN, and NaN fails these equality checks.
    const eQuat none = eSpeaking::rotationOf(1820, 0, 0, 0);
    EXPECT_EQ(none.x, 0.0f) << "an axis of length 0 is left as it is";
    EXPECT_EQ(none.z, 0.0f);
}

TEST_F(SpeakingTest, TheBonesTurnByTheFlapAngle)
{
    const std::vector<uint16_t> env(400, 20000);
    speak = make();
    snd = line(&env);
    tell("say", snd);
    // 100 updates read 200 of the 400 entries, well before the closing tail, and bring loudness
    // close to 1 so that the angles are large enough to tell apart.
    for (int n = 0; n < 100; ++n)
        speak->update(nullptr);
    const float a = speak->amplitude * speak->loudness;
    const eQuat jawTarget = ctrlOf(jaw)->target, headTarget = ctrlOf(head)->target;
    // With the default scales and offsets the jaw gets a + 10 and the head -a. The angles pass
    // through whole units of about 0.0055 degrees, so the tolerance of 0.02 covers the truncation.
    EXPECT_NEAR(degreesAbout(jawTarget, 0, 0, 1), a + 10.0f, 0.02f);
    EXPECT_NEAR(wrapDegrees(degreesAbout(headTarget, 0, 0, 1)), -a, 0.02f);
    EXPECT_FLOAT_EQ(ctrlOf(jaw)->factor, 0.3f) << "0.425 - 0.025 x tempo 5";
    EXPECT_FLOAT_EQ(ctrlOf(head)->factor, 0.29f);
}

TEST_F(SpeakingTest, BonesGetAControllerOnceWrappingWhatTheyHad)
{
    // Noted before make replaces it, to check that the new controller wraps this very one.
    eCtrl<eSRP>* headBefore = head->ctrl;
    speak = make();
    eExtraRotMultiCtrl* jawCtrl = ctrlOf(jaw);
    eExtraRotMultiCtrl* headCtrl = ctrlOf(head);
    ASSERT_TRUE(jawCtrl->instanceOf(&eExtraRotMultiCtrl::_TypeInfo));
    ASSERT_TRUE(headCtrl->instanceOf(&eExtraRotMultiCtrl::_TypeInfo));
    EXPECT_EQ(jawCtrl->wrapped.operator eCtrl<eSRP>*(), nullptr);
    EXPECT_EQ(jawCtrl->stored.position.y, 5.0f) << "the bone's own placement";
    EXPECT_EQ(headCtrl->wrapped.operator eCtrl<eSRP>*(), headBefore);
    for (eExtraRotMultiCtrl* c : {jawCtrl, headCtrl}) {
        EXPECT_TRUE(c->postRotation);
        EXPECT_TRUE(c->fixedStep);
        EXPECT_EQ(c->factor, 0.2f);
    }
    // A second gadget on the same bones must find the controllers already there. Wrapping them
    // again would stack a further rotation controller for each gadget.
    eRef<eSpeaking> second = make();
    EXPECT_EQ(ctrlOf(jaw), jawCtrl) << "reused";
    EXPECT_EQ(ctrlOf(head), headCtrl);

    // The jaw is now the second bone, so its controller sits in slot 1, and it is still the one
    // fitted when the jaw was the first bone.
    eRef<eSpeaking> one = make("", "jaw");
    EXPECT_EQ(one->ctrl[0].get(), nullptr) << "a bone not named gets none";
    EXPECT_EQ(one->ctrl[1].get(), jawCtrl);
}

TEST_F(SpeakingTest, StopTurnsTheBonesBackAtOnceAndFinishesFiveUnitsLater)
{
    const std::vector<uint16_t> env(200, 20000);
    speak = make();
    snd = line(&env);
    eRef<HeardWriter> writer = sayWithWriter();
    // 40 updates read 80 of 200 entries, so the stop comes in mid-line and the "finishSpeaking"
    // that follows is due to the stop, not to the envelope's end.
    for (int n = 0; n < 40; ++n)
        speak->update(nullptr);
    ASSERT_FALSE(isIdentity(ctrlOf(jaw)->target));
    EXPECT_EQ(tell("stop"), 1);
    EXPECT_TRUE(isIdentity(ctrlOf(jaw)->target));
    EXPECT_TRUE(isIdentity(ctrlOf(head)->target));
    EXPECT_EQ(speak->getStatus("isSpeaking", nullptr), 0);
    EXPECT_EQ(snd->speechCallback->targetLevel, 0.0f) << "the voice fades away";
    EXPECT_EQ(updatesUntilFinished(), 5);
    EXPECT_EQ(writer->heard, std::vector<std::string>{"speakingFinish"});
    for (int n = 0; n < 10; ++n)
        speak->update(nullptr);
    EXPECT_EQ(h.actor->count("finishSpeaking"), 1);

    // After a line's natural end a stop resets, and nothing more follows.
    const std::vector<uint16_t> shortLine(20, 20000);
    snd = line(&shortLine);
    // The stop above left a "finishSpeaking" in the log, which would make the next count return 1
    // at once. 20 entries take 10 updates, and the 11th ends the line.
    h.actor->heard.clear();
    tell("say", snd);
    EXPECT_EQ(updatesUntilFinished(), 11);
    h.actor->heard.clear();
    tell("stop");
    for (int n = 0; n < 10; ++n)
        speak->update(nullptr);
    EXPECT_EQ(h.actor->count("finishSpeaking"), 0);
}

TEST_F(SpeakingTest, ALineWithoutSampleFinishesOnTheNextUpdate)
{
    speak = make();
    snd = line(nullptr);
    // Standard output is captured just around "say", since the notice about the missing sample is
    // printed there. The line still counts as being spoken until the next update, which clears the
    // status, unlike the natural end of an envelope.
    testing::internal::CaptureStdout();
    tell("say", snd);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NO SAMPLE \n");
    EXPECT_EQ(speak->getStatus("isSpeaking", nullptr), 1);
    EXPECT_EQ(updatesUntilFinished(), 1);
    EXPECT_EQ(speak->getStatus("isSpeaking", nullptr), 0);
}

TEST_F(SpeakingTest, EnvelopesOfNoneOrOneEntryEndAtOnce)
{
    // With 2 entries the first update reads entry 0 and the second finds the end. A single entry
    // ends on the first update, just as an empty envelope does.
    const struct {
        std::size_t entries;
        int updates;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        h.actor->heard.clear();
        const std::vector<uint16_t> env(c.entries, 20000);
        speak = make();
        snd = line(&env);
        tell("say", snd);
        EXPECT_EQ(updatesUntilFinished(), c.updates) << c.entries << " entries";
    }
}

TEST_F(SpeakingTest, WithSoundOffNoPlayIsSentButTheLineStillRuns)
{
    const std::vector<uint16_t> env(60, 20000);
    for (const bool off : {false, true}) {
        // The flag is set before the line is said, because that is when the play request is sent
        // or left out.
        eSoundDevice::isNoSound = off;
        h.actor->heard.clear();
        soundCalls.clear();
        speak = make();
        snd = line(&env);
        tell("say", snd);
        int plays = 0;
        for (const eSoundCall& call : soundCalls)
            plays += call.kind == eSoundCall::PLAY;
        EXPECT_EQ(plays, off ? 0 : 1);
        for (int n = 0; n < 20; ++n)
            speak->update(nullptr);
        EXPECT_FALSE(isIdentity(ctrlOf(jaw)->target)) << "the envelope drives the bones";
        // 60 entries take 31 updates in all; 20 have been made, so 11 are left with sound on or
        // off.
        EXPECT_EQ(updatesUntilFinished(), 11);
        // With sound off a stop asks nothing of the sound gadget.
        snd->speechCallback->targetLevel = 0.5f;
        // The level was set to 0.5 as a marker: with sound on the stop overwrites it with 0, and
        // with sound off it must stay.
        tell("stop");
        EXPECT_EQ(snd->speechCallback->targetLevel, off ? 0.5f : 0.0f);
    }
}

TEST_F(SpeakingTest, RestartForgetsTheLineAndSendsTheBonesToRest)
{
    const std::vector<uint16_t> env(100, 20000);
    speak = make();
    snd = line(&env);
    eRef<HeardWriter> writer = sayWithWriter();
    for (int n = 0; n < 20; ++n)
        speak->update(nullptr);
    speak->restart();
    EXPECT_EQ(speak->getStatus("isSpeaking", nullptr), 0);
    EXPECT_EQ(speak->writer.get(), nullptr);
    for (eExtraRotMultiCtrl* c : {ctrlOf(jaw), ctrlOf(head)}) {
        // A factor of 1 replaces the small easing factors of a spoken line, and the target is
        // already the rest pose.
        EXPECT_EQ(c->factor, 1.0f);
        EXPECT_TRUE(isIdentity(c->target));
    }
    // The line had 31 updates to go and a late finish after a stop takes 5, so 60 updates would
    // show either one if restart had left it pending.
    for (int n = 0; n < 60; ++n)
        speak->update(nullptr);
    EXPECT_EQ(h.actor->count("finishSpeaking"), 0);
}

TEST_F(SpeakingTest, WhatGoesAwayMidLineIsForgotten)
{
    const std::vector<uint16_t> env(100, 20000);
    speak = make();
    snd = line(&env);
    eRef<HeardWriter> writer = sayWithWriter();
    speak->update(nullptr);
    tell("stop");
    // The writer goes during the five units between the stop and its finish, when the gadget would
    // still have "speakingFinish" to send it.
    writer = nullptr;
    EXPECT_EQ(updatesUntilFinished(), 5) << "no writer to tell";

    tell("say", snd);
    speak->update(nullptr);
    // Both the fixture's reference and the cache have to let go. The updates that follow must then
    // run in mid-line without a sample.
    sample = nullptr;
    eSoundDevice::removeSmpls();
    for (int n = 0; n < 5; ++n)
        speak->update(nullptr);
    EXPECT_EQ(speak->sample.get(), nullptr) << "the cache's sample went with the level";
}

TEST_F(SpeakingTest, ScriptMistakesAreTheGadgetsErrors)
{
    // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run and
    // nothing changed there reaches the fixture.
    EXPECT_EXIT(make("jawbone"), ExitedWithCode(1), "no bone jawbone in actor barActor");
    speak = make();
    // HeardWriter declares no type of its own, so the expected error text calls it eTextWriterEx.
    eRef<HeardWriter> writer(new HeardWriter);
    snd = line(nullptr);
    const struct {
        const char* message;
        eRefCounter* param;
        const char* text;
    } cases[] = {
        {"say", writer, "say: the parameter is a eTextWriterEx, not an eSnd"},
        {"sayVoice", nullptr, "sayVoice: the parameter is a null, not an eSnd"},
        {"setTextWriterEx", snd, "setTextWriterEx: the parameter is a eSnd, not an eTextWriterEx"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(tell(c.message, c.param), ExitedWithCode(1), c.text) << c.message;
    // This gadget has never been given a line, so a stop finds no sound gadget to act on.
    eRef<eSpeaking> silent = make();
    EXPECT_EXIT(
        {
            eRefMsg stop("stop", nullptr);
            silent->getType()->handler(silent, &stop);
        },
        ExitedWithCode(1), "Message stop send, but there is no snd object ! .*barActor");
    EXPECT_EXIT(speak->getStatus("isTalking", nullptr), ExitedWithCode(1), "Undefined status isTalking");
}

// A talking actor as a level script declares it: the speech gadget is
// uploaded after the actors have begun, the line is said on entering the
// first state and its end shifts the script on.
TEST(SpeakingScript, ALevelScriptSaysItsLineAndMovesOnWhenItEnds)
{
    HudScene h;
    const auto bytes = speechfile::build(speechfile::syntheticEnvelope(60, 12000));
    // The script's "voices/Talker.wav" has to lead to this file: the language is added to the
    // folder, the name is in lower case and the extension is the disc format's.
    h.disc.write("sound/voices_en/talker.dsp", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const eString oldLang = theLang.getLangID();
    theLang.setLangID("en");
    // The cache and the list of speeches are static. Emptying both makes the upload below deal
    // with this actor's line alone and read it afresh.
    eSoundDevice::removeSmpls();
    eSnd::_Speeches.clear();
    {
        eRef<Actor> actor = Actor::load("?actor Talker\n"
                                        "{\n"
                                        "    gadget eSnd voice\n"
                                        "    prop voice.wave = \"voices/Talker.wav\"\n"
                                        "    prop voice.isSpeech = true\n"
                                        "    gadget eSpeaking speak\n"
                                        "    prop speak.bone1Name = \"jaw\"\n"
                                        "    prop speak.tempo = 4\n"
                                        "    default state Talking\n"
                                        "    {\n"
                                        "        enter speak.say(voice)\n"
                                        "        when speak.finishSpeaking() shift Done\n"
                                        "    }\n"
                                        "    state Done {}\n"
                                        "}\n");
        ASSERT_NE(actor.operator Actor*(), nullptr);
        eRef<eTransform> jaw(new eTransform);
        jaw->setName("jaw");
        // The jaw is attached before the actor begins, since the speaking gadget looks for its
        // bone then.
        actor->attachChild(jaw, -1);
        h.scene->attachChild(actor, -1);
        actor->resume();
        actor->begin();
        // The upload comes after begin and before restart: entering the default state says the
        // line at once, and its envelope has to be there by then.
        eSnd::uploadAllSpeeches();
        actor->restart(actor->getAnimate());
        auto* speak = static_cast<eSpeaking*>(actor->findGadget(&eSpeaking::_TypeInfo));
        ASSERT_NE(speak, nullptr);
        EXPECT_EQ(speak->tempo, 4.0f);
        ASSERT_NE(speak->sample.get(), nullptr) << "the uploaded line";
        EXPECT_EQ(speak->sample->speechEnvelopeCount, 60u);
        float t = 0.0f;
        // 25 updates read 50 of the 60 entries, so the line is still running. The 10 after that go
        // past the 31st, where it ends and the script shifts to Done.
        for (int n = 0; n < 25; ++n)
            h.scene->update(1.0f, t++);
        EXPECT_TRUE(actor->isInState("Talking"));
        EXPECT_TRUE(jaw->ctrl->instanceOf(&eExtraRotMultiCtrl::_TypeInfo));
        for (int n = 0; n < 10; ++n)
            h.scene->update(1.0f, t++);
        EXPECT_TRUE(actor->isInState("Done"));
        // The scene gives the actor up before the block ends, so its gadgets are not left attached
        // when the samples are removed below.
        actor->detach();
    }
    theLang.setLangID(oldLang);
    eSoundDevice::removeSmpls();
}
