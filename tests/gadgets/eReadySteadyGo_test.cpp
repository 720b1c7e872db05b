// The start countdown: its timeline (voices, "go", the end), the words'
// growth and fade, "go" once whatever the step, "start" and restart in the
// middle of a countdown, and a scene without its overlay.
#include "gadgets/eReadySteadyGo.h"

#include "core/theLang.h"
#include "sound/SoundDevice.h"
#include "ui/TextField.h"
#include "ui/hudScene.h"
#include "ui/testFont.h"

#include <gtest/gtest.h>

using testing::ExitedWithCode;

namespace {

class MiniGameCountdown : public testing::Test {
protected:
    TestFontScope font;
    HudScene h;
    eRef<eReadySteadyGo> countdown;
    bool oldNoSound = eSoundDevice::isNoSound;

    void SetUp() override
    {
        const struct {
            const char* tag;
            const char* text;
        } words[] = {{"misc_ready", "Ready"}, {"misc_steady", "Steady"}, {"misc_go", "Go!"}};
        for (const auto& w : words)
            if (!theLang.hasTag(w.tag))
                theLang.table.add(eString(w.tag), eStringW(w.text));
        countdown = new eReadySteadyGo;
        countdown->setName("countdown");
        // Begun while sound is off, so its words are cached by name: with
        // sound on they would be read from a disc these tests have not got.
        countdown->begin(h.actor, nullptr);
        countdown->restart();
        eSoundDevice::isNoSound = false;
        soundCalls.clear();
    }
    void TearDown() override
    {
        countdown = nullptr;
        eSoundDevice::isNoSound = oldNoSound;
        eSoundDevice::removeSmpls();
    }
    void start()
    {
        eMsg msg("start");
        EXPECT_EQ(eReadySteadyGo::handler(countdown, &msg), 1);
    }
    void run(int updates, float step = 1.0f)
    {
        h.actor->lastStep = step;
        for (int i = 0; i < updates; ++i)
            countdown->update(h.actor);
    }
    // The voices played so far, by the end of their sample names.
    static std::vector<std::string> voices()
    {
        std::vector<std::string> played;
        for (const eSoundCall& call : soundCalls)
            if (call.kind == eSoundCall::PLAY) {
                const std::string name = *call.sample;
                played.push_back(name.substr(name.find_last_of("/\\") + 1));
            }
        return played;
    }
    eTextField* word(int i) const { return countdown->textFields[i]; }
    static bool enabled(eTextField* f) { return f->flags & NODE_ENABLED; }
};

TEST_F(MiniGameCountdown, WordsComeEveryTwentyFiveUnitsAndGoFollowsTheThirdAfterTen)
{
    // Before "start" nothing is drawn or played.
    run(100);
    EXPECT_TRUE(voices().empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(enabled(word(i)));
        EXPECT_EQ(word(i)->letterCount, 0);
    }
    start();
    const struct {
        int clock;
        std::vector<std::string> voices;
        int go;
        bool running;
    } timeline[] = {
        {1, {"ready.wav"}, 0, true},
        {24, {"ready.wav"}, 0, true},
        {25, {"ready.wav", "steady.wav"}, 0, true},
        {50, {"ready.wav", "steady.wav", "go.wav"}, 0, true},
        {60, {"ready.wav", "steady.wav", "go.wav"}, 0, true}, // the third word's alpha is 0.8
        {61, {"ready.wav", "steady.wav", "go.wav"}, 1, true},
        {80, {"ready.wav", "steady.wav", "go.wav"}, 1, true}, // its alpha is 0
        {81, {"ready.wav", "steady.wav", "go.wav"}, 1, false},
        {120, {"ready.wav", "steady.wav", "go.wav"}, 1, false},
    };
    int clock = 0;
    for (const auto& t : timeline) {
        SCOPED_TRACE(t.clock);
        run(t.clock - clock);
        clock = t.clock;
        EXPECT_EQ(voices(), t.voices);
        EXPECT_EQ(h.actor->count("go"), t.go);
        EXPECT_EQ(countdown->running, t.running);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(enabled(word(i)));
    // The voices are the player's language's firefly set.
    ASSERT_FALSE(soundCalls.empty());
    for (const eSoundCall& call : soundCalls) {
        if (call.kind == eSoundCall::PLAY) {
            EXPECT_NE(std::string(*call.sample).find("voices_en"), std::string::npos) << *call.sample;
        }
    }
}

TEST_F(MiniGameCountdown, AWordGrowsFromTheCentreAndFades)
{
    start();
    run(5);
    // "Ready": five glyphs of 25 at the scale 0.2 × 5.
    eTextField* ready = word(0);
    EXPECT_EQ(ready->scale, 1.0f);
    EXPECT_EQ(ready->x, 320.0f - 0.5f * 5.0f * 25.0f);
    EXPECT_EQ(ready->y, 200.0f - 24.0f);
    EXPECT_EQ(ready->letterCount, 5);
    EXPECT_EQ(ready->colors[0][0].w, 1.0f);
    run(10); // t = 15: alpha 1.2 − 0.6
    EXPECT_FLOAT_EQ(ready->colors[0][0].w, 0.6f);
    EXPECT_FLOAT_EQ(ready->colors[1][4 * 5 - 1].w, 0.6f);
    run(20); // t = 35: gone
    EXPECT_EQ(ready->colors[0][0].w, 0.0f);
    EXPECT_TRUE(enabled(ready)); // hidden only when the countdown ends
}

TEST_F(MiniGameCountdown, GoIsSentOnceWhateverTheStepAndTheEndComesOnALaterUpdate)
{
    for (float step : {12.0f, 30.0f, 100.0f}) {
        SCOPED_TRACE(step);
        h.actor->heard.clear();
        start();
        int updates = 0;
        while (h.actor->count("go") == 0 && updates < 100) {
            run(1, step);
            ++updates;
        }
        ASSERT_EQ(h.actor->count("go"), 1);
        EXPECT_TRUE(countdown->running);
        run(1, step);
        EXPECT_FALSE(countdown->running);
        run(5, step);
        EXPECT_EQ(h.actor->count("go"), 1);
    }
}

TEST_F(MiniGameCountdown, StartOrRestartInTheMiddleOfACountdown)
{
    start();
    run(55);
    EXPECT_EQ(voices().size(), 3u);
    // "start" begins again from 0, with the voices played again.
    start();
    EXPECT_EQ(countdown->clock, 0.0f);
    run(90);
    EXPECT_EQ(voices(), (std::vector<std::string>{"ready.wav", "steady.wav", "go.wav", "ready.wav", "steady.wav",
                                                  "go.wav"}));
    EXPECT_EQ(h.actor->count("go"), 1);

    // A restart stops it and hides the words; "go" does not come.
    h.actor->heard.clear();
    start();
    run(55);
    countdown->restart();
    EXPECT_FALSE(countdown->running);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(word(i)->flags & (NODE_VISIBLE | NODE_ENABLED | NODE_RESTART_ENABLED), 0u) << i;
    run(60);
    EXPECT_EQ(h.actor->count("go"), 0);
    // The next countdown shows its words again.
    start();
    run(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(word(i)->flags & (NODE_VISIBLE | NODE_ENABLED), NODE_VISIBLE | NODE_ENABLED) << i;

    // end takes the words out of the overlay.
    countdown->end(h.actor, nullptr);
    for (int i = 0; i < h.overlay->getNumChildren(); ++i)
        EXPECT_NE(h.overlay->getIthChild(i)->getName(), "eReadySteadyGoTextfield");
}

TEST_F(MiniGameCountdown, TheVoicesOutliveAnEmptiedSampleCache)
{
    eSoundDevice::removeSmpls();
    start();
    run(60);
    EXPECT_EQ(voices(), (std::vector<std::string>{"ready.wav", "steady.wav", "go.wav"}));
}

TEST(MiniGameCountdownDeathTest, ASceneWithoutTheOverlayIsTheGadgetsError)
{
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    eRef<Actor> actor(new Actor(eString("starter")));
    scene->attachChild(actor, -1);
    eRef<eReadySteadyGo> countdown(new eReadySteadyGo);
    EXPECT_EXIT(countdown->begin(actor, nullptr), ExitedWithCode(1), "eOrtho2D");
}

} // namespace
